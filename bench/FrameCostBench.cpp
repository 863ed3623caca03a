// What a frame costs for the path it draws: HD float frames on 8 threads
// through the host's pre-render and render commands, with the default tape,
// along the default path, a hand-drawn stroke of 2,000 jittered points,
// zig-zags of 20,000 and 100,000 segments inside the frame, and curves with
// far control points (as given, and moved so that the tape shows in the
// frame). Each reports ms per frame and the covered pixels.

#include "CostPaths.h"
#include "FrameLoop.h"
#include "host/Frame.h"
#include "host/FrameHost.h"
#include "host/Host.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using gluvane_bench::coveredPixels;
using gluvane_bench::timeFrames;

constexpr A_long kWidth = 1920;
constexpr A_long kHeight = 1080;

// The project's path, by benchmark argument.
host::Outline costPath(int64_t which) {
    using namespace gluvane_test;
    switch (which) {
        case 0:
            return host::cubicOutline(160, 760, {{560, 160, 1360, 1000, 1760, 320}}, kWidth,
                                      kHeight);
        case 1:
            return handDrawnOutline(2000, 3.0, kWidth, kHeight);
        case 2:
            return zigZagOutline(20000, kWidth, kHeight);
        case 3:
            return zigZagOutline(100000, kWidth, kHeight);
        case 4:
        case 5:
        case 6:
            return farControlOutline(static_cast<int>(which - 4), 0, 0, kWidth, kHeight);
        default:
            return farControlOutline(static_cast<int>(which - 7), 960, 540, kWidth, kHeight);
    }
}

const char* const kPathNames[] = {
    "default",  "hand-drawn 2000", "zig-zag 20000",    "zig-zag 100000", "far 4.4e96",
    "far 4e20", "far 1e154",       "far 4.4e96 moved", "far 4e20 moved", "far 1e154 moved"};

// One host per path, with the effect at its defaults.
host::Host& costHost(int64_t which) {
    static std::unique_ptr<host::Host> hosts[10];
    std::unique_ptr<host::Host>& h = hosts[which];
    if (!h) {
        h = std::make_unique<host::Host>(GLUVANE_PLUGIN_PATH);
        host::addShapeLayer(h->project(), {{0, costPath(which)}});
        if (host::setUpEffect(*h) != PF_Err_NONE)
            std::abort();
    }
    return *h;
}

void BM_FrameCost(benchmark::State& state) {
    host::FrameRequest request;
    request.depth = host::Depth::Float32;
    request.threads = 8;
    host::Host& h = costHost(state.range(0));
    state.SetLabel(kPathNames[state.range(0)]);
    int64_t covered = 0;
    if (!timeFrames(state, h, request,
                    [&](const host::World& w) { covered = coveredPixels<PF_PixelFloat>(w); }))
        return;
    state.counters["covered_px"] = static_cast<double>(covered);
}
BENCHMARK(BM_FrameCost)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
