// Material presets: the values that choosing a material writes into 66
// parameters, and the changed-parameter command that applies them or runs
// the Create button.
#pragma once

#include "PF_Effect.h"

namespace gluvane {

// Red, green and blue bytes of a preset colour
struct PresetColor {
    A_u_char red, green, blue;
};

// One material's look. The fields follow the order of the writes, except
// that the tape colour, dirt, scuff, grain colour and dirt colour come last.
// Fibers and Corner Folds are held as doubles and rounded when written.
struct MaterialPreset {
    double carrierRoughness, carrierRoughnessScale, carrierJaggedness, carrierNotchDepth;
    double adhesiveRoughness, adhesiveRoughnessScale, adhesiveJaggedness, adhesiveNotchDepth;
    double adhesiveExpansion, adhesiveOpacity;
    double carrierSideRoughness, carrierSideRoughnessScale;
    double sheenAmount, sheenWidth, translucency;
    double grainAmount, grainScale;
    double wrinkles, wrinkleScale;
    double shadowAmount, shadowWidth, contentShadowAmount, contentShadowWidth;
    double fibers, fiberDensity, fiberLength, fiberOpacity;
    double weaveAmount, weaveScale, embossPattern;
    double tearAngularity, foldSizeVariation;
    double edgeLight, edgeLightWidth;
    double foldSharpness, foldCoverage, wrinkleDetail, wrinkleDetailScale;
    double airBubbles, specks, lint, adhesiveSmear;
    double broadSheen, sheenHardness, slopeShading, edgeLightWrap;
    double cutLip, cutLipWidth;
    double doubleCrease, creaseWander, creaseSwell, creaseEvenness;
    double sawtooth, sawPitch, sawCoverage;
    double cornerFold, cornerFoldWidth, cornerShear, cornerFoldCount;
    double cornerTuckLength, cornerFillet;
    PresetColor tapeColor;
    double dirt, scuff;
    PresetColor grainColor, dirtColor;
};

// Material choices in popup order
enum MaterialChoice {
    MATERIAL_PAPER = 1,
    MATERIAL_PLASTIC = 2,
    MATERIAL_DUCT = 3
};
constexpr int kMaterialCount = 3;

// The presets in popup order: Paper / Crepe, Plastic, Duct / Gaffer. Paper /
// Crepe holds exactly the values the parameters declare as their defaults.
extern const MaterialPreset g_materials[kMaterialCount];

// Number of parameters a preset writes
constexpr int kPresetWriteCount = 66;

// The changed-parameter command: Material applies its preset, the Create
// button builds the artwork composition, any other parameter does nothing.
PF_Err UserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                        const PF_UserChangedParamExtra* extra);

}  // namespace gluvane
