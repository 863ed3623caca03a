// Noise: 2-D lattice value noise.
#include "Gluvane/model/Noise.h"

namespace gluvane {

double valueNoise2(double x, double y, uint32_t seed, int32_t period) {
    // Lattice cells and fractions
    double fx = std::floor(x), fy = std::floor(y);
    double tx = x - fx, ty = y - fy;
    detail::CellCorners c = detail::cellCorners(cellIndex(fx), period);
    uint32_t j = static_cast<uint32_t>(cellIndex(fy));

    // Row keys: the seed enters by XOR, not multiplied by G first
    uint32_t R0 = seedKey((j * 0x85ebca6bu) ^ seed);
    uint32_t R1 = seedKey(((j + 1u) * 0x85ebca6bu) ^ seed);

    // Corner values, then bilinear blend with the fade
    double c00 = hashUnit(R0 ^ c.i0), c10 = hashUnit(R0 ^ c.i1);
    double c01 = hashUnit(R1 ^ c.i0), c11 = hashUnit(R1 ^ c.i1);
    double sx = fade(tx), sy = fade(ty);
    double r0 = c00 + (c10 - c00) * sx;
    double r1 = c01 + (c11 - c01) * sx;
    double v = r0 + (r1 - r0) * sy;
    return 2.0 * v - 1.0;
}

}  // namespace gluvane
