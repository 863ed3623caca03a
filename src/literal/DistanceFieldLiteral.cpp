// DistanceField for the literal build of the plug-in (GluvaneLiteral), which
// the tests compare whole frames with and the benchmarks time beside the
// plug-in: the grid over the whole path, every point answered by the
// literal scan of its 3 x 3 block of layout cells. It takes the place of
// Gluvane/DistanceField.cpp in that module and nowhere else.

#include "Gluvane/DistanceField.h"

namespace gluvane {

void BuildDistanceField(BandContext& ctx, double reach, const GridCorners& corners,
                        const OutputSize* /*output*/) {
    ctx.grid.build(ctx.polyline, reach, corners);
}

Sample SampleDistanceField(const BandContext& ctx, Vec2 p) {
    return ctx.grid.sampleLiteral(p.x, p.y);
}

}  // namespace gluvane
