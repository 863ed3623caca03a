// Tests of the parameter set as the host receives it.
#include "Gluvane/Gluvane_Strings.h"
#include "Gluvane/Params.h"
#include "HostFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace gluvane;

namespace {

// The parameter list, one row per parameter in the order of the host's
// parameter array: kind|"name" (string id)|default|valid range|slider
// range|decimals|marks. Marks: C start collapsed, S supervise, H invisible,
// % percent display.
struct ExpectedRow {
    // The test requires identifier and index to be equal. The separate index column makes any
    // drift between the enum and the table show up as a failure.
    ParamIndex identifier;
    int index;
    const char* cells;
};

// 161 rows. Row k describes slot k + 1 of the host's array, because slot 0 holds the input layer,
// which the plug-in does not declare.
const ExpectedRow kExpected[] = {
    {PARAM_GROUP_BASIC_SETTINGS_START, 1, "group start|\"Basic Settings\" (3)|||||"},
    {PARAM_WIDTH, 2, "float|\"Width\" (4)|200|0.1..10000|1..400|1|C"},
    {PARAM_MATERIAL, 3, "popup|\"Material\" (5)|1|1..3|||S"},
    {PARAM_RANDOM_SEED, 4, "integer|\"Random Seed\" (6)|0|0..10000|0..100||"},
    {PARAM_MASTER_SCALE, 5, "float|\"Master Scale\" (7)|100|1..2000|10..400|1|C%"},
    {PARAM_LIGHT_ANGLE, 6, "angle|\"Light Angle\" (80)|135 degrees||||"},
    {PARAM_DEBUG_VIEW, 7, "popup|\"Debug View\" (8)|1|1..5|||H"},
    {PARAM_GROUP_BASIC_SETTINGS_END, 8, "group end||||||"},
    {PARAM_GROUP_MATERIAL_AND_SHAPE_START, 9, "group start|\"Material & Shape\" (118)|||||C"},
    {PARAM_GROUP_SURFACE_START, 10, "group start|\"Surface\" (52)|||||"},
    {PARAM_TAPE_COLOR, 11, "colour|\"Tape Color\" (53)|234, 229, 218||||"},
    {PARAM_SHEEN_AMOUNT, 12, "float|\"Sheen Amount\" (54)|0|0..300|0..150|1|C%"},
    {PARAM_TRANSLUCENCY, 13, "float|\"Translucency\" (56)|10|0..100|0..100|1|C%"},
    {PARAM_EDGE_LIGHT, 14, "float|\"Edge Light\" (63)|45|0..200|0..150|1|C%"},
    {PARAM_SHEEN_WIDTH, 15, "float|\"Sheen Width\" (55)|45|0..100|0..100|1|CH%"},
    {PARAM_BROAD_SHEEN, 16, "float|\"Broad Sheen\" (102)|0|0..100|0..100|1|CH%"},
    {PARAM_SHEEN_HARDNESS, 17, "float|\"Sheen Hardness\" (103)|42|4..400|10..200|0|CH"},
    {PARAM_SLOPE_SHADING, 18, "float|\"Slope Shading\" (104)|22|0..100|0..100|1|CH%"},
    {PARAM_EDGE_LIGHT_WIDTH, 19, "float|\"Edge Light Width\" (64)|2|0.2..50|0.5..12|1|H"},
    {PARAM_EDGE_LIGHT_ON_TEARS, 20, "float|\"Edge Light On Tears\" (65)|20|0..100|0..100|1|CH%"},
    {PARAM_EDGE_LIGHT_WRAP, 21, "float|\"Edge Light Wrap\" (105)|100|0..100|0..100|1|CH%"},
    {PARAM_CUT_LIP, 22, "float|\"Cut Lip\" (106)|0|0..400|0..300|1|CH%"},
    {PARAM_CUT_LIP_WIDTH, 23, "float|\"Cut Lip Width\" (107)|4|0.5..60|1..20|1|CH"},
    {PARAM_GROUP_SURFACE_END, 24, "group end||||||"},
    {PARAM_GROUP_EDGES_START, 25, "group start|\"Edges\" (26)|||||C"},
    {PARAM_GROUP_CARRIER_EDGE_START, 26, "group start|\"Carrier Edge\" (27)|||||"},
    {PARAM_CARRIER_ROUGHNESS, 27, "float|\"Roughness\" (28)|50|0..500|0..100|1|"},
    {PARAM_CARRIER_ROUGHNESS_SCALE, 28, "float|\"Roughness Scale\" (29)|115|1..4000|5..400|1|"},
    {PARAM_SAWTOOTH, 29, "float|\"Sawtooth\" (115)|0|0..100|0..100|1|CH%"},
    {PARAM_CARRIER_JAGGEDNESS, 30, "float|\"Jaggedness\" (30)|60|0..100|0..100|1|CH%"},
    {PARAM_CARRIER_NOTCH_DEPTH, 31, "float|\"Notch Depth\" (31)|35|0..100|0..100|1|CH%"},
    {PARAM_CARRIER_EXPANSION, 32, "float|\"Expansion\" (32)|0|-500..500|-40..40|1|H"},
    {PARAM_TEAR_ANGULARITY, 33, "float|\"Tear Angularity\" (95)|0|0..100|0..100|1|CH%"},
    {PARAM_SAW_PITCH, 34, "float|\"Saw Pitch\" (116)|3|0.5..40|1..20|1|CH%"},
    {PARAM_SAW_COVERAGE, 35, "float|\"Saw Coverage\" (117)|100|0..100|0..100|1|CH%"},
    {PARAM_CARRIER_SIDE_ROUGHNESS, 36, "float|\"Roughness\" (41)|2|0..200|0..20|1|H"},
    {PARAM_CARRIER_SIDE_ROUGHNESS_SCALE, 37,
     "float|\"Roughness Scale\" (42)|180|1..4000|10..800|1|H"},
    {PARAM_GROUP_CARRIER_EDGE_END, 38, "group end||||||"},
    {PARAM_GROUP_ADHESIVE_EDGE_START, 39, "group start|\"Adhesive Edge\" (33)|||||C"},
    {PARAM_ADHESIVE_EXPANSION, 40, "float|\"Expansion\" (38)|0|-100..500|0..30|1|H"},
    {PARAM_ADHESIVE_OPACITY, 41, "float|\"Opacity\" (39)|91|0..100|0..100|1|C%"},
    {PARAM_ADHESIVE_COLOR, 42, "colour|\"Color\" (40)|238, 228, 205||||"},
    {PARAM_ADHESIVE_ROUGHNESS, 43, "float|\"Roughness\" (34)|15|0..500|0..100|1|"},
    {PARAM_ADHESIVE_ROUGHNESS_SCALE, 44, "float|\"Roughness Scale\" (35)|30|1..2000|5..400|1|"},
    {PARAM_ADHESIVE_JAGGEDNESS, 45, "float|\"Jaggedness\" (36)|100|0..100|0..100|1|CH%"},
    {PARAM_ADHESIVE_NOTCH_DEPTH, 46, "float|\"Notch Depth\" (37)|10|0..100|0..100|1|CH%"},
    {PARAM_GROUP_ADHESIVE_EDGE_END, 47, "group end||||||"},
    {PARAM_GROUP_EDGES_END, 48, "group end||||||"},
    {PARAM_GROUP_FIBERS_START, 49, "group start|\"Fibers\" (43)|||||C"},
    {PARAM_FIBERS, 50, "popup|\"Fibers\" (44)|3|1..3|||"},
    {PARAM_FIBER_DENSITY, 51, "float|\"Density\" (45)|40|0..100|0..100|1|C%"},
    {PARAM_FIBER_CLUMPING, 52, "float|\"Clumping\" (136)|45|0..100|0..100|1|C%"},
    {PARAM_FIBER_CLUMP_SCALE, 53, "float|\"Clump Scale\" (137)|22|1..200|2..60|1|CH"},
    {PARAM_FIBER_LENGTH, 54, "float|\"Length\" (46)|14|0..20|0..20|1|"},
    {PARAM_FIBER_OPACITY, 55, "float|\"Opacity\" (49)|75|0..100|0..100|1|CH%"},
    {PARAM_FIBER_COLOR, 56, "colour|\"Fiber Color\" (50)|245, 232, 205||||"},
    {PARAM_FIBER_THICKNESS, 57, "float|\"Thickness\" (47)|1.6|0.05..100|0.1..8|1|H"},
    {PARAM_FIBER_SOFTNESS, 58, "float|\"Softness\" (48)|40|0..100|0..100|1|CH%"},
    {PARAM_FIBER_SPREAD, 59, "float|\"Spread\" (89)|55|0..300|0..150|1|CH%"},
    {PARAM_FIBER_CURL, 60, "float|\"Curl\" (90)|45|0..300|0..150|1|CH%"},
    {PARAM_FIBER_SHADOW, 61, "float|\"Fiber Shadow\" (51)|25|0..100|0..100|1|CH%"},
    {PARAM_GROUP_FIBERS_END, 62, "group end||||||"},
    {PARAM_GROUP_FOLDS_START, 63, "group start|\"Folds\" (88)|||||C"},
    {PARAM_WRINKLES, 64, "float|\"Wrinkles\" (59)|70|0..300|0..100|1|C%"},
    {PARAM_WRINKLE_SCALE, 65, "float|\"Wrinkle Scale\" (60)|90|1..400|5..250|1|C%"},
    {PARAM_FOLD_COVERAGE, 66, "float|\"Fold Coverage\" (91)|70|0..100|0..100|1|CH%"},
    {PARAM_WRINKLE_DETAIL, 67, "float|\"Wrinkle Detail\" (61)|70|0..200|0..100|1|CH%"},
    {PARAM_WRINKLE_DETAIL_SCALE, 68, "float|\"Wrinkle Detail Scale\" (62)|35|1..200|5..100|1|CH%"},
    {PARAM_FOLD_SHARPNESS, 69, "float|\"Fold Sharpness\" (97)|8|0..100|0..100|1|CH%"},
    {PARAM_FOLD_SIZE_VARIATION, 70, "float|\"Fold Size Variation\" (96)|0|0..100|0..100|1|CH%"},
    {PARAM_DOUBLE_CREASE, 71, "float|\"Double Crease\" (108)|0|0..100|0..100|1|CH%"},
    {PARAM_CREASE_WANDER, 72, "float|\"Crease Wander\" (109)|0|0..300|0..200|1|C%"},
    {PARAM_CREASE_SWELL, 73, "float|\"Crease Swell\" (110)|7|0.5..20|1..12|1|CH"},
    {PARAM_CREASE_EVENNESS, 74, "float|\"Crease Evenness\" (111)|0|0..100|0..100|1|CH%"},
    {PARAM_GROUP_CORNERS_START, 75, "group start|\"Corners\" (143)|||||C"},
    {PARAM_CORNER_SHEAR, 76, "float|\"Corner Shear\" (144)|31.7|0..100|0..100|1|C%"},
    {PARAM_CORNER_FOLD, 77, "float|\"Corner Fold\" (112)|50|0..300|0..200|1|C%"},
    {PARAM_CORNER_FOLD_WIDTH, 78, "float|\"Corner Fold Width\" (113)|20|1..100|2..40|1|C%"},
    {PARAM_CORNER_FOLD_COUNT, 79, "integer|\"Corner Folds\" (114)|6|1..7|1..7||"},
    {PARAM_CORNER_FOLD_AT_SEAM, 80, "float|\"Corner Fold At Seam\" (145)|10|0..100|0..100|1|CH%"},
    {PARAM_CORNER_TUCK_LENGTH, 81, "float|\"Corner Tuck Length\" (146)|130.3|0..1000|0..400|1|C%"},
    {PARAM_CORNER_FILLET, 82, "float|\"Corner Fillet\" (148)|10.6|0..100|0..40|1|C%"},
    {PARAM_CORNER_RADIUS, 83, "float|\"Corner Radius\" (147)|0|0..100|0..100|1|CH%"},
    {PARAM_GROUP_CORNERS_END, 84, "group end||||||"},
    {PARAM_GROUP_FOLDS_END, 85, "group end||||||"},
    {PARAM_GROUP_MATERIAL_AND_SHAPE_END, 86, "group end||||||"},
    {PARAM_GROUP_TEXTURE_START, 87, "group start|\"Texture\" (119)|||||C"},
    {PARAM_GRAIN_AMOUNT, 88, "float|\"Grain Amount\" (57)|50|0..100|0..100|1|C%"},
    {PARAM_GRAIN_SCALE, 89, "float|\"Grain Scale\" (58)|0.6|0.05..200|0.05..20|1|H"},
    {PARAM_GRAIN_COLOR, 90, "colour|\"Grain Color\" (135)|203, 201, 196||||"},
    {PARAM_WEAVE_AMOUNT, 91, "float|\"Weave Amount\" (92)|65|0..100|0..100|1|C%"},
    {PARAM_WEAVE_SCALE, 92, "float|\"Weave Scale\" (93)|40|8..120|12..90|0|CH"},
    {PARAM_EMBOSS_PATTERN, 93, "float|\"Emboss Pattern\" (94)|100|0..200|0..200|1|CH%"},
    {PARAM_AIR_BUBBLES, 94, "float|\"Air Bubbles\" (98)|0|0..200|0..150|1|CH%"},
    {PARAM_SPECKS, 95, "float|\"Specks\" (99)|0|0..200|0..150|1|CH%"},
    {PARAM_LINT, 96, "float|\"Lint\" (100)|0|0..200|0..150|1|CH%"},
    {PARAM_ADHESIVE_SMEAR, 97, "float|\"Adhesive Smear\" (101)|0|0..100|0..100|1|CH%"},
    {PARAM_DIRT, 98, "float|\"Dirt\" (83)|35|0..100|0..100|1|C%"},
    {PARAM_DIRT_COLOR, 99, "colour|\"Dirt Color\" (87)|189, 171, 146||||"},
    {PARAM_DIRT_SIZE, 100, "float|\"Dirt Size\" (84)|6|0.1..500|0.5..60|1|H"},
    {PARAM_DIRT_OPACITY, 101, "float|\"Dirt Opacity\" (85)|50|0..100|0..100|1|CH%"},
    {PARAM_DIRT_SEED, 102, "integer|\"Dirt Seed\" (86)|1|0..10000|0..100||H"},
    {PARAM_SCUFF, 103, "float|\"Scuff\" (138)|50|0..100|0..100|1|C%"},
    {PARAM_SCUFF_SIZE, 104, "float|\"Scuff Size\" (139)|25|0.1..500|0.5..60|1|H"},
    {PARAM_SCUFF_OPACITY, 105, "float|\"Scuff Opacity\" (140)|35|0..100|0..100|1|CH%"},
    {PARAM_SCUFF_SEED, 106, "integer|\"Scuff Seed\" (141)|2|0..10000|0..100||H"},
    {PARAM_SCUFF_COLOR, 107, "colour|\"Scuff Color\" (142)|255, 255, 255||||H"},
    {PARAM_GROUP_TEXTURE_END, 108, "group end||||||"},
    {PARAM_GROUP_LIGHT_AND_SHADOW_START, 109, "group start|\"Light & Shadow\" (77)|||||CH"},
    {PARAM_SHADOW_AMOUNT, 110, "float|\"Shadow Amount\" (78)|0|0..100|0..100|1|CH%"},
    {PARAM_SHADOW_WIDTH, 111, "float|\"Shadow Width\" (79)|5|0..200|0..40|1|H"},
    {PARAM_CONTENT_SHADOW_AMOUNT, 112,
     "float|\"Content Shadow Amount\" (81)|0|0..100|0..100|1|CH%"},
    {PARAM_CONTENT_SHADOW_WIDTH, 113, "float|\"Content Shadow Width\" (82)|3|0..200|0..40|1|H"},
    {PARAM_GROUP_LIGHT_AND_SHADOW_END, 114, "group end||||||"},
    {PARAM_GROUP_PIECES_START, 115, "group start|\"Pieces\" (16)|||||C"},
    {PARAM_SPLIT, 116, "popup|\"Split\" (17)|1|1..3|||"},
    {PARAM_PIECE_COUNT, 117, "integer|\"Pieces\" (19)|1|1..60|1..20||"},
    {PARAM_PIECE_SPACING, 118, "float|\"Piece Spacing\" (21)|-70|-500..1000|-200..200|1|"},
    {PARAM_CORNER_ANGLE, 119, "float|\"Corner Angle\" (18)|25|1..179|5..90|1|H"},
    {PARAM_PIECE_LENGTH_VARIANCE, 120, "float|\"Length Variance\" (20)|35|0..100|0..100|1|CH%"},
    {PARAM_PIECE_SLOPPINESS, 121, "float|\"Piece Sloppiness\" (23)|40|0..100|0..100|2|H"},
    {PARAM_PIECE_OFFSET_JITTER, 122, "float|\"Offset Jitter\" (24)|3|0..200|0..30|1|H"},
    {PARAM_JOINT_ROUGHNESS, 123, "float|\"Joint Roughness\" (25)|30|0..100|0..100|1|CH%"},
    {PARAM_GROUP_PIECE_COLORS_START, 124, "group start|\"Piece Colors\" (120)|||||C"},
    {PARAM_COLORED_PIECES, 125, "checkbox|\"Colored Pieces\" (121)|off||||"},
    {PARAM_PIECE_COLOR_COUNT, 126, "integer|\"Colors\" (122)|3|1..10|1..10||"},
    {PARAM_PIECE_COLOR_INTERPOLATE, 127, "checkbox|\"Interpolate\" (123)|off||||"},
    {PARAM_PIECE_COLOR_1, 128, "colour|\"Color 1\" (124)|234, 229, 218||||"},
    {PARAM_GROUP_MORE_COLORS_START, 129, "group start|\"More Colors\" (125)|||||C"},
    {PARAM_PIECE_COLOR_2, 130, "colour|\"Color 2\" (126)|214, 178, 120||||"},
    {PARAM_PIECE_COLOR_3, 131, "colour|\"Color 3\" (127)|168, 171, 175||||"},
    {PARAM_PIECE_COLOR_4, 132, "colour|\"Color 4\" (128)|196, 205, 190||||"},
    {PARAM_PIECE_COLOR_5, 133, "colour|\"Color 5\" (129)|226, 197, 140||||"},
    {PARAM_PIECE_COLOR_6, 134, "colour|\"Color 6\" (130)|214, 168, 120||||"},
    {PARAM_PIECE_COLOR_7, 135, "colour|\"Color 7\" (131)|150, 158, 148||||"},
    {PARAM_PIECE_COLOR_8, 136, "colour|\"Color 8\" (132)|236, 226, 206||||"},
    {PARAM_PIECE_COLOR_9, 137, "colour|\"Color 9\" (133)|178, 146, 110||||"},
    {PARAM_PIECE_COLOR_10, 138, "colour|\"Color 10\" (134)|120, 128, 124||||"},
    {PARAM_GROUP_MORE_COLORS_END, 139, "group end||||||"},
    {PARAM_TONE_VARIATION, 140, "float|\"Tone Variation\" (22)|0|0..100|0..50|1|C%"},
    {PARAM_GROUP_PIECE_COLORS_END, 141, "group end||||||"},
    {PARAM_GROUP_PIECES_END, 142, "group end||||||"},
    {PARAM_GROUP_ARTWORK_START, 143, "group start|\"Artwork\" (66)|||||C"},
    {PARAM_ARTWORK_COMP, 144, "button|\"Artwork Comp\" (67)|label \"Create\" (68)||||S"},
    {PARAM_ARTWORK_LAYER, 145, "layer|\"Artwork Layer\" (69)|none||||"},
    {PARAM_ARTWORK_AMOUNT, 146, "float|\"Amount\" (70)|100|0..100|0..100|1|C%"},
    {PARAM_ARTWORK_BLEND_MODE, 147, "popup|\"Blend Mode\" (71)|1|1..5|||"},
    {PARAM_ARTWORK_SCALE, 148, "float|\"Scale\" (72)|100|1..2000|10..400|1|C%"},
    {PARAM_ARTWORK_OFFSET, 149, "float|\"Offset\" (73)|0|-100000..100000|-2000..2000|1|"},
    {PARAM_ARTWORK_OFFSET_PHASE, 150,
     "float|\"Offset Phase\" (74)|0|-100000..100000|-2000..2000|1|"},
    {PARAM_ARTWORK_ANGLE, 151, "angle|\"Angle\" (75)|0 degrees||||"},
    {PARAM_ARTWORK_FIT_TO_WIDTH, 152, "checkbox|\"Fit To Width\" (76)|off||||"},
    {PARAM_GROUP_ARTWORK_END, 153, "group end||||||"},
    {PARAM_GROUP_ANIMATION_START, 154, "group start|\"Animation\" (9)|||||C"},
    {PARAM_PEEL_START, 155, "float|\"Peel Start\" (10)|0|0..100|0..100|1|C%"},
    {PARAM_PEEL_END, 156, "float|\"Peel End\" (11)|100|0..100|0..100|1|C%"},
    {PARAM_PEEL_MODE, 157, "popup|\"Peel Mode\" (12)|1|1..2|||H"},
    {PARAM_HOLD_FRAMES, 158, "integer|\"Hold Frames\" (13)|1|1..24|1..12||H"},
    {PARAM_WOBBLE, 159, "float|\"Wobble\" (14)|0|0..500|0..40|1|"},
    {PARAM_WOBBLE_RATE, 160, "float|\"Wobble Rate\" (15)|6|0.1..60|0.5..24|1|H"},
    {PARAM_GROUP_ANIMATION_END, 161, "group end||||||"},
};

// Keyed by parameter index, with each popup's choices joined by '|'. CheckDefinition requires the
// number of choices to equal both the top of the row's valid range and num_choices.
const std::map<int, std::string> kChoices = {
    {PARAM_MATERIAL, "Paper / Crepe|Plastic|Duct / Gaffer"},
    {PARAM_DEBUG_VIEW, "Off|Height Field|Pieces|(s,d) Field|Surface Normal"},
    {PARAM_FIBERS, "Off|At Carrier Edge|At Adhesive Edge"},
    {PARAM_SPLIT, "Off|At Path Points|Into Equal Pieces"},
    {PARAM_ARTWORK_BLEND_MODE, "Normal|Multiply|Screen|Overlay|Add"},
    {PARAM_PEEL_MODE, "Smooth|Snap To Pieces"},
};

// One row split into its cells
struct Row {
    // dephault follows the SDK's spelling for the default field. nameText and nameId are filled in
    // only for rows whose name cell holds a quoted text.
    std::string kind, name, dephault, valid, slider, decimals, marks;
    std::string nameText;
    int nameId = -1;
};

// Splits the cells on every '|', so empty cells survive. For example, "group end||||||" becomes
// "group end" followed by six empty strings.
Row ParseRow(const char* cells) {
    std::vector<std::string> parts(1);
    for (const char* c = cells; *c; ++c) {
        if (*c == '|') {
            parts.emplace_back();
        } else {
            parts.back() += *c;
        }
    }
    // A row with the wrong number of cells fails here. It is then padded or cut to seven, so the
    // indexing below stays in range.
    EXPECT_EQ(parts.size(), 7u) << cells;
    parts.resize(7);
    Row row{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6], "", -1};
    // "text" (id)
    const size_t open = row.name.find('"');
    const size_t close = row.name.rfind('"');
    if (open != std::string::npos && close > open) {
        row.nameText = row.name.substr(open + 1, close - open - 1);
        row.nameId = std::atoi(row.name.c_str() + row.name.find('(', close) + 1);
    }
    return row;
}

