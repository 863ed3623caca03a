// Tests of the grime masks: dirt, scuff, specks, lint and smear.
#include "Gluvane/model/Grime.h"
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

// A grime field with its size, seed and wrap as arguments.
using Field = double (*)(double x, double y, double size, uint32_t seed, double wrap);

// Each wrapper fixes a layer's other settings (amount, density or t) so that it fits Field,
// leaving only size, seed and wrap to vary.
double dirt(double x, double y, double size, uint32_t seed, double wrap) {
    return grungeField(x, y, size, 0.5, seed, 0, wrap);
}
double scuff(double x, double y, double size, uint32_t seed, double wrap) {
    return grungeField(x, y, size, 0.6, seed, 1, wrap);
}
// Density 1.0 is full density, where every cell carries a speck, as the speck test below relies
// on.
double specks(double x, double y, double size, uint32_t seed, double wrap) {
    return dustField(x, y, size, 1.0, seed, wrap);
}
double hairs(double x, double y, double size, uint32_t seed, double wrap) {
    return lintField(x, y, size, 1.0, seed, wrap);
}
// With t = 0 the smear threshold is 0.42 (see smearWrittenOut).
double smear(double x, double y, double size, uint32_t seed, double wrap) {
    return smearField(x, y, size, 0.0, seed, wrap);
}

// Amount zero, negative or minus infinity must give exactly zero for both grunge types everywhere.
// In the written-out form below, amount 0 puts the ramp at 1 to 1.18, which (o + 1) / 2 does not
// pass while o stays within -1..1. Minus infinity makes both edges infinite, so smoothstep takes
// its hard step and every finite input falls below it.
TEST(Grime, GrungeWithoutAmountIsZero) {
    const double amounts[] = {0.0, -0.25, -std::numeric_limits<double>::infinity()};
    for (double amount : amounts)
        for (int32_t type : {0, 1})
            for (double x = -300.0; x < 300.0; x += 3.1)
                for (double y = -20.0; y < 20.0; y += 1.7)
                    ASSERT_EQ(grungeField(x, y, 10.0, amount, 5u, type, 0.0), 0.0)
                        << amount << " " << type;
}

// Each case pairs a size below a layer's floor with that floor. The result must be finite and
// bit-identical to the floor's result, both unwrapped and with wrap 500, so the clamp has to
// happen before any arithmetic uses the size.
TEST(Grime, SizesBelowTheMinimumActAsIt) {
    struct Case {
        const char* name;
        Field field;
        double given, minimum;
    };
    // The floors are 0.02 for grunge, 0.5 for dust, 1.0 for lint and 0.001 for smear; the smear
    // floor is the same max(scale, 0.001) that smearWrittenOut applies.
    const Case cases[] = {{"dirt 0", dirt, 0.0, 0.02},    {"scuff -1", scuff, -1.0, 0.02},
                          {"dust 0", specks, 0.0, 0.5},   {"dust 0.2", specks, 0.2, 0.5},
                          {"lint 0.3", hairs, 0.3, 1.0},  {"lint -2", hairs, -2.0, 1.0},
                          {"smear 0", smear, 0.0, 0.001}, {"smear -4", smear, -4.0, 0.001}};
    // A fixed seed makes every sampled point, and so any failure, reproducible.
    Rng rng(11);
    for (const Case& c : cases) {
        for (double wrap : {0.0, 500.0}) {
            for (int i = 0; i < 2000; ++i) {
                const double x = rng.range(-50.0, 50.0), y = rng.range(-50.0, 50.0);
                const double v = c.field(x, y, c.given, 9u, wrap);
                ASSERT_TRUE(std::isfinite(v)) << c.name;
                ASSERT_EQ(v, c.field(x, y, c.minimum, 9u, wrap)) << c.name << " wrap " << wrap;
            }
        }
    }
}

