// Material presets and the changed-parameter command.
#include "Gluvane/Presets.h"

#include "Gluvane/ArtworkButton.h"
#include "Gluvane/Params.h"
#include "Util/SuiteHandler.h"

namespace gluvane {
namespace {

// How a preset value reaches its parameter
enum class WriteKind {
    Float,
    Integer,
    Popup,
    Color
};

// One write of a preset: the parameter, its kind and the preset's field
struct PresetWrite {
    ParamIndex index;
    WriteKind kind;
    double MaterialPreset::*number;
    PresetColor MaterialPreset::*color;
};

constexpr PresetWrite Number(ParamIndex index, WriteKind kind, double MaterialPreset::*field) {
    return {index, kind, field, nullptr};
}

constexpr PresetWrite Float(ParamIndex index, double MaterialPreset::*field) {
    return Number(index, WriteKind::Float, field);
}

constexpr PresetWrite Color(ParamIndex index, PresetColor MaterialPreset::*field) {
    return {index, WriteKind::Color, nullptr, field};
}

using P = MaterialPreset;

// The writes in the order they are applied
constexpr PresetWrite kPresetWrites[kPresetWriteCount] = {
    Float(PARAM_CARRIER_ROUGHNESS, &P::carrierRoughness),
    Float(PARAM_CARRIER_ROUGHNESS_SCALE, &P::carrierRoughnessScale),
    Float(PARAM_CARRIER_JAGGEDNESS, &P::carrierJaggedness),
    Float(PARAM_CARRIER_NOTCH_DEPTH, &P::carrierNotchDepth),
    Float(PARAM_ADHESIVE_ROUGHNESS, &P::adhesiveRoughness),
    Float(PARAM_ADHESIVE_ROUGHNESS_SCALE, &P::adhesiveRoughnessScale),
    Float(PARAM_ADHESIVE_JAGGEDNESS, &P::adhesiveJaggedness),
    Float(PARAM_ADHESIVE_NOTCH_DEPTH, &P::adhesiveNotchDepth),
    Float(PARAM_ADHESIVE_EXPANSION, &P::adhesiveExpansion),
    Float(PARAM_ADHESIVE_OPACITY, &P::adhesiveOpacity),
    Float(PARAM_CARRIER_SIDE_ROUGHNESS, &P::carrierSideRoughness),
    Float(PARAM_CARRIER_SIDE_ROUGHNESS_SCALE, &P::carrierSideRoughnessScale),
    Color(PARAM_TAPE_COLOR, &P::tapeColor),
    Float(PARAM_SHEEN_AMOUNT, &P::sheenAmount),
    Float(PARAM_SHEEN_WIDTH, &P::sheenWidth),
    Float(PARAM_TRANSLUCENCY, &P::translucency),
    Float(PARAM_GRAIN_AMOUNT, &P::grainAmount),
    Float(PARAM_GRAIN_SCALE, &P::grainScale),
    Float(PARAM_WRINKLES, &P::wrinkles),
    Float(PARAM_WRINKLE_SCALE, &P::wrinkleScale),
    Float(PARAM_SHADOW_AMOUNT, &P::shadowAmount),
    Float(PARAM_SHADOW_WIDTH, &P::shadowWidth),
    Float(PARAM_CONTENT_SHADOW_AMOUNT, &P::contentShadowAmount),
    Float(PARAM_CONTENT_SHADOW_WIDTH, &P::contentShadowWidth),
    Number(PARAM_FIBERS, WriteKind::Popup, &P::fibers),
    Float(PARAM_FIBER_DENSITY, &P::fiberDensity),
    Float(PARAM_FIBER_LENGTH, &P::fiberLength),
    Float(PARAM_FIBER_OPACITY, &P::fiberOpacity),
    Float(PARAM_WEAVE_AMOUNT, &P::weaveAmount),
    Float(PARAM_WEAVE_SCALE, &P::weaveScale),
    Float(PARAM_EMBOSS_PATTERN, &P::embossPattern),
    Float(PARAM_DIRT, &P::dirt),
    Float(PARAM_SCUFF, &P::scuff),
    Color(PARAM_GRAIN_COLOR, &P::grainColor),
    Color(PARAM_DIRT_COLOR, &P::dirtColor),
    Float(PARAM_TEAR_ANGULARITY, &P::tearAngularity),
    Float(PARAM_FOLD_SIZE_VARIATION, &P::foldSizeVariation),
    Float(PARAM_EDGE_LIGHT, &P::edgeLight),
    Float(PARAM_EDGE_LIGHT_WIDTH, &P::edgeLightWidth),
    Float(PARAM_FOLD_SHARPNESS, &P::foldSharpness),
    Float(PARAM_FOLD_COVERAGE, &P::foldCoverage),
    Float(PARAM_WRINKLE_DETAIL, &P::wrinkleDetail),
    Float(PARAM_WRINKLE_DETAIL_SCALE, &P::wrinkleDetailScale),
    Float(PARAM_AIR_BUBBLES, &P::airBubbles),
    Float(PARAM_SPECKS, &P::specks),
    Float(PARAM_LINT, &P::lint),
    Float(PARAM_ADHESIVE_SMEAR, &P::adhesiveSmear),
    Float(PARAM_BROAD_SHEEN, &P::broadSheen),
    Float(PARAM_SHEEN_HARDNESS, &P::sheenHardness),
    Float(PARAM_SLOPE_SHADING, &P::slopeShading),
    Float(PARAM_EDGE_LIGHT_WRAP, &P::edgeLightWrap),
    Float(PARAM_CUT_LIP, &P::cutLip),
    Float(PARAM_CUT_LIP_WIDTH, &P::cutLipWidth),
    Float(PARAM_DOUBLE_CREASE, &P::doubleCrease),
    Float(PARAM_CREASE_WANDER, &P::creaseWander),
    Float(PARAM_CREASE_SWELL, &P::creaseSwell),
    Float(PARAM_CREASE_EVENNESS, &P::creaseEvenness),
    Float(PARAM_SAWTOOTH, &P::sawtooth),
    Float(PARAM_SAW_PITCH, &P::sawPitch),
    Float(PARAM_SAW_COVERAGE, &P::sawCoverage),
    Float(PARAM_CORNER_FOLD, &P::cornerFold),
    Float(PARAM_CORNER_FOLD_WIDTH, &P::cornerFoldWidth),
    Float(PARAM_CORNER_SHEAR, &P::cornerShear),
    Number(PARAM_CORNER_FOLD_COUNT, WriteKind::Integer, &P::cornerFoldCount),
    Float(PARAM_CORNER_TUCK_LENGTH, &P::cornerTuckLength),
    Float(PARAM_CORNER_FILLET, &P::cornerFillet),
};

// The three materials, in the field order of MaterialPreset. Paper / Crepe
// holds the parameters' declared defaults as the sliders hand them out:
// single-precision numbers widened to double (0.6f, 31.7f, 130.3f, 10.6f).
// clang-format off
constexpr MaterialPreset kPaper = {
    50, 115, 60, 35,    // carrier roughness, scale, jaggedness, notch depth
    15, 30, 100, 10,    // adhesive roughness, scale, jaggedness, notch depth
    0, 91,              // adhesive expansion, opacity
    2, 180,             // carrier side roughness, scale
    0, 45, 10,          // sheen amount, sheen width, translucency
    50, 0.6f,           // grain amount, scale
    70, 90,             // wrinkles, wrinkle scale
    0, 5, 0, 3,         // shadow amount, width, content shadow amount, width
    3, 40, 14, 75,      // fibers, density, length, opacity
    65, 40, 100,        // weave amount, scale, emboss pattern
    0, 0,               // tear angularity, fold size variation
    45, 2,              // edge light, width
    8, 70, 70, 35,      // fold sharpness, coverage, wrinkle detail, detail scale
    0, 0, 0, 0,         // air bubbles, specks, lint, adhesive smear
    0, 42, 22, 100,     // broad sheen, sheen hardness, slope shading, edge light wrap
    0, 4,               // cut lip, width
    0, 0, 7, 0,         // double crease, crease wander, swell, evenness
    0, 3, 100,          // sawtooth, saw pitch, saw coverage
    50, 20, 31.7f, 6,   // corner fold, width, shear, corner folds
    130.3f, 10.6f,      // corner tuck length, fillet
    {234, 229, 218},    // tape colour
    35, 50,             // dirt, scuff
    {203, 201, 196},    // grain colour
    {189, 171, 146}};   // dirt colour

constexpr MaterialPreset kPlastic = {
    10, 1090, 35, 20,   // carrier roughness, scale, jaggedness, notch depth
    9, 90, 35, 6,       // adhesive roughness, scale, jaggedness, notch depth
    0, 0,               // adhesive expansion, opacity
    0.4, 166,           // carrier side roughness, scale
    260, 30, 90,        // sheen amount, sheen width, translucency
    2.5, 1.6,           // grain amount, scale
    175, 170,           // wrinkles, wrinkle scale
    0, 7, 0, 4,         // shadow amount, width, content shadow amount, width
    1, 20, 4, 40,       // fibers, density, length, opacity
    0, 40, 100,         // weave amount, scale, emboss pattern
    90, 40,             // tear angularity, fold size variation
    100, 1.6,           // edge light, width
    100, 85, 52, 55,    // fold sharpness, coverage, wrinkle detail, detail scale
    100, 60, 110, 26,   // air bubbles, specks, lint, adhesive smear
    0, 120, 5, 70,      // broad sheen, sheen hardness, slope shading, edge light wrap
    130, 5,             // cut lip, width
    85, 30, 2.2, 80,    // double crease, crease wander, swell, evenness
    100, 4.2, 65,       // sawtooth, saw pitch, saw coverage
    70, 6, 100, 3,      // corner fold, width, shear, corner folds
    120, 12,            // corner tuck length, fillet
    {245, 244, 240},    // tape colour
    12, 8,              // dirt, scuff
    {214, 208, 194},    // grain colour
    {90, 78, 62}};      // dirt colour

constexpr MaterialPreset kDuct = {
    62, 500, 95, 85,    // carrier roughness, scale, jaggedness, notch depth
    10, 26, 85, 12,     // adhesive roughness, scale, jaggedness, notch depth
    0, 0,               // adhesive expansion, opacity
    0.3, 140,           // carrier side roughness, scale
    85, 40, 3,          // sheen amount, sheen width, translucency
    5, 0.8,             // grain amount, scale
    83, 140,            // wrinkles, wrinkle scale
    0, 6, 0, 3,         // shadow amount, width, content shadow amount, width
    2, 42, 10, 85,      // fibers, density, length, opacity
    90, 65, 90,         // weave amount, scale, emboss pattern
    100, 100,           // tear angularity, fold size variation
    85, 3,              // edge light, width
    100, 70, 70, 35,    // fold sharpness, coverage, wrinkle detail, detail scale
    0, 0, 0, 0,         // air bubbles, specks, lint, adhesive smear
    0, 42, 22, 0,       // broad sheen, sheen hardness, slope shading, edge light wrap
    0, 4,               // cut lip, width
    0, 100, 7, 0,       // double crease, crease wander, swell, evenness
    0, 3, 100,          // sawtooth, saw pitch, saw coverage
    80, 8, 100, 5,      // corner fold, width, shear, corner folds
    120, 12,            // corner tuck length, fillet
    {168, 171, 175},    // tape colour
    12, 8,              // dirt, scuff
    {214, 208, 194},    // grain colour
    {90, 78, 62}};      // dirt colour
// clang-format on

// The command's parameter array and the suites of one preset
struct PresetTarget {
    PF_InData* in_data;
    PF_ParamDef** params;
    AEGP_SuiteHandler& suites;
};

// Marks a written parameter as changed and redraws it; the redraw's result
// does not matter to the preset.
void commitParam(PresetTarget& t, ParamIndex index) {
    PF_ParamDef* def = t.params[index];
    def->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    t.suites.ParamUtilsSuite3()->PF_UpdateParamUI(t.in_data->effect_ref, index, def);
}

// A whole number from a preset double: rounded half up
A_long presetInteger(double value) {
    return static_cast<A_long>(value + 0.5);
}

void setFloatParam(PresetTarget& t, ParamIndex index, double value) {
    PF_ParamDef* def = t.params[index];
    def->u.fs_d.value = value;
    def->flags |= PF_ParamFlag_COLLAPSE_TWIRLY;
    commitParam(t, index);
}

void setColorParam(PresetTarget& t, ParamIndex index, A_u_char red, A_u_char green, A_u_char blue) {
    t.params[index]->u.cd.value = PF_Pixel{255, red, green, blue};
    commitParam(t, index);
}

// Writes one material's 66 values into the host's parameter array
PF_Err ApplyMaterialPreset(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[]) {
    const A_long material = params[PARAM_MATERIAL]->u.pd.value;
    if (material < 1 || material > kMaterialCount)
        return PF_Err_NONE;
    const MaterialPreset& preset = g_materials[material - 1];

    AEGP_SuiteHandler suites(in_data->pica_basicP);
    PresetTarget t{in_data, params, suites};
    for (const PresetWrite& w : kPresetWrites) {
        switch (w.kind) {
            case WriteKind::Float:
                setFloatParam(t, w.index, preset.*w.number);
                break;
            case WriteKind::Integer:
                params[w.index]->u.sd.value = presetInteger(preset.*w.number);
                params[w.index]->flags |= PF_ParamFlag_COLLAPSE_TWIRLY;
                commitParam(t, w.index);
                break;
            case WriteKind::Popup:
                params[w.index]->u.pd.value = presetInteger(preset.*w.number);
                commitParam(t, w.index);
                break;
            case WriteKind::Color: {
                const PresetColor& c = preset.*w.color;
                setColorParam(t, w.index, c.red, c.green, c.blue);
                break;
            }
        }
    }
    if (out_data)
        out_data->out_flags |= PF_OutFlag_REFRESH_UI | PF_OutFlag_FORCE_RERENDER;
    return PF_Err_NONE;
}

}  // namespace

// Constant-initialised: the library runs no code of its own at load time
constexpr MaterialPreset g_materials[kMaterialCount] = {kPaper, kPlastic, kDuct};
static_assert(g_materials[MATERIAL_PAPER - 1].grainScale == double(0.6f),
              "the presets are built at compile time");

PF_Err UserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                        const PF_UserChangedParamExtra* extra) {
    if (!in_data || !params || !extra)
        return PF_Err_NONE;
    switch (extra->param_index) {
        case PARAM_MATERIAL:
            return ApplyMaterialPreset(in_data, out_data, params);
        case PARAM_ARTWORK_COMP:
            return CreateArtworkComp(in_data, params);
        default:
            return PF_Err_NONE;
    }
}

}  // namespace gluvane
