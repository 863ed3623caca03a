// Tests of the segment grid and its shaped signed-distance query.
#include "Gluvane/model/SegmentGrid.h"
#include "support/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace gluvane_test {
namespace {

using namespace gluvane;

void expectDefault(const Sample& s) {
    EXPECT_FALSE(s.valid);
    EXPECT_EQ(s.seg, -1);
    EXPECT_EQ(s.u, 0.0);
    EXPECT_EQ(s.d, 0.0);
    EXPECT_EQ(s.overshoot, 0.0);
    EXPECT_EQ(s.t, 0.0);
    EXPECT_EQ(s.tangent.x, 1.0);
    EXPECT_EQ(s.tangent.y, 0.0);
}

// A polyline and a grid over it; the grid keeps the polyline's address.
struct Fixture {
    Polyline pl;
    SegmentGrid grid;
    Fixture(std::vector<Vec2> pts, bool closed, double reach, const GridCorners& corners = {})
        : pl(buildPolyline(pts, closed)) {
        grid.build(pl, reach, corners);
    }
    Fixture(const Fixture&) = delete;
};

TEST(SegmentGridSample, NoAnswerOutsideWindowOrReach) {
    Fixture f({{0, 0}, {10, 0}}, false, 10);
    // Window is (-10, -10) .. (20, 10)
    const Vec2 points[] = {{-10.001, 0}, {0, -10.001}, {20.001, 0},
                           {5, 10.001},  {-9, -9},  // -9,-9: beyond reach
                           {NAN, 0},     {0, INFINITY}};
    for (Vec2 p : points) {
        SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y);
        expectDefault(f.grid.sample(p.x, p.y));
    }
    EXPECT_TRUE(f.grid.sample(-9.9, 0).valid);
    EXPECT_TRUE(f.grid.sample(19.9, 0).valid);
}

TEST(SegmentGridSample, EmptyGridsAnswerNothing) {
    SegmentGrid unbuilt;
    expectDefault(unbuilt.sample(0, 0));
    const Polyline before = buildPolyline({{2, 1}, {9, 1}}, false);
    for (const std::vector<Vec2>& pts :
         {std::vector<Vec2>{}, std::vector<Vec2>{{1, 1}}, std::vector<Vec2>{{1, 1}, {1, 1}}}) {
        Polyline pl = buildPolyline(pts, false);
        SegmentGrid g;
        g.build(before, 5);
        ASSERT_EQ(g.origin().x, -3.0);
        g.build(pl, 5);
        EXPECT_EQ(g.nx(), 0);
        EXPECT_EQ(g.ny(), 0);
        EXPECT_EQ(g.cellCount(), 0u);
        EXPECT_EQ(g.entryCount(), 0u);
        EXPECT_EQ(g.origin().x, -3.0);  // origin keeps its old value
        expectDefault(g.sample(1, 1));
    }
}

TEST(SegmentGridSample, StraightSegmentSideCapsAndOvershoot) {
    Fixture f({{0, 0}, {10, 0}}, false, 10);
    struct Case {
        Vec2 p;
        double d, u, t, overshoot;
    };
    const Case cases[] = {
        {{5, 2}, 2, 0.5, 0.5, 0}, {{5, -2}, -2, 0.5, 0.5, 0},
        {{-3, 0}, 3, 0, 0, 3},    // on the line the side counts as positive
        {{14, -3}, -5, 1, 1, 4},  // round cap at the end point
        {{-3, -4}, -5, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.p.x << ", " << c.p.y);
        Sample s = f.grid.sample(c.p.x, c.p.y);
        ASSERT_TRUE(s.valid);
        EXPECT_EQ(s.seg, 0);
        EXPECT_DOUBLE_EQ(s.d, c.d);
        EXPECT_DOUBLE_EQ(s.u, c.u);
        EXPECT_DOUBLE_EQ(s.t, c.t);
        EXPECT_DOUBLE_EQ(s.overshoot, c.overshoot);
        EXPECT_EQ(s.tangent.x, 1.0);
        EXPECT_EQ(s.tangent.y, 0.0);
    }
}

