// Tests of the straight-strip walk.
#include "Gluvane/model/Noise.h"
#include "Gluvane/model/Polyline.h"
#include "Gluvane/model/Strips.h"
#include "Gluvane/model/util/PortableMath.h"
#include "support/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace gluvane_test {
namespace {

using namespace gluvane;

// Factor that turns degrees into radians; every corner angle in these tests is written in degrees
// and multiplied by it.
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Polyline with every interior point marked as a split point.
Polyline splitAll(const std::vector<Vec2>& pts) {
    // The polyline is open, and the loop marks only indices 1 to size-2, so both end points stay
    // unmarked; with four points, indices 1 and 2 get the mark.
    Polyline pl = buildPolyline(pts, false);
    for (size_t k = 1; k + 1 < pl.points.size(); ++k)
        pl.points[k].splitHere = true;
    return pl;
}

// Fixes the seed at 7 and the tone, angle and offset jitter at zero, so every strip lies exactly
// on the path and its numbers can be compared with EXPECT_EQ; a maxLength of 1e12 leaves chords
// practically unbounded.
std::vector<Strip> plain(const Polyline& pl, double cornerAngle, double halfWidth,
                         double maxLength = 1e12, double jointExt = 0.0, int32_t maxStrips = 256) {
    return buildStrips(pl, cornerAngle, maxLength, jointExt, halfWidth, 7u, 0.0, 0.0, 0.0,
                       maxStrips);
}

// Inputs that give no strips at all.
TEST(BuildStrips, DegenerateInputsGiveNoStrips) {
    // Filled by hand with two default points and one default segment, so it never passes through
    // buildPolyline.
    Polyline zeroLength;  // two coincident points, as if built by hand
    zeroLength.points.resize(2);
    zeroLength.segs.resize(1);
    const Polyline line = buildPolyline({{0, 0}, {50, 0}}, false);
    // Each case pairs a polyline with a strip cap; every one must give an empty vector, and the
    // last two show that a cap of zero or below gives nothing even for a valid 50-long line.
    struct Case {
        const char* name;
        Polyline pl;
        int32_t maxStrips;
    } cases[] = {
        {"empty", Polyline{}, 256},
        {"one point", buildPolyline({{3, 4}}, false), 256},
        {"coincident points", buildPolyline({{3, 4}, {3, 4}, {3, 4}}, false), 256},
        {"zero length", zeroLength, 256},
        {"max strips 0", line, 0},
        {"max strips negative", line, -5},
    };
    // The case name is streamed into the failure message so a failing row can be identified.
    for (const Case& c : cases)
        EXPECT_TRUE(plain(c.pl, 30 * kDeg, 5.0, 1e12, 4.0, c.maxStrips).empty()) << c.name;
}

// Three collinear segments and no split marks, so no point can end the strip and the chord never
// turns.
TEST(BuildStrips, StraightPathIsOneStrip) {
    const Polyline pl = buildPolyline({{0, 0}, {30, 0}, {70, 0}, {100, 0}}, false);
    // A joint extension of 12 is passed but must not show in the length, because it is added only
    // where two strips meet.
    const std::vector<Strip> s = plain(pl, 30 * kDeg, 5.0, 1e12, 12.0);
    ASSERT_EQ(s.size(), 1u);
    const Strip& st = s[0];
    EXPECT_TRUE(st.first);
    EXPECT_TRUE(st.last);
    // Strip number 0 gets id 13, matching the n * 7919 + 13 rule checked in the random test.
    EXPECT_EQ(st.id, 13);
    EXPECT_EQ(st.length, 100.0);  // no extensions at the path's own ends
    EXPECT_EQ(st.s0, 0.0);
    EXPECT_EQ(st.s1, 100.0);
    EXPECT_EQ(st.origin.x, 0.0);
    EXPECT_EQ(st.origin.y, 0.0);
    EXPECT_EQ(st.dir.x, 1.0);
    EXPECT_EQ(st.dir.y, 0.0);
    EXPECT_EQ(st.tone, 1.0);
    // The box reaches 7 past the 0..100 chord on every side with halfWidth 5: x from -7 to 107, y
    // from -7 to 7.
    EXPECT_EQ(st.bboxMin.x, -7.0);
    EXPECT_EQ(st.bboxMin.y, -7.0);
    EXPECT_EQ(st.bboxMax.x, 107.0);
    EXPECT_EQ(st.bboxMax.y, 7.0);
    // A chord that does not turn at all passes even a corner angle of 0
    EXPECT_EQ(plain(pl, 0.0, 5.0).size(), 1u);
}

// Split marks end a strip once its chord is at least 2*halfWidth long; the
// extensions and ids follow the strip number.
TEST(BuildStrips, SplitMarksCutStrips) {
    // xs are points on the x axis with every interior point split-marked by splitAll; s0 and s1
    // list the expected arc ranges of the strips in order.
    struct Case {
        const char* name;
        std::vector<double> xs;
        std::vector<double> s0, s1;
    } cases[] = {
        {"long segments: one strip each", {0, 20, 45, 80}, {0, 20, 45}, {20, 45, 80}},
        {"short segments merge to 2*halfWidth", {0, 4, 8, 12, 30, 45}, {0, 12, 30}, {12, 30, 45}},
        {"short tail stays its own strip", {0, 20, 40, 43}, {0, 20, 40}, {20, 40, 43}},
        {"chord of exactly 2*halfWidth ends at a mark",
         {0, 5, 10, 20, 40},
         {0, 10, 20},
         {10, 20, 40}},
    };
    // With halfWidth 5 a chord must reach 10 before a mark may end it. In the second case, 0 to 4
    // and 0 to 8 are too short and 0 to 12 cuts. In the fourth, 0 to 5 is too short and 0 to 10
    // cuts exactly at 10.
    const double jointExt = 3.0;
    for (const Case& c : cases) {
        std::vector<Vec2> pts;
        for (double x : c.xs)
            pts.push_back({x, 0.0});
        const std::vector<Strip> s = plain(splitAll(pts), 30 * kDeg, 5.0, 1e12, jointExt);
        ASSERT_EQ(s.size(), c.s0.size()) << c.name;
        for (size_t n = 0; n < s.size(); ++n) {
            SCOPED_TRACE(c.name);
            const bool first = n == 0, last = n + 1 == s.size();
            EXPECT_EQ(s[n].s0, c.s0[n]);
            EXPECT_EQ(s[n].s1, c.s1[n]);
            EXPECT_EQ(s[n].first, first);
            EXPECT_EQ(s[n].last, last);
            // Each strip after the first starts jointExt back along its direction; in the first
            // case the second strip starts at 20 - 3 = 17.
            EXPECT_EQ(s[n].origin.x, c.s0[n] - (first ? 0.0 : jointExt));
            // The chord plus one extension for each end that meets another strip; the middle strip
            // 20..45 of the first case is 25 + 3 + 3 = 31.
            EXPECT_EQ(s[n].length,
                      (c.s1[n] - c.s0[n]) + (first ? 0.0 : jointExt) + (last ? 0.0 : jointExt));
        }
        // Ids step by 7919 from 13 with the strip number.
        EXPECT_EQ(s[0].id, 13);
        EXPECT_EQ(s[1].id, 7932);
        EXPECT_EQ(s[2].id, 15851);
    }
}

// Points (0,0), (100,0), (100,100): the chord to the far end swings by 45
// degrees against the first chord.
TEST(BuildStrips, CornerAngleAgainstChord) {
    // The chord grows from (0,0): at (100,0) it points along (1,0), and at (100,100) it points
    // along the diagonal, 45 degrees away. A corner angle under 45 degrees cuts at the corner; a
    // larger one keeps a single diagonal strip.
    const Polyline pl = buildPolyline({{0, 0}, {100, 0}, {100, 100}}, false);
    struct Case {
        double angleDeg;
        size_t strips;
    } cases[] = {{10, 2}, {44.999, 2}, {45.001, 1}, {60, 1}, {179, 1}};
    for (const Case& c : cases) {
        const std::vector<Strip> s = plain(pl, c.angleDeg * kDeg, 5.0, 1e12, 6.0);
        ASSERT_EQ(s.size(), c.strips) << c.angleDeg;
        if (c.strips == 2) {
            // Meet at the corner point, each reaching 6 px past it
            EXPECT_EQ(s[0].s1, 100.0);
            EXPECT_EQ(s[1].s0, 100.0);
            // 100 along the first segment plus the 6 extension past the corner.
            EXPECT_EQ(s[0].length, 106.0);
            EXPECT_EQ(s[1].origin.x, 100.0);
            // The second strip runs along (0,1), so pulling back 6 from (100,0) puts its origin at
            // (100,-6).
            EXPECT_EQ(s[1].origin.y, -6.0);
            EXPECT_EQ(s[1].length, 106.0);
        } else {
            // Along the diagonal to (100, 100)
            EXPECT_NEAR(s[0].dir.x, std::sqrt(0.5), 1e-15);
            EXPECT_NEAR(s[0].dir.y, std::sqrt(0.5), 1e-15);
            EXPECT_NEAR(s[0].length, std::sqrt(20000.0), 1e-12);
            // s1 counts arc length along both segments, 100 + 100, even though the chord itself is
            // only sqrt(20000), about 141.4.
            EXPECT_EQ(s[0].s1, 200.0);
        }
    }
}

// The longest chord ends strips; a single step that is already longer
// still makes one strip.
TEST(BuildStrips, LongestChordBoundsStrips) {
    const Polyline pl = buildPolyline({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {100, 0}}, false);
    // Chords from 0: 10, then 20, which fits, then 30, which is too long, so the strip ends at 20.
    // From 20: 10, then 80, so it ends at 30. The last step, 30 to 100, is 70 on its own and still
    // forms one strip.
    const std::vector<Strip> s = plain(pl, 30 * kDeg, 1.0, 20.0);  // a chord of 20 still fits
    const double s0[] = {0, 20, 30}, s1[] = {20, 30, 100};
    ASSERT_EQ(s.size(), 3u);
    for (size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(s[n].s0, s0[n]);
        EXPECT_EQ(s[n].s1, s1[n]);
        EXPECT_EQ(s[n].length, s1[n] - s0[n]);
    }
}

TEST(BuildStrips, MaxStripsCapsTheWalk) {
    // Four 20-long segments, all split-marked, with halfWidth 5, so each would be its own strip.
    // The cap of 2 stops the walk at 40, and last stays false because the path goes on.
    const Polyline pl = splitAll({{0, 0}, {20, 0}, {40, 0}, {60, 0}, {80, 0}});
    const std::vector<Strip> s = plain(pl, 30 * kDeg, 5.0, 1e12, 0.0, 2);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].s1, 40.0);
    EXPECT_FALSE(s[1].last);
}

