// Fibers: fibres rooted in jittered slots along the edge, each with its own
// length, taper, lean and bend, thinned out into clumps by a slow noise.
#include "Gluvane/model/Fibers.h"

#include "Gluvane/model/Noise.h"
#include "Gluvane/model/util/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace gluvane {

double fiberField(double u, double depth, const FiberParams& P) {
    if (!(depth > 0.0) || !(P.length > 0.0) || !(P.density > 0.0))
        return 0.0;

    // Thickness, root spacing and reach in spacings
    double T = std::max(P.thickness, 0.05);
    double pitch = 1.3 * T / P.density;
    double reach = std::min(static_cast<double>(kFiberMaxReach),
                            std::trunc((P.spread + P.curl) * P.length / pitch));
    if (!(reach >= -1.0))
        return 0.0;
    int64_t l = static_cast<int64_t>(reach);

    double clumpCell = std::max(P.clumpScale, 0.5) * pitch;
    double clumpMin = 0.85 * P.clumping;
    double longShare = 0.02 + 0.18 * (P.density * P.density);
    double edge = 0.15 + 0.85 * P.softness;

    // Visit the slots that can reach u, in increasing order
    int64_t c = cellIndex(std::floor(u / pitch));
    double result = 0.0;
    for (int64_t j = c - l - 1; j <= c + l + 1; ++j) {
        uint32_t K = seedKey(P.seed, (static_cast<uint32_t>(j) + 32768u) * 0x9e3779b1u);

        // Presence, root and clumps
        if (hashUnit(K ^ 1u) > 0.55 + 0.45 * P.density)
            continue;
        double x0 = (static_cast<double>(j) + hashUnit(K ^ 3u)) * pitch;
        double g = 0.5 * valueNoise1(x0 / clumpCell, P.seed + 6421u, 0) + 0.5;
        if (g < clumpMin)
            continue;

        // Length: a few long fibres among many short ones
        bool isLong = hashUnit(K ^ 17u) < longShare;
        double r5 = hashUnit(K ^ 5u);
        double Lf = isLong ? P.length * (0.65 + 0.35 * r5) : P.length * (0.07 + 0.16 * r5);
        if (depth >= Lf)
            continue;

        // Taper towards the tip
        double q = depth / Lf;
        double w = 0.5 * T * (0.55 + 0.9 * hashUnit(K ^ 13u)) * pm::pow(1.0 - q, 0.7);
        if (w <= 1e-5)
            continue;

        // Lean and bend of the centre line at this depth
        double lambda = isLong ? 1.0 : 0.35;
        double xc = x0 + hashSigned(K ^ 7u) * P.spread * lambda * depth +
                    hashSigned(K ^ 11u) * P.curl * 2.4 * lambda * depth * q;
        double e = std::abs(u - xc);

        // Thin fibres: drawn 0.75 wide at reduced coverage
        double half = w;
        double f = 1.0;
        if (w < 0.75) {
            half = 0.75;
            f = w / 0.75;
        }
        if (e >= half)
            continue;
        double x = 1.0 - e / half;
        result = std::max(result, f * smoothstep(0.0, edge, x));
    }
    return result;
}

}  // namespace gluvane