TEST(SegmentGridSample, CornerMitreRoundingAndCapBlend) {
    // Right-angle turn at (10, 0); the outer side is up and to the right
    struct Case {
        const char* name;
        Vec2 p;
        double halfWidth, outerRadius, capStart, capEnd, innerRadius;
        double d;
        int32_t seg;
    };
    const double inf = 1e9;
    const Case cases[] = {
        {"square mitre: line distance beyond the end", {12, -3}, 0, 0, inf, inf, 0, -3, 0},
        {"fully round outer corner", {12, -3}, 3, 3, inf, inf, 0, -std::sqrt(13.0), 0},
        {"rounding needs a half width", {12, -3}, 0, 3, inf, inf, 0, -3, 0},
        {"partly round corner, outside the cone", {11, -3}, 3, 1, inf, inf, 0, -3, 0},
        {"partly round corner, inside the cone",
         {14, -4},
         3,
         1,
         inf,
         inf,
         0,
         -(2 * std::sqrt(2.0) + 2),
         0},
        {"beyond the joint, next segment's line", {12, -1}, 0, 0, inf, inf, 0, -2, 1},
        {"cap blend halfway", {25, -20}, 0, 0, 10, 30, 0, -24.21875, 0},
        {"cap blend complete", {25, -20}, 0, 0, 10, 12, 0, -25, 0},
        {"cap blend not reached", {25, -20}, 0, 0, 26, 30, 0, -20, 0},
        {"inner side, nearer line wins", {5, 4}, 0, 0, inf, inf, 2, 4, 0},
        {"inner side, other segment", {6, 5}, 0, 0, inf, inf, 2, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f({{0, 0}, {10, 0}, {10, 10}}, false, 100,
                  {c.halfWidth, c.outerRadius, c.capStart, c.capEnd, c.innerRadius});
        Sample s = f.grid.sample(c.p.x, c.p.y);
        ASSERT_TRUE(s.valid);
        EXPECT_EQ(s.seg, c.seg);
        EXPECT_NEAR(s.d, c.d, 1e-12);
    }
    Fixture f({{0, 0}, {10, 0}, {10, 10}}, false, 10);
    Sample s = f.grid.sample(12, -3);
    EXPECT_DOUBLE_EQ(s.t, 1.2);  // unclamped beyond the segment's end
    EXPECT_DOUBLE_EQ(s.u, 0.6);
    EXPECT_EQ(s.overshoot, 0.0);
}

TEST(SegmentGridSample, InnerSmoothingOnTheSharedBisector) {
    // Both segments fall into one cell, so each is visited exactly once
    struct Case {
        Vec2 p;
        double innerRadius, d;
    };
    const Case cases[] = {
        {{5, 5}, 0, 4},    // off: sharp notch
        {{5, 5}, 2, 3.5},  // min(4, 4) - 2 * 1 * 0.25
        {{5, 5}, 8, 2},
        {{5, 4}, 2, 3},  // off the bisector only one wedge holds the point
    };
    for (const Case& c : cases) {
        GridCorners corners;
        corners.innerRadius = c.innerRadius;
        Fixture f({{1, 1}, {9, 1}, {9, 9}}, false, 10, corners);
        ASSERT_EQ(f.grid.entryCount(), 2u);
        Sample s = f.grid.sample(c.p.x, c.p.y);
        EXPECT_NEAR(s.d, c.d, 1e-12) << c.p.x << ", " << c.p.y << " r " << c.innerRadius;
    }
}

TEST(SegmentGridSample, WedgeCandidateWinsTiesInEitherOrder) {
    // (3, 4) is 5 from the open end at (0, 0) (outside every wedge) and 5 from
    // the line y = 9 inside that segment's wedge
    const std::vector<Vec2> forward{{0, 0}, {-10, 0}, {-10, 9}, {20, 9}};
    const std::vector<Vec2> backward{{20, 9}, {-10, 9}, {-10, 0}, {0, 0}};
    struct Case {
        const std::vector<Vec2>* pts;
        int32_t seg;
        double d;
    };
    for (Case c : {Case{&forward, 2, -5}, Case{&backward, 0, 5}}) {
        Fixture f(*c.pts, false, 10);
        Sample s = f.grid.sample(3, 4);
        EXPECT_EQ(s.seg, c.seg);
        EXPECT_NEAR(s.d, c.d, 1e-12);
        EXPECT_EQ(s.overshoot, 0.0);
    }
}

TEST(SegmentGridSample, NearTieKeepsTheEarlierVisit) {
    // Both open ends of a U lie about sqrt(109) from the query points, outside
    // every wedge; the start segment is visited first and keeps near-ties
    Fixture f({{0, 0}, {0, -10}, {20, -10}, {20, 0}}, false, 12);
    for (double dx : {-1e-9, 0.0, 1e-9}) {
        Sample s = f.grid.sample(10 + dx, 3);
        EXPECT_EQ(s.seg, 0) << dx;
        EXPECT_NEAR(s.d, std::sqrt(109.0), 1e-8);
        EXPECT_DOUBLE_EQ(s.overshoot, 3.0);
    }
    // A clear margin lets the later end win
    EXPECT_EQ(f.grid.sample(10.001, 3).seg, 2);
}

TEST(SegmentGridSample, ClosedPathHasNoOvershootAndWrapsU) {
    GridCorners corners;
    corners.halfWidth = 3;
    corners.outerRadius = 3;  // no mitre data on a closed path: no effect
    Fixture f({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true, 10, corners);
    struct Case {
        Vec2 p;
        int32_t seg;
        double u, d;
    };
    const Case cases[] = {
        {{-2, -1}, 3, 41.0 / 40.0, -2},
        {{-1, -2}, 0, -0.025, -2},
        {{5, 5}, 0, 0.125, 5},
    };
    for (const Case& c : cases) {
        Sample s = f.grid.sample(c.p.x, c.p.y);
        EXPECT_EQ(s.seg, c.seg);
        EXPECT_DOUBLE_EQ(s.u, c.u);
        EXPECT_DOUBLE_EQ(s.d, c.d);
        EXPECT_EQ(s.overshoot, 0.0);
    }
}

TEST(SegmentGridSample, FarEndsKeepTheLineDistanceAcrossTheFrame) {
    // Lines through a 256 x 144 frame whose ends lie far out: the foot
    // P0 + t*e of a pixel lands on multiples of the double's step there (128
    // px at 1e18), but a foot within the segment is on the line, so every
    // pixel of the row keeps its line distance, and the cap blend (here a
    // 20 px tape's) does not act on the rounded foot
    GridCorners corners;
    corners.halfWidth = 10;
    corners.capBlendStart = 45;
    corners.capBlendEnd = 46;
    for (double far : {1e15, 1e16, 1e17, 1e18, 1e19}) {
        struct Case {
            const char* name;
            std::vector<Vec2> pts;
            Vec2 step;  // from one pixel centre of the row to the next
            Vec2 first;
            double d;
        };
        const Case cases[] = {
            {"left to right", {{-far, 72}, {far, 72}}, {1, 0}, {0.5, 72.5}, 0.5},
            {"right to left", {{far, 72}, {-far, 72}}, {1, 0}, {0.5, 66.5}, 5.5},
            {"top to bottom", {{100, -far}, {100, far}}, {0, 1}, {91.5, 0.5}, 8.5},
            {"far start, corner in the frame",
             {{-far, 72}, {240, 72}, {240, far}},
             {1, 0},
             {0.5, 63.5},
             -8.5},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << " at " << far);
            // The grid over the frame's pixels, as a render builds it
            const Polyline pl = buildPolyline(c.pts, false);
            SegmentGrid grid;
            grid.buildWindow(pl, 30.4, corners, {0.5, 0.5}, {255.5, 143.5});
            for (int i = 0; i < 144; ++i) {
                const Vec2 p = c.first + c.step * static_cast<double>(i);
                const Sample s = grid.sample(p.x, p.y);
                ASSERT_TRUE(s.valid) << i;
                EXPECT_EQ(s.seg, 0) << i;
                EXPECT_EQ(s.d, c.d) << i;
                const Sample literal = grid.sampleLiteral(p.x, p.y);
                EXPECT_EQ(literal.d, s.d) << i;
                EXPECT_EQ(literal.u, s.u) << i;
            }
        }
    }
}

TEST(SegmentGridSample, PixelsKeepTheirPlaceWhereThePathResolvesThem) {
    // Lines through the centre of a 256 x 144 frame: within 10 px of the
    // line, each pixel's distance and its arc position relative to the
    // centre pixel's, against the exact values. Up to kResolvedMagnitude
    // they stay within 1/128 px; at 2e16 the offsets from the far ends and
    // the arc positions round to whole pixels
    const Vec2 centre{128, 72}, anchor{128.5, 72.5};
    for (double far : {8e12, 1e16})
        for (double angle : {0.7853981633974483, 2.5}) {
            SCOPED_TRACE(::testing::Message() << far << ", " << angle);
            const Vec2 dir{std::cos(angle), std::sin(angle)};
            const Polyline pl = buildPolyline({centre - dir * far, centre + dir * far}, false);
            const bool resolved = resolvesPixels(pathMagnitude(pl));
            EXPECT_EQ(resolved, far < 1e13);
            SegmentGrid grid;
            grid.buildWindow(pl, 30, {}, {0.5, 0.5}, {255.5, 143.5});
            const double s0 = grid.sample(anchor.x, anchor.y).u * pl.length;
            double worst = 0;
            for (int y = 0; y < 144; ++y)
                for (int x = 0; x < 256; ++x) {
                    const Vec2 p{x + 0.5, y + 0.5};
                    const double d = cross(dir, p - centre);
                    if (std::abs(d) > 10)
                        continue;
                    const Sample s = grid.sample(p.x, p.y);
                    ASSERT_TRUE(s.valid);
                    const double ds = s.u * pl.length - s0;
                    worst =
                        std::max({worst, std::abs(s.d - d), std::abs(ds - dot(dir, p - anchor))});
                }
            if (resolved)
                EXPECT_LT(worst, 1.0 / 128);
            else
                EXPECT_GT(worst, 1.0);
        }
}

TEST(SegmentGridBuild, CellsListTheSegmentsWhoseBoxesTouchThem) {
    Polyline pl = buildPolyline({{0, 0}, {25, 0}, {25, 12}}, false);
    SegmentGrid g;
    g.build(pl, 10, {4, 2, 7, 8, 1});
    EXPECT_EQ(g.line(), &pl);
    EXPECT_EQ(g.cell(), 10.0);
    EXPECT_EQ(g.reach(), 10.0);
    EXPECT_EQ(g.corners().halfWidth, 4.0);
    EXPECT_EQ(g.corners().outerRadius, 2.0);
    EXPECT_EQ(g.corners().capBlendStart, 7.0);
    EXPECT_EQ(g.corners().capBlendEnd, 8.0);
    EXPECT_EQ(g.corners().innerRadius, 1.0);
    EXPECT_EQ(g.origin().x, -10.0);
    EXPECT_EQ(g.origin().y, -10.0);
    // Extent 45 x 32: floor(4.5) + 1 columns, floor(3.2) + 1 rows
    ASSERT_EQ(g.nx(), 5);
    ASSERT_EQ(g.ny(), 4);
    ASSERT_EQ(g.cellCount(), 20u);
    EXPECT_EQ(g.entryCount(), 5u);
    // Segment 0 spans columns 1..3 of row 1; segment 1 column 3 of rows 1..2
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) {
            std::vector<int32_t> expected;
            if (r == 1 && c >= 1 && c <= 3)
                expected.push_back(0);
            if (c == 3 && (r == 1 || r == 2))
                expected.push_back(1);
            const CellSegments list = g.segmentsIn(c, r);
            EXPECT_EQ(std::vector<int32_t>(list.begin(), list.end()), expected)
                << "row " << r << " col " << c;
        }
    EXPECT_EQ(g.segmentsIn(5, 0).size(), 0u);
    EXPECT_EQ(g.segmentsIn(0, -1).size(), 0u);
    // Building again replaces the corner settings; a tiny reach is raised to 1e-6
    g.build(pl, 0.0);
    EXPECT_EQ(g.reach(), 1e-6);
    EXPECT_EQ(g.corners().capBlendStart, 1e9);
    EXPECT_EQ(g.corners().halfWidth, 0.0);
}

