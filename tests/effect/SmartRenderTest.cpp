// Smart render: Hold Frames, the pixel store of each depth, the checkouts and
// check-ins on every way out, and whole frames through the stand-in host.

#include "Gluvane/RenderParams.h"
#include "Gluvane/SmartRender.h"
#include "HostFixture.h"
#include "host/Frame.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using gluvane::HoldTime;

TEST(HoldTime, QuantisesToTheStartOfTheHold) {
    struct Case {
        A_long time, step, hold, expected;
    };
    const Case cases[] = {
        {750, 100, 1, 750},
        {750, 100, 0, 750},
        {750, 100, 3, 600},
        {-150, 100, 3, 0},
        {-450, 100, 3, -300},
        {750, 0, 3, 750},
        {750, -100, 3, 750},
        {600, 100, 3, 600},
        // The product leaves the 32-bit range: computed in 64 bits
        {INT32_MAX, INT32_MAX, INT32_MAX, 0},
        {INT32_MIN, INT32_MAX, 2, 0},
        {INT32_MIN, 1, INT32_MAX, INT32_MIN + 1},
        {INT32_MAX, 65536, 65536, 0},
        {INT32_MAX, 2, 2, INT32_MAX - 3},
    };
    for (const Case& k : cases)
        EXPECT_EQ(HoldTime(k.time, k.step, k.hold), k.expected)
            << k.time << " step " << k.step << " hold " << k.hold;
}

TEST(StorePixel, RulesOfEachDepth) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value, alpha;
        int v8;
        int v16;
        float vf;
        bool zeroAlpha;
    };
    const Case cases[] = {
        {0.5, 1.0, 128, 16384, 0.5f, false},
        {1.0, 1.0, 255, 32768, 1.0f, false},
        {1.5, 1.0, 255, 49152, 1.5f, false},  // above 1
        {3.0, 1.0, 255, 65535, 3.0f, false},  // clamped to the full 16-bit range
        {-0.5, 1.0, 0, 0, -0.5f, false},
        {nan, 1.0, 0, 0, 0.0f, false},
        {1e300, 1.0, 255, 65535, FLT_MAX, false},
        // Infinities store the channel's top and bottom
        {inf, 1.0, 255, 65535, FLT_MAX, false},
        {-inf, 1.0, 0, 0, -FLT_MAX, false},
        {-1e300, 1.0, 0, 0, -FLT_MAX, false},
        {0.5, inf, 128, 16384, 0.5f, false},  // an infinite alpha is the top
        {0.5, 0.0, 0, 0, 0.0f, true},         // alpha 0 stores zeros
        {0.5, -1.0, 0, 0, 0.0f, true},        // alpha below 0 as well
        {0.5, -inf, 0, 0, 0.0f, true},
        {0.5, nan, 0, 0, 0.0f, true},  // and an alpha that is not a number
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.value << " alpha " << k.alpha);
        PF_Pixel p8{9, 9, 9, 9};
        PF_Pixel16 p16{9, 9, 9, 9};
        PF_PixelFloat pf{9, 9, 9, 9};
        gluvane::StorePixel(p8, k.value, 0.0, k.value, k.alpha);
        gluvane::StorePixel(p16, k.value, 0.0, k.value, k.alpha);
        gluvane::StorePixel(pf, k.value, 0.0, k.value, k.alpha);
        EXPECT_EQ(p8.red, k.v8);
        EXPECT_EQ(p8.blue, k.v8);
        EXPECT_EQ(p16.red, k.v16);
        EXPECT_EQ(pf.red, k.vf);
        EXPECT_EQ(p8.green + p16.green, 0);
        EXPECT_EQ(pf.green, 0.0f);
        if (k.zeroAlpha) {
            EXPECT_EQ(p8.alpha + p16.alpha, 0);
            EXPECT_EQ(pf.alpha, 0.0f);
        } else if (std::isinf(k.alpha)) {
            EXPECT_EQ(p8.alpha, 255);
            EXPECT_EQ(p16.alpha, 65535);
            EXPECT_EQ(pf.alpha, FLT_MAX);
        } else {
            EXPECT_EQ(p8.alpha, 255);
            EXPECT_EQ(p16.alpha, 32768);
        }
    }
}

