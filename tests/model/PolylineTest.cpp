// Tests of the polyline builder, the Bezier flattening, the vertex wobble and
// the placed path's flattening.
#include "Gluvane/model/Polyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace gluvane_test {
namespace {

using namespace gluvane;

// The default tolerance of 1e-12 covers computed directions; the tests pass 0 where the value must
// be copied exactly.
void expectVec(Vec2 actual, Vec2 expected, double tol = 1e-12) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
}

TEST(PolylineBuild, DegenerateInputs) {
    for (bool closed : {false, true}) {
        Polyline empty = buildPolyline({}, closed);
        EXPECT_TRUE(empty.points.empty());
        EXPECT_TRUE(empty.segs.empty());
        EXPECT_EQ(empty.length, 0.0);
        EXPECT_EQ(empty.closed, closed);
        expectVec(empty.bboxMin, {0, 0}, 0);
        expectVec(empty.bboxMax, {0, 0}, 0);

        // All points within 1e-9 of the first: one point, no segments
        Polyline single = buildPolyline({{3, 4}, {3 + 5e-10, 4}, {3, 4 - 9e-10}}, closed);
        // Offsets of 5e-10 and 9e-10 both fall within the 1e-9 limit, so only the first point is
        // kept.
        EXPECT_EQ(keptPoints({{3, 4}, {3 + 5e-10, 4}, {3, 4 - 9e-10}}).count, 1u);
        ASSERT_EQ(single.points.size(), 1u);
        EXPECT_TRUE(single.segs.empty());
        EXPECT_EQ(single.length, 0.0);
        expectVec(single.bboxMin, {3, 4}, 0);
        expectVec(single.bboxMax, {3, 4}, 0);
    }
}

TEST(PolylineBuild, KeptPointsArcLengthAndBox) {
    // Near-duplicates of the last kept point go; a return to an earlier point stays
    Polyline pl = buildPolyline({{0, 0}, {3, 4}, {3 + 4e-10, 4}, {3, 0}, {0, 0}, {-2, 0}}, false);
    ASSERT_EQ(pl.points.size(), 5u);
    ASSERT_EQ(pl.segs.size(), 4u);
    const double s[] = {0, 5, 9, 12, 14};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(pl.points[i].s, s[i]);
        EXPECT_FALSE(pl.points[i].splitHere);
    }
    EXPECT_DOUBLE_EQ(pl.length, 14.0);
    const KeptPoints kept = keptPoints({{0, 0}, {3, 4}, {3 + 4e-10, 4}, {3, 0}, {0, 0}, {-2, 0}});
    EXPECT_EQ(kept.count, 5u);
    EXPECT_EQ(kept.length, pl.length);
    expectVec(pl.bboxMin, {-2, 0}, 0);
    expectVec(pl.bboxMax, {3, 4}, 0);
    // Segment directions are unit vectors: (3, 4) / 5 = (0.6, 0.8).
    expectVec(pl.segs[0].dir, {0.6, 0.8});
    expectVec(pl.segs[1].dir, {0, -1});
    // End points never carry mitre data
    EXPECT_EQ(pl.points[0].mitreCos, 0.0);
    EXPECT_EQ(pl.points[4].mitreCos, 0.0);
}

