#pragma once

// Hand-built render contexts for the pixel stage: a tape along a Bezier path
// with every look feature switched on, in continuous or strip mode, built
// with the tape model's own builders. Shared by the effect tests and the
// benchmarks.

#include "Gluvane/RenderContext.h"
#include "Gluvane/SmartRender.h"
#include "Gluvane/model/Polyline.h"
#include "Gluvane/model/SegmentGrid.h"
#include "Gluvane/model/Strips.h"
#include "host/Host.h"
#include "host/World.h"

#include <memory>
#include <vector>

namespace gluvane_test {

// An edge profile that is a straight line: every term off.
inline gluvane::EdgeParams straightEdge() {
    gluvane::EdgeParams e;
    e.amp = 0.0;
    e.notch = 0.0;
    e.tearAmp = 0.0;
    e.fineAmp = 0.0;
    e.saw = 0.0;
    return e;
}

// Both layers with straight edges and no expansion.
inline void straightEdges(gluvane::BandContext& ctx) {
    for (gluvane::LayerEdges* layer : {&ctx.carrierEdges, &ctx.adhesiveEdges}) {
        layer->side = straightEdge();
        layer->tearStart = straightEdge();
        layer->tearEnd = straightEdge();
        layer->expansion = 0.0;
    }
}

// Builds polyline, length, visible range and grid from `points`.
inline void buildBand(gluvane::BandContext& ctx, const std::vector<gluvane::Vec2>& points,
                      bool closed, double reach) {
    ctx.polyline = gluvane::buildPolyline(points, closed);
    ctx.length = ctx.polyline.length;
    ctx.closed = closed;
    ctx.visibleFrom = 0.0;
    ctx.visibleTo = ctx.length;
    ctx.hasEnds = !closed;
    ctx.grid.build(ctx.polyline, reach);
    ctx.valid = true;
}

// The points of the cubic from p0 to p3, flattened.
inline std::vector<gluvane::Vec2> cubicPoints(gluvane::Vec2 p0, gluvane::Vec2 c1, gluvane::Vec2 c2,
                                              gluvane::Vec2 p3) {
    std::vector<gluvane::Vec2> points{p0};
    gluvane::flattenCubic(p0, c1, c2, p3, 0.25, points);
    return points;
}

// A paper tape 200 pixels wide along M 160 760 C 560 160 1360 1000 1760 320,
// torn ends, fibres, shadows, relief, grain, grime and highlights switched on.
// Strip mode cuts it into pieces. The context lives on the heap: it must not
// move once its grid is built.
inline std::unique_ptr<gluvane::BandContext> paperTape(bool strips) {
    auto ctx = std::make_unique<gluvane::BandContext>();
    gluvane::BandContext& c = *ctx;
    c.halfWidth = 100.0;
    c.tapeColor = {0.93, 0.90, 0.82};
    c.adhesiveColor = {0.8, 0.75, 0.6};
    c.adhesiveOpacity = 0.35;

    // Edges: rough sides, ragged tears
    c.carrierEdges.side.amp = 2.0;
    c.carrierEdges.side.scale = 40.0;
    c.carrierEdges.tearStart.amp = 6.0;
    c.carrierEdges.tearStart.tearAmp = 10.0;
    c.carrierEdges.tearStart.seedOffset = 11;
    c.carrierEdges.tearEnd = c.carrierEdges.tearStart;
    c.carrierEdges.tearEnd.seedOffset = 23;
    c.adhesiveEdges = c.carrierEdges;
    c.adhesiveEdges.expansion = 1.5;
    c.adhesiveEdges.side.seedOffset = 101;

    // Fibres, shadows
    c.fibersOn = true;
    c.fiberParams.length = 14.0;
    c.fiberOpacity = 0.8;
    c.shadowAmount = 0.35;
    c.shadowWidth = 5.0;
    c.lightDir = {-0.5, 0.8660254037844386};
    c.shadowOffset = c.lightDir * (0.55 * c.shadowWidth);
    c.contentShadowAmount = 0.3;
    c.contentShadowWidth = 3.0;

    // Surface and light
    c.sheenAmount = 0.3;
    c.edgeLight = 0.3;
    c.cutLip = 0.2;
    c.surfaceParams.creaseAmp = 0.6;
    c.surfaceParams.crease2Amp = 0.3;
    c.surfaceParams.undulAmp = 0.3;
    c.surfaceParams.grainAmp = 0.2;
    c.surfaceParams.seed = 17;
    c.grainAmount = 0.3;
    c.dirt.amount = 0.4;
    c.dirt.color = {0.3, 0.25, 0.2};
    c.scuff.amount = 0.3;
    c.scuff.kind = 1;
    c.scuff.color = {1.0, 1.0, 1.0};
    c.specks = 0.3;
    c.lint = 0.2;
    c.smear = 0.2;

    const double reach = c.halfWidth + 2.0 + 1.5 + 14.0 + 10.0 + 3.0 + 4.0;
    buildBand(c, cubicPoints({160, 760}, {560, 160}, {1360, 1000}, {1760, 320}), false, reach);
    if (strips)
        c.strips = gluvane::buildStrips(c.polyline, 0.44, 600.0, 12.0, c.halfWidth, 8837u, 0.06,
                                        0.02, 2.0, 256);
    return ctx;
}

// Fills every pixel with `fill` and runs the iterate suite `Suite` with
// `callback` over the world.
template <typename Pixel, typename Suite, typename Callback>
PF_Err iterateWorld(host::Host& h, host::World& world, const char* name, A_long version,
                    gluvane::PixelPass& pass, Callback callback, Pixel fill) {
    for (A_long y = 0; y < world.height(); ++y)
        for (A_long x = 0; x < world.width(); ++x)
            world.at<Pixel>(x, y) = fill;
    const void* suite = nullptr;
    if (h.suites().acquire(name, version, &suite) != A_Err_NONE)
        return PF_Err_INTERNAL;
    PF_InData in = h.makeInData();
    PF_EffectWorld* w = world.effectWorld();
    const PF_Err err = static_cast<const Suite*>(suite)->iterate(&in, 0, w->height, w, nullptr,
                                                                 &pass, callback, w);
    h.suites().release(name, version);
    return err;
}

// Renders the context through the host's iterate suite of `depth` into a
// world of the rectangle `r` (the context's output origin moves to its left
// and top), on `threads` threads. Integer worlds start white, float worlds
// at `prefill`. Without the reach mask every pixel is evaluated in full.
inline std::unique_ptr<host::World> renderContext(host::Host& h, gluvane::BandContext& ctx,
                                                  host::Depth depth, PF_LRect r, unsigned threads,
                                                  float prefill = 0.0f, bool reachMask = true) {
    host::World& world = h.newWorld(depth, r.right - r.left, r.bottom - r.top);
    ctx.outputOrigin = {static_cast<double>(r.left), static_cast<double>(r.top)};
    h.setIterateThreads(threads);
    gluvane::PixelPass pass;
    gluvane::BuildPixelPass(pass, ctx, *world.effectWorld());
    if (!reachMask)
        pass.reach = gluvane::ReachMask();
    PF_Err err = PF_Err_NONE;
    switch (depth) {
        case host::Depth::Bits8:
            err = iterateWorld<PF_Pixel, PF_Iterate8Suite2>(
                h, world, PF_ITERATE8_SUITE_NAME, PF_ITERATE8_SUITE_VERSION, pass,
                gluvane::BandFunc8, PF_Pixel{255, 255, 255, 255});
            break;
        case host::Depth::Bits16:
            err = iterateWorld<PF_Pixel16, PF_Iterate16Suite2>(
                h, world, PF_ITERATE16_SUITE_NAME, PF_ITERATE16_SUITE_VERSION, pass,
                gluvane::BandFunc16, PF_Pixel16{65535, 65535, 65535, 65535});
            break;
        case host::Depth::Float32:
            err = iterateWorld<PF_PixelFloat, PF_IterateFloatSuite2>(
                h, world, PF_ITERATE_FLOAT_SUITE_NAME, PF_ITERATE_FLOAT_SUITE_VERSION, pass,
                gluvane::BandFuncFloat, PF_PixelFloat{prefill, prefill, prefill, prefill});
            break;
    }
    if (err != PF_Err_NONE)
        return nullptr;
    return h.takeWorld(&world);
}

}  // namespace gluvane_test