// A host of callbacks that record what smart render asks for, with one
// failure to inject.
struct Recorder {
    PF_Err failInput = PF_Err_NONE;
    bool giveOutput = true;
    PF_ParamIndex failParam = -1;  // checkout of this index fails
    PF_Err paramError = 0x51;
    std::vector<PF_ParamIndex> checkouts;
    std::vector<PF_ParamDef> checkins;
    PF_EffectWorld output{};
};
Recorder* g_recorder = nullptr;

PF_Err recordCheckout(PF_ProgPtr, PF_ParamIndex index, A_long, A_long, A_u_long, PF_ParamDef* def) {
    g_recorder->checkouts.push_back(index);
    if (index == g_recorder->failParam)
        return g_recorder->paramError;
    def->param_type = PF_Param_FLOAT_SLIDER;
    def->uu.id = index + 1;
    return PF_Err_NONE;
}
PF_Err recordCheckin(PF_ProgPtr, PF_ParamDef* def) {
    g_recorder->checkins.push_back(*def);
    return PF_Err_NONE;
}
PF_Err recordLayerPixels(PF_ProgPtr, A_long, PF_EffectWorld** pixels) {
    *pixels = nullptr;
    return g_recorder->failInput;
}
PF_Err recordOutput(PF_ProgPtr, PF_EffectWorld** output) {
    *output = g_recorder->giveOutput ? &g_recorder->output : nullptr;
    return PF_Err_NONE;
}

class SmartRenderCalls : public ::testing::Test {
protected:
    void SetUp() override { g_recorder = &rec; }
    void TearDown() override { g_recorder = nullptr; }

    PF_Err render() {
        PF_InData in{};
        in.inter.checkout_param = recordCheckout;
        in.inter.checkin_param = recordCheckin;
        in.current_time = 750;
        in.time_step = 100;
        PF_SmartRenderCallbacks cb{recordLayerPixels, recordOutput};
        PF_SmartRenderExtra extra{nullptr, &cb};
        return gluvane::SmartRender(&in, nullptr, &extra);
    }

    bool isCleared(const PF_ParamDef& def) {
        static const PF_ParamDef cleared{};
        return std::memcmp(&def, &cleared, sizeof(def)) == 0;
    }

    Recorder rec;
};

TEST_F(SmartRenderCalls, ParameterErrorStopsCheckoutButEveryDefinitionIsCheckedIn) {
    rec.failParam = gluvane::kRenderParams[9];
    EXPECT_EQ(render(), rec.paramError);
    // Hold Frames, then table positions 0 .. 9
    ASSERT_EQ(rec.checkouts.size(), 11u);
    EXPECT_EQ(rec.checkouts[0], gluvane::PARAM_HOLD_FRAMES);
    EXPECT_EQ(rec.checkouts[10], gluvane::kRenderParams[9]);
    // Hold Frames and all 125, those after position 9 still cleared
    ASSERT_EQ(rec.checkins.size(), 126u);
    for (int i = 0; i < 125; ++i) {
        const PF_ParamDef& def = rec.checkins[static_cast<std::size_t>(i) + 1];
        if (i < 9) {
            EXPECT_EQ(def.uu.id, gluvane::kRenderParams[static_cast<std::size_t>(i)] + 1) << i;
        } else if (i > 9) {
            EXPECT_TRUE(isCleared(def)) << i;
        }
    }
}

TEST_F(SmartRenderCalls, InputErrorIsReturnedAndHoldFramesStillCheckedIn) {
    rec.failInput = 0x77;
    EXPECT_EQ(render(), 0x77);
    EXPECT_TRUE(rec.checkouts.empty());
    ASSERT_EQ(rec.checkins.size(), 126u);
    for (const PF_ParamDef& def : rec.checkins)
        EXPECT_TRUE(isCleared(def));
}

