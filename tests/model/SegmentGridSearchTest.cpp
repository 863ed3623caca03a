// The outward query and the windowed search index against the literal 3 x 3
// scan of the layout grid over the whole path: the same Sample, bit for bit,
// at every pixel of small frames over random paths, dense and sparse, with
// every corner setting, exact ties and sharp reversals included.
#include "Gluvane/model/SegmentGrid.h"
#include "support/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace gluvane_test {
namespace {

using namespace gluvane;

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether two samples agree in every field and bit.
bool sameSample(const Sample& a, const Sample& b) {
    return a.valid == b.valid && a.seg == b.seg && sameBits(a.u, b.u) && sameBits(a.d, b.d) &&
           sameBits(a.overshoot, b.overshoot) && sameBits(a.t, b.t) &&
           sameBits(a.tangent.x, b.tangent.x) && sameBits(a.tangent.y, b.tangent.y);
}

// A random path of `n` points: straight runs, sharp turns, exact reversals
// and points on whole or half pixels (so that pixel centres meet exact ties
// and bisectors), or a dense zig-zag.
std::vector<Vec2> randomPath(Rng& rng, int kind, Vec2 lo, Vec2 hi) {
    std::vector<Vec2> pts;
    const Vec2 size = hi - lo;
    if (kind == 0) {
        // Dense zig-zag with hairpin turns across the frame
        const int n = rng.integer(50, 400);
        const double y0 = lo.y + size.y * rng.range(0.1, 0.4),
                     y1 = lo.y + size.y * rng.range(0.6, 0.9);
        for (int i = 0; i <= n; ++i)
            pts.push_back({lo.x + size.x * (0.1 + 0.8 * i / n), (i % 2) != 0 ? y1 : y0});
        return pts;
    }
    const int n = kind == 1 ? rng.integer(2, 12) : rng.integer(20, 300);
    const bool whole = rng.chance(0.5);
    auto snap = [&](Vec2 v) {
        return whole ? Vec2{std::floor(v.x * 2.0) / 2.0, std::floor(v.y * 2.0) / 2.0} : v;
    };
    pts.push_back(
        snap({rng.range(lo.x - size.x, hi.x + size.x), rng.range(lo.y - size.y, hi.y + size.y)}));
    Vec2 dir{1.0, 0.0};
    for (int i = 1; i < n; ++i) {
        const double pick = rng.unit();
        if (pick < 0.15 && pts.size() >= 2)
            dir = -dir;  // exact reversal
        else if (pick < 0.3)
            dir = {dir.y, -dir.x};  // right angle
        else if (pick < 0.7) {
            const double a = rng.range(-3.14159, 3.14159);
            dir = {std::cos(a), std::sin(a)};
        }
        const double step = kind == 1 ? rng.range(5.0, 3.0 * size.x) : rng.range(0.3, 25.0);
        const Vec2 next = snap(pts.back() + dir * step);
        // Far points now and then: the path's box grows far past the frame
        pts.push_back(rng.chance(0.03) ? next * rng.range(10.0, 1e6) : next);
    }
    return pts;
}

GridCorners randomCorners(Rng& rng, double reach) {
    GridCorners c;
    c.halfWidth = reach * rng.range(0.3, 0.5);
    if (rng.chance(0.5))
        c.outerRadius = c.halfWidth * rng.range(0.0, 1.0);
    c.capBlendStart = std::max(1.0, c.halfWidth * rng.range(1.1, 4.5));
    c.capBlendEnd = std::max(c.capBlendStart + 1.0, std::min(1.8 * c.capBlendStart, 0.92 * reach));
    if (rng.chance(0.5))
        c.innerRadius = c.halfWidth * rng.range(0.0, 0.9);
    return c;
}

struct Tally {
    long long compared = 0, valid = 0, differ = 0;
};

// Every pixel centre of a w x h frame at `origin`, and the same moved by
// `shift`, asked of the full grid's outward query, a windowed grid's (and
// its sample, literal where its block holds few visits) and the literal
// scan.
void compareFrame(const Polyline& pl, double reach, const GridCorners& corners, Vec2 origin, int w,
                  int h, Vec2 shift, Tally& tally) {
    SegmentGrid full, windowed;
    full.build(pl, reach, corners);
    const Vec2 lo = origin + Vec2{0.5, 0.5}, hi = origin + Vec2{w - 0.5, h - 0.5};
    windowed.buildWindow(pl, reach, corners,
                         {std::min(lo.x, lo.x - shift.x), std::min(lo.y, lo.y - shift.y)},
                         {std::max(hi.x, hi.x - shift.x), std::max(hi.y, hi.y - shift.y)});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (const Vec2 s : {Vec2{0, 0}, shift}) {
                const Vec2 p = Vec2{x + 0.5, y + 0.5} + origin - s;
                const Sample ref = full.sampleLiteral(p.x, p.y);
                const Sample a = full.sampleOutward(p.x, p.y);
                const Sample b = windowed.sampleOutward(p.x, p.y);
                ++tally.compared;
                tally.valid += ref.valid;
                if (!sameSample(ref, a) || !sameSample(ref, b) ||
                    !sameSample(ref, windowed.sample(p.x, p.y))) {
                    ++tally.differ;
                    if (tally.differ <= 5)
                        ADD_FAILURE() << "pixel (" << p.x << ", " << p.y << "): literal seg "
                                      << ref.seg << " d " << ref.d << ", full index seg " << a.seg
                                      << " d " << a.d << ", window seg " << b.seg << " d " << b.d;
                }
            }
}

TEST(SegmentGridSearch, EveryPixelAsTheLiteralScanOnRandomPaths) {
    Rng rng(20261216);
    Tally tally;
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        const int kind = trial % 3;  // zig-zag, sparse, dense
        const Vec2 origin{rng.range(-50.0, 50.0), rng.range(-50.0, 50.0)};
        const int w = 48, h = 40;
        const double reach = rng.range(3.0, 40.0);
        const Polyline pl =
            buildPolyline(randomPath(rng, kind, origin,
                                     origin + Vec2{static_cast<double>(w), static_cast<double>(h)}),
                          rng.chance(0.25));
        const GridCorners corners = randomCorners(rng, reach);
        const Vec2 shift{rng.range(-6.0, 6.0), rng.range(-6.0, 6.0)};
        compareFrame(pl, reach, corners, origin, w, h, shift, tally);
    }
    EXPECT_EQ(tally.differ, 0);
    EXPECT_GT(tally.valid, tally.compared / 4);
}

