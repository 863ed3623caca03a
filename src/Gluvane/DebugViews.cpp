// Debug views: height field, pieces, (s,d) field and surface normal.

#include "Gluvane/DebugViews.h"

#include "Gluvane/model/Relief.h"
#include "Gluvane/model/util/Hash.h"

#include <cmath>
#include <cstdint>

namespace gluvane {

namespace {

// Forward-difference step of the normal view, pixels.
constexpr double kNormalStep = 0.75;

// Hash key of a strip's tone: its millionths, plus 7, modulo 2^32. A tone
// too large for a 64-bit integer (or not finite) keys as 0.
uint32_t ToneKey(double tone) {
    const double scaled = std::trunc(tone * 1000000.0);
    int64_t k = 0;
    if (scaled > -9.0e18 && scaled < 9.0e18)
        k = static_cast<int64_t>(scaled);
    return static_cast<uint32_t>(static_cast<uint64_t>(k) + 7u);
}

}  // namespace

bool DebugColor(const BandContext* ctx, const Coverage& cov, double& r, double& g, double& b,
                double& a) {
    const int32_t view = ctx->debugView;
    if (view < kDebugHeightField || view > kDebugSurfaceNormal)
        return false;
    if (!cov.inside || !(cov.carrier > 0.0)) {
        r = g = b = a = 0.0;
        return true;
    }
    a = cov.carrier;
    const SurfaceParams& sp = ctx->surfaceParams;
    switch (view) {
        case kDebugHeightField: {
            // Height 0 is mid-grey
            const double h = surfaceHeight(cov.u, cov.v, sp);
            const double n = 2.0 * std::fmax(0.5, sp.creaseAmp + sp.undulAmp + sp.grainAmp);
            const double grey = std::fmin(1.0, std::fmax(0.0, h / n + 0.5));
            r = g = b = grey;
            break;
        }
        case kDebugPieces: {
            const uint32_t k = wangHash(ToneKey(cov.tone));
            r = static_cast<double>(k & 255u) / 255.0;
            g = static_cast<double>((k >> 8) & 255u) / 255.0;
            b = static_cast<double>((k >> 16) & 255u) / 255.0;
            break;
        }
        case kDebugPathCoordinates:
            // Not clamped: the outline can reach past the half width
            r = ctx->length > 0.0 ? cov.s / ctx->length : 0.0;
            g = cov.halfWidth > 1e-6 ? (cov.d / cov.halfWidth + 1.0) * 0.5 : 0.5;
            b = 0.25;
            break;
        default: {
            // Unit normal of the height field from forward differences
            double h[3];
            surfaceHeightStencil(cov.u, cov.v, kNormalStep, sp, h);
            const double nx = (h[1] - h[0]) / -kNormalStep;
            const double ny = (h[2] - h[0]) / -kNormalStep;
            const double len = std::sqrt(nx * nx + ny * ny + 1.0);
            r = nx * 0.5 / len + 0.5;
            g = ny * 0.5 / len + 0.5;
            b = 1.0 / len;
            break;
        }
    }
    r *= a;
    g *= a;
    b *= a;
    return true;
}

}  // namespace gluvane
