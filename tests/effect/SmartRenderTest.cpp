// Smart render: Hold Frames, the pixel store of each depth, the checkouts and
// check-ins on every way out, and whole frames through the stand-in host.

#include "Gluvane/RenderParams.h"
#include "Gluvane/SmartRender.h"
#include "HostFixture.h"
#include "PluginHeap.h"
#include "host/Frame.h"
#include "host/FrameHost.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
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

// Channels of a world that still hold the prefill NaN (the integer depths
// hold their largest value for it).
bool isPrefill(float c) {
    return c != c;
}
bool isPrefill(A_u_char c) {
    return c == 255;
}
bool isPrefill(A_u_short c) {
    return c == 65535;
}
template <typename Pixel>
long prefilledChannels(const host::World& w) {
    long n = 0;
    for (A_long y = 0; y < w.height(); ++y)
        for (A_long x = 0; x < w.width(); ++x) {
            const Pixel& p = w.at<Pixel>(x, y);
            n += isPrefill(p.alpha) + isPrefill(p.red) + isPrefill(p.green) + isPrefill(p.blue);
        }
    return n;
}
long prefilledChannels(const host::World& w) {
    switch (w.depth()) {
        case host::Depth::Bits8:
            return prefilledChannels<PF_Pixel>(w);
        case host::Depth::Bits16:
            return prefilledChannels<PF_Pixel16>(w);
        case host::Depth::Float32:
            break;
    }
    return prefilledChannels<PF_PixelFloat>(w);
}