// Jitter and tone depend on the seed and the strip number only.
TEST(BuildStrips, JitterAndToneDependOnSeedAndStripNumberOnly) {
    // Three 40-long marked segments with halfWidth 4 give one strip each.
    const Polyline pl = splitAll({{0, 0}, {40, 0}, {80, 0}, {120, 0}});
    const uint32_t seed = 99u;
    const double tv = 0.25, aj = 0.1, oj = 3.0, jointExt = 5.0;
    const std::vector<Strip> s =
        buildStrips(pl, 30 * kDeg, 1e12, jointExt, 4.0, seed, tv, aj, oj, 256);
    ASSERT_EQ(s.size(), 3u);
    for (uint32_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const Strip& st = s[n];
        // Expected angle jitter for strip n. The unjittered direction (1,0) is rotated by it,
        // written out as a rotation so the same pm::cos and pm::sin results must appear bit for
        // bit.
        const double a = aj * hashSigned((seed + 30011u) * kHashMul ^ n);
        EXPECT_EQ(st.dir.x, pm::cos(a) * 1.0 - pm::sin(a) * 0.0);
        EXPECT_EQ(st.dir.y, pm::sin(a) * 1.0 + pm::cos(a) * 0.0);
        EXPECT_EQ(st.tone, 1.0 + tv * hashSigned((seed + 4441u) * kHashMul ^ n));
        // The offset moves the origin along (-dir.y, dir.x), where across > 0
        const Vec2 P{40.0 * n, 0.0};
        const double ext = n == 0 ? 0.0 : jointExt;
        // The jittered origin minus the origin without offset, which is P pulled back by the
        // extension along the jittered direction. Its cross product with dir is the sideways
        // offset, and its dot product, the along-path part, must be zero.
        const Vec2 off = st.origin - (P - ext * st.dir);
        const double want = oj * hashSigned((seed + 40009u) * kHashMul ^ n);
        EXPECT_NEAR(cross(st.dir, off), want, 1e-12);
        EXPECT_NEAR(dot(st.dir, off), 0.0, 1e-12);
    }
    // The written-out key bases agree with the salted ones
    EXPECT_EQ((seed + 30011u) * kHashMul, seed * kHashMul - 781542749u);
    EXPECT_EQ((seed + 4441u) * kHashMul, seed * kHashMul - 1335977391u);
    EXPECT_EQ((seed + 40009u) * kHashMul, seed * kHashMul - 335646271u);
    // A zero jitter leaves direction and origin on the path
    const std::vector<Strip> z =
        buildStrips(pl, 30 * kDeg, 1e12, jointExt, 4.0, seed, 0.0, 0.0, 0.0, 256);
    for (const Strip& st : z) {
        EXPECT_EQ(st.tone, 1.0);
        EXPECT_EQ(st.dir.x, 1.0);
        EXPECT_EQ(st.dir.y, 0.0);
        EXPECT_EQ(st.origin.y, 0.0);
    }
}

