// Pixel coverage on hand-built contexts: strip stacking, texture offsets,
// nearest edges and peel lines in strip mode; outline, overshoot, shadows and
// fibres in continuous mode.

#include "Gluvane/Coverage.h"
#include "TapeScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using gluvane::BandContext;
using gluvane::BandCoverage;
using gluvane::Coverage;
using gluvane::Strip;
using gluvane::Vec2;

// A strip along +x from `origin`, `length` long, with a box that holds it
// and its half width.
Strip stripAlongX(Vec2 origin, double length, int32_t id, double tone, double halfWidth) {
    Strip s;
    s.origin = origin;
    s.dir = {1.0, 0.0};
    s.length = length;
    s.id = id;
    s.tone = tone;
    s.bboxMin = {origin.x - halfWidth - 2.0, origin.y - halfWidth - 2.0};
    s.bboxMax = {origin.x + length + halfWidth + 2.0, origin.y + halfWidth + 2.0};
    return s;
}

// Strip mode, straight edges, half width 10; pixel centres fall on whole
// numbers (output origin -0.5).
std::unique_ptr<BandContext> stripContext() {
    auto ctx = std::make_unique<BandContext>();
    gluvane_test::straightEdges(*ctx);
    ctx->halfWidth = 10.0;
    ctx->length = 1000.0;
    ctx->visibleFrom = 0.0;
    ctx->visibleTo = 1000.0;
    ctx->outputOrigin = {-0.5, -0.5};
    ctx->valid = true;
    return ctx;
}

TEST(StripCoverage, PixelOutsideEveryBoxGetsTheDefaultRecord) {
    auto ctx = stripContext();
    ctx->strips = {stripAlongX({0, 0}, 100, 13, 0.9, 10)};
    ctx->shadowAmount = 1.0;  // strip mode casts no drop shadow
    ctx->shadowWidth = 5.0;
    const Coverage c = BandCoverage(ctx.get(), 500, 500);
    EXPECT_EQ(c.carrier, 0.0);
    EXPECT_FALSE(c.inside);
    EXPECT_EQ(c.halfWidth, 1.0);
    EXPECT_EQ(c.tangent.x, 1.0);
    EXPECT_EQ(c.foldAlong, 1e9);
    EXPECT_EQ(c.foldFrame.x, 1.0);
    EXPECT_EQ(c.tone, 1.0);
    EXPECT_EQ(c.stripIndex, 0);
    EXPECT_EQ(c.dropShadow, 0.0);
}

TEST(StripCoverage, BoxBoundaryCountsAsInside) {
    auto ctx = stripContext();
    ctx->adhesiveEdges.expansion = 30.0;  // the adhesive reaches the box edge
    Strip s = stripAlongX({0, 0}, 100, 13, 0.9, 10);
    s.bboxMax.y = 12.0;
    ctx->strips = {s};
    EXPECT_TRUE(BandCoverage(ctx.get(), 50, 12).inside);
    EXPECT_FALSE(BandCoverage(ctx.get(), 50, 13).inside);
}

TEST(StripCoverage, LaterStripWinsAndEarlierOneAddsToTheCarrierOnly) {
    auto ctx = stripContext();
    // At (50, 9) the earlier strip (axis y = -0.5) has the side margin 0.5,
    // the later one (axis y = -0.4) 0.6: 0.6 + 0.4 * 0.5 = 0.8
    ctx->strips = {stripAlongX({0, -0.5}, 100, 13, 0.8, 10),
                   stripAlongX({0, -0.4}, 100, 7932, 0.9, 10)};
    ctx->strips[1].s0 = 250.0;
    const Coverage c = BandCoverage(ctx.get(), 50, 9);
    EXPECT_NEAR(c.carrier, 0.8, 1e-12);
    EXPECT_NEAR(c.carrierMargin, 0.6, 1e-12);
    EXPECT_EQ(c.stripIndex, 1);
    EXPECT_EQ(c.tone, 0.9);
    EXPECT_NEAR(c.d, 9.4, 1e-12);
    EXPECT_DOUBLE_EQ(c.s, 300.0);
    EXPECT_DOUBLE_EQ(c.pieceStart, 0.25);
}

TEST(StripCoverage, FullCarrierStopsTheStackingWalk) {
    auto ctx = stripContext();
    // The lower strip's box holds the pixel but its edges would give NaN: it
    // must not be examined once the carrier is full.
    ctx->strips = {stripAlongX({0, 0}, 100, 13, 0.8, 10), stripAlongX({0, 0}, 100, 14, 0.9, 10)};
    ctx->strips[0].length = std::nan("");
    const Coverage c = BandCoverage(ctx.get(), 50, 0);
    EXPECT_EQ(c.carrier, 1.0);
    EXPECT_EQ(c.stripIndex, 1);
}

