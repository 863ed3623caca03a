// Tests of the torn and rough edge profile.
#include "Gluvane/model/EdgeProfile.h"
#include "Gluvane/model/Noise.h"
#include "support/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace gluvane_test {
namespace {

using namespace gluvane;

// A profile with every term off: only tilt and bias remain.
EdgeParams flatParams() {
    EdgeParams p;
    p.amp = 0.0;
    return p;
}

// Exact equality pins every default, and other tests lean on them: flatParams relies on notch,
// tearAmp, fineAmp and saw starting at zero, and the sawtooth fixture's kPitch of 12 matches
// sawPitch.
TEST(EdgeProfile, DefaultsMatchTheTable) {
    const EdgeParams p;
    EXPECT_EQ(p.amp, 8.0);
    EXPECT_EQ(p.scale, 40.0);
    EXPECT_EQ(p.jag, 0.5);
    EXPECT_EQ(p.notch, 0.0);
    EXPECT_EQ(p.bias, 0.0);
    EXPECT_EQ(p.tilt, 0.0);
    EXPECT_EQ(p.tearAmp, 0.0);
    EXPECT_EQ(p.tearScale, 300.0);
    EXPECT_EQ(p.fineAmp, 0.0);
    EXPECT_EQ(p.fineScale, 0.09);
    EXPECT_EQ(p.angular, 0.0);
    EXPECT_EQ(p.octaves, 4);
    EXPECT_EQ(p.saw, 0.0);
    EXPECT_EQ(p.sawPitch, 12.0);
    EXPECT_EQ(p.sawCover, 1.0);
    EXPECT_EQ(p.seedOffset, 0u);
}

TEST(EdgeProfile, WithoutAmplitudeOnlyTiltAndBiasRemain) {
    struct Case {
        double s, tilt, bias;
    };
    // The cases cover zero, negative and large s, and a unit tilt; EXPECT_EQ demands that a flat
    // profile rounds exactly like s * tilt + bias, for example -37.5 * 0.25 + 3.0 = -6.375.
    const Case cases[] = {
        {0.0, 0.0, 0.0}, {-37.5, 0.25, 3.0}, {1e4, -0.01, -2.5}, {12.25, 1.0, 0.0}};
    for (const Case& c : cases) {
        EdgeParams p = flatParams();
        p.tilt = c.tilt;
        p.bias = c.bias;
        EXPECT_EQ(edgeOffset(c.s, p, 77u), c.s * c.tilt + c.bias) << c.s;
    }
}

TEST(EdgeProfile, JagBlendsOctaveAndRidgedNoise) {
    EdgeParams p;
    p.amp = 1.0;
    // With the default scale of 40, t = s / 40, and amp 1 makes the offset equal the noise; jag 0
    // must give plain octave noise on the bare seed, while jag 1 must give ridged noise on the
    // seed salted by 104729, to within 1e-15 for blend rounding.
    for (double s = -500.0; s < 500.0; s += 3.7) {
        const double t = s / p.scale;
        p.jag = 0.0;
        EXPECT_EQ(edgeOffset(s, p, 9u), octaveNoise1(t, 9u, 0.0, 4, 0)) << s;
        p.jag = 1.0;
        EXPECT_NEAR(edgeOffset(s, p, 9u), ridgedNoise1(t, 9u + 104729u, 0.0, 4, 0), 1e-15) << s;
    }
}

TEST(EdgeProfile, OctaveCountBelowTwoGivesOne) {
    struct Case {
        int32_t octaves, effective;
    };
    // Counts past the cap weigh below 2^-64 and are not evaluated
    const Case cases[] = {{std::numeric_limits<int32_t>::min(), 1},
                          {-3, 1},
                          {0, 1},
                          {1, 1},
                          {2, 2},
                          {5, 5},
                          {std::numeric_limits<int32_t>::max(), kEdgeMaxOctaves}};
    // The given count must give offsets bit-identical to the effective count, and the copy with
    // one octave fewer shows that the effective count really adds an octave, so an over-eager
    // clamp would be caught.
    for (const Case& c : cases) {
        EdgeParams given, expected;
        given.octaves = c.octaves;
        expected.octaves = c.effective;
        EdgeParams fewer = expected;
        fewer.octaves = c.effective - 1;
        bool differsFromFewer = false;
        for (double s = -300.0; s < 300.0; s += 1.3) {
            ASSERT_EQ(edgeOffset(s, given, 3u), edgeOffset(s, expected, 3u))
                << c.octaves << " " << s;
            differsFromFewer |= edgeOffset(s, expected, 3u) != edgeOffset(s, fewer, 3u);
        }
        // Only counts from 2 to 16 must differ from one fewer: at 1 the fewer copy holds 0, which
        // the table maps to 1 as well, and the capped count is left out.
        if (c.effective >= 2 && c.effective <= 16) {
            EXPECT_TRUE(differsFromFewer) << c.octaves;
        }
    }
}

// Scale 1 and a single octave put the lattice points at integer s, so angular 1 must make the
// offset linear between neighbours; for example a = 0.2 and b = -0.6 give 0.0 at a quarter step.
TEST(EdgeProfile, AngularGivesStraightLinesBetweenLatticeValues) {
    EdgeParams p;
    p.amp = 1.0;
    p.scale = 1.0;
    p.jag = 0.0;
    p.octaves = 1;
    EdgeParams negative = p;
    negative.angular = -2.0;
    p.angular = 1.0;
    EdgeParams smooth = p;
    smooth.angular = 0.0;
    for (int i = -20; i < 20; ++i) {
        const double a = edgeOffset(i, p, 5u), b = edgeOffset(i + 1, p, 5u);
        EXPECT_NEAR(edgeOffset(i + 0.25, p, 5u), a + 0.25 * (b - a), 1e-12);
        // A negative angular must act exactly like 0, not as an extrapolation past smooth.
        EXPECT_EQ(edgeOffset(i + 0.25, negative, 5u), edgeOffset(i + 0.25, smooth, 5u));
    }
}

// Each case isolates one optional term as the difference with and without it, and checks it
// against a formula with the term's own noise kind, offset and seed salt.
TEST(EdgeProfile, OptionalTermsUseTheirOwnNoiseAndSalt) {
    static constexpr uint32_t seed = 1000u;
    struct Case {
        const char* name;
        EdgeParams with;
        double (*expected)(double s, const EdgeParams& p);  // with minus without
    };
    // Value-initialising leaves each with at its defaults, so amp is 8 and the other optional
    // terms are 0 unless a case sets them.
    Case cases[3] = {};
    cases[0].name = "notch";
    cases[0].with.amp = 2.0;
    cases[0].with.notch = 1.5;
    cases[0].expected = [](double s, const EdgeParams& p) {
        const double m = 0.5 * valueNoise1(0.37 * (s / p.scale) + 13.7, seed + 15485863u, 0) + 0.5;
        return -p.amp * p.notch * m * m * m * m;
    };
    cases[1].name = "fine";
    cases[1].with.amp = 2.0;
    cases[1].with.fineAmp = 0.75;
    cases[1].expected = [](double s, const EdgeParams& p) {
        return p.amp * p.fineAmp *
               ridgedNoise1(s / (p.fineScale * p.scale), seed + 33301u, 0.0, 4, 0);
    };
    // With amp 0, the tear case shows the tear term is not multiplied by amp, unlike the notch and
    // fine terms.
    cases[2].name = "tear without amplitude";
    cases[2].with.amp = 0.0;
    cases[2].with.tearAmp = 6.0;
    cases[2].with.tearScale = 150.0;
    cases[2].expected = [](double s, const EdgeParams& p) {
        return p.tearAmp * valueNoise1(s / p.tearScale + 5.3, seed + 22273u, 0);
    };
    for (const Case& c : cases) {
        EdgeParams without = c.with;
        // Zeroing all three switches is enough because each case turns on only one of them, so
        // diff holds just that term.
        without.notch = without.fineAmp = without.tearAmp = 0.0;
        for (double s = -2000.0; s < 2000.0; s += 7.3) {
            const double diff = edgeOffset(s, c.with, seed) - edgeOffset(s, without, seed);
            ASSERT_NEAR(diff, c.expected(s, c.with), 1e-12) << c.name << " at " << s;
        }
    }
}

// With the default amp of 8, a notch of 2 must never raise the edge beyond rounding, and somewhere
// it must cut deeper than half the full depth of 16, so m^4 exceeds one half there.
TEST(EdgeProfile, NotchesOnlyPullTheEdgeIn) {
    EdgeParams plain, notched;
    notched.notch = 2.0;
    bool deepNotch = false;
    for (double s = 0.0; s < 20000.0; s += 2.1) {
        const double d = edgeOffset(s, notched, 4u) - edgeOffset(s, plain, 4u);
        ASSERT_LE(d, 1e-12);
        deepNotch |= d < -0.5 * notched.amp * notched.notch;
    }
    EXPECT_TRUE(deepNotch);
}

// Member pointers let one loop set any size field together with the amount that switches its term
// on; a zero or negative size must give finite offsets equal to those at its minimum, 0.001 for
// the scales and 0.5 for the saw pitch.
TEST(EdgeProfile, DegenerateSizesActAsTheirMinimum) {
    struct Case {
        double EdgeParams::*size;
        double given, minimum;
        double EdgeParams::*term;  // the amount that switches the sized term on
        double amount;
    };
    const Case cases[] = {{&EdgeParams::scale, 0.0, 0.001, &EdgeParams::amp, 8.0},
                          {&EdgeParams::scale, -5.0, 0.001, &EdgeParams::amp, 8.0},
                          {&EdgeParams::tearScale, 0.0, 0.001, &EdgeParams::tearAmp, 3.0},
                          {&EdgeParams::fineScale, 0.0, 0.001, &EdgeParams::fineAmp, 0.5},
                          {&EdgeParams::sawPitch, 0.0, 0.5, &EdgeParams::saw, 1.0},
                          {&EdgeParams::sawPitch, -3.0, 0.5, &EdgeParams::saw, 0.6}};
    for (const Case& c : cases) {
        EdgeParams given, minimum;
        given.*c.term = minimum.*c.term = c.amount;
        given.*c.size = c.given;
        minimum.*c.size = c.minimum;
        // The fine 0.0137 step over ±50 crosses many lattice cells even at the 0.001 minimum
        // scale.
        for (double s = -50.0; s < 50.0; s += 0.0137) {
            const double v = edgeOffset(s, given, 21u);
            ASSERT_TRUE(std::isfinite(v)) << c.given << " at " << s;
            ASSERT_EQ(v, edgeOffset(s, minimum, 21u)) << c.given << " at " << s;
        }
    }
}

TEST(EdgeProfile, SeedAndSeedOffsetAddUp) {
    EdgeParams offset, plain;
    offset.notch = 1.0;
    offset.saw = 0.5;
    plain.notch = 1.0;
    plain.saw = 0.5;
    // The seed offset is added to the seed modulo 2^32, so notch and saw, which have their own
    // salted hashes, must follow the sum as well.
    offset.seedOffset = 0xfffffff0u;
    int unrelated = 0, n = 0;
    for (double s = -400.0; s < 400.0; s += 0.9, ++n) {
        // 0x20 + 0xfffffff0 wraps to 0x10
        ASSERT_EQ(edgeOffset(s, offset, 0x20u), edgeOffset(s, plain, 0x10u)) << s;
        // Every sample must differ between neighbouring seeds 0x10 and 0x11, so no part of the
        // profile ignores the seed.
        unrelated += edgeOffset(s, plain, 0x10u) != edgeOffset(s, plain, 0x11u);
    }
    EXPECT_EQ(unrelated, n);
}

// Sawtooth with the roughness off: the result is 0.55 * pitch * z.
class EdgeSawtooth : public ::testing::Test {
protected:
    // kHalf is the spacing of the boundary grid, half a tooth pitch.
    static constexpr double kPitch = 12.0;
    static constexpr double kHalf = 6.0;
    static constexpr uint32_t kSeed = 4242u;
    EdgeParams p;
    void SetUp() override {
        p.amp = 0.0;
        p.saw = 1.0;
        p.sawPitch = kPitch;
    }
    // Dividing by 0.55 * pitch gives the tooth shape in units where tip magnitudes lie from 0.1 to
    // 1.7.
    double z(double s) const { return edgeOffset(s, p, kSeed) / (0.55 * kPitch); }
    // Jittered boundary E(b) and tip value V(b) from the cell keys.
    static double boundary(int32_t b) {
        // The key mixes the seed, salt 15013 and kHashMul the way the profile keys its cells; the
        // boundary sits at b * 6, moved by at most ±0.33 half pitches, so hashUnit 0.9 gives (b +
        // 0.264) * 6.
        const uint32_t K = (kSeed + 15013u) * kHashMul;
        return (b + 0.66 * (hashUnit(K ^ static_cast<uint32_t>(b)) - 0.5)) * kHalf;
    }
    static double tip(int32_t b) {
        const uint32_t K = (kSeed + 15013u) * kHashMul;
        const double r = hashUnit(K ^ (static_cast<uint32_t>(b) + 7777u));
        // Odd b, including negatives such as -3 whose remainder is -1, give upward tips and even b
        // downward ones; r squared biases the magnitude 0.1 + 1.6 r² toward small tips.
        return (b % 2 != 0 ? 1.0 : -1.0) * (0.1 + 1.6 * (r * r));
    }
};

TEST_F(EdgeSawtooth, TeethStayWithinTheirBounds) {
    // The bound is 0.55 * 12 * 1.7 = 11.22, and the largest value must pass 90% of it so the bound
    // is tight, not loose.
    const double bound = 0.55 * kPitch * 1.7;
    double largest = 0.0;
    for (double s = -3000.0; s < 3000.0; s += 0.173) {
        const double v = edgeOffset(s, p, kSeed);
        ASSERT_LE(std::abs(v), bound) << s;
        largest = std::max(largest, std::abs(v));
    }
    EXPECT_GT(largest, 0.9 * bound);
}

TEST_F(EdgeSawtooth, TipsAlternateAndHoldBesideTheGridPoints) {
    int earlyBoundaries = 0, lateBoundaries = 0;
    for (int32_t b = -60; b <= 60; ++b) {
        const double E = boundary(b), grid = b * kHalf, V = tip(b);
        EXPECT_EQ(V > 0.0, b % 2 != 0) << b;
        EXPECT_GE(std::abs(V), 0.1);
        EXPECT_LE(std::abs(V), 1.7);
        EXPECT_NEAR(z(E), V, 1e-12) << b;
        // Boundaries within 0.06 of their grid point are skipped because neither the hold nor the
        // flank could be seen clearly there.
        if (E < grid - 0.01 * kHalf) {
            // Held from E(b) up to the grid point, then on segment b's flank
            ++earlyBoundaries;
            EXPECT_NEAR(z(0.5 * (E + grid)), V, 1e-12) << b;
            EXPECT_NEAR(z(grid - 1e-9), V, 1e-12) << b;
            EXPECT_GT(std::abs(z(grid) - V), 1e-4) << b;
        } else if (E > grid + 0.01 * kHalf) {
            // Held from the grid point up to E(b); just below it segment b - 1's flank
            ++lateBoundaries;
            // Exact equality holds here because at and after the grid point the offset is just the
            // held tip times 0.55 * pitch.
            EXPECT_EQ(edgeOffset(grid, p, kSeed), 0.55 * kPitch * V) << b;
            EXPECT_EQ(edgeOffset(0.5 * (E + grid), p, kSeed), 0.55 * kPitch * V) << b;
            EXPECT_GT(std::abs(z(grid - 1e-9) - V), 1e-4) << b;
        }
    }
    // Among the 121 boundaries both orderings must occur more than 10 times, so both branches
    // above really run.
    EXPECT_GT(earlyBoundaries, 10);
    EXPECT_GT(lateBoundaries, 10);
}

// A full saw with cover 1 scales the roughness by 1 - 0.55 = 0.45 and adds the teeth; plain has
// saw 0 and so gives the bare roughness.
TEST_F(EdgeSawtooth, FullTeethScaleTheRoughnessBy045) {
    EdgeParams rough = p, plain;
    rough.amp = plain.amp = 8.0;
    for (double s = -500.0; s < 500.0; s += 0.77)
        ASSERT_NEAR(edgeOffset(s, rough, kSeed),
                    0.45 * edgeOffset(s, plain, kSeed) + edgeOffset(s, p, kSeed), 1e-12)
            << s;
}

// With cover 0 the weight is smoothstep(0.84, 1.16, g) for the slow value noise g, with a period
// of 11 pitches and salt 27644437, so g ≤ 0.84 gives exactly zero, and since g cannot pass 1 the
// weight stays at most 0.5, which halves the bound.
TEST_F(EdgeSawtooth, ZeroCoverageKeepsTeethWhereTheSlowNoiseIsHigh) {
    p.sawCover = 0.0;
    const double bound = 0.5 * 0.55 * kPitch * 1.7;
    int toothed = 0;
    for (double s = 0.0; s < 100000.0; s += 1.1) {
        const double g = 0.5 * valueNoise1(s / (11.0 * kPitch) + 31.7, kSeed + 27644437u, 0) + 0.5;
        const double v = edgeOffset(s, p, kSeed);
        ASSERT_LE(std::abs(v), bound) << s;
        if (g <= 0.84) {
            ASSERT_EQ(v, 0.0) << s;
        }
        // Above 0.9 the weight is positive, so teeth must appear there.
        if (g > 0.9)
            toothed += v != 0.0;
    }
    EXPECT_GT(toothed, 20);
}

// The weight is w = saw * smoothstep(1 - cover - 0.16, 1 - cover + 0.16, g); the teeth scale by w
// and the roughness by 1 - 0.55 w, so at cover 0.5 the fade runs from g = 0.34 to 0.66.
TEST_F(EdgeSawtooth, CoverageMaskFadesTeethAndRoughnessTogether) {
    struct Case {
        double saw, cover;
    };
    // Covers of 1 or more carry no mask
    const Case cases[] = {{1.0, 0.0},   {1.0, 0.3}, {0.6, 0.5}, {1.0, 0.9},
                          {0.8, 0.999}, {1.0, 1.0}, {0.7, 1.5}};
    for (const Case& c : cases) {
        EdgeParams teeth = p, rough, plain;
        teeth.saw = c.saw;
        teeth.sawCover = c.cover;
        rough = teeth;
        rough.amp = plain.amp = 8.0;
        int partial = 0;
        for (double s = 0.0; s < 20000.0; s += 1.3) {
            double w = c.saw;
            if (c.cover < 1.0) {
                const double g =
                    0.5 * valueNoise1(s / (11.0 * kPitch) + 31.7, kSeed + 27644437u, 0) + 0.5;
                w *= smoothstep(1.0 - c.cover - 0.16, 1.0 - c.cover + 0.16, g);
            }
            // partial counts points inside the ramp, and covers strictly between 0 and 1 must give
            // more than 50, so the fade itself gets checked.
            partial += w > 0.0 && w < c.saw;
            const double R = edgeOffset(s, plain, kSeed);
            // Where the weight is zero the sawtooth must vanish exactly, leaving the roughness
            // untouched.
            if (w <= 0.0) {
                ASSERT_EQ(edgeOffset(s, rough, kSeed), R) << c.cover << " at " << s;
                ASSERT_EQ(edgeOffset(s, teeth, kSeed), 0.0) << c.cover << " at " << s;
                continue;
            }
            ASSERT_NEAR(edgeOffset(s, teeth, kSeed), 0.55 * kPitch * z(s) * w, 1e-12)
                << c.cover << " at " << s;
            ASSERT_NEAR(edgeOffset(s, rough, kSeed),
                        R * (1.0 - 0.55 * w) + 0.55 * kPitch * z(s) * w, 1e-12)
                << c.cover << " at " << s;
        }
        if (c.cover > 0.0 && c.cover < 1.0) {
            EXPECT_GT(partial, 50) << c.cover;
        }
    }
}

// Across 300000 random settings, with sizes sometimes forced to 0 or -1 and octave counts to
// extremes, the offset must stay finite and within a bound built from the terms' amplitudes.
TEST(EdgeProfileProperties, FiniteAndBoundedForAnySettings) {
    Rng rng(0x5eed1);
    const double zeros[] = {0.0, -1.0};
    const int32_t odd[] = {0, -4, std::numeric_limits<int32_t>::max(),
                           std::numeric_limits<int32_t>::min()};
    for (int i = 0; i < 300000; ++i) {
        EdgeParams p;
        p.amp = rng.range(-20.0, 40.0);
        p.scale = rng.sometimes(0.1, zeros, rng.range(0.0, 200.0));
        p.jag = rng.range(-0.5, 1.5);
        p.notch = rng.range(-1.0, 3.0);
        p.bias = rng.range(-5.0, 5.0);
        p.tilt = rng.range(-1.0, 1.0);
        p.tearAmp = rng.range(-5.0, 40.0);
        p.tearScale = rng.sometimes(0.1, zeros, rng.range(0.0, 1000.0));
        p.fineAmp = rng.range(-0.5, 1.0);
        p.fineScale = rng.sometimes(0.1, zeros, rng.range(0.0, 0.5));
        p.angular = rng.range(-1.0, 1.0);
        p.octaves = rng.sometimes(0.05, odd, rng.integer(-2, 8));
        p.saw = rng.range(-0.5, 1.5);
        p.sawPitch = rng.sometimes(0.1, zeros, rng.range(0.0, 60.0));
        p.sawCover = rng.range(-0.5, 1.5);
        p.seedOffset = rng.u32();
        const double s = rng.range(-1e5, 1e5);
        const double v = edgeOffset(s, p, rng.u32());

        // |octave and ridged blend| <= 1 + 2|jag|; the sawtooth fades it and adds teeth
        double rough = std::abs(p.amp) * (1.0 + 2.0 * std::abs(p.jag) + std::max(p.notch, 0.0));
        if (p.fineAmp > 0.0)
            rough += std::abs(p.amp) * p.fineAmp;
        if (p.tearAmp > 0.0)
            rough += p.tearAmp;
        double bound = rough;
        // Teeth reach at most 0.55 * pitch * 1.7 * saw with the pitch clamped to 0.5, and the
        // scaled roughness can grow past 1 when saw is above 1 / 0.55; for example amp 10, jag 0.5
        // and notch 1 give rough = 30.
        if (p.saw > 0.0)
            bound = rough * std::max(1.0, std::abs(1.0 - 0.55 * p.saw)) +
                    0.55 * std::max(p.sawPitch, 0.5) * 1.7 * p.saw;
        ASSERT_TRUE(std::isfinite(v)) << i;
        ASSERT_LE(std::abs(v - s * p.tilt - p.bias), bound + 1e-6) << i;
    }
}

}  // namespace
}  // namespace gluvane_test
