// The frame's geometry: polyline, split marks, equal pieces, visible range,
// strips, peel snap and the segment grid's corner settings.

#include "FrameSetupSupport.h"
#include "Gluvane/Coverage.h"
#include "Gluvane/GeometrySetup.h"
#include "HostFixture.h"
#include "TapeScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace gluvane_test {
namespace {

using namespace gluvane;

class GeometrySetupTest : public HostTest {
protected:
    // A context with the default settings.
    std::unique_ptr<BandContext> defaultContext() {
        RenderDefs d(host);
        PF_InData in = host.makeInData();
        PF_EffectWorld output{};
        FakeArtwork art(nullptr);
        auto ctx = std::make_unique<BandContext>();
        SetupRenderContext(*ctx, in, d.defs, output, art.extra);
        return ctx;
    }

    // Four equal pieces without variance, peeled from `from` to `to`.
    std::unique_ptr<BandContext> snappedPieces(double from, double to) {
        auto ctx = defaultContext();
        ctx->split = 3;
        ctx->pieceCount = 4;
        ctx->lengthVariance = 0;
        ctx->peelMode = 2;
        ctx->peelStart = from;
        ctx->peelEnd = to;
        SetupGeometry(*ctx, {{0, 0}, {1000, 0}}, false);
        return ctx;
    }
};

int SplitMarks(const BandContext& ctx) {
    int n = 0;
    for (const PolyPoint& p : ctx.polyline.points)
        n += p.splitHere ? 1 : 0;
    return n;
}

TEST_F(GeometrySetupTest, DefaultGridSettings) {
    auto ctx = defaultContext();
    SetupGeometry(*ctx, {{160, 760}, {960, 760}}, false);
    ASSERT_TRUE(ctx->valid);
    EXPECT_DOUBLE_EQ(ctx->grid.reach(), 210.4);
    EXPECT_DOUBLE_EQ(ctx->grid.corners().halfWidth, 100.0);
    EXPECT_DOUBLE_EQ(ctx->grid.corners().capBlendStart, 450.0);
    EXPECT_DOUBLE_EQ(ctx->grid.corners().capBlendEnd, 451.0);
    EXPECT_NEAR(ctx->grid.corners().outerRadius, 10.6, 1e-5);
    EXPECT_DOUBLE_EQ(ctx->grid.corners().innerRadius, 0.0);
    EXPECT_EQ(ctx->grid.line(), &ctx->polyline);
    EXPECT_DOUBLE_EQ(ctx->length, 800.0);
    EXPECT_TRUE(ctx->hasEnds);
    EXPECT_DOUBLE_EQ(ctx->visibleFrom, 0.0);
    EXPECT_DOUBLE_EQ(ctx->visibleTo, 800.0);
    EXPECT_TRUE(ctx->strips.empty());  // Split Off

    ctx = defaultContext();
    ctx->cornerRadius = 1.0;
    SetupGeometry(*ctx, {{160, 760}, {960, 760}}, false);
    EXPECT_DOUBLE_EQ(ctx->grid.corners().capBlendStart, 110.0);
    EXPECT_DOUBLE_EQ(ctx->grid.corners().capBlendEnd,
                     std::max(111.0, std::min(198.0, 0.92 * 210.4)));
}

TEST_F(GeometrySetupTest, DegeneratePathsStayInvalid) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<Vec2>> paths = {
        {}, {{5, 5}}, {{5, 5}, {5, 5}, {5, 5}}, {{0, 0}, {nan, 1}}, {{0, 0}, {inf, 1}},
    };
    for (const auto& p : paths) {
        auto ctx = defaultContext();
        SetupGeometry(*ctx, p, false);
        EXPECT_FALSE(ctx->valid) << p.size() << " points";
        EXPECT_TRUE(ctx->strips.empty());
    }
}