TEST(SegmentGridBuild, HandMadePolylineWithSurplusSegments) {
    // Three segment records but only two points: only segment 0 has both ends
    Polyline pl = buildPolyline({{0, 0}, {10, 0}}, false);
    pl.segs.resize(3);
    SegmentGrid g;
    g.build(pl, 10);
    size_t entries = 0;
    for (int32_t r = 0; r < g.ny(); ++r)
        for (int32_t c = 0; c < g.nx(); ++c)
            for (int32_t k : g.segmentsIn(c, r)) {
                EXPECT_EQ(k, 0);
                ++entries;
            }
    EXPECT_GT(entries, 0u);
    EXPECT_EQ(entries, g.entryCount());
    // The bounded segment is the last one: its open end reports the overshoot
    Sample s = g.sample(14, 0);
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(s.seg, 0);
    EXPECT_DOUBLE_EQ(s.overshoot, 4.0);
}

TEST(SegmentGridBuild, CellDoublesUntilTheGridFits) {
    struct Case {
        Vec2 a, b;
        double reach, cell;
        int32_t nx, ny;
    };
    const Case cases[] = {
        {{0, 0}, {1e6, 1e6}, 1, 512, 1954, 1954},
        {{0, 0}, {1e6, 0}, 0.25, 0.5, 2000002, 2},
        // cell counts beyond 32 bits before the first doubling
        {{0, 0}, {1000, 1000}, 1e-6, std::ldexp(1e-6, 19), 1908, 1908},
        {{-1e12, 0}, {1e12, 1e12}, 1e-6, std::ldexp(1e-6, 50), 1777, 889},
    };
    for (const Case& c : cases) {
        Polyline pl = buildPolyline({c.a, c.b}, false);
        SegmentGrid g;
        g.build(pl, c.reach);
        EXPECT_DOUBLE_EQ(g.cell(), c.cell) << c.b.x;
        EXPECT_EQ(g.nx(), c.nx) << c.b.x;
        EXPECT_EQ(g.ny(), c.ny) << c.b.x;
        EXPECT_LE(static_cast<int64_t>(g.nx()) * g.ny(), 4194304);
        // Still finds the path
        Vec2 mid = (c.a + c.b) * 0.5;
        EXPECT_TRUE(g.sample(mid.x, mid.y).valid);
    }
}

