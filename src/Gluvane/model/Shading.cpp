// Shading: lighting of one carrier pixel in the tape's (along, across, up) frame.
#include "Gluvane/model/Shading.h"

#include "Gluvane/model/Noise.h"
#include "Gluvane/model/util/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace gluvane {

// Computes the brightness of one carrier pixel. It builds a relief gradient from a height stencil
// and adds slopes from the corner-fold bands and the cut lip. It turns that gradient into a normal
// and lights it with a fixed-elevation light expressed in the tape frame. Diffuse light is
// measured against a flat surface, so a flat pixel gives 1 plus its highlights. The specular
// highlight, the edge light and the broad sheen each add to both the shade and its highlight part.
Shade shadeSurface(const SurfaceLook& look, const SurfacePoint& point) {
    const SurfaceParams& P = look.params;

    // Relief gradient by forward differences
    double h[3];
    // Three heights at the stencil step 0.75; the forward differences are divided by that same
    // step.
    surfaceHeightStencil(point.u, point.v, 0.75, P, h);
    double gx = (h[1] - h[0]) / 0.75;
    double gy = (h[2] - h[0]) / 0.75;

    // Corner-fold bands
    if (look.cornerFold > 0.0 && point.foldStrength > 0.0 && point.foldInside > 0.0) {
        const double W = std::max(look.cornerFoldWidth, 0.5);
        const double c = std::clamp(look.cornerFoldAtSeam, 0.0, 1.0);
        const double q = point.foldInside;
        // Band weight across the tape: c = 0 gives q squared, c = 1 gives 1 everywhere; c = 0.5, q
        // = 0.5 gives 0.625.
        const double w = (1.0 - c) * (q * q) + c;
        const double f = 0.88 * q + 0.12;
        // The clamp to 1..7 keeps i inside the seven-entry kOff, kAmp and kWid tables.
        const int32_t n = std::clamp(look.cornerFolds, int32_t{1}, int32_t{7});
        const FreqFit fx = fitPeriodFreq(P.wrap, 0.035);
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t seed = P.seed + 8093u + 977u * static_cast<uint32_t>(i);
            const double J = valueNoise2(fx.freq * point.uLocal, 0.035 * point.v, seed, fx.period);
            // The 0.5 floor keeps bw positive, so the division for t stays finite.
            const double bw = std::max(kWid[i] * W * f, 0.5);
            const double t = (point.foldAlong - kOff[i] * W * f + J * W * 0.55 * f * P.wander) / bw;
            if (std::abs(t) < 1.0) {
                const double amp = look.cornerFold * point.foldStrength * w * kAmp[i];
                // Derivative of the band profile amp (1 - t^2)^2, which is zero at |t| = 1, so the
                // band joins the flat surface smoothly.
                const double slope = amp * (-4.0 * t * (1.0 - t * t));
                gx += slope * point.foldFrame.x;
                gy += slope * point.foldFrame.y;
            }
        }
    }

    // Cut lip: the surface rises toward the nearest edge. A lip of no width
    // has no extent.
    if (look.cutLip > 0.0 && look.cutLipWidth > 0.0 && point.margin < look.cutLipWidth) {
        const double r = point.margin / look.cutLipWidth;
        const FreqFit fx = fitPeriodFreq(P.wrap, 0.22);
        const double N =
            valueNoise2(fx.freq * point.uLocal, 0.22 * point.v, P.seed + 6151u, fx.period);
        const double k = 0.35 + 0.65 * (0.5 * N + 0.5);
        // The lip slope falls linearly from full at the edge (r = 0) to nothing at cutLipWidth.
        const double lip = (1.0 - r) * 2.0 * look.cutLip * k / std::max(look.cutLipWidth, 0.5);
        gx += lip * point.edgeDir.x;
        gy += lip * point.edgeDir.y;
    }

    // Normal
    const double nl = std::sqrt(1.0 + gx * gx + gy * gy);
    // Unit normal of the height field, (-gx, -gy, 1) normalised.
    const double nx = -gx / nl, ny = -gy / nl, nz = 1.0 / nl;

    // Light in the tape frame, at a fixed elevation
    const double lx = dot(look.lightDir, point.tangent);
    const double ly = point.tangent.x * look.lightDir.y - point.tangent.y * look.lightDir.x;
    // 0.5184 is 0.72 squared; with a unit tangent and a unit light, lx^2 + ly^2 = 1, so Lz is
    // always 0.72 / sqrt(1.5184).
    const double ll = std::sqrt(lx * lx + ly * ly + 0.5184);
    const double Lx = lx / ll, Ly = ly / ll, Lz = 0.72 / ll;

    // Specular highlight (Blinn, viewer straight above)
    const double Hx = Lx, Hy = Ly, Hz = Lz + 1.0;
    const double Hl = std::sqrt(Hx * Hx + Hy * Hy + Hz * Hz);
    const double s = (nx * Hx + ny * Hy + nz * Hz) / Hl;
    const double gloss = s > 0.0 ? pm::pow(s, std::max(look.sheenHardness, 1.0)) : 0.0;
    const double hl = 1.4 * look.sheenAmount * gloss;

    // Diffuse relative to flat, and slope darkening
    const double base = 1.0 + 0.55 * ((nx * Lx + ny * Ly + nz * Lz) - Lz);
    const double gl = std::sqrt(gx * gx + gy * gy);
    // Darkening grows with slope until the slope reaches 1.27, then stays at that cap.
    const double slope = std::min(look.slopeShading * gl, 1.27 * look.slopeShading);

    double hlOut = hl;
    double shade = base - slope + hl;

    // Edge light. An edge light of no width has no extent.
    if (look.edgeLight > 0.0 && look.edgeLightWidth > 0.0 && point.margin < look.edgeLightWidth) {
        const double fall = 1.0 - point.margin / look.edgeLightWidth;
        const double facing = point.edgeDir.x * Lx + point.edgeDir.y * Ly;
        // Unchanged for edges facing the light; for edges facing away it becomes facing (1 - 2
        // wrap), so wrap 0.5 removes the darkening.
        const double facingW = facing + look.edgeLightWrap * (std::abs(facing) - facing);
        const double e =
            look.edgeLight * (point.atEnd ? look.edgeLightOnTears : 1.0) * facingW * (fall * fall);
        hlOut += e;
        shade += e;
    }

    // Broad sheen band, centred at d = -0.2 halfWidth
    if (look.broadSheen > 0.0) {
        // r is 0, the band's peak, where d = -0.2 halfWidth.
        const double r = (point.halfWidth > 1e-6 ? point.d / point.halfWidth + 0.2 : 0.2) /
                         std::max(look.sheenWidth, 0.15);
        const double b = look.broadSheen * 0.18 * pm::exp(-0.5 * (r * r));
        hlOut += b;
        shade += b;
    }

    // Only the shade is clamped at zero; the highlight keeps any negative edge-light part.
    return {std::max(0.0, shade), hlOut};
}

}  // namespace gluvane
