// Properties of every render, on a hand-built paper tape in continuous and in
// strip mode: each pixel depends on the context and its position only (any
// thread count, any split into output requests, with or without the reach
// mask), every float pixel is written and finite, and the 8-bit and 16-bit
// renders agree with the float render within one step of their grid. The
// reach mask holds every pixel that paths with far ends draw.

#include "DepthCheck.h"
#include "Gluvane/Compositing.h"
#include "Gluvane/Coverage.h"
#include "Gluvane/DebugViews.h"
#include "Gluvane/ReachMask.h"
#include "Gluvane/model/Strips.h"
#include "HostFixture.h"
#include "TapeScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using gluvane_test::renderContext;
using gluvane_test::sameBytes;
using gluvane_test::sameRows;

// The start of the tape: the torn start, fibres, shadows and the first bend.
constexpr PF_LRect kRegion{40, 540, 360, 860};

class PixelProperties : public gluvane_test::HostTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ctx = gluvane_test::paperTape(GetParam());
        reference = renderContext(host, *ctx, host::Depth::Float32, kRegion, 8,
                                  std::numeric_limits<float>::quiet_NaN());
        ASSERT_TRUE(reference);
    }

    std::unique_ptr<gluvane::BandContext> ctx;
    std::unique_ptr<host::World> reference;
};

TEST_P(PixelProperties, FloatPixelsAreAllWrittenFiniteAndInRange) {
    int64_t covered = 0;
    for (A_long y = 0; y < reference->height(); ++y)
        for (A_long x = 0; x < reference->width(); ++x) {
            const PF_PixelFloat& p = reference->at<PF_PixelFloat>(x, y);
            for (float c : {p.alpha, p.red, p.green, p.blue}) {
                ASSERT_TRUE(std::isfinite(c)) << x << "," << y;
                ASSERT_GE(c, 0.0f);
                ASSERT_LE(c, 1.0f);
            }
            ASSERT_LE(p.red, p.alpha + 1e-6f);  // premultiplied
            covered += p.alpha > 0.0f;
        }
    // The region shows tape and background both
    EXPECT_GT(covered, 10000);
    EXPECT_LT(covered, int64_t{reference->width()} * reference->height());
}

TEST_P(PixelProperties, SameBytesOnAnyThreadCount) {
    for (unsigned threads : {1u, 3u}) {
        auto w = renderContext(host, *ctx, host::Depth::Float32, kRegion, threads);
        EXPECT_TRUE(sameBytes(*w, *reference)) << threads << " threads";
    }
}

TEST_P(PixelProperties, ReachMaskChangesNoPixelOfTheWholeFrame) {
    const PF_LRect frame{0, 0, 1920, 1080};
    auto masked = renderContext(host, *ctx, host::Depth::Float32, frame, 8);
    auto unmasked = renderContext(host, *ctx, host::Depth::Float32, frame, 8, 0.0f, false);
    EXPECT_TRUE(sameBytes(*masked, *unmasked));
}

TEST_P(PixelProperties, CallbacksStoreWhatTheCoverageAndCompositingStepsGive) {
    // The callbacks' shortcuts (reach mask, hidden shadow, skipped tears)
    // change no pixel; the reference was rendered last at kRegion's origin.
    for (A_long y = 0; y < reference->height(); ++y)
        for (A_long x = 0; x < reference->width(); ++x) {
            const gluvane::Coverage cov = gluvane::BandCoverage(ctx.get(), x, y);
            double r = 0, g = 0, b = 0, a = 0;
            if (!gluvane::DebugColor(ctx.get(), cov, r, g, b, a))
                gluvane::CompositeBand(ctx.get(), cov, r, g, b, a);
            PF_PixelFloat expected{};
            gluvane::StorePixel(expected, r, g, b, a);
            ASSERT_EQ(std::memcmp(&expected, &reference->at<PF_PixelFloat>(x, y), sizeof(expected)),
                      0)
                << x << "," << y;
        }
}

TEST_P(PixelProperties, SameBytesWhenRenderedAsSeveralSmallerRequests) {
    // Uneven tiles, whose edges fall inside the reach mask's tiles
    const A_long xs[] = {kRegion.left, 77, 251, kRegion.right};
    const A_long ys[] = {kRegion.top, 603, 700, kRegion.bottom};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const PF_LRect r{xs[i], ys[j], xs[i + 1], ys[j + 1]};
            auto tile = renderContext(host, *ctx, host::Depth::Float32, r, 3);
            ASSERT_TRUE(sameRows(*tile, 0, 0, *reference, r.left - kRegion.left,
                                 r.top - kRegion.top, r.right - r.left, r.bottom - r.top))
                << "tile " << i << "," << j;
        }
}

TEST_P(PixelProperties, IntegerDepthsAgreeWithFloatWithinOneStep) {
    auto w8 = renderContext(host, *ctx, host::Depth::Bits8, kRegion, 8);
    auto w16 = renderContext(host, *ctx, host::Depth::Bits16, kRegion, 8);
    gluvane_test::expectIntegerDepthsAgree(*reference, *w8, *w16);
}

TEST(ReachMask, HoldsEveryPixelThatFarPathsDraw) {
    // Lines through a 256 x 144 frame with ends 1e18 px out, at several
    // angles, with a drop shadow, as one band and as strips: there the
    // corners and clips of the mask's polygons round by whole tiles
    int drawn = 0;
    for (double angle : {0.3, 0.7853981633974483, 1.5707963267948966, 2.5}) {
        auto ctx = std::make_unique<gluvane::BandContext>();
        gluvane_test::straightEdges(*ctx);
        ctx->halfWidth = 10.0;
        ctx->shadowAmount = 0.5;
        ctx->shadowWidth = 4.0;
        ctx->shadowOffset = {3.0, 5.0};
        const gluvane::Vec2 centre{128.0, 72.0}, dir{std::cos(angle), std::sin(angle)};
        // The grid over the frame's pixels and their shadow points
        ctx->polyline = gluvane::buildPolyline({centre - dir * 1e18, centre + dir * 1e18}, false);
        ctx->length = ctx->polyline.length;
        ctx->visibleTo = ctx->length;
        ctx->hasEnds = true;
        ctx->grid.buildWindow(ctx->polyline, 30.0, {}, {-10.0, -10.0}, {266.0, 154.0});
        ctx->valid = true;
        for (bool strips : {false, true}) {
            SCOPED_TRACE(::testing::Message() << angle << (strips ? ", strips" : ", band"));
            if (strips)
                ctx->strips = gluvane::buildStrips(ctx->polyline, 0.44, 1e12, 0.0, 10.0, 7u, 0.0,
                                                   0.0, 0.0, 256);
            gluvane::ReachMask mask;
            mask.Build(*ctx, 256, 144);
            for (int32_t y = 0; y < 144; ++y)
                for (int32_t x = 0; x < 256; ++x) {
                    const gluvane::Coverage cov = gluvane::PixelCoverage(ctx.get(), x, y);
                    if (cov.carrier > 0.0 || cov.adhesive > 0.0 || cov.dropShadow > 0.0) {
                        ++drawn;
                        ASSERT_TRUE(mask.MayReach(x, y)) << x << "," << y;
                    }
                }
        }
    }
    EXPECT_GT(drawn, 20000);
}

INSTANTIATE_TEST_SUITE_P(Modes, PixelProperties, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& mode) {
                             return mode.param ? std::string("Strips") : std::string("Continuous");
                         });

}  // namespace
