// The render context's settings from the checked-out parameters.

#include "FrameSetupSupport.h"
#include "Gluvane/RenderContext.h"
#include "HostFixture.h"

#include <gtest/gtest.h>

namespace gluvane_test {
namespace {

using namespace gluvane;

// Each test builds a fresh BandContext from a RenderDefs by calling setUp, then checks the fields
// that SetupRenderContext filled. setUp may be called again in one test to compare settings.
class RenderContextTest : public HostTest {
protected:
    // Sets up a fresh context from `defs` at horizontal downsample num/den.
    void setUp(RenderDefs& d, PF_RationalScale dsx = {1, 1}, PF_EffectWorld* artwork = nullptr) {
        // This is set before makeInData, so the in data built next carries this horizontal
        // downsample. The downsample cases below depend on that order.
        host.settings().downsampleX = dsx;
        PF_InData in = host.makeInData();
        PF_EffectWorld output{};
        // The origin (7, -3) is non-zero and differs on each axis, so outputOrigin shows that x
        // and y are each copied from this world.
        output.origin_x = 7;
        output.origin_y = -3;
        // With a null artwork, ctx->artwork stays null and surfaceParams.wrap is 0, as the
        // defaults test checks.
        FakeArtwork art(artwork);
        // A new context on each call means no field from an earlier setUp in the same test can
        // survive into the next one.
        ctx = std::make_unique<BandContext>();
        SetupRenderContext(*ctx, in, d.defs, output, art.extra);
    }

