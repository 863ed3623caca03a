// DistanceField: the grid over the output's points, asked through its
// search index.

#include "Gluvane/DistanceField.h"

#include <algorithm>

namespace gluvane {

// Builds the context's segment grid and samples it; given an output, the grid spans only that
// output's pixel centres, widened by the reversed shadow offset when a drop shadow is drawn.
void BuildDistanceField(BandContext& ctx, double reach, const GridCorners& corners,
                        const OutputSize* output) {
    if (output == nullptr) {
        ctx.grid.build(ctx.polyline, reach, corners);
        return;
    }
    // Pixel centres: origin (10,20) with 4x3 pixels gives lo (10.5,20.5) and hi (13.5,22.5).
    const Vec2 lo = ctx.outputOrigin + Vec2{0.5, 0.5};
    const Vec2 hi = ctx.outputOrigin + Vec2{static_cast<double>(output->width) - 0.5,
                                            static_cast<double>(output->height) - 0.5};
    Vec2 askLo = lo, askHi = hi;
    if (ctx.shadowAmount > 0.0 && ctx.shadowWidth > 0.0) {
        const Vec2 back = Vec2{0.0, 0.0} - ctx.shadowOffset;
        // min/max keep the box ordered for either sign of the offset.
        askLo = {std::min(lo.x, lo.x + back.x), std::min(lo.y, lo.y + back.y)};
        askHi = {std::max(hi.x, hi.x + back.x), std::max(hi.y, hi.y + back.y)};
    }
    ctx.grid.buildWindow(ctx.polyline, reach, corners, askLo, askHi);
}

Sample SampleDistanceField(const BandContext& ctx, Vec2 p) {
    return ctx.grid.sample(p.x, p.y);
}

}  // namespace gluvane
