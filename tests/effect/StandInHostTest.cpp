// The stand-in host's own machinery, which the effect tests rely on: suite
// bookkeeping, worlds and the row-parallel iteration.

#include "host/CallFault.h"
#include "host/Iterate.h"
#include "host/Project.h"
#include "host/SuiteRegistry.h"
#include "host/World.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

// A registry that offers one suite, "A" version 1.
class SuiteRegistryTest : public ::testing::Test {
protected:
    // The suite's table is the address of table, so a successful acquire must hand back exactly
    // &table; the int's value is never read.
    void SetUp() override { registry.offer("A", 1, &table); }

    host::SuiteRegistry registry;
    const int table = 0;
    // Out parameter for acquire; tests preset it to see whether a failed acquire overwrites it.
    const void* got = nullptr;
};

// Trace: two acquires of A/1 leave 2 outstanding, and two releases bring that to 0. The third
// release has nothing to balance, so it is tallied as a stray release rather than a release.
TEST_F(SuiteRegistryTest, CountsAcquiresAndReleasesPerSuite) {
    EXPECT_EQ(registry.acquire("A", 1, &got), A_Err_NONE);
    EXPECT_EQ(got, &table);
    EXPECT_EQ(registry.acquire("A", 1, &got), A_Err_NONE);
    EXPECT_EQ(registry.outstanding(), 2);

    // Another version is another suite.
    got = &table;
    // got was preset to &table, so seeing null here shows that a failed acquire clears the out
    // parameter. The failure is counted under A/2, not under A/1.
    EXPECT_EQ(registry.acquire("A", 2, &got), host::kSuiteNotFoundError);
    EXPECT_EQ(got, nullptr);

    EXPECT_EQ(registry.release("A", 1), A_Err_NONE);
    EXPECT_EQ(registry.release("A", 1), A_Err_NONE);
    EXPECT_EQ(registry.release("A", 1), host::kSuiteNotAcquiredError);

    const host::SuiteUse use = registry.use("A", 1);
    EXPECT_EQ(use.acquires, 2);
    EXPECT_EQ(use.releases, 2);
    EXPECT_EQ(use.strayReleases, 1);
    EXPECT_EQ(registry.use("A", 2).failedAcquires, 1);
    EXPECT_EQ(registry.outstanding(), 0);
    EXPECT_EQ(registry.strayReleases(), 1);
}

TEST_F(SuiteRegistryTest, WithdrawnSuiteIsMissingButEarlierAcquiresBalance) {
    ASSERT_EQ(registry.acquire("A", 1, &got), A_Err_NONE);

    // Withdrawing blocks new acquires, yet the acquire made before it still takes its release with
    // no error, so the balance returns to 0.
    registry.withdraw("A", 1);
    EXPECT_FALSE(registry.offers("A", 1));
    EXPECT_EQ(registry.acquire("A", 1, &got), host::kSuiteNotFoundError);
    EXPECT_EQ(registry.release("A", 1), A_Err_NONE);
    EXPECT_EQ(registry.outstanding(), 0);
}

TEST(World, RowsAreRowbytesApartForEveryDepth) {
    struct Case {
        host::Depth depth;
        PF_PixelFormat format;
        A_long pixelSize;
    };
    const Case cases[] = {{host::Depth::Bits8, PF_PixelFormat_ARGB32, 4},
                          {host::Depth::Bits16, PF_PixelFormat_ARGB64, 8},
                          {host::Depth::Float32, PF_PixelFormat_ARGB128, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelSize);
        // Arguments are the depth, width 5, height 3 and 12 padding bytes per row. For 16-bit
        // depth that gives rowbytes 5*8+12 = 52, so row 2 starts 104 bytes after data.
        host::World world(c.depth, 5, 3, 12);
        const PF_EffectWorld* def = world.effectWorld();
        EXPECT_EQ(world.format(), c.format);
        EXPECT_EQ(def->width, 5);
        EXPECT_EQ(def->height, 3);
        EXPECT_EQ(def->rowbytes, 5 * c.pixelSize + 12);
        EXPECT_EQ(static_cast<const unsigned char*>(world.row(2)) -
                      static_cast<const unsigned char*>(def->data),
                  2 * def->rowbytes);
        // host_refcon leads from the effect world back to its World object.
        EXPECT_EQ(def->host_refcon, &world);
    }
}

