// Compositing on hand-built records: the shadow, translucency, blend modes,
// piece colours, dirt weighting, the highlight's bounds and artwork sampling
// from 8-bit, 16-bit and float worlds.

#include "Gluvane/Compositing.h"
#include "Gluvane/model/Grime.h"
#include "host/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using gluvane::BandContext;
using gluvane::Coverage;

// Holds the four channels CompositeBand writes through its out-parameters; each starts at zero, so
// a channel the call leaves alone reads 0.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

// Turns CompositeBand's out-parameter call into a returned value, so each test can compare a
// single pixel.
Rgba composite(const BandContext& ctx, const Coverage& cov) {
    Rgba px;
    gluvane::CompositeBand(&ctx, cov, px.r, px.g, px.b, px.a);
    return px;
}

// A context whose shading is flat (shade 1, no highlight): colours pass
// through unchanged.
std::unique_ptr<BandContext> flatContext() {
    // The half width of 10 matches onTape's halfWidth, so a coverage built by onTape sits inside
    // the band this context describes.
    auto ctx = std::make_unique<BandContext>();
    ctx->halfWidth = 10.0;
    ctx->broadSheen = 0.0;
    ctx->slopeShading = 0.0;
    ctx->tapeColor = {0.8, 0.6, 0.4};
    return ctx;
}

// A pixel inside the tape whose carrier strength is the given value. The margin of 5 and half
// width of 10 are the same for every test that uses it.
Coverage onTape(double carrier) {
    Coverage c;
    c.inside = true;
    c.carrier = carrier;
    c.carrierMargin = 5.0;
    c.halfWidth = 10.0;
    return c;
}

// A default Coverage is outside the tape and casts no shadow. The sum of all four channels must
// come out as exactly zero.
TEST(CompositeBand, EmptyPixelIsTransparent) {
    auto ctx = flatContext();
    const Rgba px = composite(*ctx, Coverage{});
    EXPECT_EQ(px.r + px.g + px.b + px.a, 0.0);
}

// Outside the tape, a drop shadow of 0.5 gives alpha 0.5 with no colour. Under a full carrier,
// neither shadow darkens the tape: alpha is 1 and the colour stays tapeColor.
TEST(CompositeBand, ShadowIsBlackAndHiddenUnderTheCarrier) {
    auto ctx = flatContext();
    Coverage outside;
    outside.dropShadow = 0.5;
    const Rgba shadow = composite(*ctx, outside);
    EXPECT_EQ(shadow.a, 0.5);
    EXPECT_EQ(shadow.r + shadow.g + shadow.b, 0.0);

    Coverage under = onTape(1.0);
    under.dropShadow = 0.5;
    under.contentShadow = 0.9;
    const Rgba tape = composite(*ctx, under);
    EXPECT_DOUBLE_EQ(tape.a, 1.0);
    EXPECT_DOUBLE_EQ(tape.r, 0.8);
    EXPECT_DOUBLE_EQ(tape.b, 0.4);
}

// An 8-bit artwork world of one colour.
std::unique_ptr<host::World> solidArtwork(PF_Pixel p, A_long w = 4, A_long h = 4) {
    // Fills every pixel of a w by h 8-bit world with p. PF_Pixel lists alpha first, so {255, 0,
    // 255, 0} in the next test is opaque green.
    auto world = std::make_unique<host::World>(host::Depth::Bits8, w, h, 12);
    for (A_long y = 0; y < h; ++y)
        for (A_long x = 0; x < w; ++x)
            world->at<PF_Pixel>(x, y) = p;
    return world;
}

// With translucency 1 and no artwork, alpha comes out as 0.15 times the carrier. Opaque artwork at
// full amount in the default mode brings alpha back to the carrier, 0.8.
TEST(CompositeBand, TranslucencyAndOpaqueArtworkInNormalMode) {
    auto ctx = flatContext();
    ctx->translucency = 1.0;
    EXPECT_NEAR(composite(*ctx, onTape(0.8)).a, 0.15 * 0.8, 1e-15);

    auto art = solidArtwork({255, 0, 255, 0});
    ctx->artwork = art->effectWorld();
    ctx->artworkFormat = PF_PixelFormat_ARGB32;
    ctx->artworkAmount = 1.0;
    const Rgba normal = composite(*ctx, onTape(0.8));
    EXPECT_DOUBLE_EQ(normal.a, 0.8);
    EXPECT_DOUBLE_EQ(normal.g, 0.8);  // art green, premultiplied
    EXPECT_DOUBLE_EQ(normal.r, 0.0);

    // Other modes keep the translucency
    ctx->blendMode = gluvane::kBlendMultiply;
    EXPECT_NEAR(composite(*ctx, onTape(0.8)).a, 0.15 * 0.8, 1e-15);
}