TEST(Grime, EveryLayerRepeatsAfterTheWrapLength) {
    struct Case {
        const char* name;
        Field field;
        double size, wrap;
    };
    // No wrap here is a whole number of sizes (777.7 / 10 = 77.77 cells), so the period can only
    // hold if the layer snaps its frequency or cell to the wrap.
    const Case cases[] = {{"dirt", dirt, 6.0, 1000.0},   {"scuff", scuff, 10.0, 777.7},
                          {"dust", specks, 6.0, 1000.0}, {"lint", hairs, 8.0, 640.0},
                          {"smear", smear, 20.0, 900.0}, {"smear fine", smear, 0.5, 333.3}};
    Rng rng(23);
    for (const Case& c : cases) {
        int differsWithoutWrap = 0;
        for (int i = 0; i < 4000; ++i) {
            const double x = rng.range(-3000.0, 3000.0), y = rng.range(-200.0, 200.0);
            // k = 1 shifts forward by one wrap; k = -2 shifts back by two, which carries many
            // samples across zero into negative x.
            for (double k : {1.0, -2.0}) {
                // A tolerance of 1e-6 is used instead of exact equality because x + k * wrap is
                // rounded, so the snapped frequency times the shifted x can differ in the last
                // bits.
                ASSERT_NEAR(c.field(x + k * c.wrap, y, c.size, 77u, c.wrap),
                            c.field(x, y, c.size, 77u, c.wrap), 1e-6)
                    << c.name << " at " << x << ", " << y << " moved by " << k << " wraps";
            }
            // This is the control: with wrap 0 the same shift must change the value at many
            // points, which shows that the match above comes from the wrap and not from a flat
            // field.
            differsWithoutWrap +=
                c.field(x + c.wrap, y, c.size, 77u, 0.0) != c.field(x, y, c.size, 77u, 0.0);
        }
        EXPECT_GT(differsWithoutWrap, 100) << c.name;
    }
}

// Every case asks for more than 10,000,000 cells. For example, dirt gives 1e6 / 0.02 = 5e7, and
// smear's coarsest warp gives 1e5 * 0.35 / 0.001 = 3.5e7. Past that limit the layer must equal its
// unwrapped self bit for bit.
TEST(Grime, WrapNeedingTooManyCellsLeavesTheTextureUnsnapped) {
    struct Case {
        const char* name;
        Field field;
        double size, wrap;  // wrap / size above 10,000,000
    };
    const Case cases[] = {{"dirt", dirt, 0.02, 1e6},
                          {"scuff", scuff, 0.02, 2e7},
                          {"dust", specks, 0.5, 1e7},
                          {"lint", hairs, 1.0, 2e7},
                          {"smear", smear, 0.001, 1e5}};
    Rng rng(31);
    for (const Case& c : cases) {
        for (int i = 0; i < 2000; ++i) {
            const double x = rng.range(-100.0, 100.0), y = rng.range(-100.0, 100.0);
            ASSERT_EQ(c.field(x, y, c.size, 3u, c.wrap), c.field(x, y, c.size, 3u, 0.0)) << c.name;
        }
    }
}

