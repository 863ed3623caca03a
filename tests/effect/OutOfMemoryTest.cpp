// The stand-in host out of memory: whatever host function runs out while the
// plug-in renders a frame, the plug-in gets PF_Err_OUT_OF_MEMORY back and no
// C++ exception reaches it; the frame ends with that error, or draws no
// tape where the plug-in does without the call's answer.

#include "HostFixture.h"
#include "host/Frame.h"
#include "host/FrameHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

// The default tape on a 320 x 180 shape layer.
class OutOfMemory : public gluvane_test::HostTest {
protected:
    // Builds a shape layer carrying one cubic outline inside a 320 x 180 frame, sets the comp
    // settings to the same size, and runs the effect's set-up. Because that set-up is asserted
    // here, a failing set-up ends each test before it renders. The request then asks for 8-bit
    // frames on two threads.
    void SetUp() override {
        HostTest::SetUp();
        host::addShapeLayer(
            host.project(),
            {{0, host::cubicOutline(20, 140, {{100, 20, 220, 160, 300, 60}}, 320, 180)}}, 2, 320,
            180);
        // The width and height match the layer's 320 x 180, so the frame covers the whole outline.
        host.settings().width = 320;
        host.settings().height = 180;
        ASSERT_EQ(host::setUpEffect(host), PF_Err_NONE);
        // At 8 bits a pixel is a PF_Pixel, which is the type inked reads through at<PF_Pixel>.
        request.depth = host::Depth::Bits8;
        request.threads = 2;
    }

    // Pixels of the frame with any alpha.
    static int inked(const host::World& w) {
        // Counts the pixels whose alpha is non-zero. A frame with no tape drawn gives 0, which is
        // the mark the first test looks for.
        int n = 0;
        for (A_long y = 0; y < w.height(); ++y)
            for (A_long x = 0; x < w.width(); ++x)
                n += w.at<PF_Pixel>(x, y).alpha != 0;
        return n;
    }

    // The one request shared by every render in a test, filled in by SetUp.
    host::FrameRequest request;
};

TEST_F(OutOfMemory, EveryRenderCallAnswersTheErrorCodeAndNoExceptionEscapes) {
    // The frame rendered with no faults is the baseline. The last check compares the frame
    // rendered after all faults against it, byte for byte.
    const host::FrameResult clean = host::renderFrame(host, request);
    ASSERT_TRUE(clean.ok() && clean.output);
    // More than 1000 inked pixels proves the tape is drawn, so a count of 0 later can only come
    // from a lost answer.
    ASSERT_GT(inked(*clean.output), 1000);

    constexpr PF_Err kNone = PF_Err_NONE;
    constexpr PF_Err kOom = PF_Err_OUT_OF_MEMORY;
    // Each case names a host function, which of its calls runs out as outOfMemoryCall counts it,
    // and the error each smart command must return. For checkout_param, call 1 fails during
    // pre-render and call 20 fails during render.
    const struct {
        const char* function;
        int nth;
        PF_Err preRender;
        PF_Err render;  // when pre-render succeeds
    } cases[] = {
        // Calls whose error ends the command
        {"checkout_param", 1, kOom, kNone},
        {"checkout_param", 20, kNone, kOom},
        {"checkin_param", 1, kOom, kNone},
        {"checkout_layer", 1, kOom, kNone},
        {"new_world", 1, kNone, kOom},  // the input layer's world
        {"new_world", 2, kNone, kOom},  // the output world
        // The path lookup: without its answer the plug-in draws no tape
        {"AEGP_GetEffectLayer", 0, kNone, kNone},
        {"AEGP_GetNewStreamRefForLayer", 0, kNone, kNone},
        {"AEGP_GetNumStreamsInGroup", 0, kNone, kNone},
        {"AEGP_GetNewStreamRefByIndex", 0, kNone, kNone},
        {"AEGP_GetMatchName", 0, kNone, kNone},
        {"AEGP_GetStreamGroupingType", 0, kNone, kNone},
        {"AEGP_GetNewStreamValue", 0, kNone, kNone},
        {"AEGP_IsMaskOutlineOpen", 0, kNone, kNone},
        {"AEGP_GetMaskOutlineNumSegments", 0, kNone, kNone},
        {"AEGP_GetMaskOutlineVertexInfo", 0, kNone, kNone},
    };
    // Each case injects its fault, renders, and clears the fault with an empty CallFault before
    // any expectation runs. That way a failing ASSERT in this case leaves no fault armed for the
    // next case or for the final render.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.function << " call " << c.nth);
        host.injectFault(c.function, host::outOfMemoryCall(c.nth));
        host::FrameResult frame;
        // The frame is assigned inside EXPECT_NO_THROW, so a C++ exception thrown by the host is
        // caught and reported here and does not end the test.
        EXPECT_NO_THROW(frame = host::renderFrame(host, request));
        host.injectFault(c.function, host::CallFault{});
        EXPECT_EQ(frame.preRenderError, c.preRender);
        // When pre-render fails, the render error is not looked at. The balance checks below are
        // also skipped for that case.
        if (c.preRender != kNone)
            continue;
        EXPECT_EQ(frame.renderError, c.render);
        // Only the lookup functions expect both commands to succeed. For them a frame must come
        // back, yet with every pixel transparent.
        if (c.render == kNone) {
            ASSERT_TRUE(frame.output);
            EXPECT_EQ(inked(*frame.output), 0) << "tape drawn without the call's answer";
        }
        // After each faulty frame, every acquired suite must be released and every stream
        // reference and stream value must be disposed, whichever call failed.
        gluvane_test::expectSuitesBalanced(host);
        EXPECT_EQ(host.frame().liveStreamRefs, 0);
        EXPECT_EQ(host.frame().liveValues, 0);
    }
    // With the faults gone, the same frame again
    const host::FrameResult again = host::renderFrame(host, request);
    // Rendering the same frame again after all the faults must give the same bytes as the
    // baseline. This shows that no fault left state behind in the plug-in.
    ASSERT_TRUE(again.ok() && again.output);
    EXPECT_TRUE(gluvane_test::sameBytes(*again.output, *clean.output));
}

