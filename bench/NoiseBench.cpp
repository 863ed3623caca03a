// Per-call cost of the value-noise family.
#include "Gluvane/model/Noise.h"

#include <benchmark/benchmark.h>

namespace {

// Coordinates walk through many cells so that no call repeats the last one.
constexpr double kStep = 0.7371;

// x starts at -500 and rises by 0.7371 per call; the step is not a whole number, so each call
// lands at a new position within its cell.
void BM_ValueNoise1(benchmark::State& state) {
    double x = -500.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gluvane::valueNoise1(x, 1234u, 0));
        x += kStep;
    }
}
BENCHMARK(BM_ValueNoise1);

void BM_ValueNoise2(benchmark::State& state) {
    double x = -500.0, y = 30.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gluvane::valueNoise2(x, y, 1234u, 0));
        x += kStep;
        // y moves too, by 0.113 per call, so the 2-D walk crosses rows of cells as well as
        // columns.
        y += 0.113;
    }
}
BENCHMARK(BM_ValueNoise2);

void BM_OctaveNoise1x4(benchmark::State& state) {
    double x = -500.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gluvane::octaveNoise1(x, 1234u, 0.35, 4, 0));
        x += kStep;
    }
}
BENCHMARK(BM_OctaveNoise1x4);

void BM_OctaveNoise1x4Wrapped(benchmark::State& state) {
    // The fitted frequency scales x and its period is passed in, so this run times the wrapped
    // form against the unwrapped one above, whose last argument is 0.
    gluvane::FreqFit f = gluvane::fitPeriodFreq(1000.0, 0.05);
    double x = -500.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gluvane::octaveNoise1(f.freq * x, 1234u, 0.35, 4, f.period));
        x += kStep;
    }
}
BENCHMARK(BM_OctaveNoise1x4Wrapped);

}  // namespace
