// Shared checks for the procedural fields: thread determinism and a small
// seeded sampler of test inputs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace gluvane {
namespace testing {

// Uniform doubles and integers from a fixed seed, so failures reproduce.
class Sampler {
public:
    explicit Sampler(uint64_t seed) : rng_(seed) {}
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    int32_t integer(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }
    uint32_t bits() { return static_cast<uint32_t>(rng_()); }
    // One of the given values with probability `chance`, else `otherwise`.
    template <typename T, size_t N>
    T sometimes(double chance, const T (&values)[N], T otherwise) {
        if (uniform(0.0, 1.0) >= chance) return otherwise;
        return values[std::uniform_int_distribution<size_t>(0, N - 1)(rng_)];
    }

private:
    std::mt19937_64 rng_;
};

// Evaluates fn(0) .. fn(n - 1) on the calling thread and on four threads at
// once, and expects bit-identical results everywhere.
template <typename Fn>
void expectSameOnThreads(Fn fn, size_t n) {
    auto evaluate = [&fn, n] {
        std::vector<double> out(n);
        for (size_t i = 0; i < n; ++i) out[i] = fn(i);
        return out;
    };
    const std::vector<double> reference = evaluate();
    std::vector<std::vector<double>> results(4);
    std::vector<std::thread> pool;
    for (auto& r : results) pool.emplace_back([&r, &evaluate] { r = evaluate(); });
    for (std::thread& t : pool) t.join();
    for (const auto& r : results) {
        ASSERT_EQ(r.size(), reference.size());
        EXPECT_EQ(std::memcmp(r.data(), reference.data(), n * sizeof(double)), 0);
    }
}

}  // namespace testing
}  // namespace gluvane
