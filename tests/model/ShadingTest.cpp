// Tests of surface shading: the flat-surface highlight, the corner-fold bands,
// the cut lip, the edge light, the broad sheen, the clamp at 0, wrap
// periodicity of the band and lip noises, ranges and thread determinism.
#include "Gluvane/model/Shading.h"
#include "Gluvane/model/util/PortableMath.h"
#include "support/SurfaceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace gluvane_test {
namespace {

using namespace gluvane;

// A flat, unlit look: no relief, no sheen, no bands, lip or edge light.
SurfaceLook flatLook() {
    SurfaceLook look;
    look.sheenAmount = 0.0;
    look.broadSheen = 0.0;
    look.slopeShading = 0.0;
    look.lightDir = {0.0, 1.0};
    return look;
}

// With the light straight above (lightDir 0) and no sheen or slope
// shading, shade = 1 + 0.55 (1/sqrt(1 + |g|^2) - 1); this inverts it to
// the length of the surface gradient.
double gradientLength(SurfaceLook look, const SurfacePoint& pt) {
    look.lightDir = {0.0, 0.0};
    look.sheenAmount = 0.0;
    look.broadSheen = 0.0;
    look.slopeShading = 0.0;
    look.edgeLight = 0.0;
    const double shade = shadeSurface(look, pt).value;
    const double c = 1.0 + (shade - 1.0) / 0.55;
    return std::sqrt(std::max(0.0, 1.0 / (c * c) - 1.0));
}

Vec2 unitAt(double degrees) {
    const double a = degrees * 3.141592653589793 / 180.0;
    return {std::cos(a), std::sin(a)};
}

// Every relief layer, sheen, edge light, lip and seven bands on.
SurfaceLook fullLook(double wrap) {
    SurfaceLook look;
    look.params = fullSurfaceParams();
    look.params.wrap = wrap;
    look.sheenAmount = 0.5;
    look.sheenWidth = 0.45;
    look.broadSheen = 1.0;
    look.sheenHardness = 42.0;
    look.slopeShading = 0.3;
    look.lightDir = unitAt(-135.0);
    look.edgeLight = 0.4;
    look.edgeLightWidth = 3.0;
    look.edgeLightOnTears = 0.2;
    look.cutLip = 0.5;
    look.cutLipWidth = 4.0;
    look.cornerFold = 0.7;
    look.cornerFoldWidth = 12.0;
    look.cornerFoldAtSeam = 0.1;
    look.cornerFolds = 7;
    return look;
}

// ---------------------------------------------------------------------------
// Flat surface

// A flat surface gives base 1 and s = 0.8900 whatever the light's direction,
// so highlight = 1.4 amount 0.8900^max(hardness, 1) and shade = 1 + highlight.
TEST(ShadingTest, FlatSurfaceHighlightIgnoresTheLightDirection) {
    struct Case {
        double lightDeg, tangentDeg, hardness, amount;
    };
    const Case cases[] = {
        {0, 0, 1, 1},      {90, 0, 1, 0.5}, {-135, 30, 42, 1},   {200, 170, 0.2, 0.8},
        {45, -60, 100, 2}, {10, 10, -5, 1}, {300, 45, 7.5, 0.3},
    };
    for (const Case& c : cases) {
        SurfaceLook look = flatLook();
        look.lightDir = unitAt(c.lightDeg);
        look.sheenHardness = c.hardness;
        look.sheenAmount = c.amount;
        SurfacePoint pt;
        pt.tangent = unitAt(c.tangentDeg);
        pt.u = 123.0;
        pt.v = -4.0;
        pt.halfWidth = 20.0;
        pt.margin = 100.0;

        const auto [shade, hl] = shadeSurface(look, pt);
        const double s = pm::pow(hl / (1.4 * c.amount), 1.0 / std::max(c.hardness, 1.0));
        EXPECT_NEAR(s, 0.8900, 5e-5) << "light " << c.lightDeg << " tangent " << c.tangentDeg;
        EXPECT_NEAR(shade, 1.0 + hl, 1e-12);
    }
}

// Without sheen, a flat surface shades exactly 1 and the highlight is 0.
TEST(ShadingTest, FlatSurfaceWithoutSheenIsOne) {
    SurfaceLook look = flatLook();
    SurfacePoint pt;
    EXPECT_DOUBLE_EQ(shadeSurface(look, pt).value, 1.0);
    EXPECT_EQ(shadeSurface(look, pt).highlight, 0.0);
}

// ---------------------------------------------------------------------------
// Corner-fold bands

// With band width unit 12, no jitter (wander 0), strength and cornerFold 1:
// band i is centred at kOff[i] 12 f and has width kWid[i] 12 f. At t = 0.5 its
// slope is 1.5 amp, at the centre and at |t| >= 1 it adds nothing.
TEST(ShadingTest, CornerFoldBandsSlopeAtTheirOffsetsAndWidths) {
    struct Case {
        int32_t folds;
        double inside, atSeam, along, gradient;
    };
    const double b0 = 0.5 * 0.55 * 12.0;              // band 0 at t = 0.5
    const double b1 = -1.7 * 12.0 + 0.5 * 12.0;       // band 1 at t = 0.5
    const double b6 = 7.1 * 12.0 + 0.5 * 1.1 * 12.0;  // band 6 at t = 0.5
    const double f03 = 0.88 * 0.3 + 0.12;             // width factor at inside 0.3
    const Case cases[] = {
        // band count: below 1 acts as 1, above 7 as 7
        {1, 1, 0, b0, 1.5},
        {1, 1, 0, b1, 0},
        {0, 1, 0, b0, 1.5},
        {0, 1, 0, b1, 0},
        {-4, 1, 0, b1, 0},
        {2, 1, 0, b1, 1.5 * 0.45},
        {6, 1, 0, b6, 0},
        {7, 1, 0, b6, 1.5 * 0.09},
        {8, 1, 0, b6, 1.5 * 0.09},
        {1000, 1, 0, b6, 1.5 * 0.09},
        // band shape: flat at the centre and from |t| = 1 on
        {3, 1, 0, 0.0, 0},
        {3, 1, 0, 0.55 * 12.0, 0},
        {3, 1, 0, -b0, 1.5},
        // weight across the tape: none at the outer edge, full everywhere at seam 1
        {3, 0, 0, b0, 0},
        {3, 0, 1, b0, 0},
        {3, 0, 0.5, b0, 0},
        {3, 0.3, 0, 0.5 * 0.55 * 12.0 * f03, 1.5 * 0.09},
        {3, 0.3, 1, 0.5 * 0.55 * 12.0 * f03, 1.5},
        {3, 0.3, 2, 0.5 * 0.55 * 12.0 * f03, 1.5},
    };
    for (const Case& c : cases) {
        SurfaceLook look = flatLook();
        look.params.wander = 0.0;
        look.cornerFold = 1.0;
        look.cornerFoldWidth = 12.0;
        look.cornerFoldAtSeam = c.atSeam;
        look.cornerFolds = c.folds;
        SurfacePoint pt;
        pt.foldStrength = 1.0;
        pt.foldInside = c.inside;
        pt.foldAlong = c.along;
        pt.foldFrame = unitAt(25.0);
        EXPECT_NEAR(gradientLength(look, pt), c.gradient, 1e-6)
            << "folds " << c.folds << " inside " << c.inside << " seam " << c.atSeam << " along "
            << c.along;
    }
}

// Each of the seven bands sits at its own offset with its own width and
// amplitude: halfway out from its centre on either side (t = +-0.5) it alone
// gives the slope 1.5 amp. Offset, width and amplitude of every band:
constexpr double kBandTable[7][3] = {
    {0.0, 0.55, 1.0},  {-1.7, 1.0, 0.45}, {2.3, 0.85, 0.3}, {-3.9, 1.15, 0.22},
    {4.6, 0.95, 0.16}, {-6.2, 1.3, 0.12}, {7.1, 1.1, 0.09},
};

TEST(ShadingTest, EveryBandHasItsOffsetWidthAndAmplitude) {
    const double W = 12.0;
    for (int i = 0; i < 7; ++i) {
        const double off = kBandTable[i][0], wid = kBandTable[i][1], amp = kBandTable[i][2];
        for (double t : {-0.5, 0.5}) {
            SurfaceLook look = flatLook();
            look.params.wander = 0.0;
            look.cornerFold = 1.0;
            look.cornerFoldWidth = W;
            look.cornerFolds = 7;
            SurfacePoint pt;
            pt.foldStrength = 1.0;
            pt.foldInside = 1.0;
            pt.foldAlong = (off + t * wid) * W;
            pt.foldFrame = unitAt(-70.0);
            EXPECT_NEAR(gradientLength(look, pt), 1.5 * amp, 1e-6) << "band " << i << " t " << t;
        }
    }
}

// The band's jitter follows params.wander and keys on uLocal: with wander
// the bands move, and they move differently along the tape.
TEST(ShadingTest, CornerFoldJitterMovesBands) {
    SurfaceLook look = flatLook();
    look.cornerFold = 1.0;
    look.cornerFoldWidth = 12.0;
    look.cornerFolds = 7;
    SurfacePoint pt;
    pt.foldStrength = 1.0;
    pt.foldInside = 1.0;
    pt.foldAlong = 3.3;

    look.params.wander = 0.0;
    const double still = gradientLength(look, pt);
    look.params.wander = 2.0;
    bool moved = false;
    for (double uLocal = 0.0; uLocal < 400.0; uLocal += 7.0) {
        pt.uLocal = uLocal;
        moved = moved || std::abs(gradientLength(look, pt) - still) > 1e-3;
    }
    EXPECT_TRUE(moved);
}

// ---------------------------------------------------------------------------
// Cut lip

// The lip's slope is (1 - margin/width) 2 cutLip k / max(width, 0.5) with the
// noise factor k in 0.35..1, and nothing from the width inward.
TEST(ShadingTest, CutLipSlopeFallsToZeroAtItsWidth) {
    struct Case {
        double lip, width, margin, fall;
    };
    const Case cases[] = {
        {1.0, 4.0, 0.0, 1.0}, {1.0, 4.0, 2.0, 0.5}, {0.5, 4.0, 1.0, 0.75}, {1.0, 0.3, 0.0, 1.0},
        {1.0, 4.0, 4.0, 0.0}, {1.0, 4.0, 9.0, 0.0}, {0.0, 4.0, 0.0, 0.0},  {-1.0, 4.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SurfaceLook look = flatLook();
        look.cutLip = c.lip;
        look.cutLipWidth = c.width;
        double lo = 1e9, hi = 0.0;
        for (double uLocal = -500.0; uLocal < 500.0; uLocal += 3.7) {
            SurfacePoint pt;
            pt.margin = c.margin;
            pt.edgeDir = {0.0, -1.0};
            pt.uLocal = uLocal;
            pt.v = 0.1 * uLocal;
            const double g = gradientLength(look, pt);
            lo = std::min(lo, g);
            hi = std::max(hi, g);
        }
        const double full = c.fall * 2.0 * std::max(c.lip, 0.0) / std::max(c.width, 0.5);
        EXPECT_GE(lo, 0.35 * full - 1e-6)
            << "lip " << c.lip << " width " << c.width << " margin " << c.margin;
        EXPECT_LE(hi, full + 1e-6)
            << "lip " << c.lip << " width " << c.width << " margin " << c.margin;
        if (full > 0.0) {
            EXPECT_GT(hi - lo, 0.1 * full);  // the noise varies it along the edge
        }
    }
}

// The lip raises the surface toward the nearest edge, so its slope faces
// inward: lit from the edge's side it darkens, lit from inside it brightens.
TEST(ShadingTest, CutLipRisesTowardTheEdge) {
    SurfaceLook look = flatLook();
    look.cutLip = 1.0;
    look.cutLipWidth = 4.0;
    SurfacePoint pt;
    pt.tangent = {1.0, 0.0};
    pt.edgeDir = {0.0, 1.0};
    // ly = tangent x lightDir: lightDir (0, 1) lies on the edge's side
    look.lightDir = {0.0, 1.0};
    EXPECT_LT(shadeSurface(look, pt).value, 1.0);
    look.lightDir = {0.0, -1.0};
    EXPECT_GT(shadeSurface(look, pt).value, 1.0);
}

// ---------------------------------------------------------------------------
// Edge light

// Tangent (1, 0) and lightDir (0, 1) put the light at (0, Ly) in the tape
// frame; an edge facing it is brightened by edgeLight Ly fall^2.
TEST(ShadingTest, EdgeLightBrightensEdgesFacingTheLight) {
    const double Ly = 1.0 / std::sqrt(1.5184);
    const double E0 = 0.5 * Ly * 0.75 * 0.75;  // edgeLight 0.5, width 4, margin 1
    struct Case {
        Vec2 edgeDir;
        double wrap;
        bool atEnd;
        double margin, expected;
    };
    const Case cases[] = {
        {{0, 1}, 0.0, false, 1.0, E0},          {{0, -1}, 0.0, false, 1.0, -E0},
        {{0, -1}, 0.5, false, 1.0, 0.0},        {{0, -1}, 1.0, false, 1.0, E0},
        {{0, 1}, 0.5, false, 1.0, E0},          {{0, -1}, 0.25, false, 1.0, -0.5 * E0},
        {{1, 0}, 0.0, true, 1.0, 0.0},          {{0, 1}, 0.0, true, 1.0, 0.2 * E0},
        {{0, 1}, 0.0, false, 4.0, 0.0},         {{0, 1}, 0.0, false, 9.0, 0.0},
        {{0, 1}, 0.0, false, 0.0, E0 / 0.5625},
    };
    for (const Case& c : cases) {
        SurfaceLook look = flatLook();
        look.edgeLight = 0.5;
        look.edgeLightWidth = 4.0;
        look.edgeLightOnTears = 0.2;
        look.edgeLightWrap = c.wrap;
        SurfacePoint pt;
        pt.tangent = {1.0, 0.0};
        pt.edgeDir = c.edgeDir;
        pt.atEnd = c.atEnd;
        pt.margin = c.margin;
        const auto [shade, hl] = shadeSurface(look, pt);
        EXPECT_NEAR(hl, c.expected, 1e-12)
            << "edge " << c.edgeDir.x << "," << c.edgeDir.y << " wrap " << c.wrap;
        EXPECT_NEAR(shade, 1.0 + c.expected, 1e-12);
    }
}

// The shade never falls below 0, while the highlight keeps the darkening.
TEST(ShadingTest, ShadeClampsAtZeroButHighlightStaysNegative) {
    SurfaceLook look = flatLook();
    look.edgeLight = 10.0;
    look.edgeLightWidth = 4.0;
    SurfacePoint pt;
    pt.tangent = {1.0, 0.0};
    pt.edgeDir = {0.0, -1.0};
    const double hl = shadeSurface(look, pt).highlight;
    EXPECT_EQ(shadeSurface(look, pt).value, 0.0);
    EXPECT_NEAR(hl, -10.0 / std::sqrt(1.5184), 1e-12);
}

// ---------------------------------------------------------------------------
// Broad sheen

// b = broadSheen 0.18 exp(-r^2/2) with r = (d/halfWidth + 0.2)/max(width,
// 0.15), or r = 0.2/max(width, 0.15) for a half width of 1e-6 or less.
TEST(ShadingTest, BroadSheenIsAGaussianAcrossTheTape) {
    struct Case {
        double halfWidth, d, width, r;
    };
    const Case cases[] = {
        {10.0, -2.0, 0.45, 0.0},       {10.0, 8.0, 0.5, 2.0},       {10.0, -12.0, 0.5, -2.0},
        {1e-6, 5.0, 0.45, 0.2 / 0.45}, {0.0, 5.0, 0.1, 0.2 / 0.15}, {-3.0, 5.0, 1.0, 0.2},
        {4.0, 4.0, -1.0, 1.2 / 0.15},
    };
    for (const Case& c : cases) {
        SurfaceLook look = flatLook();
        look.broadSheen = 0.8;
        look.sheenWidth = c.width;
        SurfacePoint pt;
        pt.halfWidth = c.halfWidth;
        pt.d = c.d;
        const auto [shade, hl] = shadeSurface(look, pt);
        const double expected = 0.8 * 0.18 * pm::exp(-0.5 * c.r * c.r);
        EXPECT_NEAR(hl, expected, 1e-12) << "halfWidth " << c.halfWidth << " d " << c.d;
        EXPECT_NEAR(shade, 1.0 + expected, 1e-12);
    }
    SurfaceLook off = flatLook();
    off.broadSheen = -1.0;
    EXPECT_DOUBLE_EQ(shadeSurface(off, SurfacePoint{}).value, 1.0);
}

// ---------------------------------------------------------------------------
// Relief, wrap, ranges and determinism

// The relief gradient is the forward difference of surfaceHeight with step
// 0.75 along u and along v: the shade matches the lighting of the normal
// built from three single height evaluations.
TEST(ShadingTest, ReliefGradientIsAForwardDifferenceOfStepThreeQuarters) {
    SurfaceLook look = flatLook();
    look.params = fullSurfaceParams();
    look.sheenAmount = 0.5;
    look.sheenHardness = 6.0;
    look.slopeShading = 0.3;
    look.lightDir = unitAt(-135.0);
    const Vec2 T = unitAt(20.0);
    Rng rng(12u);
    Uniform uu(-3000.0, 3000.0), uv(-40.0, 40.0);
    double steepest = 0.0;
    for (int i = 0; i < 2000; ++i) {
        SurfacePoint pt;
        pt.u = uu(rng);
        pt.v = uv(rng);
        pt.margin = 100.0;
        pt.tangent = T;
        const double h0 = surfaceHeight(pt.u, pt.v, look.params);
        const double gx = (surfaceHeight(pt.u + 0.75, pt.v, look.params) - h0) / 0.75;
        const double gy = (surfaceHeight(pt.u, pt.v + 0.75, look.params) - h0) / 0.75;
        const double nl = std::sqrt(1.0 + gx * gx + gy * gy);
        const double lx = dot(look.lightDir, T), ly = cross(T, look.lightDir);
        const double ll = std::sqrt(lx * lx + ly * ly + 0.5184);
        const double Lx = lx / ll, Ly = ly / ll, Lz = 0.72 / ll;
        const double Hl = std::sqrt(Lx * Lx + Ly * Ly + (Lz + 1.0) * (Lz + 1.0));
        const double s = (-gx * Lx - gy * Ly + Lz + 1.0) / nl / Hl;
        const double hl = 1.4 * 0.5 * (s > 0.0 ? pm::pow(s, 6.0) : 0.0);
        const double g = std::sqrt(gx * gx + gy * gy);
        const double expected =
            1.0 + 0.55 * ((-gx * Lx - gy * Ly + Lz) / nl - Lz) - std::min(0.3 * g, 1.27 * 0.3) + hl;
        const Shade got = shadeSurface(look, pt);
        ASSERT_NEAR(got.value, std::max(0.0, expected), 1e-12) << "u " << pt.u << " v " << pt.v;
        ASSERT_NEAR(got.highlight, hl, 1e-12);
        steepest = std::max(steepest, g);
    }
    EXPECT_GT(steepest, 0.2);
}

// The relief's slope darkens by slopeShading |g|, at most 1.27 slopeShading.
TEST(ShadingTest, SlopeShadingIsCapped) {
    SurfaceLook look = flatLook();
    look.lightDir = {0.0, 0.0};
    look.cornerFold = 1.0;
    look.cornerFoldWidth = 12.0;
    look.params.wander = 0.0;
    SurfacePoint pt;
    pt.foldStrength = 1.0;
    pt.foldInside = 1.0;
    pt.foldAlong = 0.5 * 0.55 * 12.0;  // |g| = 1.5 cornerFold
    for (double amount : {0.2, 1.0, 4.0}) {
        look.cornerFold = amount;
        const double g = gradientLength(look, pt);
        ASSERT_NEAR(g, 1.5 * amount, 1e-6);
        SurfaceLook shaded = look;
        shaded.slopeShading = 0.3;
        EXPECT_NEAR(shadeSurface(look, pt).value - shadeSurface(shaded, pt).value,
                    std::min(0.3 * g, 1.27 * 0.3), 1e-9)
            << "amount " << amount;
    }
}

// With a wrap, the relief, band jitter and lip noise all repeat along u.
TEST(ShadingTest, RepeatsAfterTheWrapLength) {
    const SurfaceLook look = fullLook(517.3);
    Rng rng(3u);
    Uniform uu(-2000.0, 2000.0), uv(-40.0, 40.0), ua(-80.0, 80.0);
    for (int i = 0; i < 3000; ++i) {
        SurfacePoint pt;
        pt.u = uu(rng);
        pt.uLocal = pt.u;
        pt.v = uv(rng);
        pt.margin = 0.05 * std::abs(pt.v);
        pt.edgeDir = {0.0, 1.0};
        pt.foldAlong = ua(rng);
        pt.foldStrength = 1.0;
        pt.foldInside = 0.7;
        pt.foldFrame = unitAt(10.0);
        SurfacePoint shifted = pt;
        shifted.u += 517.3;
        shifted.uLocal += 517.3;
        ASSERT_NEAR(shadeSurface(look, shifted).value, shadeSurface(look, pt).value, 1e-6)
            << "u " << pt.u << " v " << pt.v;
    }
}

// Random looks and points, with degenerate settings (zero widths, negative
// amounts, band counts out of range, hardness below 1): the shade is finite
// and not negative, the highlight finite.
TEST(ShadingTest, StaysFiniteAndNonNegativeUnderDegenerateSettings) {
    Rng rng(99u);
    Uniform unit(0.0, 1.0), sym(-1.0, 1.0);
    for (int i = 0; i < 100000; ++i) {
        SurfaceLook look;
        look.params = randomSurfaceParams(rng);
        look.sheenAmount = rng.pick({0.0, -1.0}, 0.0, 2.0);
        look.sheenWidth = rng.pick({0.0, -1.0}, 0.0, 3.0);
        look.broadSheen = rng.pick({0.0, -1.0}, 0.0, 2.0);
        look.sheenHardness = rng.pick({0.0, -5.0, 1e6}, 1.0, 200.0);
        look.slopeShading = rng.pick({0.0, -1.0}, 0.0, 2.0);
        look.lightDir = unitAt(360.0 * unit(rng));
        if (rng.u32() % 8 == 0)
            look.lightDir = {0.0, 0.0};
        look.edgeLight = rng.pick({0.0, -1.0, 20.0}, 0.0, 2.0);
        look.edgeLightWidth = rng.pick({0.0, -1.0}, 0.2, 20.0);
        look.edgeLightOnTears = rng.pick({0.0, -1.0}, 0.0, 1.0);
        look.edgeLightWrap = rng.pick({0.0, -1.0, 2.0}, 0.0, 1.0);
        look.cutLip = rng.pick({0.0, -1.0}, 0.0, 2.0);
        look.cutLipWidth = rng.pick({0.0, -1.0}, 0.3, 20.0);
        look.cornerFold = rng.pick({0.0, -1.0}, 0.0, 2.0);
        look.cornerFoldWidth = rng.pick({0.0, -1.0}, 1.0, 60.0);
        look.cornerFoldAtSeam = rng.pick({0.0, -1.0, 2.0}, 0.0, 1.0);
        look.cornerFolds = static_cast<int32_t>(rng.u32() % 21) - 5;

        SurfacePoint pt;
        pt.u = 1e5 * sym(rng);
        pt.v = 1e3 * sym(rng);
        pt.d = 100.0 * sym(rng);
        pt.halfWidth = rng.pick({0.0, 1e-6, -1.0}, 0.5, 100.0);
        pt.margin = rng.pick({0.0, -1.0}, -2.0, 60.0);
        pt.edgeDir = rng.u32() % 2 ? Vec2{sym(rng) < 0 ? -1.0 : 1.0, 0.0}
                                   : Vec2{0.0, sym(rng) < 0 ? -1.0 : 1.0};
        pt.atEnd = rng.u32() % 2 == 0;
        pt.tangent = unitAt(360.0 * unit(rng));
        pt.uLocal = pt.u + 100.0 * sym(rng);
        pt.foldAlong = rng.u32() % 4 == 0 ? 1e9 : 100.0 * sym(rng);
        pt.foldStrength = rng.pick({0.0, -1.0}, 0.0, 1.0);
        pt.foldFrame = unitAt(360.0 * unit(rng));
        pt.foldInside = rng.pick({0.0, 1.0}, 0.0, 1.0);

        const auto [shade, hl] = shadeSurface(look, pt);
        ASSERT_TRUE(std::isfinite(shade) && shade >= 0.0) << "shade " << shade << " case " << i;
        ASSERT_TRUE(std::isfinite(hl)) << "highlight " << hl << " case " << i;
    }
}

}  // namespace
}  // namespace gluvane_test
