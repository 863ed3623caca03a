// Tests of the fibre field along a torn edge.
#include "Gluvane/model/Fibers.h"
#include "Gluvane/model/Noise.h"
#include "Gluvane/model/util/PortableMath.h"
#include "support/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace gluvane_test {
namespace {

using namespace gluvane;

// Exact equality pins the defaults that the spacing sums below rely on: thickness 2.5 and density
// 0.55 give a spacing of 5.909.
TEST(Fibers, DefaultsMatchTheTable) {
    const FiberParams p;
    EXPECT_EQ(p.density, 0.55);
    EXPECT_EQ(p.length, 12.0);
    EXPECT_EQ(p.thickness, 2.5);
    EXPECT_EQ(p.softness, 0.4);
    EXPECT_EQ(p.spread, 0.55);
    EXPECT_EQ(p.curl, 0.45);
    EXPECT_EQ(p.clumping, 0.85);
    EXPECT_EQ(p.clumpScale, 22.0);
    EXPECT_EQ(p.seed, 0u);
}

// Clumping is off so that the zeros come from depth, length or density alone and not from the
// clump mask.
TEST(Fibers, NothingInsideTheTapeOrWithoutLengthOrDensity) {
    struct Case {
        const char* name;
        double depth, length, density;
    };
    const Case cases[] = {{"depth 0", 0.0, 12.0, 1.0},   {"depth -3", -3.0, 12.0, 1.0},
                          {"length 0", 2.0, 0.0, 1.0},   {"length -1", 2.0, -1.0, 1.0},
                          {"density 0", 2.0, 12.0, 0.0}, {"density -0.5", 2.0, 12.0, -0.5}};
    for (const Case& c : cases) {
        FiberParams p;
        p.clumping = 0.0;
        p.length = c.length;
        p.density = c.density;
        for (double u = -200.0; u < 200.0; u += 0.21)
            ASSERT_EQ(fiberField(u, c.depth, p), 0.0) << c.name;
    }
}

// One fibre standing alone: no lean, no clumps, and both neighbouring slots
// empty, so the field near its root is that fibre's alone.
class LoneFiber : public ::testing::Test {
protected:
    FiberParams p;
    double pitch = 0.0;
    double x0 = 0.0;                // root
    double Lf = 0.0;                // length
    double rootHalf = 0.0;          // half-width at the root before tapering
    double lambda = 0.0;            // lean factor: 1 long, 0.35 short
    double lean = 0.0, bend = 0.0;  // signed lean and bend directions

    // This mirrors the per-slot key: the slot index plus 32768, multiplied and added to the seed
    // in uint32 arithmetic, then mixed with kHashMul; the salt picks which draw a slot uses.
    double r(int64_t j, uint32_t salt) const {
        const uint32_t K = (p.seed + (static_cast<uint32_t>(j) + 32768u) * 0x9e3779b1u) * kHashMul;
        return hashUnit(K ^ salt);
    }
    // At the default density a slot holds a fibre when its draw is at most 0.55 + 0.45 * 0.55 =
    // 0.7975.
    bool present(int64_t j) const { return r(j, 1) <= 0.55 + 0.45 * p.density; }