TEST(IterateRows, VisitsEveryRowOnceAcrossThreads) {
    // 997 rows do not divide evenly among 8 threads. Atomic counters hold up under concurrent
    // rows, and a count of exactly 1 per row rules out both skipped and repeated rows.
    const A_long rows = 997;
    std::vector<std::atomic<int>> visits(rows);
    const PF_Err err = host::iterateRows(rows, 8, [&](A_long y) {
        visits[static_cast<std::size_t>(y)].fetch_add(1);
        return PF_Err_NONE;
    });
    EXPECT_EQ(err, PF_Err_NONE);
    for (A_long y = 0; y < rows; ++y)
        ASSERT_EQ(visits[static_cast<std::size_t>(y)].load(), 1) << "row " << y;
}

TEST(IterateRows, ReportsTheErrorOfTheLowestFailingRow) {
    for (unsigned threads : {1u, 4u, 16u}) {
        SCOPED_TRACE(threads);
        // Rows 123 and 400 both fail. With every thread count, the result must be row 123's error,
        // not whichever failure comes first.
        const PF_Err err = host::iterateRows(500, threads, [](A_long y) -> PF_Err {
            if (y == 400)
                return 40;
            if (y == 123)
                return 12;
            return PF_Err_NONE;
        });
        EXPECT_EQ(err, 12);
    }
    // With zero rows the callback never runs, so its error never surfaces.
    EXPECT_EQ(host::iterateRows(0, 4, [](A_long) { return PF_Err(1); }), PF_Err_NONE);
}

TEST(Project, AnimatedValueHoldsEachKeyFromItsTimeOn) {
    host::Animated<int> value;
    // With no keys, at gives null.
    EXPECT_EQ(value.at(0), nullptr);
    value.keys = {{10, 1}, {20, 2}};
    EXPECT_EQ(*value.at(-5), 1);  // before the first key: the first key
    EXPECT_EQ(*value.at(10), 1);
    // Time 19 falls before the key at 20, so the key at 10 still holds.
    EXPECT_EQ(*value.at(19), 1);
    EXPECT_EQ(*value.at(20), 2);
    EXPECT_EQ(*value.at(1000), 2);

    host::Layer layer;
    EXPECT_TRUE(layer.root.group);
}

// Which calls a fault strikes: every call, or only the nth of its function
// counted from when it was set; a negative call number is refused.
TEST(CallFaults, StrikeEveryCallOrTheNthSinceSet) {
    host::CallFaults faults;
    // Makes `calls` calls to hit for function and returns the 1-based numbers of the calls it
    // struck.
    auto struck = [&](const char* function, int calls) {
        std::vector<int> hit;
        for (int n = 1; n <= calls; ++n)
            if (faults.hit(function))
                hit.push_back(n);
        return hit;
    };
    EXPECT_TRUE(struck("f", 3).empty());
    faults.set("f", host::failingCall(2, 5));
    EXPECT_EQ(struck("f", 4), std::vector<int>{2});
    EXPECT_TRUE(struck("g", 3).empty()) << "another function's calls";
    // Setting the fault again restarts its count, so call 2 is struck again even though f was
    // called four times before.
    faults.set("f", host::failingCall(2, 5));
    EXPECT_EQ(struck("f", 3), std::vector<int>{2}) << "count not restarted";
    // Call number 0 strikes every call.
    faults.set("f", host::nullResultCall(0));
    EXPECT_EQ(struck("f", 3), (std::vector<int>{1, 2, 3}));
    EXPECT_THROW(faults.set("f", host::failingCall(-1, 5)), std::invalid_argument);
}

}  // namespace