// Each case gives the mode, the base b, the source s and the result. Mode 2 gives 0.5*0.4 = 0.2.
// Mode 3 gives 0.5+0.5-0.25 = 0.75. Mode 4 gives 2*b*s when b is 0.5 or less, and 1-2*(1-b)*(1-s)
// = 0.75 for b 0.75. Mode 5 adds and caps at 1, so 0.7+0.6 gives 1. Modes 1, 0 and 9 return the
// source.
TEST(BlendChannel, Modes) {
    struct Case {
        int32_t mode;
        double b, s, expected;
    };
    const Case cases[] = {
        {1, 0.3, 0.7, 0.7},  {2, 0.5, 0.4, 0.2},   {3, 0.5, 0.5, 0.75}, {4, 0.5, 0.3, 0.3},
        {4, 0.25, 0.4, 0.2}, {4, 0.75, 0.5, 0.75}, {5, 0.7, 0.6, 1.0},  {5, 0.2, 0.3, 0.5},
        {0, 0.2, 0.9, 0.9},  {9, 0.2, 0.9, 0.9},
    };
    for (const Case& k : cases)
        EXPECT_DOUBLE_EQ(gluvane::BlendChannel(k.mode, k.b, k.s), k.expected)
            << "mode " << k.mode << " b " << k.b;
}

// Red of colour i is 0.1*(i+1). Without interpolation the strip index wraps modulo 3, so strip 3
// reads colour 0 and strip -1 reads colour 2. With interpolation, pieceStart 0.25 lies halfway
// between colours 0 and 1, giving 0.15, and starts past 1 hold the last colour.
TEST(CompositeBand, PieceColours) {
    auto ctx = flatContext();
    ctx->coloredPieces = true;
    ctx->colorCount = 3;
    for (int i = 0; i < 3; ++i)
        ctx->pieceColors.red[i] = 0.1 * (i + 1);
    struct Case {
        bool interpolate;
        int32_t strip;
        double pieceStart, red;
    };
    const Case cases[] = {
        {false, 0, 0.0, 0.1},  {false, 1, 0.0, 0.2},  {false, 2, 0.0, 0.3},
        {false, 3, 0.0, 0.1},  {false, -1, 0.0, 0.3},  // a negative index wraps to a valid colour
        {true, 0, 1.0, 0.3},  // a piece at the path's end takes the last colour exactly
        {true, 0, 0.25, 0.15}, {true, 0, 0.0, 0.1},   {true, 0, 7.0, 0.3},
    };
    for (const Case& k : cases) {
        ctx->interpolate = k.interpolate;
        Coverage cov = onTape(1.0);
        cov.stripIndex = k.strip;
        cov.pieceStart = k.pieceStart;
        EXPECT_NEAR(composite(*ctx, cov).r, k.red, 1e-15)
            << k.interpolate << " strip " << k.strip << " start " << k.pieceStart;
    }
}

// The tape is white and the dirt black at full opacity, so red drops by exactly the dirt field
// times the edge weight.
TEST(CompositeBand, DirtGathersTowardTheEdgesUpToTheHalfWidth) {
    auto ctx = flatContext();
    ctx->tapeColor = {1, 1, 1};
    ctx->dirt.amount = 1.0;
    ctx->dirt.opacity = 1.0;
    ctx->dirt.size = 6.0;
    ctx->dirt.seed = 3;
    ctx->dirt.color = {0, 0, 0};
    // Find a texture point where the dirt field is clearly on
    Coverage cov = onTape(1.0);
    double G = 0.0;
    // Steps u until the field tops 0.5 or u reaches 200. grungeField is called with the values set
    // on ctx->dirt, and the ASSERT below stops the test if no such point was found.
    for (double u = 0; u < 200 && G < 0.5; u += 1.0) {
        cov.u = u;
        G = gluvane::grungeField(u, 0.0, 6.0, 1.0, 3, 0, 0.0);
    }
    ASSERT_GT(G, 0.5);
    struct Case {
        double d, weight;
    };
    // d moves the weight only; u and v stay, so the field stays G
    for (const Case& k : {Case{0, 0.55}, Case{5, 0.775}, Case{-10, 1.0}, Case{25, 1.0}}) {
        cov.d = k.d;
        EXPECT_NEAR(composite(*ctx, cov).r, 1.0 - std::fmin(1.0, G) * k.weight, 1e-12) << k.d;
    }
}