// The noise layers written out octave by octave, with their seeds in full.
double threeOctaves(double X, double Y, uint32_t seed, int32_t p) {
    // Octave k samples at 2^k times the frequency, with seed step 4159 and period 2^k p. The
    // weights 1, 0.5 and 0.25 sum to 1.75, so the result stays in -1..1 whenever each octave does.
    const double n0 = valueNoise2(X, Y, seed, p);
    const double n1 = valueNoise2(2.0 * X, 2.0 * Y, seed + 4159u, 2 * p);
    const double n2 = valueNoise2(4.0 * X, 4.0 * Y, seed + 8318u, 4 * p);
    return (n0 + 0.5 * n1 + 0.25 * n2) / 1.75;
}
double snapped(double wrap, double f, int32_t& period) {
    // The wrap is split into n = round(wrap * f) cells, at least 1. For example, wrap 1000 and f =
    // 1/6 give 166.67, so n = 167, the frequency returned is 0.167 and the period is 167. A wrap
    // at or below 1e-6, or more than 1e7 cells, returns f unchanged with period 0, which means no
    // wrap.
    const double n = std::max(1.0, std::floor(wrap * f + 0.5));
    period = 0;
    if (wrap <= 1e-6 || n > 1e7)
        return f;
    period = static_cast<int32_t>(n);
    return n / wrap;
}
double dirtWrittenOut(double x, double y, double S, double amount, uint32_t seed, double wrap) {
    int32_t p;
    // Only the frequency along x is snapped. The y axis uses 1 / S as it stands, because rows
    // never wrap.
    const double f = snapped(wrap, 1.0 / S, p);
    const double o = threeOctaves(x * f, y / S, seed, p);
    // The noise o in -1..1 is moved to 0..1 and passed through a ramp 0.18 wide that starts at 1 -
    // amount. A larger amount therefore covers more: amount 0.5 ramps over 0.5..0.68.
    return smoothstep(1.0 - amount, 1.0 - amount + 0.18, (o + 1.0) / 2.0);
}
double scuffWrittenOut(double x, double y, double S, double amount, uint32_t seed, double wrap) {
    int32_t p1, p2, p3;
    // The along-x scales 9S, 2.2S and 72S against the across scales 0.22S, 0.11S and 4S stretch
    // the three layers about 41, 20 and 18 times along x. This is what the streak-direction test
    // measures.
    const double f1 = snapped(wrap, 1.0 / (9.0 * S), p1);
    const double f2 = snapped(wrap, 1.0 / (2.2 * S), p2);
    const double f3 = snapped(wrap, 1.0 / (72.0 * S), p3);
    const double A = valueNoise2(x * f1, y / (0.22 * S), seed, p1);
    const double B = valueNoise2(x * f2, y / (0.11 * S), seed + 1213u, p2);
    // The fourth power as the square of a square, as the model multiplies it
    const double a = 1.0 - std::abs(A), b = 1.0 - std::abs(B);
    const double streak = 0.72 * (a * a * a) + 0.28 * ((b * b) * (b * b));
    const double M = valueNoise2(x * f3, y / (4.0 * S), seed + 8123u, p3);
    // M, mapped to 0..1 and ramped over 0.3..0.75, gates where streaks show. The gated streak in
    // 0..1 is then mapped back to -1..1 so that it passes through the same final ramp as dirt.
    const double o = 2.0 * streak * smoothstep(0.3, 0.75, 0.5 * M + 0.5) - 1.0;
    return smoothstep(1.0 - amount, 1.0 - amount + 0.18, (o + 1.0) / 2.0);
}
double smearWrittenOut(double x, double y, double scale, double t, uint32_t seed, double wrap) {
    // This is the same 0.001 floor on the scale that the size-clamp test expects of smear.
    const double S = std::max(scale, 0.001), Y = y / S;
    int32_t p1, p2;
    const double f1 = snapped(wrap, 0.5 / S, p1);
    const double Xw = f1 * x, Yw = 0.5 * Y;
    // a and b are two-octave warps, each divided by 1.5 to stay in -1..1. b samples at an offset
    // of (4.2, -1.7) with its own seeds, so the two warps differ.
    const double a = (valueNoise2(Xw, Yw, seed + 1721u, p1) +
                      0.5 * valueNoise2(2 * Xw, 2 * Yw, seed + 5880u, 2 * p1)) /
                     1.5;
    const double b = (valueNoise2(Xw + 4.2, Yw - 1.7, seed + 3079u, p1) +
                      0.5 * valueNoise2(2 * (Xw + 4.2), 2 * (Yw - 1.7), seed + 7238u, 2 * p1)) /
                     1.5;
    const double f2 = snapped(wrap, 0.35 / S, p2);
    // The warps shift both coordinates of the three-octave noise. Only its x frequency is snapped;
    // y is scaled by 1.3 and never wraps.
    const double N = threeOctaves(f2 * x + 1.6 * a, 1.3 * Y + 0.7 * b, seed, p2);
    // The threshold is th = 0.42 + 0.3 t. For example, t = 1.94 gives th = 1.002, which v (at most
    // 1) never exceeds. Above th, k runs from 0 at the threshold to 1 at v = 1, and squaring it
    // softens the onset.
    const double v = 0.5 * N + 0.5, th = 0.42 + 0.3 * t;
    const double k = (v - th) / (1.0 - th);
    return v > th ? k * k : 0.0;
}

