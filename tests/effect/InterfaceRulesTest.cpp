// The parameter-interface rules, driven through the stand-in host's
// interface-update command on its own parameter array.

#include "ParamHostFixture.h"

#include <string>
#include <vector>

using namespace gluvane;

namespace {

using gluvane_test::expectSuitesBalanced;
using gluvane_test::filledOutData;
using gluvane_test::sameBytes;
using gluvane_test::sameParam;
using gluvane_test::snapshot;

// The twenty governed parameters, in the order their rules run.
const ParamIndex kTargets[20] = {
    PARAM_PIECE_COUNT,    PARAM_PIECE_SPACING, PARAM_PIECE_COLOR_COUNT, PARAM_PIECE_COLOR_1,
    PARAM_PIECE_COLOR_2,  PARAM_PIECE_COLOR_3, PARAM_PIECE_COLOR_4,     PARAM_PIECE_COLOR_5,
    PARAM_PIECE_COLOR_6,  PARAM_PIECE_COLOR_7, PARAM_PIECE_COLOR_8,     PARAM_PIECE_COLOR_9,
    PARAM_PIECE_COLOR_10, PARAM_FIBER_DENSITY, PARAM_FIBER_LENGTH,      PARAM_FIBER_OPACITY,
    PARAM_FIBER_COLOR,    PARAM_HOLD_FRAMES,   PARAM_SHADOW_WIDTH,      PARAM_WEAVE_SCALE};

bool isTarget(int index) {
    for (ParamIndex t : kTargets)
        if (t == index)
            return true;
    return false;
}

// The governing values of one case.
struct Governing {
    A_long split;
    A_long colored;
    A_long colors;
    A_long fibers;
    A_long peel;
    double shadow;
    double weave;
};

// One case: the governing values and the twenty targets' states in rule
// order, D disabled and e enabled, grouped as pieces (2), colour count (1),
// colours 1 to 10, fibre settings (4), hold frames, shadow width, weave
// scale. Spaces only group.
struct RuleCase {
    const char* name;
    Governing values;
    const char* expected;
};

const RuleCase kCases[] = {
    {"defaults", {1, 0, 3, 3, 1, 0.0, 65.0}, "DD D DDDDDDDDDD eeee D D e"},
    {"split at path points", {2, 0, 3, 3, 1, 0.0, 65.0}, "De D DDDDDDDDDD eeee D D e"},
    {"split into equal pieces", {3, 0, 3, 3, 1, 0.0, 65.0}, "ee D DDDDDDDDDD eeee D D e"},
    {"3 colours", {3, 1, 3, 3, 1, 0.0, 65.0}, "ee e eeeDDDDDDD eeee D D e"},
    {"1 colour", {3, 1, 1, 3, 1, 0.0, 65.0}, "ee e eDDDDDDDDD eeee D D e"},
    {"10 colours", {3, 1, 10, 3, 1, 0.0, 65.0}, "ee e eeeeeeeeee eeee D D e"},
    {"count above range", {3, 1, 11, 3, 1, 0.0, 65.0}, "ee e eeeeeeeeee eeee D D e"},
    {"count 0", {3, 1, 0, 3, 1, 0.0, 65.0}, "ee e DDDDDDDDDD eeee D D e"},
    {"negative count", {3, 1, -5, 3, 1, 0.0, 65.0}, "ee e DDDDDDDDDD eeee D D e"},
    {"colours off with 10", {3, 0, 10, 3, 1, 0.0, 65.0}, "ee D DDDDDDDDDD eeee D D e"},
    {"fibres off", {1, 0, 3, 1, 1, 0.0, 65.0}, "DD D DDDDDDDDDD DDDD D D e"},
    {"fibres at carrier edge", {1, 0, 3, 2, 1, 0.0, 65.0}, "DD D DDDDDDDDDD eeee D D e"},
    {"snap to pieces", {1, 0, 3, 3, 2, 0.0, 65.0}, "DD D DDDDDDDDDD eeee e D e"},
    {"some shadow", {1, 0, 3, 3, 1, 0.5, 65.0}, "DD D DDDDDDDDDD eeee D e e"},
    {"negative shadow", {1, 0, 3, 3, 1, -1.0, 65.0}, "DD D DDDDDDDDDD eeee D D e"},
    {"no weave", {1, 0, 3, 3, 1, 0.0, 0.0}, "DD D DDDDDDDDDD eeee D D D"},
    {"a little weave", {1, 0, 3, 3, 1, 0.0, 0.01}, "DD D DDDDDDDDDD eeee D D e"},
    {"everything on", {3, 1, 10, 2, 2, 100.0, 100.0}, "ee e eeeeeeeeee eeee e e e"},
};

std::string withoutSpaces(const char* s) {
    std::string out;
    for (; *s; ++s)
        if (*s != ' ')
            out.push_back(*s);
    return out;
}

class InterfaceRulesTest : public gluvane_test::ParamHostTest {
protected:
    void setGoverning(const Governing& g) {
        param(PARAM_SPLIT).u.pd.value = g.split;
        param(PARAM_COLORED_PIECES).u.bd.value = g.colored;
        param(PARAM_PIECE_COLOR_COUNT).u.sd.value = g.colors;
        param(PARAM_FIBERS).u.pd.value = g.fibers;
        param(PARAM_PEEL_MODE).u.pd.value = g.peel;
        param(PARAM_SHADOW_AMOUNT).u.fs_d.value = g.shadow;
        param(PARAM_WEAVE_AMOUNT).u.fs_d.value = g.weave;
    }

