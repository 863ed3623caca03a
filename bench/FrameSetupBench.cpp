// Frame set-up: the geometry of the default tape on a typical path and on a
// 100,000-vertex zig-zag, and (through the stand-in host) the whole set-up
// of a frame: render context, path acquisition and geometry. Counters: the
// heap the finished context and points hold, and the growth of the process's
// peak resident size over the run.

#include "Gluvane/GeometrySetup.h"
#include "Gluvane/RenderContext.h"
#include "Gluvane/model/Polyline.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#ifdef GLUVANE_PLUGIN_PATH
#include "Gluvane/Gluvane.h"
#include "Gluvane/PathAcquisition.h"
#include "host/Host.h"
#endif

namespace {

using namespace gluvane;

// M 160 760 C 560 160 1360 1000 1760 320, flattened as path acquisition does.
std::vector<Vec2> TypicalPath() {
    // The start point goes in first, then flattenCubic writes the curve into the same vector at
    // tolerance 0.25.
    std::vector<Vec2> pts{{160, 760}};
    flattenCubic({160, 760}, {560, 160}, {1360, 1000}, {1760, 320}, 0.25, pts);
    return pts;
}

// The path has 100,000 vertices: x rises by 0.018 per vertex, from 60 to 1859.982, while y flips
// between 240 and 840, so each segment is steep and each joint sharp.
std::vector<Vec2> ZigZag() {
    std::vector<Vec2> pts;
    pts.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        pts.push_back({60.0 + i * 0.018, (i % 2) ? 840.0 : 240.0});
    return pts;
}

// The default tape's settings that the geometry reads.
void DefaultTape(BandContext& ctx, int32_t split) {
    // These are the only fields set; every other BandContext field keeps its default value.
    ctx.halfWidth = 100.0;
    ctx.split = split;
    ctx.pieceCount = 5.0;
    ctx.cornerShear = 0.317;
    // 25 degrees is converted to radians here, about 0.436.
    ctx.cornerAngle = 25.0 * 3.14159265358979323846 / 180.0;
    ctx.carrierEdges.side.amp = 2.0;
    ctx.adhesiveEdges.side.amp = 3.2;
    ctx.cornerFillet = 0.106;
    ctx.cornerRadius = 0.0;
    ctx.pieceSeed = 8837;
}

// ru_maxrss is the peak, not the current size, so it grows only when a run pushes memory past
// every earlier high point in the process; on Linux it is in kilobytes.
long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// In glibc, uordblks counts the bytes in allocated chunks, so the difference of two readings is
// the heap taken between them.
double HeapInUse() {
    return static_cast<double>(mallinfo2().uordblks);
}

void RunGeometry(benchmark::State& state, const std::vector<Vec2>& pts) {
    const long before = PeakRssKb();
    double held = 0.0, cells = 0.0;
    for (auto _ : state) {
        // The reading is taken again in every iteration and compared while ctx is still alive, so
        // held is the heap the finished context keeps; the counter reports the last iteration's
        // value.
        const double start = HeapInUse();
        BandContext ctx;
        // The benchmark argument becomes the split: 1 and 3 for the typical path, 1 and 2 for the
        // zig-zag.
        DefaultTape(ctx, static_cast<int32_t>(state.range(0)));
        SetupGeometry(ctx, pts, false);
        held = HeapInUse() - start;
        cells = static_cast<double>(ctx.grid.cellCount());
        benchmark::DoNotOptimize(ctx.valid);
    }
    state.counters["cells"] = cells;
    state.counters["points"] = static_cast<double>(pts.size());
    state.counters["heldKB"] = held / 1024.0;
    state.counters["peakRssGrowthKB"] = static_cast<double>(PeakRssKb() - before);
}

void BM_GeometryTypical(benchmark::State& state) {
    static const std::vector<Vec2> pts = TypicalPath();
    RunGeometry(state, pts);
}
BENCHMARK(BM_GeometryTypical)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_GeometryZigZag100k(benchmark::State& state) {
    static const std::vector<Vec2> pts = ZigZag();
    RunGeometry(state, pts);
}
BENCHMARK(BM_GeometryZigZag100k)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

#ifdef GLUVANE_PLUGIN_PATH

// A stand-in host with the default parameters and one shape layer.
struct HostFrame {
    host::Host h{GLUVANE_PLUGIN_PATH};
    PF_ParamDef defs[kRenderParamCount] = {};

    explicit HostFrame(const host::Outline& outline) {
        PF_OutData out{};
        // PARAMS_SETUP must come first: it fills h.params(), from which the loop below copies the
        // definitions picked by kRenderParams.
        h.send(PF_Cmd_PARAMS_SETUP, out);
        for (int i = 0; i < kRenderParamCount; ++i)
            defs[i] = h.params()[static_cast<std::size_t>(kRenderParams[i])];
        host::addShapeLayer(h.project(), {{0, outline}});
    }
};

// Hands back no pixels and no error, so the render context is set up with no input artwork.
PF_Err NoArtwork(PF_ProgPtr, A_long, PF_EffectWorld** pixels) {
    *pixels = nullptr;
    return PF_Err_NONE;
}

void RunFrame(benchmark::State& state, HostFrame& frame) {
    g_gluvane_plugin_id = 1;
    // The scope lives across the whole timed loop, so every call inside runs within one host
    // command.
    host::Host::CommandScope scope(frame.h);
    PF_InData in = frame.h.makeInData();
    PF_EffectWorld output{};
    PF_SmartRenderCallbacks cb{&NoArtwork, nullptr};
    PF_SmartRenderExtra extra{nullptr, &cb};
    const long before = PeakRssKb();
    double held = 0.0, points = 0.0, cells = 0.0;
    for (auto _ : state) {
        const double start = HeapInUse();
        BandContext ctx;
        SetupRenderContext(ctx, in, frame.defs, output, extra);
        PathPoints path;
        // When acquisition fails, geometry is skipped and the points and cells counters show what
        // the unfilled path and grid hold.
        if (AcquirePath(in, 0, frame.defs, path))
            SetupGeometry(ctx, path.points, path.closed);
        held = HeapInUse() - start;
        points = static_cast<double>(path.points.size());
        cells = static_cast<double>(ctx.grid.cellCount());
        benchmark::DoNotOptimize(ctx.valid);
    }
    state.counters["points"] = points;
    state.counters["cells"] = cells;
    state.counters["heldKB"] = held / 1024.0;
    state.counters["peakRssGrowthKB"] = static_cast<double>(PeakRssKb() - before);
}

void BM_FrameSetupTypical(benchmark::State& state) {
    static HostFrame frame(
        host::cubicOutline(160, 760, {{560, 160, 1360, 1000, 1760, 320}}, 1920, 1080));
    RunFrame(state, frame);
}
BENCHMARK(BM_FrameSetupTypical)->Unit(benchmark::kMicrosecond);

void BM_FrameSetupZigZag100k(benchmark::State& state) {
    std::vector<std::pair<double, double>> zig;
    for (const Vec2& p : ZigZag())
        zig.emplace_back(p.x - 960.0, p.y - 540.0);
    // Static, so the host is built on the first call only, even though zig is rebuilt on every
    // call.
    static HostFrame frame(host::polygonOutline(zig, true));
    RunFrame(state, frame);
}
BENCHMARK(BM_FrameSetupZigZag100k)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