// Every way a frame fails, or loses a part it can do without, through the
// stand-in host: a host function's fault or a suite the host does not offer.
// Each returns the error of its step, checks Hold Frames and all 125
// definitions in exactly once, gives back every suite, stream and heap block
// of the plug-in (the render context's among them), and leaves the output as
// the host gave it where the render stopped before the iterate.
TEST(SmartRenderFailures, EachReturnsItsErrorAndLeavesNothingBehind) {
    using host::failingCall;
    using host::nullResultCall;
    // checkout_param calls of a frame: pre-render's Hold Frames and eight,
    // render's Hold Frames, then the table from position 0
    constexpr std::size_t kPreRender = 9;
    constexpr int kRenderHold = static_cast<int>(kPreRender) + 1;
    const auto position = [](int p) { return kRenderHold + 1 + p; };
    enum class Output {
        None,       // never handed out
        Untouched,  // still as the host gave it
        Drawn       // every pixel written
    };
    const host::Depth F = host::Depth::Float32;
    const PF_Err E = 0x4c;
    struct Case {
        const char* function;  // the faulted host function, or none
        host::CallFault fault;
        const char* suite;  // the suite the host does not offer, or none
        A_long version;
        PF_Err error;
        Output output;
        std::size_t checkedOut;  // parameters render checks out, Hold Frames included
        host::Depth depth;
    };
    const auto fault = [](const char* function, host::CallFault f, PF_Err error, Output output,
                          std::size_t checkedOut, host::Depth depth = host::Depth::Float32) {
        return Case{function, f, nullptr, 0, error, output, checkedOut, depth};
    };
    const auto missing = [F](const char* suite, A_long version, PF_Err error) {
        return Case{nullptr, {}, suite, version, error, Output::Untouched, 126, F};
    };
    const Case cases[] = {
        fault("checkout_layer_pixels", failingCall(1, E), E, Output::None, 0),
        fault("checkout_layer_pixels", nullResultCall(1), PF_Err_NONE, Output::Drawn, 126),
        fault("checkout_layer_pixels", failingCall(2, E), PF_Err_NONE, Output::Drawn, 126),
        fault("checkout_output", failingCall(1, E), E, Output::None, 0),
        fault("checkout_output", nullResultCall(1), PF_Err_NONE, Output::None, 126),
        fault("checkout_param", failingCall(kRenderHold, E), E, Output::Untouched, 0),
        // Table positions counted from 0: the first, the ninth, position 9
        // and the last (the 1st, 9th and 125th counted from 1)
        fault("checkout_param", failingCall(position(0), E), E, Output::Untouched, 1 + 0),
        fault("checkout_param", failingCall(position(8), E), E, Output::Untouched, 1 + 8),
        fault("checkout_param", failingCall(position(9), E), E, Output::Untouched, 1 + 9),
        fault("checkout_param", failingCall(position(124), E), E, Output::Untouched, 1 + 124),
        // The output's format, then the artwork's, which the render can do without
        fault("PF_GetPixelFormat", failingCall(1, E), E, Output::Untouched, 126),
        fault("PF_GetPixelFormat", failingCall(2, E), PF_Err_NONE, Output::Drawn, 126),
        fault("iterate8", failingCall(1, E), E, Output::Untouched, 126, host::Depth::Bits8),
        fault("iterate16", failingCall(1, E), E, Output::Untouched, 126, host::Depth::Bits16),
        fault("iterateFloat", failingCall(1, E), E, Output::Untouched, 126),
        // All three iterate suites are acquired whatever the output's depth
        missing(PF_WORLD_SUITE_NAME, 2, PF_Err_SUITE_NOT_ACQUIRED),
        missing(PF_ITERATE8_SUITE_NAME, 2, PF_Err_SUITE_NOT_ACQUIRED),
        missing(PF_ITERATE16_SUITE_NAME, 2, PF_Err_SUITE_NOT_ACQUIRED),
        missing(PF_ITERATE_FLOAT_SUITE_NAME, 2, PF_Err_SUITE_NOT_ACQUIRED),
        missing(AEGP_PF_INTERFACE_SUITE_NAME, AEGP_PF_INTERFACE_SUITE_VERSION,
                PF_Err_MISSING_SUITE),
    };
    // An 8-bit artwork layer, so that its checkout and pixel format are asked
    host::World art(host::Depth::Bits8, 16, 16);
    host::Layer artLayer;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.function ? c.function : c.suite) << " call " << c.fault.nth);
        host::Host h(GLUVANE_PLUGIN_PATH);
        ASSERT_TRUE(h.loaded()) << h.loadError();
        h.settings().width = 64;
        h.settings().height = 48;
        host::addShapeLayer(h.project(), {{0, host::polygonOutline({{-20, 0}, {20, 0}}, true)}}, 1,
                            64, 48);
        ASSERT_EQ(host::setUpEffect(h), PF_Err_NONE);
        h.setLayerParam(gluvane::PARAM_ARTWORK_LAYER, &artLayer);
        if (c.function)
            h.injectFault(c.function, c.fault);
        if (c.suite)
            h.suites().withdraw(c.suite, c.version);
        host::FrameRequest request;
        request.depth = c.depth;
        request.region = PF_LRect{-8, -8, 72, 56};
        request.prefill = std::numeric_limits<float>::quiet_NaN();
        request.artwork = &art;
        request.threads = 2;

        gluvane_test::PluginHeapCount heap(GLUVANE_PLUGIN_PATH);
        ASSERT_TRUE(heap.watching());
        const host::FrameResult frame = host::renderFrame(h, request);
        EXPECT_EQ(frame.preRenderError, PF_Err_NONE);
        EXPECT_EQ(frame.renderError, c.error);

        // Render's check-ins follow pre-render's nine: 126 records, each
        // once, every parameter checked out among them once
        const std::vector<host::ParamCheckout> checkouts = h.paramCheckouts();
        const std::vector<host::ParamCheckin> checkins = h.paramCheckins();
        ASSERT_GE(checkouts.size(), kPreRender);
        ASSERT_EQ(checkins.size(), kPreRender + 126);
        std::multiset<PF_ParamIndex> out, in;
        std::set<const PF_ParamDef*> records;
        for (std::size_t i = kPreRender; i < checkouts.size(); ++i)
            out.insert(checkouts[i].index);
        for (std::size_t i = kPreRender; i < checkins.size(); ++i) {
            records.insert(checkins[i].record);
            if (checkins[i].index >= 0)
                in.insert(checkins[i].index);
        }
        EXPECT_EQ(records.size(), 126u);
        EXPECT_EQ(in, out);
        EXPECT_EQ(out.size(), c.checkedOut);

        // Suites, streams and the plug-in's heap blocks all given back
        gluvane_test::expectSuitesBalanced(h);
        EXPECT_EQ(h.frame().liveStreamRefs, 0);
        EXPECT_EQ(h.frame().liveValues + h.frame().liveNullValues, 0);
        EXPECT_EQ(heap.live(), 0) << "blocks the plug-in kept";
        if (c.output == Output::Drawn) {
            EXPECT_GT(heap.taken(), 0);  // the count sees the context's blocks
        }

        switch (c.output) {
            case Output::None:
                EXPECT_FALSE(frame.output);
                break;
            case Output::Untouched:
                ASSERT_TRUE(frame.output);
                EXPECT_EQ(prefilledChannels(*frame.output),
                          4L * frame.output->width() * frame.output->height());
                break;
            case Output::Drawn:
                ASSERT_TRUE(frame.output);
                EXPECT_EQ(prefilledChannels(*frame.output), 0);
                break;
        }
    }
}

}  // namespace
