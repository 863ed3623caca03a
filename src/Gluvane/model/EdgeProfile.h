// EdgeProfile: the displacement of a torn or rough tape edge from its straight
// line, as a function of the position along the edge. One EdgeParams record
// describes one profile (a long side, or the tear at one end of a strip).
#pragma once

#include <cstdint>

namespace gluvane {

// Settings of one edge profile; lengths are in output pixels.
struct EdgeParams {
    double amp = 8.0;          // roughness amplitude (octave, ridged, notch and fine terms)
    double scale = 40.0;       // roughness feature length (at least 0.001)
    double jag = 0.5;          // blend from smooth octave noise (0) to ridged noise (1)
    double notch = 0.0;        // notch depth in units of amp
    double bias = 0.0;         // constant added to the offset
    double tilt = 0.0;         // slope: tilt * s is added
    double tearAmp = 0.0;      // amplitude of the coarse tear noise in pixels
    double tearScale = 300.0;  // feature length of the coarse tear noise (at least 0.001)
    double fineAmp = 0.0;      // amplitude of the fine ridged octaves in units of amp
    double fineScale = 0.09;   // fine feature length relative to scale (at least 0.001)
    double angular = 0.0;      // cell interpolation: 0 smooth .. 1 straight-line
    int32_t octaves = 4;       // octaves of both roughness sums; below 2 gives one
    double saw = 0.0;          // sawtooth amount, 0 none .. 1 full teeth
    double sawPitch = 12.0;    // tooth pitch, one rise and one fall (at least 0.5)
    double sawCover = 1.0;     // share of the edge that carries teeth; 1 or more = all
    uint32_t seedOffset = 0;   // the profile's own seed, added to each call's seed
};

// Largest octave count that edgeOffset evaluates. Octaves beyond it weigh
// less than 2^-64 and would only cost time (and overflow the frequency).
constexpr int32_t kEdgeMaxOctaves = 64;

// Displacement in pixels of the edge at position s along it, for the
// per-strip seed `seed`. Pure and deterministic.
[[nodiscard]] double edgeOffset(double s, const EdgeParams& params, uint32_t seed);

}  // namespace gluvane
