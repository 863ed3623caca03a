// EdgeProfile: octave and ridged roughness, notches, fine octaves, coarse tear
// and a jittered sawtooth with a coverage mask.
#include "Gluvane/model/EdgeProfile.h"

#include "Gluvane/model/Noise.h"

#include <algorithm>
#include <cmath>

namespace gluvane {

namespace {

// Boundary b of the sawtooth: the grid b*h jittered by up to 0.33*h.
inline double sawBoundary(int64_t b, double h, uint32_t K) {
    uint32_t kb = static_cast<uint32_t>(b);
    return (static_cast<double>(b) + 0.66 * (hashUnit(K ^ kb) - 0.5)) * h;
}

// Tip value at boundary b: alternating sign, magnitude 0.1 .. 1.7.
inline double sawTip(int64_t b, uint32_t K) {
    uint32_t kb = static_cast<uint32_t>(b);
    double r = hashUnit(K ^ (kb + 7777u));
    double sigma = (kb & 1u) ? 1.0 : -1.0;
    return sigma * (0.1 + 1.6 * (r * r));
}

// Zig-zag value z of the sawtooth at s, for half pitch h and key base q.
double sawtoothWave(double s, double h, uint32_t q) {
    uint32_t K = seedKey(q, 15013u);

    // Segment on the unjittered grid, flank between the jittered boundaries
    int64_t a = cellIndex(std::floor(s / h));
    double e0 = sawBoundary(a, h, K);
    double e1 = sawBoundary(a + 1, h, K);
    double D = e1 - e0;
    double k = D > 1e-6 ? (s - e0) / D : 0.0;
    k = std::clamp(k, 0.0, 1.0);

    double v0 = sawTip(a, K);
    double v1 = sawTip(a + 1, K);
    return v0 + k * (v1 - v0);
}

}  // namespace

double edgeOffset(double s, const EdgeParams& P, uint32_t seed) {
    // Seed, scaled position, octave count and linearity
    uint32_t q = seed + P.seedOffset;
    double S = std::max(P.scale, 0.001);
    double t = s / S;
    int32_t n = P.octaves >= 2 ? std::min(P.octaves, kEdgeMaxOctaves) : 1;
    double L = P.angular > 0.0 ? P.angular : 0.0;

    // Base and ridged roughness, blended by jag
    double nb = octaveNoise1(t, q, L, n, 0);
    double nr = ridgedNoise1(t, q + 104729u, L, n, 0);
    double v = nb + P.jag * (nr - nb);

    // Notches where a slow noise nears 1
    if (P.notch > 0.0) {
        double m = 0.5 * valueNoise1(0.37 * t + 13.7, q + 15485863u, 0) + 0.5;
        double m2 = m * m;
        v = v - P.notch * (m2 * m2);
    }
    double R = P.amp * v;

    // Fine ridged octaves
    if (P.fineAmp > 0.0) {
        double fine = ridgedNoise1(s / (std::max(P.fineScale, 0.001) * S), q + 33301u, 0.0, 4, 0);
        R = R + P.amp * P.fineAmp * fine;
    }

    // Coarse tear, on s and in pixels
    if (P.tearAmp > 0.0) {
        R = R + P.tearAmp * valueNoise1(s / std::max(P.tearScale, 0.001) + 5.3, q + 22273u, 0);
    }

    // Sawtooth, faded in and out by the coverage mask
    if (P.saw > 0.0) {
        double p = std::max(P.sawPitch, 0.5);
        double w = P.saw;
        if (P.sawCover < 1.0) {
            double c = 1.0 - P.sawCover;
            double g = 0.5 * valueNoise1(s / (11.0 * p) + 31.7, q + 27644437u, 0) + 0.5;
            w = w * smoothstep(c - 0.16, c + 0.16, g);
        }
        if (w > 0.0) {
            double z = sawtoothWave(s, 0.5 * p, q);
            R = R * (1.0 - 0.55 * w) + 0.55 * p * z * w;
        }
    }

    return s * P.tilt + R + P.bias;
}

}  // namespace gluvane
