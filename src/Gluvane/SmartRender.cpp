// Smart render: checkouts, Hold Frames, the render context, path and
// geometry, the pixel format, the iterate call and the check-ins on every
// way out; and the pixel callbacks with their one store routine.

#include "Gluvane/SmartRender.h"

#include "Gluvane/Compositing.h"
#include "Gluvane/Coverage.h"
#include "Gluvane/DebugViews.h"
#include "Gluvane/GeometrySetup.h"
#include "Gluvane/PathAcquisition.h"
#include "Gluvane/RenderContext.h"
#include "Gluvane/RenderParams.h"
#include "Util/ScopedSuite.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace gluvane {

namespace {

// v * scale + 0.5 truncated and clamped to 0..top, in double before the
// conversion: +inf stores the top, -inf and NaN store 0.
template <typename C>
inline C Quantize(double v, double scale, double top) {
    const double q = v * scale + 0.5;
    if (!(q > 0.0))
        return 0;
    return static_cast<C>(q < top ? q : top);
}

// Channel conversion of each pixel type.
template <typename Pixel>
struct PixelTraits;
template <>
struct PixelTraits<PF_Pixel> {
    static A_u_char convert(double v) { return Quantize<A_u_char>(v, 255.0, 255.0); }
};
template <>
struct PixelTraits<PF_Pixel16> {
    // The clamp bound is the full 16-bit range, not the host's white 32768
    static A_u_short convert(double v) { return Quantize<A_u_short>(v, 32768.0, 65535.0); }
};
template <>
struct PixelTraits<PF_PixelFloat> {
    // Clamped to the finite floats: +inf and -inf store the largest and the
    // lowest finite float, NaN stores 0
    static PF_FpShort convert(double v) {
        if (std::isnan(v))
            return 0.0f;
        const double top = static_cast<double>(FLT_MAX);
        return static_cast<PF_FpShort>(v < -top ? -top : v > top ? top : v);
    }
};

template <typename Pixel>
inline void Store(Pixel& out, double r, double g, double b, double a) {
    using Traits = PixelTraits<Pixel>;
    if (!(a > 0.0)) {
        out.alpha = out.red = out.green = out.blue = 0;
        return;
    }
    out.alpha = Traits::convert(a);
    out.red = Traits::convert(r);
    out.green = Traits::convert(g);
    out.blue = Traits::convert(b);
}

// The one pixel routine behind the three callbacks.
template <typename Pixel>
inline PF_Err BandFunc(void* refcon, A_long x, A_long y, Pixel* out) {
    const auto* pass = static_cast<const PixelPass*>(refcon);
    const BandContext* ctx = pass->ctx;
    if (!ctx->valid || !pass->reach.MayReach(x, y)) {
        Store(*out, 0.0, 0.0, 0.0, 0.0);
        return PF_Err_NONE;
    }
    const Coverage cov = PixelCoverage(ctx, x, y);
    double r = 0.0, g = 0.0, b = 0.0, a = 0.0;
    if (!DebugColor(ctx, cov, r, g, b, a))
        CompositeBand(ctx, cov, r, g, b, a);
    Store(*out, r, g, b, a);
    return PF_Err_NONE;
}

// The 125 render parameters: checked out in table order, and checked in
// exactly once, also when the render leaves by an exception.
class RenderParamCheckout {
public:
    explicit RenderParamCheckout(const PF_InData& in) : in_(in) {
        std::memset(defs_, 0, sizeof(defs_));
    }
    ~RenderParamCheckout() {
        if (!checkedIn_)
            static_cast<void>(CheckIn());
    }
    RenderParamCheckout(const RenderParamCheckout&) = delete;
    RenderParamCheckout& operator=(const RenderParamCheckout&) = delete;