// The two ends of "min..max"
void ParseRange(const std::string& range, double& lo, double& hi) {
    // Splits at the first "..", so a leading minus stays with its number. For example, "-500..500"
    // gives -500 and 500. When there are no dots, the assertion returns early and lo and hi keep
    // the caller's values.
    const size_t dots = range.find("..");
    ASSERT_NE(dots, std::string::npos) << range;
    lo = std::atof(range.substr(0, dots).c_str());
    hi = std::atof(range.substr(dots + 2).c_str());
}

// True when the marks cell holds the given letter anywhere in it.
bool Has(const std::string& marks, char mark) {
    return marks.find(mark) != std::string::npos;
}

// Maps the kind cell to the SDK parameter type. An unknown kind fails the expectation and yields
// 0, which then makes the param_type check fail as well.
PF_ParamType KindOf(const std::string& kind) {
    static const std::map<std::string, PF_ParamType> kinds = {
        {"float", PF_Param_FLOAT_SLIDER},
        {"integer", PF_Param_SLIDER},
        {"popup", PF_Param_POPUP},
        {"colour", PF_Param_COLOR},
        {"checkbox", PF_Param_CHECKBOX},
        {"angle", PF_Param_ANGLE},
        {"button", PF_Param_BUTTON},
        {"layer", PF_Param_LAYER},
        {"group start", PF_Param_GROUP_START},
        {"group end", PF_Param_GROUP_END},
    };
    const auto it = kinds.find(kind);
    EXPECT_NE(it, kinds.end()) << kind;
    return it == kinds.end() ? 0 : it->second;
}

