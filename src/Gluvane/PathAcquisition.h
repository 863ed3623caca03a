// Path acquisition: the first shape path of the effect's own layer, read at
// the render time and turned into a point list in output pixels (vertex
// wobble, flattening, jitter).
#pragma once

#include "Gluvane/RenderParams.h"
#include "Gluvane/model/util/Vec2.h"
#include "PF_Effect.h"
#include "PF_Suites.h"
#include "Util/SuiteHandler.h"

#include <cstdint>
#include <vector>

namespace gluvane {

// The point list of one render and whether the outline is closed.
struct PathPoints {
    std::vector<Vec2> points;
    bool closed = false;
};

// Searches the property group `stream` depth first, children in index order,
// for the first "ADBE Vector Shape" stream and stores its reference in *found
// (owned by the caller). Returns the first host error met.
PF_Err FindShapePathStream(AEGP_SuiteHandler& suites, AEGP_StreamRefH stream, int32_t depth,
                           AEGP_StreamRefH* found);

// Reads the path at render time `t` (already quantised by Hold Frames) into
// `path`. Returns true when the path is usable (at least two points). Host
// errors end the step without a path; a missing suite throws.
bool AcquirePath(const PF_InData& in_data, A_long t, const PF_ParamDef (&defs)[kRenderParamCount],
                 PathPoints& path);

}  // namespace gluvane