TEST_F(GeometrySetupTest, SplitMarksAndStrips) {
    // At Path Points: two points have no interior mark and give one strip
    auto ctx = defaultContext();
    ctx->split = 2;
    SetupGeometry(*ctx, {{0, 0}, {1000, 0}}, false);
    EXPECT_EQ(SplitMarks(*ctx), 0);
    EXPECT_EQ(ctx->strips.size(), 1u);

    // A zig-zag: every interior point is marked
    ctx = defaultContext();
    ctx->split = 2;
    SetupGeometry(*ctx, {{0, 0}, {400, 300}, {800, 0}, {1200, 300}}, false);
    EXPECT_EQ(SplitMarks(*ctx), 2);
    EXPECT_FALSE(ctx->polyline.points.front().splitHere);
    EXPECT_FALSE(ctx->polyline.points.back().splitHere);
}

// A tape 10 pixels wide along a straight line, with outlines, shadows or a
// strip that reach far past its half width: the grid's reach and the strip
// boxes must let every pixel within that reach get its share. Each case
// probes one pixel mid-path, `across` off the line (plus the drop shadow's
// offset for the shadow), where the feature is plainly non-zero.
TEST_F(GeometrySetupTest, WhatTheTapeDrawsIsWithinReach) {
    enum class Probe {
        Carrier,
        DropShadow,
        ContentShadow
    };
    struct Case {
        const char* name;
        int split;
        double carrierExpansion, adhesiveExpansion, shadowWidth, contentShadowWidth;
        Probe probe;
        double across;
    };
    const Case cases[] = {
        {"carrier expansion", 1, 40, 0, 0, 0, Probe::Carrier, 5 + 40 - 1.5},
        {"drop shadow", 1, 0, 0, 40, 0, Probe::DropShadow, 5 + 20},
        {"content shadow", 1, 0, 10, 0, 40, Probe::ContentShadow, 5 + 10 + 30},
        {"strip with carrier expansion", 2, 20, 0, 0, 0, Probe::Carrier, 5 + 20 - 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ctx = defaultContext();
        ctx->halfWidth = 5;
        ctx->split = c.split;
        ctx->sloppyAngle = 0;
        ctx->sloppyOffset = 0;
        ctx->carrierEdges.side = straightEdge();
        ctx->adhesiveEdges.side = straightEdge();
        ctx->carrierEdges.expansion = c.carrierExpansion;
        ctx->adhesiveEdges.expansion = c.adhesiveExpansion;
        ctx->shadowAmount = c.shadowWidth > 0 ? 1.0 : 0.0;
        ctx->shadowWidth = c.shadowWidth;
        ctx->shadowOffset = ctx->lightDir * (0.55 * c.shadowWidth);
        ctx->contentShadowAmount = c.contentShadowWidth > 0 ? 1.0 : 0.0;
        ctx->contentShadowWidth = c.contentShadowWidth;
        SetupGeometry(*ctx, {{0, 0}, {1000, 0}}, false);
        ASSERT_TRUE(ctx->valid);
        EXPECT_EQ(ctx->strips.size(), c.split == 1 ? 0u : 1u);

        Vec2 p{500.0, c.across};
        if (c.probe == Probe::DropShadow)
            p = p + ctx->shadowOffset;
        const Coverage cov = PixelCoverage(ctx.get(), static_cast<int32_t>(std::floor(p.x)),
                                           static_cast<int32_t>(std::floor(p.y)));
        switch (c.probe) {
            case Probe::Carrier:
                EXPECT_GT(cov.carrier, 0.5);
                break;
            case Probe::DropShadow:
                EXPECT_GT(cov.dropShadow, 0.25);
                break;
            case Probe::ContentShadow:
                EXPECT_GT(cov.contentShadow, 0.03);
                break;
        }
    }
}

TEST_F(GeometrySetupTest, EqualPieces) {
    struct Case {
        double pieces, variance, length;
        int marks;
    };
    const Case cases[] = {
        {4, 0.0, 1000.0, 3},  // a cut at every multiple of the piece length
        {1, 0.0, 1000.0, 0},  // one piece: no cuts
        {5, 0.0, 1.0, 0},     // too short to cut
    };
    for (const Case& c : cases) {
        auto ctx = defaultContext();
        ctx->split = 3;
        ctx->pieceCount = c.pieces;
        ctx->lengthVariance = c.variance;
        SetupGeometry(*ctx, {{0, 0}, {c.length, 0}}, false);
        SCOPED_TRACE(c.pieces);
        EXPECT_EQ(SplitMarks(*ctx), c.marks);
        EXPECT_EQ(ctx->polyline.points.size(), 2u + static_cast<std::size_t>(c.marks));
        EXPECT_DOUBLE_EQ(ctx->pieceLength, c.pieces >= 2 && c.length > 1 ? c.length / c.pieces : 0);
        EXPECT_DOUBLE_EQ(ctx->length, c.length);
        ASSERT_TRUE(ctx->valid);
    }
    // The inserted points sit at the cuts
    auto ctx = defaultContext();
    ctx->split = 3;
    ctx->pieceCount = 4;
    ctx->lengthVariance = 0;
    SetupGeometry(*ctx, {{0, 0}, {1000, 0}}, false);
    ASSERT_EQ(ctx->polyline.points.size(), 5u);
    for (int k = 1; k < 4; ++k)
        EXPECT_NEAR(ctx->polyline.points[static_cast<std::size_t>(k)].s, 250.0 * k, 1e-9);
    EXPECT_EQ(ctx->strips.size(), 4u);

    // A cut within half a pixel of an existing point inserts none and marks
    // that point
    ctx = defaultContext();
    ctx->split = 3;
    ctx->pieceCount = 4;
    ctx->lengthVariance = 0;
    SetupGeometry(*ctx, {{0, 0}, {250.3, 0}, {1000, 0}}, false);
    ASSERT_EQ(ctx->polyline.points.size(), 5u);  // 0, 250.3, 500, 750, 1000
    EXPECT_DOUBLE_EQ(ctx->polyline.points[1].s, 250.3);
    EXPECT_TRUE(ctx->polyline.points[1].splitHere);
}

TEST_F(GeometrySetupTest, VisibleRangeAndPeelSnap) {
    // Reversed peel: 70 % to 30 % behaves like 30 % to 70 %
    auto ctx = defaultContext();
    ctx->peelStart = 0.7;
    ctx->peelEnd = 0.3;
    SetupGeometry(*ctx, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, true);
    EXPECT_NEAR(ctx->visibleFrom, 0.3 * 400.0, 1e-9);
    EXPECT_NEAR(ctx->visibleTo, 0.7 * 400.0, 1e-9);
    EXPECT_TRUE(ctx->hasEnds);

    // A closed path over its whole length has no ends
    ctx = defaultContext();
    SetupGeometry(*ctx, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, true);
    EXPECT_FALSE(ctx->hasEnds);

    // Snap to whole strips of four equal pieces
    ctx = snappedPieces(0.1, 0.8);
    ASSERT_EQ(ctx->strips.size(), 4u);
    EXPECT_NEAR(ctx->visibleFrom, ctx->strips[1].s0, 1e-9);
    EXPECT_NEAR(ctx->visibleTo, ctx->strips[2].s1, 1e-9);

    // No whole strip fits: the range collapses, and nothing is drawn
    ctx = snappedPieces(0.3, 0.45);
    EXPECT_DOUBLE_EQ(ctx->visibleFrom, ctx->visibleTo);
    EXPECT_FALSE(ctx->valid);

    // Peel End 0 leaves no length; any positive length draws
    for (double end : {0.0, 1e-6}) {
        ctx = defaultContext();
        ctx->peelEnd = end;
        SetupGeometry(*ctx, {{0, 0}, {1000, 0}}, false);
        EXPECT_EQ(ctx->valid, end > 0.0) << end;
    }

    // Split Off: nothing to snap to
    ctx = defaultContext();
    ctx->peelMode = 2;
    ctx->peelStart = 0.1;
    SetupGeometry(*ctx, {{0, 0}, {1000, 0}}, false);
    EXPECT_NEAR(ctx->visibleFrom, 100.0, 1e-9);
    EXPECT_NEAR(ctx->visibleTo, 1000.0, 1e-9);
}

}  // namespace
}  // namespace gluvane_test
