// Fibers: loose paper fibres standing out of a torn tape edge.
#pragma once

#include <cstdint>

namespace gluvane {

// Fibre settings; lengths are in output pixels.
struct FiberParams {
    double density = 0.55;     // root spacing, share of present and of long fibres; <= 0 = none
    double length = 12.0;      // length of the longest fibres; <= 0 = none
    double thickness = 2.5;    // thickness at the root (at least 0.05)
    double softness = 0.4;     // sides: 0 crisp .. 1 soft
    double spread = 0.55;      // sideways lean per pixel of depth
    double curl = 0.45;        // bend, a lean that grows with depth
    double clumping = 0.85;    // how much of the edge is left bare between clumps
    double clumpScale = 22.0;  // clump size in root spacings (at least 0.5)
    uint32_t seed = 0;         // random seed of the fibres
};

// Largest reach, in root spacings, that a fibre may lean from its slot.
constexpr int32_t kFiberMaxReach = 27;

// Fibre coverage 0..1 at position u along the edge and `depth` pixels beyond
// it (outwards positive). Pure and deterministic.
[[nodiscard]] double fiberField(double u, double depth, const FiberParams& params);

}  // namespace gluvane