// Random open paths, including coincident points, reversals and degenerate
// settings.
struct RandomCase {
    Polyline pl;
    double cornerAngle, maxLength, jointExt, halfWidth, tv, aj, oj;
    uint32_t seed;
    int32_t maxStrips;
};

RandomCase randomCase(Rng& rng) {
    // npts starts at 0, so empty and one-point paths occur; pick gives one-in-six choices
    // throughout.
    UniformInt npts(0, 14), coord(-6, 6), pick(0, 5);
    Uniform u01(0.0, 1.0);
    RandomCase c;
    std::vector<Vec2> pts;
    const int n = npts(rng);
    // One case in six uses a scale of 1e-10, so all points nearly coincide; the rest use 10, 20,
    // ... 60.
    const double scale = pick(rng) == 0 ? 1e-10 : 10.0 * (1 + pick(rng));
    for (int i = 0; i < n; ++i) {
        // Integer grids give exact collinear runs, repeats and reversals
        if (pick(rng) == 0 && !pts.empty())
            pts.push_back(pts.back());
        else
            pts.push_back(
                {coord(rng) * scale + (pick(rng) == 0 ? u01(rng) : 0.0), coord(rng) * scale});
    }
    c.pl = buildPolyline(pts, false);
    for (PolyPoint& p : c.pl.points)
        p.splitHere = pick(rng) < 2;
    const double degenerate[] = {0.0, -1.0, 1e-300, 3.14159, 1e12};
    auto pickVal = [&](double lo, double hi) {
        // One value in six comes from the degenerate list: zero, negative, tiny, near pi, or huge.
        return pick(rng) == 0 ? degenerate[pick(rng) % 5] : lo + (hi - lo) * u01(rng);
    };
    c.cornerAngle = pickVal(0.0, 3.2);
    c.maxLength = pickVal(0.0, 200.0);
    // The abs keeps jointExt, halfWidth and tv non-negative, while cornerAngle, maxLength, aj and
    // oj may come out negative.
    c.jointExt = std::abs(pickVal(0.0, 20.0));
    c.halfWidth = std::abs(pickVal(0.0, 60.0));
    c.tv = std::abs(pickVal(0.0, 1.0));
    c.aj = pickVal(-0.2, 0.2);
    c.oj = pickVal(-10.0, 10.0);
    c.seed = static_cast<uint32_t>(rng.u32());
    // pick 0..5 times 60 minus 30 gives caps of -30, 30, 90, 150, 210 or 270.
    c.maxStrips = static_cast<int32_t>(pick(rng)) * 60 - 30;
    return c;
}

