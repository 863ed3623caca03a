// Smart pre-render through the stand-in host: parameter and layer checkouts,
// the grown rectangles and the failure paths.

#include "FrameSetupSupport.h"
#include "Gluvane/Params.h"
#include "HostFixture.h"

#include <gtest/gtest.h>

namespace gluvane_test {
namespace {

using gluvane::PARAM_ARTWORK_LAYER;
using gluvane::PARAM_HOLD_FRAMES;
using gluvane::PARAM_MASTER_SCALE;
using gluvane::PARAM_WIDTH;

bool SameRect(const PF_LRect& a, const PF_LRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class PreRenderTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        PF_OutData setupOut{};
        ASSERT_EQ(host.send(PF_Cmd_PARAMS_SETUP, setupOut), PF_Err_NONE);
        layer = &host::addShapeLayer(host.project(), {}, 1, 1920, 1080);
    }

    PF_Err run(const PF_LRect& request) {
        out = PF_PreRenderOutput{};
        return host.preRender(request, out);
    }

    // Pre-render of `h` into an output whose rectangles hold kSentinel.
    PF_Err runOnSentinel(host::Host& h) {
        out = PF_PreRenderOutput{};
        out.result_rect = kSentinel;
        out.max_result_rect = kSentinel;
        return h.preRender(kWide, out);
    }
    bool untouched() const {
        return SameRect(out.result_rect, kSentinel) && SameRect(out.max_result_rect, kSentinel);
    }

    const PF_LRect kSentinel{1, 2, 3, 4};