// Shaped candidate of one segment, following the query's rules.
struct Candidate {
    double D2, trueD2, param;
    bool wedge;
};

Candidate candidate(const Polyline& pl, const SegmentGrid& g, size_t k, Vec2 p) {
    Vec2 P0 = pl.points[k].pos, P1 = pl.points[k + 1].pos, e = P1 - P0;
    const SegInfo& sg = pl.segs[k];
    double L2 = dot(e, e);
    double t = L2 > 1e-12 ? dot(p - P0, e) / L2 : 0.0;
    double tc = std::clamp(t, 0.0, 1.0);
    Vec2 off = p - (P0 + tc * e);
    Candidate c{dot(off, off), dot(off, off), tc, false};
    c.wedge = dot(sg.joinIn, p - P0) >= 0.0 && dot(sg.joinOut, p - P1) <= 0.0;
    if (c.wedge) {
        double lineD = std::abs(cross(sg.dir, p - P0));
        if (c.D2 > lineD * lineD) {
            double trueD = std::sqrt(c.D2);
            const double c0 = g.corners().capBlendStart, c1 = g.corners().capBlendEnd;
            if (trueD > c0 && !(L2 > 1e-12 && t >= 0.0 && t <= 1.0)) {
                double w = std::min(1.0, (trueD - c0) / (c1 - c0));
                lineD = lineD + (trueD - lineD) * w * w * (3.0 - 2.0 * w);
            }
            c.D2 = lineD * lineD;
            c.param = t;
        }
    }
    return c;
}

