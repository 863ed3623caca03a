// Per-call cost of the portable transcendental functions, each next to the C
// library's, over the ranges the model uses them.
#include "Gluvane/model/util/PortableMath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

namespace pm = gluvane::pm;

// 1024 arguments evenly spread over lo..hi, in a scrambled order.
std::vector<double> arguments(double lo, double hi) {
    std::vector<double> v(1024);
    for (uint32_t i = 0; i < v.size(); ++i)
        v[i] = lo + (hi - lo) * ((i * 619u) % 1024u + 0.5) / 1024.0;
    return v;
}

template <class F>
void BM_Unary(benchmark::State& state, F f, double lo, double hi) {
    const std::vector<double> x = arguments(lo, hi);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(x[i]));
        // The mask wraps the index over the 1024 arguments with no branch.
        i = (i + 1) & 1023u;
    }
}

template <class F>
void BM_Binary(benchmark::State& state, F f, double xLo, double xHi, double yLo, double yHi) {
    const std::vector<double> x = arguments(xLo, xHi), y = arguments(yLo, yHi);
    size_t i = 0;
    for (auto _ : state) {
        // Multiplying by the odd number 7 also permutes the 1024 slots, so x and y are paired in a
        // different order from their own sequences.
        benchmark::DoNotOptimize(f(x[i], y[(i * 7u) & 1023u]));
        i = (i + 1) & 1023u;
    }
}

// Each use registers two benchmarks over the same arguments: pm_label for the portable function
// and std_label for the C library's.
#define GLUVANE_UNARY(label, name, lo, hi)                                   \
    BENCHMARK_CAPTURE(                                                       \
        BM_Unary, pm_##label, [](double v) { return pm::name(v); }, lo, hi); \
    BENCHMARK_CAPTURE(                                                       \
        BM_Unary, std_##label, [](double v) { return std::name(v); }, lo, hi)

GLUVANE_UNARY(sin, sin, -7.0, 7.0);
GLUVANE_UNARY(cos, cos, -7.0, 7.0);
GLUVANE_UNARY(tan, tan, -1.6, 1.6);
GLUVANE_UNARY(atan, atan, -4.0, 4.0);
GLUVANE_UNARY(acos, acos, -1.0, 1.0);
GLUVANE_UNARY(exp, exp, -60.0, 0.0);
// The same sine, but at arguments up to a million in size, so large inputs get their own timing.
GLUVANE_UNARY(sin_to_1e6, sin, -1e6, 1e6);

BENCHMARK_CAPTURE(
    BM_Binary, pm_atan2, [](double y, double x) { return pm::atan2(y, x); }, -1.0, 1.0, -1.0, 1.0);
BENCHMARK_CAPTURE(
    BM_Binary, std_atan2, [](double y, double x) { return std::atan2(y, x); }, -1.0, 1.0, -1.0,
    1.0);
BENCHMARK_CAPTURE(
    BM_Binary, pm_pow, [](double x, double y) { return pm::pow(x, y); }, 0.0, 1.0, 0.5, 60.0);
BENCHMARK_CAPTURE(
    BM_Binary, std_pow, [](double x, double y) { return std::pow(x, y); }, 0.0, 1.0, 0.5, 60.0);

}  // namespace
