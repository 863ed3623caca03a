// The Create button, pressed through the stand-in host's changed-parameter
// command: the host calls it makes, the composition and layer it leaves in
// the project, and every failure on the way.

#include "ParamHostFixture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace gluvane;

namespace {

using gluvane_test::expectSuitesBalanced;
using gluvane_test::filledOutData;
using gluvane_test::sameBytes;
using gluvane_test::sameParam;
using gluvane_test::snapshot;

// The host composition the effect's layer sits in.
struct HostComp {
    A_long width = 1920;
    A_Time duration{300, 30};
    double fps = 29.97;
    A_Ratio pixelAspect{10, 11};
};

// A project with composition "Main" holding the effect's layer "Tape".
void buildProject(host::Host& h, const HostComp& c = HostComp{}) {
    auto comp = std::make_unique<host::Composition>();
    comp->name = "Main";
    comp->width = c.width;
    comp->height = 1080;
    comp->duration = c.duration;
    comp->frameRate = c.fps;
    comp->pixelAspect = c.pixelAspect;
    auto layer = std::make_unique<host::Layer>();
    layer->name = "Tape";
    h.project().effectLayer = layer.get();
    h.project().effectComposition = comp.get();
    comp->layers.push_back(std::move(layer));
    h.project().compositions.push_back(std::move(comp));
}

// A fresh host with the plug-in's parameters and that project; null (with a
// test failure) when set-up fails.
std::unique_ptr<host::Host> hostWithProject(const HostComp& c = HostComp{}) {
    auto h = gluvane_test::hostWithParams();
    if (h)
        buildProject(*h, c);
    return h;
}

std::vector<std::string> callTexts(const host::Host& h) {
    std::vector<std::string> texts;
    for (const host::AegpCall& call : h.aegpCalls())
        texts.push_back(call.text);
    return texts;
}

// The thirteen calls of a press on the default project, Width 200 at
// Master Scale 100.
const std::vector<std::string> kPressCalls = {
    "AEGP_GetEffectLayer(effect)",
    "AEGP_GetLayerParentComp(layer \"Tape\")",
    "AEGP_GetItemFromComp(comp \"Main\")",
    "AEGP_GetItemDimensions(item \"Main\")",
    "AEGP_GetItemDuration(item \"Main\")",
    "AEGP_GetCompFramerate(comp \"Main\")",
    "AEGP_GetItemPixelAspectRatio(item \"Main\")",
    "AEGP_StartUndoGroup(\"Create Artwork Composition\")",
    "AEGP_CreateComp(null, \"Gluvane Artwork\", 1920x200, par 10/11, duration 300/30, fps "
    "29970/1000)",
    "AEGP_GetItemFromComp(comp \"Gluvane Artwork\")",
    "AEGP_IsAddLayerValid(item \"Gluvane Artwork\", comp \"Main\")",
    "AEGP_AddLayer(item \"Gluvane Artwork\", comp \"Main\")",
    "AEGP_EndUndoGroup()"};

// The first n calls of a press, and the closing of the undo group when the
// press got as far as opening it.
std::vector<std::string> callsUpTo(std::size_t n) {
    std::vector<std::string> calls(kPressCalls.begin(),
                                   kPressCalls.begin() + static_cast<std::ptrdiff_t>(n));
    if (n >= 8 && n < kPressCalls.size())
        calls.push_back(kPressCalls.back());
    return calls;
}

class ArtworkButtonTest : public gluvane_test::ParamHostTest {
protected:
    void SetUp() override {
        ParamHostTest::SetUp();
        buildProject(host());
    }

    PF_Err press() { return host().userChangedParam(PARAM_ARTWORK_COMP); }