// Best shaped squared distance over all segments (optionally only those whose
// true distance is within reach), with the query's tie rule; -1 = none.
double scanBest(const Polyline& pl, const SegmentGrid& g, Vec2 p, bool onlyWithinReach) {
    double best = g.reach() * g.reach();
    bool found = false, bestWedge = false;
    for (size_t k = 0; k < pl.segs.size(); ++k) {
        Candidate c = candidate(pl, g, k, p);
        if (onlyWithinReach && c.trueD2 > g.reach() * g.reach())
            continue;
        double tol = (c.D2 + best + 1.0) * 1e-9;
        if (c.D2 < best - tol || (c.wedge && !bestWedge && c.D2 < best + tol)) {
            best = c.D2;
            bestWedge = c.wedge;
            found = true;
        }
    }
    return found ? best : -1.0;
}

// How a grid answer compared with the linear scan.
struct Match {
    bool valid = false;  // the grid answered
    bool exact = false;  // the full scan's winner lies within reach: distances compared
};

// Checks the grid's answer at p against the linear scan over all segments.
Match expectMatchesLinearScan(const Polyline& pl, const SegmentGrid& g, Vec2 p) {
    SCOPED_TRACE(::testing::Message() << "p " << p.x << ", " << p.y);
    const Sample s = g.sample(p.x, p.y);
    const double all = scanBest(pl, g, p, false);
    const double near = scanBest(pl, g, p, true);
    // Never misses a segment within reach, never beats the full scan
    if (near >= 0.0) {
        EXPECT_TRUE(s.valid);
    }
    if (!s.valid)
        return {};
    EXPECT_GE(all, 0.0);
    const double dG = std::abs(s.d);
    EXPECT_GE(dG, std::sqrt(all) * (1 - 1e-8) - 1e-8);
    if (near >= 0.0) {
        EXPECT_LE(dG, std::sqrt(near) * (1 + 1e-8) + 1e-8);
    }
    // The chosen segment's own values are consistent with the answer
    const Candidate c = candidate(pl, g, static_cast<size_t>(s.seg), p);
    EXPECT_NEAR(dG, std::sqrt(c.D2), 1e-9 * (1.0 + dG));
    EXPECT_EQ(s.t, c.param);
    // Where the full scan's winner lies within reach, distances agree
    if (near >= 0.0 && std::abs(near - all) <= (near + 1.0) * 1e-12) {
        EXPECT_NEAR(dG, std::sqrt(all), 1e-8 * (1.0 + dG));
        return {true, true};
    }
    return {true, false};
}

