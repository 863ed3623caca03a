// Whole frames of the default paper tape through the stand-in host, the way
// the real host renders them: the same bytes on any thread count and in any
// split into output requests, every float pixel written, integer depths
// within a step of float, one time and downsample for both commands, Hold
// Frames, and the artwork layer's pixels.

#include "DepthCheck.h"
#include "Gluvane/Params.h"
#include "Gluvane/SmartRender.h"
#include "HostFixture.h"
#include "host/Frame.h"
#include "host/FrameHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using gluvane::PARAM_ARTWORK_AMOUNT;
using gluvane::PARAM_ARTWORK_LAYER;
using gluvane::PARAM_HOLD_FRAMES;
using gluvane_test::sameRows;

// The tape along M 160 760 C 560 160 1360 1000 1760 320 on a 1920 x 1080
// shape layer, at half resolution.
class RenderFrame : public gluvane_test::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        host::addShapeLayer(
            host.project(),
            {{0, host::cubicOutline(160, 760, {{560, 160, 1360, 1000, 1760, 320}}, 1920, 1080)}});
        ASSERT_EQ(host::setUpEffect(host), PF_Err_NONE);
        request.downsampleX = request.downsampleY = PF_RationalScale{1, 2};
        request.threads = 8;
    }

    host::FrameResult render(const host::FrameRequest& r) {
        host::FrameResult frame = host::renderFrame(host, r);
        EXPECT_TRUE(frame.ok()) << frame.preRenderError << " " << frame.renderError;
        return frame;
    }

    host::FrameRequest request;
};

TEST_F(RenderFrame, FloatFrameIsWrittenEverywhereAndShowsTheTape) {
    request.prefill = std::numeric_limits<float>::quiet_NaN();
    const host::FrameResult frame = render(request);
    ASSERT_TRUE(frame.output);
    const host::World& w = *frame.output;
    // The layer at half size, grown by the render margin
    EXPECT_LT(frame.resultRect.left, 0);
    EXPECT_GT(frame.resultRect.right, 960);
    EXPECT_EQ(w.width(), frame.resultRect.right - frame.resultRect.left);
    EXPECT_EQ(w.effectWorld()->origin_x, frame.resultRect.left);
    int64_t covered = 0;
    for (A_long y = 0; y < w.height(); ++y)
        for (A_long x = 0; x < w.width(); ++x) {
            const PF_PixelFloat& p = w.at<PF_PixelFloat>(x, y);
            for (float c : {p.alpha, p.red, p.green, p.blue}) {
                ASSERT_TRUE(std::isfinite(c)) << x << "," << y;
                ASSERT_GE(c, 0.0f);
                ASSERT_LE(c, 1.0f);
            }
            covered += p.alpha > 0.5f;
        }
    // A band about 100 pixels wide along a path about 900 long
    EXPECT_GT(covered, 50000);
    EXPECT_LT(covered, 200000);
}

TEST_F(RenderFrame, SameBytesOnAnyThreadCountInRecycledWorldsAndInSmallerRequests) {
    const host::FrameResult whole = render(request);
    host::FrameResult recycled = render(request);
    const host::World* world = recycled.output.get();
    for (unsigned threads : {1u, 3u}) {
        // Each frame renders into the scribbled-over worlds of the one before
        host::World& old = *recycled.output;
        for (A_long y = 0; y < old.height(); ++y)
            std::memset(old.row(y), 0x7f, static_cast<std::size_t>(old.width()) * 16u);
        host::FrameRequest r = request;
        r.threads = threads;
        recycled = host::renderFrame(host, r, &recycled);
        ASSERT_TRUE(recycled.ok() && recycled.output);
        EXPECT_EQ(recycled.output.get(), world);
        EXPECT_TRUE(sameRows(*recycled.output, 0, 0, *whole.output, 0, 0, whole.output->width(),
                             whole.output->height()))
            << threads << " threads";
    }
    // Requests that split the tape; each lands at its place in the whole
    const PF_LRect& all = whole.resultRect;
    const PF_LRect parts[] = {{all.left, all.top, 301, 333},
                              {301, all.top, all.right, 333},
                              {all.left, 333, 517, all.bottom},
                              {517, 333, all.right, all.bottom}};
    for (const PF_LRect& part : parts) {
        host::FrameRequest r = request;
        r.region = part;
        const host::FrameResult piece = render(r);
        ASSERT_TRUE(piece.output);
        const PF_LRect& got = piece.resultRect;
        EXPECT_EQ(got.left, part.left);
        EXPECT_EQ(got.bottom, part.bottom);
        EXPECT_TRUE(sameRows(*piece.output, 0, 0, *whole.output, got.left - all.left,
                             got.top - all.top, got.right - got.left, got.bottom - got.top))
            << part.left << "," << part.top;
    }
}