    // This is replaced by every setUp. ParametersWithoutEffectChangeNothing moves it out first to
    // keep the earlier result.
    std::unique_ptr<BandContext> ctx;
};

TEST_F(RenderContextTest, DefaultsGiveSeedsLightAndUntouchedFields) {
    RenderDefs d(host);
    setUp(d);
    EXPECT_EQ(ctx->pieceSeed, 8837u);
    EXPECT_EQ(ctx->surfaceParams.seed, 3313u);
    EXPECT_EQ(ctx->carrierEdges.side.seedOffset, 101u);
    EXPECT_EQ(ctx->adhesiveEdges.tearEnd.seedOffset, 601u);
    EXPECT_EQ(ctx->fiberParams.seed, 71263u);
    EXPECT_EQ(ctx->dirt.seed, 90001u);
    EXPECT_EQ(ctx->scuff.seed, 91003u);
    // Both components are -1/sqrt(2), which is a unit vector pointing up and to the left.
    EXPECT_NEAR(ctx->lightDir.x, -0.70710678, 1e-7);
    EXPECT_NEAR(ctx->lightDir.y, -0.70710678, 1e-7);
    // At a 1/1 downsample, halfWidth is 100, so the full width is 200. The tear scales below are
    // multiples of that: 1.6 x 200 = 320 and 1.35 x 200 = 270.
    EXPECT_DOUBLE_EQ(ctx->halfWidth, 100.0);
    EXPECT_DOUBLE_EQ(ctx->outputOrigin.x, 7.0);
    EXPECT_DOUBLE_EQ(ctx->outputOrigin.y, -3.0);
    // Tear shape: same for both layers, from Random Seed and W alone
    EXPECT_DOUBLE_EQ(ctx->carrierEdges.tearStart.tilt, ctx->adhesiveEdges.tearStart.tilt);
    EXPECT_DOUBLE_EQ(ctx->carrierEdges.tearEnd.tearAmp, ctx->adhesiveEdges.tearEnd.tearAmp);
    EXPECT_DOUBLE_EQ(ctx->carrierEdges.tearStart.tearScale, 1.6 * 200.0);
    EXPECT_DOUBLE_EQ(ctx->carrierEdges.tearEnd.tearScale, 1.35 * 200.0);
    // Side profiles keep their tear and sawtooth defaults
    EXPECT_DOUBLE_EQ(ctx->carrierEdges.side.tearAmp, 0.0);
    EXPECT_EQ(ctx->carrierEdges.side.octaves, 4);
    EXPECT_DOUBLE_EQ(ctx->carrierEdges.side.amp, 2.0);
    // The adhesive side amplitude is 1.6 times the carrier's 2.0, which gives 3.2.
    EXPECT_DOUBLE_EQ(ctx->adhesiveEdges.side.amp, 1.6 * 2.0);
    // No artwork: no wrap, offset scaled by the master scale
    EXPECT_EQ(ctx->artwork, nullptr);
    EXPECT_DOUBLE_EQ(ctx->surfaceParams.wrap, 0.0);
}

TEST_F(RenderContextTest, WeaveAndBubbleFieldsStayAtDefaultsWhenOff) {
    RenderDefs d(host);
    // Weave and bubbles are off while the emboss pattern is moved to 200. The amplitudes must be
    // 0, and the other sizes must keep their defaults.
    d[PARAM_WEAVE_AMOUNT].u.fs_d.value = 0.0;
    d[PARAM_EMBOSS_PATTERN].u.fs_d.value = 200.0;
    d[PARAM_AIR_BUBBLES].u.fs_d.value = 0.0;
    setUp(d);
    const SurfaceParams s = ctx->surfaceParams;
    EXPECT_DOUBLE_EQ(s.embossAmp, 0.0);
    EXPECT_DOUBLE_EQ(s.weaveAmp, 0.0);
    EXPECT_DOUBLE_EQ(s.weaveRow, 5.0);
    EXPECT_DOUBLE_EQ(s.weaveCol, 17.0);
    EXPECT_DOUBLE_EQ(s.embossW, 30.0);
    EXPECT_DOUBLE_EQ(s.embossH, 15.0);
    EXPECT_DOUBLE_EQ(s.bubbleAmp, 0.0);
    EXPECT_DOUBLE_EQ(s.bubbleCell, 40.0);
    EXPECT_DOUBLE_EQ(s.bubbleDensity, 0.35);

    // With bubbles on, the cell becomes 0.22 x 200 = 44 (the full width) and the density becomes
    // 0.16.
    d[PARAM_AIR_BUBBLES].u.fs_d.value = 10.0;
    setUp(d);
    EXPECT_DOUBLE_EQ(ctx->surfaceParams.bubbleCell, 0.22 * 200.0);
    EXPECT_DOUBLE_EQ(ctx->surfaceParams.bubbleDensity, 0.16);
}

TEST_F(RenderContextTest, DownsampleScalesSpeckSmearAndLintSizes) {
    struct Case {
        PF_RationalScale ds;
        double specks, lint, smear, halfWidth;
    };
    // At 1/2, every size halves: 11 to 5.5, 51.7 to 25.85, 210 to 105, 100 to 50. At 1/20, specks
    // (0.55) and lint (2.585) stop at their floors of 0.6 and 2.82. At 1/100, smear (2.1) stops at
    // 4. A zero denominator or a negative numerator falls back to full resolution.
    const Case cases[] = {
        {{1, 1}, 11.0, 51.7, 210.0, 100.0},
        {{1, 2}, 5.5, 25.85, 105.0, 50.0},
        {{1, 20}, 0.6, 2.82, 10.5, 5.0},
        {{1, 100}, 0.6, 2.82, 4.0, 1.0},
        // No usable factor: full resolution
        {{1, 0}, 11.0, 51.7, 210.0, 100.0},
        {{-1, 2}, 11.0, 51.7, 210.0, 100.0},
    };
    for (const Case& c : cases) {
        RenderDefs d(host);
        setUp(d, c.ds);
        // Each failure is labelled with the num/den of its case.
        SCOPED_TRACE(testing::Message() << c.ds.num << "/" << c.ds.den);
        EXPECT_NEAR(ctx->specksSize, c.specks, 1e-12);
        EXPECT_NEAR(ctx->lintSize, c.lint, 1e-12);
        EXPECT_NEAR(ctx->smearSize, c.smear, 1e-12);
        EXPECT_NEAR(ctx->halfWidth, c.halfWidth, 1e-12);
    }
}

TEST_F(RenderContextTest, ArtworkRepeatAndFarOffsets) {
    host::World& art = host.newWorld(host::Depth::Bits8, 400, 100);
    RenderDefs d(host);
    // An artwork scale of 50 gives a factor of 0.5, so wrap = 400 x 0.5 = 200 and offset = 30 x
    // 0.5 = 15.
    d[PARAM_ARTWORK_SCALE].u.fs_d.value = 50.0;
    d[PARAM_ARTWORK_OFFSET].u.fs_d.value = 30.0;
    d[PARAM_ARTWORK_OFFSET_PHASE].u.fs_d.value = 0.0;
    setUp(d, {1, 1}, art.effectWorld());
    // Angle 0, no fit: wrap = width x scale, offset scaled by the artwork scale
    EXPECT_EQ(ctx->artwork, art.effectWorld());
    EXPECT_DOUBLE_EQ(ctx->surfaceParams.wrap, 200.0);
    EXPECT_DOUBLE_EQ(ctx->artworkOffset, 15.0);

    // Fit To Width: wrap = width x scale x 2 halfWidth / height
    d[PARAM_ARTWORK_FIT_TO_WIDTH].u.bd.value = 1;
    setUp(d, {1, 1}, art.effectWorld());
    // With Fit To Width: 400 x 0.5 x 200 / 100 = 400.
    EXPECT_DOUBLE_EQ(ctx->surfaceParams.wrap, 400.0 * 0.5 * 200.0 / 100.0);

    // A far offset comes back within one tile, the same place on the tape
    d[PARAM_ARTWORK_FIT_TO_WIDTH].u.bd.value = 0;
    // Scaled, this offset is 2e9 + 15. Since 2e9 is a multiple of the 200 wrap, it reduces to 15
    // again. The value is also beyond the signed 32-bit range.
    d[PARAM_ARTWORK_OFFSET].u.fs_d.value = 4.0e9 + 30.0;
    setUp(d, {1, 1}, art.effectWorld());
    EXPECT_GE(ctx->artworkOffset, 0.0);
    EXPECT_LT(ctx->artworkOffset, 200.0);
    EXPECT_NEAR(ctx->artworkOffset, 15.0, 1e-3);
}

TEST_F(RenderContextTest, SwitchesAndLowerBounds) {
    struct Case {
        const char* what;
        ParamIndex param;
        double value;
        // This predicate is checked on the context once the single parameter of its case has been
        // set.
        bool (*holds)(const BandContext&);
    };
    const Case cases[] = {
        {"fibres off", PARAM_FIBERS, 1,
         [](const BandContext& c) { return !c.fibersOn && !c.fibersAtCarrier; }},
        {"fibres at carrier", PARAM_FIBERS, 2,
         [](const BandContext& c) { return c.fibersOn && c.fibersAtCarrier; }},
        {"fibres at adhesive", PARAM_FIBERS, 3,
         [](const BandContext& c) { return c.fibersOn && !c.fibersAtCarrier; }},
        {"tear angularity", PARAM_TEAR_ANGULARITY, 40,
         [](const BandContext& c) {
             // A tear angularity of 40 raises the tear profiles to 5 octaves, while the side
             // profiles keep 4.
             return c.carrierEdges.tearStart.octaves == 5 && c.adhesiveEdges.tearEnd.octaves == 5 &&
                    c.carrierEdges.side.octaves == 4 && c.adhesiveEdges.side.octaves == 4;
         }},
        {"no tear angularity", PARAM_TEAR_ANGULARITY, 0,
         [](const BandContext& c) { return c.carrierEdges.tearEnd.octaves == 4; }},
        {"saw pitch floor", PARAM_SAW_PITCH, 0.1,
         [](const BandContext& c) { return c.carrierEdges.tearStart.sawPitch == 0.5; }},
        {"fold sharpness 35", PARAM_FOLD_SHARPNESS, 35,
         [](const BandContext& c) { return c.surfaceParams.ridgeMix == 0.0; }},
        {"fold sharpness 100", PARAM_FOLD_SHARPNESS, 100,
         [](const BandContext& c) { return std::fabs(c.surfaceParams.ridgeMix - 0.8) < 1e-12; }},
        {"double crease", PARAM_DOUBLE_CREASE, 10,
         [](const BandContext& c) { return c.surfaceParams.blendK == 0.55; }},
        {"no double crease", PARAM_DOUBLE_CREASE, 0,
         [](const BandContext& c) { return c.surfaceParams.blendK == 0.0; }},
        {"narrow tape", PARAM_WIDTH, 0.5, [](const BandContext& c) { return c.halfWidth == 0.5; }},
        {"master scale floor", PARAM_MASTER_SCALE, 0.2,
         [](const BandContext& c) { return c.shadowWidth == 5.0 * 0.01; }},
        {"artwork scale floor", PARAM_ARTWORK_SCALE, 0.5,
         [](const BandContext& c) { return c.artworkScale == 0.01; }},
        {"colour count clamped", PARAM_PIECE_COLOR_COUNT, 0,
         [](const BandContext& c) { return c.colorCount == 1; }},
    };
    for (const Case& c : cases) {
        RenderDefs d(host);
        PF_ParamDef& def = d[c.param];
        // The value is written into the union member that matches the parameter's type. Any type
        // other than float slider or popup goes through sd.
        switch (def.param_type) {
            case PF_Param_FLOAT_SLIDER:
                def.u.fs_d.value = c.value;
                break;
            case PF_Param_POPUP:
                def.u.pd.value = static_cast<A_long>(c.value);
                break;
            default:
                def.u.sd.value = static_cast<A_long>(c.value);
                break;
        }
        // The sawtooth is set to 50 so that the pitch floor of 0.5 is checked with the sawtooth
        // non-zero.
        if (c.param == PARAM_SAW_PITCH)
            d[PARAM_SAWTOOTH].u.fs_d.value = 50.0;
        setUp(d);
        EXPECT_TRUE(c.holds(*ctx)) << c.what;
    }
}

// The count is 1, yet slot 10 is read. This shows that all ten colour slots are filled whatever
// the count.
TEST_F(RenderContextTest, AllTenPieceColoursAreFilled) {
    RenderDefs d(host);
    d[PARAM_PIECE_COLOR_COUNT].u.sd.value = 1;
    // PF_Pixel is ordered alpha, red, green, blue, so the expected channels are 51/255 = 0.2,
    // 102/255 = 0.4 and 204/255 = 0.8.
    d[PARAM_PIECE_COLOR_10].u.cd.value = PF_Pixel{255, 51, 102, 204};
    setUp(d);
    EXPECT_EQ(ctx->colorCount, 1);
    EXPECT_DOUBLE_EQ(ctx->pieceColors.red[9], 0.2);
    EXPECT_DOUBLE_EQ(ctx->pieceColors.green[9], 0.4);
    EXPECT_DOUBLE_EQ(ctx->pieceColors.blue[9], 0.8);
}

TEST_F(RenderContextTest, ArtworkThatDoesNotRepeat) {
    host::World& art = host.newWorld(host::Depth::Bits8, 400, 100);
    host::World& flat = host.newWorld(host::Depth::Bits8, 0, 100);
    RenderDefs d(host);
    d[PARAM_ARTWORK_OFFSET].u.fs_d.value = 30.0;
    // A master scale of 200 gives a factor of 2, so the offset becomes 30 x 2 = 60 whenever no
    // wrap applies.
    d[PARAM_MASTER_SCALE].u.fs_d.value = 200.0;
    // Rotated without Fit To Width: no wrap, offset scaled by the master scale
    d[PARAM_ARTWORK_ANGLE].u.ad.value = 30 * 65536;
    setUp(d, {1, 1}, art.effectWorld());
    EXPECT_DOUBLE_EQ(ctx->surfaceParams.wrap, 0.0);
    EXPECT_DOUBLE_EQ(ctx->artworkOffset, 60.0);
    EXPECT_NEAR(ctx->artworkSin, 0.5, 1e-15);
    // A world of width 0 does not repeat, but stays set
    d[PARAM_ARTWORK_ANGLE].u.ad.value = 0;
    // A zero-width world gives no wrap, but the artwork pointer is kept and the offset is still
    // scaled by the master scale.
    setUp(d, {1, 1}, flat.effectWorld());
    EXPECT_EQ(ctx->artwork, flat.effectWorld());
    EXPECT_DOUBLE_EQ(ctx->surfaceParams.wrap, 0.0);
    EXPECT_DOUBLE_EQ(ctx->artworkOffset, 60.0);
}

TEST_F(RenderContextTest, ParametersWithoutEffectChangeNothing) {
    RenderDefs d(host);
    setUp(d);
    // The first context is moved out so that it survives the setUp below.
    const std::unique_ptr<BandContext> before = std::move(ctx);
    // Each of these five parameters is shifted by 17. The fields compared below must not change.
    d[PARAM_PIECE_OFFSET_JITTER].u.fs_d.value += 17.0;
    d[PARAM_JOINT_ROUGHNESS].u.fs_d.value += 17.0;
    d[PARAM_DIRT_SIZE].u.fs_d.value += 17.0;
    d[PARAM_DIRT_SEED].u.sd.value += 17;
    d[PARAM_SCUFF_SEED].u.sd.value += 17;
    setUp(d);
    EXPECT_EQ(ctx->dirt.size, before->dirt.size);
    EXPECT_EQ(ctx->dirt.seed, before->dirt.seed);
    EXPECT_EQ(ctx->scuff.seed, before->scuff.seed);
    EXPECT_EQ(ctx->jointExt, before->jointExt);
    EXPECT_EQ(ctx->sloppyOffset, before->sloppyOffset);
}

}  // namespace
}  // namespace gluvane_test