// A point anywhere in the grid's window, or near a vertex where wedges meet.
Vec2 queryPoint(Rng& rng, const Polyline& pl, const SegmentGrid& g, bool nearVertex) {
    const double reach = g.reach();
    if (!nearVertex)
        return {g.origin().x + rng.unit() * (pl.bboxMax.x + reach - g.origin().x),
                g.origin().y + rng.unit() * (pl.bboxMax.y + reach - g.origin().y)};
    const Vec2 v =
        pl.points[static_cast<size_t>(rng.unit() * static_cast<double>(pl.points.size() - 1))].pos;
    return v + Vec2{(rng.unit() - 0.5) * reach * 2.5, (rng.unit() - 0.5) * reach * 2.5};
}

TEST(SegmentGridSample, AgreesWithLinearScanOnRandomPaths) {
    Rng rng(20240611u);
    int compared = 0, exact = 0;
    for (int trial = 0; trial < 120 && !::testing::Test::HasFailure(); ++trial) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        // Random walk with sharp turns, reversals and repeated directions
        const int n = 2 + static_cast<int>(rng.unit() * 40);
        std::vector<Vec2> pts{{rng.unit() * 200, rng.unit() * 200}};
        Vec2 dir{1, 0};
        for (int i = 1; i < n; ++i) {
            double pick = rng.unit();
            if (pick < 0.1)
                dir = -dir;
            else if (pick < 0.7) {
                double a = (rng.unit() - 0.5) * 6.283185307179586;
                dir = {std::cos(a), std::sin(a)};
            }
            pts.push_back(pts.back() + dir * (0.5 + rng.unit() * 40.0));
        }
        const bool closed = trial % 3 == 0;
        if (closed)
            pts.push_back(pts.front());
        const double reach = 0.5 + rng.unit() * 40.0;
        GridCorners corners;
        if (trial % 2 == 0) {
            corners.capBlendStart = 1.0 + rng.unit() * reach;
            corners.capBlendEnd = corners.capBlendStart + 1.0 + rng.unit() * reach;
        }
        Fixture f(pts, closed, reach, corners);
        for (int q = 0; q < 400; ++q) {
            const Vec2 p = queryPoint(rng, f.pl, f.grid, q % 2 == 1);
            const Match m = expectMatchesLinearScan(f.pl, f.grid, p);
            compared += m.valid;
            exact += m.exact;
        }
    }
    EXPECT_GT(compared, 10000);
    EXPECT_GT(exact, compared * 9 / 10);
}

// Whether two samples agree in every field and bit.
bool sameBits(const Sample& a, const Sample& b) {
    auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    return a.valid == b.valid && a.seg == b.seg && same(a.u, b.u) && same(a.d, b.d) &&
           same(a.overshoot, b.overshoot) && same(a.t, b.t) && same(a.tangent.x, b.tangent.x) &&
           same(a.tangent.y, b.tangent.y);
}

// The true distance from p to the nearest segment of the polyline.
double trueDistance(const Polyline& pl, Vec2 p) {
    double best = INFINITY;
    for (size_t k = 0; k + 1 < pl.points.size(); ++k) {
        const Vec2 P0 = pl.points[k].pos, e = pl.points[k + 1].pos - P0;
        const double L2 = dot(e, e);
        const double t = L2 > 0.0 ? std::clamp(dot(p - P0, e) / L2, 0.0, 1.0) : 0.0;
        best = std::min(best, len(p - (P0 + t * e)));
    }
    return best;
}