TEST_F(RenderFrame, IntegerDepthsAgreeWithFloatWithinOneStep) {
    const host::FrameResult f = render(request);
    host::FrameRequest r8 = request, r16 = request;
    r8.depth = host::Depth::Bits8;
    r16.depth = host::Depth::Bits16;
    const host::FrameResult f8 = render(r8), f16 = render(r16);
    gluvane_test::expectIntegerDepthsAgree(*f.output, *f8.output, *f16.output);
}

TEST_F(RenderFrame, BothCommandsSeeOneTimeAndHoldFramesQuantisesTheRender) {
    request.region = PF_LRect{0, 0, 16, 16};
    request.time = 750;
    request.timeStep = 100;
    request.timeScale = 2500;
    host.setParamKey(PARAM_HOLD_FRAMES, 0, 3);
    render(request);
    const std::vector<host::LayerCheckout> layers = host.layerCheckouts();
    ASSERT_FALSE(layers.empty());
    for (const host::LayerCheckout& c : layers)
        EXPECT_EQ(c.time, 600);
    int at750 = 0, at600 = 0;
    for (const host::ParamCheckout& c : host.paramCheckouts()) {
        EXPECT_EQ(c.timeStep, 100);
        EXPECT_EQ(c.timeScale, 2500u);
        at750 += c.time == 750;
        at600 += c.time == 600;
    }
    // Hold Frames at the frame's time in both commands; pre-render's eight,
    // both layers and the 125 at the start of the hold
    EXPECT_EQ(at750, 1 + 1);
    EXPECT_EQ(at600, 8 + 125);
}

// A 400 x 300 layer with the tape along (50,10)-(350,10), Width 400 at
// frame 0 and 100 at frame 2, Hold Frames 3: frame 2 holds frame 0's wide
// tape, and its result rectangle must hold all of it.
TEST(HeldFrame, IsDrawnWhollyInsideItsResultRectangle) {
    host::Host h(GLUVANE_PLUGIN_PATH);
    ASSERT_TRUE(h.loaded()) << h.loadError();
    host::addShapeLayer(h.project(), {{0, host::polygonOutline({{-150, -140}, {150, -140}}, true)}},
                        1, 400, 300);
    h.settings().width = 400;
    h.settings().height = 300;
    ASSERT_EQ(host::setUpEffect(h), PF_Err_NONE);
    h.setParamKey(gluvane::PARAM_WIDTH, 0, 400.0);
    h.setParamKey(gluvane::PARAM_WIDTH, 2, 100.0);
    h.setParamKey(PARAM_HOLD_FRAMES, 0, 3.0);
    h.setParamKey(gluvane::PARAM_SHADOW_AMOUNT, 0, 0.0);
    host::FrameRequest request;
    request.threads = 8;
    request.time = 2;
    const host::FrameResult held = host::renderFrame(h, request);
    ASSERT_TRUE(held.ok() && held.output);

    // Row by row: no tape reaches the rectangle's edges, so none of it lies
    // beyond them
    const host::World& w = *held.output;
    auto drawn = [&w](A_long x, A_long y) { return w.at<PF_PixelFloat>(x, y).alpha != 0.0f; };
    for (A_long y = 0; y < w.height(); ++y) {
        int edge = 0;
        if (y == 0 || y == w.height() - 1) {
            for (A_long x = 0; x < w.width(); ++x)
                edge += drawn(x, y);
        } else {
            edge = drawn(0, y) + drawn(w.width() - 1, y);
        }
        ASSERT_EQ(edge, 0) << "tape at the edge of row " << y;
    }

    // The same picture in the same place as frame 0
    request.time = 0;
    const host::FrameResult start = host::renderFrame(h, request);
    ASSERT_TRUE(start.ok() && start.output);
    EXPECT_EQ(held.resultRect.left, start.resultRect.left);
    EXPECT_EQ(held.resultRect.top, start.resultRect.top);
    EXPECT_TRUE(gluvane_test::sameBytes(*held.output, *start.output));
}

TEST_F(RenderFrame, AVisibleRangeWithoutLengthDrawsATransparentFrame) {
    request.prefill = std::numeric_limits<float>::quiet_NaN();
    // Nothing of the tape peeled on, and a range collapsed to one point:
    // no tape, no shadow, no fibres
    for (double peel : {0.0, 40.0}) {
        host.setParamKey(gluvane::PARAM_PEEL_START, 0, peel);
        host.setParamKey(gluvane::PARAM_PEEL_END, 0, peel);
        const host::FrameResult frame = render(request);
        ASSERT_TRUE(frame.output);
        const host::World& w = *frame.output;
        int64_t drawn = 0;
        for (A_long y = 0; y < w.height(); ++y)
            for (A_long x = 0; x < w.width(); ++x) {
                const PF_PixelFloat& p = w.at<PF_PixelFloat>(x, y);
                drawn += p.alpha != 0.0f || p.red != 0.0f || p.green != 0.0f || p.blue != 0.0f;
            }
        EXPECT_EQ(drawn, 0) << "peel at " << peel << " %";
    }
}

