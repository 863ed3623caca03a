// Random test inputs that are the same on every platform: splitmix64 and
// integer-only conversions (std::uniform_real_distribution differs between
// standard libraries).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace gluvane_test {

class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}

    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    uint32_t u32() { return static_cast<uint32_t>(next() >> 32); }
    // Uniform in [0, 1), 53 bits.
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // Uniform in lo..hi, both included.
    int32_t integer(int32_t lo, int32_t hi) {
        return lo + static_cast<int32_t>(next() % static_cast<uint64_t>(hi - lo + 1));
    }
    bool chance(double p) { return unit() < p; }
    // One of `special` a quarter of the time, else uniform in lo..hi.
    double pick(std::initializer_list<double> special, double lo, double hi) {
        if (next() % 4 == 0)
            return special.begin()[next() % special.size()];
        return range(lo, hi);
    }

    // One of `values` with probability `chance`, else `otherwise`.
    template <typename T, size_t N>
    T sometimes(double chance, const T (&values)[N], T otherwise) {
        if (unit() >= chance)
            return otherwise;
        return values[next() % N];
    }

private:
    uint64_t state_;
};

// Uniform doubles in lo..hi from an Rng: Uniform u(lo, hi); u(rng).
struct Uniform {
    Uniform(double low, double high) : lo(low), hi(high) {}
    double operator()(Rng& rng) const { return rng.range(lo, hi); }
    double lo, hi;
};

// Uniform integers in lo..hi, both included, from an Rng.
struct UniformInt {
    UniformInt(int32_t low, int32_t high) : lo(low), hi(high) {}
    int32_t operator()(Rng& rng) const { return rng.integer(lo, hi); }
    int32_t lo, hi;
};

}  // namespace gluvane_test
