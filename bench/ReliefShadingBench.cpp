// Cost per call of the relief height (both crease layers, weave, emboss and
// grain on) and of the shading of one carrier pixel (bands and lip on).
#include "Gluvane/model/Relief.h"
#include "Gluvane/model/Shading.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace gluvane;

// Relief as the render context builds it for a 60-pixel tape with wrinkles,
// wrinkle detail, weave, emboss and grain (W = tape width).
SurfaceParams benchParams(double wrap) {
    // W is the tape width, so the half width is 30; e.g. creaseAmp = 0.5 * 60 * 0.024 = 0.72,
    // crease2Amp = 0.36, crease2Spacing = 0.35 * 60 = 21 and weaveRow = 5.
    const double W = 60.0;
    SurfaceParams P;
    P.creaseAmp = 0.5 * W * 0.024;
    P.creaseSpacing = 1.0 * W;
    P.creaseGap = 1.0 - 0.4;
    P.sharp = 0.62 * 0.5 + 0.3;
    P.creaseLen = W;
    P.ridgeMix = 0.3;
    P.dblCrease = 0.3;
    P.blendK = 0.55;
    P.crease2Amp = 0.5 * P.creaseAmp;
    P.crease2Spacing = 0.35 * P.creaseSpacing;
    P.weaveAmp = 0.5 * W * 0.0014;
    P.weaveRow = W / 12.0;
    P.weaveCol = W / (0.19 * 12.0);
    P.embossAmp = 0.5 * 0.96;
    P.embossW = W / (0.181 * 12.0);
    P.embossH = W / (0.328 * 12.0);
    P.grainAmp = 0.16 * 0.5;
    P.grainScale = 1.5;
    P.seed = 3313u;
    // The argument switches wrap between 0 and 1234.5; both runs otherwise use the same
    // parameters.
    P.wrap = wrap;
    return P;
}

struct Sample {
    double x, y;
};

std::vector<Sample> samples() {
    // A fixed seed gives the same 4096 points on every run; y spans -30..30, which is the tape's
    // half width of 30.
    std::mt19937 rng(1u);
    std::uniform_real_distribution<double> ux(0.0, 4000.0), uy(-30.0, 30.0);
    std::vector<Sample> s(4096);
    for (auto& p : s)
        p = {ux(rng), uy(rng)};
    return s;
}

void BM_SurfaceHeight(benchmark::State& state) {
    const SurfaceParams P = benchParams(state.range(0) ? 1234.5 : 0.0);
    const auto pts = samples();
    size_t i = 0;
    for (auto _ : state) {
        // The mask cycles the index through the 4096 points without a bounds check.
        const Sample& p = pts[i++ & 4095];
        benchmark::DoNotOptimize(surfaceHeight(p.x, p.y, P));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SurfaceHeight)->ArgName("wrap")->Arg(0)->Arg(1);

void BM_ShadeSurface(benchmark::State& state) {
    SurfaceLook look;
    look.params = benchParams(state.range(0) ? 1234.5 : 0.0);
    look.sheenAmount = 0.35;
    look.sheenWidth = 0.45;
    look.broadSheen = 1.0;
    look.sheenHardness = 42.0;
    look.slopeShading = 0.3;
    look.lightDir = {-0.7071067811865476, -0.7071067811865476};
    look.edgeLight = 0.3;
    look.edgeLightWidth = 2.0;
    look.edgeLightOnTears = 0.2;
    look.cutLip = 0.4;
    look.cutLipWidth = 4.0;
    look.cornerFold = 0.6;
    look.cornerFoldWidth = 12.0;
    look.cornerFoldAtSeam = 0.1;
    look.cornerFolds = 3;

    const auto src = samples();
    std::vector<SurfacePoint> pts(src.size());
    // Each point is set up for a straight tape along x: the tangent is +x, the edge direction
    // follows the sign of y, and u and uLocal both take x.
    for (size_t k = 0; k < pts.size(); ++k) {
        const Sample& p = src[k];
        SurfacePoint& pt = pts[k];
        pt.u = p.x;
        pt.uLocal = p.x;
        pt.v = p.y;
        pt.d = p.y;
        pt.halfWidth = 30.0;
        // margin is the distance to the nearer edge: y = 10 gives 20, and y = -30 gives 0.
        pt.margin = 30.0 - std::abs(p.y);
        pt.edgeDir = {0.0, p.y < 0.0 ? -1.0 : 1.0};
        pt.tangent = {1.0, 0.0};
        // x is never negative, so this ranges over -40..40 in 80-pixel repeats; e.g. x = 100 gives
        // 20 - 40 = -20.
        pt.foldAlong = std::fmod(p.x, 80.0) - 40.0;
        pt.foldStrength = 1.0;
        // foldInside runs linearly from 0 at y = -30 to 1 at y = 30.
        pt.foldInside = 0.5 + p.y / 60.0;
        pt.foldFrame = {1.0, 0.0};
    }
    size_t i = 0;
    for (auto _ : state) {
        // The points are prepared before the loop, so only shadeSurface is timed.
        benchmark::DoNotOptimize(shadeSurface(look, pts[i++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShadeSurface)->ArgName("wrap")->Arg(0)->Arg(1);

}  // namespace