TEST(StripCoverage, TextureOffsetsFollowTheStripId) {
    struct Case {
        int32_t id;
        double du, dv;
    };
    for (const Case& k : {Case{13, 169, 0}, Case{7932, 1508, 136}, Case{0, 0, 0}}) {
        auto ctx = stripContext();
        ctx->artworkOffset = 7.0;
        Strip s = stripAlongX({0, 0}, 100, k.id, 1.0, 10);
        s.s0 = 300.0;
        ctx->strips = {s};
        const Coverage c = BandCoverage(ctx.get(), 40, 3);
        SCOPED_TRACE(k.id);
        EXPECT_DOUBLE_EQ(c.u, 40 + 7 + k.du);
        EXPECT_DOUBLE_EQ(c.uLocal, 40 + k.du);
        EXPECT_DOUBLE_EQ(c.v, 3 + k.dv);
        EXPECT_DOUBLE_EQ(c.texU, 340);
        EXPECT_DOUBLE_EQ(c.texV, 3);
        EXPECT_DOUBLE_EQ(c.s, 340);
        EXPECT_DOUBLE_EQ(c.pieceStart, 0.3);
    }
}

TEST(StripCoverage, AdhesiveRimOfLaterStripYieldsToEarlierCarrier) {
    auto ctx = stripContext();
    ctx->adhesiveEdges.expansion = 3.0;
    // The later strip lies higher: at y = 11 its carrier ends (margin -1) but
    // its adhesive reaches (margin 2); the earlier strip covers y = 11.
    ctx->strips = {stripAlongX({0, 5}, 100, 13, 0.8, 10), stripAlongX({0, 0}, 100, 14, 0.9, 10)};
    const Coverage onCarrier = BandCoverage(ctx.get(), 50, 11);
    EXPECT_EQ(onCarrier.stripIndex, 0);
    EXPECT_EQ(onCarrier.carrier, 1.0);
    EXPECT_EQ(onCarrier.adhesive, 1.0);
    EXPECT_EQ(onCarrier.tone, 0.8);

    // In both rims and on no carrier: the later rim fills the record
    ctx->strips[0].origin.y = 0.0;
    ctx->strips[1].origin.y = 0.5;
    const Coverage rims = BandCoverage(ctx.get(), 50, 12);
    EXPECT_EQ(rims.carrier, 0.0);
    EXPECT_EQ(rims.stripIndex, 1);
    EXPECT_NEAR(rims.adhesive, 1.0, 1e-12);
    EXPECT_TRUE(rims.inside);
}

TEST(StripMargin, NearestEdgeAndTies) {
    auto ctx = stripContext();
    const Strip s = stripAlongX({0, 0}, 100, 13, 1.0, 10);
    struct Case {
        double along, across;
        double margin, endSign, sideSign;
        bool atEnd;
    };
    const Case cases[] = {
        {50, 7, 3, 0, 1, false},    // side, positive across
        {50, -7, 3, 0, -1, false},  // side, negative across
        {2, 0, 2, -1, 0, true},     // start tear
        {97, 0, 3, 1, 0, true},     // end tear
        {4, 6, 4, 0, 1, false},     // side equal to start: the side
        {50, 0, 10, 0, 1, false},   // side equal to the two tears: the side
    };
    for (const Case& k : cases) {
        gluvane::StripSample sample;
        sample.valid = true;
        sample.along = k.along;
        sample.across = k.across;
        double endSign = 9, sideSign = 9;
        bool atEnd = true;
        const double m = gluvane::StripMargin(ctx.get(), ctx->carrierEdges, s, sample, &endSign,
                                              &sideSign, &atEnd);
        SCOPED_TRACE(testing::Message() << k.along << "," << k.across);
        EXPECT_DOUBLE_EQ(m, k.margin);
        EXPECT_EQ(endSign, k.endSign);
        EXPECT_EQ(sideSign, k.sideSign);
        EXPECT_EQ(atEnd, k.atEnd);
    }

    // Start equal to end (a strip 20 long, middle, far from the sides): start
    Strip shortStrip = s;
    shortStrip.length = 20;
    ctx->halfWidth = 100;
    gluvane::StripSample mid;
    mid.along = 10;
    double endSign = 0, sideSign = 0;
    EXPECT_DOUBLE_EQ(
        gluvane::StripMargin(ctx.get(), ctx->carrierEdges, shortStrip, mid, &endSign, &sideSign),
        10.0);
    EXPECT_EQ(endSign, -1.0);
}

