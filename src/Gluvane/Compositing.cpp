// Compositing: shadows, fibres, adhesive, tape colour, artwork, translucency,
// grain, shading, grime and highlights.

#include "Gluvane/Compositing.h"

#include "Gluvane/model/Grime.h"
#include "Gluvane/model/Noise.h"
#include "Gluvane/model/Shading.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace gluvane {

namespace {

// Any value that is not above 0, NaN included, gives 0. Values above 1 give 1.
inline double Clamp01(double v) {
    if (!(v > 0.0))
        return 0.0;
    return v < 1.0 ? v : 1.0;
}

// Linear blend from a to b: w = 0 gives a and w = 1 gives b. w is not clamped here.
inline Rgb Mix(const Rgb& a, const Rgb& b, double w) {
    return {(1.0 - w) * a.r + w * b.r, (1.0 - w) * a.g + w * b.g, (1.0 - w) * a.b + w * b.b};
}

// A layer of straight colour over a premultiplied under-layer.
struct Layer {
    Rgb c;  // premultiplied
    double a = 0.0;
};

// Puts straight colour c at `alpha` over a premultiplied layer. Under alpha 0.5 and alpha 0.5, the
// result's alpha is 0.5 + 0.5 × 0.5 = 0.75.
inline void Over(Layer& under, const Rgb& c, double alpha) {
    under.c.r = alpha * c.r + (1.0 - alpha) * under.c.r;
    under.c.g = alpha * c.g + (1.0 - alpha) * under.c.g;
    under.c.b = alpha * c.b + (1.0 - alpha) * under.c.b;
    under.a = alpha + (1.0 - alpha) * under.a;
}

// Value noise along the tape with its x frequency snapped to the wrap length.
inline double WrappedNoise(double u, double v, double scale, double freqFactor, uint32_t seed,
                           const SurfaceParams& surface) {
    // Only the u axis goes through the fit and gets a period. v is only divided by scale.
    const FreqFit fit = fitPeriodFreq(surface.wrap, freqFactor / scale);
    return valueNoise2(fit.freq * u, v / scale, seed, fit.period);
}

// Channel of an artwork pixel in 0..1, by pixel type.
inline double Channel(uint8_t v) {
    // 0..255 maps straight onto 0..1, so no clamp is needed.
    return static_cast<double>(v) / 255.0;
}
inline double Channel(uint16_t v) {
    // 32768 is full scale for 16-bit pixels. Anything above it is clamped to 1.
    return Clamp01(static_cast<double>(v) / 32768.0);
}
inline double Channel(float v) {
    // Float channels are clamped to 0..1, and NaN becomes 0.
    return Clamp01(static_cast<double>(v));
}

template <typename Pixel>
inline const Pixel& ArtPixel(const PF_EffectWorld& w, int32_t x, int32_t y) {
    // Rows are addressed in bytes through rowbytes, which can exceed width × pixel size. The
    // product is taken in ptrdiff_t.
    const auto* row = static_cast<const unsigned char*>(w.data) +
                      static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(w.rowbytes);
    return reinterpret_cast<const Pixel*>(row)[x];
}

template <typename Pixel>
ArtworkSample Bilinear(const PF_EffectWorld& w, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                       double fx, double fy) {
    // p01 is the right neighbour, p10 the one below, and p11 the diagonal one.
    const Pixel& p00 = ArtPixel<Pixel>(w, x0, y0);
    const Pixel& p01 = ArtPixel<Pixel>(w, x1, y0);
    const Pixel& p10 = ArtPixel<Pixel>(w, x0, y1);
    const Pixel& p11 = ArtPixel<Pixel>(w, x1, y1);
    // Blends each row by fx, then the two rows by fy. With a = c = 0, b = d = 1 and fx = 0.25,
    // both rows give 0.25, so the result is 0.25.
    auto lerp2 = [fx, fy](double a, double b, double c, double d) {
        const double top = a + (b - a) * fx;
        const double bottom = c + (d - c) * fx;
        return top + (bottom - top) * fy;
    };
    // Colour is interpolated as stored, still premultiplied. ApplyArtwork divides by alpha
    // afterwards.
    ArtworkSample s;
    s.a = lerp2(Channel(p00.alpha), Channel(p01.alpha), Channel(p10.alpha), Channel(p11.alpha));
    s.r = lerp2(Channel(p00.red), Channel(p01.red), Channel(p10.red), Channel(p11.red));
    s.g = lerp2(Channel(p00.green), Channel(p01.green), Channel(p10.green), Channel(p11.green));
    s.b = lerp2(Channel(p00.blue), Channel(p01.blue), Channel(p10.blue), Channel(p11.blue));
    return s;
}

// x wrapped into 0 <= x < n; a remainder that rounds to n (or is not finite)
// becomes 0.
inline double Wrap(double x, double n) {
    // fmod keeps the sign of x, so a negative remainder is shifted up: x = -3, n = 10 gives 7. NaN
    // fails both tests and yields 0.
    double r = std::fmod(x, n);
    if (r < 0.0)
        r += n;
    return r >= 0.0 && r < n ? r : 0.0;
}

// Base colour of the tape or of its piece.
Rgb BaseColor(const BandContext& ctx, const Coverage& cov) {
    // Without coloured pieces, every pixel takes the one tape colour.
    if (!ctx.coloredPieces)
        return ctx.tapeColor;
    // The count is clamped to 1..10 before it indexes the piece colour arrays.
    const int32_t n = ctx.colorCount < 1 ? 1 : ctx.colorCount > 10 ? 10 : ctx.colorCount;
    const PieceColors& pc = ctx.pieceColors;
    auto color = [&pc](int32_t i) {
        const auto k = static_cast<std::size_t>(i);
        return Rgb{pc.red[k], pc.green[k], pc.blue[k]};
    };
    // Spreads pieceStart over n - 1 gaps. For n = 3 and pieceStart 0.75: t = 1.5, i = 1, so
    // colours 1 and 2 mix half and half. pieceStart 1 gives t = 2, i is clamped to 1, and the
    // weight is 1, which is colour 2.
    if (ctx.interpolate && n >= 2) {
        const double t = Clamp01(cov.pieceStart) * static_cast<double>(n - 1);
        int32_t i = static_cast<int32_t>(t);
        if (i > n - 2)
            i = n - 2;
        return Mix(color(i), color(i + 1), t - static_cast<double>(i));
    }
    // Pieces cycle through the colours. A negative index is shifted up: -1 % 3 = -1 becomes 2.
    int32_t i = cov.stripIndex % n;
    if (i < 0)
        i += n;
    return color(i);
}

// Mixes the artwork into the base colour; returns its weight k.
double ApplyArtwork(const BandContext& ctx, const Coverage& cov, Rgb& c) {
    // With no amount, a NaN amount or no artwork world, the base colour stays and the weight is 0.
    if (!(ctx.artworkAmount > 0.0) || !ctx.artwork)
        return 0.0;
    ArtworkSample art = SampleArtwork(&ctx, cov);
    double alpha = art.a;
    // Undoes premultiplication. An alpha at or below 0.01 counts as transparent, which avoids
    // dividing by a tiny value. fmin caps rounding overshoot at 1.
    if (alpha > 0.01) {
        art.r = std::fmin(1.0, art.r / alpha);
        art.g = std::fmin(1.0, art.g / alpha);
        art.b = std::fmin(1.0, art.b / alpha);
    } else {
        alpha = 0.0;
    }
    // Amount 0.8 and alpha 0.5 give k = 0.4: 60% base colour and 40% blend result.
    const double k = ctx.artworkAmount * alpha;
    const int32_t mode = ctx.blendMode;
    // In Normal mode the blend result is the art itself, so k = 1 replaces the base colour.
    c.r = (1.0 - k) * c.r + k * BlendChannel(mode, c.r, art.r);
    c.g = (1.0 - k) * c.g + k * BlendChannel(mode, c.g, art.g);
    c.b = (1.0 - k) * c.b + k * BlendChannel(mode, c.b, art.b);
    return k;
}

// Dirt and scuff, shaded like the tape.
void ApplyGrime(const BandContext& ctx, const Coverage& cov, const GrungeLayer& layer, double F,
                Rgb& c) {
    // Skipped when the amount or opacity is not positive, NaN included.
    if (!(layer.amount > 0.0 && layer.opacity > 0.0))
        return;
    double G = grungeField(cov.u, cov.v, layer.size, layer.amount, layer.seed, layer.kind,
                           ctx.surfaceParams.wrap);
    // Dirt gathers toward the edges
    if (layer.kind == 0 && ctx.halfWidth > 1e-6)
        G *= std::fmin(1.0, 0.55 + 0.45 * std::fabs(cov.d) / ctx.halfWidth);
    // The field is clamped to 0..1 and scaled by opacity. The grime colour is multiplied by the
    // tape's shade F, so it darkens with the tape.
    G = Clamp01(G) * layer.opacity;
    if (G > 0.0)
        c = Mix(c, Rgb{F * layer.color.r, F * layer.color.g, F * layer.color.b}, G);
}

}  // namespace

