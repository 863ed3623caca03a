// Tests of the corner geometry: turn ramp, mitre correction, corner-fold
// marks and the fold chain.
#include "Gluvane/model/Corners.h"
#include "Gluvane/model/Polyline.h"
#include "Gluvane/model/SegmentGrid.h"
#include "Gluvane/model/util/PortableMath.h"
#include "support/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace gluvane_test {
namespace {

using namespace gluvane;

constexpr double kDeg = 3.14159265358979323846 / 180.0;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Open polyline (0,0), (10,0), (10,10): a right-hand turn of 90 degrees.
Polyline rightAngle() {
    return buildPolyline({{0, 0}, {10, 0}, {10, 10}}, false);
}

// Polyline along x whose joints turn by the given angles (degrees).
Polyline turning(const std::vector<double>& turnsDeg, double step, bool closed = false) {
    std::vector<Vec2> pts{{0, 0}};
    double heading = 0.0;
    Vec2 p{0, 0};
    for (size_t i = 0; i <= turnsDeg.size(); ++i) {
        p = p + step * Vec2{std::cos(heading), std::sin(heading)};
        pts.push_back(p);
        if (i < turnsDeg.size())
            heading += turnsDeg[i] * kDeg;
    }
    return buildPolyline(pts, closed);
}

Sample sampleOn(int32_t seg, Vec2 tangent, double d) {
    Sample s;
    s.valid = true;
    s.seg = seg;
    s.tangent = tangent;
    s.d = d;
    return s;
}

TEST(TurnRamp, ZeroToTwelveDegreesRisingLinearlyToOneAtSeventy) {
    struct Case {
        double theta, want, tol;
    } cases[] = {
        {0.0, 0.0, 0.0},         {-1.0, 0.0, 0.0},        {0.20943951023931953, 0.0, 0.0},
        {12 * kDeg, 0.0, 1e-15}, {41 * kDeg, 0.5, 1e-12}, {70 * kDeg, 1.0, 1e-12},
        {90 * kDeg, 1.0, 0.0},   {3.14159, 1.0, 0.0},     {kInf, 1.0, 0.0},
        {kNaN, 0.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(turnRamp(c.theta), c.want, c.tol) << c.theta;
    EXPECT_GT(turnRamp(12 * kDeg + 1e-9), 0.0);
}

// The worked right-angle joint: f = 2, g = 1, half width 3, tuck length 3.
TEST(MitreAt, RightAngleJointTuckAndFalloff) {
    const Polyline pl = rightAngle();
    const double fall = (1.0 - 1.0 / 36.0) * (1.0 - 1.0 / 36.0);
    struct Case {
        const char* name;
        int32_t seg;
        double s, v, soften, widthFactor, want;
    } cases[] = {
        {"ahead of the joint, softened", 0, 9.5, 1.0, 1.0, 1.0, 2 * 0.5 * fall},
        {"ahead of the joint, full seam", 0, 9.5, 1.0, 0.0, 1.0, 0.0},
        {"half softened", 0, 9.5, 1.0, 0.5, 1.0, 0.5 * fall},
        {"behind the joint", 1, 10.5, 1.0, 1.0, 1.0, -2 * 0.5 * fall},
        {"just ahead of the mitre line", 0, 8.0 + 1e-9, 2.0, 1.0, 1.0, 1.0},
        {"just behind the mitre line", 0, 8.0 - 1e-9, 2.0, 1.0, 1.0, -1.0},
        {"beyond the tuck length", 0, 5.0, 1.0, 1.0, 1.0, 0.0},
        {"width factor floored at 0.01", 0, 10.01, 0.0, 1.0, 0.0, (8.0 / 9.0) * (8.0 / 9.0)},
        {"past the floored tuck length", 0, 10.1, 0.0, 1.0, -2.0, 0.0},
        {"negative segment", -1, 9.5, 1.0, 1.0, 1.0, 0.0},
        {"segment past the end", 2, 9.5, 1.0, 1.0, 1.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(mitreAt(pl, c.seg, c.s, c.v, 3.0, c.soften, c.widthFactor), c.want, 1e-12)
            << c.name;
    EXPECT_NEAR(mitreAt(pl, 0, 9.5, 1.0, 3.0, 1.0, 1.0), 0.9452, 5e-5);
}

// The same joint with an exact fold increment of 2: the mitre line itself
// counts as ahead of the joint, and joints farther than 4*halfWidth + W in
// arc length are not visited even where the offset line would reach them.
TEST(MitreAt, ExactMitreLineAndWalkLimit) {
    Polyline pl = buildPolyline({{0, 0}, {30, 0}, {30, 30}}, false);
    pl.segs[1].foldAcc = 2.0;
    const double fall = (1.0 - 0.01 / 9.0) * (1.0 - 0.01 / 9.0);
    struct Case {
        const char* name;
        int32_t seg;
        double s, v, want;
    } cases[] = {
        {"on the mitre line, ahead", 0, 28.0, 2.0, 1.0},
        {"on the mitre line, behind", 1, 32.0, 2.0, 1.0},
        {"joint ahead within reach", 0, 15.1, 15.0, fall},
        {"joint ahead out of reach", 0, 14.9, 15.0, 0.0},
        {"joint behind within reach", 1, 44.9, 15.0, -fall},
        {"joint behind out of reach", 1, 45.1, 15.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(mitreAt(pl, c.seg, c.s, c.v, 3.0, 1.0, 1.0), c.want, 1e-12) << c.name;
}

// The walk as the corner geometry lays it out: every joint whose arc
// distance is within 4 half widths plus the tuck length, nearest first.
double mitreWalkToR(const Polyline& line, int32_t seg, double s, double v, double hw, double soften,
                    double widthFactor) {
    const double W = std::max(widthFactor, 0.01) * hw;
    const double R = 4.0 * hw + W;
    const size_t nseg = line.segs.size(), k0 = static_cast<size_t>(seg);
    auto add = [&](size_t k, double m) {
        const double f = line.segs[k].foldAcc - line.segs[k - 1].foldAcc;
        const double o = m / W;
        if (!(std::abs(o) < 1.0))
            return 0.0;
        const double fall = (1.0 - o * o) * (1.0 - o * o);
        return f * (m < 0.0 ? -0.5 : 0.5) * fall *
               (1.0 - turnRamp(std::abs(2.0 * pm::atan(f / 2.0))) * (1.0 - soften));
    };
    double sum = 0.0;
    for (size_t k = k0; k >= 1; --k) {
        const double a = s - line.points[k].s;
        if (a > R)
            break;
        const double f = line.segs[k].foldAcc - line.segs[k - 1].foldAcc;
        sum += add(k, a - 0.5 * v * f);
    }
    for (size_t k = k0 + 1; k < nseg; ++k) {
        const double a = s - line.points[k].s;
        if (a < -R)
            break;
        const double f = line.segs[k].foldAcc - line.segs[k - 1].foldAcc;
        sum += add(k, a + 0.5 * v * f);
    }
    return sum;
}

TEST(MitreAt, EndsItsWalksWhereJointsFallSilentWithTheSameBits) {
    // A dense, shaky stroke: hundreds of sharp joints within the walk's
    // reach; the walk ends where the joints' mitre lines lie beyond the
    // tuck, and the sum keeps every bit
    Rng rng(3);
    std::vector<Vec2> pts;
    for (int i = 0; i < 3000; ++i)
        pts.push_back(
            {i * 0.8 + rng.range(-2.0, 2.0), 300.0 * std::sin(i * 0.004) + rng.range(-2.0, 2.0)});
    const Polyline pl = buildPolyline(pts, false);
    int differ = 0, nonzero = 0;
    for (int q = 0; q < 20000; ++q) {
        const int32_t seg = rng.integer(0, static_cast<int32_t>(pl.segs.size()) - 1);
        const double s =
            pl.points[static_cast<size_t>(seg)].s + rng.range(-5.0, 5.0 + 1.0 * (q % 3));
        const double v = rng.range(-120.0, 120.0);
        const double hw = rng.pick({100.0, 3.0}, 1.0, 150.0);
        const double soften = rng.range(0.0, 1.0), width = rng.pick({0.0, 1.0}, 0.0, 2.0);
        const double got = mitreAt(pl, seg, s, v, hw, soften, width);
        const double want = mitreWalkToR(pl, seg, s, v, hw, soften, width);
        differ += std::memcmp(&got, &want, sizeof got) != 0 ? 1 : 0;
        nonzero += got != 0.0 ? 1 : 0;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(nonzero, 10000);
}

// A far point appended to a path makes it longer than its arc positions can
// resolve at the far end; near the start they still resolve every pixel,
// and the joints there are walked in full: the same bits as the walk to R,
// whether the last point lies 1e11 or 1e13 px away.
TEST(MitreAt, WalksInFullWhereArcPositionsResolve) {
    const std::vector<Vec2> corners{{10.0, 60.0},
                                    {75.56292278778564, 60.0},
                                    {74.86777243981348, 12.060748725937962},
                                    {18.948595863266945, 14.750465732200883},
                                    {30.35504724003877, 73.82420314184687},
                                    {-4.128753509125776, 12.817872583097937},
                                    {70.57386383489577, 49.49849480734001}};
    for (double far : {-1e11, -1e12, -1e13}) {
        SCOPED_TRACE(far);
        std::vector<Vec2> pts = corners;
        pts.push_back({70.57386383489577, far});
        const Polyline pl = buildPolyline(pts, false);
        ASSERT_GE(pl.length, -far);
        Rng rng(7);
        int differ = 0, nonzero = 0;
        for (int q = 0; q < 4000; ++q) {
            const int32_t seg = rng.integer(0, 5);
            const double s = pl.points[static_cast<size_t>(seg)].s + rng.range(-20.0, 80.0);
            const double v = rng.range(-15.0, 15.0);
            const double got = mitreAt(pl, seg, s, v, 10.0, 0.5, 1.0);
            const double want = mitreWalkToR(pl, seg, s, v, 10.0, 0.5, 1.0);
            differ += std::memcmp(&got, &want, sizeof got) != 0 ? 1 : 0;
            nonzero += got != 0.0 ? 1 : 0;
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(nonzero, 1000);
    }
}

// The joints' index passes over joints that do not turn and gives the walk's
// result bit for bit: on straight runs between corners (joints of exactly
// 0), a nearly straight line of tiny steps, a retrace, a closed path and a
// curve, with the softening also NaN, where even a straight joint can add
// NaN and the index must not be used.
TEST(MitreAt, IndexGivesTheWalksBits) {
    std::vector<std::pair<const char*, Polyline>> paths;
    {
        std::vector<Vec2> pts;
        for (int i = 0; i <= 400; ++i)
            pts.push_back({i * 0.5, (i / 100) % 2 == 0 ? 0.0 : 0.5 * (i % 100)});
        paths.push_back({"straight runs and corners", buildPolyline(pts, false)});
    }
    {
        std::vector<Vec2> pts{{20, 180}};
        Vec2 p = pts[0];
        for (int i = 0; i < 4000; ++i) {
            p = p + Vec2{0.03, (i / 400) % 2 == 0 ? -0.0003 : 0.0003};
            pts.push_back(p);
        }
        paths.push_back({"nearly straight, tiny steps", buildPolyline(pts, false)});
    }
    {
        std::vector<Vec2> pts{{0, 0}};
        for (int i = 0; i < 20; ++i) {
            pts.push_back({40, 0});
            pts.push_back({0, 0});
        }
        paths.push_back({"retrace", buildPolyline(pts, false)});
    }
    paths.push_back(
        {"closed square", buildPolyline({{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}}, true)});
    {
        std::vector<Vec2> pts;
        for (int i = 0; i <= 300; ++i)
            pts.push_back({i * 0.7, 30.0 * std::sin(i * 0.05)});
        paths.push_back({"curve", buildPolyline(pts, false)});
    }
    for (const auto& [name, pl] : paths) {
        SCOPED_TRACE(name);
        const MitreIndex index = buildMitreIndex(pl);
        ASSERT_EQ(index.line(), &pl);
        ASSERT_TRUE(index.skips());
        Rng rng(11);
        int differ = 0, nonzero = 0;
        for (int q = 0; q < 20000; ++q) {
            const int32_t seg = rng.integer(0, static_cast<int32_t>(pl.segs.size()) - 1);
            const double s = pl.points[static_cast<size_t>(seg)].s + rng.range(-6.0, 6.0);
            const double v = rng.range(-12.0, 12.0);
            const double hw = rng.pick({3.0, 10.0}, 0.5, 20.0);
            const double soften = q % 50 == 0 ? kNaN : rng.range(0.0, 1.0);
            const double width = rng.pick({0.0, 1.303}, 0.0, 3.0);
            const double got = mitreAt(index, seg, s, v, hw, soften, width);
            const double want = mitreAt(pl, seg, s, v, hw, soften, width);
            differ += std::memcmp(&got, &want, sizeof got) != 0 ? 1 : 0;
            nonzero += got != 0.0 ? 1 : 0;
        }
        EXPECT_EQ(differ, 0);
        if (!pl.closed) {
            EXPECT_GT(nonzero, 100);
        }
    }
    // A path too long for its arc positions lists no joints, and its walks
    // are the plain ones
    const Polyline far = buildPolyline({{0, 0}, {10, 0}, {10, 1e13}}, false);
    const MitreIndex farIndex = buildMitreIndex(far);
    EXPECT_FALSE(farIndex.skips());
    for (const double s : {9.5, 10.5, 1e12 + 3.0})
        EXPECT_EQ(mitreAt(farIndex, 1, s, 1.0, 3.0, 1.0, 1.0),
                  mitreAt(far, 1, s, 1.0, 3.0, 1.0, 1.0));
}

// Whether mitreAt can be called with these arguments.
template <typename... Args>
auto mitreAtTakes(int) -> decltype(mitreAt(std::declval<Args>()...), std::true_type{});
template <typename... Args>
std::false_type mitreAtTakes(...);

// An index serves the walks of its own line only: a path that turns twice
// and a straight path of as many segments, whose index passes over every
// joint. No call pairs a line with an index, and the index of no line
// corrects nothing.
TEST(MitreAt, IndexWalksItsOwnLine) {
    const Polyline turning = buildPolyline({{0, 0}, {10, 0}, {10, 10}, {20, 10}}, false);
    const Polyline straight = buildPolyline({{0, 0}, {10, 0}, {20, 0}, {30, 0}}, false);
    const MitreIndex turningIndex = buildMitreIndex(turning);
    const MitreIndex straightIndex = buildMitreIndex(straight);
    EXPECT_EQ(turningIndex.line(), &turning);
    EXPECT_EQ(straightIndex.line(), &straight);
    const double own = mitreAt(turning, 1, 11.5, 1.0, 3.0, 1.0, 1.0);
    EXPECT_NEAR(own, 0.945, 5e-4);
    EXPECT_EQ(mitreAt(turningIndex, 1, 11.5, 1.0, 3.0, 1.0, 1.0), own);
    EXPECT_EQ(mitreAt(straightIndex, 1, 11.5, 1.0, 3.0, 1.0, 1.0), 0.0);
    static_assert(!decltype(mitreAtTakes<const Polyline&, const MitreIndex&, int32_t, double,
                                         double, double, double, double>(0))::value,
                  "a line and an index cannot be paired");
    static_assert(
        decltype(mitreAtTakes<const MitreIndex&, int32_t, double, double, double, double, double>(
            0))::value,
        "an index walks its own line");
    EXPECT_EQ(mitreAt(MitreIndex{}, 1, 11.5, 1.0, 3.0, 1.0, 1.0), 0.0);
}

TEST(MitreAt, ZeroWhereNothingToCorrect) {
    const Polyline closed = buildPolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true);
    const Polyline single = buildPolyline({{0, 0}, {10, 0}}, false);
    const Polyline pl = rightAngle();
    for (double s = -5.0; s <= 45.0; s += 0.25)
        for (double v = -4.0; v <= 4.0; v += 0.5) {
            for (int32_t seg = 0; seg < 4; ++seg)
                ASSERT_EQ(mitreAt(closed, seg, s, v, 3.0, 0.3, 1.0), 0.0);
            ASSERT_EQ(mitreAt(single, 0, s, v, 3.0, 0.3, 1.0), 0.0);
            // Tuck length below 1e-6
            ASSERT_EQ(mitreAt(pl, 0, s, v, 0.0, 1.0, 1.0), 0.0);
            ASSERT_EQ(mitreAt(pl, 0, s, v, -3.0, 1.0, 1.0), 0.0);
            ASSERT_EQ(mitreAt(pl, 0, s, v, 1e-5, 1.0, 0.0), 0.0);
        }
}

// Joints of 12 degrees or less are corrected in full, whatever the softening.
TEST(MitreAt, GentleJointsIgnoreSoftening) {
    const Polyline pl = turning({10.0}, 20.0);
    const double a = mitreAt(pl, 0, 19.5, 2.0, 3.0, 0.0, 1.0);
    const double b = mitreAt(pl, 0, 19.5, 2.0, 3.0, 1.0, 1.0);
    EXPECT_NE(a, 0.0);
    EXPECT_EQ(a, b);
}

// The corrected along-coordinate s - mitreAt*d is continuous across the
// mitre line of a joint that is corrected in full, while the raw arc
// position jumps there.
TEST(MitreAt, ClosesTheSeamAcrossMitreLines) {
    struct Case {
        double turnDeg, soften, v;
    } cases[] = {{10, 0.0, 2.5},  {-8, 0.0, -2.5},  {60, 1.0, 2.5},
                 {90, 1.0, -2.0}, {-120, 1.0, 1.5}, {150, 1.0, -1.0}};
    const double hw = 3.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turnDeg);
        const Polyline pl = turning({c.turnDeg}, 20.0);
        SegmentGrid grid;
        grid.build(pl, 10.0);
        const Vec2 J = pl.points[1].pos;
        const Vec2 n = pl.segs[0].joinOut / len(pl.segs[0].joinOut);
        const Vec2 nrm{-n.y, n.x};  // along the mitre line
        // A point on the mitre line at signed distance v from the path
        const double t = c.v / cross(pl.segs[0].dir, nrm);
        const Vec2 onLine = J + t * nrm;
        double uAt[2], sAt[2];
        for (int side = 0; side < 2; ++side) {
            const Vec2 p = onLine + (side == 0 ? -1e-7 : 1e-7) * n;
            const Sample sm = grid.sample(p.x, p.y);
            ASSERT_TRUE(sm.valid);
            ASSERT_EQ(sm.seg, side);
            const double s = sm.u * pl.length;
            sAt[side] = s;
            uAt[side] = s - mitreAt(pl, sm.seg, s, sm.d, hw, c.soften, 1.0) * sm.d;
        }
        EXPECT_GT(std::abs(sAt[1] - sAt[0]), 0.01);
        EXPECT_NEAR(uAt[0], uAt[1], 1e-5);
    }
}

TEST(CornerFoldMark, RightAngleJointGivesAlongInsideAndFrame) {
    const Polyline pl = rightAngle();
    const double r = std::sqrt(0.5);
    // Pixel (8, 1) of segment 0, d = 1; the turn bends toward positive d
    CornerFold cf = cornerFoldMark(pl, sampleOn(0, {1, 0}, 1.0), 8.0, 1.0, 3.0);
    EXPECT_NEAR(cf.along, (-2.0 + 1.0) * r, 1e-15);
    EXPECT_EQ(cf.strength, 1.0);
    EXPECT_NEAR(cf.inside, 2.0 / 3.0, 1e-15);
    EXPECT_NEAR(cf.frame.x, r, 1e-15);
    EXPECT_NEAR(cf.frame.y, r, 1e-15);
    EXPECT_NEAR(cf.tanHalf, 1.0, 1e-15);

    // Inside across the tape: 0.5 on the path, 1 at the inner edge, 0 outer
    struct Case {
        double d, inside;
    } cases[] = {{0.0, 0.5}, {3.0, 1.0}, {-3.0, 0.0}, {1.5, 0.75}, {30.0, 1.0}, {-30.0, 0.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(cornerFoldMark(pl, sampleOn(1, {0, 1}, c.d), 10.0, 2.0, 3.0).inside,
                         c.inside)
            << c.d;
    // A left-hand turn mirrors the inner side
    const Polyline left = buildPolyline({{0, 0}, {10, 0}, {10, -10}}, false);
    EXPECT_DOUBLE_EQ(cornerFoldMark(left, sampleOn(0, {1, 0}, -3.0), 9.0, -3.0, 3.0).inside, 1.0);
}

// Which joints are examined, and which one wins.
TEST(CornerFoldMark, NearestSharpJointWinsAndGentleOrClosedOnesAreSkipped) {
    const Polyline open = buildPolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false);
    const Polyline closed = buildPolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true);
    const Polyline gentle = turning({10.0, -11.0}, 10.0);
    const double r = std::sqrt(0.5);
    const double none = 1e9;
    struct Case {
        const char* name;
        const Polyline* pl;
        int32_t seg;
        Vec2 tangent, p;
        double along;
    } cases[] = {
        {"open first segment: end joint only", &open, 0, {1, 0}, {1, 0}, -9.0 * r},
        {"open last segment: start joint only", &open, 2, {-1, 0}, {9, 10}, 1.0 * r},
        {"nearer start joint", &open, 1, {0, 1}, {10, 3}, 3.0 * r},
        {"nearer end joint", &open, 1, {0, 1}, {10, 7}, -3.0 * r},
        {"equal distances keep the start joint", &open, 1, {0, 1}, {10, 5}, 5.0 * r},
        {"closed first segment sees the closing joint", &closed, 0, {1, 0}, {2, 0}, 2.0 * r},
        {"closed last segment sees the closing joint", &closed, 3, {0, -1}, {0, 1}, -1.0 * r},
        {"gentle joints give no mark", &gentle, 1, {1, 0}, {12, 0}, none},
        {"negative segment", &open, -1, {1, 0}, {1, 0}, none},
        {"segment past the end", &open, 3, {1, 0}, {1, 0}, none},
    };
    for (const Case& c : cases) {
        const CornerFold cf =
            cornerFoldMark(*c.pl, sampleOn(c.seg, c.tangent, 0.0), c.p.x, c.p.y, 3.0);
        EXPECT_NEAR(cf.along, c.along, 1e-12) << c.name;
        if (c.along == none) {
            EXPECT_EQ(cf.strength, 0.0) << c.name;
            EXPECT_EQ(cf.inside, 0.0) << c.name;
            EXPECT_EQ(cf.frame.x, 1.0) << c.name;
            EXPECT_EQ(cf.frame.y, 0.0) << c.name;
            EXPECT_EQ(cf.tanHalf, 0.0) << c.name;
        } else {
            EXPECT_EQ(cf.strength, 1.0) << c.name;
            EXPECT_EQ(cf.inside, 0.5) << c.name;
        }
    }
    // Equal distances: the start joint's frame, not the end joint's
    const CornerFold cf = cornerFoldMark(open, sampleOn(1, {0, 1}, 0.0), 10, 5, 3.0);
    EXPECT_NEAR(cf.frame.x, r, 1e-15);
    EXPECT_NEAR(cf.frame.y, -r, 1e-15);
}

TEST(CornerFoldMark, StrengthAndTanHalfFollowTheTurn) {
    struct Case {
        double turnDeg, strength, tanHalf;
    } cases[] = {
        {13, (13 - 12) / 58.0, pm::tan(6.5 * kDeg)},
        {41, 0.5, pm::tan(20.5 * kDeg)},
        {-41, 0.5, pm::tan(20.5 * kDeg)},
        {120, 1.0, pm::tan(60 * kDeg)},
        {170, 1.0, 4.0},
    };
    for (const Case& c : cases) {
        const Polyline pl = turning({c.turnDeg}, 10.0);
        const CornerFold cf = cornerFoldMark(pl, sampleOn(0, pl.segs[0].dir, 0.0), 9, 0, 3.0);
        EXPECT_NEAR(cf.strength, c.strength, 1e-9) << c.turnDeg;
        EXPECT_NEAR(cf.tanHalf, c.tanHalf, 1e-9) << c.turnDeg;
    }
}

// Around 12 degrees a joint is marked exactly when the acos of its turn's
// cosine passes the ramp's start, to the last bit of the direction vectors.
TEST(CornerFoldMark, MarkedExactlyPastTheRampStart) {
    Rng rng(12);
    Uniform offset(-2e-7, 2e-7);
    int marked = 0, unmarked = 0;
    for (int i = 0; i < 20000; ++i) {
        const double turn = kTurnRampStart + offset(rng);
        const Vec2 b{pm::cos(turn), pm::sin(turn)};
        const Polyline pl = buildPolyline({{0, 0}, {10, 0}, Vec2{10, 0} + 10.0 * b}, false);
        const double theta = pm::acos(std::clamp(dot(pl.segs[1].dir, pl.segs[0].dir), -1.0, 1.0));
        const CornerFold cf = cornerFoldMark(pl, sampleOn(0, pl.segs[0].dir, 0.0), 9, 0, 3.0);
        const bool expectMark = theta > kTurnRampStart;
        ASSERT_EQ(cf.along != 1e9, expectMark) << std::hexfloat << turn;
        (expectMark ? marked : unmarked)++;
    }
    EXPECT_GT(marked, 1000);
    EXPECT_GT(unmarked, 1000);
}

TEST(BuildFoldChain, DisabledStraightOrSingleSegmentChainsAreNeutral) {
    const Polyline three = buildPolyline({{0, 0}, {10, 0}, {10, 10}, {20, 10}}, false);
    const Polyline single = buildPolyline({{0, 0}, {10, 0}}, false);
    struct Case {
        const char* name;
        Polyline pl;
        bool enabled;
        double angle;
        size_t n;
    } cases[] = {
        {"disabled", three, false, 10 * kDeg, 3},
        {"no segments", Polyline{}, true, 10 * kDeg, 0},
        {"one segment", single, true, 0.0, 1},
        {"no turn sharper than the angle", three, true, 100 * kDeg, 3},
    };
    for (const Case& c : cases) {
        const FoldChain ch = buildFoldChain(c.pl, c.angle, c.enabled, 0.0);
        ASSERT_EQ(ch.side.size(), c.n) << c.name;
        ASSERT_EQ(ch.sOffset.size(), c.n) << c.name;
        ASSERT_EQ(ch.vOffset.size(), c.n) << c.name;
        for (size_t i = 0; i < c.n; ++i) {
            EXPECT_EQ(ch.side[i], 1.0) << c.name;
            EXPECT_EQ(ch.sOffset[i], 0.0) << c.name;
            EXPECT_EQ(ch.vOffset[i], 0.0) << c.name;
        }
    }
}

// Folds at a right-hand and then a left-hand right angle.
TEST(BuildFoldChain, FoldsMirrorTheAlongCoordinate) {
    const Polyline pl = buildPolyline({{0, 0}, {10, 0}, {10, 10}, {20, 10}}, false);
    struct Case {
        double soften;
        std::vector<double> side, sOff, vOff;
    } cases[] = {
        {0.0, {1, -1, 1}, {0, 20, 20}, {0, -2, 4}},
        {0.5, {1, -1, 1}, {0, 20, 20}, {0, -1, 2}},
        {1.0, {1, -1, 1}, {0, 20, 20}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const FoldChain ch = buildFoldChain(pl, 45 * kDeg, true, c.soften);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(ch.side[i], c.side[i]) << c.soften << " " << i;
            EXPECT_NEAR(ch.sOffset[i], c.sOff[i], 1e-12) << c.soften << " " << i;
            EXPECT_NEAR(ch.vOffset[i], c.vOff[i], 1e-12) << c.soften << " " << i;
        }
    }
    // Only the sharper joint folds when the angle lies between the turns
    const Polyline mixed = turning({30, 80}, 10.0);
    const FoldChain ch = buildFoldChain(mixed, 45 * kDeg, true, 0.0);
    EXPECT_EQ(ch.side[1], 1.0);
    EXPECT_EQ(ch.side[2], -1.0);
    EXPECT_NEAR(ch.sOffset[2], 40.0, 1e-12);
}

// Random polylines, including reversals and repeated points, and random
// (often degenerate) settings.
Polyline randomLine(Rng& rng) {
    UniformInt npts(0, 10), coord(-4, 4), pick(0, 5);
    Uniform u01(0.0, 1.0);
    std::vector<Vec2> pts;
    const int n = npts(rng);
    for (int i = 0; i < n; ++i) {
        if (pick(rng) == 0 && !pts.empty())
            pts.push_back(pts.back());
        else
            pts.push_back({coord(rng) * 7.0 + (pick(rng) == 0 ? u01(rng) : 0.0), coord(rng) * 7.0});
    }
    return buildPolyline(pts, pick(rng) == 0);
}

struct Query {
    int32_t seg;
    double s, v, hw, soften, wf, x, y;
    Vec2 tangent;
};

Query randomQuery(Rng& rng, const Polyline& pl) {
    Uniform u01(0.0, 1.0);
    UniformInt pick(0, 9);
    const double special[] = {0.0, -1.0, 1e-9, 1e9, -1e9, kInf, -kInf, kNaN, 1e300, -0.0};
    auto val = [&](double lo, double hi) {
        return pick(rng) == 0 ? special[pick(rng)] : lo + (hi - lo) * u01(rng);
    };
    Query q;
    const int nseg = static_cast<int>(pl.segs.size());
    q.seg = UniformInt(-2, nseg + 1)(rng);
    q.s = val(-10.0, pl.length + 10.0);
    q.v = val(-40.0, 40.0);
    q.hw = val(0.0, 30.0);
    q.soften = val(0.0, 1.0);
    if (!std::isfinite(q.soften))
        q.soften = 0.5;  // a softening factor is a finite fraction
    q.wf = val(-0.5, 3.0);
    q.x = val(-40.0, 40.0);
    q.y = val(-40.0, 40.0);
    const double a = u01(rng) * 6.283185307179586;
    q.tangent = Vec2{std::cos(a), std::sin(a)};
    if (q.seg >= 0 && q.seg < nseg)
        q.tangent = pl.segs[static_cast<size_t>(q.seg)].dir;
    return q;
}

TEST(Corners, RandomInputsStayInRange) {
    Rng rng(4242);
    int calls = 0;
    for (int line = 0; line < 3000; ++line) {
        const Polyline pl = randomLine(rng);
        const double angle = Uniform(0.0, 3.2)(rng);
        const FoldChain ch = buildFoldChain(pl, angle, true, 0.5);
        ASSERT_EQ(ch.side.size(), pl.segs.size());
        for (size_t i = 1; i < ch.side.size(); ++i) {
            ASSERT_TRUE(ch.side[i] == 1.0 || ch.side[i] == -1.0);
            ASSERT_TRUE(std::isfinite(ch.sOffset[i]) && std::isfinite(ch.vOffset[i]));
        }
        // The first fold mirrors about its own joint, so the chain is continuous there
        for (size_t i = 1; i < ch.side.size(); ++i)
            if (ch.side[i] != ch.side[i - 1]) {
                const double s = pl.points[i].s;
                ASSERT_NEAR(-ch.side[i] * s, ch.side[i] * s + ch.sOffset[i],
                            1e-9 * (1.0 + pl.length));
                break;
            }
        for (int k = 0; k < 100; ++k, ++calls) {
            const Query q = randomQuery(rng, pl);
            const double m = mitreAt(pl, q.seg, q.s, q.v, q.hw, q.soften, q.wf);
            ASSERT_TRUE(std::isfinite(m)) << line << " " << k;
            // Every joint adds at most half its fold increment (|f| <= 8)
            if (q.soften >= 0.0 && q.soften <= 1.0) {
                ASSERT_LE(std::abs(m), 4.0 * static_cast<double>(pl.segs.size()));
            }

            const CornerFold cf =
                cornerFoldMark(pl, sampleOn(q.seg, q.tangent, q.v), q.x, q.y, q.hw);
            ASSERT_TRUE(std::abs(cf.along) < 1e9 || cf.along == 1e9);
            ASSERT_GE(cf.strength, 0.0);
            ASSERT_LE(cf.strength, 1.0);
            ASSERT_GE(cf.inside, 0.0);
            ASSERT_LE(cf.inside, 1.0);
            ASSERT_GE(cf.tanHalf, 0.0);
            ASSERT_LE(cf.tanHalf, 4.0);
            ASSERT_NEAR(len(cf.frame), 1.0, 1e-12);
            if (cf.along == 1e9) {
                ASSERT_EQ(cf.strength, 0.0);
            }
        }
    }
    EXPECT_GE(calls, 300000);
}

}  // namespace
}  // namespace gluvane_test