// True when every byte is zero. Used for strings that must be zero-filled and for unions that must
// not be touched.
bool AllZero(const void* bytes, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        if (p[i] != 0) {
            return false;
        }
    }
    return true;
}

// Compares one definition with its row, field for field
void CheckDefinition(const ExpectedRow& expected, const PF_ParamDef& def) {
    // The trace names the row's index and its raw cells, so any failure below points back to its
    // line in kExpected.
    const Row row = ParseRow(expected.cells);
    SCOPED_TRACE(testing::Message() << "index " << expected.index << ": " << expected.cells);

    EXPECT_EQ(static_cast<int>(expected.identifier), expected.index);
    // Each parameter's id is its index plus one. For example, Width at index 2 carries id 2 + 1 =
    // 3.
    EXPECT_EQ(def.uu.id, expected.index + 1);
    EXPECT_EQ(def.param_type, KindOf(row.kind));
    EXPECT_EQ(def.ui_width, 0);
    EXPECT_EQ(def.ui_height, 0);

    // Name: the string table's text under the row's id, zero-filled after it
    if (row.kind == "group end") {
        EXPECT_EQ(row.nameId, -1);
        EXPECT_TRUE(AllZero(def.name, sizeof(def.name)));
    } else {
        // Checks the table entry and the declared name against the same text. This ties the id in
        // the row to the string the plug-in copied.
        EXPECT_STREQ(GetStringPtr(row.nameId), row.nameText.c_str());
        EXPECT_STREQ(def.name, row.nameText.c_str());
        // The terminator must fall inside the buffer, and every byte after the text must be zero,
        // not just the first one.
        const size_t length = strnlen(def.name, sizeof(def.name));
        ASSERT_LT(length, sizeof(def.name));
        EXPECT_TRUE(AllZero(def.name + length, sizeof(def.name) - length));
    }

    // Only the C and S marks map to parameter flags. Any other flag set on the definition makes
    // the exact comparison fail.
    const PF_ParamFlags flags = (Has(row.marks, 'C') ? PF_ParamFlag_START_COLLAPSED : 0) |
                                (Has(row.marks, 'S') ? PF_ParamFlag_SUPERVISE : 0);
    EXPECT_EQ(def.flags, flags);
    // ui_flags must be exactly PF_PUI_INVISIBLE or exactly 0, so no other interface bit may be set
    // at declaration.
    EXPECT_EQ(def.ui_flags, Has(row.marks, 'H') ? PF_PUI_INVISIBLE : 0);

    double validMin = 0, validMax = 0, sliderMin = 0, sliderMax = 0;
    if (row.kind == "float") {
        ParseRange(row.valid, validMin, validMax);
        ParseRange(row.slider, sliderMin, sliderMax);
        const PF_FloatSliderDef& fs = def.u.fs_d;
        // The default is parsed as a float and value is compared with that float widened to
        // double. For example, for "1.6", value must equal (double)1.6f, not 1.6.
        const float dephault = std::strtof(row.dephault.c_str(), nullptr);
        EXPECT_EQ(fs.dephault, dephault);
        EXPECT_EQ(fs.value, static_cast<double>(dephault));
        EXPECT_EQ(fs.valid_min, static_cast<float>(validMin));
        EXPECT_EQ(fs.valid_max, static_cast<float>(validMax));
        EXPECT_EQ(fs.slider_min, static_cast<float>(sliderMin));
        EXPECT_EQ(fs.slider_max, static_cast<float>(sliderMax));
        // The decimals cell is the slider's precision. An empty cell reads as 0.
        EXPECT_EQ(fs.precision, std::atoi(row.decimals.c_str()));
        // Only the % mark sets the percent display flag. Every other display flag must be off.
        EXPECT_EQ(fs.display_flags, Has(row.marks, '%') ? PF_ValueDisplayFlag_PERCENT : 0);
        // The remaining float-slider fields must stay at zero.
        EXPECT_EQ(fs.phase, 0.0);
        EXPECT_TRUE(AllZero(fs.value_desc, sizeof(fs.value_desc)));
        EXPECT_EQ(fs.fs_flags, 0);
        EXPECT_EQ(fs.curve_tolerance, 0.0f);
        EXPECT_EQ(fs.use_exponent, 0);
        EXPECT_EQ(fs.exponent, 0.0f);
    } else if (row.kind == "integer") {
        ParseRange(row.valid, validMin, validMax);
        ParseRange(row.slider, sliderMin, sliderMax);
        const PF_SliderDef& sd = def.u.sd;
        // Integer sliders hold both value and default as whole numbers. Their ranges go through
        // the same double parsing, then are cast to A_long.
        EXPECT_EQ(sd.value, std::atoi(row.dephault.c_str()));
        EXPECT_EQ(sd.dephault, std::atoi(row.dephault.c_str()));
        EXPECT_EQ(sd.valid_min, static_cast<A_long>(validMin));
        EXPECT_EQ(sd.valid_max, static_cast<A_long>(validMax));
        EXPECT_EQ(sd.slider_min, static_cast<A_long>(sliderMin));
        EXPECT_EQ(sd.slider_max, static_cast<A_long>(sliderMax));
        EXPECT_TRUE(AllZero(sd.value_str, sizeof(sd.value_str)));
        EXPECT_TRUE(AllZero(sd.value_desc, sizeof(sd.value_desc)));
    } else if (row.kind == "popup") {
        // A popup uses only the top of its valid range, which is its number of choices. For
        // example, "1..5" means five choices. Its slider cell is empty.
        ParseRange(row.valid, validMin, validMax);
        const PF_PopupDef& pd = def.u.pd;
        EXPECT_EQ(pd.value, std::atoi(row.dephault.c_str()));
        EXPECT_EQ(pd.dephault, std::atoi(row.dephault.c_str()));
        EXPECT_EQ(pd.num_choices, static_cast<int>(validMax));
        ASSERT_NE(pd.u.namesptr, nullptr);
        const std::string choices = pd.u.namesptr;
        EXPECT_EQ(choices, kChoices.at(expected.index));
        // Counting the bars checks the choice string against num_choices. For example, "Off|At
        // Carrier Edge|At Adhesive Edge" has two bars, so 3 choices.
        EXPECT_EQ(std::count(choices.begin(), choices.end(), '|') + 1, pd.num_choices);
    } else if (row.kind == "colour") {
        int rgb[3] = {-1, -1, -1};
        // The default is read as three decimal channels. Both value and default must be fully
        // opaque with those channels.
        ASSERT_EQ(std::sscanf(row.dephault.c_str(), "%d, %d, %d", &rgb[0], &rgb[1], &rgb[2]), 3);
        for (const PF_Pixel& pixel : {def.u.cd.value, def.u.cd.dephault}) {
            EXPECT_EQ(pixel.alpha, 255);
            EXPECT_EQ(pixel.red, rgb[0]);
            EXPECT_EQ(pixel.green, rgb[1]);
            EXPECT_EQ(pixel.blue, rgb[2]);
        }
    } else if (row.kind == "checkbox") {
        // Checkboxes in the table are all off by default, and their label must be a non-null empty
        // string.
        EXPECT_EQ(row.dephault, "off");
        EXPECT_EQ(def.u.bd.value, 0);
        EXPECT_EQ(def.u.bd.dephault, 0);
        ASSERT_NE(def.u.bd.u.nameptr, nullptr);
        EXPECT_STREQ(def.u.bd.u.nameptr, "");
    } else if (row.kind == "angle") {
        // Angles are held in 16.16 fixed point. For example, 135 degrees becomes 135 * 65536 =
        // 8847360. Both range ends must be 0.
        const int degrees = std::atoi(row.dephault.c_str());
        EXPECT_EQ(def.u.ad.value, degrees * 65536);
        EXPECT_EQ(def.u.ad.dephault, degrees * 65536);
        EXPECT_EQ(def.u.ad.valid_min, 0);
        EXPECT_EQ(def.u.ad.valid_max, 0);
    } else if (row.kind == "button") {
        // The button starts at 0 and carries the label Create.
        EXPECT_EQ(def.u.button_d.value, 0);
        ASSERT_NE(def.u.button_d.u.namesptr, nullptr);
        EXPECT_STREQ(def.u.button_d.u.namesptr, "Create");
    } else if (row.kind == "layer") {
        EXPECT_EQ(def.u.ld.dephault, PF_LayerDefault_NONE);
    }
    // Group starts, group ends and the layer must leave the whole union zero. For the layer this
    // is checked on top of the default it compares above.
    if (row.kind == "group start" || row.kind == "group end" || row.kind == "layer") {
        EXPECT_TRUE(AllZero(&def.u, sizeof(def.u)));
    }
}

