// The command line's path-data reader on data made to be costly: a number
// of N leading zeros, a number of N digits after the point made up for by
// its exponent, N arcs of huge radii, and a long curve that a number beyond
// a double ends at its last group (read twice: to the fault, then up to
// it). Each runs at several sizes, and the complexity fit says how the
// time grows with the size (it must stay linear: such data comes from
// outside). Counter: the data's bytes.

#include "host/cli/PathData.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string leadingZeros(std::int64_t n) {
    return "M 1 1 L " + std::string(static_cast<std::size_t>(n), '0') + "200 200";
}

std::string longFraction(std::int64_t n) {
    return "M 1 1 L 0." + std::string(static_cast<std::size_t>(n), '0') + "5e" +
           std::to_string(n + 3) + " 200";
}

std::string hugeArcs(std::int64_t n) {
    std::string data = "M 0 0";
    for (std::int64_t k = 0; k < n / 32; ++k)
        data += k % 2 ? " A 1e300 1e300 0 0 1 0 0" : " A 1e300 1e300 0 0 1 9 9";
    return data;
}

std::string beyondAtTheEnd(std::int64_t n) {
    std::string data = "M 0 0";
    for (std::int64_t k = 0; k < n / 16; ++k)
        data += k % 2 ? " C 1 2 3 4 5 6" : " C 6 5 4 3 2 1";
    return data + " L 1e999 0";
}

template <std::string (*Make)(std::int64_t)>
void BM_ParsePathData(benchmark::State& state) {
    const std::string data = Make(state.range(0));
    for (auto _ : state) {
        const host::cli::PathData path =
            host::cli::parsePathData(data, {}, host::cli::PathErrors::DrawUpTo);
        benchmark::DoNotOptimize(path.path.vertices.data());
    }
    state.SetComplexityN(state.range(0));
    state.counters["bytes"] = static_cast<double>(data.size());
}

#define GLUVANE_PATH_BENCH(make)               \
    BENCHMARK_TEMPLATE(BM_ParsePathData, make) \
        ->RangeMultiplier(4)                   \
        ->Range(16000, 4096000)                \
        ->Unit(benchmark::kMillisecond)        \
        ->Complexity(benchmark::oN)

GLUVANE_PATH_BENCH(leadingZeros);
GLUVANE_PATH_BENCH(longFraction);
GLUVANE_PATH_BENCH(hugeArcs);
GLUVANE_PATH_BENCH(beyondAtTheEnd);

}  // namespace
