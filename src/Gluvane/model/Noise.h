// Noise: the value-noise family built on the integer hash, and fitPeriod,
// which snaps a texture's scale so that it repeats after the artwork's wrap
// length. Nothing here keeps state, so every function gives bit-identical
// results on every thread.
#pragma once

#include "Gluvane/model/util/Hash.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gluvane {

// Hermite fade of a lattice fraction t in 0..1.
[[nodiscard]] inline double fade(double t) {
    return t * t * (3.0 - 2.0 * t);
}

// Soft threshold from e0 to e1; a hard step at e1 when e0 >= e1.
[[nodiscard]] inline double smoothstep(double e0, double e1, double x) {
    if (e0 >= e1)
        return x >= e1 ? 1.0 : 0.0;
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return fade(t);
}

namespace detail {

// The two corner indices of cell i as 32-bit key patterns: wrapped into
// 0..p-1 when p > 0, else i and i + 1.
struct CellCorners {
    uint32_t i0;
    uint32_t i1;
};

[[nodiscard]] inline CellCorners cellCorners(int32_t i, int64_t p) {
    if (p > 0) {
        int64_t r = wrapCell(i, p);
        int64_t r1 = r + 1 == p ? 0 : r + 1;
        return {static_cast<uint32_t>(r), static_cast<uint32_t>(r1)};
    }
    uint32_t u = static_cast<uint32_t>(i);
    return {u, u + 1u};
}

// Period of octave k: period * 2^k, or 0 (no wrap) when the product leaves
// the int32 range; indices of such an octave never reach a whole period.
[[nodiscard]] inline int64_t octavePeriod(int32_t period, int32_t k) {
    if (period <= 0)
        return 0;
    if (k >= 31)
        return 0;
    int64_t p = static_cast<int64_t>(period) << k;
    return p > INT32_MAX ? 0 : p;
}

// One octave of 1-D value noise with a blend weight from fade towards linear.
[[nodiscard]] inline double valueOctave1(double x, uint32_t key, double linearity, int64_t period) {
    double fl = std::floor(x);
    double t = x - fl;
    CellCorners c = cellCorners(cellIndex(fl), period);
    double a = hashUnit(key ^ c.i0);
    double b = hashUnit(key ^ c.i1);
    double f = fade(t);
    double w = f + linearity * (t - f);
    return 2.0 * (a + (b - a) * w) - 1.0;
}

}  // namespace detail

// 1-D lattice value noise in -1..1; repeats every `period` cells when > 0.
[[nodiscard]] inline double valueNoise1(double x, uint32_t seed, int32_t period) {
    uint32_t S = seedKey(seed);
    double fl = std::floor(x);
    double t = x - fl;
    detail::CellCorners c = detail::cellCorners(cellIndex(fl), period);
    double a = hashUnit(S ^ c.i0);
    double b = hashUnit(S ^ c.i1);
    double v = a + (b - a) * fade(t);
    return 2.0 * v - 1.0;
}

// 2-D lattice value noise in -1..1; the period wraps x only, rows never wrap.
[[nodiscard]] double valueNoise2(double x, double y, uint32_t seed, int32_t period);

namespace detail {

// Weighted sum of 1-D octaves: octave k samples 2^k * x with key
// (seed + step*k) * G and period * 2^k; `shape` maps each octave's noise to
// its contribution. Normalised by the weight total.
template <class Shape>
[[nodiscard]] inline double octaveSum1(double x, uint32_t seed, uint32_t step, double linearity,
                                       int32_t octaves, int32_t period, Shape shape) {
    if (octaves <= 0)
        return 0.0;
    double sum = 0.0, total = 0.0;
    double freq = 1.0, weight = 1.0;
    for (int32_t k = 0; k < octaves; ++k) {
        uint32_t key = seedKey(seed, step * static_cast<uint32_t>(k));
        double n = valueOctave1(freq * x, key, linearity, octavePeriod(period, k));
        sum += weight * shape(n);
        total += weight;
        freq *= 2.0;
        weight *= 0.5;
    }
    return sum / total;
}

}  // namespace detail

// Octave sum of valueNoise1 (seed step 7919 per octave); linearity blends each
// cell's fade towards straight-line interpolation. Normalised by the weights.
[[nodiscard]] inline double octaveNoise1(double x, uint32_t seed, double linearity, int32_t octaves,
                                         int32_t period) {
    return detail::octaveSum1(x, seed, 7919u, linearity, octaves, period,
                              [](double n) { return n; });
}

// Ridged octave sum (seed step 6271): each octave contributes 2*(r^2 +
// linearity*(r - r^2)) - 1 with r = 1 - |n|.
[[nodiscard]] inline double ridgedNoise1(double x, uint32_t seed, double linearity, int32_t octaves,
                                         int32_t period) {
    return detail::octaveSum1(x, seed, 6271u, linearity, octaves, period, [linearity](double n) {
        double r = 1.0 - std::abs(n);
        double r2 = r * r;
        return 2.0 * (r2 + linearity * (r - r2)) - 1.0;
    });
}

// Octave sum of valueNoise2 (seed step 4159), normalised by the weights.
[[nodiscard]] inline double octaveNoise2(double x, double y, uint32_t seed, int32_t octaves,
                                         int32_t period) {
    if (octaves <= 0)
        return 0.0;
    double sum = 0.0, total = 0.0;
    double freq = 1.0, weight = 1.0;
    for (int32_t k = 0; k < octaves; ++k) {
        int64_t pk = detail::octavePeriod(period, k);
        double n = valueNoise2(freq * x, freq * y, seed + 4159u * static_cast<uint32_t>(k),
                               static_cast<int32_t>(pk));
        sum += weight * n;
        total += weight;
        freq *= 2.0;
        weight *= 0.5;
    }
    return sum / total;
}

// Cell form of fitPeriod: a cell size snapped so that a whole number of cells
// fills the wrap length, and that number as the period (0 = no wrap).
struct PeriodFit {
    double cell;
    int32_t period;
};

// Frequency form of fitPeriod: a frequency (1/cell) snapped the same way.
struct FreqFit {
    double freq;
    int32_t period;
};

// Snap `cell` so that the texture repeats after exactly `wrap` pixels.
// wrap <= 1e-6, cell <= 1e-6 or more than 10,000,000 cells leave it unchanged.
[[nodiscard]] inline PeriodFit fitPeriod(double wrap, double cell) {
    if (!(wrap > 1e-6) || !(cell > 1e-6))
        return {cell, 0};
    double n = std::max(1.0, std::floor(wrap / cell + 0.5));
    if (!(n <= 10000000.0))
        return {cell, 0};
    return {wrap / n, static_cast<int32_t>(n)};
}

// Snap the frequency `freq` (cells per pixel) so that the texture repeats
// after exactly `wrap` pixels; unchanged with period 0 when that is impossible.
[[nodiscard]] inline FreqFit fitPeriodFreq(double wrap, double freq) {
    double n = std::max(1.0, std::floor(wrap * freq + 0.5));
    if (wrap > 1e-6 && freq > 0.0 && n <= 10000000.0)
        return {n / wrap, static_cast<int32_t>(n)};
    return {freq, 0};
}

}  // namespace gluvane