    const PF_LRect kWide{-1000, -1000, 3000, 3000};
    host::Layer* layer = nullptr;
    PF_PreRenderOutput out{};
};

TEST_F(PreRenderTest, GrowsByTheMarginAtFullAndHalfResolution) {
    ASSERT_EQ(run(kWide), PF_Err_NONE);
    EXPECT_TRUE(SameRect(out.result_rect, PF_LRect{-233, -233, 1920 + 233, 1080 + 233}));
    EXPECT_TRUE(SameRect(out.max_result_rect, PF_LRect{-233, -233, 1920 + 233, 1080 + 233}));
    // Clipped to the request; the max rectangle is not
    ASSERT_EQ(run(PF_LRect{0, 0, 1920, 1080}), PF_Err_NONE);
    EXPECT_TRUE(SameRect(out.result_rect, PF_LRect{0, 0, 1920, 1080}));
    EXPECT_TRUE(SameRect(out.max_result_rect, PF_LRect{-233, -233, 1920 + 233, 1080 + 233}));

    host.settings().downsampleX = {1, 2};
    host.settings().downsampleY = {1, 2};
    ASSERT_EQ(run(kWide), PF_Err_NONE);
    EXPECT_TRUE(SameRect(out.max_result_rect, PF_LRect{-117, -117, 960 + 117, 540 + 117}));
    EXPECT_FALSE(out.solid);
    EXPECT_EQ(out.flags, 0);
}

TEST_F(PreRenderTest, ChecksOutBothLayersWithTheRequestAndTime) {
    host::Layer& art = host::addShapeLayer(host.project(), {}, 1, 400, 100, false);
    host.setLayerParam(PARAM_ARTWORK_LAYER, &art);
    host.settings().currentTime = 50;
    ASSERT_EQ(run(kWide), PF_Err_NONE);
    const auto checkouts = host.layerCheckouts();
    ASSERT_EQ(checkouts.size(), 2u);
    EXPECT_EQ(checkouts[0].checkoutId, 0);
    EXPECT_EQ(checkouts[0].layer, layer);
    EXPECT_EQ(checkouts[1].checkoutId, PARAM_ARTWORK_LAYER);
    EXPECT_EQ(checkouts[1].layer, &art);
    for (const auto& c : checkouts) {
        EXPECT_EQ(c.time, 50);
        EXPECT_TRUE(SameRect(c.request.rect, kWide));
    }
    // Hold Frames and eight parameters, all at the current time, all
    // checked back in
    const auto params = host.paramCheckouts();
    ASSERT_EQ(params.size(), 9u);
    EXPECT_EQ(params[0].index, PARAM_HOLD_FRAMES);
    EXPECT_EQ(params[1].index, PARAM_WIDTH);
    EXPECT_EQ(params[4].index, PARAM_MASTER_SCALE);
    for (const auto& p : params)
        EXPECT_EQ(p.time, 50);
    EXPECT_EQ(host.checkins(), 9);
}

// Width 400 at frame 0 and 100 at frame 2, Hold Frames 3: frame 2 is drawn
// as frame 0, so its margin, its parameters and both layers are taken at
// time 0. Hold Frames itself is read at the frame's own time and checked in
// before anything else is checked out.
TEST_F(PreRenderTest, AHeldFrameChecksOutEverythingAtTheStartOfItsHold) {
    host::Layer& art = host::addShapeLayer(host.project(), {}, 1, 400, 100, false);
    host.setLayerParam(PARAM_ARTWORK_LAYER, &art);
    host.setParamKey(PARAM_WIDTH, 0, 400.0);
    host.setParamKey(PARAM_WIDTH, 2, 100.0);
    host.setParamKey(PARAM_HOLD_FRAMES, 0, 3.0);
    host.settings().currentTime = 2;
    ASSERT_EQ(run(kWide), PF_Err_NONE);
    // Width 400: 400 + 2 + 14 + 10 + 3 + 4
    EXPECT_EQ(out.max_result_rect.left, -433);

    const auto params = host.paramCheckouts();
    ASSERT_EQ(params.size(), 9u);
    EXPECT_EQ(params[0].index, PARAM_HOLD_FRAMES);
    EXPECT_EQ(params[0].time, 2);
    for (std::size_t i = 1; i < params.size(); ++i)
        EXPECT_EQ(params[i].time, 0) << i;
    const auto layers = host.layerCheckouts();
    ASSERT_EQ(layers.size(), 2u);
    for (const auto& c : layers)
        EXPECT_EQ(c.time, 0);
    const auto checkins = host.paramCheckins();
    ASSERT_EQ(checkins.size(), 9u);
    EXPECT_EQ(checkins[0].index, PARAM_HOLD_FRAMES);
    EXPECT_EQ(checkins[0].afterCheckouts, 1u);
    for (std::size_t i = 1; i < checkins.size(); ++i) {
        EXPECT_EQ(checkins[i].index, params[i].index);
        EXPECT_EQ(checkins[i].afterCheckouts, 9u);
    }

    // Hold Frames 1: the frame's own time throughout
    host.setParamKey(PARAM_HOLD_FRAMES, 0, 1.0);
    ASSERT_EQ(run(kWide), PF_Err_NONE);
    EXPECT_EQ(out.max_result_rect.left, -133);
    EXPECT_EQ(host.layerCheckouts().back().time, 2);
}

// A failing checkout or check-in of Hold Frames ends the command with its
// error before anything else is checked out; the rectangles stay as they were.
TEST_F(PreRenderTest, AHoldFramesErrorEndsTheCommand) {
    const char* functions[] = {"checkout_param", "checkin_param"};
    for (const char* function : functions) {
        SCOPED_TRACE(function);
        host::Host h(GLUVANE_PLUGIN_PATH);
        PF_OutData setupOut{};
        ASSERT_EQ(h.send(PF_Cmd_PARAMS_SETUP, setupOut), PF_Err_NONE);
        host::addShapeLayer(h.project(), {}, 1, 1920, 1080);
        h.injectFault(function, host::failingCall(1, 66));
        EXPECT_EQ(runOnSentinel(h), 66);
        EXPECT_TRUE(untouched());
        EXPECT_TRUE(h.layerCheckouts().empty());
        // Hold Frames checked in once, nothing else checked out
        const auto checkins = h.paramCheckins();
        ASSERT_EQ(checkins.size(), 1u);
        EXPECT_EQ(h.paramCheckouts().size(), checkins[0].afterCheckouts);
    }
}

TEST_F(PreRenderTest, EmptyInputAndUnion) {
    host.project().effectLayer = nullptr;  // the input answers an empty rectangle
    out = PF_PreRenderOutput{};
    ASSERT_EQ(host.preRender(PF_LRect{-100, -50, 1000, 1000}, out), PF_Err_NONE);
    EXPECT_TRUE(SameRect(out.result_rect, PF_LRect{-100, -50, 233, 233}));
    EXPECT_TRUE(SameRect(out.max_result_rect, PF_LRect{-233, -233, 233, 233}));

    // An output that already holds a rectangle is widened, never shrunk
    out = PF_PreRenderOutput{};
    out.result_rect = PF_LRect{-500, 0, 10, 10};
    out.max_result_rect = PF_LRect{-500, 0, 10, 10};
    ASSERT_EQ(host.preRender(kWide, out), PF_Err_NONE);
    EXPECT_TRUE(SameRect(out.result_rect, PF_LRect{-500, -233, 233, 233}));
    EXPECT_TRUE(SameRect(out.max_result_rect, PF_LRect{-500, -233, 233, 233}));

    // A grown rectangle clipped to nothing leaves the output alone
    out = PF_PreRenderOutput{};
    ASSERT_EQ(host.preRender(PF_LRect{500, 500, 600, 600}, out), PF_Err_NONE);
    EXPECT_TRUE(SameRect(out.result_rect, PF_LRect{}));
}

TEST_F(PreRenderTest, FailedFourthCheckoutStillChecksOutArtworkAndChecksIn) {
    // Call 1 is Hold Frames, call 5 the fourth of the eight (Master Scale)
    host.injectFault("checkout_param", host::failingCall(5, 77));
    EXPECT_EQ(runOnSentinel(host), 77);
    EXPECT_TRUE(untouched());
    EXPECT_EQ(host.paramCheckouts().size(), 1u + 3u);
    EXPECT_EQ(host.checkins(), 1 + 3);
    const auto layers = host.layerCheckouts();
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].checkoutId, PARAM_ARTWORK_LAYER);
}