TEST(StripMargin, PeelLinesCutStraightWhenSnappedAndTornWhenSmooth) {
    auto ctx = stripContext();
    const Strip s = stripAlongX({0, 0}, 100, 13, 1.0, 10);
    ctx->halfWidth = 100.0;  // the sides stay far
    ctx->carrierEdges.tearStart.amp = 0.0;
    ctx->carrierEdges.tearStart.tearAmp = 4.0;  // a tear only the peel seeds show
    ctx->carrierEdges.tearStart.tearScale = 3.0;
    ctx->visibleFrom = 40.0;
    gluvane::StripSample sample;
    sample.along = 45;
    sample.across = 2;
    double endSign = 0, sideSign = 0;
    bool atEnd = false;

    ctx->peelMode = 2;  // Snap To Pieces
    EXPECT_DOUBLE_EQ(
        gluvane::StripMargin(ctx.get(), ctx->carrierEdges, s, sample, &endSign, &sideSign, &atEnd),
        5.0);
    EXPECT_EQ(endSign, -1.0);
    EXPECT_TRUE(atEnd);

    ctx->peelMode = 1;  // Smooth: torn with the strip's own peel seed
    const double torn = std::fabs(gluvane::edgeOffset(2, ctx->carrierEdges.tearStart, 13 + 5171));
    EXPECT_DOUBLE_EQ(gluvane::StripMargin(ctx.get(), ctx->carrierEdges, s, sample), 5.0 - torn);

    // A visible range from 0.0001 or less adds no line
    ctx->visibleFrom = 0.0001;
    EXPECT_DOUBLE_EQ(gluvane::StripMargin(ctx.get(), ctx->carrierEdges, s, sample),
                     45.0 - std::fabs(gluvane::edgeOffset(2, ctx->carrierEdges.tearStart, 13)));
}

TEST(EdgeOffsetBound, HoldsForEveryKindOfProfile) {
    // Profiles with each term pushed: linearity beyond 1, jaggedness outside
    // 0..1, notches, fine octaves, tears, sawtooth, tilt and bias
    struct Case {
        double amp, jag, notch, fineAmp, tearAmp, angular, saw, tilt, bias;
        int32_t octaves;
    };
    const Case cases[] = {
        {8, 0.5, 0, 0, 0, 0, 0, 0, 0, 4},      {6, 1, 2, 0.5, 10, 0, 0, 0, 0, 6},
        {5, -0.5, 0, 0, 0, 0.7, 0, 0, 0, 3},   {5, 1.5, 0.5, 0, 0, 1, 0, 0, 0, 2},
        {4, 0.3, 0, 0, 0, 3, 0, 0, 0, 5},      {3, 0.5, 0, 1, 4, 0.2, 1, 0, 0, 4},
        {2, 0.8, 1, 0, 0, 0, 2.5, 0.1, -3, 1}, {-6, 0.5, 0, 0.3, 0, 0.5, 0.4, -0.2, 2, 8},
    };
    for (const Case& k : cases) {
        gluvane::EdgeParams p;
        p.amp = k.amp;
        p.scale = 9.0;
        p.jag = k.jag;
        p.notch = k.notch;
        p.fineAmp = k.fineAmp;
        p.tearAmp = k.tearAmp;
        p.tearScale = 7.0;
        p.angular = k.angular;
        p.saw = k.saw;
        p.sawPitch = 6.0;
        p.sawCover = 0.6;
        p.tilt = k.tilt;
        p.bias = k.bias;
        p.octaves = k.octaves;
        for (uint32_t seed : {0u, 13u, 7932u, 4294967295u})
            for (double x = -300; x <= 300; x += 0.37) {
                const double bound = gluvane::EdgeOffsetBound(p, x);
                const double offset = std::fabs(gluvane::edgeOffset(x, p, seed));
                ASSERT_LE(offset, bound) << x << " seed " << seed;
            }
    }
}

// Continuous mode: a straight band from (0, 0) to (200, 0), half width 10,
// pixel centres on whole numbers.
std::unique_ptr<BandContext> bandContext(double reach, bool closed = false) {
    auto ctx = std::make_unique<BandContext>();
    gluvane_test::straightEdges(*ctx);
    ctx->halfWidth = 10.0;
    ctx->outputOrigin = {-0.5, -0.5};
    if (closed)
        gluvane_test::buildBand(*ctx, {{0, 0}, {200, 0}, {200, 200}, {0, 200}}, true, reach);
    else
        gluvane_test::buildBand(*ctx, {{0, 0}, {200, 0}}, false, reach);
    return ctx;
}