TEST_F(SmartRenderCalls, NoOutputWorldDrawsNothingAndSucceeds) {
    rec.giveOutput = false;
    EXPECT_EQ(render(), PF_Err_NONE);
    EXPECT_EQ(rec.checkouts.size(), 126u);
    EXPECT_EQ(rec.checkins.size(), 126u);
}

// Whole frames through the stand-in host.
class SmartRenderFrame : public gluvane_test::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_EQ(host::setUpEffect(host), PF_Err_NONE);
    }
};

TEST_F(SmartRenderFrame, EveryDepthWritesEveryPixelWithItsOwnCallback) {
    for (host::Depth depth : {host::Depth::Bits8, host::Depth::Bits16, host::Depth::Float32}) {
        host::FrameRequest request;
        request.depth = depth;
        request.region = PF_LRect{100, 50, 164, 90};
        request.prefill = std::numeric_limits<float>::quiet_NaN();
        request.threads = 3;
        const int checkoutsBefore = host.checkouts(), checkinsBefore = host.checkins();
        const host::FrameResult frame = host::renderFrame(host, request);
        SCOPED_TRACE(static_cast<int>(depth));
        // The iterate suites refuse a callback of another depth
        ASSERT_TRUE(frame.ok()) << frame.renderError;
        ASSERT_TRUE(frame.output);
        EXPECT_EQ(frame.output->width(), 64);
        EXPECT_EQ(frame.output->height(), 40);
        EXPECT_EQ(frame.output->effectWorld()->origin_x, 100);
        EXPECT_EQ(frame.output->effectWorld()->origin_y, 50);
        // No path yet: transparent, every pixel written
        for (A_long y = 0; y < 40; ++y)
            for (A_long x = 0; x < 64; ++x) {
                const auto* px = static_cast<const unsigned char*>(frame.output->row(y)) +
                                 static_cast<std::size_t>(x) * host::pixelBytes(depth);
                for (std::size_t i = 0; i < host::pixelBytes(depth); ++i)
                    ASSERT_EQ(px[i], 0) << x << "," << y;
            }
        // Hold Frames and the eight in pre-render; Hold Frames and the 125
        // in render
        EXPECT_EQ(host.checkouts() - checkoutsBefore, 9 + 126);
        EXPECT_EQ(host.checkins() - checkinsBefore, 9 + 126);
        gluvane_test::expectSuitesBalanced(host);
    }
    for (const char* name : {PF_ITERATE8_SUITE_NAME, PF_ITERATE16_SUITE_NAME,
                             PF_ITERATE_FLOAT_SUITE_NAME, PF_WORLD_SUITE_NAME})
        EXPECT_EQ(host.suites().use(name, 2).acquires, 3) << name;
}

TEST_F(SmartRenderFrame, MissingSuiteFailsAfterReleasingAndCheckingIn) {
    struct Case {
        const char* suite;
        A_long version;
        PF_Err error;
    };
    const Case cases[] = {
        {PF_ITERATE16_SUITE_NAME, PF_ITERATE16_SUITE_VERSION, PF_Err_SUITE_NOT_ACQUIRED},
        {PF_WORLD_SUITE_NAME, PF_WORLD_SUITE_VERSION, PF_Err_SUITE_NOT_ACQUIRED},
        {AEGP_PF_INTERFACE_SUITE_NAME, AEGP_PF_INTERFACE_SUITE_VERSION, PF_Err_MISSING_SUITE},
    };
    for (const Case& k : cases) {
        host::Host h(GLUVANE_PLUGIN_PATH);
        ASSERT_EQ(host::setUpEffect(h), PF_Err_NONE);
        h.suites().withdraw(k.suite, k.version);
        host::FrameRequest request;
        request.depth = host::Depth::Bits8;
        request.region = PF_LRect{0, 0, 8, 8};
        const host::FrameResult frame = host::renderFrame(h, request);
        SCOPED_TRACE(k.suite);
        EXPECT_EQ(frame.renderError, k.error);
        EXPECT_EQ(h.checkouts(), h.checkins());
        gluvane_test::expectSuitesBalanced(h);
    }
}

}  // namespace
