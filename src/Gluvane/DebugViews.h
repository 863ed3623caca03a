// Debug views: false-colour pictures of the relief height, the pieces, the
// path coordinates and the relief normal, with the tape's coverage as alpha.
#pragma once

#include "Gluvane/Coverage.h"
#include "Gluvane/RenderContext.h"

namespace gluvane {

// The views of the Debug View parameter.
enum DebugView : int32_t {
    kDebugOff = 1,
    kDebugHeightField = 2,
    kDebugPieces = 3,
    kDebugPathCoordinates = 4,
    kDebugSurfaceNormal = 5
};

// Colour of one pixel in the context's debug view, premultiplied. Returns
// false and writes nothing when no view is chosen (Off, or a value outside
// the views), so that the caller composites the pixel instead.
bool DebugColor(const BandContext* ctx, const Coverage& cov, double& r, double& g, double& b,
                double& a);

}  // namespace gluvane