// Every effect is pushed past its usual strength, tone is 1.2 and d runs to 12, beyond the half
// width of 10. Every channel must still stay within 0 to 1, checked over a grid of u, d and
// carrier values.
TEST(CompositeBand, EveryChannelStaysWithinRangeWithAllFeaturesOn) {
    auto ctx = flatContext();
    ctx->sheenAmount = 3.0;
    ctx->broadSheen = 2.0;
    ctx->specks = 5.0;
    ctx->lint = 5.0;
    ctx->smear = 5.0;
    ctx->edgeLight = 1.0;
    ctx->grainAmount = 1.0;
    ctx->surfaceParams.grainAmp = 1.0;
    ctx->surfaceParams.creaseAmp = 1.0;
    ctx->dirt.amount = 1.0;
    ctx->scuff.amount = 1.0;
    ctx->scuff.kind = 1;
    ctx->adhesiveOpacity = 1.0;
    ctx->adhesiveColor = {1, 1, 1};
    ctx->fiberColor = {1, 1, 1};
    for (double u = 0; u < 400; u += 7.3) {
        for (double d = -12; d <= 12; d += 3) {
            for (double carrier : {0.0, 0.3, 1.0}) {
                Coverage cov = onTape(carrier);
                cov.u = cov.uLocal = u;
                cov.v = cov.d = d;
                cov.tone = 1.2;
                cov.adhesive = 1.0;
                cov.fiber = 0.7;
                cov.dropShadow = 0.4;
                const Rgba px = composite(*ctx, cov);
                for (double c : {px.r, px.g, px.b, px.a}) {
                    ASSERT_GE(c, 0.0);
                    ASSERT_LE(c, 1.0);
                }
            }
        }
    }
}

// A 2 x 2 artwork of known pixels in each format: (x, y) has red 0.25*x +
// 0.5*y, alpha 1.
template <typename Pixel>
std::unique_ptr<host::World> rampArtwork(host::Depth depth, double white) {
    // C is the channel type of the pixel format. white is its full-scale value, so red at (1, 1)
    // is 0.75*white after the cast.
    auto world = std::make_unique<host::World>(depth, 2, 2, 8);
    using C = decltype(Pixel{}.alpha);
    for (A_long y = 0; y < 2; ++y)
        for (A_long x = 0; x < 2; ++x) {
            Pixel& p = world->at<Pixel>(x, y);
            p.alpha = static_cast<C>(white);
            p.red = static_cast<C>((0.25 * x + 0.5 * y) * white);
            p.green = p.blue = 0;
        }
    return world;
}

TEST(SampleArtwork, ReadsEveryFormatBilinearly) {
    struct Format {
        std::unique_ptr<host::World> world;
        PF_PixelFormat format;
    };
    Format formats[] = {
        {rampArtwork<PF_Pixel>(host::Depth::Bits8, 255), PF_PixelFormat_ARGB32},
        {rampArtwork<PF_Pixel16>(host::Depth::Bits16, 32768), PF_PixelFormat_ARGB64},
        {rampArtwork<PF_PixelFloat>(host::Depth::Float32, 1.0), PF_PixelFormat_ARGB128},
    };
    // Each format must give the same sample. The 3e-3 tolerance absorbs the truncation of 63.75
    // and 127.5 by the cast into 8-bit channels.
    for (Format& f : formats) {
        BandContext ctx;
        ctx.artwork = f.world->effectWorld();
        ctx.artworkFormat = f.format;
        Coverage cov;
        // Unrotated tile: x = texU + W/2, y = texV + H/2; (0.25, 0.5) after the
        // wrap of -0.75 and -0.5
        cov.texU = -0.75;
        cov.texV = -0.5;
        const gluvane::ArtworkSample s = gluvane::SampleArtwork(&ctx, cov);
        SCOPED_TRACE(f.format);
        EXPECT_NEAR(s.a, 1.0, 1e-12);
        // Bilinear: 0.25 along (toward column 1), 0.5 down (toward row 1)
        EXPECT_NEAR(s.r, 0.25 * 0.25 + 0.5 * 0.5, 3e-3);
    }
}

