// Reading checked-out render parameters: each value comes from the
// definition at the parameter's position in kRenderParams, by the kind the
// host delivered; a cleared definition reads as 0.
#pragma once

#include "Gluvane/RenderContext.h"
#include "Gluvane/RenderParams.h"
#include "PF_Effect.h"

#include <cstdint>

namespace gluvane {

using RenderDefs = PF_ParamDef[kRenderParamCount];

template <ParamIndex P>
[[nodiscard]] const PF_ParamDef& RenderDef(const RenderDefs& defs) {
    constexpr int slot = RenderParamSlot(P);
    static_assert(slot >= 0, "not a render parameter");
    return defs[slot];
}

// An integer, popup choice or checkbox; an angle as its 16.16 value.
template <ParamIndex P>
[[nodiscard]] int32_t ParamInt(const RenderDefs& defs) {
    const PF_ParamDef& d = RenderDef<P>(defs);
    switch (d.param_type) {
        case PF_Param_SLIDER:
            return d.u.sd.value;
        case PF_Param_POPUP:
            return d.u.pd.value;
        case PF_Param_CHECKBOX:
            return d.u.bd.value;
        case PF_Param_ANGLE:
            return d.u.ad.value;
        default:
            return 0;
    }
}

// A number: float sliders as they are, integers, popups and checkboxes
// converted, angles in degrees.
template <ParamIndex P>
[[nodiscard]] double ParamNum(const RenderDefs& defs) {
    const PF_ParamDef& d = RenderDef<P>(defs);
    if (d.param_type == PF_Param_FLOAT_SLIDER)
        return d.u.fs_d.value;
    if (d.param_type == PF_Param_ANGLE)
        return d.u.ad.value / 65536.0;
    return ParamInt<P>(defs);
}

// A colour's red, green and blue bytes / 255.
template <ParamIndex P>
[[nodiscard]] Rgb ParamColor(const RenderDefs& defs) {
    const PF_Pixel& p = RenderDef<P>(defs).u.cd.value;
    return Rgb{p.red / 255.0, p.green / 255.0, p.blue / 255.0};
}

}  // namespace gluvane