// Each setup refills the output record with the filled pattern and sets num_params to -7. A value
// of -7 afterwards therefore means the plug-in never wrote num_params.
class ParamsSetupTest : public gluvane_test::HostTest {
protected:
    // Sends parameter set-up; the output record's num_params starts at -7.
    PF_Err setup() {
        out = gluvane_test::filledOutData();
        out.num_params = -7;
        return host.send(PF_Cmd_PARAMS_SETUP, out);
    }

    PF_OutData out{};
};

TEST_F(ParamsSetupTest, DeclaresTheWholeParameterListInOrder) {
    // Holds the table to 161 rows, which is PARAM_COUNT minus the input slot at index 0.
    ASSERT_EQ(sizeof(kExpected) / sizeof(kExpected[0]), 161u);
    EXPECT_EQ(PARAM_INPUT, 0);
    EXPECT_EQ(PARAM_COUNT, 162);

    const PF_OutData before = gluvane_test::filledOutData();
    ASSERT_EQ(setup(), PF_Err_NONE);
    // num_params counts the input layer too: 161 declared plus 1 gives 162.
    EXPECT_EQ(out.num_params, 162);
    // Nothing else of the output record is written
    PF_OutData expectedOut = before;
    expectedOut.num_params = 162;
    // The filled pattern with only num_params changed must match byte for byte, so no other output
    // field was written.
    EXPECT_TRUE(gluvane_test::sameBytes(out, expectedOut));

    // Every declaration is made through add_param with PF_PARAM_INDEX_APPEND, so the order of the
    // calls is the order of the array.
    EXPECT_EQ(host.addParamCalls(), 161);
    EXPECT_EQ(host.addParamIndices(), std::vector<PF_ParamIndex>(161, PF_PARAM_INDEX_APPEND));
    ASSERT_EQ(host.params().size(), 162u);
    for (size_t i = 0; i < 161; ++i) {
        // The table's index column must count up from 1 without gaps, so row i is compared with
        // slot i + 1.
        EXPECT_EQ(kExpected[i].index, static_cast<int>(i) + 1);
        CheckDefinition(kExpected[i], host.params()[i + 1]);
    }

    // A second set-up declares the same list again
    ASSERT_EQ(setup(), PF_Err_NONE);
    EXPECT_EQ(host.addParamCalls(), 161);
    ASSERT_EQ(host.params().size(), 162u);
    for (size_t i = 0; i < 161; ++i) {
        CheckDefinition(kExpected[i], host.params()[i + 1]);
    }
}

