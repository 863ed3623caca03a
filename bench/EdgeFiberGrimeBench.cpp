// Per-call cost of the edge profile, the fibre field and the grime masks.
#include "Gluvane/model/EdgeProfile.h"
#include "Gluvane/model/Fibers.h"
#include "Gluvane/model/Grime.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace gluvane;

// Fixed pseudo-random coordinates, so every run measures the same inputs.
struct Inputs {
    // Both vectors hold 4096 values, and run() wraps its index with a mask of 4095, so the size
    // must stay 4096 (or another power of two with the mask changed to match).
    std::vector<double> a, b;
    Inputs(double a0, double a1, double b0, double b1) : a(4096), b(4096) {
        uint32_t k = 12345u;
        auto next = [&k] {
            k = k * 1664525u + 1013904223u;
            // Shifting right by 8 keeps the top 24 bits of the 32-bit state, and dividing by 2^24
            // = 16777216 maps them into [0, 1): the largest state, 0xFFFFFFFF, gives
            // 16777215/16777216, just under 1.
            return static_cast<double>(k >> 8) / 16777216.0;
        };
        // Each pass draws a value for a and then one for b from the same generator, so every a[i]
        // lies in [a0, a1), every b[i] lies in [b0, b1), and changing the draw order changes every
        // input.
        for (size_t i = 0; i < a.size(); ++i) {
            a[i] = a0 + (a1 - a0) * next();
            b[i] = b0 + (b1 - b0) * next();
        }
    }
};

template <typename Fn>
void run(benchmark::State& state, const Inputs& in, Fn fn) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fn(in.a[i], in.b[i]));
        // The mask wraps i from 4095 back to 0 with no branch, so the loop cycles through all 4096
        // pairs in order.
        i = (i + 1) & 4095u;
    }
    // Reporting one item per iteration lets the output show calls per second beside the time per
    // call.
    state.SetItemsProcessed(state.iterations());
}

void BM_EdgeOffsetDefaults(benchmark::State& state) {
    // Static, so the 4096 inputs are built on the first run only and repeated runs reuse them.
    static const Inputs in(-5000.0, 5000.0, 0.0, 1.0);
    const EdgeParams p;
    // The offset reads only the first coordinate; b is drawn but ignored here.
    run(state, in, [&p](double s, double) { return edgeOffset(s, p, 17u); });
}
BENCHMARK(BM_EdgeOffsetDefaults);

void BM_EdgeOffsetSawtooth(benchmark::State& state) {
    static const Inputs in(-5000.0, 5000.0, 0.0, 1.0);
    // These fields are changed from the defaults while the inputs and seed stay the same, so this
    // run and the one above differ only in the parameters.
    EdgeParams p;
    p.notch = 1.0;
    p.tearAmp = 6.0;
    p.angular = 0.5;
    p.octaves = 5;
    p.saw = 0.8;
    p.sawCover = 0.6;
    run(state, in, [&p](double s, double) { return edgeOffset(s, p, 17u); });
}
BENCHMARK(BM_EdgeOffsetSawtooth);

void BM_FiberFieldNearTear(benchmark::State& state) {
    static const Inputs in(-2000.0, 2000.0, 0.0, 12.0);
    FiberParams p;
    p.seed = 71263u;
    run(state, in, [&p](double u, double depth) { return fiberField(u, depth, p); });
}
BENCHMARK(BM_FiberFieldNearTear);

void BM_GrungeDirt(benchmark::State& state) {
    static const Inputs in(-3000.0, 3000.0, -60.0, 60.0);
    run(state, in, [](double x, double y) { return grungeField(x, y, 24.0, 0.4, 99u, 0, 1000.0); });
}
BENCHMARK(BM_GrungeDirt);

void BM_GrungeScuff(benchmark::State& state) {
    static const Inputs in(-3000.0, 3000.0, -60.0, 60.0);
    // The call is the same as in the dirt run except that the fifth argument is 1 instead of 0,
    // with the same inputs and seed.
    run(state, in, [](double x, double y) { return grungeField(x, y, 24.0, 0.4, 99u, 1, 1000.0); });
}
BENCHMARK(BM_GrungeScuff);

void BM_DustField(benchmark::State& state) {
    static const Inputs in(-3000.0, 3000.0, -60.0, 60.0);
    run(state, in, [](double x, double y) { return dustField(x, y, 6.0, 0.4, 8837u, 1000.0); });
}
BENCHMARK(BM_DustField);

void BM_LintField(benchmark::State& state) {
    static const Inputs in(-3000.0, 3000.0, -60.0, 60.0);
    run(state, in, [](double x, double y) { return lintField(x, y, 14.0, 0.26, 5227u, 1000.0); });
}
BENCHMARK(BM_LintField);

void BM_SmearField(benchmark::State& state) {
    static const Inputs in(-3000.0, 3000.0, -60.0, 60.0);
    run(state, in, [](double x, double y) { return smearField(x, y, 40.0, 0.0, 6421u, 1000.0); });
}
BENCHMARK(BM_SmearField);

}  // namespace
