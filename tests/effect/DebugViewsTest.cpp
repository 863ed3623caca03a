// Debug views: the choice of view, empty pixels, premultiplication and the
// colour of each view on known records.

#include "Gluvane/DebugViews.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using gluvane::BandContext;
using gluvane::Coverage;

// Holds the four channels that DebugColor writes through its reference arguments, so each test can
// seed them and read them back together.
struct Rgba {
    double r, g, b, a;
};

// A covered pixel with flat relief.
Coverage coveredPixel(double carrier) {
    Coverage c;
    c.inside = true;
    c.carrier = carrier;
    c.halfWidth = 10.0;
    return c;
}

TEST(DebugColor, OffAndUnknownViewsLeaveThePixelToCompositing) {
    BandContext ctx;
    const Coverage cov = coveredPixel(1.0);
    // Only views 2 to 5 draw. View 1, view 0 and the out-of-range values must return false and
    // leave the seeded pixel unchanged.
    for (int32_t view : {1, 0, -3, 6, 99}) {
        ctx.debugView = view;
        Rgba px{0.1, 0.2, 0.3, 0.4};
        EXPECT_FALSE(gluvane::DebugColor(&ctx, cov, px.r, px.g, px.b, px.a)) << view;
        EXPECT_EQ(px.r, 0.1);
        EXPECT_EQ(px.a, 0.4);
    }
}

TEST(DebugColor, PixelsWithoutCarrierAreTransparentInEveryView) {
    BandContext ctx;
    Coverage outside = coveredPixel(1.0);
    outside.inside = false;
    const Coverage uncovered = coveredPixel(0.0);
    // For every drawing view, a pixel that is outside or has zero carrier returns true but gets
    // zero in all four channels.
    for (int32_t view = 2; view <= 5; ++view) {
        ctx.debugView = view;
        for (const Coverage& cov : {outside, uncovered}) {
            Rgba px{1, 1, 1, 1};
            EXPECT_TRUE(gluvane::DebugColor(&ctx, cov, px.r, px.g, px.b, px.a));
            EXPECT_EQ(px.r + px.g + px.b + px.a, 0.0) << view;
        }
    }
}

TEST(DebugColor, ViewColours) {
    struct Case {
        const char* name;
        int32_t view;
        double carrier, s, d, tone;
        Rgba expected;
    };
    // View 4 colours by (s, d), premultiplied by carrier. Red is s / length and green is (d /
    // halfWidth + 1) / 2. Blue stays at 0.25. In the quarter case, s = 25 gives red 0.25 and d = 0
    // gives green 0.5; times carrier 0.5 these become 0.125 and 0.25. The beyond case shows that s
    // = 150 and d = 20 both give 1.5, unclamped.
    const Case cases[] = {
        // A quarter along the path, on it, half covered: premultiplied
        {"(s,d) quarter", 4, 0.5, 25, 0, 1, {0.125, 0.25, 0.125, 0.5}},
        {"(s,d) right edge", 4, 1, 0, 10, 1, {0, 1, 0.25, 1}},
        {"(s,d) left edge", 4, 1, 0, -10, 1, {0, 0, 0.25, 1}},
        {"(s,d) beyond, unclamped", 4, 1, 150, 20, 1, {1.5, 1.5, 0.25, 1}},
        {"pieces, tone 1", 3, 1, 0, 0, 1, {40 / 255.0, 199 / 255.0, 243 / 255.0, 1}},
        {"height, flat", 2, 0.5, 0, 0, 1, {0.25, 0.25, 0.25, 0.5}},
        {"normal, flat", 5, 1, 0, 0, 1, {0.5, 0.5, 1, 1}},
    };
    for (const Case& k : cases) {
        BandContext ctx;
        // The length scales s in view 4. The other views ignore it here.
        ctx.length = 100.0;
        ctx.debugView = k.view;
        Coverage cov = coveredPixel(k.carrier);
        cov.s = k.s;
        cov.d = k.d;
        cov.tone = k.tone;
        Rgba px{};
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(gluvane::DebugColor(&ctx, cov, px.r, px.g, px.b, px.a));
        EXPECT_DOUBLE_EQ(px.r, k.expected.r);
        EXPECT_DOUBLE_EQ(px.g, k.expected.g);
        EXPECT_DOUBLE_EQ(px.b, k.expected.b);
        EXPECT_DOUBLE_EQ(px.a, k.expected.a);
    }
}

TEST(DebugColor, PiecesShareAColourOnlyWithEqualTones) {
    BandContext ctx;
    ctx.debugView = 3;
    auto colour = [&ctx](double tone) {
        Coverage cov = coveredPixel(1.0);
        cov.tone = tone;
        Rgba px{};
        gluvane::DebugColor(&ctx, cov, px.r, px.g, px.b, px.a);
        return px;
    };
    // Equal tones must give the same colour, and 0.97 and 1.03 must differ in at least one
    // channel.
    const Rgba a = colour(0.97), b = colour(0.97), c = colour(1.03);
    EXPECT_EQ(a.r, b.r);
    EXPECT_EQ(a.g, b.g);
    EXPECT_TRUE(a.r != c.r || a.g != c.g || a.b != c.b);
    // A tone beyond the 64-bit range keys safely
    const Rgba huge = colour(1e300);
    EXPECT_GE(huge.r, 0.0);
    EXPECT_LE(huge.r, 1.0);
}

TEST(DebugColor, HeightAndNormalFollowTheRelief) {
    BandContext ctx;
    ctx.surfaceParams.undulAmp = 2.0;
    ctx.surfaceParams.undulScale = 30.0;
    ctx.surfaceParams.seed = 5;
    Coverage cov = coveredPixel(1.0);
    cov.u = 37.0;
    cov.v = 4.0;
    // The expected height comes from the same surfaceHeight at (u, v). View 2 maps it to h / 4 +
    // 0.5, clamped, so h = 1 gives red 0.75.
    const double h = gluvane::surfaceHeight(cov.u, cov.v, ctx.surfaceParams);
    ctx.debugView = 2;
    Rgba px{};
    gluvane::DebugColor(&ctx, cov, px.r, px.g, px.b, px.a);
    EXPECT_NEAR(px.r, std::clamp(h / 4.0 + 0.5, 0.0, 1.0), 1e-12);

    // The normal leans against the slope and has unit length
    ctx.debugView = 5;
    gluvane::DebugColor(&ctx, cov, px.r, px.g, px.b, px.a);
    // Undoes the view 5 encoding: x and y were mapped from -1..1 to 0..1, and z is stored as is.
    const double nx = (px.r - 0.5) * 2, ny = (px.g - 0.5) * 2, nz = px.b;
    EXPECT_NEAR(nx * nx + ny * ny + nz * nz, 1.0, 1e-12);
    // Samples the height 0.75 further along u. Where the surface rises there, the normal's x must
    // be negative, leaning away from the slope.
    const double hu = gluvane::surfaceHeight(cov.u + 0.75, cov.v, ctx.surfaceParams);
    EXPECT_EQ(nx<0, hu> h);
}

}  // namespace
