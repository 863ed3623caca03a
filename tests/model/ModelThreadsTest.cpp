// The whole tape model, evaluated on several threads at once, gives the bits
// that it gives on the calling thread: no function keeps state or shares
// scratch space between calls.
#include "support/ModelSections.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

namespace gluvane_test {
namespace {

// Every section's evaluation count and result hash.
std::vector<std::pair<size_t, uint64_t>> runEverySection() {
    std::vector<std::pair<size_t, uint64_t>> out;
    for (const Section& s : modelSections()) {
        Digest d(s.name);
        s.run(d);
        out.emplace_back(d.records().size(), d.hash());
    }
    return out;
}

TEST(ModelThreads, EveryFunctionGivesTheSameBitsOnEveryThread) {
    const auto reference = runEverySection();
    std::vector<std::vector<std::pair<size_t, uint64_t>>> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&r] { r = runEverySection(); });
    for (std::thread& t : threads)
        t.join();
    const std::vector<Section>& sections = modelSections();
    for (size_t t = 0; t < results.size(); ++t) {
        ASSERT_EQ(results[t].size(), reference.size());
        for (size_t k = 0; k < reference.size(); ++k)
            EXPECT_EQ(results[t][k], reference[k]) << sections[k].name << " on thread " << t;
    }
}

}  // namespace
}  // namespace gluvane_test
