// The scan's fold over groups of coincident segments against the literal
// fold of every member's visit in the scan's order, on visits tied within
// the tolerance, where the order decides the winner.
#include "Gluvane/model/SegmentGridIndex.h"
#include "support/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace gluvane_test {
namespace {

using namespace gluvane;
using namespace gluvane::gridscan;
using namespace gluvane::gridindex;

TEST(SegmentGridScan, GroupFoldChoosesAsEveryMemberFolded) {
    Rng rng(1903);
    int laterMember = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        // Groups of distinct members, each with a visit from a few values
        // within the tie tolerance of one another, wedge or not
        const int n = rng.integer(1, 8);
        std::vector<int32_t> ids(48);
        for (int32_t i = 0; i < 48; ++i)
            ids[static_cast<size_t>(i)] = i;
        for (size_t i = ids.size(); i > 1; --i)
            std::swap(ids[i - 1],
                      ids[static_cast<size_t>(rng.integer(0, static_cast<int>(i) - 1))]);
        std::vector<std::vector<int32_t>> members(static_cast<size_t>(n));
        std::vector<GroupVisit> groups(static_cast<size_t>(n));
        const double tol = 21e-9;
        size_t used = 0;
        for (int j = 0; j < n; ++j) {
            std::vector<int32_t>& m = members[static_cast<size_t>(j)];
            const int count = rng.chance(0.3) ? 1 : rng.integer(2, 5);
            m.assign(ids.begin() + static_cast<std::ptrdiff_t>(used),
                     ids.begin() + static_cast<std::ptrdiff_t>(used) + count);
            used += static_cast<size_t>(count);
            std::sort(m.begin(), m.end());
            const double shares[] = {-1.3, -0.9, -0.45, 0.0, 0.45, 0.9, 1.3};
            Visit v;
            v.D2 = 10.0 + shares[rng.integer(0, 6)] * tol;
            v.wedge = rng.chance(0.5);
            v.param = static_cast<double>(j);
            v.side = static_cast<double>(-j);
            uint32_t mask = 0;
            while (mask == 0)
                mask = static_cast<uint32_t>(rng.integer(0, 511));
            groups[static_cast<size_t>(j)] = GroupVisit{v, mask, m.data(), m.data() + m.size()};
        }
        const double start = rng.chance(0.5) ? 11.0 : 10.0 + 0.5 * tol;

        Scan grouped;
        grouped.best = start;
        foldGroups(grouped, groups.data(), n);

        // Every member's visit, cell by cell, members ascending
        std::vector<std::tuple<uint32_t, int32_t, int>> order;
        for (int j = 0; j < n; ++j)
            for (uint32_t q = 0; q < 9; ++q)
                if ((groups[static_cast<size_t>(j)].mask >> q) & 1u)
                    for (int32_t k : members[static_cast<size_t>(j)])
                        order.emplace_back(q, k, j);
        std::sort(order.begin(), order.end());
        Scan literal;
        literal.best = start;
        for (const auto& [q, k, j] : order)
            foldVisit(literal, groups[static_cast<size_t>(j)].v, k);

        ASSERT_EQ(grouped.bestK, literal.bestK) << "trial " << trial;
        ASSERT_EQ(grouped.best, literal.best);
        ASSERT_EQ(grouped.bestWedge, literal.bestWedge);
        ASSERT_EQ(grouped.bestT, literal.bestT);
        ASSERT_EQ(grouped.bestSide, literal.bestSide);
        if (literal.bestK >= 0) {
            const int j = static_cast<int>(literal.bestT);
            laterMember += literal.bestK != members[static_cast<size_t>(j)].front() ? 1 : 0;
        }
    }
    // The order of the members mattered in some folds
    EXPECT_GT(laterMember, 50);
}

}  // namespace
}  // namespace gluvane_test
