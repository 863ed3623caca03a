// Tests of the hash, the value-noise family and fitPeriod.
#include "Gluvane/model/Noise.h"

#include <gtest/gtest.h>

#include <vector>

namespace gluvane_test {
namespace {

using namespace gluvane;

// Reference values from an independent implementation of the 32-bit hash.
TEST(NoiseHash, WangHashKnownValues) {
    struct Case {
        uint32_t key;
        uint32_t hash;
    };
    const Case cases[] = {
        {0x00000000u, 3232319850u}, {0x00000001u, 663891101u},  {0x0000003du, 0u},
        {0xdeadbeefu, 1462664237u}, {0xffffffffu, 1895078355u}, {0x4cde4aecu, 0xffffffffu},
    };
    // The hash must match the reference table exactly, so any change to its constants or steps
    // shows up here.
    for (const Case& c : cases)
        EXPECT_EQ(wangHash(c.key), c.hash) << std::hex << c.key;
}

TEST(NoiseHash, UnitAndSignedReachBothEnds) {
    // 0x3d hashes to 0 and 0x4cde4aec to 0xffffffff (found by inverting the hash)
    EXPECT_EQ(hashUnit(0x3du), 0.0);
    EXPECT_EQ(hashUnit(0x4cde4aecu), 1.0);
    EXPECT_EQ(hashSigned(0x3du), -1.0);
    EXPECT_EQ(hashSigned(0x4cde4aecu), 1.0);
    for (uint32_t k = 0; k < 100000; k += 7) {
        // Multiplying by an odd constant spreads the 14,286 sampled keys across the whole 32-bit
        // range.
        double u = hashUnit(k * 2654435761u);
        ASSERT_GE(u, 0.0);
        ASSERT_LE(u, 1.0);
    }
}

TEST(NoiseSmoothstep, HardStepWhenEdgesMeetElseHermiteRamp) {
    struct Case {
        double e0, e1, x, expected;
    };
    // Equal edges give a hard step, where x at the edge already counts as 1. Reversed edges also
    // step: -0.2 gives 0 and 0 gives 1. Otherwise the Hermite ramp applies: for edges 0 and 4 at x
    // = 1, t = 0.25 and 3t² - 2t³ = 0.1875 - 0.03125 = 0.15625.
    const Case cases[] = {
        {0.5, 0.5, 0.5, 1.0},     {0.5, 0.5, 0.4999, 0.0}, {1.0, 0.0, -0.2, 0.0},
        {1.0, 0.0, 0.0, 1.0},     {0.0, 2.0, -1.0, 0.0},   {0.0, 2.0, 0.0, 0.0},
        {0.0, 2.0, 1.0, 0.5},     {0.0, 2.0, 2.0, 1.0},    {0.0, 2.0, 3.0, 1.0},
        {0.0, 4.0, 1.0, 0.15625},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(smoothstep(c.e0, c.e1, c.x), c.expected)
            << c.e0 << " " << c.e1 << " " << c.x;
}

TEST(NoiseValue, LatticeValuesAndNegativeCells) {
    const uint32_t seed = 1234u;
    const uint32_t S = seed * kHashMul;
    // At integer coordinates the noise is the corner value itself
    for (int32_t i : {-7, -1, 0, 1, 42}) {
        // A 1D corner value is 2 · hashUnit(seed · kHashMul ^ i) - 1.
        EXPECT_EQ(valueNoise1(i, seed, 0), 2.0 * hashUnit(S ^ static_cast<uint32_t>(i)) - 1.0);
        // In 2D, the row is mixed with the seed first, and the column is xored in last.
        uint32_t R0 = ((static_cast<uint32_t>(i + 3) * 0x85ebca6bu) ^ seed) * kHashMul;
        EXPECT_EQ(valueNoise2(i, i + 3, seed, 0),
                  2.0 * hashUnit(R0 ^ static_cast<uint32_t>(i)) - 1.0);
    }
    // -0.25 lies in cell -1 at t = 0.75 (floor, not truncation)
    double a = hashUnit(S ^ 0xffffffffu), b = hashUnit(S ^ 0u);
    // -0.25 floors into cell -1, whose corner -1 becomes 0xffffffff as an unsigned value. The fade
    // 3t² - 2t³ at t = 0.75 is 0.5625 · 1.5 = 0.84375.
    double fade = 0.75 * 0.75 * (3.0 - 1.5);
    EXPECT_DOUBLE_EQ(valueNoise1(-0.25, seed, 0), 2.0 * (a + (b - a) * fade) - 1.0);
    // Linearity 1 interpolates linearly within a cell
    EXPECT_DOUBLE_EQ(octaveNoise1(-0.25, seed, 1.0, 1, 0), 2.0 * (a + (b - a) * 0.75) - 1.0);
}

TEST(NoiseOctaves, SumsOfSingleOctaves) {
    const uint32_t seed = 99u;
    for (double x : {-13.3, -0.5, 0.0, 0.37, 5.9, 1000.01}) {
        double n[4];
        for (int k = 0; k < 4; ++k)
            n[k] = valueNoise1(std::ldexp(x, k), seed + 7919u * k, 5 << k);
        double sum3 = 0.0;
        sum3 += 1.0 * n[0];
        sum3 += 0.5 * n[1];
        sum3 += 0.25 * n[2];
        EXPECT_DOUBLE_EQ(octaveNoise1(x, seed, 0.0, 3, 5), sum3 / 1.75);

        // Ridged: 1 - |n| per octave (own seed step), squared at linearity 0
        double ridged = 0.0;
        for (int k = 0; k < 4; ++k) {
            double r = 1.0 - std::abs(valueNoise1(std::ldexp(x, k), seed + 6271u * k, 0));
            // 2r² - 1 maps the squared ridge from 0..1 to -1..1. The four weights sum to 1 + 0.5 +
            // 0.25 + 0.125 = 1.875.
            ridged += std::ldexp(1.0, -k) * (2.0 * r * r - 1.0);
        }
        EXPECT_NEAR(ridgedNoise1(x, seed, 0.0, 4, 0), ridged / 1.875, 1e-15);

        double n2 = 0.0;
        for (int k = 0; k < 3; ++k)
            n2 += std::ldexp(1.0, -k) *
                  valueNoise2(std::ldexp(x, k), std::ldexp(x * 0.7, k), seed + 4159u * k, 3 << k);
        // The 2D octaves use seed step 4159, which is the step that threeOctaves in the grime
        // tests repeats.
        EXPECT_NEAR(octaveNoise2(x, x * 0.7, seed, 3, 3), n2 / 1.75, 1e-15);
    }
    // Zero, negative and INT32_MIN octave counts must give exactly 0, with no division by a zero
    // total weight.
    for (int32_t octaves : {0, -1, INT32_MIN}) {
        EXPECT_EQ(octaveNoise1(0.3, seed, 0.5, octaves, 0), 0.0);
        EXPECT_EQ(ridgedNoise1(0.3, seed, 0.5, octaves, 0), 0.0);
        EXPECT_EQ(octaveNoise2(0.3, 0.6, seed, octaves, 0), 0.0);
    }
}

TEST(NoisePeriod, EveryNoiseWrapsInXIncludingNegative) {
    // Dyadic coordinates keep x + p exact, so wrapped values must be identical
    for (int32_t p : {1, 3, 7, 90, 10000000}) {
        for (int step = -400; step <= 400; ++step) {
            // Negative steps give a negative step % 3, so the tiny dyadic offset takes both signs.
            double x = step / 16.0 + (step % 3) / 1024.0;
            double y = step / 32.0;
            SCOPED_TRACE(::testing::Message() << "p " << p << " x " << x);
            ASSERT_EQ(valueNoise1(x + p, 5u, p), valueNoise1(x, 5u, p));
            ASSERT_EQ(valueNoise2(x + p, y, 5u, p), valueNoise2(x, y, 5u, p));
            ASSERT_EQ(octaveNoise1(x + p, 5u, 0.3, 4, p), octaveNoise1(x, 5u, 0.3, 4, p));
            ASSERT_EQ(ridgedNoise1(x + p, 5u, 0.3, 4, p), ridgedNoise1(x, 5u, 0.3, 4, p));
            ASSERT_EQ(octaveNoise2(x + p, y, 5u, 3, p), octaveNoise2(x, y, 5u, 3, p));
        }
    }
    // Without a period nothing repeats, and rows never wrap
    int differ1 = 0, differY = 0;
    for (int step = -50; step < 50; ++step) {
        double x = step / 8.0;
        differ1 += valueNoise1(x + 7, 5u, 0) != valueNoise1(x, 5u, 0);
        // Period 7 wraps x only, so shifting y by 7 must still change most values.
        differY += valueNoise2(x, x + 7, 5u, 7) != valueNoise2(x, x, 5u, 7);
    }
    EXPECT_GT(differ1, 80);
    EXPECT_GT(differY, 80);
}

TEST(NoisePeriod, OutOfRangeInputsStayDefined) {
    // Cell indices beyond int32 saturate; periods * 2^k beyond int32 stop wrapping
    for (double x : {-1e300, -3e9, 3e9, 1e300}) {
        EXPECT_LE(std::abs(valueNoise1(x, 1u, 7)), 1.0);
        EXPECT_LE(std::abs(valueNoise2(x, -x, 1u, 7)), 1.0);
    }
    // period * 2^k leaves the int32 range after a few octaves: still in range
    for (double x : {-1e6, -3.5, 0.25, 7e6}) {
        // 10,000,000 · 2^k passes INT32_MAX from k = 8, so octaves 8 to 11 of these 12 run with no
        // period.
        double v = octaveNoise1(x, 1u, 0.2, 12, 10000000);
        EXPECT_GE(v, -1.0);
        EXPECT_LE(v, 1.0);
        v = octaveNoise2(x, x, 1u, 12, INT32_MAX);
        EXPECT_GE(v, -1.0);
        EXPECT_LE(v, 1.0);
    }
}

TEST(NoiseRange, StaysWithinMinusOneToOne) {
    for (int i = 0; i < 20000; ++i) {
        double x = (i - 10000) * 0.0137;
        for (double v : {valueNoise1(x, 3u, 0), valueNoise2(x, -x * 1.3, 3u, 0),
                         octaveNoise1(x, 3u, 0.7, 5, 0), ridgedNoise1(x, 3u, 0.7, 5, 0),
                         ridgedNoise1(x, 3u, 0.0, 3, 0), octaveNoise2(x, x, 3u, 4, 0)}) {
            ASSERT_GE(v, -1.0);
            ASSERT_LE(v, 1.0);
        }
    }
}

TEST(NoiseFitPeriod, CellSnapsToAWholeNumberPerWrap) {
    struct Case {
        double wrap, cell, cellOut;
        int32_t period;
    };
    // Wrap 1000 with cell 90 gives 11.1, rounded to 11 cells of 90.9. Wrap 100 with cell 300 gives
    // 0.33, raised to at least 1 cell of 100. A zero cell, a wrap of 1e-6 or less, or more than
    // 1e7 cells leaves the cell as given with period 0. Exactly 1e7 cells still wraps.
    const Case cases[] = {
        {0.0, 90.0, 90.0, 0},
        {1e-6, 90.0, 90.0, 0},
        {1000.0, 90.0, 1000.0 / 11.0, 11},
        {100.0, 300.0, 100.0, 1},
        {1000.0, 0.0, 0.0, 0},
        {10000000.5, 1.0, 1.0, 0},  // 10,000,000.5 rounds to 10,000,001 cells
        {10000000.4, 1.0, 1.00000004, 10000000},
        {1e300, 1.0, 1.0, 0},
    };
    for (const Case& c : cases) {
        PeriodFit f = fitPeriod(c.wrap, c.cell);
        EXPECT_DOUBLE_EQ(f.cell, c.cellOut) << c.wrap << " " << c.cell;
        EXPECT_EQ(f.period, c.period) << c.wrap << " " << c.cell;
    }
}

TEST(NoiseFitPeriod, FrequencySnapsToAWholeNumberPerWrap) {
    struct Case {
        double wrap, freq, freqOut;
        int32_t period;
    };
    // Frequency 1/90 over wrap 1000 gives 11.1, rounded to 11, which is frequency 0.011. A zero or
    // negative frequency is returned unchanged with period 0.
    const Case cases[] = {
        {0.0, 0.2, 0.2, 0},    {1000.0, 1.0 / 90.0, 0.011, 11}, {100.0, 1.0 / 300.0, 0.01, 1},
        {1000.0, 0.0, 0.0, 0}, {1000.0, -0.5, -0.5, 0},         {10000000.5, 1.0, 1.0, 0},
    };
    for (const Case& c : cases) {
        FreqFit f = fitPeriodFreq(c.wrap, c.freq);
        EXPECT_DOUBLE_EQ(f.freq, c.freqOut) << c.wrap << " " << c.freq;
        EXPECT_EQ(f.period, c.period) << c.wrap << " " << c.freq;
    }
    // A snapped frequency makes the noise tile the wrap length exactly
    FreqFit f = fitPeriodFreq(1000.0, 0.035);
    for (double u : {-250.0, 0.0, 3.5, 640.25})
        EXPECT_NEAR(valueNoise1(f.freq * (u + 1000.0), 8u, f.period),
                    valueNoise1(f.freq * u, 8u, f.period), 1e-9);
}

}  // namespace
}  // namespace gluvane_test