// b is the base and s the art channel. Normal mode and any unknown mode return the art unchanged.
double BlendChannel(int32_t mode, double b, double s) {
    switch (mode) {
        case kBlendMultiply:
            return b * s;
        case kBlendScreen:
            return 1.0 - (1.0 - b) * (1.0 - s);
        case kBlendOverlay:
            // Overlay picks its formula by the base: b = 0.25 and s = 0.6 give 2 × 0.25 × 0.6 =
            // 0.3.
            return b < 0.5 ? 2.0 * b * s : 1.0 - 2.0 * (1.0 - b) * (1.0 - s);
        case kBlendAdd:
            // Add saturates at 1.
            return std::fmin(1.0, b + s);
        default:
            return s;
    }
}

// Both ctx and its artwork pointer are dereferenced. An empty world or one without data gives an
// all-zero, transparent sample.
ArtworkSample SampleArtwork(const BandContext* ctx, const Coverage& cov) {
    const PF_EffectWorld& w = *ctx->artwork;
    if (w.width <= 0 || w.height <= 0 || !w.data)
        return {};
    const double W = static_cast<double>(w.width);
    const double H = static_cast<double>(w.height);

    // Artwork coordinates
    const double x0 = (cov.texU + ctx->artworkOffset) / ctx->artworkScale;
    double x = 0.0;
    double y = 0.0;
    // In fit mode, d = -halfWidth maps to row 0 and d = +halfWidth to row H. x is divided by fit,
    // tape pixels per artwork pixel, to keep the aspect: halfWidth 50 and H 200 give fit 0.5, so x
    // = 2 × x0.
    if (ctx->fitToWidth) {
        // The picture's height spans the tape's width
        const double hw = cov.halfWidth;
        y = H * (hw > 1e-6 ? (cov.d / hw + 1.0) / 2.0 : 0.5);
        const double fit = 2.0 * hw / H;
        x = 2.0 * hw > 1e-6 && fit > 1e-9 ? x0 / fit : x0;
        x = Wrap(x, W);
        // x wraps, so the picture repeats along the tape. y is clamped to 0..H-1, so it never
        // repeats across it.
        y = y < H - 1.0 ? (y > 0.0 ? y : 0.0) : H - 1.0;
    } else {
        // A rotated tile
        const double yv = cov.texV / ctx->artworkScale;
        // Rotates by the context's cos and sin about the tile centre, then wraps both axes so the
        // tile repeats.
        x = Wrap(ctx->artworkCos * x0 - ctx->artworkSin * yv + W / 2.0, W);
        y = Wrap(ctx->artworkSin * x0 + ctx->artworkCos * yv + H / 2.0, H);
    }

    // Neighbours; each index stays inside the world
    const auto xi = static_cast<int32_t>(x);
    const auto yi = static_cast<int32_t>(y);
    // The right neighbour of the last column wraps to column 0. The lower neighbour wraps to row 0
    // when tiling but repeats the last row in fit mode, which matches the clamp above.
    const int32_t x1 = xi + 1 >= w.width ? 0 : xi + 1;
    const int32_t y1 = yi + 1 >= w.height ? (ctx->fitToWidth ? yi : 0) : yi + 1;
    // x and y are non-negative here, so truncation is floor and fx and fy lie in 0..1.
    const double fx = x - static_cast<double>(xi);
    const double fy = y - static_cast<double>(yi);
    // 128-bit worlds read float pixels and 64-bit worlds read 16-bit pixels. Any other format is
    // read as 8-bit.
    switch (ctx->artworkFormat) {
        case PF_PixelFormat_ARGB128:
            return Bilinear<PF_PixelFloat>(w, xi, x1, yi, y1, fx, fy);
        case PF_PixelFormat_ARGB64:
            return Bilinear<PF_Pixel16>(w, xi, x1, yi, y1, fx, fy);
        default:
            return Bilinear<PF_Pixel>(w, xi, x1, yi, y1, fx, fy);
    }
}

