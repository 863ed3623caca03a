// Parameter-interface rules: which dependent parameters are greyed out for
// the current values of the parameters that govern them.
#pragma once

#include "PF_Effect.h"

namespace gluvane {

// Sets or clears the disabled bit of every governed parameter in the host's
// array, redraws those whose bit changed and asks the host to refresh the
// effect's controls. A missing "PF Param Utils Suite" is thrown as 516.
PF_Err UpdateParamsUI(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[]);

}  // namespace gluvane