TEST(SegmentGridSample, DegeneratePathsKeepTheirTapeOnThePath) {
    // Paths with segments far below a pixel, as vector drawings hold them: a
    // backtrack of 4.5e-7 px at a corner, near-duplicate points at sharp
    // joints, a spike whose tip is a segment of 5e-8 px, hooked ends. A
    // segment too short to measure its foot on has no line along the path,
    // only its point: its distance blends into the true distance like any
    // other beyond its end. So wherever the cap blend is complete, no point
    // lies nearer than its true distance to the path, and everywhere the
    // grid agrees with the scan over every segment. The grid over the whole
    // path and the one over the frame's pixels give the same answers, by
    // their search and by their literal scan.
    struct Case {
        const char* name;
        std::vector<Vec2> pts;
        bool closed;
    };
    const Case cases[] = {
        {"backtrack at a corner",
         {{10, 120}, {110, 60}, {109.9999998, 60.0000004}, {230, 20}},
         false},
        {"reversal of 1e-7 px, then a shallow turn",
         {{20, 70}, {120, 70}, {119.9999999, 70}, {214, 78.3}},
         false},
        {"near-duplicate at a right angle",
         {{20, 20}, {120, 20}, {120.00000003, 20.00000004}, {120.00000003, 130}},
         false},
        {"near-duplicates in a row at a sharp joint",
         {{20, 20}, {100, 80}, {100.000000001, 80}, {100.000000002, 80.000000001}, {180, 20}},
         false},
        {"spike with a tiny tip",
         {{20, 20}, {120, 60}, {119.99999995, 60.00000001}, {20, 100}},
         false},
        {"hooked end", {{20, 70}, {200, 70}, {199.9999996, 70.0000003}}, false},
        {"hooked start", {{20.0000005, 69.9999998}, {20, 70}, {200, 70}}, false},
        {"closed, near-duplicate closing point",
         {{60, 40}, {180, 40}, {180, 100}, {60, 100}, {60.00000001, 40}},
         true},
    };
    struct Setting {
        double reach, capBlendStart, capBlendEnd;
    };
    // A 20 px tape at Corner Radius 0 and 1, and a thin one
    const Setting settings[] = {{60, 45, 55.2}, {60, 11, 19.8}, {12, 2.25, 4.05}};
    for (const Case& c : cases)
        for (const Setting& st : settings) {
            SCOPED_TRACE(::testing::Message() << c.name << ", reach " << st.reach);
            const Polyline pl = buildPolyline(c.pts, c.closed);
            GridCorners corners;
            corners.halfWidth = 10;
            corners.capBlendStart = st.capBlendStart;
            corners.capBlendEnd = st.capBlendEnd;
            SegmentGrid whole, frame;
            whole.build(pl, st.reach, corners);
            frame.buildWindow(pl, st.reach, corners, {0.5, 0.5}, {239.5, 139.5});
            int beyondBlend = 0;
            for (int y = 0; y < 140 && !::testing::Test::HasFailure(); y += 3)
                for (int x = 0; x < 240; x += 3) {
                    const Vec2 p{x + 0.5, y + 0.5};
                    const Sample s = frame.sample(p.x, p.y);
                    for (const Sample& other :
                         {frame.sampleOutward(p.x, p.y), frame.sampleLiteral(p.x, p.y),
                          whole.sample(p.x, p.y), whole.sampleLiteral(p.x, p.y)})
                        ASSERT_TRUE(sameBits(s, other)) << p.x << ", " << p.y;
                    expectMatchesLinearScan(pl, whole, p);
                    const double T = trueDistance(pl, p);
                    if (s.valid && T > st.capBlendEnd * (1.0 + 1e-9)) {
                        ++beyondBlend;
                        ASSERT_GE(std::abs(s.d), T * (1.0 - 1e-12)) << p.x << ", " << p.y;
                    }
                }
            EXPECT_GT(beyondBlend, 0);
        }
}

