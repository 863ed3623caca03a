// Hash: the integer hash behind every random decision of the tape, the keys
// it is fed, and the cell indices of the lattices that those keys name.
//
// All integer key arithmetic is uint32_t with wrap-around; a signed cell
// index enters a key as its two's-complement bit pattern. Nothing here keeps
// state, so every function gives bit-identical results on every thread.
#pragma once

#include <cstdint>

namespace gluvane {

// Key multiplier (the golden-ratio constant).
constexpr uint32_t kHashMul = 0x9e3779b9u;

// The key of a seed with a salt: (seed + salt) * kHashMul.
[[nodiscard]] constexpr uint32_t seedKey(uint32_t seed, uint32_t salt = 0u) {
    return (seed + salt) * kHashMul;
}

// A salted key of an index: ((seed + salt) * kHashMul) XOR key.
[[nodiscard]] constexpr uint32_t saltedKey(uint32_t seed, uint32_t salt, uint32_t key) {
    return seedKey(seed, salt) ^ key;
}

// Thomas Wang's 32-bit integer hash.
[[nodiscard]] inline uint32_t wangHash(uint32_t k) {
    k = (k ^ 61u) ^ (k >> 16);
    k = k * 9u;
    k = k ^ (k >> 4);
    k = k * 0x27d4eb2du;
    k = k ^ (k >> 15);
    return k;
}

// Hash mapped to 0..1; divides by 2^32 - 1, so both ends are reachable.
[[nodiscard]] inline double hashUnit(uint32_t k) {
    return static_cast<double>(wangHash(k)) / 4294967295.0;
}

// Hash mapped to -1..1.
[[nodiscard]] inline double hashSigned(uint32_t k) {
    return 2.0 * hashUnit(k) - 1.0;
}

// floor(f) as a signed 32-bit cell index: `f` is already whole (the caller
// floors it). Values beyond the int32 range (and NaN) saturate instead of
// invoking undefined behaviour.
[[nodiscard]] inline int32_t cellIndex(double f) {
    if (!(f >= -2147483648.0))
        return INT32_MIN;
    if (f >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(f);
}

// Cell index i wrapped into 0..p-1 (the non-negative remainder) when the
// period p is above 0, else i unchanged. Every texture that repeats along the
// tape wraps its column indices this way.
[[nodiscard]] inline int64_t wrapCell(int64_t i, int64_t p) {
    if (p <= 0)
        return i;
    int64_t r = i % p;
    return r < 0 ? r + p : r;
}

}  // namespace gluvane
