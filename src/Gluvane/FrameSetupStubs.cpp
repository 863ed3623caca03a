// TEMPORARY stand-ins for the frame set-up until it is merged: the half
// width from Width, no artwork and no path, so every frame renders
// transparent.

#include "Gluvane/GeometrySetup.h"
#include "Gluvane/PathAcquisition.h"
#include "Gluvane/RenderContext.h"

namespace gluvane {

void SetupRenderContext(BandContext& ctx, const PF_InData& in_data,
                        const PF_ParamDef (&defs)[kRenderParamCount], const PF_EffectWorld& output,
                        PF_SmartRenderExtra&) {
    const double ds = in_data.downsample_x.den ? static_cast<double>(in_data.downsample_x.num) /
                                                     static_cast<double>(in_data.downsample_x.den)
                                               : 1.0;
    const double width = defs[RenderParamSlot(PARAM_WIDTH)].u.fs_d.value;
    ctx.halfWidth = width * 0.5 * ds > 0.5 ? width * 0.5 * ds : 0.5;
    ctx.outputOrigin = {static_cast<double>(output.origin_x), static_cast<double>(output.origin_y)};
}

bool AcquirePath(const PF_InData&, A_long, const PF_ParamDef (&)[kRenderParamCount], PathPoints&) {
    return false;
}

void SetupGeometry(BandContext&, const std::vector<Vec2>&, bool) {}

}  // namespace gluvane