TEST(PolylineBuild, MagnitudeOfCoordinatesAndLength) {
    // The kept points and the polyline built from them give the same
    // magnitude: the greatest absolute coordinate, or the length if greater
    struct Case {
        const char* name;
        std::vector<Vec2> pts;
        double magnitude;
    };
    // For example, (0, 0) to (300, 400) has length 500, which exceeds its largest coordinate of
    // 400. A path retraced three times has length 10 + 10 + 10 = 30. The dropped point at -2e-10
    // contributes neither a coordinate nor length.
    const Case cases[] = {
        {"length beyond the coordinates", {{0, 0}, {300, 400}}, 500},
        {"a coordinate beyond the length", {{5, -700}, {6, -700}}, 700},
        {"a far line", {{-1e18, 72}, {1e18, 72}}, 2e18},
        {"retraced: the length grows", {{0, 0}, {10, 0}, {0, 0}, {10, 0}}, 30},
        {"dropped points count not", {{0, 0}, {0, 0.5}, {-2e-10, 0.5}}, 0.5},
        {"no points", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keptPoints(c.pts).magnitude, c.magnitude);
        EXPECT_EQ(pathMagnitude(buildPolyline(c.pts, false)), c.magnitude);
    }
    // Doubles resolve pixels below 2^44 px
    const double limit = 17592186044416.0;
    EXPECT_EQ(kResolvedMagnitude, limit);
    for (double m : {0.0, 1e13, std::nextafter(limit, 0.0)})
        EXPECT_TRUE(resolvesPixels(m)) << m;
    for (double m : {limit, 2e18, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(resolvesPixels(m)) << m;
}

TEST(PolylineBuild, SingleSegmentJoins) {
    struct Case {
        bool closed;
        double scale;
    };
    // An open path's end joins are the segment direction itself. A closed path joins its last
    // segment to its first, and here that is the same segment, so the join is twice the direction.
    for (Case c : {Case{false, 1.0}, Case{true, 2.0}}) {
        Polyline pl = buildPolyline({{1, 1}, {1, 6}}, c.closed);
        ASSERT_EQ(pl.segs.size(), 1u);
        expectVec(pl.segs[0].dir, {0, 1});
        expectVec(pl.segs[0].joinIn, {0, c.scale});
        expectVec(pl.segs[0].joinOut, {0, c.scale});
        EXPECT_EQ(pl.segs[0].foldAcc, 0.0);
        EXPECT_EQ(pl.points[0].mitreCos, 0.0);
        EXPECT_EQ(pl.points[1].mitreCos, 0.0);
    }
}

TEST(PolylineBuild, JointsGetMitreDataFoldAndJoinVectors) {
    const double r = std::sqrt(0.5);
    struct Case {
        const char* name;
        Vec2 next;    // third point after (0,0), (10,0)
        double fold;  // foldAcc of segment 1 (0 = no change); for reversals, the magnitude
        Vec2 mitreDir;
        double mitreCos;
        bool reversal;
    };
    // The folds fit 2 · tan(turn / 2): a 90° turn gives 2 and a 60° turn gives 2/√3 ≈ 1.155. At a
    // reversal that value has no bound, and its magnitude is held at 8. mitreCos fits cos(turn /
    // 2): r at 90° and √0.75 at 60°. A collinear joint gets no mitre.
    const Case cases[] = {
        {"right angle, positive turn", {10, 10}, 2.0, {r, -r}, r, false},
        {"right angle, negative turn", {10, -10}, -2.0, {r, r}, r, false},
        {"collinear", {20, 0}, 0.0, {0, 0}, 0.0, false},
        {"reversal", {5, 0}, 8.0, {1, 0}, 0.0, true},
        {"60 degree turn",
         {15, 5 * std::sqrt(3.0)},
         2.0 / std::sqrt(3.0),
         {0.5, -std::sqrt(0.75)},
         std::sqrt(0.75),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polyline pl = buildPolyline({{0, 0}, {10, 0}, c.next}, false);
        ASSERT_EQ(pl.segs.size(), 2u);
        EXPECT_EQ(pl.segs[0].foldAcc, 0.0);
        EXPECT_NEAR(c.reversal ? std::abs(pl.segs[1].foldAcc) : pl.segs[1].foldAcc, c.fold, 1e-12);
        expectVec(pl.points[1].mitreDir, c.mitreDir);
        EXPECT_NEAR(pl.points[1].mitreCos, c.mitreCos, 1e-12);
        // The bisector is shared at the joint, or both fall back at a reversal
        Vec2 a = pl.segs[0].dir, b = pl.segs[1].dir;
        // At a reversal a + b is zero, so each side of the joint falls back to its own direction
        // instead of a bisector.
        expectVec(pl.segs[0].joinOut, c.reversal ? a : a + b);
        expectVec(pl.segs[1].joinIn, c.reversal ? b : a + b);
        expectVec(pl.segs[0].joinIn, a);
        expectVec(pl.segs[1].joinOut, b);
    }
    // Reversals in either sense hit the clamp with opposite signs
    double f1 = buildPolyline({{0, 0}, {10, 0}, {5, 0}}, false).segs[1].foldAcc;
    double f2 = buildPolyline({{0, 0}, {-10, 0}, {-5, 0}}, false).segs[1].foldAcc;
    EXPECT_EQ(std::abs(f1), 8.0);
    EXPECT_EQ(f1 + f2, 0.0);
}

TEST(PolylineBuild, FoldAccumulatesAlongOpenPath) {
    // Zig-zag of right angles: +2, -2, -2, then a collinear joint
    Polyline pl = buildPolyline({{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 0}, {20, -5}}, false);
    ASSERT_EQ(pl.segs.size(), 5u);
    // foldAcc is the running sum of the per-joint folds: 0, then +2, then 2 - 2 = 0, then 0 - 2 =
    // -2, and the collinear joint adds 0 to stay at -2.
    const double fold[] = {0, 2, 0, -2, -2};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(pl.segs[i].foldAcc, fold[i], 1e-12) << i;
}

TEST(PolylineBuild, ClosedPathWrapsJoinsAndHasNoMitres) {
    Polyline pl = buildPolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true);
    ASSERT_EQ(pl.segs.size(), 4u);
    EXPECT_TRUE(pl.closed);
    for (const PolyPoint& p : pl.points) {
        EXPECT_EQ(p.mitreCos, 0.0);
        expectVec(p.mitreDir, {0, 0}, 0);
    }
    for (const SegInfo& s : pl.segs)
        EXPECT_EQ(s.foldAcc, 0.0);
    // The closing joint pairs the last direction (0, -1) with the first direction (1, 0), which
    // gives (1, -1).
    Vec2 wrap = pl.segs[3].dir + pl.segs[0].dir;
    expectVec(pl.segs[0].joinIn, wrap);
    expectVec(pl.segs[3].joinOut, wrap);
    expectVec(wrap, {1, -1});
}

// Cubic Bezier point at parameter t.
Vec2 bezier(Vec2 p0, Vec2 c1, Vec2 c2, Vec2 p3, double t) {
    double s = 1.0 - t;
    return s * s * s * p0 + 3.0 * s * s * t * c1 + 3.0 * s * t * t * c2 + t * t * t * p3;
}

double distToSegment(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 e = b - a;
    // The projection is clamped to 0..1, so points beyond either end measure to the nearer
    // endpoint.
    double t = std::clamp(dot(p - a, e) / dot(e, e), 0.0, 1.0);
    return len(p - (a + t * e));
}

TEST(PolylineFlatten, FlatAndDegenerateCubics) {
    struct Case {
        const char* name;
        Vec2 p0, c1, c2, p3;
        size_t minPoints, maxPoints;
    };
    // Controls on the chord, or a tiny loop, flatten to the end point alone. A loop whose controls
    // are far from p0 must split into at least 4 points.
    const Case cases[] = {
        {"control points on the chord", {0, 0}, {3, 3}, {7, 7}, {10, 10}, 1, 1},
        {"closed loop, controls near p0", {5, 5}, {5.1, 5}, {5, 5.1}, {5, 5}, 1, 1},
        {"closed loop, controls far from p0", {5, 5}, {15, 5}, {5, 15}, {5, 5}, 4, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The -99 sentinel checks that flattenCubic appends after existing content and never
        // writes p0 itself.
        std::vector<Vec2> out{{-99, -99}};
        flattenCubic(c.p0, c.c1, c.c2, c.p3, 0.25, out);
        EXPECT_GE(out.size() - 1, c.minPoints);
        EXPECT_LE(out.size() - 1, c.maxPoints);
        expectVec(out.front(), {-99, -99}, 0);  // appends, never emits p0
        expectVec(out.back(), c.p3, 0);
    }
}

TEST(PolylineFlatten, StaysWithinTolerance) {
    const Vec2 p0{0, 0}, c1{40, -120}, c2{160, 140}, p3{200, 10};
    for (double tol : {0.25, 1.0, 4.0}) {
        std::vector<Vec2> out{p0};
        flattenCubic(p0, c1, c2, p3, tol, out);
        expectVec(out.back(), p3, 0);
        // 2001 samples of the true curve must each lie within tol of the flattened chain, which
        // starts with p0.
        for (int i = 0; i <= 2000; ++i) {
            Vec2 q = bezier(p0, c1, c2, p3, i / 2000.0);
            double best = 1e300;
            for (size_t j = 0; j + 1 < out.size(); ++j)
                best = std::min(best, distToSegment(q, out[j], out[j + 1]));
            ASSERT_LE(best, tol) << "tol " << tol << " t " << i / 2000.0;
        }
    }
}

TEST(PolylineFlatten, DepthLimitGivesEvenSplit) {
    // A zero tolerance never judges a curved span flat: 2^16 spans at t = j/65536
    const Vec2 p0{0, 0}, c1{0, 100}, c2{100, 100}, p3{100, 0};
    std::vector<Vec2> out;
    flattenCubic(p0, c1, c2, p3, 0.0, out);
    // 65,536 = 2^16 end points, one per span. out starts empty, so index j holds the point at t =
    // (j + 1) / 65536.
    ASSERT_EQ(out.size(), 65536u);
    expectVec(out.back(), p3, 0);
    for (size_t j = 0; j < out.size(); j += 4093)
        expectVec(out[j], bezier(p0, c1, c2, p3, static_cast<double>(j + 1) / 65536.0), 1e-9);
    // Starting deeper leaves fewer levels
    out.clear();
    // Starting at depth 14 leaves two levels, so 2² = 4 spans; the depth limit is therefore 16.
    detail::flattenRec(p0, c1, c2, p3, 0.0, 14, out);
    EXPECT_EQ(out.size(), 4u);
}

TEST(PolylineWobble, ReferenceValues) {
    // Values from an independent implementation of the keys
    struct Case {
        int32_t index;
        double seconds, rate, amp;
        uint32_t seed;
        double dx, dy;
    };
    const Case cases[] = {
        {5, 1.3, 2.0, 10.0, 42u, 9.28697056586085, 7.25973240967368},
        {-1, 100.25, 3.0, 4.0, 0xffffffffu, 2.4446584411069425, -3.328082945041378},
        {123456, 0.0, 0.5, 1.0, 7u, 0.5419464361718731, -0.2620291824597002},
    };
    for (const Case& c : cases) {
        const Vec2 w = wobbleOffset(c.index, c.seconds, c.rate, c.amp, c.seed);
        EXPECT_DOUBLE_EQ(w.x, c.dx) << c.index;
        EXPECT_DOUBLE_EQ(w.y, c.dy) << c.index;
    }
}

TEST(PolylineWobble, OffAndHeldSteps) {
    struct Off {
        double rate, amp;
    };
    for (Off o : {Off{0, 5}, Off{2, 0}, Off{-1, 5}, Off{2, -3}}) {
        const Vec2 w = wobbleOffset(3, 1.5, o.rate, o.amp, 9u);
        EXPECT_EQ(w.x, 0.0);
        EXPECT_EQ(w.y, 0.0);
    }
    // Rate 4 over 10 s: 40 or 41 distinct holds, each within the amplitude
    std::set<std::pair<double, double>> seen;
    // This sentinel lies outside any offset within the amplitude, so the first sample always
    // counts as a change.
    std::pair<double, double> prev{1e9, 1e9};
    int changes = 0;
    for (int i = 0; i < 10000; ++i) {
        // Structured binding splits each offset so that every held value can be checked against
        // the amplitude of 6.
        const auto [dx, dy] = wobbleOffset(11, i * 0.001, 4.0, 6.0, 77u);
        ASSERT_LE(std::abs(dx), 6.0);
        ASSERT_LE(std::abs(dy), 6.0);
        if (std::make_pair(dx, dy) != prev)
            ++changes;
        prev = {dx, dy};
        seen.insert(prev);
    }
    // Rate 4 over 10 s is 40 steps. One more change appears when the first sample lands partway
    // through a step. The set size matching the change count means no held value repeats.
    EXPECT_GE(changes, 40);
    EXPECT_LE(changes, 41);
    EXPECT_EQ(seen.size(), static_cast<size_t>(changes));
    // Huge times saturate the step instead of overflowing
    EXPECT_LE(std::abs(wobbleOffset(2, 1e300, 10.0, 1.0, 1u).x), 1.0);
}

// A path's vertices for flattenPath; vertex n of a closed path reads as
// vertex 0, as the host gives it.
PathVertexReader readerOf(const std::vector<PathVertex>& vertices) {
    // The vertices are captured by value, so the reader stays valid after the caller's vector
    // goes. Index n of a closed path wraps to vertex 0.
    return [vertices](int32_t i, PathVertex& v) {
        v = vertices[static_cast<size_t>(i) % vertices.size()];
        return true;
    };
}

TEST(PolylinePath, PlacesWobblesAndFlattensEachSegment) {
    // Two curved segments and the closing one, at downsample 1/2 by 1/4,
    // each vertex with its own wobble (the closing one keyed with index 3)
    const std::vector<PathVertex> vertices = {
        {-40, 10, 0, 0, 30, -60}, {50, 20, -20, 40, 10, 10}, {0, -30, 5, 5, 0, 0}};
    PathPlacement pl;
    pl.ds = {0.5, 0.25};
    pl.half = {100, 50};
    pl.seconds = 1.25;
    pl.wobbleRate = 3.0;
    pl.wobbleAmp = 4.0;
    pl.seed = 9u;
    const auto placed = [&](int32_t i, double x, double y) {
        const Vec2 w = wobbleOffset(i, 1.25, 3.0, 4.0, 9u);
        // A vertex is placed by shifting it by the half size and its own wobble, then scaling by
        // the downsample.
        return Vec2{(x + 100 + w.x) * 0.5, (y + 50 + w.y) * 0.25};
    };
    // expected starts with placed vertex 0. flattenCubic then appends each segment's points
    // without that segment's start.
    std::vector<Vec2> expected{placed(0, -40, 10)};
    std::vector<Vec2> controls(4, expected[0]);
    for (int32_t i = 1; i <= 3; ++i) {
        const PathVertex& a = vertices[size_t(i - 1)];
        // i % 3 reads the closing segment's end from vertex 0, but its wobble is keyed with index
        // 3, so the path's end does not meet its start.
        const PathVertex& b = vertices[size_t(i) % 3];
        // The out handle of a and the in handle of b are offsets from their vertices, added before
        // placing. Each handle therefore takes its own vertex's wobble.
        const Vec2 p[4] = {placed(i - 1, a.x, a.y), placed(i - 1, a.x + a.outX, a.y + a.outY),
                           placed(i, b.x + b.inX, b.y + b.inY), placed(i, b.x, b.y)};
        controls.insert(controls.end(), p, p + 4);
        flattenCubic(p[0], p[1], p[2], p[3], kFlattenTolerance, expected);
    }
    // The control points as placed, vertex 0 first, then each segment's;
    // a visit that returns false ends the walk
    std::vector<Vec2> visited;
    int32_t last = -1;
    ASSERT_EQ(placePath(3, pl, readerOf(vertices),
                        [&](int32_t segment, const Vec2(&p)[4]) {
                            EXPECT_EQ(segment, last + 1);
                            last = segment;
                            visited.insert(visited.end(), p, p + 4);
                            return true;
                        }),
              PathFlattening::Usable);
    ASSERT_EQ(visited.size(), controls.size());
    for (size_t j = 0; j < visited.size(); ++j)
        expectVec(visited[j], controls[j], 1e-12);
    int32_t visits = 0;
    EXPECT_EQ(placePath(3, pl, readerOf(vertices),
                        [&](int32_t segment, const Vec2(&)[4]) {
                            ++visits;
                            // Returning false after segment 1 stops the walk at 2 visits, and the
                            // result is still Usable.
                            return segment < 1;
                        }),
              PathFlattening::Usable);
    EXPECT_EQ(visits, 2);
    std::vector<Vec2> out;
    ASSERT_EQ(flattenPath(3, pl, readerOf(vertices), out), PathFlattening::Usable);
    ASSERT_EQ(out.size(), expected.size());
    for (size_t j = 0; j < out.size(); ++j)
        expectVec(out[j], expected[j], 1e-12);
    EXPECT_NE(out.back().x, out.front().x);  // the closing vertex wobbles on its own
}

TEST(PolylinePath, StopsWhereTheEffectDrawsNothing) {
    // Arches of 1e12 pixels, back and forth, split to the depth limit: 2^16
    // points each
    const auto far = [](int32_t segments) {
        std::vector<PathVertex> v;
        for (int32_t i = 0; i <= segments; ++i)
            v.push_back({i % 2 ? 1e12 : 0.0, 0, 0, 5e11, 0, 5e11});
        return v;
    };
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        int32_t segments;
        std::vector<PathVertex> vertices;
        double halfWidth;
        PathFlattening result;
        size_t points;  // the points gathered when it stopped
    };
    // 30 segments gather 1 + 30 · 65,536 = 1,966,081 points and are usable. 31 segments reach
    // 2,031,617 and fail, so the point limit falls between the two.
    const Case cases[] = {
        {"no segment", 0, {{0, 0, 0, 0, 0, 0}}, 50, PathFlattening::TooFewPoints, 0},
        {"30 segments at the depth limit", 30, far(30), 50, PathFlattening::Usable,
         1 + 30 * 65536u},
        // It stops as soon as the limit is passed
        {"31 segments at the depth limit", 31, far(31), 50, PathFlattening::TooManyPoints,
         1 + 31 * 65536u},
        {"a handle of no finite length",
         1,
         {{0, 0, 0, 0, 0, 0}, {5, 5, inf, 0, 0, 0}},
         50,
         PathFlattening::NotFinite,
         1},
        {"a point placed beyond a double",
         1,
         {{0, 0, 0, 0, 0, 0}, {1.7e308, 0, 0, 0, 0, 0}},
         1e308,
         PathFlattening::NotFinite,
         1},
    };
    PathPlacement pl;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pl.half = {c.halfWidth, 0};
        std::vector<Vec2> out;
        EXPECT_EQ(flattenPath(c.segments, pl, readerOf(c.vertices), out), c.result);
        EXPECT_EQ(out.size(), c.points);
    }
    // A vertex the reader cannot give
    std::vector<Vec2> out;
    // The reader gives vertex 0 and fails from vertex 1 on.
    const PathVertexReader fails = [](int32_t i, PathVertex& v) {
        v = {};
        return i < 1;
    };
    EXPECT_EQ(flattenPath(2, pl, fails, out), PathFlattening::Unreadable);
}

}  // namespace
}  // namespace gluvane_test