std::vector<Strip> run(const RandomCase& c) {
    return buildStrips(c.pl, c.cornerAngle, c.maxLength, c.jointExt, c.halfWidth, c.seed, c.tv,
                       c.aj, c.oj, c.maxStrips);
}

TEST(BuildStrips, RandomPathsStayInRange) {
    Rng rng(1234);
    size_t total = 0;
    for (int iter = 0; iter < 40000; ++iter) {
        const RandomCase c = randomCase(rng);
        const std::vector<Strip> s = run(c);
        // A negative cap counts as 0, so such cases must give no strips.
        ASSERT_LE(static_cast<int64_t>(s.size()), std::max<int64_t>(c.maxStrips, 0));
        total += s.size();
        for (size_t n = 0; n < s.size(); ++n) {
            const Strip& st = s[n];
            const double v[] = {st.origin.x,  st.origin.y,  st.dir.x,     st.dir.y,
                                st.length,    st.s0,        st.s1,        st.tone,
                                st.bboxMin.x, st.bboxMin.y, st.bboxMax.x, st.bboxMax.y};
            for (double x : v)
                ASSERT_TRUE(std::isfinite(x)) << iter;
            ASSERT_NEAR(len(st.dir), 1.0, 1e-12);
            ASSERT_GE(st.length, 0.0);
            // Tone may move from 1 by at most the tone variation.
            ASSERT_LE(std::abs(st.tone - 1.0), c.tv);
            ASSERT_GE(st.s0, 0.0);
            // Strict, so a zero-length strip must never be produced.
            ASSERT_LT(st.s0, st.s1);
            ASSERT_LE(st.s1, c.pl.length);
            ASSERT_EQ(st.id, static_cast<int32_t>(n * 7919 + 13));
            ASSERT_LE(st.bboxMin.x, st.bboxMax.x);
            ASSERT_LE(st.bboxMin.y, st.bboxMax.y);
            // first is set only on strip 0, and only when that strip starts at arc length 0.
            ASSERT_EQ(st.first, n == 0 && st.s0 == 0.0);
            // Strips are contiguous in arc length and end at the path's end
            if (n > 0) {
                ASSERT_EQ(st.s0, s[n - 1].s1);
            }
            if (st.last) {
                ASSERT_EQ(st.s1, c.pl.length);
            }
        }
        // Only a walk that the cap did not stop must cover the path from arc length 0 to its end.
        if (!s.empty() && static_cast<int64_t>(s.size()) < c.maxStrips) {
            ASSERT_EQ(s.front().s0, 0.0);
            ASSERT_TRUE(s.back().last);
        }
    }
    // Guards against the generator collapsing into mostly empty cases, which would make the checks
    // above pass trivially.
    EXPECT_GT(total, 100000u);
}

}  // namespace
}  // namespace gluvane_test
