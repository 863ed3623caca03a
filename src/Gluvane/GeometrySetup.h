// Geometry set-up of one frame: polyline, fold chain, split marks, equal
// pieces, visible peel range, strips, peel snap and the segment grid with its
// corner settings, built into the render context from the path's points.
#pragma once

#include "Gluvane/RenderContext.h"
#include "Gluvane/model/util/Vec2.h"

#include <vector>

namespace gluvane {

// Builds the context's geometry from `points` and sets `valid` last. A
// degenerate path leaves `valid` false and the geometry at its defaults; a
// visible range without length leaves `valid` false and builds no grid.
void SetupGeometry(BandContext& ctx, const std::vector<Vec2>& points, bool closed);

}  // namespace gluvane