TEST(BandCoverage, OutlineCoordinatesAndNearestEdge) {
    auto ctx = bandContext(40);
    ctx->artworkOffset = 5.0;
    const Coverage in = BandCoverage(ctx.get(), 100, 4);
    EXPECT_EQ(in.carrier, 1.0);
    EXPECT_DOUBLE_EQ(in.carrierMargin, 6.0);
    EXPECT_DOUBLE_EQ(in.s, 100.0);
    EXPECT_DOUBLE_EQ(std::fabs(in.d), 4.0);
    EXPECT_DOUBLE_EQ(in.u, 105.0);
    EXPECT_DOUBLE_EQ(in.uLocal, 100.0);
    EXPECT_EQ(in.sideSign, in.d < 0 ? -1.0 : 1.0);
    EXPECT_FALSE(in.atEnd);

    // Near the start: the start is the nearest edge
    const Coverage start = BandCoverage(ctx.get(), 2, 0);
    EXPECT_DOUBLE_EQ(start.carrierMargin, 2.0);
    EXPECT_EQ(start.endSign, -1.0);
    EXPECT_TRUE(start.atEnd);

    // Within reach but outside the outline: coordinates, no carrier
    const Coverage out = BandCoverage(ctx.get(), 100, 25);
    EXPECT_TRUE(out.inside);
    EXPECT_EQ(out.carrier, 0.0);
    EXPECT_DOUBLE_EQ(out.carrierMargin, -15.0);

    // Past the open end: the margin is at most minus the distance past it
    const Coverage past = BandCoverage(ctx.get(), 203, 0);
    EXPECT_LE(past.carrierMargin, -3.0);
}

TEST(BandCoverage, ContentShadowFadesOutsideTheAdhesive) {
    struct Case {
        int32_t y;
        double expected;
    };
    for (const Case& k :
         {Case{15, 0.6 * 0.25}, Case{20, 0.0}, Case{25, 0.0}, Case{10, 0.0}, Case{9, 0.0}}) {
        auto ctx = bandContext(40);
        ctx->contentShadowAmount = 0.6;
        ctx->contentShadowWidth = 10.0;
        SCOPED_TRACE(k.y);
        EXPECT_NEAR(BandCoverage(ctx.get(), 100, k.y).contentShadow, k.expected, 1e-12);
    }
}

TEST(BandCoverage, DropShadowIsTheShiftedSilhouetteFadingOverItsWidth) {
    struct Case {
        int32_t y;
        double expected;
    };
    // Width 4, no offset: margin -2 gives half, -4 none, inside full
    for (const Case& k : {Case{12, 0.25}, Case{14, 0.0}, Case{15, 0.0}, Case{5, 0.5}}) {
        auto ctx = bandContext(40);
        ctx->shadowAmount = 0.5;
        ctx->shadowWidth = 4.0;
        SCOPED_TRACE(k.y);
        EXPECT_NEAR(BandCoverage(ctx.get(), 100, k.y).dropShadow, k.expected, 1e-12);
    }

    // Beyond the grid's reach, but the shifted point lies on the band
    auto ctx = bandContext(20);
    ctx->shadowAmount = 0.5;
    ctx->shadowWidth = 4.0;
    ctx->shadowOffset = {0.0, 100.0};
    const Coverage c = BandCoverage(ctx.get(), 100, 100);
    EXPECT_FALSE(c.inside);
    EXPECT_EQ(c.carrier, 0.0);
    EXPECT_EQ(c.dropShadow, 0.5);
}

TEST(BandCoverage, ClosedBandHasNoEndsAndGrowsNoFibres) {
    auto ctx = bandContext(40, true);
    ctx->fibersOn = true;
    ctx->fibersAtCarrier = true;
    ctx->fiberOpacity = 1.0;
    for (int32_t y = -15; y <= 15; y += 3) {
        for (int32_t x : {0, 1, 100, 199, 200}) {
            const Coverage c = BandCoverage(ctx.get(), x, y);
            EXPECT_EQ(c.endSign, 0.0);
            EXPECT_FALSE(c.atEnd);
            EXPECT_NE(c.sideSign, 0.0);
            EXPECT_EQ(c.fiber, 0.0);
        }
    }
}

TEST(BandCoverage, FibresGrowOutOfTheTearsOnly) {
    auto ctx = bandContext(40);
    ctx->fibersOn = true;
    ctx->fibersAtCarrier = true;
    ctx->fiberOpacity = 1.0;
    ctx->fiberParams.density = 1.0;
    ctx->fiberParams.clumping = 0.0;
    ctx->fiberParams.length = 12.0;
    ctx->visibleFrom = 50.0;  // a start tear at s = 50
    double beyondTear = 0.0, beyondSide = 0.0;
    for (int32_t y = -9; y <= 9; ++y)
        for (int32_t x = 40; x < 50; ++x)
            beyondTear = std::fmax(beyondTear, BandCoverage(ctx.get(), x, y).fiber);
    for (int32_t y = 11; y <= 20; ++y)
        for (int32_t x = 60; x < 150; ++x)
            beyondSide = std::fmax(beyondSide, BandCoverage(ctx.get(), x, y).fiber);
    EXPECT_GT(beyondTear, 0.0);
    EXPECT_LE(beyondTear, 1.0);
    EXPECT_EQ(beyondSide, 0.0);
}

}  // namespace
