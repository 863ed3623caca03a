// The outward query and the windowed search index against the literal 3 x 3
// scan of the layout grid over the whole path: the same Sample, bit for bit,
// at every pixel of small frames over random paths, dense and sparse, with
// every corner setting, exact ties and sharp reversals included; on paths
// that trace their segments many times, forward and back; and where the
// layout's cells are not filled.
#include "Gluvane/model/SegmentGrid.h"
#include "Gluvane/model/SegmentGridScan.h"
#include "support/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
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

// The literal scan of the layout grid's 3 x 3 block written out without its
// lists: every segment against each of the nine cells, in their order.
Sample replayedScan(const Polyline& pl, const SegmentGrid& g, Vec2 p) {
    using namespace gridscan;
    const GridCorners& corners = g.corners();
    if (!(p.x >= g.origin().x && p.y >= g.origin().y && p.x <= pl.bboxMax.x + g.reach() &&
          p.y <= pl.bboxMax.y + g.reach()))
        return Sample{};
    const Layout layout{g.origin(), g.cell(), g.nx(), g.ny()};
    const int32_t cx = clampedCell((p.x - g.origin().x) / g.cell(), g.nx() - 1);
    const int32_t cy = clampedCell((p.y - g.origin().y) / g.cell(), g.ny() - 1);
    Scan scan;
    scan.best = g.reach() * g.reach();
    for (int32_t r = std::max(cy - 1, 0); r <= std::min(cy + 1, g.ny() - 1); ++r)
        for (int32_t c = std::max(cx - 1, 0); c <= std::min(cx + 1, g.nx() - 1); ++c)
            for (size_t k = 0; k + 1 < pl.points.size(); ++k) {
                const CellBox b = layout.boxOf(pl, k);
                if (c >= b.c0 && c <= b.c1 && r >= b.r0 && r <= b.r1)
                    foldVisit(scan, visitSegment(pl, corners, static_cast<int32_t>(k), p),
                              static_cast<int32_t>(k));
            }
    return scan.bestK < 0 ? Sample{} : finishScan(pl, corners, scan, p);
}