TEST(SegmentGridSearch, WindowedIndexFollowsTheFrameNotThePath) {
    // A path whose box is astronomically larger than the frame: the layout
    // grid's cells grow with the box, the index's stay near the reach
    const Polyline pl =
        buildPolyline({{10, 10}, {10, 1e150}, {20, -1e150}, {11, 20}, {60, 25}}, false);
    GridCorners corners;
    corners.halfWidth = 8.0;
    corners.capBlendStart = 36.0;
    corners.capBlendEnd = 37.0;
    SegmentGrid windowed;
    windowed.buildWindow(pl, 20.0, corners, {0.5, 0.5}, {63.5, 47.5});
    EXPECT_GT(windowed.cell(), 1e140);
    EXPECT_LE(windowed.indexStats().cell, 20.0);
    EXPECT_LT(windowed.indexStats().cells, 100u);
    Tally tally;
    compareFrame(pl, 20.0, corners, {0, 0}, 64, 48, {2, 3}, tally);
    EXPECT_EQ(tally.differ, 0);
    EXPECT_GT(tally.valid, 500);

    // Segments that come into the frame from 1e40 pixels away: their
    // computed distances are mostly rounding, and the answer keeps it
    const Polyline loose = buildPolyline(
        {{3, 40}, {1e40, -3e39}, {5.5, 7.5}, {60, 21}, {-2e38, 1e39}, {30, 30}}, false);
    Tally looseTally;
    compareFrame(loose, 20.0, corners, {0, 0}, 64, 48, {2, 3}, looseTally);
    EXPECT_EQ(looseTally.differ, 0);
    EXPECT_GT(looseTally.valid, 500);
}

}  // namespace
}  // namespace gluvane_test
