// Frame set-up: the geometry of the default tape (split into equal pieces)
// on a typical path and on a 100,000-vertex zig-zag, with the process's peak
// resident size after the runs.

#include "Gluvane/GeometrySetup.h"
#include "Gluvane/RenderContext.h"
#include "Gluvane/model/Polyline.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

using namespace gluvane;

// M 160 760 C 560 160 1360 1000 1760 320, flattened as path acquisition does.
std::vector<Vec2> TypicalPath() {
    std::vector<Vec2> pts{{160, 760}};
    detail::flattenRec({160, 760}, {560, 160}, {1360, 1000}, {1760, 320}, 0.25, 0, pts);
    return pts;
}

std::vector<Vec2> ZigZag() {
    std::vector<Vec2> pts;
    pts.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        pts.push_back({60.0 + i * 0.018, (i % 2) ? 840.0 : 240.0});
    return pts;
}

// The default tape's settings that the geometry reads.
void DefaultTape(BandContext& ctx, int32_t split) {
    ctx.halfWidth = 100.0;
    ctx.split = split;
    ctx.pieceCount = 5.0;
    ctx.cornerAngle = 25.0 * 3.14159265358979323846 / 180.0;
    ctx.carrierEdges.side.amp = 2.0;
    ctx.adhesiveEdges.side.amp = 3.2;
    ctx.cornerFillet = 0.106;
    ctx.cornerRadius = 0.0;
    ctx.pieceSeed = 8837;
}

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void Run(benchmark::State& state, const std::vector<Vec2>& pts) {
    const long before = PeakRssKb();
    for (auto _ : state) {
        BandContext ctx;
        DefaultTape(ctx, static_cast<int32_t>(state.range(0)));
        SetupGeometry(ctx, pts, false);
        benchmark::DoNotOptimize(ctx.valid);
    }
    state.counters["points"] = static_cast<double>(pts.size());
    state.counters["peakRssGrowthKB"] = static_cast<double>(PeakRssKb() - before);
}

void BM_FrameSetupTypical(benchmark::State& state) {
    static const std::vector<Vec2> pts = TypicalPath();
    Run(state, pts);
}
BENCHMARK(BM_FrameSetupTypical)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_FrameSetupZigZag100k(benchmark::State& state) {
    static const std::vector<Vec2> pts = ZigZag();
    Run(state, pts);
}
BENCHMARK(BM_FrameSetupZigZag100k)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