TEST_F(PreRenderTest, CheckinAndInputLayerErrorsAreReturned) {
    // Check-in 2 is the first of the eight (Width)
    host.injectFault("checkin_param", host::failingCall(2, 91));
    EXPECT_EQ(run(kWide), 91);
    EXPECT_EQ(host.checkins(), 9 - 1);  // the failed one is not counted

    host.injectFault("checkin_param", host::CallFault{});
    host.injectFault("checkout_layer", host::failingCall(1, 55));
    const std::size_t layersBefore = host.layerCheckouts().size();
    const std::size_t checkinsBefore = host.paramCheckins().size();
    EXPECT_EQ(runOnSentinel(host), 55);
    EXPECT_TRUE(untouched());
    // The artwork layer is still checked out, and all eight checked in
    const auto layers = host.layerCheckouts();
    ASSERT_EQ(layers.size(), layersBefore + 1);
    EXPECT_EQ(layers.back().checkoutId, PARAM_ARTWORK_LAYER);
    EXPECT_EQ(host.paramCheckins().size(), checkinsBefore + 1 + 8);
}

TEST_F(PreRenderTest, ParameterKeysAreReadAtTheCurrentTime) {
    // Width 100 at time 0 rising to 300 at time 10: 200 at time 5
    host.setParamKey(PARAM_WIDTH, 0, 100.0);
    host.setParamKey(PARAM_WIDTH, 10, 300.0);
    host.settings().currentTime = 5;
    ASSERT_EQ(run(kWide), PF_Err_NONE);
    EXPECT_EQ(out.max_result_rect.left, -233);
    host.settings().currentTime = 10;
    ASSERT_EQ(run(kWide), PF_Err_NONE);
    EXPECT_EQ(out.max_result_rect.left, -333);
    host.settings().currentTime = -40;  // before the first key: held
    ASSERT_EQ(run(kWide), PF_Err_NONE);
    EXPECT_EQ(out.max_result_rect.left, -133);
}

TEST_F(PreRenderTest, KeysInterpolateSlidersAnglesAndColoursAndHoldTheRest) {
    host.setParamKey(gluvane::PARAM_LIGHT_ANGLE, 0, 90.0);
    host.setParamKey(gluvane::PARAM_LIGHT_ANGLE, 10, 180.0);
    host.setParamKey(gluvane::PARAM_SPLIT, 0, 1.0);
    host.setParamKey(gluvane::PARAM_SPLIT, 10, 3.0);
    host.setParamKey(gluvane::PARAM_TAPE_COLOR, 0, PF_Pixel{255, 0, 100, 200});
    host.setParamKey(gluvane::PARAM_TAPE_COLOR, 10, PF_Pixel{255, 100, 200, 0});
    PF_InData in = host.makeInData();
    PF_ParamDef def{};
    ASSERT_EQ(in.inter.checkout_param(in.effect_ref, gluvane::PARAM_LIGHT_ANGLE, 5, 1, 25, &def),
              PF_Err_NONE);
    EXPECT_EQ(def.u.ad.value, 135 * 65536);
    ASSERT_EQ(in.inter.checkout_param(in.effect_ref, gluvane::PARAM_SPLIT, 9, 1, 25, &def),
              PF_Err_NONE);
    EXPECT_EQ(def.u.pd.value, 1);
    ASSERT_EQ(in.inter.checkout_param(in.effect_ref, gluvane::PARAM_TAPE_COLOR, 5, 1, 25, &def),
              PF_Err_NONE);
    EXPECT_EQ(def.u.cd.value.red, 50);
    EXPECT_EQ(def.u.cd.value.green, 150);
    EXPECT_EQ(def.u.cd.value.blue, 100);
    const auto log = host.paramCheckouts();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].time, 9);
}

}  // namespace
}  // namespace gluvane_test