    host::Composition& main() { return *host().project().compositions.front(); }
    std::size_t compCount() { return host().project().compositions.size(); }
};

TEST_F(ArtworkButtonTest, PressMakesThirteenCallsAndLeavesCompAndLayerInOneUndoGroup) {
    const std::vector<PF_ParamDef> before = snapshot(host());
    PF_OutData out = filledOutData();
    ASSERT_EQ(host().userChangedParam(PARAM_ARTWORK_COMP, out), PF_Err_NONE);
    EXPECT_EQ(callTexts(host()), kPressCalls);
    for (const host::AegpCall& call : host().aegpCalls())
        EXPECT_EQ(call.result, A_Err_NONE) << call.text;

    // The new composition, in the project's root, inside the undo group.
    ASSERT_EQ(compCount(), 2u);
    const host::Composition& art = *host().project().compositions.back();
    EXPECT_EQ(art.name, "Gluvane Artwork");
    EXPECT_EQ(art.width, 1920);
    EXPECT_EQ(art.height, 200);
    EXPECT_EQ(art.frameRateRatio.num, 29970);
    EXPECT_EQ(art.frameRateRatio.den, 1000u);
    EXPECT_EQ(art.undoGroup, 0);

    // Its layer on top of the user's composition, the effect's layer below.
    ASSERT_EQ(main().layers.size(), 2u);
    EXPECT_EQ(main().layers[0]->source, &art.item);
    EXPECT_EQ(main().layers[0]->undoGroup, 0);
    EXPECT_EQ(main().layers[1].get(), host().project().effectLayer);

    ASSERT_EQ(host().project().undoGroups.size(), 1u);
    const host::UndoGroup& group = host().project().undoGroups[0];
    EXPECT_EQ(group.name, "Create Artwork Composition");
    EXPECT_EQ(group.depth, 0);
    EXPECT_TRUE(group.closed);
    EXPECT_TRUE(host().project().openUndoGroups.empty());

    // No parameter written (the Artwork Layer included), no out flag set.
    EXPECT_TRUE(sameBytes(out, filledOutData()));
    EXPECT_TRUE(host().takenValues().empty());
    EXPECT_TRUE(host().paramUIUpdates().empty());
    for (int i = 0; i < PARAM_COUNT; ++i)
        EXPECT_TRUE(sameParam(host().params()[std::size_t(i)], before[std::size_t(i)])) << i;
    expectSuitesBalanced(host());

    // Each press makes a further composition of the same name.
    ASSERT_EQ(press(), PF_Err_NONE);
    ASSERT_EQ(compCount(), 3u);
    EXPECT_EQ(host().project().compositions.back()->name, "Gluvane Artwork");
    EXPECT_EQ(main().layers.size(), 3u);
}

// Size, duration, frame rate and pixel aspect of the new composition for
// tape widths, host compositions and values a host should not send.
TEST(ArtworkButtonSizes, SizeAndTimingFollowTheTapeAndTheHostComposition) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double width, masterScale;
        HostComp comp;
        const char* created;  // size, pixel aspect, duration and frame rate
    };
    const HostComp base{1920, {300, 30}, 25.0, {1, 1}};
    const auto with = [&](A_long w, A_Time d, double fps, A_Ratio par) {
        return HostComp{w, d, fps, par};
    };
    const Case cases[] = {
        {"tape 200", 200, 100, base, "1920x200, par 1/1, duration 300/30, fps 25000/1000"},
        {"largest tape", 10000, 2000, base, "1920x30000, par 1/1, duration 300/30, fps 25000/1000"},
        {"smallest tape", 0.1, 1, base, "1920x4, par 1/1, duration 300/30, fps 25000/1000"},
        {"rounding", 20.4, 50, base, "1920x10, par 1/1, duration 300/30, fps 25000/1000"},
        {"narrow host", 200, 100, with(3, {300, 30}, 25.0, {1, 1}),
         "1600x200, par 1/1, duration 300/30, fps 25000/1000"},
        {"narrow host, tall tape", 10000, 2000, with(0, {300, 30}, 25.0, {1, 1}),
         "30000x30000, par 1/1, duration 300/30, fps 25000/1000"},
        {"huge host", 200, 100, with(50000, {300, 30}, 25.0, {1, 1}),
         "30000x200, par 1/1, duration 300/30, fps 25000/1000"},
        {"NaN width", nan, 100, base, "1920x4, par 1/1, duration 300/30, fps 25000/1000"},
        {"infinite width", inf, 100, base, "1920x30000, par 1/1, duration 300/30, fps 25000/1000"},
        {"minus infinite width", -inf, 100, base,
         "1920x4, par 1/1, duration 300/30, fps 25000/1000"},
        {"width beyond int", 1e30, 100, base,
         "1920x30000, par 1/1, duration 300/30, fps 25000/1000"},
        {"NaN scale", 200, nan, base, "1920x4, par 1/1, duration 300/30, fps 25000/1000"},
        {"infinite scale", 200, inf, base, "1920x30000, par 1/1, duration 300/30, fps 25000/1000"},
        {"no duration", 200, 100, with(1920, {0, 30}, 25.0, {1, 1}),
         "1920x200, par 1/1, duration 250/25, fps 25000/1000"},
        {"negative duration", 200, 100, with(1920, {-5, 30}, 25.0, {1, 1}),
         "1920x200, par 1/1, duration 250/25, fps 25000/1000"},
        {"duration scale 0", 200, 100, with(1920, {300, 0}, 25.0, {1, 1}),
         "1920x200, par 1/1, duration 250/25, fps 25000/1000"},
        {"29.97 fps", 200, 100, with(1920, {300, 30}, 29.97, {1, 1}),
         "1920x200, par 1/1, duration 300/30, fps 29970/1000"},
        {"0.5 fps", 200, 100, with(1920, {300, 30}, 0.5, {1, 1}),
         "1920x200, par 1/1, duration 300/30, fps 25000/1000"},
        {"NaN fps", 200, 100, with(1920, {300, 30}, nan, {1, 1}),
         "1920x200, par 1/1, duration 300/30, fps 25000/1000"},
        {"infinite fps", 200, 100, with(1920, {300, 30}, inf, {1, 1}),
         "1920x200, par 1/1, duration 300/30, fps 25000/1000"},
        {"fps beyond int", 200, 100, with(1920, {300, 30}, 1e12, {1, 1}),
         "1920x200, par 1/1, duration 300/30, fps 2147483647/1000"},
        {"anamorphic", 200, 100, with(1920, {300, 30}, 25.0, {4, 3}),
         "1920x200, par 4/3, duration 300/30, fps 25000/1000"},
        {"aspect over 0", 200, 100, with(1920, {300, 30}, 25.0, {4, 0}),
         "1920x200, par 1/1, duration 300/30, fps 25000/1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = hostWithProject(c.comp);
        ASSERT_TRUE(h);
        h->params()[PARAM_WIDTH].u.fs_d.value = c.width;
        h->params()[PARAM_MASTER_SCALE].u.fs_d.value = c.masterScale;
        EXPECT_EQ(h->userChangedParam(PARAM_ARTWORK_COMP), PF_Err_NONE);
        const std::vector<std::string> calls = callTexts(*h);
        ASSERT_EQ(calls.size(), 13u);
        EXPECT_EQ(calls[8],
                  std::string("AEGP_CreateComp(null, \"Gluvane Artwork\", ") + c.created + ")");
        EXPECT_EQ(h->project().compositions.size(), 2u) << "the host refused the composition";
    }
}

