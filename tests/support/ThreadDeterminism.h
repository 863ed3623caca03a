// Test helper: a computation run on several threads at once must give
// bit-identical results to the same computation on the calling thread.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace gluvane_test {

template <class Compute>
void expectBitIdenticalOnThreads(const Compute& compute, int threadCount = 6) {
    const std::vector<double> reference = compute();
    std::vector<std::vector<double>> results(static_cast<size_t>(threadCount));
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&r, &compute] { r = compute(); });
    for (auto& t : threads)
        t.join();
    for (const auto& r : results) {
        ASSERT_EQ(r.size(), reference.size());
        EXPECT_EQ(std::memcmp(r.data(), reference.data(), r.size() * sizeof(double)), 0);
    }
}

// The same check for a field sampled at n indexed points: fn(0) .. fn(n - 1).
template <class Fn>
void expectSameOnThreads(Fn fn, size_t n, int threadCount = 4) {
    expectBitIdenticalOnThreads(
        [&fn, n] {
            std::vector<double> out(n);
            for (size_t i = 0; i < n; ++i)
                out[i] = fn(i);
            return out;
        },
        threadCount);
}

}  // namespace gluvane_test