// Each host function the plug-in may call, called as the plug-in calls it:
// the input record's callbacks and the suites' functions, each made to run
// out of memory.
TEST_F(OutOfMemory, EachHostFunctionAnswersTheErrorCodeToItsCaller) {
    // Holds one command open for the whole test. The input record and the suites acquired below
    // are all used inside it.
    host::Host::CommandScope scope(host);
    PF_InData in = host.makeInData();
    std::vector<std::pair<const char*, A_long>> acquired;
    // Acquires a suite and returns its function table. Every name and version is recorded,
    // whatever the acquire answered, so the loop at the end can release each one.
    auto suite = [&](const char* name, A_long version) {
        const void* table = nullptr;
        EXPECT_EQ(in.pica_basicP->AcquireSuite(name, version, &table), A_Err_NONE) << name;
        acquired.emplace_back(name, version);
        return table;
    };
    const auto* utility = static_cast<const AEGP_UtilitySuite13*>(
        suite(AEGP_UTILITY_SUITE_NAME, AEGP_UTILITY_SUITE_VERSION));
    const auto* face = static_cast<const AEGP_PFInterfaceSuite1*>(
        suite(AEGP_PF_INTERFACE_SUITE_NAME, AEGP_PF_INTERFACE_SUITE_VERSION));
    const auto* layers = static_cast<const AEGP_LayerSuite15*>(
        suite(AEGP_LAYER_SUITE_NAME, AEGP_LAYER_SUITE_VERSION));
    const auto* comps =
        static_cast<const AEGP_CompSuite26*>(suite(AEGP_COMP_SUITE_NAME, AEGP_COMP_SUITE_VERSION));
    const auto* items =
        static_cast<const AEGP_ItemSuite14*>(suite(AEGP_ITEM_SUITE_NAME, AEGP_ITEM_SUITE_VERSION));
    const auto* dynamic = static_cast<const AEGP_DynamicStreamSuite5*>(
        suite(AEGP_DYNAMIC_STREAM_SUITE_NAME, AEGP_DYNAMIC_STREAM_SUITE_VERSION));
    const auto* streams = static_cast<const AEGP_StreamSuite11*>(
        suite(AEGP_STREAM_SUITE_NAME, AEGP_STREAM_SUITE_VERSION));
    const auto* outlines = static_cast<const AEGP_MaskOutlineSuite5*>(
        suite(AEGP_MASK_OUTLINE_SUITE_NAME, AEGP_MASK_OUTLINE_SUITE_VERSION));
    // The casts are made before any table is checked. The table pointers are only called through
    // after this assertion.
    ASSERT_TRUE(utility && face && layers && comps && items && dynamic && streams && outlines);

    // Out-slots for every call; the handles name nothing, which the host
    // finds out only after the allocation that fails
    PF_ParamDef def{};
    AEGP_LayerH layer = nullptr;
    AEGP_CompH comp = nullptr;
    AEGP_ItemH item = nullptr;
    AEGP_StreamRefH ref = nullptr;
    AEGP_StreamValue value{};
    AEGP_StreamGroupingType grouping{};
    AEGP_MaskVertex vertex{};
    A_Boolean flag = 0;
    A_long count = 0, width = 0, height = 0;
    A_FpLong fps = 0;
    // A zero time on a scale of 25. It serves as the layer time for GetNewStreamValue, as the
    // duration for CreateComp, and as the out-slot for GetItemDuration.
    A_Time time{0, 25};
    A_Ratio ratio{1, 1};
    // Sized AEGP_MATCH_NAME_SIZE, as GetMatchName writes into a buffer of that size.
    A_char name[AEGP_MATCH_NAME_SIZE] = {};
    // A one-character UTF-16 comp name, ending in a zero.
    const A_UTF16Char compName[] = {'A', 0};
    // Each entry pairs the name the fault is keyed on with a closure. The closure calls the
    // matching host function through the acquired table or the input record, using the shared
    // out-slots above.
    const struct {
        const char* function;
        std::function<A_Err()> call;
    } cases[] = {
        {"checkout_param",
         [&] { return in.inter.checkout_param(in.effect_ref, 2, 0, 1, 25, &def); }},
        {"checkin_param", [&] { return in.inter.checkin_param(in.effect_ref, &def); }},
        {"AEGP_StartUndoGroup", [&] { return utility->AEGP_StartUndoGroup("Undo"); }},
        {"AEGP_EndUndoGroup", [&] { return utility->AEGP_EndUndoGroup(); }},
        {"AEGP_GetEffectLayer", [&] { return face->AEGP_GetEffectLayer(in.effect_ref, &layer); }},
        {"AEGP_GetLayerParentComp", [&] { return layers->AEGP_GetLayerParentComp(layer, &comp); }},
        {"AEGP_IsAddLayerValid", [&] { return layers->AEGP_IsAddLayerValid(item, comp, &flag); }},
        {"AEGP_AddLayer", [&] { return layers->AEGP_AddLayer(item, comp, &layer); }},
        {"AEGP_GetItemFromComp", [&] { return comps->AEGP_GetItemFromComp(comp, &item); }},
        {"AEGP_GetCompFramerate", [&] { return comps->AEGP_GetCompFramerate(comp, &fps); }},
        {"AEGP_CreateComp",
         [&] {
             // Passes ratio both as the pixel aspect and as the frame rate, and time as the
             // duration. The null first argument stands for the parent folder.
             return comps->AEGP_CreateComp(nullptr, compName, 100, 100, &ratio, &time, &ratio,
                                           &comp);
         }},
        {"AEGP_GetItemDimensions",
         [&] { return items->AEGP_GetItemDimensions(item, &width, &height); }},
        {"AEGP_GetItemDuration", [&] { return items->AEGP_GetItemDuration(item, &time); }},
        {"AEGP_GetItemPixelAspectRatio",
         [&] { return items->AEGP_GetItemPixelAspectRatio(item, &ratio); }},
        {"AEGP_GetNewStreamRefForLayer",
         [&] { return dynamic->AEGP_GetNewStreamRefForLayer(1, layer, &ref); }},
        {"AEGP_GetNumStreamsInGroup",
         [&] { return dynamic->AEGP_GetNumStreamsInGroup(ref, &count); }},
        {"AEGP_GetNewStreamRefByIndex",
         [&] { return dynamic->AEGP_GetNewStreamRefByIndex(1, ref, 0, &ref); }},
        {"AEGP_GetMatchName", [&] { return dynamic->AEGP_GetMatchName(ref, name); }},
        {"AEGP_GetStreamGroupingType",
         [&] { return dynamic->AEGP_GetStreamGroupingType(ref, &grouping); }},
        {"AEGP_GetNewStreamValue",
         [&] {
             // Asks for the value in layer time at the given time. The 0 before the out-slot turns
             // off pre-expression lookup.
             return streams->AEGP_GetNewStreamValue(1, ref, AEGP_LTimeMode_LayerTime, &time, 0,
                                                    &value);
         }},
        {"AEGP_IsMaskOutlineOpen",
         [&] { return outlines->AEGP_IsMaskOutlineOpen(value.val.mask, &flag); }},
        {"AEGP_GetMaskOutlineNumSegments",
         [&] { return outlines->AEGP_GetMaskOutlineNumSegments(value.val.mask, &count); }},
        {"AEGP_GetMaskOutlineVertexInfo",
         [&] { return outlines->AEGP_GetMaskOutlineVertexInfo(value.val.mask, 0, &vertex); }},
    };
    // Each function runs out on outOfMemoryCall(0) and is called exactly once. Its caller must get
    // PF_Err_OUT_OF_MEMORY back as the function's result and no exception. The fault is cleared
    // right after, so only one function is faulty at a time.
    for (const auto& c : cases) {
        host.injectFault(c.function, host::outOfMemoryCall(0));
        A_Err err = A_Err_NONE;
        EXPECT_NO_THROW(err = c.call()) << c.function;
        EXPECT_EQ(err, PF_Err_OUT_OF_MEMORY) << c.function;
        host.injectFault(c.function, host::CallFault{});
    }
    // Releases every suite acquired at the top, in the same order. Each release must succeed,
    // including for a suite whose acquire failed.
    for (const auto& [suiteName, version] : acquired)
        EXPECT_EQ(in.pica_basicP->ReleaseSuite(suiteName, version), A_Err_NONE);
}

}  // namespace
