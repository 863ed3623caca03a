// Smart pre-render: layer checkouts and the grown output rectangles.

#include "Gluvane/PreRender.h"

#include "Gluvane/Params.h"
#include "Gluvane/SmartRender.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gluvane {

namespace {

// The number of parameters read for the margin; it sizes both the checkout array and its loop.
// Slot i of that array holds kMarginParams[i], which is why SmartPreRender reads defs[0] as width
// and defs[7] as fiber length.
constexpr int kMarginParamCount = 8;

// The parameters that widen the tape, in the order of checkout.
constexpr ParamIndex kMarginParams[kMarginParamCount] = {
    PARAM_WIDTH,        PARAM_CARRIER_SIDE_ROUGHNESS, PARAM_ADHESIVE_EXPANSION, PARAM_MASTER_SCALE,
    PARAM_SHADOW_WIDTH, PARAM_CONTENT_SHADOW_WIDTH,   PARAM_CARRIER_EXPANSION,  PARAM_FIBER_LENGTH};

// A 64-bit value clamped to the 32-bit range.
int32_t saturate32(int64_t v) {
    // GrowRect uses this so that a rectangle near the 32-bit limits stops at the limit instead of
    // wrapping to the opposite sign.
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A rectangle with zero or inverted width or height counts as empty, whatever its other side.
bool isEmpty(const PF_LRect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

}  // namespace

// For example, 1/2 gives 0.5. A zero denominator returns early so the division never runs.
double DownsampleFactor(const PF_RationalScale& scale) {
    if (scale.den == 0)
        return 1.0;
    const double f = static_cast<double>(scale.num) / static_cast<double>(scale.den);
    return (f > 0.0 && std::isfinite(f)) ? f : 1.0;
}

int32_t RenderMargin(const MarginInputs& in, double ds) {
    // Sum of what reaches past the path, in the fixed order
    double t = in.width * 0.5;
    // Half the width doubled is the full width. The additions run in a fixed order, so the
    // rounding of the sum is the same on every call.
    t = t + t;
    t = t + in.carrierSideRoughness;
    // Only the two expansions are clamped at zero. A negative roughness, fiber length or shadow
    // width still lowers the sum.
    t = std::max(in.adhesiveExpansion, 0.0) + t;
    t = std::max(in.carrierExpansion, 0.0) + t;
    t = t + in.fiberLength;
    t = 2.0 * in.shadowWidth + t;
    t = t + in.contentShadowWidth;
    t = t + 4.0;
    t = t * MasterScaleFactor(in.masterScale);
    // Worked example: width 40, side roughness 2, no expansions, fiber 14, shadow 5, content
    // shadow 3 gives 40+2+14+10+3+4 = 73. At 100% scale and ds 0.5 that is 36.5, which rounds up
    // to 37.
    t = t * ds;
    // Pixels: rounded up, never negative, within 32 bits
    const double m = std::ceil(t);
    // The negated comparison also sends NaN to zero, not only values that are negative or zero.
    if (!(m > 0.0))
        return 0;
    // Saturating before the cast keeps an out-of-range double from being converted to int32_t.
    if (m >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(m);
}

PF_LRect GrowRect(const PF_LRect& rect, int32_t margin) {
    // The sums are done in 64 bits, so a left edge minus the margin cannot overflow before it is
    // saturated.
    const int64_t m = margin;
    return PF_LRect{saturate32(int64_t{rect.left} - m), saturate32(int64_t{rect.top} - m),
                    saturate32(int64_t{rect.right} + m), saturate32(int64_t{rect.bottom} + m)};
}

void UnionRect(PF_LRect& dst, const PF_LRect& src) {
    if (isEmpty(src))
        return;
    // An empty destination is replaced outright, so an all-zero starting rectangle does not pull
    // the union out to the origin.
    if (isEmpty(dst)) {
        dst = src;
        return;
    }
    dst.left = std::min(dst.left, src.left);
    dst.top = std::min(dst.top, src.top);
    dst.right = std::max(dst.right, src.right);
    dst.bottom = std::max(dst.bottom, src.bottom);
}

PF_Err SmartPreRender(PF_InData* in_data, PF_PreRenderExtra* extra) {
    if (!in_data || !extra || !extra->input || !extra->output || !extra->cb)
        return PF_Err_INTERNAL;
    const PF_RenderRequest request = extra->input->output_request;

    // The frame's held time, as smart render will draw it: every checkout
    // below is made at that time
    A_long t = in_data->current_time;
    // The held time may replace t. On failure nothing has been checked out yet, so returning here
    // leaves nothing to check in.
    PF_Err err = CheckOutHeldTime(*in_data, PF_Err_NONE, t);
    if (err != PF_Err_NONE)
        return err;

    // Parameters that widen the tape
    PF_ParamDef defs[kMarginParamCount] = {};
    int checkedOut = 0;
    // After the loop, checkedOut counts only the successful checkouts. The check-in loop below
    // releases exactly those and never the one that failed.
    for (; checkedOut < kMarginParamCount; ++checkedOut) {
        err = in_data->inter.checkout_param(in_data->effect_ref, kMarginParams[checkedOut], t,
                                            in_data->time_step, in_data->time_scale,
                                            &defs[checkedOut]);
        if (err != PF_Err_NONE)
            break;
    }

    // Input layer, then the artwork layer whatever happened before
    PF_CheckoutResult input = {};
    if (err == PF_Err_NONE)
        err = extra->cb->checkout_layer(in_data->effect_ref, PARAM_INPUT, PARAM_INPUT, &request, t,
                                        in_data->time_step, in_data->time_scale, &input);
    PF_CheckoutResult artwork = {};
    // The artwork checkout's error is ignored, and it runs even after an earlier failure.
    extra->cb->checkout_layer(in_data->effect_ref, PARAM_ARTWORK_LAYER, PARAM_ARTWORK_LAYER,
                              &request, t, in_data->time_step, in_data->time_scale, &artwork);

    // Output rectangles grown by the margin
    if (err == PF_Err_NONE) {
        MarginInputs m;
        m.width = defs[0].u.fs_d.value;
        m.carrierSideRoughness = defs[1].u.fs_d.value;
        m.adhesiveExpansion = defs[2].u.fs_d.value;
        m.masterScale = defs[3].u.fs_d.value;
        m.shadowWidth = defs[4].u.fs_d.value;
        m.contentShadowWidth = defs[5].u.fs_d.value;
        m.carrierExpansion = defs[6].u.fs_d.value;
        m.fiberLength = defs[7].u.fs_d.value;
        const int32_t margin = RenderMargin(m, DownsampleFactor(in_data->downsample_x));

        // result_rect is clipped to the request, while max_result_rect is grown without clipping.
        PF_LRect grown = GrowRect(input.result_rect, margin);
        grown.left = std::max(request.rect.left, grown.left);
        grown.top = std::max(request.rect.top, grown.top);
        grown.right = std::min(request.rect.right, grown.right);
        grown.bottom = std::min(request.rect.bottom, grown.bottom);
        UnionRect(extra->output->result_rect, grown);
        UnionRect(extra->output->max_result_rect, GrowRect(input.max_result_rect, margin));
    }

    // Check in what was checked out
    for (int i = 0; i < checkedOut; ++i) {
        const PF_Err e = in_data->inter.checkin_param(in_data->effect_ref, &defs[i]);
        // Only the first error is reported. A check-in failure surfaces only when every earlier
        // step succeeded.
        if (err == PF_Err_NONE)
            err = e;
    }
    return err;
}

}  // namespace gluvane