TEST_F(ParamsSetupTest, GroupsFlagsAndNamesHangTogether) {
    ASSERT_EQ(setup(), PF_Err_NONE);
    ASSERT_EQ(host.params().size(), 162u);
    // defs leaves out the input slot, so defs[k] holds the parameter at index k + 1. This is why
    // the lookups below subtract one.
    const std::vector<PF_ParamDef> defs(host.params().begin() + 1, host.params().end());

    // Groups balance and never close below the top level
    int depth = 0;
    int maxDepth = 0;
    for (const PF_ParamDef& def : defs) {
        depth += def.param_type == PF_Param_GROUP_START;
        depth -= def.param_type == PF_Param_GROUP_END;
        ASSERT_GE(depth, 0) << "id " << def.uu.id;
        maxDepth = std::max(maxDepth, depth);
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(maxDepth, 3);

    // 66 invisible parameters; the "Light & Shadow" group end is not one.
    // Only the Material popup and the Create button are supervised.
    std::map<PF_ParamType, int> invisible;
    int supervised = 0;
    for (const PF_ParamDef& def : defs) {
        if (def.ui_flags & PF_PUI_INVISIBLE) {
            ++invisible[def.param_type];
        }
        if (def.flags & PF_ParamFlag_SUPERVISE) {
            ++supervised;
            // Ids are indices plus one, so subtracting one gives the parameter index.
            const int index = def.uu.id - 1;
            EXPECT_TRUE(index == PARAM_MATERIAL || index == PARAM_ARTWORK_COMP) << index;
        }
    }
    EXPECT_EQ(invisible[PF_Param_FLOAT_SLIDER], 59);
    EXPECT_EQ(invisible[PF_Param_SLIDER], 3);
    EXPECT_EQ(invisible[PF_Param_POPUP], 2);
    EXPECT_EQ(invisible[PF_Param_COLOR], 1);
    EXPECT_EQ(invisible[PF_Param_GROUP_START], 1);
    EXPECT_EQ(invisible[PF_Param_GROUP_END], 0);
    EXPECT_EQ(supervised, 2);
    // The group start is exactly invisible, while its matching end has no interface bits at all.
    EXPECT_EQ(defs[PARAM_GROUP_LIGHT_AND_SHADOW_START - 1].ui_flags, PF_PUI_INVISIBLE);
    EXPECT_EQ(defs[PARAM_GROUP_LIGHT_AND_SHADOW_END - 1].ui_flags, 0);

    // Every string id from 3 to 148 but the button label names exactly one
    // parameter: count the parameters carrying each entry's text.
    std::map<std::string, int> named;
    for (const PF_ParamDef& def : defs) {
        if (def.param_type != PF_Param_GROUP_END) {
            ++named[def.name];
        }
    }
    std::map<std::string, int> inTable;
    for (int id = 3; id <= 148; ++id) {
        if (id != STR_CREATE_BUTTON) {
            ++inTable[GetStringPtr(id)];
        }
    }
    EXPECT_EQ(named, inTable);
    // The button's label Create comes only from its own table id, and no parameter uses it as a
    // name.
    EXPECT_EQ(named.count("Create"), 0u);
}

// For each case, the host refuses the add_param call numbered failAt with the given code. The
// codes include a negative one and are taken as they are.
TEST_F(ParamsSetupTest, FirstRefusedParameterEndsSetup) {
    const struct {
        int failAt;
        PF_Err code;
    } cases[] = {{1, PF_Err_OUT_OF_MEMORY}, {2, 516}, {81, -1}, {160, 7}, {161, 12345}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAt);
        host.faults().failAddParamAt = c.failAt;
        host.faults().addParamError = c.code;
        // Set-up must hand back the host's code unchanged and stop at the refused call, with no
        // later add_param calls.
        EXPECT_EQ(setup(), c.code);
        EXPECT_EQ(host.addParamCalls(), c.failAt);
        // num_params stays at the -7 sentinel, so a refused set-up never reports a count.
        EXPECT_EQ(out.num_params, -7);
        // Everything before the refused one arrived as usual
        ASSERT_EQ(host.params().size(), static_cast<size_t>(c.failAt));
        for (int i = 1; i < c.failAt; ++i) {
            EXPECT_EQ(host.params()[i].uu.id, i + 1);
        }
    }
}

// The button's label is the string table's own entry, not a copy. The
// plug-in's table is out of reach of the host, so this one calls the
// function directly and compares against this module's table.
const char* g_buttonLabel = nullptr;

// Stands in for add_param. It keeps the label pointer of a button and accepts every definition.
PF_Err KeepButtonLabel(PF_ProgPtr, PF_ParamIndex, PF_ParamDefPtr def) {
    if (def->param_type == PF_Param_BUTTON) {
        g_buttonLabel = def->u.button_d.u.namesptr;
    }
    return PF_Err_NONE;
}

// Calls ParamsSetup directly with an input record whose only callback is add_param. The checks
// compare pointers, not texts, so the label must be the table's own storage for id 68.
TEST(ParamsSetupDirect, ButtonLabelIsTheTableEntry) {
    PF_InData in{};
    in.inter.add_param = KeepButtonLabel;
    PF_OutData out{};
    ASSERT_EQ(ParamsSetup(&in, &out, nullptr, nullptr), PF_Err_NONE);
    EXPECT_EQ(g_buttonLabel, GetStringPtr(STR_CREATE_BUTTON));
    EXPECT_EQ(g_buttonLabel, g_strs[68].text);
}

}  // namespace
