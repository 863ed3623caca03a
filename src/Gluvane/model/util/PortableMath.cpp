#include "Gluvane/model/util/PortableMath.h"

namespace gluvane {
namespace pm {
namespace detail {

namespace {

// The first 1280 bits of 2/pi (mpmath, 1600 bits), most significant first.
constexpr uint64_t kTwoOverPiBits[20] = {
    0xa2f9836e4e441529, 0xfc2757d1f534ddc0, 0xdb6295993c439041, 0xfe5163abdebbc561,
    0xb7246e3a424dd2e0, 0x06492eea09d1921c, 0xfe1deb1cb129a73e, 0xe88235f52ebb4484,
    0xe99c7026b45f7e41, 0x3991d639835339f4, 0x9c845f8bbdf9283b, 0x1ff897ffde05980f,
    0xef2f118b5a0a6d1f, 0x6d367ecf27cb09b7, 0x4f463f669e5fea2d, 0x7527bac7ebe5f17b,
    0x3d0739f78a5292ea, 0x6bfb5fb11f8d5d08, 0x56033046fc7b6bab, 0xf0cfbc209af4361d,
};

// 64 bits of 2/pi starting at bit j (bit j weighs 2^-j; bits j < 1 are 0).
uint64_t twoOverPiBits(int j) {
    const int i = j - 1;
    if (i <= -64)
        return 0;
    if (i < 0)
        return kTwoOverPiBits[0] >> -i;
    const int w = i >> 6, off = i & 63;
    if (off == 0)
        return kTwoOverPiBits[w];
    return (kTwoOverPiBits[w] << off) | (kTwoOverPiBits[w + 1] >> (64 - off));
}

}  // namespace

int reduceLarge(double ax, DD& r) {
    // ax = M * 2^E with a 53-bit integer M, E >= -32
    const uint64_t b = bitsOf(ax);
    const int E = static_cast<int>(b >> 52) - 1075;
    const uint64_t M = (b & 0x000fffffffffffffu) | 0x0010000000000000u;

    // Bits of 2/pi from 2^-(E-1) on: the earlier ones only add multiples
    // of 4 quarter turns. W holds 192 of them, little-endian 32-bit limbs.
    const int j0 = E - 1;
    const uint64_t g[3] = {twoOverPiBits(j0 + 128), twoOverPiBits(j0 + 64), twoOverPiBits(j0)};
    uint64_t w[6], m[2] = {M & 0xffffffffu, M >> 32};
    for (int i = 0; i < 3; ++i) {
        w[2 * i] = g[i] & 0xffffffffu;
        w[2 * i + 1] = g[i] >> 32;
    }

    // P = M * W; x * 2/pi = P * 2^-190 modulo 4
    uint64_t p[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 2; ++k) {
        uint64_t carry = 0;
        for (int i = 0; i < 6; ++i) {
            const uint64_t t = w[i] * m[k] + p[i + k] + carry;
            p[i + k] = t & 0xffffffffu;
            carry = t >> 32;
        }
        p[6 + k] = carry;
    }
    int q = static_cast<int>((p[5] >> 30) & 3u);

    // The fraction, as a 192-bit number F (value F * 2^-192)
    const uint64_t a2 = ((p[5] & 0x3fffffffu) << 32) | p[4];
    const uint64_t a1 = (p[3] << 32) | p[2];
    const uint64_t a0 = (p[1] << 32) | p[0];
    uint64_t f2 = (a2 << 2) | (a1 >> 62), f1 = (a1 << 2) | (a0 >> 62), f0 = a0 << 2;

    // Round to the nearest quarter turn: a fraction of 1/2 or more counts
    // from the next one, negatively
    const bool neg = (f2 >> 63) != 0;
    if (neg) {
        q = (q + 1) & 3;
        f0 = ~f0 + 1;
        f1 = ~f1 + (f0 == 0 ? 1 : 0);
        f2 = ~f2 + (f0 == 0 && f1 == 0 ? 1 : 0);
    }

    // Normalize so that f2's top bit is set
    int sh = 0;
    for (int word = 0; word < 2 && f2 == 0; ++word) {
        f2 = f1;
        f1 = f0;
        f0 = 0;
        sh += 64;
    }
    if (f2 == 0) {
        r = {0.0, 0.0};
        return q;
    }
    while ((f2 >> 63) == 0) {
        f2 = (f2 << 1) | (f1 >> 63);
        f1 = (f1 << 1) | (f0 >> 63);
        f0 <<= 1;
        ++sh;
    }

    // Fraction as a double-double, times pi/2
    const double vh = static_cast<double>(f2 >> 11) * pow2(-53 - sh);
    const double vl = static_cast<double>(((f2 & 0x7ffu) << 42) | (f1 >> 22)) * pow2(-106 - sh);
    const DD prod = twoProd(vh, kPio2);
    r = fastTwoSum(prod.hi, prod.lo + (vh * kPio2Lo + vl * kPio2));
    if (neg)
        r = {-r.hi, -r.lo};
    return q;
}

}  // namespace detail
}  // namespace pm
}  // namespace gluvane