// Bit-exact: the frequencies along x are snapped as frequencies (x times n/W),
// not as cell sizes (x divided by W/n).
TEST(Grime, NoiseLayersMatchTheirOctaveByOctaveForm) {
    struct Case {
        double size, amountOrT, wrap;
    };
    const Case cases[] = {
        {6.0, 0.5, 1000.0}, {14.0, 0.3, 0.0}, {3.0, 0.8, 555.5}, {40.0, 0.2, 0.0}};
    Rng rng(47);
    for (const Case& c : cases) {
        for (int i = 0; i < 3000; ++i) {
            const double x = rng.range(-2000.0, 2000.0), y = rng.range(-300.0, 300.0);
            const uint32_t seed = rng.u32();
            // Three of the four cases wrap and two do not, so both the snapped and the unsnapped
            // paths must reproduce the model to the last bit.
            ASSERT_EQ(grungeField(x, y, c.size, c.amountOrT, seed, 0, c.wrap),
                      dirtWrittenOut(x, y, c.size, c.amountOrT, seed, c.wrap));
            ASSERT_EQ(grungeField(x, y, c.size, c.amountOrT, seed, 1, c.wrap),
                      scuffWrittenOut(x, y, c.size, c.amountOrT, seed, c.wrap));
            ASSERT_EQ(smearField(x, y, c.size, c.amountOrT, seed, c.wrap),
                      smearWrittenOut(x, y, c.size, c.amountOrT, seed, c.wrap));
        }
    }
}

TEST(Grime, DirtCellSnapsToAWholeNumberOfCells) {
    // 1000 / 6 = 166.7 cells: the cell along x becomes 1000 / 167 (on the
    // line y = 0, where the unsnapped scale across does not show)
    int differsUnwrapped = 0;
    // A step of 2.3 over -1500..1500 covers three wrap lengths, including negative x.
    for (double x = -1500.0; x < 1500.0; x += 2.3) {
        const double v = grungeField(x, 0.0, 6.0, 0.5, 1u, 0, 1000.0);
        // Size 1000 / 167 with wrap 1000 gives exactly 167 cells, so its snapped frequency is the
        // same 0.167 that size 6 is snapped to, and the two must agree bit for bit.
        ASSERT_EQ(v, grungeField(x, 0.0, 1000.0 / 167.0, 0.5, 1u, 0, 1000.0)) << x;
        // The unwrapped comparison shows that snapping really moved the cell.
        differsUnwrapped += v != grungeField(x, 0.0, 6.0, 0.5, 1u, 0, 0.0);
    }
    EXPECT_GT(differsUnwrapped, 100);
}

TEST(Grime, ScuffStreaksRunAlongTheTape) {
    // Neighbours one scale apart agree far better along x than across
    const double S = 10.0;
    double alongX = 0.0, acrossY = 0.0;
    Rng rng(5);
    for (int i = 0; i < 20000; ++i) {
        // Each sample is compared with its neighbours one scale S = 10 away along x and across y.
        const double x = rng.range(-5000.0, 5000.0), y = rng.range(-5000.0, 5000.0);
        const double v = scuff(x, y, S, 8u, 0.0);
        alongX += std::abs(scuff(x + S, y, S, 8u, 0.0) - v);
        acrossY += std::abs(scuff(x, y + S, S, 8u, 0.0) - v);
    }
    // The total change along x must be under half the total change across y.
    EXPECT_LT(alongX, 0.5 * acrossY);
}

// Cell key of column i and row j; with a period the column wraps into
// 0..period-1 (rows never wrap).
uint32_t cellKey(int32_t i, int32_t j, int32_t period) {
    int32_t iw = i;
    // Adding the period before the second modulo makes negative columns wrap forward: i = -1 with
    // period 8 gives ((-1 % 8) + 8) % 8 = 7.
    if (period > 0)
        iw = ((i % period) + period) % period;
    // Because the column is wrapped before it is mixed with the row, columns i and i + period
    // share a key, and with it every random number drawn from that key.
    return (static_cast<uint32_t>(iw) * 73856093u) ^ (static_cast<uint32_t>(j) * 19349663u);
}