    // Stops at the first failing checkout; the rest stay cleared.
    PF_Err CheckOut(A_long t) {
        for (int i = 0; i < kRenderParamCount; ++i) {
            const PF_Err err =
                in_.inter.checkout_param(in_.effect_ref, kRenderParams[static_cast<std::size_t>(i)],
                                         t, in_.time_step, in_.time_scale, &defs_[i]);
            if (err != PF_Err_NONE)
                return err;
        }
        return PF_Err_NONE;
    }
    // Checks in all 125, cleared ones included; returns the first error.
    PF_Err CheckIn() {
        checkedIn_ = true;
        PF_Err err = PF_Err_NONE;
        for (PF_ParamDef& def : defs_) {
            const PF_Err e = in_.inter.checkin_param(in_.effect_ref, &def);
            if (err == PF_Err_NONE)
                err = e;
        }
        return err;
    }
    const PF_ParamDef (&defs() const)[kRenderParamCount] { return defs_; }

private:
    const PF_InData& in_;
    PF_ParamDef defs_[kRenderParamCount];
    bool checkedIn_ = false;
};

// Context, path, geometry, pixel format and the iterate call.
PF_Err RenderFrame(PF_InData* in_data, PF_OutData* out_data, PF_SmartRenderExtra* extra, A_long t,
                   const PF_ParamDef (&defs)[kRenderParamCount], PF_EffectWorld* outputWorld) {
    BandContext ctx;
    SetupRenderContext(ctx, *in_data, defs, *outputWorld, *extra);
    {
        PathPoints path;
        const OutputSize output{outputWorld->width, outputWorld->height};
        if (AcquirePath(*in_data, t, defs, path))
            SetupGeometry(ctx, path.points, path.closed, &output);
    }

    // Pixel format of the output, and of the artwork when there is one
    ScopedSuite<PF_WorldSuite2> worldSuite(in_data, out_data);
    PF_PixelFormat format = PF_PixelFormat_INVALID;
    PF_Err err = worldSuite->PF_GetPixelFormat(outputWorld, &format);
    if (err != PF_Err_NONE)
        return err;
    if (ctx.artwork) {
        PF_PixelFormat f = PF_PixelFormat_INVALID;
        if (worldSuite->PF_GetPixelFormat(ctx.artwork, &f) == PF_Err_NONE)
            ctx.artworkFormat = f;
    }

    // All three iterate suites, whatever the format
    ScopedSuite<PF_Iterate8Suite2> iterate8(in_data, out_data);
    ScopedSuite<PF_Iterate16Suite2> iterate16(in_data, out_data);
    ScopedSuite<PF_IterateFloatSuite2> iterateFloat(in_data, out_data);
    PixelPass pass;
    BuildPixelPass(pass, ctx, *outputWorld);
    const A_long rows = outputWorld->height;
    switch (format) {
        case PF_PixelFormat_ARGB128:
            return iterateFloat->iterate(in_data, 0, rows, outputWorld, nullptr, &pass,
                                         BandFuncFloat, outputWorld);
        case PF_PixelFormat_ARGB64:
            return iterate16->iterate(in_data, 0, rows, outputWorld, nullptr, &pass, BandFunc16,
                                      outputWorld);
        default:
            return iterate8->iterate(in_data, 0, rows, outputWorld, nullptr, &pass, BandFunc8,
                                     outputWorld);
    }
}

}  // namespace

void BuildPixelPass(PixelPass& pass, const BandContext& ctx, const PF_EffectWorld& output) {
    pass.ctx = &ctx;
    pass.reach.Build(ctx, output.width, output.height);
}

A_long HoldTime(A_long currentTime, A_long timeStep, A_long hold) {
    if (hold < 2 || timeStep <= 0)
        return currentTime;
    // In 64 bits: the product can leave the 32-bit range
    const int64_t period = static_cast<int64_t>(hold) * static_cast<int64_t>(timeStep);
    const int64_t t = static_cast<int64_t>(currentTime);
    return static_cast<A_long>(t - t % period);
}

PF_Err CheckOutHeldTime(const PF_InData& in, PF_Err err, A_long& t) {
    PF_ParamDef holdDef;
    std::memset(&holdDef, 0, sizeof(holdDef));
    t = in.current_time;
    if (err == PF_Err_NONE) {
        err = in.inter.checkout_param(in.effect_ref, PARAM_HOLD_FRAMES, in.current_time,
                                      in.time_step, in.time_scale, &holdDef);
        if (err == PF_Err_NONE)
            t = HoldTime(in.current_time, in.time_step, holdDef.u.sd.value);
    }
    const PF_Err checkin = in.inter.checkin_param(in.effect_ref, &holdDef);
    return err != PF_Err_NONE ? err : checkin;
}

PF_Err SmartRender(PF_InData* in_data, PF_OutData* out_data, PF_SmartRenderExtra* extra) {
    if (!in_data || !extra || !extra->cb)
        return PF_Err_INTERNAL;
    RenderParamCheckout defs(*in_data);
    PF_EffectWorld* inputWorld = nullptr;
    PF_EffectWorld* outputWorld = nullptr;

    // Input and output worlds
    PF_Err err = extra->cb->checkout_layer_pixels(in_data->effect_ref, 0, &inputWorld);
    if (err == PF_Err_NONE)
        err = extra->cb->checkout_output(in_data->effect_ref, &outputWorld);

    // Hold Frames, at the unquantised time
    A_long t = in_data->current_time;
    err = CheckOutHeldTime(*in_data, err, t);

    // The render parameters, then the frame
    if (err == PF_Err_NONE)
        err = defs.CheckOut(t);
    if (err == PF_Err_NONE && outputWorld)
        err = RenderFrame(in_data, out_data, extra, t, defs.defs(), outputWorld);

    const PF_Err checkin = defs.CheckIn();
    return err != PF_Err_NONE ? err : checkin;
}

PF_Err BandFunc8(void* refcon, A_long x, A_long y, PF_Pixel*, PF_Pixel* out) {
    return BandFunc(refcon, x, y, out);
}

PF_Err BandFunc16(void* refcon, A_long x, A_long y, PF_Pixel16*, PF_Pixel16* out) {
    return BandFunc(refcon, x, y, out);
}

PF_Err BandFuncFloat(void* refcon, A_long x, A_long y, PF_PixelFloat*, PF_PixelFloat* out) {
    return BandFunc(refcon, x, y, out);
}

void StorePixel(PF_Pixel& out, double r, double g, double b, double a) {
    Store(out, r, g, b, a);
}

void StorePixel(PF_Pixel16& out, double r, double g, double b, double a) {
    Store(out, r, g, b, a);
}

void StorePixel(PF_PixelFloat& out, double r, double g, double b, double a) {
    Store(out, r, g, b, a);
}

}  // namespace gluvane
