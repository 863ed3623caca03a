// Gluvane parameter set-up: every parameter is a row of one constant table,
// declared to the host in table order.
#include "Gluvane/Params.h"

#include "Gluvane/Gluvane_Strings.h"

#include <cstring>

namespace gluvane {
namespace {

// Kinds of parameter rows
enum class Kind {
    // Becomes PF_Param_FLOAT_SLIDER; its default and range ends go to the host as given, so
    // fractional values such as 0.1 or 31.7 are kept.
    Float,
    // Becomes PF_Param_SLIDER; its float-held values are cast back to A_long when the record is
    // filled.
    Integer,
    // Becomes PF_Param_POPUP, whose entries come from one '|'-separated string.
    Popup,
    // Becomes PF_Param_COLOR, always opaque.
    Color,
    // Becomes PF_Param_CHECKBOX, starting unchecked.
    Checkbox,
    // Becomes PF_Param_ANGLE; the row holds whole degrees, and they are turned into 16.16 fixed
    // point only when the record is filled.
    Angle,
    // Becomes PF_Param_BUTTON; the row's label id names the text shown on the button.
    Button,
    // Becomes PF_Param_LAYER, starting with no layer chosen.
    Layer,
    // Opens a group of controls; every later row up to the matching GroupEnd is inside it, so
    // starts and ends must pair and nest.
    GroupStart,
    // Closes the innermost open group. It has no name, and FillParamDef copies no name for it.
    GroupEnd
};

// Marks of a row: flags, interface flags and display of the parameter
enum Marks : unsigned {
    // Goes to def.flags; the control or group starts folded in the panel.
    kCollapsed = 1u << 0,  // PF_ParamFlag_START_COLLAPSED
    // Goes to def.flags; the host reports changes to this parameter so that the effect can react
    // to them.
    kSupervise = 1u << 1,  // PF_ParamFlag_SUPERVISE
    // Goes to def.ui_flags; the parameter exists and keeps its value but is not shown.
    kInvisible = 1u << 2,  // PF_PUI_INVISIBLE
    // Read only for Kind::Float rows. On any other kind the bit is ignored.
    kPercent = 1u << 3     // PF_ValueDisplayFlag_PERCENT (float sliders)
};

// Popup choices, separated by '|'
constexpr char kMaterialChoices[] = "Paper / Crepe|Plastic|Duct / Gaffer";
// The number of '|'-separated entries in each string must equal the numChoices given in its Popup
// row. This one has five entries and the PARAM_DEBUG_VIEW row passes 5.
constexpr char kDebugViewChoices[] = "Off|Height Field|Pieces|(s,d) Field|Surface Normal";
// The PARAM_FIBERS row's default of 3 picks the third entry here, "At Adhesive Edge", because the
// popup defaults count from 1.
constexpr char kFibersChoices[] = "Off|At Carrier Edge|At Adhesive Edge";
constexpr char kSplitChoices[] = "Off|At Path Points|Into Equal Pieces";
// Five entries, matching the 5 passed with PARAM_ARTWORK_BLEND_MODE. Its default of 1 is "Normal".
constexpr char kBlendModeChoices[] = "Normal|Multiply|Screen|Overlay|Add";
// Two entries, matching the 2 passed with PARAM_PEEL_MODE.
constexpr char kPeelModeChoices[] = "Smooth|Snap To Pieces";

// One parameter. Only the fields of the row's kind are read: float and
// integer sliders use the default and the four range ends (integers hold
// them exactly), a popup its default and choice count, a colour its red,
// green and blue bytes, an angle its default in whole degrees, a button the
// string id of its label.
struct ParamRow {
    // Must equal the row's position in kParams plus one; RowsInIndexOrder checks this at compile
    // time.
    ParamIndex index;
    Kind kind;
    // Looked up with GetStringPtr and copied into the record's name, except for GroupEnd rows.
    StringId name;
    // Float for every numeric kind: Integer and Popup rows convert to it, and Angle rows store
    // whole degrees in it.
    float dephault;
    float validMin, validMax;
    float sliderMin, sliderMax;
    // Used only by float sliders, as the number of decimals shown; it is narrowed to A_short.
    int precision;
    // A bitwise OR of Marks values.
    unsigned marks;
    // Points at one of the constexpr choice strings. The host record stores this pointer, not a
    // copy, so the string must have static storage.
    const char* choices;
    int numChoices;
    // Colour bytes; alpha is not stored and is set to 255 when the record is filled.
    unsigned char red, green, blue;
    // String id of a button's label. Every other kind leaves it STR_NONE.
    StringId label;
};

// Each builder fills ParamRow by position, so the order of the braced values must follow the field
// order of the struct exactly; a swapped field compiles silently.
constexpr ParamRow Float(ParamIndex index, StringId name, float dephault, float validMin,
                         float validMax, float sliderMin, float sliderMax, int precision,
                         unsigned marks) {
    // Float sliders carry no choices, colour or label, so those fields are zero, nullptr or
    // STR_NONE.
    return {index,     Kind::Float, name,    dephault, validMin, validMax, sliderMin, sliderMax,
            precision, marks,       nullptr, 0,        0,        0,        0,         STR_NONE};
}

// The int arguments become floats. Every integer range in the table is at most 10000, well inside
// what a float holds without rounding.
constexpr ParamRow Integer(ParamIndex index, StringId name, int dephault, int validMin,
                           int validMax, int sliderMin, int sliderMax, unsigned marks) {
    // Precision is 0 and kPercent has no effect here, because FillParamDef reads neither for
    // integer sliders.
    return {index,
            Kind::Integer,
            name,
            float(dephault),
            float(validMin),
            float(validMax),
            float(sliderMin),
            float(sliderMax),
            0,
            marks,
            nullptr,
            0,
            0,
            0,
            0,
            STR_NONE};
}

// The default is the 1-based position of the chosen entry. numChoices must match the entry count
// of `choices`.
constexpr ParamRow Popup(ParamIndex index, StringId name, int dephault, int numChoices,
                         const char* choices, unsigned marks) {
    // The default is kept as a float; FillParamDef casts it to A_long for the value and to A_short
    // for the stored default.
    return {index, Kind::Popup, name,    float(dephault), 0, 0, 0, 0,
            0,     marks,       choices, numChoices,      0, 0, 0, STR_NONE};
}

// The bytes given here become both the starting value and the default of the colour.
constexpr ParamRow Color(ParamIndex index, StringId name, unsigned char red, unsigned char green,
                         unsigned char blue, unsigned marks) {
    // The numeric slots are zero because colour records read only the three bytes.
    return {index, Kind::Color, name,    0, 0,   0,     0,    0,
            0,     marks,       nullptr, 0, red, green, blue, STR_NONE};
}

// A row whose kind carries no values of its own beyond name and marks
constexpr ParamRow Named(ParamIndex index, Kind kind, StringId name, unsigned marks) {
    // Shared by Checkbox, Layer, GroupStart and GroupEnd, which differ only in kind.
    return {index, kind, name, 0, 0, 0, 0, 0, 0, marks, nullptr, 0, 0, 0, 0, STR_NONE};
}

// A checkbox's starting state is fixed by FillParamDef and is not configurable per row.
constexpr ParamRow Checkbox(ParamIndex index, StringId name, unsigned marks) {
    return Named(index, Kind::Checkbox, name, marks);
}

// Degrees stay whole numbers here. For example, the light angle's 135 becomes 135 × 65536 =
// 8847360 in the record, and ParamNum divides by 65536 to get 135.0 back.
constexpr ParamRow Angle(ParamIndex index, StringId name, int degrees, unsigned marks) {
    return {index, Kind::Angle, name, float(degrees), 0, 0, 0, 0, 0, marks, nullptr, 0,
            0,     0,           0,    STR_NONE};
}

// `name` labels the parameter row in the panel and `label` is the text on the button itself; both
// are string ids.
constexpr ParamRow Button(ParamIndex index, StringId name, StringId label, unsigned marks) {
    return {index, Kind::Button, name, 0, 0, 0, 0, 0, 0, marks, nullptr, 0, 0, 0, 0, label};
}

// The host delivers a layer parameter's pixels at render time; this row holds nothing but its name
// and marks.
constexpr ParamRow Layer(ParamIndex index, StringId name, unsigned marks) {
    return Named(index, Kind::Layer, name, marks);
}

// The name given here is the group's heading in the panel.
constexpr ParamRow GroupStart(ParamIndex index, StringId name, unsigned marks) {
    return Named(index, Kind::GroupStart, name, marks);
}

// Marks are always 0, since flags have no use on a group's end.
constexpr ParamRow GroupEnd(ParamIndex index) {
    return Named(index, Kind::GroupEnd, STR_NONE, 0);
}

// The parameters in the order they are added, from index 1 on
constexpr ParamRow kParams[] = {
    GroupStart(PARAM_GROUP_BASIC_SETTINGS_START, STR_GROUP_BASIC_SETTINGS, 0),
    Float(PARAM_WIDTH, STR_WIDTH, 200.0f, 0.1f, 10000.0f, 1.0f, 400.0f, 1, kCollapsed),
    Popup(PARAM_MATERIAL, STR_MATERIAL, 1, 3, kMaterialChoices, kSupervise),
    Integer(PARAM_RANDOM_SEED, STR_RANDOM_SEED, 0, 0, 10000, 0, 100, 0),
    Float(PARAM_MASTER_SCALE, STR_MASTER_SCALE, 100.0f, 1.0f, 2000.0f, 10.0f, 400.0f, 1,
          kCollapsed | kPercent),
    Angle(PARAM_LIGHT_ANGLE, STR_LIGHT_ANGLE, 135, 0),
    Popup(PARAM_DEBUG_VIEW, STR_DEBUG_VIEW, 1, 5, kDebugViewChoices, kInvisible),
    GroupEnd(PARAM_GROUP_BASIC_SETTINGS_END),
    GroupStart(PARAM_GROUP_MATERIAL_AND_SHAPE_START, STR_GROUP_MATERIAL_AND_SHAPE, kCollapsed),
    GroupStart(PARAM_GROUP_SURFACE_START, STR_GROUP_SURFACE, 0),
    Color(PARAM_TAPE_COLOR, STR_TAPE_COLOR, 234, 229, 218, 0),
    Float(PARAM_SHEEN_AMOUNT, STR_SHEEN_AMOUNT, 0.0f, 0.0f, 300.0f, 0.0f, 150.0f, 1,
          kCollapsed | kPercent),
    Float(PARAM_TRANSLUCENCY, STR_TRANSLUCENCY, 10.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kPercent),
    Float(PARAM_EDGE_LIGHT, STR_EDGE_LIGHT, 45.0f, 0.0f, 200.0f, 0.0f, 150.0f, 1,
          kCollapsed | kPercent),
    Float(PARAM_SHEEN_WIDTH, STR_SHEEN_WIDTH, 45.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_BROAD_SHEEN, STR_BROAD_SHEEN, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_SHEEN_HARDNESS, STR_SHEEN_HARDNESS, 42.0f, 4.0f, 400.0f, 10.0f, 200.0f, 0,
          kCollapsed | kInvisible),
    Float(PARAM_SLOPE_SHADING, STR_SLOPE_SHADING, 22.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_EDGE_LIGHT_WIDTH, STR_EDGE_LIGHT_WIDTH, 2.0f, 0.2f, 50.0f, 0.5f, 12.0f, 1,
          kInvisible),
    Float(PARAM_EDGE_LIGHT_ON_TEARS, STR_EDGE_LIGHT_ON_TEARS, 20.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_EDGE_LIGHT_WRAP, STR_EDGE_LIGHT_WRAP, 100.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_CUT_LIP, STR_CUT_LIP, 0.0f, 0.0f, 400.0f, 0.0f, 300.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_CUT_LIP_WIDTH, STR_CUT_LIP_WIDTH, 4.0f, 0.5f, 60.0f, 1.0f, 20.0f, 1,
          kCollapsed | kInvisible),
    GroupEnd(PARAM_GROUP_SURFACE_END),
    GroupStart(PARAM_GROUP_EDGES_START, STR_GROUP_EDGES, kCollapsed),
    GroupStart(PARAM_GROUP_CARRIER_EDGE_START, STR_GROUP_CARRIER_EDGE, 0),
    Float(PARAM_CARRIER_ROUGHNESS, STR_CARRIER_ROUGHNESS, 50.0f, 0.0f, 500.0f, 0.0f, 100.0f, 1, 0),
    Float(PARAM_CARRIER_ROUGHNESS_SCALE, STR_CARRIER_ROUGHNESS_SCALE, 115.0f, 1.0f, 4000.0f, 5.0f,
          400.0f, 1, 0),
    Float(PARAM_SAWTOOTH, STR_SAWTOOTH, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_CARRIER_JAGGEDNESS, STR_CARRIER_JAGGEDNESS, 60.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_CARRIER_NOTCH_DEPTH, STR_CARRIER_NOTCH_DEPTH, 35.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_CARRIER_EXPANSION, STR_CARRIER_EXPANSION, 0.0f, -500.0f, 500.0f, -40.0f, 40.0f, 1,
          kInvisible),
    Float(PARAM_TEAR_ANGULARITY, STR_TEAR_ANGULARITY, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_SAW_PITCH, STR_SAW_PITCH, 3.0f, 0.5f, 40.0f, 1.0f, 20.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_SAW_COVERAGE, STR_SAW_COVERAGE, 100.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_CARRIER_SIDE_ROUGHNESS, STR_CARRIER_SIDE_ROUGHNESS, 2.0f, 0.0f, 200.0f, 0.0f, 20.0f,
          1, kInvisible),
    Float(PARAM_CARRIER_SIDE_ROUGHNESS_SCALE, STR_CARRIER_SIDE_ROUGHNESS_SCALE, 180.0f, 1.0f,
          4000.0f, 10.0f, 800.0f, 1, kInvisible),
    GroupEnd(PARAM_GROUP_CARRIER_EDGE_END),
    GroupStart(PARAM_GROUP_ADHESIVE_EDGE_START, STR_GROUP_ADHESIVE_EDGE, kCollapsed),
    Float(PARAM_ADHESIVE_EXPANSION, STR_ADHESIVE_EXPANSION, 0.0f, -100.0f, 500.0f, 0.0f, 30.0f, 1,
          kInvisible),
    Float(PARAM_ADHESIVE_OPACITY, STR_ADHESIVE_OPACITY, 91.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kPercent),
    Color(PARAM_ADHESIVE_COLOR, STR_ADHESIVE_COLOR, 238, 228, 205, 0),
    Float(PARAM_ADHESIVE_ROUGHNESS, STR_ADHESIVE_ROUGHNESS, 15.0f, 0.0f, 500.0f, 0.0f, 100.0f, 1,
          0),
    Float(PARAM_ADHESIVE_ROUGHNESS_SCALE, STR_ADHESIVE_ROUGHNESS_SCALE, 30.0f, 1.0f, 2000.0f, 5.0f,
          400.0f, 1, 0),
    Float(PARAM_ADHESIVE_JAGGEDNESS, STR_ADHESIVE_JAGGEDNESS, 100.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_ADHESIVE_NOTCH_DEPTH, STR_ADHESIVE_NOTCH_DEPTH, 10.0f, 0.0f, 100.0f, 0.0f, 100.0f,
          1, kCollapsed | kInvisible | kPercent),
    GroupEnd(PARAM_GROUP_ADHESIVE_EDGE_END),
    GroupEnd(PARAM_GROUP_EDGES_END),
    GroupStart(PARAM_GROUP_FIBERS_START, STR_GROUP_FIBERS, kCollapsed),
    Popup(PARAM_FIBERS, STR_FIBERS, 3, 3, kFibersChoices, 0),
    Float(PARAM_FIBER_DENSITY, STR_FIBER_DENSITY, 40.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kPercent),
    Float(PARAM_FIBER_CLUMPING, STR_FIBER_CLUMPING, 45.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kPercent),
    Float(PARAM_FIBER_CLUMP_SCALE, STR_FIBER_CLUMP_SCALE, 22.0f, 1.0f, 200.0f, 2.0f, 60.0f, 1,
          kCollapsed | kInvisible),
    Float(PARAM_FIBER_LENGTH, STR_FIBER_LENGTH, 14.0f, 0.0f, 20.0f, 0.0f, 20.0f, 1, 0),
    Float(PARAM_FIBER_OPACITY, STR_FIBER_OPACITY, 75.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Color(PARAM_FIBER_COLOR, STR_FIBER_COLOR, 245, 232, 205, 0),
    Float(PARAM_FIBER_THICKNESS, STR_FIBER_THICKNESS, 1.6f, 0.05f, 100.0f, 0.1f, 8.0f, 1,
          kInvisible),
    Float(PARAM_FIBER_SOFTNESS, STR_FIBER_SOFTNESS, 40.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_FIBER_SPREAD, STR_FIBER_SPREAD, 55.0f, 0.0f, 300.0f, 0.0f, 150.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_FIBER_CURL, STR_FIBER_CURL, 45.0f, 0.0f, 300.0f, 0.0f, 150.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_FIBER_SHADOW, STR_FIBER_SHADOW, 25.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    GroupEnd(PARAM_GROUP_FIBERS_END),
    GroupStart(PARAM_GROUP_FOLDS_START, STR_GROUP_FOLDS, kCollapsed),
    Float(PARAM_WRINKLES, STR_WRINKLES, 70.0f, 0.0f, 300.0f, 0.0f, 100.0f, 1,
          kCollapsed | kPercent),
    Float(PARAM_WRINKLE_SCALE, STR_WRINKLE_SCALE, 90.0f, 1.0f, 400.0f, 5.0f, 250.0f, 1,
          kCollapsed | kPercent),
    Float(PARAM_FOLD_COVERAGE, STR_FOLD_COVERAGE, 70.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_WRINKLE_DETAIL, STR_WRINKLE_DETAIL, 70.0f, 0.0f, 200.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_WRINKLE_DETAIL_SCALE, STR_WRINKLE_DETAIL_SCALE, 35.0f, 1.0f, 200.0f, 5.0f, 100.0f,
          1, kCollapsed | kInvisible | kPercent),
    Float(PARAM_FOLD_SHARPNESS, STR_FOLD_SHARPNESS, 8.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_FOLD_SIZE_VARIATION, STR_FOLD_SIZE_VARIATION, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_DOUBLE_CREASE, STR_DOUBLE_CREASE, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_CREASE_WANDER, STR_CREASE_WANDER, 0.0f, 0.0f, 300.0f, 0.0f, 200.0f, 1,
          kCollapsed | kPercent),
    Float(PARAM_CREASE_SWELL, STR_CREASE_SWELL, 7.0f, 0.5f, 20.0f, 1.0f, 12.0f, 1,
          kCollapsed | kInvisible),
    Float(PARAM_CREASE_EVENNESS, STR_CREASE_EVENNESS, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    GroupStart(PARAM_GROUP_CORNERS_START, STR_GROUP_CORNERS, kCollapsed),
    Float(PARAM_CORNER_SHEAR, STR_CORNER_SHEAR, 31.7f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kPercent),
    Float(PARAM_CORNER_FOLD, STR_CORNER_FOLD, 50.0f, 0.0f, 300.0f, 0.0f, 200.0f, 1,
          kCollapsed | kPercent),
    Float(PARAM_CORNER_FOLD_WIDTH, STR_CORNER_FOLD_WIDTH, 20.0f, 1.0f, 100.0f, 2.0f, 40.0f, 1,
          kCollapsed | kPercent),
    Integer(PARAM_CORNER_FOLD_COUNT, STR_CORNER_FOLD_COUNT, 6, 1, 7, 1, 7, 0),
    Float(PARAM_CORNER_FOLD_AT_SEAM, STR_CORNER_FOLD_AT_SEAM, 10.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_CORNER_TUCK_LENGTH, STR_CORNER_TUCK_LENGTH, 130.3f, 0.0f, 1000.0f, 0.0f, 400.0f, 1,
          kCollapsed | kPercent),
    Float(PARAM_CORNER_FILLET, STR_CORNER_FILLET, 10.6f, 0.0f, 100.0f, 0.0f, 40.0f, 1,
          kCollapsed | kPercent),
    Float(PARAM_CORNER_RADIUS, STR_CORNER_RADIUS, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    GroupEnd(PARAM_GROUP_CORNERS_END),
    GroupEnd(PARAM_GROUP_FOLDS_END),
    GroupEnd(PARAM_GROUP_MATERIAL_AND_SHAPE_END),
    GroupStart(PARAM_GROUP_TEXTURE_START, STR_GROUP_TEXTURE, kCollapsed),
    Float(PARAM_GRAIN_AMOUNT, STR_GRAIN_AMOUNT, 50.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kPercent),
    Float(PARAM_GRAIN_SCALE, STR_GRAIN_SCALE, 0.6f, 0.05f, 200.0f, 0.05f, 20.0f, 1, kInvisible),
    Color(PARAM_GRAIN_COLOR, STR_GRAIN_COLOR, 203, 201, 196, 0),
    Float(PARAM_WEAVE_AMOUNT, STR_WEAVE_AMOUNT, 65.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kPercent),
    Float(PARAM_WEAVE_SCALE, STR_WEAVE_SCALE, 40.0f, 8.0f, 120.0f, 12.0f, 90.0f, 0,
          kCollapsed | kInvisible),
    Float(PARAM_EMBOSS_PATTERN, STR_EMBOSS_PATTERN, 100.0f, 0.0f, 200.0f, 0.0f, 200.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_AIR_BUBBLES, STR_AIR_BUBBLES, 0.0f, 0.0f, 200.0f, 0.0f, 150.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_SPECKS, STR_SPECKS, 0.0f, 0.0f, 200.0f, 0.0f, 150.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_LINT, STR_LINT, 0.0f, 0.0f, 200.0f, 0.0f, 150.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_ADHESIVE_SMEAR, STR_ADHESIVE_SMEAR, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_DIRT, STR_DIRT, 35.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1, kCollapsed | kPercent),
    Color(PARAM_DIRT_COLOR, STR_DIRT_COLOR, 189, 171, 146, 0),
    Float(PARAM_DIRT_SIZE, STR_DIRT_SIZE, 6.0f, 0.1f, 500.0f, 0.5f, 60.0f, 1, kInvisible),
    Float(PARAM_DIRT_OPACITY, STR_DIRT_OPACITY, 50.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Integer(PARAM_DIRT_SEED, STR_DIRT_SEED, 1, 0, 10000, 0, 100, kInvisible),
    Float(PARAM_SCUFF, STR_SCUFF, 50.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1, kCollapsed | kPercent),
    Float(PARAM_SCUFF_SIZE, STR_SCUFF_SIZE, 25.0f, 0.1f, 500.0f, 0.5f, 60.0f, 1, kInvisible),
    Float(PARAM_SCUFF_OPACITY, STR_SCUFF_OPACITY, 35.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Integer(PARAM_SCUFF_SEED, STR_SCUFF_SEED, 2, 0, 10000, 0, 100, kInvisible),
    Color(PARAM_SCUFF_COLOR, STR_SCUFF_COLOR, 255, 255, 255, kInvisible),
    GroupEnd(PARAM_GROUP_TEXTURE_END),
    GroupStart(PARAM_GROUP_LIGHT_AND_SHADOW_START, STR_GROUP_LIGHT_AND_SHADOW,
               kCollapsed | kInvisible),
    Float(PARAM_SHADOW_AMOUNT, STR_SHADOW_AMOUNT, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    Float(PARAM_SHADOW_WIDTH, STR_SHADOW_WIDTH, 5.0f, 0.0f, 200.0f, 0.0f, 40.0f, 1, kInvisible),
    Float(PARAM_CONTENT_SHADOW_AMOUNT, STR_CONTENT_SHADOW_AMOUNT, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f,
          1, kCollapsed | kInvisible | kPercent),
    Float(PARAM_CONTENT_SHADOW_WIDTH, STR_CONTENT_SHADOW_WIDTH, 3.0f, 0.0f, 200.0f, 0.0f, 40.0f, 1,
          kInvisible),
    GroupEnd(PARAM_GROUP_LIGHT_AND_SHADOW_END),
    GroupStart(PARAM_GROUP_PIECES_START, STR_GROUP_PIECES, kCollapsed),
    Popup(PARAM_SPLIT, STR_SPLIT, 1, 3, kSplitChoices, 0),
    Integer(PARAM_PIECE_COUNT, STR_PIECE_COUNT, 1, 1, 60, 1, 20, 0),
    Float(PARAM_PIECE_SPACING, STR_PIECE_SPACING, -70.0f, -500.0f, 1000.0f, -200.0f, 200.0f, 1, 0),
    Float(PARAM_CORNER_ANGLE, STR_CORNER_ANGLE, 25.0f, 1.0f, 179.0f, 5.0f, 90.0f, 1, kInvisible),
    Float(PARAM_PIECE_LENGTH_VARIANCE, STR_PIECE_LENGTH_VARIANCE, 35.0f, 0.0f, 100.0f, 0.0f, 100.0f,
          1, kCollapsed | kInvisible | kPercent),
    Float(PARAM_PIECE_SLOPPINESS, STR_PIECE_SLOPPINESS, 40.0f, 0.0f, 100.0f, 0.0f, 100.0f, 2,
          kInvisible),
    Float(PARAM_PIECE_OFFSET_JITTER, STR_PIECE_OFFSET_JITTER, 3.0f, 0.0f, 200.0f, 0.0f, 30.0f, 1,
          kInvisible),
    Float(PARAM_JOINT_ROUGHNESS, STR_JOINT_ROUGHNESS, 30.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kInvisible | kPercent),
    GroupStart(PARAM_GROUP_PIECE_COLORS_START, STR_GROUP_PIECE_COLORS, kCollapsed),
    Checkbox(PARAM_COLORED_PIECES, STR_COLORED_PIECES, 0),
    Integer(PARAM_PIECE_COLOR_COUNT, STR_PIECE_COLOR_COUNT, 3, 1, 10, 1, 10, 0),
    Checkbox(PARAM_PIECE_COLOR_INTERPOLATE, STR_PIECE_COLOR_INTERPOLATE, 0),
    Color(PARAM_PIECE_COLOR_1, STR_PIECE_COLOR_1, 234, 229, 218, 0),
    GroupStart(PARAM_GROUP_MORE_COLORS_START, STR_GROUP_MORE_COLORS, kCollapsed),
    Color(PARAM_PIECE_COLOR_2, STR_PIECE_COLOR_2, 214, 178, 120, 0),
    Color(PARAM_PIECE_COLOR_3, STR_PIECE_COLOR_3, 168, 171, 175, 0),
    Color(PARAM_PIECE_COLOR_4, STR_PIECE_COLOR_4, 196, 205, 190, 0),
    Color(PARAM_PIECE_COLOR_5, STR_PIECE_COLOR_5, 226, 197, 140, 0),
    Color(PARAM_PIECE_COLOR_6, STR_PIECE_COLOR_6, 214, 168, 120, 0),
    Color(PARAM_PIECE_COLOR_7, STR_PIECE_COLOR_7, 150, 158, 148, 0),
    Color(PARAM_PIECE_COLOR_8, STR_PIECE_COLOR_8, 236, 226, 206, 0),
    Color(PARAM_PIECE_COLOR_9, STR_PIECE_COLOR_9, 178, 146, 110, 0),
    Color(PARAM_PIECE_COLOR_10, STR_PIECE_COLOR_10, 120, 128, 124, 0),
    GroupEnd(PARAM_GROUP_MORE_COLORS_END),
    Float(PARAM_TONE_VARIATION, STR_TONE_VARIATION, 0.0f, 0.0f, 100.0f, 0.0f, 50.0f, 1,
          kCollapsed | kPercent),
    GroupEnd(PARAM_GROUP_PIECE_COLORS_END),
    GroupEnd(PARAM_GROUP_PIECES_END),
    GroupStart(PARAM_GROUP_ARTWORK_START, STR_GROUP_ARTWORK, kCollapsed),
    Button(PARAM_ARTWORK_COMP, STR_ARTWORK_COMP, STR_CREATE_BUTTON, kSupervise),
    Layer(PARAM_ARTWORK_LAYER, STR_ARTWORK_LAYER, 0),
    Float(PARAM_ARTWORK_AMOUNT, STR_ARTWORK_AMOUNT, 100.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kPercent),
    Popup(PARAM_ARTWORK_BLEND_MODE, STR_ARTWORK_BLEND_MODE, 1, 5, kBlendModeChoices, 0),
    Float(PARAM_ARTWORK_SCALE, STR_ARTWORK_SCALE, 100.0f, 1.0f, 2000.0f, 10.0f, 400.0f, 1,
          kCollapsed | kPercent),
    Float(PARAM_ARTWORK_OFFSET, STR_ARTWORK_OFFSET, 0.0f, -100000.0f, 100000.0f, -2000.0f, 2000.0f,
          1, 0),
    Float(PARAM_ARTWORK_OFFSET_PHASE, STR_ARTWORK_OFFSET_PHASE, 0.0f, -100000.0f, 100000.0f,
          -2000.0f, 2000.0f, 1, 0),
    Angle(PARAM_ARTWORK_ANGLE, STR_ARTWORK_ANGLE, 0, 0),
    Checkbox(PARAM_ARTWORK_FIT_TO_WIDTH, STR_ARTWORK_FIT_TO_WIDTH, 0),
    GroupEnd(PARAM_GROUP_ARTWORK_END),
    GroupStart(PARAM_GROUP_ANIMATION_START, STR_GROUP_ANIMATION, kCollapsed),
    Float(PARAM_PEEL_START, STR_PEEL_START, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kPercent),
    Float(PARAM_PEEL_END, STR_PEEL_END, 100.0f, 0.0f, 100.0f, 0.0f, 100.0f, 1,
          kCollapsed | kPercent),
    Popup(PARAM_PEEL_MODE, STR_PEEL_MODE, 1, 2, kPeelModeChoices, kInvisible),
    Integer(PARAM_HOLD_FRAMES, STR_HOLD_FRAMES, 1, 1, 24, 1, 12, kInvisible),
    Float(PARAM_WOBBLE, STR_WOBBLE, 0.0f, 0.0f, 500.0f, 0.0f, 40.0f, 1, 0),
    Float(PARAM_WOBBLE_RATE, STR_WOBBLE_RATE, 6.0f, 0.1f, 60.0f, 0.5f, 24.0f, 1, kInvisible),
    GroupEnd(PARAM_GROUP_ANIMATION_END),
};

// The number of rows, derived from the table itself so that adding a row updates it.
constexpr int kNumRows = static_cast<int>(sizeof(kParams) / sizeof(kParams[0]));
// Index 0 belongs to the input layer, which has no row here. Every other ParamIndex value up to
// PARAM_COUNT - 1 must have exactly one row.
static_assert(kNumRows == PARAM_COUNT - 1, "one row per parameter after the input layer");

// Each row stands at its own index
constexpr bool RowsInIndexOrder() {
    // Runs at compile time, through the static_assert below.
    for (int i = 0; i < kNumRows; ++i) {
        // Row i must carry index i + 1. For example, kParams[0], the basic-settings group start,
        // must be index 1. Inserting a row means renumbering every later ParamIndex value to
        // match.
        if (kParams[i].index != i + 1) {
            return false;
        }
    }
    return true;
}
// Together with the count check, this makes the order of add_param calls line up with the
// ParamIndex numbering that the rest of the effect uses to read params[].
static_assert(RowsInIndexOrder(), "rows out of index order");

// Fills the cleared record with one row's kind, name, flags and values
void FillParamDef(const ParamRow& row, PF_ParamDef& def) {
    // The id is the parameter's index plus one, so the first row, at index 1, gets id 2. Because
    // the id depends only on the index, renumbering a parameter changes its id.
    def.uu.id = row.index + 1;
    // Only kCollapsed and kSupervise map to parameter flags; any other set bit is left out here.
    def.flags = ((row.marks & kCollapsed) ? PF_ParamFlag_START_COLLAPSED : 0) |
                ((row.marks & kSupervise) ? PF_ParamFlag_SUPERVISE : 0);
    // kInvisible is the only interface flag a row can set.
    def.ui_flags = (row.marks & kInvisible) ? PF_PUI_INVISIBLE : 0;
    // Group ends have no visible name, so their name stays as cleared by the caller.
    if (row.kind != Kind::GroupEnd) {
        // Copies at most one byte less than the buffer. The last byte keeps the zero left by the
        // caller's memset, so a long name is cut off but still terminated.
        std::strncpy(def.name, GetStringPtr(row.name), sizeof(def.name) - 1);
    }

    switch (row.kind) {
        // Each case sets param_type together with the matching member of the `u` union. Writing
        // the wrong member for a type would leave the host reading cleared fields.
        case Kind::Float: {
            PF_FloatSliderDef& fs = def.u.fs_d;
            def.param_type = PF_Param_FLOAT_SLIDER;
            fs.valid_min = row.validMin;
            fs.valid_max = row.validMax;
            fs.slider_min = row.sliderMin;
            fs.slider_max = row.sliderMax;
            fs.dephault = row.dephault;
            // The starting value equals the default. It is widened from float, so a default of
            // 31.7f arrives as about 31.7000008.
            fs.value = static_cast<PF_FpLong>(row.dephault);
            fs.precision = static_cast<A_short>(row.precision);
            // Percent display changes only how the host shows the number. A default of 100 still
            // reaches ParamNum as 100.0, not 1.0.
            fs.display_flags = (row.marks & kPercent) ? PF_ValueDisplayFlag_PERCENT : 0;
            break;
        }
        case Kind::Integer: {
            PF_SliderDef& sd = def.u.sd;
            def.param_type = PF_Param_SLIDER;
            // Truncation toward zero is exact here, because Integer rows were built from ints.
            sd.value = static_cast<A_long>(row.dephault);
            sd.dephault = static_cast<A_long>(row.dephault);
            sd.valid_min = static_cast<A_long>(row.validMin);
            sd.valid_max = static_cast<A_long>(row.validMax);
            sd.slider_min = static_cast<A_long>(row.sliderMin);
            sd.slider_max = static_cast<A_long>(row.sliderMax);
            break;
        }
        case Kind::Popup: {
            PF_PopupDef& pd = def.u.pd;
            def.param_type = PF_Param_POPUP;
            // The value is the 1-based entry. ParamInt returns it as it stands, so code reading a
            // popup gets 1 for the first entry.
            pd.value = static_cast<A_long>(row.dephault);
            pd.dephault = static_cast<A_short>(row.dephault);
            // Narrowed to A_short; the table's counts are 2 to 5.
            pd.num_choices = static_cast<A_short>(row.numChoices);
            // The host splits this '|'-separated string into the popup's entries.
            pd.u.namesptr = row.choices;
            break;
        }
        case Kind::Color: {
            // PF_Pixel lists alpha first, then red, green and blue, so 255 makes the colour fully
            // opaque.
            const PF_Pixel pixel = {255, row.red, row.green, row.blue};
            def.param_type = PF_Param_COLOR;
            // ParamColor later divides each byte by 255. For example, the tape colour's 234 reads
            // back as about 0.918.
            def.u.cd.value = pixel;
            def.u.cd.dephault = pixel;
            break;
        }
        case Kind::Checkbox:
            def.param_type = PF_Param_CHECKBOX;
            // Every checkbox starts unchecked, and ParamInt reads it as 0 until the user ticks it.
            def.u.bd.value = 0;
            def.u.bd.dephault = 0;
            def.u.bd.u.nameptr = "";
            break;
        case Kind::Angle: {
            // Degrees in 16.16 fixed point
            const PF_Fixed degrees = static_cast<PF_Fixed>(row.dephault) * 65536;
            def.param_type = PF_Param_ANGLE;
            def.u.ad.value = degrees;
            def.u.ad.dephault = degrees;
            break;
        }
        case Kind::Button:
            // The label is the table's own text, not a copy
            def.param_type = PF_Param_BUTTON;
            // A button holds no value of its own; with kSupervise set, the host reports clicks to
            // the effect.
            def.u.button_d.value = 0;
            def.u.button_d.u.namesptr = GetStringPtr(row.label);
            break;
        case Kind::Layer:
            def.param_type = PF_Param_LAYER;
            // The layer popup starts with no layer chosen, rather than the effect's own layer.
            def.u.ld.dephault = PF_LayerDefault_NONE;
            break;
        case Kind::GroupStart:
            // The group's folding comes from the flags set above, not from this case.
            def.param_type = PF_Param_GROUP_START;
            break;
        case Kind::GroupEnd:
            def.param_type = PF_Param_GROUP_END;
            break;
    }
}

}  // namespace

// Declares every row of kParams to the host in table order, so each parameter's position matches
// its ParamIndex.
PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* /*params*/[],
                   PF_LayerDef* /*output*/) {
    // One record, cleared for every parameter; the host keeps its own copy.
    PF_ParamDef def;
    // The host numbers the parameters by the order of add_param calls, which is why kParams must
    // stay in index order.
    for (const ParamRow& row : kParams) {
        // Clearing the whole record before each row keeps any union member or flag left over from
        // the previous row from reaching the next parameter, and supplies the name's terminating
        // zero.
        std::memset(&def, 0, sizeof(def));
        FillParamDef(row, def);
        // PF_PARAM_INDEX_APPEND places each parameter after those already added, so the rows
        // arrive in table order after the input layer.
        const PF_Err err =
            in_data->inter.add_param(in_data->effect_ref, PF_PARAM_INDEX_APPEND, &def);
        // The first failure stops set-up and is returned as it is; the parameters added before it
        // are not undone here.
        if (err != PF_Err_NONE) {
            return err;
        }
    }
    // PARAM_COUNT counts the input layer as well as the kNumRows rows added, which the
    // static_assert ties together.
    out_data->num_params = PARAM_COUNT;
    return PF_Err_NONE;
}

}  // namespace gluvane
