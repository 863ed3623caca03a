// Shared checks for the procedural fields: a small seeded sampler of test
// inputs, and the thread-determinism check.
#pragma once

#include "support/ThreadDeterminism.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace gluvane {
namespace testing {

// Uniform doubles and integers from a fixed seed, so failures reproduce.
class Sampler {
public:
    explicit Sampler(uint64_t seed) : rng_(seed) {}
    double uniform(double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng_);
    }
    int32_t integer(int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng_);
    }
    uint32_t bits() { return static_cast<uint32_t>(rng_()); }
    // One of the given values with probability `chance`, else `otherwise`.
    template <typename T, size_t N>
    T sometimes(double chance, const T (&values)[N], T otherwise) {
        if (uniform(0.0, 1.0) >= chance)
            return otherwise;
        return values[std::uniform_int_distribution<size_t>(0, N - 1)(rng_)];
    }

private:
    std::mt19937_64 rng_;
};

using gluvane_test::expectSameOnThreads;

}  // namespace testing
}  // namespace gluvane
