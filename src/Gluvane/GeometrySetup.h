// Geometry set-up of one frame: polyline, fold chain, split marks, equal
// pieces, visible peel range, strips, peel snap and the segment grid with its
// corner settings, built into the render context from the path's points.
#pragma once

#include "Gluvane/RenderContext.h"
#include "Gluvane/model/util/Vec2.h"

#include <cstdint>
#include <vector>

namespace gluvane {

// The output of a render, width x height pixels at the context's output
// origin: the segment grid then indexes only what the pixels of that output
// (and their drop-shadow points) can reach.
struct OutputSize {
    int32_t width = 0;
    int32_t height = 0;
};

// Builds the context's geometry from `points` and sets `valid` last. A
// degenerate path leaves `valid` false and the geometry at its defaults; a
// visible range without length leaves `valid` false and builds no grid.
// Without `output` the grid indexes the whole path, which answers every
// pixel alike.
void SetupGeometry(BandContext& ctx, const std::vector<Vec2>& points, bool closed,
                   const OutputSize* output = nullptr);

}  // namespace gluvane