TEST(SegmentGridSample, TinySegmentsAndTinyReachesAsTheScanFindsThem) {
    // Points whose answers the search and the literal scan once gave apart,
    // or that a segment below 1e-6 px drew as tape: each row's answer by
    // `sample`, `sampleOutward` and `sampleLiteral`, bit for bit, and its
    // segment and distance.
    struct Row {
        const char* name;
        std::vector<Vec2> pts;
        double reach, capBlendStart, capBlendEnd;
        Vec2 p;
        int32_t seg;
        double d;
    };
    std::vector<Vec2> hook{{0, 0}, {10, 0}, {10 - 1e-7, 0}, {10 - 1e-7, 10}};
    std::vector<Vec2> hookRetraced = hook;
    std::vector<Vec2> diagonal{{0, 0}, {10, 10}};
    std::vector<Vec2> diagonalRetraced{{0, 0}};
    for (int i = 0; i < 30; ++i) {
        hookRetraced.push_back({10 - 1e-7, 160});
        hookRetraced.push_back({10 - 1e-7, 10});
        diagonalRetraced.push_back({10, 10});
        diagonalRetraced.push_back({0, 0});
    }
    const Row rows[] = {
        // Beyond a 1e-7 px segment's end at a right angle: the true distance
        // to the first segment's start, not the tiny segment's line
        {"hook", hook, 100, 2, 4, {-40, -60}, 0, -72.11102550927978},
        {"hook, its last segment retraced",
         hookRetraced,
         100,
         2,
         4,
         {-40, -60},
         0,
         -72.11102550927978},
        // A reach of 0 reads as 1e-6 px; a wedge visit 1.4e-5 px off wins
        // within the tie tolerance
        {"reach 0", diagonal, 0, 1e9, 1e9, {5 + 1e-5, 5 - 1e-5}, 0, -1.4142135623730951e-5},
        {"reach 0, retraced",
         diagonalRetraced,
         0,
         1e9,
         1e9,
         {5 + 1e-5, 5 - 1e-5},
         0,
         -1.4142135623730951e-5},
        {"reach NaN", diagonal, NAN, 1e9, 1e9, {5 + 1e-5, 5 - 1e-5}, 0, -1.4142135623730951e-5},
        // 100 px before the start of a path that reverses by 1e-7 px and
        // turns: the distance to the start, not the reversal's line 30 px
        // off (a 200 px tape at Corner Radius 100)
        {"reversal before the start",
         {{900, 500}, {1000, 500}, {999.9999999, 500}, {1394, 534.7}},
         210,
         110,
         193.2,
         {800, 470},
         0,
         -104.4030650891055},
        // 284 px beside the last segment of a path that backtracks by
        // 4.5e-7 px at its corner, 33 px off the backtrack's line
        {"backtrack's line",
         {{600, 800}, {800, 500}, {799.9999998, 500.0000004}, {1300, 300}},
         300,
         110,
         198,
         {1037, 99},
         2,
         -284.2995627490664},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Polyline pl = buildPolyline(r.pts, false);
        GridCorners corners;
        corners.capBlendStart = r.capBlendStart;
        corners.capBlendEnd = r.capBlendEnd;
        SegmentGrid g;
        g.build(pl, r.reach, corners);
        const Sample s = g.sample(r.p.x, r.p.y);
        EXPECT_TRUE(sameBits(s, g.sampleOutward(r.p.x, r.p.y)));
        EXPECT_TRUE(sameBits(s, g.sampleLiteral(r.p.x, r.p.y)));
        EXPECT_EQ(s.seg, r.seg);
        EXPECT_NEAR(s.d, r.d, 1e-9 * std::abs(r.d));
    }
}

TEST(SegmentGridBuild, CellKeepsTheReachWhenEntriesPassTheLimit) {
    // 100,000 diagonals, each spanning 4000 x 4000 pixels: at the reach's cell
    // size each would be listed in about 400 cells, 40 million entries in all.
    // The cell stays the reach's (only the cell count doubles it) and the
    // layout is left unfilled; within the limit it is filled.
    struct Case {
        int segments;
        bool filled;
    };
    const Case cases[] = {{100000, false}, {100, true}};
    const double reach = 210.4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segments);
        std::vector<Vec2> pts;
        for (int i = 0; i <= c.segments; ++i)
            pts.push_back({(i % 2) * 4000.0, (i % 2) * 4000.0 + 4000.0 * i / c.segments});
        Fixture f(pts, false, reach);
        EXPECT_EQ(f.grid.cell(), reach);
        EXPECT_LE(static_cast<int64_t>(f.grid.cellCount()), SegmentGrid::kMaxCells);
        if (c.filled) {
            EXPECT_GT(f.grid.entryCount(), 0u);
            EXPECT_LE(f.grid.entryCount(), static_cast<size_t>(c.segments * 21 * 21));
        } else {
            EXPECT_EQ(f.grid.entryCount(), 0u);
            EXPECT_EQ(f.grid.segmentsIn(9, 9).size(), 0u);
        }
        Rng rng(static_cast<uint64_t>(c.segments));
        for (int q = 0; q < 300; ++q)
            expectMatchesLinearScan(f.pl, f.grid, queryPoint(rng, f.pl, f.grid, q % 2 == 1));
    }
}

}  // namespace
}  // namespace gluvane_test
