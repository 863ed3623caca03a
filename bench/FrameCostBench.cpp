// What a frame costs for the path it draws: HD float frames on 8 threads
// through the host's pre-render and render commands, with the default tape,
// along the default path, a hand-drawn stroke of 2,000 jittered points,
// zig-zags of 20,000 and 100,000 segments inside the frame, and curves with
// far control points (as given, and moved so that the tape shows in the
// frame). Each reports ms per frame and the covered pixels.
//
// Beside them, 8-bit frames of the layer on 8 threads, as gluvane-render
// renders them, of paths that trace, crowd or cross themselves, each
// rendered by the plug-in and by its build that
// answers every distance query by the literal 3 x 3 scan over a grid of the
// whole path: a line traced back and forth 500 times and the default frame
// (HD), a nearly straight line of 20,000 segments (640 x 360), a lattice path
// that retraces itself 52 times (96 x 64), 2,000 random chords (400 x 300),
// a 2,000-segment polygon on an ellipse (HD), and on one thread a walk of
// 181 sharp turns (256 x 144) that a wobble of 414 px throws far across
// the layer, with a hairline tape, corner settings, a drop shadow and the
// (s,d) view: long segments cross the small frame in every direction.

#include "CostPaths.h"
#include "FrameLoop.h"
#include "Gluvane/Params.h"
#include "host/Frame.h"
#include "host/FrameHost.h"
#include "host/Host.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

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

// The paths timed beside the literal scan, with their layers and render
// threads.
struct CrowdedPath {
    const char* name;
    A_long width, height;
    int threads;
};
const CrowdedPath kCrowded[] = {
    {"one line", 1920, 1080, 8},          {"retrace x 500", 1920, 1080, 8},
    {"near-straight 20000", 640, 360, 8}, {"lattice", 96, 64, 8},
    {"chords 2000", 400, 300, 8},         {"ellipse 2000", 1920, 1080, 8},
    {"default", 1920, 1080, 8},           {"sharp walk, wobble 414", 256, 144, 1}};
constexpr int kCrowdedCount = 8;
constexpr int kSharpWalk = 7;

host::Outline crowdedOutline(int which) {
    using namespace gluvane_test;
    const A_long w = kCrowded[which].width, h = kCrowded[which].height;
    switch (which) {
        case 0:
            return retraceOutline(1, w, h);
        case 1:
            return retraceOutline(500, w, h);
        case 2:
            return nearStraightOutline(w, h);
        case 3:
            return latticeOutline(w, h);
        case 4:
            return chordsOutline(2000, w, h);
        case 5:
            return ellipseOutline(w, h);
        case kSharpWalk:
            return sharpWalkOutline(w, h);
        default:
            return costPath(0);
    }
}

// One host per path and build (0: the plug-in, 1: its literal build).
host::Host& crowdedHost(int which, int build) {
    static std::unique_ptr<host::Host> hosts[kCrowdedCount][2];
    std::unique_ptr<host::Host>& h = hosts[which][build];
    if (!h) {
        h = std::make_unique<host::Host>(build == 0 ? GLUVANE_PLUGIN_PATH
                                                    : GLUVANE_LITERAL_PLUGIN_PATH);
        h->settings().width = kCrowded[which].width;
        h->settings().height = kCrowded[which].height;
        host::addShapeLayer(h->project(), {{0, crowdedOutline(which)}}, 2, kCrowded[which].width,
                            kCrowded[which].height);
        if (host::setUpEffect(*h) != PF_Err_NONE)
            std::abort();
        if (which == kSharpWalk) {
            using namespace gluvane;
            h->setParamKey(PARAM_WIDTH, 0, 0.67);
            h->setParamKey(PARAM_WOBBLE, 0, 414.0);
            h->setParamKey(PARAM_CORNER_SHEAR, 0, 31.0);
            h->setParamKey(PARAM_CORNER_TUCK_LENGTH, 0, 805.0);
            h->setParamKey(PARAM_SHADOW_AMOUNT, 0, 41.0);
            h->setParamKey(PARAM_SHADOW_WIDTH, 0, 12.0);
            h->setParamKey(PARAM_DEBUG_VIEW, 0, 4.0);
            h->setParamKey(PARAM_CARRIER_EXPANSION, 0, -366.0);
        }
    }
    return *h;
}

void BM_FrameCostAgainstLiteral(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const int build = static_cast<int>(state.range(1));
    // The layer's frame, as gluvane-render renders it
    host::FrameRequest request;
    request.depth = host::Depth::Bits8;
    request.threads = kCrowded[which].threads;
    request.region = PF_LRect{0, 0, kCrowded[which].width, kCrowded[which].height};
    host::Host& h = crowdedHost(which, build);
    state.SetLabel(std::string(kCrowded[which].name) + (build == 0 ? "" : " (literal scan)"));
    int64_t covered = 0;
    if (!timeFrames(state, h, request,
                    [&](const host::World& w) { covered = coveredPixels<PF_Pixel>(w); }))
        return;
    state.counters["covered_px"] = static_cast<double>(covered);
}
BENCHMARK(BM_FrameCostAgainstLiteral)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kCrowdedCount - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
