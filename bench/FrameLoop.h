// The timed loop of whole frames through the host's pre-render and render
// commands, shared by the frame benchmarks, and the count of covered pixels.
#pragma once

#include "host/Frame.h"
#include "host/FrameHost.h"
#include "host/Host.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>

namespace gluvane_bench {

// Pixels of `w` whose alpha is above 0.
template <typename Pixel>
int64_t coveredPixels(const host::World& w) {
    int64_t n = 0;
    for (A_long y = 0; y < w.height(); ++y)
        for (A_long x = 0; x < w.width(); ++x)
            n += w.at<Pixel>(x, y).alpha > 0 ? 1 : 0;
    return n;
}

// Renders one frame of `h` per iteration, each into the worlds of the one
// before, and hands each output to `look` outside the timing. False, with
// the error reported, when a frame fails.
template <typename Look>
bool timeFrames(benchmark::State& state, host::Host& h, const host::FrameRequest& request,
                Look&& look) {
    host::FrameResult last;  // its worlds are rendered into again
    for (auto _ : state) {
        host::FrameResult frame = host::renderFrame(h, request, &last);
        if (!frame.ok()) {
            state.SkipWithError("the frame failed");
            return false;
        }
        benchmark::DoNotOptimize(frame.output.get());
        state.PauseTiming();
        look(*frame.output);
        last = std::move(frame);
        state.ResumeTiming();
    }
    return true;
}

}  // namespace gluvane_bench