// Speck centres and numbers from the cell keys; the centre uses the unwrapped column.
struct SpeckCell {
    double cx, cy, radius, peak;
};
// Each salt (11, 23, 37, 53) draws a separate unit number from the cell key: the x and y offsets
// within the cell, the radius and the peak. The offsets are applied to the unwrapped i, so centres
// keep advancing across the wrap while their numbers repeat.
SpeckCell speckAt(int32_t i, int32_t j, double C, uint32_t seed, int32_t period) {
    const uint32_t key = cellKey(i, j, period);
    const uint32_t K = seed * kHashMul;
    auto r = [&](uint32_t s) { return hashUnit((key + s) ^ K); };
    const double r37 = r(37);
    // If hashUnit stays within 0..1, as the noise test checks, cubing r37 puts the radius in
    // 0.28..1.33, weighted towards small specks, and the peak in 0.35..1.0.
    return {(i + r(11)) * C, (j + r(23)) * C, 0.28 + 1.05 * (r37 * r37 * r37), 0.35 + 0.65 * r(53)};
}

// Cell size and period of the scattered features: the cell is snapped as a
// cell size (wrap / n), square in both axes.
struct CellCase {
    double cell, wrap;  // as passed to the field
    double C;           // snapped cell size
    int32_t period;
};
// Here the cell size is snapped, not the frequency. Cell 6 with wrap 50 gives 50 / 6 = 8.33, which
// rounds to 8 cells of 6.25. Cell 7 with wrap 30 gives 4.29, rounded to 4 cells of 7.5. Cell 3
// with wrap 1000 gives 333 cells. A wrap of 0 keeps the cell as given, with period 0.
const CellCase kSpeckCells[] = {{6.0, 0.0, 6.0, 0},         {40.0, 0.0, 40.0, 0},
                                {200.0, 0.0, 200.0, 0},     {6.0, 50.0, 50.0 / 8.0, 8},
                                {7.0, 30.0, 30.0 / 4.0, 4}, {3.0, 1000.0, 1000.0 / 333.0, 333}};

TEST(Grime, SpecksAreSmallDiscsInEveryCellAtFullDensity) {
    const uint32_t seed = 8837u;
    int checkedRims = 0;
    for (const CellCase& c : kSpeckCells) {
        const double C = c.C;
        for (int32_t j = -4; j < 4; ++j) {
            for (int32_t i = -6; i < 6; ++i) {
                const SpeckCell s = speckAt(i, j, C, seed, c.period);
                EXPECT_GE(s.radius, 0.28);
                EXPECT_LE(s.radius, 1.33);
                // The test asks for at least the peak rather than exactly the peak, because a
                // neighbouring speck may also reach this centre.
                EXPECT_GE(dustField(s.cx, s.cy, c.cell, 1.0, seed, c.wrap), s.peak)
                    << c.cell << " wrap " << c.wrap << " cell " << i << " " << j;
                // Rim, where no neighbouring speck reaches
                bool alone = true;
                for (int32_t dj = -1; dj <= 1; ++dj)
                    for (int32_t di = -1; di <= 1; ++di) {
                        if (di == 0 && dj == 0)
                            continue;
                        const SpeckCell n = speckAt(i + di, j + dj, C, seed, c.period);
                        // A speck is alone only if every neighbour's disc, plus a margin of 3,
                        // stays clear of its own. Only then can the rim checks demand exactly zero
                        // just outside it.
                        alone &= std::hypot(n.cx - s.cx, n.cy - s.cy) > s.radius + n.radius + 3.0;
                    }
                if (!alone)
                    continue;
                ++checkedRims;
                for (double a = 0.0; a < 6.28; a += 0.5) {
                    // Sampling 1% inside and 1% outside the radius at 13 angles requires a hard
                    // edge: strictly positive inside and exactly zero outside.
                    const double inside = 0.99 * s.radius, outside = 1.01 * s.radius;
                    EXPECT_GT(dustField(s.cx + inside * std::cos(a), s.cy + inside * std::sin(a),
                                        c.cell, 1.0, seed, c.wrap),
                              0.0);
                    EXPECT_EQ(dustField(s.cx + outside * std::cos(a), s.cy + outside * std::sin(a),
                                        c.cell, 1.0, seed, c.wrap),
                              0.0);
                }
            }
        }
    }
    // Of the 6 × 96 = 576 specks checked, more than 200 must pass the lone-rim test, so the rim
    // checks are not vacuous.
    EXPECT_GT(checkedRims, 200);
}