    // Picks the first lone fibre at or after slot 0 for the given thickness.
    void place(double thickness, uint32_t seed) {
        p.thickness = thickness;
        p.seed = seed;
        // No spread, curl or clumping, so the fibre stands upright at x0 and no clump can drop it.
        p.spread = 0.0;
        p.curl = 0.0;
        p.clumping = 0.0;
        // For thickness 4 at the default density the spacing is 1.3 * 4 / 0.55 = 9.4545.
        pitch = 1.3 * thickness / p.density;
        for (int64_t j = 0; j < 100000; ++j) {
            // Both neighbours must be empty so that no fibre from an adjacent slot overlaps the
            // chosen one.
            if (!present(j) || present(j - 1) || present(j + 1))
                continue;
            // At the default density a fibre is long with chance 0.02 + 0.18 * 0.3025 = 0.07445.
            const bool isLong = r(j, 17) < 0.02 + 0.18 * (p.density * p.density);
            x0 = (static_cast<double>(j) + r(j, 3)) * pitch;
            // Long fibres take 0.65 to 1.0 of length, and short ones 0.07 to 0.23.
            Lf = isLong ? p.length * (0.65 + 0.35 * r(j, 5)) : p.length * (0.07 + 0.16 * r(j, 5));
            rootHalf = 0.5 * thickness * (0.55 + 0.9 * r(j, 13));
            lambda = isLong ? 1.0 : 0.35;
            lean = 2.0 * r(j, 7) - 1.0;
            bend = 2.0 * r(j, 11) - 1.0;
            return;
        }
        FAIL() << "no lone fibre";
    }
    // The half-width tapers as (1 - depth / Lf)^0.7, reaching 0 at the tip.
    double halfWidthAt(double depth) const { return rootHalf * pm::pow(1.0 - depth / Lf, 0.7); }
};

TEST_F(LoneFiber, TapersToItsTipAndThinsBelowThreeQuarterPixel) {
    struct Case {
        double thickness, q, halfWidth;  // a half-width above 0 picks the depth instead of q
    };
    const Case cases[] = {{4.0, 0.05, 0.0}, {4.0, 0.3, 0.0},  {4.0, 0.6, 0.0}, {4.0, 0.95, 0.0},
                          {4.0, 0.0, 0.76}, {4.0, 0.0, 0.74}, {1.0, 0.1, 0.0}, {1.0, 0.5, 0.0}};
    for (const Case& c : cases) {
        place(c.thickness, 17u);
        // A half-width case inverts the taper to find the depth where the width is exactly 0.76 or
        // 0.74, just either side of the 0.75 threshold.
        const double q = c.halfWidth > 0.0 ? 1.0 - pm::pow(c.halfWidth / rootHalf, 1.0 / 0.7) : c.q;
        const double depth = q * Lf;
        const double w = halfWidthAt(depth);
        // Below a half-width of 0.75 the fibre is drawn 0.75 wide and fainter, so w = 0.6 gives
        // coverage 0.8.
        if (w >= 0.75) {
            // Full coverage on the centre line, none past the tapered side
            EXPECT_EQ(fiberField(x0, depth, p), 1.0) << c.thickness << " " << q;
            EXPECT_GT(fiberField(x0 + 0.98 * w, depth, p), 0.0);
            EXPECT_EQ(fiberField(x0 + 1.02 * w, depth, p), 0.0);
            EXPECT_EQ(fiberField(x0 - 1.02 * w, depth, p), 0.0);
        } else {
            // Drawn 0.75 wide at coverage w / 0.75
            EXPECT_DOUBLE_EQ(fiberField(x0, depth, p), w / 0.75) << c.thickness << " " << q;
            EXPECT_GT(fiberField(x0 + 0.749, depth, p), 0.0);
            EXPECT_EQ(fiberField(x0 + 0.751, depth, p), 0.0);
            EXPECT_EQ(fiberField(x0 - 0.751, depth, p), 0.0);
        }
    }
}

TEST_F(LoneFiber, DroppedWhereTheClumpNoiseIsBelowTheThreshold) {
    place(3.0, 23u);
    // g repeats the clump value at the root, and the fibre survives while g ≥ 0.85 * clumping, so
    // a clumping just below g / 0.85 keeps it and one just above drops it.
    const double g = 0.5 * valueNoise1(x0 / (p.clumpScale * pitch), p.seed + 6421u, 0) + 0.5;
    const double depth = 0.2 * Lf;
    p.clumping = (g - 1e-9) / 0.85;
    EXPECT_GT(fiberField(x0, depth, p), 0.0);
    p.clumping = (g + 1e-9) / 0.85;
    EXPECT_EQ(fiberField(x0, depth, p), 0.0);
}

TEST_F(LoneFiber, LeansAndBendsWithDepth) {
    struct Case {
        double spread, curl, q;
    };
    const Case cases[] = {{0.55, 0.0, 0.3}, {0.0, 0.45, 0.3}, {0.55, 0.45, 0.1}, {1.5, 0.8, 0.4}};
    for (uint32_t seed : {3u, 8u}) {
        for (const Case& c : cases) {
            place(4.0, seed);
            p.spread = c.spread;
            p.curl = c.curl;
            p.softness = 1.0;  // full coverage on the centre line only
            const double depth = c.q * Lf;
            const double w = halfWidthAt(depth);
            ASSERT_GE(w, 0.75);
            // The lean grows linearly with depth and the bend with depth times q, so the centre
            // line curves; short fibres move 0.35 as far as long ones.
            const double xc =
                x0 + lean * c.spread * lambda * depth + bend * c.curl * 2.4 * lambda * depth * c.q;
            EXPECT_NEAR(fiberField(xc, depth, p), 1.0, 1e-9)
                << seed << " " << c.spread << " " << c.curl;
            // Once the centre has moved more than 2w from the root, another fibre could explain
            // the coverage, so a clumping whose threshold 0.85 * clumping exceeds 1 drops every
            // fibre and shows the coverage came from this one.
            if (std::abs(xc - x0) > 2.0 * w) {
                p.clumping =
                    1.0 / 0.85 + 0.01;  // no fibre at all: the lean did not come from elsewhere
                EXPECT_EQ(fiberField(xc, depth, p), 0.0);
            }
        }
    }
}

TEST_F(LoneFiber, CoversOnlyDepthsBelowItsLength) {
    place(3.0, 5u);
    // The depth test is strict, so coverage stops exactly at Lf.
    EXPECT_GT(fiberField(x0, 0.999 * Lf, p), 0.0);
    EXPECT_EQ(fiberField(x0, Lf, p), 0.0);
    EXPECT_EQ(fiberField(x0, 1.01 * Lf, p), 0.0);
}

TEST_F(LoneFiber, SoftnessShapesTheSides) {
    struct Case {
        double softness, x, expected;  // x: 1 on the centre line, 0 at the side
    };
    // Coverage is smoothstep(0, 0.15 + 0.85 * softness, x): at softness 0, x = 0.075 is halfway up
    // the 0.15 ramp and gives 0.5; at softness 1, x = 0.25 gives 3t² - 2t³ = 0.15625.
    const Case cases[] = {{0.0, 0.15, 1.0}, {0.0, 0.075, 0.5},    {0.0, 0.5, 1.0},
                          {1.0, 0.5, 0.5},  {1.0, 0.25, 0.15625}, {0.4, 0.245, 0.5}};
    place(4.0, 99u);
    const double depth = 0.1 * Lf;
    const double w = halfWidthAt(depth);
    ASSERT_GE(w, 0.75);
    for (const Case& c : cases) {
        p.softness = c.softness;
        EXPECT_NEAR(fiberField(x0 + (1.0 - c.x) * w, depth, p), c.expected, 1e-9)
            << c.softness << " " << c.x;
        EXPECT_NEAR(fiberField(x0 - (1.0 - c.x) * w, depth, p), c.expected, 1e-9)
            << c.softness << " " << c.x;
    }
}

// More clumping may only take fibres away, never add them, and beyond 1 / 0.85 nothing is left.
TEST(Fibers, ClumpingOnlyRemovesFibres) {
    FiberParams none, loose, tight, bare;
    none.clumping = 0.0;
    loose.clumping = 0.4;
    tight.clumping = 0.9;
    bare.clumping = 1.0 / 0.85 + 0.01;
    bool removed = false;
    for (double u = -500.0; u < 500.0; u += 0.23) {
        for (double depth : {0.5, 2.0, 6.0}) {
            const double a = fiberField(u, depth, none), b = fiberField(u, depth, loose);
            const double c = fiberField(u, depth, tight);
            ASSERT_GE(a, b);
            ASSERT_GE(b, c);
            ASSERT_EQ(fiberField(u, depth, bare), 0.0);
            removed |= c < a;
        }
    }
    EXPECT_TRUE(removed);
}

TEST(Fibers, ExtremeLeanStaysInRangeAndNegativeReachDrawsNothing) {
    // A huge spread leans fibres far past the 27-spacing reach
    FiberParams p;
    // Leans of this size drive the reach to its cap, but the value must still lie in [0, 1].
    p.spread = 1e6;
    p.curl = 1e6;
    p.clumping = 0.0;
    for (double u = -100.0; u < 100.0; u += 0.7) {
        const double v = fiberField(u, 3.0, p);
        ASSERT_GE(v, 0.0);
        ASSERT_LE(v, 1.0);
    }
    // Spread and curl far enough negative leave no reach at all
    p.spread = -50.0;
    p.curl = 0.0;
    for (double u = -100.0; u < 100.0; u += 0.7)
        ASSERT_EQ(fiberField(u, 3.0, p), 0.0);
}

// The coverage that the fibre of slot j alone gives at (u, depth), written out
// step by step.
double slotCoverage(int64_t j, double u, double depth, const FiberParams& p) {
    // The thickness is floored at 0.05 before the spacing is derived.
    const double T = std::max(p.thickness, 0.05);
    const double pitch = 1.3 * T / p.density;
    const uint32_t K = (p.seed + (static_cast<uint32_t>(j) + 32768u) * 0x9e3779b1u) * kHashMul;
    auto r = [K](uint32_t salt) { return hashUnit(K ^ salt); };
    if (!(r(1) <= 0.55 + 0.45 * p.density))
        return 0.0;
    const double x0 = (static_cast<double>(j) + r(3)) * pitch;
    const double g =
        0.5 * valueNoise1(x0 / (std::max(p.clumpScale, 0.5) * pitch), p.seed + 6421u, 0) + 0.5;
    if (g < 0.85 * p.clumping)
        return 0.0;
    const bool isLong = r(17) < 0.02 + 0.18 * (p.density * p.density);
    const double Lf = isLong ? p.length * (0.65 + 0.35 * r(5)) : p.length * (0.07 + 0.16 * r(5));
    if (depth >= Lf)
        return 0.0;
    const double q = depth / Lf;
    const double w = 0.5 * T * (0.55 + 0.9 * r(13)) * pm::pow(1.0 - q, 0.7);
    // Widths of at most 1e-5 near the tip draw nothing.
    if (w <= 1e-5)
        return 0.0;
    const double lambda = isLong ? 1.0 : 0.35;
    const double xc = x0 + hashSigned(K ^ 7u) * p.spread * lambda * depth +
                      hashSigned(K ^ 11u) * p.curl * 2.4 * lambda * depth * q;
    const double e = std::abs(u - xc);
    // Thin fibres are widened to 0.75 and faded by w / 0.75.
    const double half = w < 0.75 ? 0.75 : w, f = w < 0.75 ? w / 0.75 : 1.0;
    if (e >= half)
        return 0.0;
    return f * smoothstep(0.0, 0.15 + 0.85 * p.softness, 1.0 - e / half);
}

// The field is the largest coverage of the slots within l + 1 of the point's
// own slot, with the reach l = min(27, trunc((spread + curl) * length /
// spacing)), and nothing at all when l < -1. The outermost slots of that range
// do draw, and where the cap cuts the reach, fibres from further away would.
TEST(Fibers, DrawsTheSlotsWithinReachOnly) {
    struct Case {
        const char* name;
        double spread, curl, length;
        int64_t reach;        // expected l; below -1 nothing is drawn
        bool outermostDraws;  // slots l + 1 away often give the largest coverage
        bool capped;          // (spread + curl) * length / spacing well above 27
    };
    // Default thickness and density: spacing 1.3 * 2.5 / 0.55 = 5.909
    const Case cases[] = {{"defaults", 0.55, 0.45, 12.0, 2, false, false},
                          {"upright", 0.0, 0.0, 12.0, 0, true, false},
                          {"reach capped", 5.0, 3.0, 100.0, 27, false, true},
                          {"reach 27 uncapped", 1.0, 0.0, 165.0, 27, false, false},
                          {"trunc toward zero", -0.1, 0.0, 12.0, 0, true, false},
                          {"negative reach -1", -0.2, 0.0, 40.0, -1, true, false},
                          {"negative reach -2", -0.3, 0.0, 40.0, -2, false, false}};
    // The table's reaches follow trunc((spread + curl) * length / 5.909): 1 * 12 gives 2.03 and so
    // 2, 8 * 100 gives 135 and is capped at 27, 165 gives 27.92 and so 27, -1.2 gives 0, -8 gives
    // -1, and -12 gives -2.
    Rng rng(0xf1b2);
    for (const Case& c : cases) {
        FiberParams p;
        p.spread = c.spread;
        p.curl = c.curl;
        p.length = c.length;
        // A light clumping thins the fibres, so the largest coverage often falls to a distant
        // slot.
        p.clumping = 0.3;
        p.seed = 4099u;
        const double pitch = 1.3 * p.thickness / p.density;
        int beyondReach = 0, outermost = 0;
        for (int i = 0; i < 20000; ++i) {
            const double u = rng.range(-3000.0, 3000.0), depth = rng.range(0.01, c.length);
            const double v = fiberField(u, depth, p);
            if (c.reach < -1) {
                ASSERT_EQ(v, 0.0) << c.name;
                continue;
            }
            const int64_t slot = static_cast<int64_t>(std::floor(u / pitch));
            double inner = 0.0, inside = 0.0, outside = 0.0;
            // The scan runs 40 slots past the reach to find fibres that would cover the point if
            // the reach were larger.
            for (int64_t j = slot - c.reach - 40; j <= slot + c.reach + 40; ++j) {
                const double cov = slotCoverage(j, u, depth, p);
                const int64_t away = std::abs(j - slot);
                if (away <= c.reach)
                    inner = std::max(inner, cov);
                if (away <= c.reach + 1) {
                    inside = std::max(inside, cov);
                } else {
                    outside = std::max(outside, cov);
                }
            }
            // The field must equal exactly the largest coverage among the slots within reach + 1.
            ASSERT_EQ(v, inside) << c.name << " at " << u << ", " << depth;
            // This counts points where only the slots reach + 1 away give the largest value,
            // showing that those outermost slots draw.
            outermost += inside > inner;
            // This counts points where fibres beyond the reach would cover more, which the capped
            // case must show.
            beyondReach += outside > inside;
        }
        if (c.outermostDraws) {
            EXPECT_GT(outermost, 20) << c.name;
        }
        if (c.capped) {
            EXPECT_GT(beyondReach, 20) << c.name;
        }
    }
}

// Random settings, including sizes of 0, -1 and 1e-9 and depths outside the fibres, must give
// finite values in [0, 1].
TEST(FibersProperties, InRangeForAnySettings) {
    Rng rng(0xf1b3e);
    const double zeros[] = {0.0, -1.0, 1e-9};
    for (int i = 0; i < 200000; ++i) {
        FiberParams p;
        p.density = rng.sometimes(0.1, zeros, rng.range(-0.2, 3.0));
        p.length = rng.sometimes(0.1, zeros, rng.range(-2.0, 60.0));
        p.thickness = rng.sometimes(0.1, zeros, rng.range(-1.0, 10.0));
        p.softness = rng.range(-1.0, 2.0);
        p.spread = rng.range(-1.0, 3.0);
        p.curl = rng.range(-1.0, 3.0);
        p.clumping = rng.range(-0.5, 1.5);
        p.clumpScale = rng.sometimes(0.1, zeros, rng.range(-1.0, 60.0));
        p.seed = rng.u32();
        const double v = fiberField(rng.range(-1e4, 1e4), rng.range(-2.0, 60.0), p);
        ASSERT_TRUE(std::isfinite(v)) << i;
        ASSERT_GE(v, 0.0) << i;
        ASSERT_LE(v, 1.0) << i;
    }
}

}  // namespace
}  // namespace gluvane_test
