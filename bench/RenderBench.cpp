// Rendering as the host runs it. BM_HostFrame: whole frames through the
// host's pre-render and render commands: paper, plastic and duct tape along
// M 160 760 C 560 160 1360 1000 1760 320 on a 1920 x 1080 shape layer, in
// 8-bit and float, on one thread and on every core. BM_FloatFrame and
// BM_PixelBeyondReach: the pixel callbacks through the host's iterate suite
// on a hand-built tape of the same path with every look feature on. Each
// reports ms per frame, covered pixels and time per covered pixel, or time
// per pixel beyond the tape's reach.

#include "FrameLoop.h"
#include "Gluvane/SmartRender.h"
#include "TapeScene.h"
#include "host/Frame.h"
#include "host/FrameHost.h"
#include "host/Host.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using gluvane_bench::coveredPixels;
using gluvane_bench::timeFrames;
using gluvane_test::paperTape;
using gluvane_test::renderContext;

host::Host& benchHost() {
    static host::Host h(GLUVANE_PLUGIN_PATH);
    return h;
}

// Writes a float world over mid-grey as a binary PPM (for looking at it).
void writePpm(const host::World& w, const char* path) {
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return;
    std::fprintf(f, "P6\n%d %d\n255\n", w.width(), w.height());
    for (A_long y = 0; y < w.height(); ++y)
        for (A_long x = 0; x < w.width(); ++x) {
            const PF_PixelFloat& p = w.at<PF_PixelFloat>(x, y);
            const float bg = 0.5f * (1.0f - p.alpha);
            for (float c : {p.red, p.green, p.blue}) {
                const float v = std::fmin(1.0f, std::fmax(0.0f, c + bg));
                std::fputc(static_cast<int>(v * 255.0f + 0.5f), f);
            }
        }
    std::fclose(f);
}

// One whole float frame; arg 0: 1 for strip mode, arg 1: threads.
void BM_FloatFrame(benchmark::State& state) {
    auto ctx = paperTape(state.range(0) != 0);
    const auto threads = static_cast<unsigned>(state.range(1));
    int64_t covered = 0;
    for (auto _ : state) {
        auto w =
            renderContext(benchHost(), *ctx, host::Depth::Float32, {0, 0, 1920, 1080}, threads);
        benchmark::DoNotOptimize(w.get());
        state.PauseTiming();
        covered = coveredPixels<PF_PixelFloat>(*w);
        if (const char* path = std::getenv("GLUVANE_RENDER_PPM"))
            writePpm(*w, path);
        state.ResumeTiming();
    }
    state.counters["covered_px"] = static_cast<double>(covered);
    state.counters["per_covered_px"] = benchmark::Counter(
        static_cast<double>(covered),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FloatFrame)
    ->ArgsProduct({{0, 1}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Pixels inside the grid's window but beyond the tape's reach (above the
// middle of the curve), on one thread; arg: 1 for strip mode, where they lie
// inside the strips' boxes.
void BM_PixelBeyondReach(benchmark::State& state) {
    auto ctx = paperTape(state.range(0) != 0);
    const PF_LRect r{950, 190, 1206, 390};
    const auto pixels = static_cast<double>((r.right - r.left) * (r.bottom - r.top));
    for (auto _ : state) {
        auto w = renderContext(benchHost(), *ctx, host::Depth::Float32, r, 1);
        benchmark::DoNotOptimize(w.get());
    }
    state.counters["per_px"] = benchmark::Counter(
        pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PixelBeyondReach)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The project of a real frame: a 1920 x 1080 composition whose shape layer
// carries the path M 160 760 C 560 160 1360 1000 1760 320 (vertices relative
// to the layer's centre), with the effect applied and `material` (1 paper,
// 2 plastic, 3 duct) chosen as a user chooses it. One host per material.
host::Host& frameHost(int material) {
    static std::unique_ptr<host::Host> hosts[3];
    std::unique_ptr<host::Host>& h = hosts[material - 1];
    if (!h) {
        h = std::make_unique<host::Host>(GLUVANE_PLUGIN_PATH);
        host::addShapeLayer(
            h->project(),
            {{0, host::cubicOutline(160, 760, {{560, 160, 1360, 1000, 1760, 320}}, 1920, 1080)}});
        if (host::setUpEffect(*h) != PF_Err_NONE ||
            h->choosePopup(gluvane::PARAM_MATERIAL, material) != PF_Err_NONE)
            std::abort();
    }
    return *h;
}

// One whole frame through the host's pre-render and render commands; args:
// material (1 paper, 2 plastic, 3 duct), depth in bits (8 or 32), threads
// (0: every core).
void BM_HostFrame(benchmark::State& state) {
    host::FrameRequest request;
    const bool eightBit = state.range(1) == 8;
    request.depth = eightBit ? host::Depth::Bits8 : host::Depth::Float32;
    request.threads = static_cast<unsigned>(state.range(2));
    host::Host& h = frameHost(static_cast<int>(state.range(0)));
    int64_t covered = 0;
    if (!timeFrames(state, h, request, [&](const host::World& w) {
            covered = eightBit ? coveredPixels<PF_Pixel>(w) : coveredPixels<PF_PixelFloat>(w);
            if (const char* path = std::getenv("GLUVANE_FRAME_PPM"); path && !eightBit)
                writePpm(w, path);
        }))
        return;
    state.counters["covered_px"] = static_cast<double>(covered);
    state.counters["per_covered_px"] = benchmark::Counter(
        static_cast<double>(covered),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HostFrame)
    ->ArgNames({"material", "bits", "threads"})
    ->ArgsProduct({{1, 2, 3}, {8, 32}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