TEST(Grime, NoSpecksOrLintWithoutDensity) {
    for (double density : {0.0, -1.0})
        for (double x = -100.0; x < 100.0; x += 0.37)
            for (double y = -10.0; y < 10.0; y += 0.41) {
                // Both zero and negative density must switch the scattered layers fully off.
                ASSERT_EQ(dustField(x, y, 4.0, density, 2u, 0.0), 0.0);
                ASSERT_EQ(lintField(x, y, 4.0, density, 2u, 0.0), 0.0);
            }
}

// A lint hair from the cell keys: centre, frame and numbers.
struct Hair {
    double cx, cy, L, cosT, sinT, bendAmount, halfThick, peak;
    uint32_t waveSeed;
    // Point on the hair's centre line at a along the stroke.
    void at(double a, double& x, double& y) const {
        const double c =
            bendAmount * (a * a) / L + 0.1 * L * valueNoise1(a / (0.55 * L), waveSeed, 0);
        x = cx + a * cosT - c * sinT;
        y = cy + a * sinT + c * cosT;
    }
};
// With unit draws in 0..1, the length is 0.06..0.4 of the cell, the angle is 0..2π, the bend is
// -0.275..0.275, the half-thickness is 0.35..0.8 and the peak is 0.45..1. The wave seed is key ·
// 131 + seed, which wraps as an unsigned value.
Hair hairAt(int32_t i, int32_t j, double C, uint32_t seed, int32_t period) {
    const uint32_t key = cellKey(i, j, period);
    const uint32_t K = seed * kHashMul;
    auto r = [&](uint32_t s) { return hashUnit((key + s) ^ K); };
    const double r37 = r(37), theta = 6.28318530717959 * r(53);
    // pm::cos and pm::sin are used, matching the model's PortableMath, so that the frame agrees
    // with the model to the bit.
    return {(i + r(11)) * C,     (j + r(23)) * C,     (0.06 + 0.34 * (r37 * r37)) * C,
            pm::cos(theta),      pm::sin(theta),      0.55 * (r(67) - 0.5),
            0.35 + 0.45 * r(83), 0.45 + 0.55 * r(97), key * 131u + seed};
}

