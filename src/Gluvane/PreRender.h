// Smart pre-render: checks out the input and artwork layers for the render
// that follows and grows the output rectangles by the tape's render margin.
#pragma once

#include "PF_Effect.h"

#include <algorithm>
#include <cstdint>

namespace gluvane {

// The eight parameter values that widen the tape beyond the layer.
struct MarginInputs {
    double width = 0.0;                 // PARAM_WIDTH
    double carrierSideRoughness = 0.0;  // PARAM_CARRIER_SIDE_ROUGHNESS
    double adhesiveExpansion = 0.0;     // PARAM_ADHESIVE_EXPANSION
    double masterScale = 100.0;         // PARAM_MASTER_SCALE, percent
    double shadowWidth = 0.0;           // PARAM_SHADOW_WIDTH
    double contentShadowWidth = 0.0;    // PARAM_CONTENT_SHADOW_WIDTH
    double carrierExpansion = 0.0;      // PARAM_CARRIER_EXPANSION
    double fiberLength = 0.0;           // PARAM_FIBER_LENGTH
};

// The host's downsample factor; a zero denominator or a factor that is not
// positive and finite counts as full resolution.
[[nodiscard]] double DownsampleFactor(const PF_RationalScale& scale);

// The Master Scale percentage as a factor, never below 0.01.
[[nodiscard]] inline double MasterScaleFactor(double percent) {
    return std::max(percent / 100.0, 0.01);
}

// Pixels the tape may reach beyond the layer, at downsample `ds`; never
// negative, saturated to the 32-bit range.
[[nodiscard]] int32_t RenderMargin(const MarginInputs& in, double ds);

// `rect` grown by `margin` on every side, saturated to the 32-bit range.
[[nodiscard]] PF_LRect GrowRect(const PF_LRect& rect, int32_t margin);

// Unions `src` into `dst`; an empty `src` leaves `dst` alone, an empty `dst`
// becomes `src`.
void UnionRect(PF_LRect& dst, const PF_LRect& src);

// Answers PF_Cmd_SMART_PRE_RENDER.
PF_Err SmartPreRender(PF_InData* in_data, PF_PreRenderExtra* extra);

}  // namespace gluvane
