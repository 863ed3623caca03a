// Material presets, chosen as a user does: the popup value set in the host's
// parameter array and the changed-parameter command sent.

#include "ParamHostFixture.h"

#include <algorithm>
#include <climits>
#include <vector>

using namespace gluvane;

namespace {

using gluvane_test::expectSuitesBalanced;
using gluvane_test::filledOutData;
using gluvane_test::sameBytes;
using gluvane_test::sameParam;
using gluvane_test::snapshot;

// Material choices of the popup
constexpr int kPaper = 1;
constexpr int kPlastic = 2;
constexpr int kDuct = 3;

// Selects which member of the parameter union expectRowValue reads and which flags a write should
// change.
enum class Write {
    Float,
    Integer,
    Popup,
    Color
};

struct Rgb {
    int red, green, blue;
};

// The 66 writes in the order they are made, with the values of Paper /
// Crepe, Plastic and Duct / Gaffer (colours in `rgb`).
struct PresetRow {
    ParamIndex index;
    Write kind;
    // Indexed by material minus one: Paper / Crepe, Plastic, Duct / Gaffer.
    double value[3];
    // Read only for Color rows; empty for the rest.
    Rgb rgb[3];
};

constexpr Write F = Write::Float;
// The order matters: the test checks the k-th redraw against kRows[k].
const PresetRow kRows[] = {
    {PARAM_CARRIER_ROUGHNESS, F, {50, 10, 62}, {}},
    {PARAM_CARRIER_ROUGHNESS_SCALE, F, {115, 1090, 500}, {}},
    {PARAM_CARRIER_JAGGEDNESS, F, {60, 35, 95}, {}},
    {PARAM_CARRIER_NOTCH_DEPTH, F, {35, 20, 85}, {}},
    {PARAM_ADHESIVE_ROUGHNESS, F, {15, 9, 10}, {}},
    {PARAM_ADHESIVE_ROUGHNESS_SCALE, F, {30, 90, 26}, {}},
    {PARAM_ADHESIVE_JAGGEDNESS, F, {100, 35, 85}, {}},
    {PARAM_ADHESIVE_NOTCH_DEPTH, F, {10, 6, 12}, {}},
    {PARAM_ADHESIVE_EXPANSION, F, {0, 0, 0}, {}},
    {PARAM_ADHESIVE_OPACITY, F, {91, 0, 0}, {}},
    {PARAM_CARRIER_SIDE_ROUGHNESS, F, {2, 0.4, 0.3}, {}},
    {PARAM_CARRIER_SIDE_ROUGHNESS_SCALE, F, {180, 166, 140}, {}},
    {PARAM_TAPE_COLOR, Write::Color, {}, {{234, 229, 218}, {245, 244, 240}, {168, 171, 175}}},
    {PARAM_SHEEN_AMOUNT, F, {0, 260, 85}, {}},
    {PARAM_SHEEN_WIDTH, F, {45, 30, 40}, {}},
    {PARAM_TRANSLUCENCY, F, {10, 90, 3}, {}},
    {PARAM_GRAIN_AMOUNT, F, {50, 2.5, 5}, {}},
    {PARAM_GRAIN_SCALE, F, {0.6, 1.6, 0.8}, {}},
    {PARAM_WRINKLES, F, {70, 175, 83}, {}},
    {PARAM_WRINKLE_SCALE, F, {90, 170, 140}, {}},
    {PARAM_SHADOW_AMOUNT, F, {0, 0, 0}, {}},
    {PARAM_SHADOW_WIDTH, F, {5, 7, 6}, {}},
    {PARAM_CONTENT_SHADOW_AMOUNT, F, {0, 0, 0}, {}},
    {PARAM_CONTENT_SHADOW_WIDTH, F, {3, 4, 3}, {}},
    {PARAM_FIBERS, Write::Popup, {3, 1, 2}, {}},
    {PARAM_FIBER_DENSITY, F, {40, 20, 42}, {}},
    {PARAM_FIBER_LENGTH, F, {14, 4, 10}, {}},
    {PARAM_FIBER_OPACITY, F, {75, 40, 85}, {}},
    {PARAM_WEAVE_AMOUNT, F, {65, 0, 90}, {}},
    {PARAM_WEAVE_SCALE, F, {40, 40, 65}, {}},
    {PARAM_EMBOSS_PATTERN, F, {100, 100, 90}, {}},
    {PARAM_DIRT, F, {35, 12, 12}, {}},
    {PARAM_SCUFF, F, {50, 8, 8}, {}},
    {PARAM_GRAIN_COLOR, Write::Color, {}, {{203, 201, 196}, {214, 208, 194}, {214, 208, 194}}},
    {PARAM_DIRT_COLOR, Write::Color, {}, {{189, 171, 146}, {90, 78, 62}, {90, 78, 62}}},
    {PARAM_TEAR_ANGULARITY, F, {0, 90, 100}, {}},
    {PARAM_FOLD_SIZE_VARIATION, F, {0, 40, 100}, {}},
    {PARAM_EDGE_LIGHT, F, {45, 100, 85}, {}},
    {PARAM_EDGE_LIGHT_WIDTH, F, {2, 1.6, 3}, {}},
    {PARAM_FOLD_SHARPNESS, F, {8, 100, 100}, {}},
    {PARAM_FOLD_COVERAGE, F, {70, 85, 70}, {}},
    {PARAM_WRINKLE_DETAIL, F, {70, 52, 70}, {}},
    {PARAM_WRINKLE_DETAIL_SCALE, F, {35, 55, 35}, {}},
    {PARAM_AIR_BUBBLES, F, {0, 100, 0}, {}},
    {PARAM_SPECKS, F, {0, 60, 0}, {}},
    {PARAM_LINT, F, {0, 110, 0}, {}},
    {PARAM_ADHESIVE_SMEAR, F, {0, 26, 0}, {}},
    {PARAM_BROAD_SHEEN, F, {0, 0, 0}, {}},
    {PARAM_SHEEN_HARDNESS, F, {42, 120, 42}, {}},
    {PARAM_SLOPE_SHADING, F, {22, 5, 22}, {}},
    {PARAM_EDGE_LIGHT_WRAP, F, {100, 70, 0}, {}},
    {PARAM_CUT_LIP, F, {0, 130, 0}, {}},
    {PARAM_CUT_LIP_WIDTH, F, {4, 5, 4}, {}},
    {PARAM_DOUBLE_CREASE, F, {0, 85, 0}, {}},
    {PARAM_CREASE_WANDER, F, {0, 30, 100}, {}},
    {PARAM_CREASE_SWELL, F, {7, 2.2, 7}, {}},
    {PARAM_CREASE_EVENNESS, F, {0, 80, 0}, {}},
    {PARAM_SAWTOOTH, F, {0, 100, 0}, {}},
    {PARAM_SAW_PITCH, F, {3, 4.2, 3}, {}},
    {PARAM_SAW_COVERAGE, F, {100, 65, 100}, {}},
    {PARAM_CORNER_FOLD, F, {50, 70, 80}, {}},
    {PARAM_CORNER_FOLD_WIDTH, F, {20, 6, 8}, {}},
    {PARAM_CORNER_SHEAR, F, {31.7, 100, 100}, {}},
    {PARAM_CORNER_FOLD_COUNT, Write::Integer, {6, 3, 5}, {}},
    {PARAM_CORNER_TUCK_LENGTH, F, {130.3, 120, 120}, {}},
    {PARAM_CORNER_FILLET, F, {10.6, 12, 12}, {}},
};
// Keeps the table in step with the count of 66 the tests use.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 66, "66 writes");

// A linear search of kRows for the parameter index.
bool written(int index) {
    return std::any_of(std::begin(kRows), std::end(kRows),
                       [&](const PresetRow& r) { return r.index == index; });
}

// The value a row's parameter holds after material m (1 to 3). Paper /
// Crepe restores the declared defaults, so its float values are the
// single-precision numbers the sliders declare.
void expectRowValue(const PresetRow& row, int m, const PF_ParamDef& def) {
    SCOPED_TRACE(row.index);
    const double v = row.value[m - 1];
    switch (row.kind) {
        case Write::Float:
            // For Paper the expected value is rounded through float, since the declared default is
            // a single-precision number; for example 0.6 as a float is not the double 0.6.
            EXPECT_EQ(def.u.fs_d.value, m == kPaper ? double(float(v)) : v);
            break;
        case Write::Integer:
            // Integer and popup values are compared after truncation to A_long.
            EXPECT_EQ(def.u.sd.value, A_long(v));
            break;
        case Write::Popup:
            EXPECT_EQ(def.u.pd.value, A_long(v));
            break;
        case Write::Color: {
            const Rgb& c = row.rgb[m - 1];
            // Every colour write is expected with full alpha.
            EXPECT_EQ(def.u.cd.value.alpha, 255);
            EXPECT_EQ(def.u.cd.value.red, c.red);
            EXPECT_EQ(def.u.cd.value.green, c.green);
            EXPECT_EQ(def.u.cd.value.blue, c.blue);
            break;
        }
    }
}

class PresetsTest : public gluvane_test::ParamHostTest {};

// Each material in turn, Paper / Crepe last so that it follows edits:
// the 66 values, their redraws in order, their flags, and nothing else.
TEST_F(PresetsTest, EachMaterialWritesItsValuesAndNothingElse) {
    // Paper / Crepe runs last, so it must overwrite values that Plastic and Duct left behind.
    for (int m : {kPlastic, kDuct, kPaper}) {
        SCOPED_TRACE(m);
        // The user's edits of written and unwritten parameters before.
        param(PARAM_CARRIER_ROUGHNESS).u.fs_d.value = 333.0;
        param(PARAM_FIBER_CLUMPING).u.fs_d.value = 12.5;
        // The popup value is placed in the parameter array before the command is sent, as the host
        // does when a user picks it.
        param(PARAM_MATERIAL).u.pd.value = m;
        const std::vector<PF_ParamDef> before = snapshot(host());
        const std::size_t redrawsBefore = host().paramUIUpdates().size();

        PF_OutData out = filledOutData();
        ASSERT_EQ(host().choosePopup(PARAM_MATERIAL, m, out), PF_Err_NONE);
        PF_OutData expectedOut = filledOutData();
        // The only change to the output is these two flags on top of the filled data.
        expectedOut.out_flags |= PF_OutFlag_REFRESH_UI | PF_OutFlag_FORCE_RERENDER;
        EXPECT_TRUE(sameBytes(out, expectedOut));

        // The host took exactly the 66 values the plug-in marked changed.
        std::vector<PF_ParamIndex> taken = host().takenValues();
        std::vector<PF_ParamIndex> expectedTaken;
        for (const PresetRow& r : kRows)
            expectedTaken.push_back(r.index);
        std::sort(expectedTaken.begin(), expectedTaken.end());
        EXPECT_EQ(taken, expectedTaken);

        const std::vector<host::ParamUIUpdate> redraws = host().paramUIUpdates();
        // Redraws pile up across materials, so only the 66 added by this command are checked.
        ASSERT_EQ(redraws.size() - redrawsBefore, 66u);
        for (std::size_t k = 0; k < 66; ++k) {
            const PresetRow& row = kRows[k];
            const PF_ParamDef& now = param(row.index);
            const PF_ParamDef& was = before[static_cast<std::size_t>(row.index)];
            expectRowValue(row, m, now);
            // Redrawn in order, from the record with the value in it.
            const host::ParamUIUpdate& u = redraws[redrawsBefore + k];
            EXPECT_EQ(u.index, row.index);
            EXPECT_TRUE(u.ownRecord);
            EXPECT_EQ(u.def.uu.change_flags, PF_ChangeFlag_CHANGED_VALUE);
            expectRowValue(row, m, u.def);
            // Sliders twirl shut; popups and colours keep their flags.
            const bool slider = row.kind == Write::Float || row.kind == Write::Integer;
            // Slider rows gain COLLAPSE_TWIRLY on top of their earlier flags; popup and colour
            // rows keep their flags unchanged.
            EXPECT_EQ(now.flags, was.flags | (slider ? PF_ParamFlag_COLLAPSE_TWIRLY : 0));
            EXPECT_EQ(now.ui_flags, was.ui_flags);
        }
        // Every parameter outside kRows, including the material popup itself, must be untouched.
        for (int i = 0; i < PARAM_COUNT; ++i) {
            if (!written(i)) {
                EXPECT_TRUE(sameParam(param(i), before[static_cast<std::size_t>(i)]))
                    << "parameter " << i << " changed";
            }
        }
        EXPECT_EQ(param(PARAM_FIBER_CLUMPING).u.fs_d.value, 12.5);
    }
    // Checked once, after all three materials have been chosen.
    expectSuitesBalanced(host());
}

// Paper / Crepe after another material leaves the 66 values bit for bit as a
// fresh effect declares them, and the Part's Paper column is that default.
TEST_F(PresetsTest, PaperAfterAnotherMaterialRestoresTheDeclaredDefaults) {
    // Taken before any material is chosen, so it holds the declared defaults.
    const std::vector<PF_ParamDef> fresh = snapshot(host());
    ASSERT_EQ(host().choosePopup(PARAM_MATERIAL, kDuct), PF_Err_NONE);
    ASSERT_EQ(host().choosePopup(PARAM_MATERIAL, kPaper), PF_Err_NONE);
    for (const PresetRow& row : kRows) {
        SCOPED_TRACE(row.index);
        const PF_ParamDef& now = param(row.index);
        const PF_ParamDef& declared = fresh[static_cast<std::size_t>(row.index)];
        // The whole value union is compared byte for byte, not just the field the row's kind
        // reads.
        EXPECT_EQ(std::memcmp(&now.u, &declared.u, sizeof(now.u)), 0);
        // Also confirms that the table's Paper column matches the declared defaults.
        expectRowValue(row, kPaper, declared);
    }
}

TEST_F(PresetsTest, OtherParametersAndMaterialsOutOfRangeDoNothing) {
    struct Case {
        PF_ParamIndex index;
        A_long material;
    };
    // Material values outside 1 to 3, and changes to any parameter other than the material popup,
    // must each leave everything as it was.
    const Case cases[] = {{PARAM_MATERIAL, 0},
                          {PARAM_MATERIAL, 4},
                          {PARAM_MATERIAL, -1},
                          {PARAM_MATERIAL, INT_MIN},
                          {PARAM_MATERIAL, INT_MAX},
                          {PARAM_INPUT, 2},
                          {PARAM_WIDTH, 2},
                          {PARAM_FIBERS, 2},
                          {PARAM_ARTWORK_LAYER, 2},
                          {PARAM_GROUP_ANIMATION_END, 2},
                          {PARAM_COUNT, 2},
                          {-1, 2},
                          {1000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.index << " with material " << c.material);
        param(PARAM_MATERIAL).u.pd.value = c.material;
        const std::vector<PF_ParamDef> before = snapshot(host());
        // Cleared so that requested() shows only the suites this one command asks for.
        host().suites().resetCounts();
        PF_OutData out = filledOutData();
        EXPECT_EQ(host().userChangedParam(c.index, out), PF_Err_NONE);
        EXPECT_TRUE(sameBytes(out, filledOutData()));
        EXPECT_TRUE(host().takenValues().empty());
        EXPECT_TRUE(host().paramUIUpdates().empty());
        EXPECT_TRUE(host().suites().requested().empty());
        for (int i = 0; i < PARAM_COUNT; ++i)
            EXPECT_TRUE(sameParam(param(i), before[static_cast<std::size_t>(i)])) << i;
    }

    // A host that sends no extra record gets an internal error, not a crash.
    PF_OutData out = filledOutData();
    // With no extra record the command answers PF_Err_INTERNAL and leaves the output as it was
    // filled.
    EXPECT_EQ(host().send(PF_Cmd_USER_CHANGED_PARAM, out, nullptr), PF_Err_INTERNAL);
    EXPECT_TRUE(sameBytes(out, filledOutData()));
}

// Without "PF Param Utils Suite" the first write is made and marked, then the
// command fails with 516; with a failing redraw every write is made.
TEST_F(PresetsTest, MissingSuiteStopsAfterTheFirstWriteAndFailingRedrawsDoNot) {
    host().suites().withdraw("PF Param Utils Suite", 3);
    PF_OutData out = filledOutData();
    // The first write, carrier roughness, is made and marked before the missing suite stops the
    // command with 516.
    EXPECT_EQ(host().choosePopup(PARAM_MATERIAL, kPlastic, out), 516);
    EXPECT_TRUE(sameBytes(out, filledOutData()));
    EXPECT_EQ(host().takenValues(), std::vector<PF_ParamIndex>{PARAM_CARRIER_ROUGHNESS});
    // 10 is Plastic's carrier roughness value, so the first write took effect.
    EXPECT_EQ(param(PARAM_CARRIER_ROUGHNESS).u.fs_d.value, 10.0);
    EXPECT_TRUE(param(PARAM_CARRIER_ROUGHNESS).flags & PF_ParamFlag_COLLAPSE_TWIRLY);
    // 115 is Paper's value for roughness scale, which is the declared default; the second write
    // was never made.
    EXPECT_EQ(param(PARAM_CARRIER_ROUGHNESS_SCALE).u.fs_d.value, 115.0);
    expectSuitesBalanced(host());

    // A new host, since the first one's suite stays withdrawn.
    auto fresh = gluvane_test::hostWithParams();
    ASSERT_TRUE(fresh);
    // Even with every redraw failing, the command succeeds, all 66 values are taken and all 66
    // redraws are recorded.
    fresh->faults().updateParamUIError = 7;
    ASSERT_EQ(fresh->choosePopup(PARAM_MATERIAL, kPlastic, out), PF_Err_NONE);
    EXPECT_EQ(fresh->takenValues().size(), 66u);
    EXPECT_EQ(fresh->paramUIUpdates().size(), 66u);
    for (const PresetRow& row : kRows)
        expectRowValue(row, kPlastic, fresh->params()[std::size_t(row.index)]);
}

}  // namespace
