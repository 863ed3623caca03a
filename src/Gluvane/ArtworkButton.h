// The Create button: a composition sized for tape artwork, added as a layer
// to the composition that holds the effect's layer.
#pragma once

#include "PF_Effect.h"

#include <cstdint>

namespace gluvane {

// Name of the new composition and of its undo group
constexpr char kArtworkCompName[] = "Gluvane Artwork";
constexpr char kArtworkUndoName[] = "Create Artwork Composition";

// Size limits of the new composition, in pixels
constexpr int32_t kArtworkMinSize = 4;
constexpr int32_t kArtworkMaxSize = 30000;

// Height of the artwork composition for a tape Width and Master Scale (in
// percent): the tape's width in pixels, rounded and clamped to the size
// limits; NaN and infinities land on a limit.
[[nodiscard]] int32_t ArtworkHeight(double width, double masterScale);

// Width of the artwork composition for the host composition's width: that
// width, or 8 times the height for a composition narrower than 4 pixels,
// clamped to the size limits.
[[nodiscard]] int32_t ArtworkWidth(int32_t hostWidth, int32_t height);

// Frame rate of the artwork composition as a ratio over 1000; rates below
// 1 and rates that are not finite count as 25.
[[nodiscard]] A_Ratio ArtworkFrameRate(double fps);

// Builds the artwork composition inside its undo group and adds it as a layer
// to the host composition. Returns the first failing host call's error.
PF_Err CreateArtworkComp(PF_InData* in_data, PF_ParamDef* params[]);

}  // namespace gluvane
