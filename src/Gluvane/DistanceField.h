// DistanceField: how a frame builds and asks its distance field, the
// context's segment grid. Coverage asks it for every pixel and drop-shadow
// point, the geometry set-up builds it; this pair of functions is their one
// way to the grid, and DistanceField.cpp defines them for the plug-in.
#pragma once

#include "Gluvane/GeometrySetup.h"
#include "Gluvane/RenderContext.h"
#include "Gluvane/model/SegmentGrid.h"
#include "Gluvane/model/util/Vec2.h"

namespace gluvane {

// Builds the context's grid over its polyline with `reach` and `corners`:
// over the points that the pixels of `output` ask (their centres and, with
// a drop shadow, the same moved back by the shadow offset), or over the
// whole path without one.
void BuildDistanceField(BandContext& ctx, double reach, const GridCorners& corners,
                        const OutputSize* output);

// The distance field's answer for point p.
[[nodiscard]] Sample SampleDistanceField(const BandContext& ctx, Vec2 p);

}  // namespace gluvane