void CompositeBand(const BandContext* ctx, const Coverage& cov, double& r, double& g, double& b,
                   double& a) {
    const SurfaceParams& surface = ctx->surfaceParams;

    // Shadow: black, hidden under the carrier
    Layer under;
    // The shadow takes the stronger of content and drop shadow, capped at 1, and fades with
    // carrier coverage. Its colour stays black (zero).
    under.a = (1.0 - cov.carrier) * std::fmin(1.0, std::fmax(cov.contentShadow, cov.dropShadow));

    // Fibres beneath the darkened shadow
    if (cov.fiber > 0.0) {
        // The fibre first darkens the shadow by f² × fiberShadow of the uncovered part, then
        // covers a share f of what remains. under.a 0, f 0.5 and fiberShadow 1 give a1 0.25, fa
        // 0.375 and alpha 0.625.
        const double f = cov.fiber;
        const double a1 = under.a + (1.0 - under.a) * f * f * ctx->fiberShadow;
        const double fa = (1.0 - a1) * f;
        under.a = a1 + fa;
        under.c = {fa * ctx->fiberColor.r, fa * ctx->fiberColor.g, fa * ctx->fiberColor.b};
    }

    // Adhesive, tinted by noise
    const double ad = cov.adhesive * ctx->adhesiveOpacity;
    if (ad > 0.0) {
        // Noise scales the adhesive colour by 1 + 0.13 n, capped at 1. Its scale floor of 0.5 and
        // its own seed offset set it apart from the grain.
        const double gs = std::fmax(0.5, 0.7 * surface.grainScale);
        const double k =
            1.0 + 0.13 * WrappedNoise(cov.u, cov.v, gs, 1.0 / 3.0, surface.seed + 6199u, surface);
        const Rgb& ac = ctx->adhesiveColor;
        Over(under,
             Rgb{std::fmin(1.0, k * ac.r), std::fmin(1.0, k * ac.g), std::fmin(1.0, k * ac.b)}, ad);
    }

    // With no carrier, NaN included, only the under-layer is written and shading is skipped.
    if (!(cov.carrier > 0.0)) {
        r = under.c.r;
        g = under.c.g;
        b = under.c.b;
        a = under.a;
        return;
    }

    // Shading
    SurfaceLook look;
    // Copies the context's look settings and the coverage's point data into shadeSurface's inputs.
    // It returns a shade value and a separate highlight.
    look.params = surface;
    look.sheenAmount = ctx->sheenAmount;
    look.sheenWidth = ctx->sheenWidth;
    look.broadSheen = ctx->broadSheen;
    look.sheenHardness = ctx->sheenHardness;
    look.slopeShading = ctx->slopeShading;
    look.lightDir = ctx->lightDir;
    look.edgeLight = ctx->edgeLight;
    look.edgeLightWidth = ctx->edgeLightWidth;
    look.edgeLightOnTears = ctx->edgeLightOnTears;
    look.edgeLightWrap = ctx->edgeLightWrap;
    look.cutLip = ctx->cutLip;
    look.cutLipWidth = ctx->cutLipWidth;
    look.cornerFold = ctx->cornerFold;
    look.cornerFoldWidth = ctx->cornerFoldWidth;
    look.cornerFoldAtSeam = ctx->cornerFoldAtSeam;
    look.cornerFolds = ctx->cornerFolds;
    SurfacePoint point;
    point.u = cov.u;
    point.v = cov.v;
    point.d = cov.d;
    point.halfWidth = cov.halfWidth;
    point.tangent = cov.tangent;
    point.uLocal = cov.uLocal;
    point.atEnd = cov.atEnd;
    point.foldAlong = cov.foldAlong;
    point.foldStrength = cov.foldStrength;
    point.foldFrame = cov.foldFrame;
    point.foldInside = cov.foldInside;
    point.margin = cov.carrierMargin;
    point.edgeDir = {cov.endSign, cov.sideSign};
    const Shade shaded = shadeSurface(look, point);
    const double shade = shaded.value;
    const double hl = shaded.highlight;

    // Base colour and artwork
    Rgb c = BaseColor(*ctx, cov);
    const double k = ApplyArtwork(*ctx, cov, c);

    // Tape alpha: opaque artwork in Normal mode makes the tape opaque
    const double m = ctx->blendMode == kBlendNormal ? 1.0 - k : 1.0;
    // In Normal mode, artwork weight k cancels translucency. Translucency 1 gives ta = 0.15 ×
    // carrier at k = 0 and the full carrier at k = 1. Other modes ignore k.
    const double ta = cov.carrier * (1.0 - 0.85 * ctx->translucency * m);

    // Grain pulls toward the grain colour
    if (surface.grainAmp > 0.0) {
        // The grain scale has a floor of 0.05. Only positive noise pulls toward the grain colour.
        const double gs2 = std::fmax(0.05, surface.grainScale);
        const double n = WrappedNoise(cov.u, cov.v, gs2, 1.0, surface.seed + 911u, surface);
        const double gv = std::fmax(0.0, n) * ctx->grainAmount;
        c = Mix(c, ctx->grainColor, gv);
    }

    // Shade
    const double F = (shade > hl ? shade - hl : 0.0) * cov.tone;
    c = {std::fmin(1.0, c.r * F), std::fmin(1.0, c.g * F), std::fmin(1.0, c.b * F)};

    // Grime
    ApplyGrime(*ctx, cov, ctx->dirt, F, c);
    // Scuff is applied after dirt, so it lies over it. The colour is clamped again after both.
    ApplyGrime(*ctx, cov, ctx->scuff, F, c);
    c = {std::fmin(1.0, c.r), std::fmin(1.0, c.g), std::fmin(1.0, c.b)};

    // Highlight: sheen, specks, lint, smear
    double h = hl * cov.tone;
    // Specks, lint and smear add to the shading highlight, each weighted by its amount. Each has
    // its own seed offset.
    if (ctx->specks > 0.0)
        h += ctx->specks *
             dustField(cov.u, cov.v, ctx->specksSize, 0.4, surface.seed + 8837u, surface.wrap);
    if (ctx->lint > 0.0)
        h += ctx->lint *
             lintField(cov.u, cov.v, ctx->lintSize, 0.26, surface.seed + 5227u, surface.wrap);
    if (ctx->smear > 0.0)
        h += ctx->smear *
             smearField(cov.u, cov.v, ctx->smearSize, 0.0, surface.seed + 6421u, surface.wrap);

    // Tape over the under-layer, highlight on top
    Over(under, c, ta);
    if (h > 0.0) {
        const double add = std::fmin(1.0, h) * cov.carrier;
        under.c.r = std::fmin(1.0, under.c.r + add);
        under.c.g = std::fmin(1.0, under.c.g + add);
        under.c.b = std::fmin(1.0, under.c.b + add);
        under.a = std::fmin(1.0, under.a + add);
    }
    r = under.c.r;
    g = under.c.g;
    b = under.c.b;
    a = under.a;
}

}  // namespace gluvane