    // The targets' states as D and e.
    std::string states() {
        std::string s;
        for (ParamIndex t : kTargets)
            s.push_back((param(t).ui_flags & PF_PUI_DISABLED) ? 'D' : 'e');
        return s;
    }

    // One run; checks what every run must leave: the refresh flag added to
    // the out flags and nothing else of the output record touched, no value
    // changed, and only the disabled bit of a target changed.
    void runAndCheckInvariants() {
        const std::vector<PF_ParamDef> before = snapshot(host());
        PF_OutData out = filledOutData();
        ASSERT_EQ(host().updateParamsUI(out), PF_Err_NONE);
        PF_OutData expectedOut = filledOutData();
        expectedOut.out_flags |= PF_OutFlag_REFRESH_UI;
        EXPECT_TRUE(sameBytes(out, expectedOut)) << "output record beyond the refresh flag";
        EXPECT_TRUE(host().takenValues().empty()) << "a value was marked changed";
        for (int i = 0; i < PARAM_COUNT; ++i) {
            PF_ParamDef expected = before[static_cast<std::size_t>(i)];
            if (isTarget(i))
                expected.ui_flags =
                    (expected.ui_flags & ~PF_PUI_DISABLED) | (param(i).ui_flags & PF_PUI_DISABLED);
            EXPECT_TRUE(gluvane_test::sameParam(param(i), expected)) << "parameter " << i;
        }
    }
};

TEST_F(InterfaceRulesTest, EveryRuleForEachCaseRedrawsOnlyWhatChanged) {
    std::string previous = states();
    ASSERT_EQ(previous, std::string(20, 'e')) << "declared with a disabled bit";
    for (const RuleCase& c : kCases) {
        SCOPED_TRACE(c.name);
        setGoverning(c.values);
        const std::size_t redrawsBefore = host().paramUIUpdates().size();
        runAndCheckInvariants();
        const std::string now = states();
        EXPECT_EQ(now, withoutSpaces(c.expected));

        // One redraw per target whose bit changed, in rule order, each with
        // the record as it now stands.
        std::vector<ParamIndex> changed;
        for (int k = 0; k < 20; ++k)
            if (now[static_cast<std::size_t>(k)] != previous[static_cast<std::size_t>(k)])
                changed.push_back(kTargets[k]);
        const std::vector<host::ParamUIUpdate> all = host().paramUIUpdates();
        ASSERT_EQ(all.size() - redrawsBefore, changed.size());
        for (std::size_t k = 0; k < changed.size(); ++k) {
            const host::ParamUIUpdate& u = all[redrawsBefore + k];
            EXPECT_EQ(u.index, changed[k]);
            EXPECT_TRUE(u.ownRecord);
            EXPECT_EQ(u.def.ui_flags, param(changed[k]).ui_flags);
        }

        // A second run with the same values redraws nothing, and still
        // refreshes.
        runAndCheckInvariants();
        EXPECT_EQ(host().paramUIUpdates().size(), all.size()) << "second run redrew";
        EXPECT_EQ(states(), now);
        previous = now;
    }
    expectSuitesBalanced(host());
}

// Hidden parameters get their bit like the others and stay hidden; other
// interface bits never decide a redraw and are kept.
TEST_F(InterfaceRulesTest, OtherInterfaceBitsAreKeptAndDecideNothing) {
    constexpr PF_ParamUIFlags kStray = 0x4000;
    ASSERT_EQ(host().updateParamsUI(), PF_Err_NONE);
    for (ParamIndex t : kTargets)
        param(t).ui_flags |= kStray;
    const std::size_t redraws = host().paramUIUpdates().size();
    ASSERT_EQ(host().updateParamsUI(), PF_Err_NONE);
    EXPECT_EQ(host().paramUIUpdates().size(), redraws) << "redrawn for a bit the rules do not own";

    for (ParamIndex hidden : {PARAM_HOLD_FRAMES, PARAM_SHADOW_WIDTH}) {
        SCOPED_TRACE(hidden);
        EXPECT_EQ(param(hidden).ui_flags, PF_PUI_INVISIBLE | PF_PUI_DISABLED | kStray);
    }
    for (ParamIndex hidden : {PARAM_WEAVE_SCALE, PARAM_FIBER_OPACITY}) {
        SCOPED_TRACE(hidden);
        EXPECT_EQ(param(hidden).ui_flags, PF_PUI_INVISIBLE | kStray);
    }
}

TEST_F(InterfaceRulesTest, MissingParamUtilsSuite) {
    host().suites().withdraw("PF Param Utils Suite", 3);

    // Nothing to change: the suite is never asked for.
    setGoverning({3, 1, 10, 3, 2, 1.0, 65.0});
    PF_OutData out = filledOutData();
    EXPECT_EQ(host().updateParamsUI(out), PF_Err_NONE);
    EXPECT_TRUE(out.out_flags & PF_OutFlag_REFRESH_UI);
    EXPECT_EQ(host().suites().use("PF Param Utils Suite", 3).failedAcquires, 0);

    // The first change needs it: its bit is stored, the rest is not applied
    // and the refresh flag stays off.
    setGoverning({1, 0, 3, 3, 1, 0.0, 65.0});
    out = filledOutData();
    EXPECT_EQ(host().updateParamsUI(out), 516);
    EXPECT_TRUE(sameBytes(out, filledOutData()));
    EXPECT_EQ(states(), withoutSpaces("De e eeeeeeeeee eeee e e e"));
    EXPECT_TRUE(host().paramUIUpdates().empty());
    expectSuitesBalanced(host());
}

TEST_F(InterfaceRulesTest, FailingRedrawsChangeNothing) {
    host().faults().updateParamUIError = 7;
    PF_OutData out = filledOutData();
    EXPECT_EQ(host().updateParamsUI(out), PF_Err_NONE);
    EXPECT_TRUE(out.out_flags & PF_OutFlag_REFRESH_UI);
    EXPECT_EQ(states(), withoutSpaces(kCases[0].expected));
    EXPECT_EQ(host().paramUIUpdates().size(), 15u);  // every D of the defaults
}

}  // namespace
