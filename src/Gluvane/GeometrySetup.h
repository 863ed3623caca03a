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

// How far from the centre line the continuous band draws anything: both
// outlines, the drop shadow past the carrier, the content shadow past the
// adhesive, and the fibres, which grow out of the tears within the half
// width (past an open end, as far as their length); two pixels of slack for
// the antialiased edges. A pixel whose shaped distance (for the drop
// shadow, that of the point the shadow offset moves it from) is this far or
// farther stays transparent; so does one that lies past an open end, or
// (where the tape has free ends) outside the visible range along the path,
// by this less the half width and the slack or more: that is the most the
// shadows and fibres reach beyond the outline. OutlineReach is the same
// without the fibres: a pixel that lies past no open end gets anything only
// nearer than that. Read after the geometry set-up, which measures the
// length.
[[nodiscard]] double OutlineReach(const BandContext& ctx);
[[nodiscard]] double DrawnReach(const BandContext& ctx);

// Builds the context's geometry from `points` and sets `valid` last. A
// degenerate path leaves `valid` false and the geometry at its defaults; a
// visible range without length leaves `valid` false and builds no grid.
// Without `output` the grid indexes the whole path, which answers every
// pixel alike.
void SetupGeometry(BandContext& ctx, const std::vector<Vec2>& points, bool closed,
                   const OutputSize* output = nullptr);

}  // namespace gluvane