TEST_F(ArtworkButtonTest, RefusedLayerLeavesTheCompositionWithoutALayer) {
    host().faults().refuseAddLayer = true;
    EXPECT_EQ(press(), PF_Err_NONE);
    EXPECT_EQ(callTexts(host()), callsUpTo(11));
    EXPECT_EQ(compCount(), 2u);
    EXPECT_EQ(main().layers.size(), 1u);
    EXPECT_TRUE(host().project().openUndoGroups.empty());
    expectSuitesBalanced(host());
}

// Each call failing in turn (the nth call of a function where it is called
// twice): its error is the result, nothing follows but the closing of an
// opened undo group, and only a composition created before the failure stays.
TEST_F(ArtworkButtonTest, EachFailingCallEndsThePressWithItsError) {
    struct Case {
        const char* function;
        int nth;
        std::size_t call;  // its place among the thirteen, from 1
    };
    const Case cases[] = {{"AEGP_GetEffectLayer", 0, 1},
                          {"AEGP_GetLayerParentComp", 0, 2},
                          {"AEGP_GetItemFromComp", 1, 3},
                          {"AEGP_GetItemDimensions", 0, 4},
                          {"AEGP_GetItemDuration", 0, 5},
                          {"AEGP_GetCompFramerate", 0, 6},
                          {"AEGP_GetItemPixelAspectRatio", 0, 7},
                          {"AEGP_StartUndoGroup", 0, 8},
                          {"AEGP_CreateComp", 0, 9},
                          {"AEGP_GetItemFromComp", 2, 10},
                          {"AEGP_IsAddLayerValid", 0, 11},
                          {"AEGP_AddLayer", 0, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        auto h = hostWithProject();
        ASSERT_TRUE(h);
        const A_Err error = 0x100 + static_cast<A_Err>(c.call);
        h->injectFault(c.function, host::failingCall(c.nth, error));
        EXPECT_EQ(h->userChangedParam(PARAM_ARTWORK_COMP), error);
        EXPECT_EQ(callTexts(*h), callsUpTo(c.call));
        EXPECT_EQ(h->project().compositions.size(), c.call > 9 ? 2u : 1u);
        EXPECT_EQ(h->project().compositions.front()->layers.size(), 1u);
        EXPECT_EQ(h->project().undoGroups.size(), c.call > 8 ? 1u : 0u);
        EXPECT_TRUE(h->project().openUndoGroups.empty()) << "undo group left open";
        expectSuitesBalanced(*h);
    }

    // A failing close of the undo group does not matter.
    host().injectFault("AEGP_EndUndoGroup", host::failingCall(0, 0x777));
    EXPECT_EQ(press(), PF_Err_NONE);
    EXPECT_EQ(callTexts(host()), kPressCalls);
    EXPECT_EQ(main().layers.size(), 2u);
}

// Null handles: a null host composition or item, or a null new composition,
// end the press without error; a null layer or new item reaches the next
// call, which the host refuses.
TEST_F(ArtworkButtonTest, NullHandlesEndThePress) {
    struct Case {
        const char* function;
        int nth;
        PF_Err result;
        std::size_t calls;
        const char* last;  // the last of those calls, where it passes the null
        std::size_t comps;
    };
    const Case cases[] = {{"AEGP_GetEffectLayer", 0, host::kUnknownObjectError, 2,
                           "AEGP_GetLayerParentComp(null)", 1},
                          {"AEGP_GetLayerParentComp", 0, host::kUnknownObjectError, 3,
                           "AEGP_GetItemFromComp(null)", 1},
                          {"AEGP_GetItemFromComp", 1, PF_Err_NONE, 3, nullptr, 1},
                          {"AEGP_CreateComp", 0, PF_Err_NONE, 9, nullptr, 1},
                          {"AEGP_GetItemFromComp", 2, host::kUnknownObjectError, 11,
                           "AEGP_IsAddLayerValid(null, comp \"Main\")", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.function << " " << c.nth);
        auto h = hostWithProject();
        ASSERT_TRUE(h);
        h->injectFault(c.function, host::nullResultCall(c.nth));
        EXPECT_EQ(h->userChangedParam(PARAM_ARTWORK_COMP), c.result);
        std::vector<std::string> expected = callsUpTo(c.calls);
        if (c.last)
            expected[c.calls - 1] = c.last;
        EXPECT_EQ(callTexts(*h), expected);
        EXPECT_EQ(h->project().compositions.size(), c.comps);
        EXPECT_EQ(h->project().compositions.front()->layers.size(), 1u);
        EXPECT_TRUE(h->project().openUndoGroups.empty());
    }
}

// A missing suite ends the press with 516 before anything is made or any
// undo group opened.
TEST(ArtworkButtonSuites, MissingSuiteFailsBeforeAnythingIsMade) {
    struct Case {
        const char* suite;
        A_long version;
        std::size_t calls;  // calls made before the suite is needed
    };
    const Case cases[] = {{"AEGP PF Interface Suite", 1, 0},
                          {"AEGP Layer Suite", 15, 1},
                          {"AEGP Comp Suite", 26, 2},
                          {"AEGP Item Suite", 14, 3},
                          {"AEGP Utility Suite", 13, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suite);
        auto h = hostWithProject();
        ASSERT_TRUE(h);
        h->suites().withdraw(c.suite, c.version);
        EXPECT_EQ(h->userChangedParam(PARAM_ARTWORK_COMP), 516);
        EXPECT_EQ(callTexts(*h), callsUpTo(c.calls));
        EXPECT_EQ(h->project().compositions.size(), 1u);
        EXPECT_TRUE(h->project().undoGroups.empty());
        expectSuitesBalanced(*h);
    }
}

// Pressed while the host holds an undo group open, the button's group nests
// inside it and leaves it open.
TEST_F(ArtworkButtonTest, UndoGroupNestsInsideAnOpenOne) {
    host().project().undoGroups.push_back(host::UndoGroup{"Outer", 0, -1, false});
    host().project().openUndoGroups.push_back(0);
    ASSERT_EQ(press(), PF_Err_NONE);
    ASSERT_EQ(host().project().undoGroups.size(), 2u);
    const host::UndoGroup& inner = host().project().undoGroups[1];
    EXPECT_EQ(inner.depth, 1);
    EXPECT_EQ(inner.parent, 0);
    EXPECT_TRUE(inner.closed);
    EXPECT_EQ(host().project().openUndoGroups, std::vector<int>{0});
    EXPECT_EQ(host().project().compositions.back()->undoGroup, 1);
}

}  // namespace