// Red is 20 per column and green 2 per row. texU 1.0 reads column 5 (red 100) and 1.6 reads column
// 8. texU 2.2 reaches 11 and wraps to column 1. Across the tape, d -5 reads row 25 and d 0 row 50.
// d 30 and -30 are held at rows 99 and 0.
TEST(SampleArtwork, FitToWidthScalesAlongAndClampsRows) {
    // 10 x 100 artwork; tape 20 wide: the along coordinate scales by 5
    auto world = std::make_unique<host::World>(host::Depth::Bits8, 10, 100);
    for (A_long y = 0; y < 100; ++y)
        for (A_long x = 0; x < 10; ++x)
            world->at<PF_Pixel>(x, y) = {255, static_cast<A_u_char>(20 * x),
                                         static_cast<A_u_char>(2 * y), 0};
    BandContext ctx;
    ctx.artwork = world->effectWorld();
    ctx.artworkFormat = PF_PixelFormat_ARGB32;
    ctx.fitToWidth = true;
    Coverage cov;
    cov.halfWidth = 10.0;
    struct Case {
        double texU, d, red, green;
    };
    for (const Case& k :
         {Case{1.0, -5.0, 100, 50}, Case{1.0, 30.0, 100, 198}, Case{1.0, -30.0, 100, 0},
          Case{1.6, 0.0, 160, 100}, Case{2.2, 0.0, 20, 100}}) {
        cov.texU = k.texU;
        cov.d = k.d;
        const gluvane::ArtworkSample s = gluvane::SampleArtwork(&ctx, cov);
        EXPECT_NEAR(s.r, k.red / 255.0, 1e-12) << k.texU << " " << k.d;
        EXPECT_NEAR(s.g, k.green / 255.0, 1e-12) << k.texU << " " << k.d;
    }
}

TEST(SampleArtwork, WrapsOntoTheLastEdgeStayInsideAndFloatsAreClamped) {
    auto world = std::make_unique<host::World>(host::Depth::Float32, 3, 3);
    for (A_long y = 0; y < 3; ++y)
        for (A_long x = 0; x < 3; ++x)
            world->at<PF_PixelFloat>(x, y) = {1.0f, 0.0f, 0.0f, 0.0f};
    // The sampled corner pixel holds alpha 5, red 7, a NaN green and a blue of -2. The
    // expectations below show these read as 1, 1, 0 and 0.
    world->at<PF_PixelFloat>(0, 0) = {5.0f, 7.0f, std::numeric_limits<float>::quiet_NaN(), -2.0f};
    BandContext ctx;
    ctx.artwork = world->effectWorld();
    ctx.artworkFormat = PF_PixelFormat_ARGB128;
    Coverage cov;
    // A remainder of -1e-17 plus 3 rounds to exactly 3: read as column 0
    cov.texU = -1.5 - 1e-17;
    cov.texV = -1.5;
    const gluvane::ArtworkSample s = gluvane::SampleArtwork(&ctx, cov);
    EXPECT_EQ(s.a, 1.0);
    EXPECT_EQ(s.r, 1.0);
    EXPECT_EQ(s.g, 0.0);
    EXPECT_EQ(s.b, 0.0);

    // Coordinates that are not finite sample column and row 0
    cov.texU = std::numeric_limits<double>::infinity();
    EXPECT_EQ(gluvane::SampleArtwork(&ctx, cov).a, 1.0);

    // An empty world samples nothing
    host::World empty(host::Depth::Bits8, 0, 5);
    // A world zero pixels wide is empty even with five rows, so the sample has alpha 0.
    ctx.artwork = empty.effectWorld();
    EXPECT_EQ(gluvane::SampleArtwork(&ctx, cov).a, 0.0);
}

}  // namespace