TEST(Grime, LintHairsFollowTheirBentCentreLine) {
    const uint32_t seed = 5227u;
    const CellCase cases[] = {
        {30.0, 0.0, 30.0, 0}, {30.0, 100.0, 100.0 / 3.0, 3}, {25.0, 60.0, 30.0, 2}};
    int lone = 0;
    for (const CellCase& c : cases) {
        const double C = c.C;
        for (int32_t j = -5; j < 5; ++j) {
            for (int32_t i = -5; i < 5; ++i) {
                const Hair h = hairAt(i, j, C, seed, c.period);
                // Full strength on the centre line before the end fade starts at 0.55 L
                for (double f : {-0.5, -0.2, 0.0, 0.3, 0.54}) {
                    double x, y;
                    h.at(f * h.L, x, y);
                    // The 1e-9 slack allows for rounding between this centre line and the model's
                    // own.
                    EXPECT_GE(lintField(x, y, c.cell, 1.0, seed, c.wrap), h.peak - 1e-9)
                        << i << " " << j << " " << f;
                }
                // Nothing past the ends of a hair that no neighbour comes near
                bool alone = true;
                for (int32_t dj = -1; dj <= 1; ++dj)
                    for (int32_t di = -1; di <= 1; ++di) {
                        if (di == 0 && dj == 0)
                            continue;
                        const Hair n = hairAt(i + di, j + dj, C, seed, c.period);
                        // The margin is 1.5 times the two lengths plus 4, which leaves room for
                        // the bend and the wave that push a stroke sideways off its straight
                        // length.
                        alone &= std::hypot(n.cx - h.cx, n.cy - h.cy) > 1.5 * (h.L + n.L) + 4.0;
                    }
                if (!alone)
                    continue;
                ++lone;
                // 1.05 L lies just past each end of the stroke, where a lone hair must contribute
                // nothing.
                for (double f : {-1.05, 1.05}) {
                    double x, y;
                    h.at(f * h.L, x, y);
                    EXPECT_EQ(lintField(x, y, c.cell, 1.0, seed, c.wrap), 0.0)
                        << i << " " << j << " " << f;
                }
                // Half-thickness across the centre line
                for (double side : {-1.0, 1.0}) {
                    double x, y;
                    h.at(0.0, x, y);
                    // At the middle of the stroke, points are stepped along the unbent normal
                    // (-sinT, cosT), 1% inside and 1% outside the half-thickness.
                    const double in = side * 0.99 * h.halfThick, out = side * 1.01 * h.halfThick;
                    EXPECT_GT(
                        lintField(x - in * h.sinT, y + in * h.cosT, c.cell, 1.0, seed, c.wrap),
                        0.0);
                    EXPECT_EQ(
                        lintField(x - out * h.sinT, y + out * h.cosT, c.cell, 1.0, seed, c.wrap),
                        0.0);
                }
            }
        }
    }
    // More than 60 of the 300 hairs must be lone, so the end and edge checks actually run.
    EXPECT_GT(lone, 60);
}

TEST(Grime, SmearThresholdRisesWithT) {
    Rng rng(41);
    int some = 0;
    for (int i = 0; i < 20000; ++i) {
        const double x = rng.range(-1000.0, 1000.0), y = rng.range(-1000.0, 1000.0);
        const double v0 = smearField(x, y, 15.0, 0.0, 6421u, 0.0);
        const double v1 = smearField(x, y, 15.0, 0.5, 6421u, 0.0);
        // Raising t from 0 to 0.5 lifts the threshold from 0.42 to 0.57, so the value can only
        // fall; 1e-15 allows for rounding.
        ASSERT_LE(v1, v0 + 1e-15);
        ASSERT_EQ(smearField(x, y, 15.0, 1.94, 6421u, 0.0), 0.0);  // threshold above 1
        some += v0 > 0.0;
    }
    // Coverage at t = 0 must lie between 5% and 95% of the 20,000 samples: neither empty nor full.
    EXPECT_GT(some, 1000);
    EXPECT_LT(some, 19000);
}

TEST(GrimeProperties, InRangeForAnySettings) {
    Rng rng(0x9e1e);
    // Zero, negative, tiny and huge values are substituted for size and amount 15% of the time,
    // and for wrap 30%. This exercises the floors, the snapping limit and the unwrapped path.
    const double odd[] = {0.0, -1.0, 1e-9, 1e9};
    for (int i = 0; i < 100000; ++i) {
        const double x = rng.range(-1e5, 1e5), y = rng.range(-1e4, 1e4);
        const double size = rng.sometimes(0.15, odd, rng.range(-5.0, 200.0));
        const double amount = rng.sometimes(0.15, odd, rng.range(-1.0, 2.0));
        const double wrap = rng.sometimes(0.3, odd, rng.range(-100.0, 5000.0));
        const uint32_t seed = rng.u32();
        // The grunge type is drawn from -1..2, which includes values on either side of the two
        // types 0 and 1.
        const double values[] = {grungeField(x, y, size, amount, seed, rng.integer(-1, 2), wrap),
                                 dustField(x, y, size, amount, seed, wrap),
                                 lintField(x, y, size, amount, seed, wrap),
                                 smearField(x, y, size, amount, seed, wrap)};
        for (double v : values) {
            ASSERT_TRUE(std::isfinite(v)) << i;
            ASSERT_GE(v, 0.0) << i;
            ASSERT_LE(v, 1.0) << i;
        }
    }
}

}  // namespace
}  // namespace gluvane_test