// The distance field's settings as the renderer makes them for a tape of
// half width `hw`, reach `reach`, Corner Radius `radius` (0..1) and the
// default Corner Fillet.
GridCorners renderCorners(double hw, double reach, double radius) {
    GridCorners c;
    c.halfWidth = hw;
    c.outerRadius = 0.106 * hw;
    c.capBlendStart = std::max(1.0, hw * (1.1 + 3.4 * (1.0 - radius)));
    c.capBlendEnd = std::max(c.capBlendStart + 1.0, std::min(1.8 * c.capBlendStart, 0.92 * reach));
    c.innerRadius = radius * hw * 0.9;
    return c;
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

// Settings of a half width and a cap blend, without rounding.
GridCorners capCorners(double halfWidth, double capBlendStart, double capBlendEnd) {
    GridCorners c;
    c.halfWidth = halfWidth;
    c.capBlendStart = capBlendStart;
    c.capBlendEnd = capBlendEnd;
    return c;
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
                    !sameSample(ref, windowed.sample(p.x, p.y)) ||
                    !sameSample(ref, full.sample(p.x, p.y))) {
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
    const GridCorners corners = capCorners(8.0, 36.0, 37.0);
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

// Paths that trace their segments many times, in a 48 x 40 frame at `o`.
struct Retrace {
    const char* name;
    std::vector<Vec2> points;
    bool closed;
};
std::vector<Retrace> retraces(Vec2 o) {
    std::vector<Retrace> out;
    auto at = [&](double x, double y) { return o + Vec2{x, y}; };
    std::vector<Vec2> pts;
    // Back and forth along one line: forward and reversed copies
    for (int i = 0; i <= 200; ++i)
        pts.push_back(i % 2 == 0 ? at(5, 20) : at(43, 20));
    out.push_back({"line back and forth 100 times", pts, false});
    // Around a square and a closed triangle, again and again
    pts.clear();
    const Vec2 square[4] = {at(6, 6), at(40, 6), at(40, 34), at(6, 34)};
    for (int i = 0; i <= 160; ++i)
        pts.push_back(square[i % 4]);
    out.push_back({"square 40 times", pts, false});
    pts.clear();
    const Vec2 tri[3] = {at(4.5, 35.5), at(24.5, 4.5), at(44.5, 35.5)};
    for (int i = 0; i < 90; ++i)
        pts.push_back(tri[i % 3]);
    pts.push_back(tri[0]);
    out.push_back({"closed triangle 30 times", pts, true});
    // Back and forth, each time with a stroke that crosses the line
    pts.clear();
    for (int i = 0; i < 30; ++i)
        for (const Vec2 v : {at(4, 20), at(44, 20), at(4, 20), at(14, 2), at(34, 38)})
            pts.push_back(v);
    pts.push_back(at(4, 20));
    out.push_back({"retraces with crossing strokes", pts, false});
    // Each pass 1e-9 px below the last
    pts.clear();
    for (int i = 0; i <= 60; ++i)
        pts.push_back(at(i % 2 == 0 ? 3.0 : 45.0, 20.5 + 1e-9 * i));
    out.push_back({"passes 1e-9 px apart", pts, false});
    // A zig-zag forward, back and forward again, on whole pixels: exact ties
    // and bisectors through pixel centres
    pts.clear();
    std::vector<Vec2> zig;
    for (int i = 0; i <= 8; ++i)
        zig.push_back(at(4.0 + 5.0 * i, i % 2 == 0 ? 10.0 : 30.0));
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i < zig.size(); ++i)
            pts.push_back(pass % 2 == 0 ? zig[i] : zig[zig.size() - 1 - i]);
    out.push_back({"zig-zag forward, back, forward", pts, false});
    // A lattice path that retraces itself: x = i mod 24, y = 7 i mod 16
    pts.clear();
    for (int i = 0; i < 1200; ++i)
        pts.push_back(at(12.0 + (i % 24), 12.0 + (7 * i) % 16));
    out.push_back({"lattice", pts, false});
    return out;
}

TEST(SegmentGridSearch, RetracedPathsAsTheLiteralScan) {
    Rng rng(19);
    for (const double radius : {0.0, 0.5, 1.0}) {
        for (const Retrace& c : retraces({rng.range(-20.0, 20.0), rng.range(-20.0, 20.0)})) {
            SCOPED_TRACE(::testing::Message() << c.name << ", corner radius " << radius);
            const double reach = rng.range(12.0, 40.0);
            const Polyline pl = buildPolyline(c.points, c.closed);
            const GridCorners corners = renderCorners(reach / 2.3, reach, radius);
            SegmentGrid full;
            full.build(pl, reach, corners);
            // Coincident segments are held once (passes 1e-9 px apart are not
            // coincident)
            if (std::string(c.name) != "passes 1e-9 px apart")
                EXPECT_GE(full.indexStats().grouped, pl.segs.size() / 2);
            else
                EXPECT_EQ(full.indexStats().groups, 0u);
            Tally tally;
            const Vec2 origin = pl.bboxMin - Vec2{6, 6};
            compareFrame(pl, reach, corners, origin, 60, 52, {rng.range(-4.0, 4.0), 3.5}, tally);
            EXPECT_EQ(tally.differ, 0);
            EXPECT_GT(tally.valid, tally.compared / 3);
        }
    }
}

TEST(SegmentGridSearch, NearlyStraightDenseLineAsTheLiteralScan) {
    // 2,000 segments of 0.03 px whose slope turns every 100: a great many
    // nearly equal distances at every pixel
    std::vector<Vec2> pts{{2, 20}};
    for (int i = 0; i < 2000; ++i)
        pts.push_back(pts.back() + Vec2{0.03, (i / 100) % 2 == 0 ? -0.0003 : 0.0003});
    const Polyline pl = buildPolyline(pts, false);
    for (const double radius : {0.0, 1.0}) {
        SCOPED_TRACE(radius);
        Tally tally;
        compareFrame(pl, 30.0, renderCorners(13.0, 30.0, radius), {-4, -4}, 72, 48, {2.5, 1.5},
                     tally);
        EXPECT_EQ(tally.differ, 0);
        EXPECT_GT(tally.valid, tally.compared / 2);
    }
}

TEST(SegmentGridSearch, UnfilledLayoutAsTheLiteralScan) {
    // 800 diagonals across 300 x 300 px at a reach of 2: about 18 million
    // entries in the reach's cells, past the limit; the cell stays the
    // reach's, the cells stay unfilled, and the answers are the literal
    // scan's over those cells
    std::vector<Vec2> pts;
    for (int i = 0; i <= 800; ++i)
        pts.push_back({(i % 2) * 300.0, (i % 2) * 300.0 + 0.37 * i});
    const Polyline pl = buildPolyline(pts, false);
    Rng rng(5);
    for (const double radius : {0.0, 1.0}) {
        SCOPED_TRACE(radius);
        const GridCorners corners = renderCorners(0.9, 2.0, radius);
        SegmentGrid full, windowed;
        full.build(pl, 2.0, corners);
        ASSERT_EQ(full.cell(), 2.0);
        EXPECT_EQ(full.entryCount(), 0u);
        windowed.buildWindow(pl, 2.0, corners, {140, 150}, {160, 170});
        int valid = 0, differ = 0;
        for (int q = 0; q < 3000; ++q) {
            // Within the asked box on whole and half pixels, and anywhere
            const Vec2 p = q % 2 == 0 ? Vec2{140.0 + rng.integer(0, 40) * 0.5,
                                             150.0 + rng.integer(0, 40) * 0.5}
                                      : Vec2{rng.range(-5.0, 305.0), rng.range(-5.0, 605.0)};
            const Sample ref = replayedScan(pl, full, p);
            valid += ref.valid;
            for (const Sample& s :
                 {full.sample(p.x, p.y), full.sampleOutward(p.x, p.y), full.sampleLiteral(p.x, p.y),
                  windowed.sample(p.x, p.y), windowed.sampleLiteral(p.x, p.y)})
                if (!sameSample(ref, s) && ++differ <= 5)
                    ADD_FAILURE() << "(" << p.x << ", " << p.y << "): literal seg " << ref.seg
                                  << " d " << ref.d << ", grid seg " << s.seg << " d " << s.d;
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(valid, 1000);
    }
}

TEST(SegmentGridSearch, WindowedGridAnswersBeyondItsWindow) {
    // Points anywhere in the layout's window, far outside the asked box, get
    // the literal scan's answers too
    Rng rng(8);
    int differ = 0, valid = 0;
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE(trial);
        const Vec2 lo{0, 0}, hi{48, 40};
        const Polyline pl = buildPolyline(randomPath(rng, trial % 3, lo, hi), rng.chance(0.25));
        const double reach = rng.range(3.0, 40.0);
        const GridCorners corners = randomCorners(rng, reach);
        SegmentGrid full, windowed;
        full.build(pl, reach, corners);
        windowed.buildWindow(pl, reach, corners, {10, 10}, {30, 25});
        const Vec2 from = full.origin(), to = pl.bboxMax + Vec2{reach, reach};
        for (int q = 0; q < 2000; ++q) {
            // Near the path's points or anywhere in the window
            const Vec2 p = q % 2 == 0 ? pl.points[static_cast<size_t>(rng.integer(
                                                      0, static_cast<int>(pl.points.size()) - 1))]
                                                .pos +
                                            Vec2{rng.range(-reach, reach), rng.range(-reach, reach)}
                                      : Vec2{rng.range(from.x, to.x), rng.range(from.y, to.y)};
            const Sample ref = full.sampleLiteral(p.x, p.y);
            valid += ref.valid;
            if (!sameSample(ref, windowed.sample(p.x, p.y)) && ++differ <= 5)
                ADD_FAILURE() << "(" << p.x << ", " << p.y << "): literal seg " << ref.seg
                              << ", windowed seg " << windowed.sample(p.x, p.y).seg;
        }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(valid, 10000);
}

// Points of a grid's window where `sample` and `sampleOutward` of the grid
// differ from its literal scan, reported up to five times.
int differences(const SegmentGrid& g, const std::vector<Vec2>& points) {
    int differ = 0;
    for (const Vec2 p : points) {
        const Sample ref = g.sampleLiteral(p.x, p.y);
        const Sample a = g.sample(p.x, p.y), b = g.sampleOutward(p.x, p.y);
        if ((!sameSample(ref, a) || !sameSample(ref, b)) && ++differ <= 5)
            ADD_FAILURE() << "(" << p.x << ", " << p.y << "): literal seg " << ref.seg << " d "
                          << ref.d << ", sample seg " << a.seg << " d " << a.d << ", outward seg "
                          << b.seg << " d " << b.d;
    }
    return differ;
}

TEST(SegmentGridSearch, CapBlendEndingBeforeItStartsAsTheLiteralScan) {
    // The blend weight falls below 0 past its start, so the shaped distance
    // stays near the line distance however far beyond a sharp end the point
    // lies. Ten points, and a cluster of 60 segments that puts more visits
    // into the blocks around it than the literal scan takes.
    Rng rng(2612);
    GridCorners corners = capCorners(5.0, 12.16, 4.92);
    const double reach = 11.80;
    int differ = 0, valid = 0;
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        // Free points, or every third trial back and forth between two
        // (exact reversals), or with segments too short for a direction
        std::vector<Vec2> pts;
        for (int i = 0; i < 10; ++i) {
            if (trial % 3 == 2 && i >= 2)
                pts.push_back(pts[static_cast<size_t>(i % 2)]);
            else if (trial % 3 == 1 && i % 3 == 2)
                pts.push_back(pts.back() + Vec2{1e-8, -1e-8});
            else
                pts.push_back({rng.range(0.0, 60.0), rng.range(0.0, 60.0)});
        }
        const Vec2 at = pts.back();
        for (int i = 0; i < 60; ++i)
            pts.push_back(at + Vec2{rng.range(-2.0, 2.0), rng.range(-2.0, 2.0)});
        corners.innerRadius = trial % 2 == 0 ? 0.0 : 3.0;
        const Polyline pl = buildPolyline(pts, trial % 4 == 3);
        SegmentGrid full, windowed;
        full.build(pl, reach, corners);
        windowed.buildWindow(pl, reach, corners, {10, 10}, {50, 50});
        std::vector<Vec2> points;
        for (int q = 0; q < 5000; ++q)
            points.push_back({rng.range(-12.0, 72.0), rng.range(-12.0, 72.0)});
        for (const Vec2 p : points)
            valid += full.sampleLiteral(p.x, p.y).valid;
        differ += differences(full, points) + differences(windowed, points);
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(valid, 40000);
}

TEST(SegmentGridSearch, ReachWhoseSquareOverflowsAsTheLiteralScan) {
    // The literal scan starts from an infinite best, which only a visit in
    // its wedge can beat; then the folds go on as usual
    const Polyline pl = buildPolyline({{8, 30}, {8, -10}, {0, -10}, {0, 0}}, false);
    for (const double reach : {1e150, 1e160, 1e200, 1e300}) {
        SCOPED_TRACE(reach);
        SegmentGrid full, windowed;
        full.build(pl, reach);
        windowed.buildWindow(pl, reach, {}, {-5, -5}, {5, 5});
        const Sample s = full.sample(-3, 1.5);
        EXPECT_TRUE(s.valid);
        EXPECT_EQ(s.seg, 2);
        EXPECT_NEAR(s.d, 3.354, 1e-3);
        Rng rng(1);
        std::vector<Vec2> points{{-3, 1.5}};
        for (int q = 0; q < 4000; ++q)
            points.push_back({rng.range(-20.0, 30.0), rng.range(-20.0, 40.0)});
        EXPECT_EQ(differences(full, points), 0);
        EXPECT_EQ(differences(windowed, points), 0);
    }
}

TEST(SegmentGridSearch, SharpEndsOfAVeryWideReachAsTheLiteralScan) {
    // The region beyond a sharp end is as wide as the reach, here far wider
    // than a double resolves pixels at its edges. At (-2, 10), beyond the
    // end of segment 1 where the path turns back, its line distance is 39,
    // below the 49 px of segment 0.
    const Polyline pl = buildPolyline({{0, 59}, {72, 78}, {51, 32}, {98, 19}, {58, 41}}, false);
    for (const double reach : {1e20, 1e100}) {
        SCOPED_TRACE(reach);
        SegmentGrid full;
        full.build(pl, reach);
        const Sample s = full.sampleOutward(-2, 10);
        EXPECT_EQ(s.seg, 1);
        EXPECT_NEAR(s.d, -39.077, 1e-3);
        Rng rng(3);
        std::vector<Vec2> points;
        for (int q = 0; q < 4000; ++q)
            points.push_back({rng.range(-20.0, 120.0), rng.range(-20.0, 120.0)});
        EXPECT_EQ(differences(full, points), 0);
    }
}

TEST(SegmentGridSearch, LooseSegmentPastACutSideAsTheLiteralScan) {
    // A grid asked for the points near the origin; its index reaches about
    // 24 px beyond them, to x = 34. Segment 2 comes back from 2e9 px away
    // and ends just past that side, at x = 36, where the path turns back by
    // 170 degrees: beyond its end, inside the index, its line distance is 1,
    // below the 4.2 px of segment 0. A cluster of 60 segments in the same
    // layout block sends `sample` to the search.
    const double c10 = 0.984807753012208, s10 = 0.17364817766693;  // 10 degrees
    std::vector<Vec2> pts{{22, 8.2}, {30, 8.2}, {2e9, 5}, {36, 5}, {36 + 2e9 * c10, 5 + 2e9 * s10},
                          {300, 300}};
    for (int i = 0; i < 60; ++i)
        pts.push_back({300.0 + (i % 2), 300.0 + 0.5 * i});
    const Polyline pl = buildPolyline(pts, false);
    const GridCorners corners = capCorners(4.0, 15.0, 18.0);
    SegmentGrid windowed;
    windowed.buildWindow(pl, 10.0, corners, {0, 0}, {10, 10});
    const Sample s = windowed.sample(26, 4);
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.seg, 2);
    EXPECT_EQ(s.d, 1.0);
    std::vector<Vec2> points;
    for (double y = -5.0; y <= 20.0; y += 0.25)
        for (double x = 10.0; x <= 45.0; x += 0.25)
            points.push_back({x, y});
    EXPECT_EQ(differences(windowed, points), 0);
}

TEST(SegmentGridSearch, HandMadePolylinesAsTheLiteralScan) {
    // A polyline of another shape than buildPolyline's gets no search index,
    // and every point its literal scan's answer: a direction of half a unit,
    // one across its segment, a box that leaves a point out, a zero join
    struct Case {
        const char* name;
        void (*change)(Polyline&);
    };
    const Case cases[] = {
        {"half-unit direction",
         [](Polyline& pl) {
             pl.segs[1].dir = {0.5, 0.0};
         }},
        {"direction across the segment",
         [](Polyline& pl) {
             pl.segs[1].dir = {0.0, 1.0};
         }},
        {"box short of a point", [](Polyline& pl) { pl.bboxMax.x -= 5.0; }},
        {"zero join",
         [](Polyline& pl) {
             pl.segs[2].joinIn = {0.0, 0.0};
         }},
    };
    const std::vector<Vec2> pts{{10, 10}, {60, 12}, {30, 40}, {70, 45}, {20, 70}};
    std::vector<Vec2> points;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 90; ++x)
            points.push_back({x + 0.5, y + 0.5});
    {
        const Polyline pl = buildPolyline(pts, false);
        SegmentGrid g;
        g.build(pl, 12, capCorners(4, 5, 9));
        EXPECT_GT(g.indexStats().cells, 0u);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polyline pl = buildPolyline(pts, false);
        c.change(pl);
        SegmentGrid g;
        g.build(pl, 12, capCorners(4, 5, 9));
        EXPECT_EQ(g.indexStats().cells, 0u);
        EXPECT_EQ(differences(g, points), 0);
    }
}

}  // namespace
}  // namespace gluvane_test
