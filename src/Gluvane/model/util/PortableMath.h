// Portable transcendental functions for the tape model.
//
// The C library's sin, cos, atan2, pow, exp... differ in the last bits
// between platforms (and, with glibc, between processors). These use only
// + - * / sqrt and exact bit operations, so that (with -ffp-contract=off)
// every IEEE-754 double platform gives the same bits. Errors stay below one
// ulp: argument reduction and the final sums carry double-double precision.
//
// Special values follow C: NaN in gives NaN out, sin(+-inf) is NaN, atan2 of
// signed zeros and infinities gives the C quadrant results, acos outside
// [-1, 1] is NaN, exp overflows to +inf and underflows to +0, and pow has
// C's cases for 0, 1, infinities and negative bases with integer exponents.
#pragma once

#include "Gluvane/model/util/Constants.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace gluvane {
namespace pm {

namespace detail {

// ---------------------------------------------------------------------------
// Exact building blocks

[[nodiscard]] inline uint64_t bitsOf(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

[[nodiscard]] inline double fromBits(uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// 2^e for -1022 <= e <= 1023.
[[nodiscard]] inline double pow2(int e) {
    return fromBits(static_cast<uint64_t>(e + 1023) << 52);
}

[[nodiscard]] inline bool isNan(double v) {
    return v != v;
}

[[nodiscard]] inline double quietNan() {
    return std::numeric_limits<double>::quiet_NaN();
}

// A double-double: hi + lo, |lo| at most about ulp(hi).
struct DD {
    double hi, lo;
};

// a + b exactly, for any a, b.
[[nodiscard]] inline DD twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a + b exactly, for |a| >= |b| (or a == 0).
[[nodiscard]] inline DD fastTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a * b exactly (Dekker; |a|, |b| below 2^995, no underflow of the parts).
[[nodiscard]] inline DD twoProd(double a, double b) {
    constexpr double kSplit = 134217729.0;  // 2^27 + 1
    const double p = a * b;
    const double ta = kSplit * a, tb = kSplit * b;
    const double ah = ta - (ta - a), al = a - ah;
    const double bh = tb - (tb - b), bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

// Nearest integer of |v| < 2^51 (ties to even), by the 1.5 * 2^52 shift.
[[nodiscard]] inline double roundNearest(double v) {
    constexpr double kShift = 0x1.8p52;
    return (v + kShift) - kShift;
}

// (a + al) / (b + bl) in double-double, b != 0. One division: the quotient
// from the reciprocal is within two ulps, and the exact remainder corrects it.
[[nodiscard]] inline DD divDD(double a, double al, double b, double bl) {
    const double inv = 1.0 / b;
    const double q = a * inv;
    const DD p = twoProd(q, b);
    return {q, ((((a - p.hi) - p.lo) + al) - q * bl) * inv};
}

// sqrt(a + al) in double-double, a > 0.
[[nodiscard]] inline DD sqrtDD(double a, double al) {
    const double s = std::sqrt(a);
    const DD p = twoProd(s, s);
    return {s, (((a - p.hi) - p.lo) + al) / (2.0 * s)};
}

// ---------------------------------------------------------------------------
// Constants (hex digits of pi and ln 2 from a 1600-bit evaluation)

constexpr double kPiLo = 0x1.1a62633145c07p-53;  // pi - kPi
constexpr double kPio2 = 0x1.921fb54442d18p+0, kPio2Lo = 0x1.1a62633145c07p-54;
constexpr double kPio4 = 0x1.921fb54442d18p-1, kPio4Lo = 0x1.1a62633145c07p-55;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in four parts, the first three of 33 bits so that k * part is exact
// for |k| < 2^20.
constexpr double kPio2Part1 = 0x1.921fb54400000p+0;
constexpr double kPio2Part2 = 0x1.0b4611a600000p-34;
constexpr double kPio2Part3 = 0x1.3198a2e000000p-69;
constexpr double kPio2Part4 = 0x1.b839a252049c1p-104;
// Below this, sin/cos/tan reduce with the parts above; beyond it, with the
// bits of 2/pi.
constexpr double kMediumLimit = 0x1p20;

// ln 2 in two parts (the first of 42 bits: e * part exact for |e| < 2^11)
// and ln 2 / 32 in two parts (the first of 36 bits: k * part exact for
// |k| < 2^17).
constexpr double kLn2Hi = 0x1.62e42fefa3800p-1, kLn2Lo = 0x1.ef35793c76730p-45;
constexpr double kLn2By32Hi = 0x1.62e42fefa0000p-6, kLn2By32Lo = 0x1.cf79abc9e3b3ap-45;
constexpr double k32ByLn2 = 0x1.71547652b82fep+5;

// atan(i / 16), i = 0..16, as double-doubles (mpmath, 1600 bits).
constexpr DD kAtanTable[17] = {
    {0x0.0p+0, 0x0.0p+0},
    {0x1.ff55bb72cfdeap-5, -0x1.c934d86d23f1dp-60},
    {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},
    {0x1.7b97b4bce5b02p-3, 0x1.347b0b4f881cap-58},
    {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
    {0x1.362773707ebccp-2, -0x1.963a544b672d8p-57},
    {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},
    {0x1.a64eec3cc23fdp-2, -0x1.24dec1b50b7ffp-56},
    {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {0x1.0657e94db30d0p-1, -0x1.d5b495f6349e6p-56},
    {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},
    {0x1.345f01cce37bbp-1, 0x1.1021137c71102p-55},
    {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
    {0x1.5d58987169b18p-1, 0x1.0028e4bc5e7cap-57},
    {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},
    {0x1.819d0b7158a4dp-1, -0x1.bf76229d3b917p-56},
    {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
};

// 2^(j / 32), j = 0..31, as double-doubles (mpmath, 1600 bits).
constexpr DD kExp2Table[32] = {
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54},
};

// ln(1 + (i + 1/2) / 32), i = 0..31, as double-doubles (mpmath, 1600 bits).
constexpr DD kLogTable[32] = {
    {0x1.fc0a8b0fc03e4p-7, -0x1.83092c59642a1p-62}, {0x1.77458f632dcfcp-5, 0x1.18d3ca87b9296p-59},
    {0x1.341d7961bd1d1p-4, -0x1.b599f227becbbp-58}, {0x1.a926d3a4ad563p-4, 0x1.942f48aa70ea9p-58},
    {0x1.0d77e7cd08e59p-3, 0x1.9a5dc5e9030acp-57},  {0x1.44d2b6ccb7d1ep-3, 0x1.9f4f6543e1f88p-57},
    {0x1.7ab890210d909p-3, 0x1.be36b2d6a0608p-59},  {0x1.af3c94e80bff3p-3, -0x1.398cff3641985p-58},
    {0x1.e27076e2af2e6p-3, -0x1.61578001e0162p-59}, {0x1.0a324e27390e3p-2, 0x1.7dcfde8061c03p-56},
    {0x1.22941fbcf7966p-2, -0x1.76f5eb09628afp-56}, {0x1.3a64c556945eap-2, -0x1.c68651945f97cp-57},
    {0x1.51aad872df82dp-2, 0x1.3927ac19f55e3p-59},  {0x1.686c81e9b14afp-2, -0x1.ddea0f7f58e3dp-57},
    {0x1.7eaf83b82afc3p-2, 0x1.92ce979ed2950p-56},  {0x1.947941c2116fbp-2, -0x1.16cc8bae0bbe4p-56},
    {0x1.a9cec9a9a084ap-2, -0x1.cadec02b436afp-56}, {0x1.beb4d9da71b7cp-2, -0x1.0f3c590a887cap-59},
    {0x1.d32fe7e00ebd5p-2, 0x1.877b232fafa37p-56},  {0x1.e744261d68788p-2, -0x1.c825c90c344b9p-58},
    {0x1.faf588f78f31fp-2, -0x1.328260d8abca0p-57}, {0x1.0723e5c1cdf40p-1, 0x1.395e58e2445bbp-55},
    {0x1.109f39e2d4c97p-1, -0x1.0e09b27a4373ap-60}, {0x1.19ee6b467c96fp-1, -0x1.9d1a11443f10cp-56},
    {0x1.23130d7bebf43p-1, -0x1.f48725e374d6ep-55}, {0x1.2c0e9ed448e8cp-1, -0x1.1a158f3917586p-55},
    {0x1.34e289d9ce1d3p-1, 0x1.6eb92d885ce4fp-57},  {0x1.3d9026a7156fbp-1, -0x1.6fef670bd4b62p-55},
    {0x1.4618bc21c5ec2p-1, 0x1.f42decdeccf1dp-55},  {0x1.4e7d811b75bb1p-1, -0x1.8d3d9ea6e9ea9p-55},
    {0x1.56bf9d5b3f399p-1, 0x1.0471885cd8ff3p-55},  {0x1.5ee02a9241675p-1, 0x1.c358257f49082p-55},
};

// ---------------------------------------------------------------------------
// sin, cos, tan

// x mod pi/2 for finite |x| >= kMediumLimit, from the bits of 2/pi:
// returns the quadrant (0..3) and sets r to the remainder, |r| <= pi/4.
[[nodiscard]] int reduceLarge(double ax, DD& r);

// Quadrant and remainder of x, |r| <= pi/4 (plus rounding), finite x.
[[nodiscard]] inline int reduce(double x, DD& r) {
    const double ax = std::fabs(x);
    if (ax <= kPio4) {
        r = {x, 0.0};
        return 0;
    }
    if (ax < kMediumLimit) {
        // Cody-Waite: k * part1..3 are exact, x - k * part1 is exact
        const double k = roundNearest(x * kTwoOverPi);
        const double r1 = x - k * kPio2Part1;
        const DD a = twoSum(r1, -(k * kPio2Part2));
        const DD b = twoSum(a.hi, -(k * kPio2Part3));
        r = fastTwoSum(b.hi, (a.lo + b.lo) - k * kPio2Part4);
        return static_cast<int>(static_cast<uint64_t>(static_cast<int64_t>(k)) & 3u);
    }
    DD ra;
    int q = reduceLarge(ax, ra);
    if (x < 0.0) {
        r = {-ra.hi, -ra.lo};
        q = (4 - q) & 3;
    } else {
        r = ra;
    }
    return q;
}

// The common start of sin, cos and tan: for |x| < 2^-27 sets `out` to
// `tiny` (the function's value there to within rounding), for NaN and
// infinities to NaN, and returns false; else sets the quadrant and remainder.
[[nodiscard]] inline bool trigReduce(double x, double tiny, double& out, DD& r, int& q) {
    const double ax = std::fabs(x);
    if (ax < 0x1p-27) {
        out = tiny;
        return false;
    }
    if (!(ax <= std::numeric_limits<double>::max())) {
        out = isNan(x) ? x : quietNan();
        return false;
    }
    q = reduce(x, r);
    return true;
}

// sin(x + y) for |x| <= pi/4 + a little, |y| <= ulp(x): x plus a small part.
// Taylor coefficients (-1)^k / (2k+1)!, rounded to double.
[[nodiscard]] inline DD sinKernel(double x, double y) {
    const double z = x * x;
    const double p =
        -0x1.5555555555555p-3 +
        z * (0x1.1111111111111p-7 +
             z * (-0x1.a01a01a01a01ap-13 +
                  z * (0x1.71de3a556c734p-19 +
                       z * (-0x1.ae64567f544e4p-26 +
                            z * (0x1.6124613a86d09p-33 +
                                 z * (-0x1.ae7f3e733b81fp-41 + z * 0x1.952c77030ad4ap-49))))));
    return fastTwoSum(x, x * z * p + y * (1.0 - 0.5 * z));
}

// cos(x + y) as above. Taylor coefficients (-1)^k / (2k)!, rounded to double.
[[nodiscard]] inline DD cosKernel(double x, double y) {
    const DD z = twoProd(x, x);
    const double zz = z.hi;
    const double p =
        0x1.5555555555555p-5 +
        zz *
            (-0x1.6c16c16c16c17p-10 +
             zz *
                 (0x1.a01a01a01a01ap-16 +
                  zz * (-0x1.27e4fb7789f5cp-22 +
                        zz * (0x1.1eed8eff8d898p-29 +
                              zz * (-0x1.93974a8c07c9dp-37 +
                                    zz * (0x1.ae7f3e733b81fp-45 + zz * -0x1.6827863b97d97p-53))))));
    const double hz = 0.5 * zz;
    const double w = 1.0 - hz;
    const double tail = (((1.0 - w) - hz) - 0.5 * z.lo) + (zz * zz * p - x * y);
    return fastTwoSum(w, tail);
}

// ---------------------------------------------------------------------------
// atan

// atan(n / d) for 0 <= n <= d (double-doubles), as a double-double. Reduces
// by the nearest c = i / 16: atan(n / d) = atan(c) + atan(t) with
// t = (n - c d) / (d + c n), |t| <= 1/32, then a Taylor series
// (coefficients (-1)^k / (2k+1), rounded to double).
[[nodiscard]] inline DD atanRatio(double nh, double nl, double dh, double dl) {
    const int i = static_cast<int>(nh / dh * 16.0 + 0.5);
    DD t;
    if (i == 0) {
        t = divDD(nh, nl, dh, dl);
    } else {
        const double c = i * 0.0625;
        const DD cd = twoProd(c, dh);
        const DD n = twoSum(nh - cd.hi, ((nl - cd.lo) - c * dl));  // nh - cd.hi is exact
        const DD cn = twoProd(c, nh);
        const DD d = fastTwoSum(dh, cn.hi);
        t = divDD(n.hi, n.lo, d.hi, ((d.lo + cn.lo) + dl) + c * nl);
    }
    const double z = t.hi * t.hi;
    const double s =
        t.hi * z *
        (-0x1.5555555555555p-2 +
         z * (0x1.999999999999ap-3 + z * (-0x1.2492492492492p-3 +
                                          z * (0x1.c71c71c71c71cp-4 + z * -0x1.745d1745d1746p-4))));
    const DD h = twoSum(kAtanTable[i].hi, t.hi);
    return {h.hi, h.lo + ((kAtanTable[i].lo + t.lo) + s)};
}

// (a + b.hi + b.lo) rounded, for a constant a and a double-double b.
[[nodiscard]] inline double addDD(double a, double aLo, DD b) {
    const DD s = twoSum(a, b.hi);
    return s.hi + (s.lo + (aLo + b.lo));
}

// ---------------------------------------------------------------------------
// exp

// exp(x + xl), |xl| <= ulp(x). exp(x) = 2^m * 2^(j/32) * exp(r) with
// |r| <= ln2/64; exp(r) - 1 by its Taylor series to r^7 (1/n! rounded).
[[nodiscard]] inline double expKernel(double x, double xl) {
    if (isNan(x))
        return x;
    if (x > 709.8)
        return std::numeric_limits<double>::infinity();
    if (x < -745.2)
        return 0.0;
    if (std::fabs(x) < 0x1p-54)
        return 1.0 + x;

    const double kf = roundNearest(x * k32ByLn2);
    const int k = static_cast<int>(kf);
    const int j = static_cast<int>(static_cast<unsigned>(k) & 31u);
    const int m = (k - j) / 32;
    const double rh = x - kf * kLn2By32Hi;  // exact
    const DD r = twoSum(rh, -(kf * kLn2By32Lo));
    const double e = r.lo + xl;
    const double v = r.hi;
    const double p =
        v + v * v *
                (0.5 + v * (0x1.5555555555555p-3 +
                            v * (0x1.5555555555555p-5 +
                                 v * (0x1.1111111111111p-7 +
                                      v * (0x1.6c16c16c16c17p-10 + v * 0x1.a01a01a01a01ap-13)))));
    const DD T = kExp2Table[j];
    const double y = T.hi + (T.hi * p + (T.lo * (1.0 + p) + T.hi * e * (1.0 + p)));

    // Exact scaling by 2^m; a subnormal result rounds once more
    if (m > 1023)
        return y * pow2(1023) * pow2(m - 1023);
    if (m < -1022)
        return y * pow2(m + 600) * pow2(-600);
    return y * pow2(m);
}

// ---------------------------------------------------------------------------
// log, for pow

// ln(x) as a double-double, for finite x > 0. x = 2^e * m, m in [1, 2);
// ln(m) = ln(c) + 2 atanh((m - c) / (m + c)) with c the centre of m's
// 1/32 interval, |s| <= 1/128; 2 atanh(s) by its series 2 s^(2k+1) / (2k+1).
[[nodiscard]] inline DD logKernel(double x) {
    uint64_t b = bitsOf(x);
    int e = static_cast<int>(b >> 52) - 1023;
    if (e == -1023) {  // subnormal
        b = bitsOf(x * 0x1p54);
        e = static_cast<int>(b >> 52) - 1023 - 54;
    }
    const int i = static_cast<int>((b >> 47) & 31u);
    const double m = fromBits((b & 0x000fffffffffffffu) | 0x3ff0000000000000u);
    const double c = 1.0 + (i + 0.5) * 0.03125;
    const DD den = twoSum(m, c);
    const DD s = divDD(m - c, 0.0, den.hi, den.lo);
    const double z = s.hi * s.hi;
    const double poly =
        2.0 * s.hi * z *
        (0x1.5555555555555p-2 +
         z * (0x1.999999999999ap-3 + z * (0x1.2492492492492p-3 + z * 0x1.c71c71c71c71cp-4)));
    const double ef = e;
    const DD a = twoSum(ef * kLn2Hi, kLogTable[i].hi);
    const DD h = twoSum(a.hi, 2.0 * s.hi);
    const double lo = (a.lo + h.lo) + (ef * kLn2Lo + kLogTable[i].lo) + (2.0 * s.lo + poly);
    return fastTwoSum(h.hi, lo);
}

// Whether y is an integer, and whether an odd one.
[[nodiscard]] inline bool isInteger(double y) {
    return std::floor(y) == y;
}
[[nodiscard]] inline bool isOddInteger(double y) {
    return isInteger(y) && std::fabs(y) < 0x1p53 && std::floor(y * 0.5) * 2.0 != y;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// The functions

[[nodiscard]] inline double sin(double x) {
    double out;
    detail::DD r;
    int q;
    if (!detail::trigReduce(x, x, out, r, q))
        return out;
    const detail::DD v = (q & 1) ? detail::cosKernel(r.hi, r.lo) : detail::sinKernel(r.hi, r.lo);
    const double s = v.hi + v.lo;
    return (q & 2) ? -s : s;
}

[[nodiscard]] inline double cos(double x) {
    double out;
    detail::DD r;
    int q;
    if (!detail::trigReduce(x, 1.0, out, r, q))
        return out;
    const detail::DD v = (q & 1) ? detail::sinKernel(r.hi, r.lo) : detail::cosKernel(r.hi, r.lo);
    const double c = v.hi + v.lo;
    return (q == 1 || q == 2) ? -c : c;
}

[[nodiscard]] inline double tan(double x) {
    double out;
    detail::DD r;
    int q;
    if (!detail::trigReduce(x, x, out, r, q))
        return out;
    const detail::DD s = detail::sinKernel(r.hi, r.lo);
    const detail::DD c = detail::cosKernel(r.hi, r.lo);
    // Odd quadrants: tan = -cos / sin
    const detail::DD t =
        (q & 1) ? detail::divDD(c.hi, c.lo, s.hi, s.lo) : detail::divDD(s.hi, s.lo, c.hi, c.lo);
    return (q & 1) ? -(t.hi + t.lo) : t.hi + t.lo;
}

[[nodiscard]] inline double atan(double x) {
    const double ax = std::fabs(x);
    if (ax < 0x1p-27)
        return x;
    if (detail::isNan(x))
        return x;
    double a;
    if (ax <= 1.0) {
        const detail::DD t = detail::atanRatio(ax, 0.0, 1.0, 0.0);
        a = t.hi + t.lo;
    } else if (ax < 0x1p60) {
        // atan(x) = pi/2 - atan(1/x)
        const detail::DD t = detail::atanRatio(1.0, 0.0, ax, 0.0);
        a = detail::addDD(detail::kPio2, detail::kPio2Lo, {-t.hi, -t.lo});
    } else {
        a = detail::kPio2;
    }
    return x < 0.0 ? -a : a;
}

[[nodiscard]] inline double atan2(double y, double x) {
    using namespace detail;
    if (isNan(x) || isNan(y))
        return x + y;
    const bool yNeg = (bitsOf(y) >> 63) != 0;
    const bool xNeg = (bitsOf(x) >> 63) != 0;
    const double ax = std::fabs(x), ay = std::fabs(y);
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double a;
    if (ay == 0.0) {
        a = xNeg ? kPi : 0.0;
    } else if (ax == 0.0) {
        a = kPio2;
    } else if (ax == kInf) {
        if (ay == kInf)
            a = xNeg ? addDD(kPi, kPiLo, {-kPio4, -kPio4Lo}) : kPio4;
        else
            a = xNeg ? kPi : 0.0;
    } else if (ay == kInf) {
        a = kPio2;
    } else {
        // atan of the ratio of the smaller to the larger magnitude
        const bool swap = ay > ax;
        double num = swap ? ax : ay, den = swap ? ay : ax;
        const double q = num / den;
        DD t;
        if (q < 0x1p-60) {
            t = {q, 0.0};
        } else {
            if (den > 0x1p500) {
                num *= 0x1p-600;
                den *= 0x1p-600;
            } else if (den < 0x1p-500) {
                num *= 0x1p600;
                den *= 0x1p600;
            }
            t = atanRatio(num, 0.0, den, 0.0);
        }
        if (!swap)
            a = xNeg ? addDD(kPi, kPiLo, {-t.hi, -t.lo}) : t.hi + t.lo;
        else
            a = addDD(kPio2, kPio2Lo, xNeg ? t : DD{-t.hi, -t.lo});
    }
    return yNeg ? -a : a;
}

[[nodiscard]] inline double acos(double x) {
    using namespace detail;
    if (isNan(x))
        return x;
    const double ax = std::fabs(x);
    if (ax > 1.0)
        return quietNan();
    if (ax == 1.0)
        return x > 0.0 ? 0.0 : kPi;
    if (ax < 0x1p-57)
        return kPio2;
    if (ax <= 0.5) {
        // pi/2 -+ asin(|x|), asin(a) = atan(a / sqrt(1 - a^2))
        const DD sq = twoProd(ax, ax);
        const double h = 1.0 - sq.hi;
        const double l = ((1.0 - h) - sq.hi) - sq.lo;
        const DD root = sqrtDD(h, l);
        const DD t = atanRatio(ax, 0.0, root.hi, root.lo);
        return addDD(kPio2, kPio2Lo, x > 0.0 ? DD{-t.hi, -t.lo} : t);
    }
    // 2 asin(sqrt(z)), z = (1 - |x|) / 2 (exact), as 2 atan(sqrt(z) / sqrt(1 - z))
    const double z = (1.0 - ax) * 0.5;
    const DD s = sqrtDD(z, 0.0);
    const double w = 1.0 - z;
    const DD c = sqrtDD(w, (1.0 - w) - z);
    const DD t = atanRatio(s.hi, s.lo, c.hi, c.lo);
    if (x > 0.0)
        return 2.0 * t.hi + 2.0 * t.lo;
    return addDD(kPi, kPiLo, {-2.0 * t.hi, -2.0 * t.lo});
}

[[nodiscard]] inline double exp(double x) {
    return detail::expKernel(x, 0.0);
}

[[nodiscard]] inline double pow(double x, double y) {
    using namespace detail;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    if (y == 0.0 || x == 1.0)
        return 1.0;
    if (isNan(x) || isNan(y))
        return x + y;
    const double ax = std::fabs(x), ay = std::fabs(y);
    const bool yOdd = isOddInteger(y);
    const bool negResult = x < 0.0 && yOdd;

    // Infinite exponent: 0, 1 or inf by |x| against 1
    if (ay == kInf) {
        if (ax == 1.0)
            return 1.0;
        return (ax < 1.0) == (y < 0.0) ? kInf : 0.0;
    }
    // Zero and infinite bases
    if (ax == 0.0 || ax == kInf) {
        const bool big = (ax == kInf) == (y > 0.0);
        const double mag = big ? kInf : 0.0;
        return (bitsOf(x) >> 63) != 0 && yOdd ? -mag : mag;
    }
    // Negative base: only integer exponents are real
    if (x < 0.0 && !isInteger(y))
        return quietNan();

    double r;
    if (ay >= 0x1p64) {
        // |y ln x| >= 2^11 for every x != 1: overflow or underflow
        r = (ax < 1.0) == (y < 0.0) ? kInf : 0.0;
    } else {
        const DD L = logKernel(ax);
        const DD t = twoProd(y, L.hi);
        r = expKernel(t.hi, t.lo + y * L.lo);
    }
    return negResult ? -r : r;
}

}  // namespace pm
}  // namespace gluvane