// A watcher of the host's iterate calls sees, once a frame and while it
// stands, the pass of the plug-in's pixel callbacks, laid out as this
// build lays it, with the context of the frame and the world it filled.
TEST_F(RenderFrame, AnIterateWatcherSeesThePassOfTheRenderAndTheWorldItFilled) {
    int calls = 0;
    double length = 0;
    const host::World* filled = nullptr;
    host.setIterateWatcher([&](const void* refcon, const host::World& world) {
        ++calls;
        std::uint64_t layout = 0;
        std::memcpy(&layout, refcon, sizeof(layout));
        ASSERT_EQ(layout, gluvane::kPixelPassLayout);
        const auto& pass = *static_cast<const gluvane::PixelPass*>(refcon);
        ASSERT_TRUE(pass.ctx && pass.ctx->valid);
        length = pass.ctx->length;
        filled = &world;
    });
    const host::FrameResult frame = render(request);
    host.setIterateWatcher(nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(filled, frame.output.get());
    // The curve at half resolution: some 900 px
    EXPECT_GT(length, 700);
    EXPECT_LT(length, 1100);
    render(request);
    EXPECT_EQ(calls, 1);
}

TEST_F(RenderFrame, ArtworkLayerPixelsReachTheTape) {
    // A red artwork layer, at full amount
    host::World art(host::Depth::Bits8, 64, 64);
    for (A_long y = 0; y < 64; ++y)
        for (A_long x = 0; x < 64; ++x)
            art.at<PF_Pixel>(x, y) = {255, 255, 0, 0};
    request.artwork = &art;
    host.setParamKey(PARAM_ARTWORK_AMOUNT, 0, 100);
    auto redness = [](const host::World& w) {
        double red = 0.0, green = 0.0;
        for (A_long y = 0; y < w.height(); ++y)
            for (A_long x = 0; x < w.width(); ++x) {
                red += w.at<PF_PixelFloat>(x, y).red;
                green += w.at<PF_PixelFloat>(x, y).green;
            }
        return red / std::fmax(green, 1e-9);
    };
    // The parameter points at no layer: no artwork
    const double plain = redness(*render(request).output);
    host::Layer artLayer;
    host.setLayerParam(PARAM_ARTWORK_LAYER, &artLayer);
    const double artwork = redness(*render(request).output);
    EXPECT_NEAR(plain, 1.0, 0.2);
    EXPECT_GT(artwork, 3.0 * plain);
}

// An artwork world of red and blue halves, in its depth's own white.
template <typename Pixel>
void fillHalves(host::World& art, decltype(Pixel::alpha) white) {
    for (A_long y = 0; y < art.height(); ++y)
        for (A_long x = 0; x < art.width(); ++x) {
            const bool red = x < art.width() / 2;
            art.at<Pixel>(x, y) =
                Pixel{white, red ? white : decltype(white){0}, 0, red ? decltype(white){0} : white};
        }
}

TEST_F(RenderFrame, ArtworkOfEveryDepthIsReadInItsOwnFormat) {
    request.region = PF_LRect{400, 220, 560, 350};  // across the middle of the tape
    const host::FrameResult plain = render(request);
    host::World art8(host::Depth::Bits8, 64, 64), art16(host::Depth::Bits16, 64, 64),
        artF(host::Depth::Float32, 64, 64);
    fillHalves<PF_Pixel>(art8, 255);
    fillHalves<PF_Pixel16>(art16, 32768);
    fillHalves<PF_PixelFloat>(artF, 1.0f);
    host::Layer artLayer;
    host.setLayerParam(PARAM_ARTWORK_LAYER, &artLayer);
    host.setParamKey(PARAM_ARTWORK_AMOUNT, 0, 100);
    std::unique_ptr<host::World> looks[3];
    const host::World* arts[3] = {&art8, &art16, &artF};
    for (int i = 0; i < 3; ++i) {
        request.artwork = arts[i];
        looks[i] = render(request).output;
        ASSERT_TRUE(looks[i]);
    }
    EXPECT_FALSE(gluvane_test::sameBytes(*plain.output, *looks[0]));
    EXPECT_TRUE(gluvane_test::sameBytes(*looks[0], *looks[1])) << "16-bit artwork";
    EXPECT_TRUE(gluvane_test::sameBytes(*looks[0], *looks[2])) << "float artwork";
}

}  // namespace
