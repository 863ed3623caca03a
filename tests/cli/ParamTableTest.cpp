// Parameter names and values on the command line, by the definitions the
// plug-in gives the stand-in host at parameter set-up.
#include "Gluvane/Params.h"
#include "host/cli/RenderJob.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

using namespace host::cli;

namespace {

// The command's identifier table against the plug-in's own enumeration.
#define ID(name) \
    { gluvane::name, #name }
// Pairs each enumerator of the plug-in's parameter enumeration with its own spelling, which the ID
// macro makes by stringizing the name; the test below compares this table with the command's
// identifier table, so an enumerator added to one side without the other fails there.
const struct {
    int index;
    const char* name;
} kEnum[] = {
    ID(PARAM_INPUT),
    ID(PARAM_GROUP_BASIC_SETTINGS_START),
    ID(PARAM_WIDTH),
    ID(PARAM_MATERIAL),
    ID(PARAM_RANDOM_SEED),
    ID(PARAM_MASTER_SCALE),
    ID(PARAM_LIGHT_ANGLE),
    ID(PARAM_DEBUG_VIEW),
    ID(PARAM_GROUP_BASIC_SETTINGS_END),
    ID(PARAM_GROUP_MATERIAL_AND_SHAPE_START),
    ID(PARAM_GROUP_SURFACE_START),
    ID(PARAM_TAPE_COLOR),
    ID(PARAM_SHEEN_AMOUNT),
    ID(PARAM_TRANSLUCENCY),
    ID(PARAM_EDGE_LIGHT),
    ID(PARAM_SHEEN_WIDTH),
    ID(PARAM_BROAD_SHEEN),
    ID(PARAM_SHEEN_HARDNESS),
    ID(PARAM_SLOPE_SHADING),
    ID(PARAM_EDGE_LIGHT_WIDTH),
    ID(PARAM_EDGE_LIGHT_ON_TEARS),
    ID(PARAM_EDGE_LIGHT_WRAP),
    ID(PARAM_CUT_LIP),
    ID(PARAM_CUT_LIP_WIDTH),
    ID(PARAM_GROUP_SURFACE_END),
    ID(PARAM_GROUP_EDGES_START),
    ID(PARAM_GROUP_CARRIER_EDGE_START),
    ID(PARAM_CARRIER_ROUGHNESS),
    ID(PARAM_CARRIER_ROUGHNESS_SCALE),
    ID(PARAM_SAWTOOTH),
    ID(PARAM_CARRIER_JAGGEDNESS),
    ID(PARAM_CARRIER_NOTCH_DEPTH),
    ID(PARAM_CARRIER_EXPANSION),
    ID(PARAM_TEAR_ANGULARITY),
    ID(PARAM_SAW_PITCH),
    ID(PARAM_SAW_COVERAGE),
    ID(PARAM_CARRIER_SIDE_ROUGHNESS),
    ID(PARAM_CARRIER_SIDE_ROUGHNESS_SCALE),
    ID(PARAM_GROUP_CARRIER_EDGE_END),
    ID(PARAM_GROUP_ADHESIVE_EDGE_START),
    ID(PARAM_ADHESIVE_EXPANSION),
    ID(PARAM_ADHESIVE_OPACITY),
    ID(PARAM_ADHESIVE_COLOR),
    ID(PARAM_ADHESIVE_ROUGHNESS),
    ID(PARAM_ADHESIVE_ROUGHNESS_SCALE),
    ID(PARAM_ADHESIVE_JAGGEDNESS),
    ID(PARAM_ADHESIVE_NOTCH_DEPTH),
    ID(PARAM_GROUP_ADHESIVE_EDGE_END),
    ID(PARAM_GROUP_EDGES_END),
    ID(PARAM_GROUP_FIBERS_START),
    ID(PARAM_FIBERS),
    ID(PARAM_FIBER_DENSITY),
    ID(PARAM_FIBER_CLUMPING),
    ID(PARAM_FIBER_CLUMP_SCALE),
    ID(PARAM_FIBER_LENGTH),
    ID(PARAM_FIBER_OPACITY),
    ID(PARAM_FIBER_COLOR),
    ID(PARAM_FIBER_THICKNESS),
    ID(PARAM_FIBER_SOFTNESS),
    ID(PARAM_FIBER_SPREAD),
    ID(PARAM_FIBER_CURL),
    ID(PARAM_FIBER_SHADOW),
    ID(PARAM_GROUP_FIBERS_END),
    ID(PARAM_GROUP_FOLDS_START),
    ID(PARAM_WRINKLES),
    ID(PARAM_WRINKLE_SCALE),
    ID(PARAM_FOLD_COVERAGE),
    ID(PARAM_WRINKLE_DETAIL),
    ID(PARAM_WRINKLE_DETAIL_SCALE),
    ID(PARAM_FOLD_SHARPNESS),
    ID(PARAM_FOLD_SIZE_VARIATION),
    ID(PARAM_DOUBLE_CREASE),
    ID(PARAM_CREASE_WANDER),
    ID(PARAM_CREASE_SWELL),
    ID(PARAM_CREASE_EVENNESS),
    ID(PARAM_GROUP_CORNERS_START),
    ID(PARAM_CORNER_SHEAR),
    ID(PARAM_CORNER_FOLD),
    ID(PARAM_CORNER_FOLD_WIDTH),
    ID(PARAM_CORNER_FOLD_COUNT),
    ID(PARAM_CORNER_FOLD_AT_SEAM),
    ID(PARAM_CORNER_TUCK_LENGTH),
    ID(PARAM_CORNER_FILLET),
    ID(PARAM_CORNER_RADIUS),
    ID(PARAM_GROUP_CORNERS_END),
    ID(PARAM_GROUP_FOLDS_END),
    ID(PARAM_GROUP_MATERIAL_AND_SHAPE_END),
    ID(PARAM_GROUP_TEXTURE_START),
    ID(PARAM_GRAIN_AMOUNT),
    ID(PARAM_GRAIN_SCALE),
    ID(PARAM_GRAIN_COLOR),
    ID(PARAM_WEAVE_AMOUNT),
    ID(PARAM_WEAVE_SCALE),
    ID(PARAM_EMBOSS_PATTERN),
    ID(PARAM_AIR_BUBBLES),
    ID(PARAM_SPECKS),
    ID(PARAM_LINT),
    ID(PARAM_ADHESIVE_SMEAR),
    ID(PARAM_DIRT),
    ID(PARAM_DIRT_COLOR),
    ID(PARAM_DIRT_SIZE),
    ID(PARAM_DIRT_OPACITY),
    ID(PARAM_DIRT_SEED),
    ID(PARAM_SCUFF),
    ID(PARAM_SCUFF_SIZE),
    ID(PARAM_SCUFF_OPACITY),
    ID(PARAM_SCUFF_SEED),
    ID(PARAM_SCUFF_COLOR),
    ID(PARAM_GROUP_TEXTURE_END),
    ID(PARAM_GROUP_LIGHT_AND_SHADOW_START),
    ID(PARAM_SHADOW_AMOUNT),
    ID(PARAM_SHADOW_WIDTH),
    ID(PARAM_CONTENT_SHADOW_AMOUNT),
    ID(PARAM_CONTENT_SHADOW_WIDTH),
    ID(PARAM_GROUP_LIGHT_AND_SHADOW_END),
    ID(PARAM_GROUP_PIECES_START),
    ID(PARAM_SPLIT),
    ID(PARAM_PIECE_COUNT),
    ID(PARAM_PIECE_SPACING),
    ID(PARAM_CORNER_ANGLE),
    ID(PARAM_PIECE_LENGTH_VARIANCE),
    ID(PARAM_PIECE_SLOPPINESS),
    ID(PARAM_PIECE_OFFSET_JITTER),
    ID(PARAM_JOINT_ROUGHNESS),
    ID(PARAM_GROUP_PIECE_COLORS_START),
    ID(PARAM_COLORED_PIECES),
    ID(PARAM_PIECE_COLOR_COUNT),
    ID(PARAM_PIECE_COLOR_INTERPOLATE),
    ID(PARAM_PIECE_COLOR_1),
    ID(PARAM_GROUP_MORE_COLORS_START),
    ID(PARAM_PIECE_COLOR_2),
    ID(PARAM_PIECE_COLOR_3),
    ID(PARAM_PIECE_COLOR_4),
    ID(PARAM_PIECE_COLOR_5),
    ID(PARAM_PIECE_COLOR_6),
    ID(PARAM_PIECE_COLOR_7),
    ID(PARAM_PIECE_COLOR_8),
    ID(PARAM_PIECE_COLOR_9),
    ID(PARAM_PIECE_COLOR_10),
    ID(PARAM_GROUP_MORE_COLORS_END),
    ID(PARAM_TONE_VARIATION),
    ID(PARAM_GROUP_PIECE_COLORS_END),
    ID(PARAM_GROUP_PIECES_END),
    ID(PARAM_GROUP_ARTWORK_START),
    ID(PARAM_ARTWORK_COMP),
    ID(PARAM_ARTWORK_LAYER),
    ID(PARAM_ARTWORK_AMOUNT),
    ID(PARAM_ARTWORK_BLEND_MODE),
    ID(PARAM_ARTWORK_SCALE),
    ID(PARAM_ARTWORK_OFFSET),
    ID(PARAM_ARTWORK_OFFSET_PHASE),
    ID(PARAM_ARTWORK_ANGLE),
    ID(PARAM_ARTWORK_FIT_TO_WIDTH),
    ID(PARAM_GROUP_ARTWORK_END),
    ID(PARAM_GROUP_ANIMATION_START),
    ID(PARAM_PEEL_START),
    ID(PARAM_PEEL_END),
    ID(PARAM_PEEL_MODE),
    ID(PARAM_HOLD_FRAMES),
    ID(PARAM_WOBBLE),
    ID(PARAM_WOBBLE_RATE),
    ID(PARAM_GROUP_ANIMATION_END),
};
#undef ID

// Checks the identifier table in both directions: indexing kParamIdentifiers by an enumerator's
// value gives its spelled name, and paramIndexOf turns that name back into the same value.
TEST(ParamTable, IdentifiersMatchTheParamIndexEnum) {
    // The command's parameter count must equal the plug-in's at compile time, before any table is
    // consulted.
    static_assert(kParamCount == gluvane::PARAM_COUNT);
    // ASSERT stops the test when the table's length is wrong, so the loop never compares tables of
    // different lengths.
    ASSERT_EQ(sizeof(kEnum) / sizeof(kEnum[0]), std::size_t(kParamCount));
    for (const auto& e : kEnum) {
        // STREQ compares the text of the names, not their pointers.
        EXPECT_STREQ(kParamIdentifiers[e.index], e.name);
        EXPECT_EQ(paramIndexOf(e.name), e.index);
    }
    // A name that is no identifier answers -1 rather than throwing.
    EXPECT_EQ(paramIndexOf("PARAM_NOPE"), -1);
}

// Each test gets its own host loaded from the plug-in file; SetUp starts the plug-in so that
// host.params() holds the definitions it gave at parameter set-up, which the name lookup, value
// parsing and listing below all read.
class ParamNames : public ::testing::Test {
protected:
    void SetUp() override {
        // A Failure tests true only when starting failed; its message then explains why, and the
        // ASSERT ends the test before any lookup runs on an empty parameter list.
        const Failure f = StartPlugin(host);
        ASSERT_FALSE(f) << f.message;
    }
    // Built from the plug-in path as a member, so it exists before SetUp starts it.
    host::Host host{GLUVANE_PLUGIN_PATH};
};

// Looks up parameters by identifier without the PARAM_ prefix in any case, with hyphens for
// underscores, or by a display name that names one value parameter; when a group shares the
// display name, the value parameter is found, so "Pieces" gives PIECE_COUNT.
TEST_F(ParamNames, IdentifierInAnyCaseOrUniqueDisplayName) {
    const struct {
        const char* name;
        int index;
    } found[] = {
        {"width", gluvane::PARAM_WIDTH},
        {"WIDTH", gluvane::PARAM_WIDTH},
        {"PARAM_Width", gluvane::PARAM_WIDTH},
        {"carrier_roughness", gluvane::PARAM_CARRIER_ROUGHNESS},
        {"carrier-roughness", gluvane::PARAM_CARRIER_ROUGHNESS},
        {"Tape Color", gluvane::PARAM_TAPE_COLOR},
        {"light angle", gluvane::PARAM_LIGHT_ANGLE},
        // the groups of the same names hold no value
        {"Pieces", gluvane::PARAM_PIECE_COUNT},
        {"fibers", gluvane::PARAM_FIBERS},
        {"Corner Folds", gluvane::PARAM_CORNER_FOLD_COUNT},
    };
    // findParam answers the index into host.params(), which equals the enumerator's value.
    for (const auto& f : found)
        EXPECT_EQ(findParam(host.params(), f.name), f.index) << f.name;

    // Refused names: an ambiguous display name lists every candidate by its bare identifier, and
    // "input" is unknown although PARAM_INPUT exists; messages are matched as substrings, so
    // "expansion" checks only its list of candidates.
    const struct {
        const char* name;
        const char* message;
    } refused[] = {
        {"Roughness",
         "'Roughness' is ambiguous: it may be CARRIER_ROUGHNESS, CARRIER_SIDE_ROUGHNESS, "
         "ADHESIVE_ROUGHNESS"},
        {"opacity", "'opacity' is ambiguous: it may be ADHESIVE_OPACITY, FIBER_OPACITY"},
        {"expansion", "CARRIER_EXPANSION, ADHESIVE_EXPANSION"},
        {"wdith", "unknown parameter 'wdith'"},
        {"input", "unknown parameter 'input'"},
        {"", "unknown parameter ''"},
    };
    // A name that is found records a failure; an exception other than std::invalid_argument is not
    // caught and fails the test on its own.
    for (const auto& r : refused) {
        try {
            (void)findParam(host.params(), r.name);
            ADD_FAILURE() << "found '" << r.name << "'";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
    }
}

// Values are parsed by the kind and range in the host's definition of each parameter, so the
// limits checked here are the plug-in's, not the command's.
TEST_F(ParamNames, ValuesByKindWithinTheHostsRange) {
    // number carries the value for numeric, popup and checkbox kinds; red, green and blue carry a
    // colour and stay zero for every other kind, while a colour's number is expected to be zero.
    struct Accepted {
        int index;
        const char* text;
        double number;
        unsigned char red, green, blue;
    };
    // Popup values count from one by choice: "plastic" matches the second choice
    // case-insensitively and gives 2, and a bare "3" is taken as the number; "#FF8001" splits into
    // FF, 80 and 01, which is 255, 128 and 1.
    const Accepted accepted[] = {
        {gluvane::PARAM_WIDTH, "0.1", 0.1, 0, 0, 0},
        {gluvane::PARAM_WIDTH, "10000", 10000, 0, 0, 0},
        {gluvane::PARAM_PIECE_SPACING, "-500", -500, 0, 0, 0},
        {gluvane::PARAM_RANDOM_SEED, "10000", 10000, 0, 0, 0},
        {gluvane::PARAM_LIGHT_ANGLE, "-45.5", -45.5, 0, 0, 0},
        {gluvane::PARAM_LIGHT_ANGLE, "32766.5", 32766.5, 0, 0, 0},
        {gluvane::PARAM_MATERIAL, "plastic", 2, 0, 0, 0},
        {gluvane::PARAM_MATERIAL, "Duct / Gaffer", 3, 0, 0, 0},
        {gluvane::PARAM_DEBUG_VIEW, "5", 5, 0, 0, 0},
        {gluvane::PARAM_COLORED_PIECES, "on", 1, 0, 0, 0},
        {gluvane::PARAM_COLORED_PIECES, "OFF", 0, 0, 0, 0},
        {gluvane::PARAM_TAPE_COLOR, "#FF8001", 0, 255, 128, 1},
        {gluvane::PARAM_TAPE_COLOR, "0,128,255", 0, 0, 128, 255},
        // Blanks around a value, and around a colour's channels, for every kind
        {gluvane::PARAM_WIDTH, " 12.5\t", 12.5, 0, 0, 0},
        {gluvane::PARAM_RANDOM_SEED, " 7 ", 7, 0, 0, 0},
        {gluvane::PARAM_LIGHT_ANGLE, "\t-45.5 ", -45.5, 0, 0, 0},
        {gluvane::PARAM_MATERIAL, " plastic ", 2, 0, 0, 0},
        {gluvane::PARAM_MATERIAL, " 3", 3, 0, 0, 0},
        {gluvane::PARAM_COLORED_PIECES, "on ", 1, 0, 0, 0},
        {gluvane::PARAM_TAPE_COLOR, " #FF8001 ", 0, 255, 128, 1},
        {gluvane::PARAM_TAPE_COLOR, " 0 , 128,\t255 ", 0, 0, 128, 255},
    };
    for (const Accepted& a : accepted) {
        // The definition at the parameter's index supplies the kind and range the text is checked
        // against.
        const ParamValue v = parseParamValue(host.params()[std::size_t(a.index)], a.index, a.text);
        EXPECT_DOUBLE_EQ(v.number, a.number) << a.text;
        EXPECT_EQ(v.red, a.red) << a.text;
        EXPECT_EQ(v.green, a.green) << a.text;
        EXPECT_EQ(v.blue, a.blue) << a.text;
    }

    // Refused values with a substring of each message: an angle's bounds are exclusive, so 32766.5
    // passes above but 32767 fails; 9223372036854775808 is one past the largest signed 64-bit
    // value and, like 1e999 and -inf, counts as out of range rather than as no number; layers,
    // compositions and groups take no value at all.
    const struct {
        int index;
        const char* text;
        const char* message;
    } refused[] = {
        {gluvane::PARAM_WIDTH, "10001", "outside the range 0.1..10000"},
        {gluvane::PARAM_WIDTH, "0.05", "outside the range 0.1..10000"},
        {gluvane::PARAM_WIDTH, "wide", "not a number"},
        {gluvane::PARAM_WIDTH, "nan", "not a number"},
        {gluvane::PARAM_WIDTH, "", "not a number"},
        {gluvane::PARAM_RANDOM_SEED, "1.5", "not a whole number"},
        {gluvane::PARAM_CORNER_FOLD_COUNT, "8", "outside the range 1..7"},
        {gluvane::PARAM_LIGHT_ANGLE, "40000", "give degrees above -32767 and below 32767"},
        {gluvane::PARAM_LIGHT_ANGLE, "32767", "give degrees above -32767 and below 32767"},
        {gluvane::PARAM_LIGHT_ANGLE, "-1e400", "give degrees above -32767 and below 32767"},
        // Numbers beyond what the command reads are out of range, not no number
        {gluvane::PARAM_RANDOM_SEED, "9223372036854775808", "outside the range 0..10000"},
        {gluvane::PARAM_RANDOM_SEED, "-99999999999999999999", "outside the range 0..10000"},
        {gluvane::PARAM_WIDTH, "1e999", "outside the range 0.1..10000"},
        {gluvane::PARAM_WIDTH, "-inf", "outside the range 0.1..10000"},
        {gluvane::PARAM_MATERIAL, "4", "Paper / Crepe|Plastic|Duct / Gaffer"},
        {gluvane::PARAM_MATERIAL, "wood", "the choices are"},
        {gluvane::PARAM_COLORED_PIECES, "yes", "on or off"},
        {gluvane::PARAM_TAPE_COLOR, "#12345", "#rrggbb or r,g,b"},
        {gluvane::PARAM_TAPE_COLOR, "1,2,256", "0..255"},
        {gluvane::PARAM_TAPE_COLOR, "1,2", "#rrggbb or r,g,b"},
        // A blank inside a number, whatever its kind
        {gluvane::PARAM_WIDTH, "1 2", "not a number"},
        {gluvane::PARAM_WIDTH, " ", "not a number"},
        {gluvane::PARAM_RANDOM_SEED, "1 2", "not a whole number"},
        {gluvane::PARAM_LIGHT_ANGLE, "- 45", "not a number of degrees"},
        {gluvane::PARAM_TAPE_COLOR, "1 0,2,3", "whole numbers in 0..255"},
        {gluvane::PARAM_TAPE_COLOR, "1,,3", "whole numbers in 0..255"},
        {gluvane::PARAM_TAPE_COLOR, "#FF 801", "#rrggbb or r,g,b"},
        {gluvane::PARAM_ARTWORK_LAYER, "1", "takes no value"},
        {gluvane::PARAM_ARTWORK_COMP, "1", "takes no value"},
        {gluvane::PARAM_GROUP_TEXTURE_START, "1", "takes no value"},
    };
    // Same pattern as for names: accepting the text is the failure, and only std::invalid_argument
    // is expected.
    for (const auto& r : refused) {
        try {
            (void)parseParamValue(host.params()[std::size_t(r.index)], r.index, r.text);
            ADD_FAILURE() << "accepted '" << r.text << "' for " << kParamIdentifiers[r.index];
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
    }
}

TEST_F(ParamNames, ListShowsEveryParameterWithGroupRangeAndDefault) {
    std::ostringstream out;
    listParams(host.params(), out);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), std::size_t(kParamCount));  // a heading and 161 parameters
    auto lineOf = [&](int index) { return lines[std::size_t(index)]; };
    // Adding 6 skips the "PARAM_" prefix, and rfind from position 0 answering 0 means the line
    // starts with the bare identifier.
    for (int i = 1; i < kParamCount; ++i)
        EXPECT_EQ(lineOf(i).rfind(kParamIdentifiers[i] + 6, 0), 0u) << lineOf(i);
    // Expected substrings of a line: the group path joined with " / ", the kind, the range and the
    // default; the spaces around " 2 " and " 1.6 " keep a default from matching inside another
    // number such as 200, and the trailing space in "Pieces / Piece Colors " rules out a line in
    // More Colors.
    const struct {
        int index;
        std::vector<const char*> parts;
    } expected[] = {
        {gluvane::PARAM_WIDTH, {"Basic Settings", "float", "0.1..10000", "200", "\"Width\""}},
        {gluvane::PARAM_CARRIER_SIDE_ROUGHNESS,
         {"Material & Shape / Edges / Carrier Edge", "float", "0..200", " 2 ", "\"Roughness\""}},
        {gluvane::PARAM_FIBER_THICKNESS, {"Fibers", "0.05..100", " 1.6 "}},
        {gluvane::PARAM_PIECE_COLOR_2,
         {"Pieces / Piece Colors / More Colors", "colour", "#d6b278"}},
        {gluvane::PARAM_MATERIAL, {"popup", "Paper / Crepe|Plastic|Duct / Gaffer"}},
        {gluvane::PARAM_LIGHT_ANGLE, {"angle", " 135 "}},
        {gluvane::PARAM_CORNER_FOLD_COUNT, {"integer", "1..7", " 6 "}},
        {gluvane::PARAM_TONE_VARIATION, {"Pieces / Piece Colors ", "float"}},
        {gluvane::PARAM_ARTWORK_LAYER, {"Artwork", "layer", "none"}},
    };
    // Every part must appear somewhere in the parameter's line; order among the parts is not
    // checked.
    for (const auto& e : expected)
        for (const char* part : e.parts)
            EXPECT_NE(lineOf(e.index).find(part), std::string::npos)
                << "'" << part << "' not in: " << lineOf(e.index);
}

}  // namespace
