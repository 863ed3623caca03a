// Portable transcendental functions: error in ulps against the 64-bit
// mantissa long double functions, special values, and the sign and quadrant
// identities.
#include "Gluvane/model/util/PortableMath.h"
#include "support/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace gluvane_test {
namespace {

using namespace gluvane;

// kInf and kNan feed the special-value and reduction tests. kPi is the double nearest pi, written
// out exactly. Halving or quartering it only changes the exponent, so kPi / 2 and kPi / 4 are the
// doubles nearest pi/2 and pi/4.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793115997963468544185161590576171875;

// The bytes are copied rather than the value compared. That way -0.0 and +0.0 differ, as do two
// doubles that compare equal but have different patterns. memcpy reads the representation without
// breaking the aliasing rules.
uint64_t bitsOf(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Error of `got` in units of the last place of the exact value `ref`.
double ulpError(double got, long double ref) {
    // NaN counts as exact only against NaN. Any other mismatch returns 1e9, which fails every
    // one-ulp check.
    if (std::isnan(got) || std::isnan(ref))
        return std::isnan(got) == std::isnan(ref) ? 0.0 : 1e9;
    // An infinite result or reference must match exactly, sign included. A finite result against
    // an infinite reference, or the other way round, is a failure.
    if (std::isinf(got) || std::isinf(ref))
        return got == ref ? 0.0 : 1e9;
    const long double mag = std::fabs(ref);
    // Below the smallest normal 2^-1022, the spacing of doubles stays fixed at 2^-1074, so the
    // exponent is held at -1022 there. This also covers ref == 0, where ilogb would not give a
    // usable exponent. Examples: ref = 1.5 gives e = 0 and ulp = 2^-52; ref = 3 gives e = 1 and
    // ulp = 2^-51.
    const int e = mag < 0x1p-1022L ? -1022 : std::ilogb(mag);
    const long double ulp = std::ldexp(1.0L, std::max(e, -1022) - 52);
    // The difference is taken in long double. The 64-bit mantissa reference is not rounded to
    // double first, so a result that is correctly rounded reads at most 0.5.
    return static_cast<double>(std::fabs(static_cast<long double>(got) - ref) / ulp);
}

// Random sign, magnitude log-uniform in 2^lo..2^hi.
double wide(Rng& s, double lo, double hi) {
    // The sign comes from a coin flip on range(0, 1) and the magnitude is 2^u with u drawn in
    // lo..hi. For example, wide(s, -60, 1020) gives magnitudes from 2^-60 up to 2^1020, with every
    // binade about equally likely.
    return (s.range(0.0, 1.0) < 0.5 ? -1.0 : 1.0) * std::exp2(s.range(lo, hi));
}

// ---------------------------------------------------------------------------
// Accuracy

struct Unary {
    // Label used in failure messages.
    const char* name;
    // The portable function under test.
    double (*f)(double);
    // Reference called on the same x promoted to long double.
    long double (*ref)(long double);
};

// The lambdas capture nothing, so they convert to plain function pointers, and each picks the long
// double overload of the std function.
const Unary kSin{"sin", pm::sin, [](long double x) { return std::sin(x); }};
const Unary kCos{"cos", pm::cos, [](long double x) { return std::cos(x); }};
const Unary kTan{"tan", pm::tan, [](long double x) { return std::tan(x); }};
const Unary kAtan{"atan", pm::atan, [](long double x) { return std::atan(x); }};
const Unary kAcos{"acos", pm::acos, [](long double x) { return std::acos(x); }};
const Unary kExp{"exp", pm::exp, [](long double x) { return std::exp(x); }};

// A function over a range: `dense` evenly spaced points, then random ones
// (uniform, or log-uniform magnitudes in 2^lo..2^hi when `logScale`).
struct UnaryRange {
    Unary fn;
    // For logScale ranges, lo and hi are base-2 exponents of the magnitude; otherwise they are the
    // ends of the interval itself.
    double lo, hi;
    bool logScale;
};

TEST(PortableMath, UnaryFunctionsWithinOneUlp) {
    // Each function gets a narrow range, wider ones, and a log-scale sweep. The log-scale sweeps
    // reach huge trig arguments, tiny atan inputs and exp results down into the subnormals.
    const UnaryRange ranges[] = {
        {kSin, -7.0, 7.0, false},    {kSin, -2000.0, 2000.0, false}, {kSin, -1e6, 1e6, false},
        {kSin, -60.0, 1020.0, true}, {kCos, -7.0, 7.0, false},       {kCos, -2000.0, 2000.0, false},
        {kCos, -1e6, 1e6, false},    {kCos, -60.0, 1020.0, true},    {kTan, -1.6, 1.6, false},
        {kTan, -20.0, 20.0, false},  {kTan, -60.0, 1020.0, true},    {kAtan, -4.0, 4.0, false},
        {kAtan, -1e3, 1e3, false},   {kAtan, -1070.0, 1020.0, true}, {kAcos, -1.0, 1.0, false},
        {kAcos, -60.0, 0.0, true},   {kExp, -60.0, 0.0, false},      {kExp, -745.0, 709.7, false},
        {kExp, -1070.0, 9.0, true},
    };
    // Seeds 1000, 1001, … give each range its own reproducible sequence, so adding a row does not
    // change the points drawn for the rows before it.
    int seed = 0;
    for (const UnaryRange& r : ranges) {
        Rng s(1000 + seed++);
        double worst = 0.0, worstX = 0.0;
        constexpr int kDense = 100000, kRandom = 100000;
        for (int i = 0; i < kDense + kRandom; ++i) {
            double x;
            // Log-scale rows use all 200000 points as random draws. Other rows take kDense
            // midpoints of equal slices first; for -7..7, i = 0 gives -7 + 14 · 0.5 / 100000 =
            // -6.99993.
            if (r.logScale)
                x = wide(s, r.lo, r.hi);
            else if (i < kDense)
                x = r.lo + (r.hi - r.lo) * (i + 0.5) / kDense;
            else
                x = s.range(r.lo, r.hi);
            // acos is tested only on its domain. A draw with |x| > 1 is folded to 1/x, which lies
            // inside -1..1. Comparing the function pointer picks out the acos rows.
            if (r.fn.f == pm::acos)
                x = std::fabs(x) > 1.0 ? 1.0 / x : x;
            // Log-scale exp inputs are capped at 709.7, the same top as the linear exp row, so the
            // expected result stays finite.
            if (r.fn.f == pm::exp && r.logScale && x > 709.7)
                x = 709.7;
            const double e = ulpError(r.fn.f(x), r.fn.ref(x));
            // The worst error and the x where it occurred are kept only for the failure message.
            if (e > worst) {
                worst = e;
                worstX = x;
            }
        }
        // Each range must stay within one ulp of the long double reference.
        EXPECT_LE(worst, 1.0) << r.fn.name << " on " << r.lo << ".." << r.hi
                              << (r.logScale ? " (log)" : "") << ": worst at x = " << worstX;
    }
}

// Reductions near multiples of pi/2, where the remainder cancels most bits.
TEST(PortableMath, SinCosNearMultiplesOfHalfPi) {
    // Arguments next to k·pi/2 leave a remainder much smaller than x after reduction. Any error in
    // the stored multiple of pi/2 then shows up as a large relative error.
    double worst = 0.0, worstX = 0.0;
    for (int k = 1; k < 200000; k += 7) {
        // The product is formed in long double and only then rounded, so centre is the double
        // nearest k·pi/2. With k stepping by 7 up to 200000, x reaches about 314000.
        const double centre = static_cast<double>(k * 1.5707963267948966192313216916397514L);
        double x = centre;
        // The centre and the next two doubles above it are checked, since each sits at a different
        // tiny distance from the multiple.
        for (int step = 0; step < 3; ++step, x = std::nextafter(x, kInf)) {
            for (const Unary& fn : {kSin, kCos, kTan}) {
                const double e = ulpError(fn.f(x), fn.ref(x));
                if (e > worst) {
                    worst = e;
                    worstX = x;
                }
            }
        }
    }
    // A double close to a multiple of pi/2: x - k pi/2 is about 2^-60 x
    const double hard = 0x1.6ac5b262ca1ffp+849;
    // Only sin and cos are checked at the hard argument; tan is covered by the sweep above.
    EXPECT_LE(ulpError(pm::sin(hard), std::sin(static_cast<long double>(hard))), 1.0);
    EXPECT_LE(ulpError(pm::cos(hard), std::cos(static_cast<long double>(hard))), 1.0);
    EXPECT_LE(worst, 1.0) << "worst at x = " << worstX;
}

// atan2 is checked over random points in all four quadrants.
TEST(PortableMath, Atan2WithinOneUlpInEveryQuadrant) {
    struct Case {
        double lo, hi;
        bool logScale;
    };
    const Case cases[] = {
        {-1.0, 1.0, false}, {-500.0, 500.0, false}, {-1000.0, 1000.0, true}, {-60.0, 60.0, true}};
    int seed = 0;
    for (const Case& c : cases) {
        Rng s(2000 + seed++);
        double worst = 0.0, worstY = 0.0, worstX = 0.0;
        for (int i = 0; i < 200000; ++i) {
            // In the log-scale cases, y and x get independent signs and exponents, so all four
            // quadrants appear and |y/x| spans up to 2^2000 either way.
            const double y = c.logScale ? wide(s, c.lo, c.hi) : s.range(c.lo, c.hi);
            const double x = c.logScale ? wide(s, c.lo, c.hi) : s.range(c.lo, c.hi);
            // Passing a long double y selects the long double overload of std::atan2, which
            // promotes x too.
            const double e = ulpError(pm::atan2(y, x), std::atan2(static_cast<long double>(y), x));
            if (e > worst) {
                worst = e;
                worstY = y;
                worstX = x;
            }
        }
        EXPECT_LE(worst, 1.0) << c.lo << ".." << c.hi << ": worst at atan2(" << worstY << ", "
                              << worstX << ")";
    }
}

TEST(PortableMath, PowWithinOneUlp) {
    struct Case {
        double xLo, xHi, yLo, yHi;
    };
    // The model's bases in 0..1 with exponents 0.5..60; then wide ranges
    // with results from about 2^-1000 to 2^1000
    const Case cases[] = {{0.0, 1.0, 0.5, 12.0},
                          {0.0, 1.0, 0.5, 60.0},
                          {0.9, 1.1, -500.0, 500.0},
                          {1e-3, 1e3, -100.0, 100.0}};
    int seed = 0;
    for (const Case& c : cases) {
        Rng s(3000 + seed++);
        double worst = 0.0, worstX = 0.0, worstY = 0.0;
        for (int i = 0; i < 200000; ++i) {
            // Every fourth exponent is fixed at 0.7; the rest are uniform in yLo..yHi.
            const double x = s.range(c.xLo, c.xHi), y = i % 4 == 0 ? 0.7 : s.range(c.yLo, c.yHi);
            // A zero base can be drawn at the low end of 0..1. Its signed-zero and infinity
            // results are exact cases checked in SpecialValues, so they are left out here.
            if (x <= 0.0)
                continue;
            const double e = ulpError(
                pm::pow(x, y), std::pow(static_cast<long double>(x), static_cast<long double>(y)));
            if (e > worst) {
                worst = e;
                worstX = x;
                worstY = y;
            }
        }
        EXPECT_LE(worst, 1.0) << "worst at pow(" << worstX << ", " << worstY << ")";
    }
    // Large and small results, subnormals included
    Rng s(3100);
    double worst = 0.0;
    for (int i = 0; i < 100000; ++i) {
        // Bases are log-uniform over the whole double range, including the subnormals below
        // 2^-1022.
        const double x = std::exp2(s.range(-1074.0, 1023.0));
        // Dividing by |log2 x| makes y · log2 x land in -1000..1000, so the result lies between
        // about 2^-1000 and 2^1000. For example, x = 2^-500 with a draw of 250 gives y = 0.5 and a
        // result of 2^-250.
        const double y = s.range(-1000.0, 1000.0) / std::fabs(std::log2(x));
        // The product is checked again in double to keep only exponents within ±1020, away from
        // overflow and from the deepest underflow.
        if (std::fabs(y * std::log2(x)) > 1020.0)
            continue;
        worst = std::max(worst, ulpError(pm::pow(x, y), std::pow(static_cast<long double>(x),
                                                                 static_cast<long double>(y))));
    }
    EXPECT_LE(worst, 1.0);
}

// ---------------------------------------------------------------------------
// Special values

struct Special {
    // Label printed on failure.
    const char* what;
    // Both values are computed when the case is built; expected holds the exact bit pattern the
    // result must have.
    double got, expected;
};

// Any NaN passes for an expected NaN, because its sign and payload are not checked. Every other
// case must match bit for bit, which tells -0.0 from +0.0.
void expectSame(const Special& c) {
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(c.got)) << c.what << " = " << c.got;
    else
        EXPECT_EQ(bitsOf(c.got), bitsOf(c.expected))
            << c.what << " = " << c.got << ", expected " << c.expected;
}

TEST(PortableMath, SpecialValues) {
    // tiny is 2^-1074, the smallest positive subnormal.
    const double tiny = 0x1p-1074, pio2 = kPi / 2;
    // Every call in this table runs while the array is built, before any comparison is made.
    const Special cases[] = {
        // sin, cos, tan
        {"sin(+0)", pm::sin(0.0), 0.0},
        {"sin(-0)", pm::sin(-0.0), -0.0},
        {"sin(tiny)", pm::sin(tiny), tiny},
        {"sin(inf)", pm::sin(kInf), kNan},
        {"sin(-inf)", pm::sin(-kInf), kNan},
        {"sin(nan)", pm::sin(kNan), kNan},
        {"cos(+0)", pm::cos(0.0), 1.0},
        {"cos(-0)", pm::cos(-0.0), 1.0},
        {"cos(inf)", pm::cos(kInf), kNan},
        {"cos(nan)", pm::cos(kNan), kNan},
        {"tan(-0)", pm::tan(-0.0), -0.0},
        {"tan(inf)", pm::tan(kInf), kNan},
        {"tan(nan)", pm::tan(kNan), kNan},
        {"sin(max)", pm::sin(std::numeric_limits<double>::max()), 0x1.452fc98b34e97p-8},
        {"cos(max)", pm::cos(std::numeric_limits<double>::max()), -0x1.fffe62ecfab75p-1},
        // atan
        {"atan(-0)", pm::atan(-0.0), -0.0},
        {"atan(1)", pm::atan(1.0), kPi / 4},
        {"atan(inf)", pm::atan(kInf), pio2},
        {"atan(-inf)", pm::atan(-kInf), -pio2},
        {"atan(1e300)", pm::atan(1e300), pio2},
        {"atan(nan)", pm::atan(kNan), kNan},
        // atan2 on the axes, at zeros and infinities
        {"atan2(+0, +0)", pm::atan2(0.0, 0.0), 0.0},
        {"atan2(-0, +0)", pm::atan2(-0.0, 0.0), -0.0},
        {"atan2(+0, -0)", pm::atan2(0.0, -0.0), kPi},
        {"atan2(-0, -0)", pm::atan2(-0.0, -0.0), -kPi},
        {"atan2(+0, -1)", pm::atan2(0.0, -1.0), kPi},
        {"atan2(-0, -1)", pm::atan2(-0.0, -1.0), -kPi},
        {"atan2(+0, 1)", pm::atan2(0.0, 1.0), 0.0},
        {"atan2(1, 0)", pm::atan2(1.0, 0.0), pio2},
        {"atan2(-1, -0)", pm::atan2(-1.0, -0.0), -pio2},
        {"atan2(1, inf)", pm::atan2(1.0, kInf), 0.0},
        {"atan2(-1, -inf)", pm::atan2(-1.0, -kInf), -kPi},
        {"atan2(inf, 1)", pm::atan2(kInf, 1.0), pio2},
        {"atan2(inf, inf)", pm::atan2(kInf, kInf), kPi / 4},
        {"atan2(inf, -inf)", pm::atan2(kInf, -kInf), 0x1.2d97c7f3321d2p+1},
        {"atan2(-inf, -inf)", pm::atan2(-kInf, -kInf), -0x1.2d97c7f3321d2p+1},
        {"atan2(1, 1)", pm::atan2(1.0, 1.0), kPi / 4},
        {"atan2(1, -1)", pm::atan2(1.0, -1.0), 0x1.2d97c7f3321d2p+1},
        {"atan2(tiny, 1)", pm::atan2(tiny, 1.0), tiny},
        {"atan2(1e300, 1e-300)", pm::atan2(1e300, 1e-300), pio2},
        {"atan2(nan, 1)", pm::atan2(kNan, 1.0), kNan},
        {"atan2(1, nan)", pm::atan2(1.0, kNan), kNan},
        // acos at and beyond the domain edges
        {"acos(1)", pm::acos(1.0), 0.0},
        {"acos(-1)", pm::acos(-1.0), kPi},
        {"acos(0)", pm::acos(0.0), pio2},
        {"acos(-0)", pm::acos(-0.0), pio2},
        {"acos(0.5)", pm::acos(0.5), 0x1.0c152382d7366p+0},
        {"acos(-0.5)", pm::acos(-0.5), 0x1.0c152382d7366p+1},
        {"acos(1 + ulp)", pm::acos(std::nextafter(1.0, 2.0)), kNan},
        {"acos(-inf)", pm::acos(-kInf), kNan},
        {"acos(nan)", pm::acos(kNan), kNan},
        // exp: exact points, overflow, underflow
        {"exp(0)", pm::exp(0.0), 1.0},
        {"exp(-0)", pm::exp(-0.0), 1.0},
        {"exp(1)", pm::exp(1.0), 0x1.5bf0a8b145769p+1},
        {"exp(inf)", pm::exp(kInf), kInf},
        {"exp(-inf)", pm::exp(-kInf), 0.0},
        {"exp(709.79)", pm::exp(709.79), kInf},
        {"exp(-746)", pm::exp(-746.0), 0.0},
        {"exp(-745)", pm::exp(-745.0), 0x1p-1074},
        {"exp(nan)", pm::exp(kNan), kNan},
        // pow: C's cases for 0, 1, infinities and negative bases
        {"pow(nan, 0)", pm::pow(kNan, 0.0), 1.0},
        {"pow(1, nan)", pm::pow(1.0, kNan), 1.0},
        {"pow(2, nan)", pm::pow(2.0, kNan), kNan},
        {"pow(0, 0.7)", pm::pow(0.0, 0.7), 0.0},
        {"pow(-0, 3)", pm::pow(-0.0, 3.0), -0.0},
        {"pow(-0, 2)", pm::pow(-0.0, 2.0), 0.0},
        {"pow(0, -1)", pm::pow(0.0, -1.0), kInf},
        {"pow(-0, -3)", pm::pow(-0.0, -3.0), -kInf},
        {"pow(-0, -0.5)", pm::pow(-0.0, -0.5), kInf},
        {"pow(-2, 3)", pm::pow(-2.0, 3.0), -8.0},
        {"pow(-2, 4)", pm::pow(-2.0, 4.0), 16.0},
        {"pow(-2, 0.5)", pm::pow(-2.0, 0.5), kNan},
        {"pow(-1, inf)", pm::pow(-1.0, kInf), 1.0},
        {"pow(0.5, inf)", pm::pow(0.5, kInf), 0.0},
        {"pow(0.5, -inf)", pm::pow(0.5, -kInf), kInf},
        {"pow(2, inf)", pm::pow(2.0, kInf), kInf},
        {"pow(inf, -1)", pm::pow(kInf, -1.0), 0.0},
        {"pow(-inf, 3)", pm::pow(-kInf, 3.0), -kInf},
        {"pow(-inf, -3)", pm::pow(-kInf, -3.0), -0.0},
        {"pow(2, 1024)", pm::pow(2.0, 1024.0), kInf},
        {"pow(2, -1074)", pm::pow(2.0, -1074.0), tiny},
        {"pow(2, -1080)", pm::pow(2.0, -1080.0), 0.0},
        {"pow(0.5, 1e20)", pm::pow(0.5, 1e20), 0.0},
        {"pow(2, 0.5)", pm::pow(2.0, 0.5), 0x1.6a09e667f3bcdp+0},
        {"pow(10, 3)", pm::pow(10.0, 3.0), 1000.0},
    };
    // Each case is checked; a mismatch reports its label and the test goes on.
    for (const Special& c : cases)
        expectSame(c);
}

// ---------------------------------------------------------------------------
// Identities

TEST(PortableMath, OddAndEvenSymmetryHoldsBitForBit) {
    // Symmetry is checked bit for bit, not within an ulp, so sign handling cannot differ between x
    // and -x even by rounding.
    Rng s(4000);
    for (int i = 0; i < 20000; ++i) {
        // Odd iterations draw small positive x in 0..10; even ones draw a random sign and
        // magnitude 2^-30..2^1000.
        const double x = i % 2 ? s.range(0.0, 10.0) : wide(s, -30.0, 1000.0);
        // ASSERT stops at the first failure, so the x printed is the first one that breaks the
        // identity.
        ASSERT_EQ(bitsOf(pm::sin(-x)), bitsOf(-pm::sin(x))) << x;
        ASSERT_EQ(bitsOf(pm::cos(-x)), bitsOf(pm::cos(x))) << x;
        ASSERT_EQ(bitsOf(pm::tan(-x)), bitsOf(-pm::tan(x))) << x;
        ASSERT_EQ(bitsOf(pm::atan(-x)), bitsOf(-pm::atan(x))) << x;
        // Only y is negated, so atan2 must be odd in y for any x, including negative x where the
        // result is near ±pi.
        const double y = s.range(-5.0, 5.0);
        ASSERT_EQ(bitsOf(pm::atan2(-y, x)), bitsOf(-pm::atan2(y, x))) << y << ", " << x;
    }
}

TEST(PortableMath, Atan2QuadrantsAndAxes) {
    // Every direction on a 16-step circle, at several lengths: the angle is
    // in the direction's quadrant and matches atan2 of the unit vector
    for (double len : {1e-300, 1e-5, 1.0, 3e7, 1e300}) {
        // k = -7..8 gives the 16 angles k·pi/8, covering the circle once from just above -pi to
        // pi.
        for (int k = -7; k <= 8; ++k) {
            const long double a = k * 3.14159265358979323846264338327950288L / 8;
            // sin and cos are taken in long double, then rounded and scaled. The smallest length,
            // 1e-300, still keeps nonzero components normal.
            const double y = static_cast<double>(std::sin(a)) * len,
                         x = static_cast<double>(std::cos(a)) * len;
            const double got = pm::atan2(y, x);
            EXPECT_LE(
                ulpError(got, std::atan2(static_cast<long double>(y), static_cast<long double>(x))),
                1.0)
                << "k = " << k << ", length " << len;
            // The result's sign must follow y's sign bit, zero included, as in k = 0, where y is
            // exactly 0.
            EXPECT_EQ(std::signbit(got), std::signbit(y)) << "k = " << k << ", length " << len;
            // k = ±4 lies on the y axis, where x is only a rounding-sized value of either sign, so
            // the half-plane check would not be meaningful there.
            if (k != 4 && k != -4) {
                EXPECT_EQ(std::fabs(got) > kPi / 2, x < 0.0) << "k = " << k << ", length " << len;
            }
        }
    }
}

TEST(PortableMath, PowAgreesWithExactForms) {
    Rng s(5000);
    for (int i = 0; i < 20000; ++i) {
        // Odd iterations use bases in 0..1; even ones use 2^-500..2^500.
        const double x = i % 2 ? s.range(0.0, 1.0) : std::exp2(s.range(-500.0, 500.0));
        // pow(x, 1) must return x itself, not merely within one ulp.
        ASSERT_EQ(pm::pow(x, 1.0), x) << x;
        ASSERT_LE(ulpError(pm::pow(x, 0.5), std::sqrt(static_cast<long double>(x))), 1.0) << x;
        ASSERT_LE(ulpError(pm::pow(x, 2.0), static_cast<long double>(x) * x), 1.0) << x;
        ASSERT_LE(ulpError(pm::pow(x, -1.0), 1.0L / x), 1.0) << x;
    }
    // Integer powers of two are exact
    for (int k = -1074; k <= 1023; ++k)
        ASSERT_EQ(pm::pow(2.0, k), std::ldexp(1.0, k)) << k;
}

TEST(PortableMath, ExpOfIntegerMultiplesOfLn2IsNearPowersOfTwo) {
    for (int k = -1000; k <= 1000; ++k) {
        // k·ln 2 is formed in long double and rounded, so exp lands near 2^k. For example, k = 1
        // gives about 0.693 and a result near 2; k = -1000 gives 2^-1000, still normal.
        const long double x = k * 0.693147180559945309417232121458176568L;
        const double xd = static_cast<double>(x);
        // The reference uses xd, not x, so only exp's own rounding is measured, not the rounding
        // of the argument.
        EXPECT_LE(ulpError(pm::exp(xd), std::exp(static_cast<long double>(xd))), 1.0) << k;
    }
}

}  // namespace
}  // namespace gluvane_test
