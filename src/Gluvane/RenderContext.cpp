// Render context set-up: every setting of the frame from the checked-out
// parameters, in output pixels, with seeds, edges, fibres, grime, relief,
// light, shadows, piece colours and the artwork placement.

#include "Gluvane/RenderContext.h"

#include "Gluvane/ParamValues.h"
#include "Gluvane/PreRender.h"
#include "Gluvane/model/Noise.h"
#include "Gluvane/model/util/Constants.h"
#include "Gluvane/model/util/Hash.h"
#include "Gluvane/model/util/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace gluvane {

namespace {

using Defs = RenderDefs;

// Degrees to radians.
double Radians(double degrees) {
    return degrees * kPi / 180.0;
}

// The signed seed is reinterpreted as unsigned before the addend, so the sum wraps modulo 2^32:
// seed -1 with addend 101 gives 0xFFFFFFFF + 101 = 100. Each feature adds its own constant so that
// one user seed yields a separate stream per feature.
uint32_t SeedPlus(int32_t seed, uint32_t addend) {
    return static_cast<uint32_t>(seed) + addend;
}

// Edge sets ----------------------------------------------------------------

// The settings of one layer's outline, in pixels and fractions.
struct EdgeInputs {
    double sideAmp, sideScale, sideJag;
    double tearAmp, tearScale, tearJag, tearNotch;
    double expansion;
    // Seeds of the side edge, the start tear and the end tear, in that order; the two tears share
    // every other input.
    uint32_t sideSeed, startSeed, endSeed;
};

void SetLayerEdges(LayerEdges& e, const EdgeInputs& in) {
    e.side.amp = in.sideAmp;
    e.side.scale = in.sideScale;
    e.side.jag = in.sideJag;
    // Side edges are never notched here; only the tear edges take the notch depth.
    e.side.notch = 0.0;
    e.side.seedOffset = in.sideSeed;
    e.tearStart.amp = in.tearAmp;
    e.tearStart.scale = in.tearScale;
    e.tearStart.jag = in.tearJag;
    e.tearStart.notch = in.tearNotch;
    e.tearStart.seedOffset = in.startSeed;
    // The end tear is a copy of the start tear with only its seed replaced, so the seed must be
    // assigned after the copy or the copy would overwrite it.
    e.tearEnd = e.tearStart;
    e.tearEnd.seedOffset = in.endSeed;
    e.expansion = in.expansion;
}

// Pixel lengths are parameter values times ms (master scale) and ds (downsample); percentages are
// divided by 100. W is the tape width in pixels, at least 2, and sizes the per-seed tear shape
// below.
void SetupEdges(BandContext& ctx, const Defs& defs, double ms, double ds, double W, int32_t seed) {
    // Carrier; the adhesive's sides follow the carrier's, rougher and finer
    const double sideRough = ParamNum<PARAM_CARRIER_SIDE_ROUGHNESS>(defs);
    const double sideScale = ParamNum<PARAM_CARRIER_SIDE_ROUGHNESS_SCALE>(defs);
    LayerEdges& c = ctx.carrierEdges;
    // With side roughness 2, ms 1 and ds 0.5, the carrier side amplitude is 1 px and the
    // adhesive's is 1.6 px. The carrier's side jag is fixed at 0.35, the adhesive's at 0.2.
    SetLayerEdges(c, EdgeInputs{sideRough * ms * ds, sideScale * ms * ds, 0.35,
                                ParamNum<PARAM_CARRIER_ROUGHNESS>(defs) * ms * ds,
                                ParamNum<PARAM_CARRIER_ROUGHNESS_SCALE>(defs) * ms * ds,
                                ParamNum<PARAM_CARRIER_JAGGEDNESS>(defs) / 100.0,
                                ParamNum<PARAM_CARRIER_NOTCH_DEPTH>(defs) / 100.0,
                                ParamNum<PARAM_CARRIER_EXPANSION>(defs) * ms * ds,
                                SeedPlus(seed, 101), SeedPlus(seed, 211), SeedPlus(seed, 307)});
    LayerEdges& a = ctx.adhesiveEdges;
    // The adhesive uses its own three seeds, so its outline does not trace the carrier's even when
    // the settings match.
    SetLayerEdges(a, EdgeInputs{1.6 * sideRough * ms * ds, 0.7 * sideScale * ms * ds, 0.2,
                                ParamNum<PARAM_ADHESIVE_ROUGHNESS>(defs) * ms * ds,
                                ParamNum<PARAM_ADHESIVE_ROUGHNESS_SCALE>(defs) * ms * ds,
                                ParamNum<PARAM_ADHESIVE_JAGGEDNESS>(defs) / 100.0,
                                ParamNum<PARAM_ADHESIVE_NOTCH_DEPTH>(defs) / 100.0,
                                ParamNum<PARAM_ADHESIVE_EXPANSION>(defs) * ms * ds,
                                SeedPlus(seed, 401), SeedPlus(seed, 503), SeedPlus(seed, 601)});

    // Per-seed tear shape, alike for both layers
    const uint32_t K = seedKey(SeedPlus(seed, 5501));
    // All four values come from one key, and the loop below writes them into both layers. The
    // carrier and the adhesive therefore share tilt and tear amplitude and differ only through
    // their seeds and roughness.
    const double u11 = hashUnit(K ^ 11u), u23 = hashUnit(K ^ 23u);
    const double u37 = hashUnit(K ^ 37u), u53 = hashUnit(K ^ 53u);

    const double angular = ParamNum<PARAM_TEAR_ANGULARITY>(defs) / 100.0;
    const double saw = ParamNum<PARAM_SAWTOOTH>(defs) / 100.0;
    // Both tear edges of each layer are written separately because SetLayerEdges already copied
    // tearStart into tearEnd. Angularity and sawtooth are set only when positive; otherwise those
    // fields keep what the copy left there.
    for (LayerEdges* layer : {&c, &a}) {
        EdgeParams* tears[2] = {&layer->tearStart, &layer->tearEnd};
        for (EdgeParams* e : tears) {
            if (angular > 0.0) {
                e->angular = angular;
                e->octaves = 5;
            }
            if (saw > 0.0) {
                e->saw = saw;
                // Pitch is a percentage of the tape width, at least 0.5 px: pitch 10% at W 40
                // gives 4 px.
                e->sawPitch = std::max(0.5, ParamNum<PARAM_SAW_PITCH>(defs) / 100.0 * W);
                e->sawCover = ParamNum<PARAM_SAW_COVERAGE>(defs) / 100.0;
            }
        }
        // For u11 = 0.75 the start tilt is 0.25 * 0.34 = 0.085. For u37 = 0.5 and W 40 the start
        // tear amplitude is (0.0175 + 0.03) * 40 = 1.9 px. The end tear gets a shorter scale (1.35
        // W) than the start (1.6 W).
        layer->tearStart.tilt = (u11 - 0.5) * 0.34;
        layer->tearEnd.tilt = (u23 - 0.5) * 0.34;
        layer->tearStart.tearAmp = (u37 * 0.035 + 0.03) * W;
        layer->tearEnd.tearAmp = (u53 * 0.035 + 0.03) * W;
        layer->tearStart.tearScale = 1.6 * W;
        layer->tearEnd.tearScale = 1.35 * W;
    }
}

// Fibres and grime -----------------------------------------------------------

void SetupFibersAndGrime(BandContext& ctx, const Defs& defs, double ms, double ds, int32_t seed) {
    const int32_t fibers = ParamInt<PARAM_FIBERS>(defs);
    // Value 1 switches fibres off and 2 places them at the carrier; any other value keeps them on
    // but not at the carrier.
    ctx.fibersOn = fibers != 1;
    ctx.fibersAtCarrier = fibers == 2;
    FiberParams& f = ctx.fiberParams;
    f.density = ParamNum<PARAM_FIBER_DENSITY>(defs) / 100.0;
    f.length = std::max(0.5, ParamNum<PARAM_FIBER_LENGTH>(defs) * ms * ds);
    // Density widens the fibres: the factor runs from 0.62 at density 0 to 1.12 at density 1. So
    // thickness 2 at 100% density, with ms and ds both 1, gives 2.24 px.
    f.thickness =
        std::max(0.1, (0.5 * f.density + 0.62) * ParamNum<PARAM_FIBER_THICKNESS>(defs) * ms * ds);
    f.softness = ParamNum<PARAM_FIBER_SOFTNESS>(defs) / 100.0;
    f.spread = ParamNum<PARAM_FIBER_SPREAD>(defs) / 100.0;
    f.curl = ParamNum<PARAM_FIBER_CURL>(defs) / 100.0;
    f.clumping = ParamNum<PARAM_FIBER_CLUMPING>(defs) / 100.0;
    // Unlike the length, this is not scaled by ms or ds. Scale 22 with clumping 0.5 gives 1 * (16
    // + 6) = 22; with clumping 0 it gives 6.
    f.clumpScale = ParamNum<PARAM_FIBER_CLUMP_SCALE>(defs) / 22.0 * (32.0 * f.clumping + 6.0);
    f.seed = SeedPlus(seed, 71263);
    ctx.fiberOpacity = ParamNum<PARAM_FIBER_OPACITY>(defs) / 100.0;
    ctx.fiberShadow = ParamNum<PARAM_FIBER_SHADOW>(defs) / 100.0;
    ctx.fiberColor = ParamColor<PARAM_FIBER_COLOR>(defs);

    GrungeLayer& dirt = ctx.dirt;
    dirt.amount = ParamNum<PARAM_DIRT>(defs) / 100.0;
    // Dirt has no size parameter: a fixed 6 px times ms and ds, at least 0.05.
    dirt.size = std::max(0.05, 6.0 * ms * ds);
    dirt.opacity = ParamNum<PARAM_DIRT_OPACITY>(defs) / 100.0;
    dirt.seed = SeedPlus(seed, 90001);
    dirt.color = ParamColor<PARAM_DIRT_COLOR>(defs);
    // The kind tells the grime field which overlay to draw: 0 dirt, 1 scuff.
    dirt.kind = 0;
    GrungeLayer& scuff = ctx.scuff;
    scuff.amount = ParamNum<PARAM_SCUFF>(defs) / 100.0;
    scuff.size = std::max(0.05, ParamNum<PARAM_SCUFF_SIZE>(defs) * ms * ds);
    scuff.opacity = ParamNum<PARAM_SCUFF_OPACITY>(defs) / 100.0;
    scuff.seed = SeedPlus(seed, 91003);
    scuff.color = ParamColor<PARAM_SCUFF_COLOR>(defs);
    scuff.kind = 1;
}

// Surface relief -------------------------------------------------------------

void SetupSurface(SurfaceParams& s, const Defs& defs, double ms, double ds, double W,
                  int32_t seed) {
    // f is the fold sharpness fraction. It sets sharp from 0.3 (f 0) to 0.92 (f 1). ridgeMix stays
    // 0 up to f 0.35, then rises linearly to 0.8 at f 1; f 0.675 gives 0.325 / 0.65 * 0.8 = 0.4.
    const double f = ParamNum<PARAM_FOLD_SHARPNESS>(defs) / 100.0;
    const double wrinkles = ParamNum<PARAM_WRINKLES>(defs);
    // Wrinkles 100 at W 40 give a crease amplitude of 0.96 px; the spacing is a percentage of W,
    // at least 1.5 px.
    s.creaseAmp = wrinkles / 100.0 * W * 0.024;
    s.creaseSpacing = std::max(1.5, ParamNum<PARAM_WRINKLE_SCALE>(defs) / 100.0 * W);
    s.creaseGap = 1.0 - ParamNum<PARAM_FOLD_COVERAGE>(defs) / 100.0;
    s.sharp = 0.62 * f + 0.3;
    s.creaseLen = W;
    s.ridgeMix = f > 0.35 ? (f - 0.35) / 0.65 * 0.8 : 0.0;
    s.sizeVar = ParamNum<PARAM_FOLD_SIZE_VARIATION>(defs) / 100.0;
    s.dblCrease = ParamNum<PARAM_DOUBLE_CREASE>(defs) / 100.0;
    s.wander = ParamNum<PARAM_CREASE_WANDER>(defs) / 100.0;
    s.swell = ParamNum<PARAM_CREASE_SWELL>(defs);
    s.evenness = ParamNum<PARAM_CREASE_EVENNESS>(defs) / 100.0;
    // The blend constant is non-zero only when double creases are present.
    s.blendK = s.dblCrease > 0.0 ? 0.55 : 0.0;

    // Weave and emboss only with a weave
    const double weave = ParamNum<PARAM_WEAVE_AMOUNT>(defs) / 100.0;
    // With no weave, the weave and emboss fields keep their SurfaceParams defaults. With W 40 and
    // scale 20, weaveRow is 2 and weaveCol is 40 / 3.8, about 10.5.
    if (weave > 0.0) {
        const double ws = std::max(4.0, ParamNum<PARAM_WEAVE_SCALE>(defs));
        s.weaveAmp = weave * W * 0.0014;
        s.weaveRow = W / ws;
        s.weaveCol = W / (0.19 * ws);
        s.embossAmp = ParamNum<PARAM_EMBOSS_PATTERN>(defs) / 100.0 * 0.96;
        s.embossW = W / (0.181 * ws);
        s.embossH = W / (0.328 * ws);
    }
    const double bubbles = ParamNum<PARAM_AIR_BUBBLES>(defs) / 100.0;
    if (bubbles > 0.0) {
        s.bubbleAmp = bubbles * W * 0.0019;
        s.bubbleCell = std::max(1.0, 0.22 * W);
        s.bubbleDensity = 0.16;
    }
    // The fine crease layer is sized relative to the main one: its amplitude is a fraction of
    // creaseAmp and its spacing a fraction of creaseSpacing, at least 1.2 px.
    s.crease2Amp = ParamNum<PARAM_WRINKLE_DETAIL>(defs) / 100.0 * s.creaseAmp;
    s.crease2Spacing =
        std::max(1.2, ParamNum<PARAM_WRINKLE_DETAIL_SCALE>(defs) / 100.0 * s.creaseSpacing);
    s.crease2Gap = 0.56;
    s.undulAmp = 0.35 * wrinkles / 100.0;
    s.undulScale = std::max(8.0, 3.0 * W);
    s.grainAmp = 0.16 * ParamNum<PARAM_GRAIN_AMOUNT>(defs) / 100.0;
    s.grainScale = std::max(0.25, ParamNum<PARAM_GRAIN_SCALE>(defs) * ms * ds);
    s.seed = SeedPlus(seed, 3313);
}

// Artwork placement ----------------------------------------------------------

void SetupArtwork(BandContext& ctx, const Defs& defs, const PF_InData& in_data, double ms,
                  double ds, PF_SmartRenderExtra& extra) {
    // Cleared first so the artwork stays null when the extra callbacks or the checkout function
    // are absent.
    ctx.artwork = nullptr;
    if (extra.cb && extra.cb->checkout_layer_pixels)
        extra.cb->checkout_layer_pixels(in_data.effect_ref, PARAM_ARTWORK_LAYER, &ctx.artwork);
    ctx.artworkScale = std::max(0.01, ParamNum<PARAM_ARTWORK_SCALE>(defs) / 100.0);
    ctx.artworkAmount = ParamNum<PARAM_ARTWORK_AMOUNT>(defs) / 100.0;
    ctx.blendMode = ParamInt<PARAM_ARTWORK_BLEND_MODE>(defs);
    ctx.fitToWidth = ParamInt<PARAM_ARTWORK_FIT_TO_WIDTH>(defs) != 0;

    const double g = ParamNum<PARAM_ARTWORK_ANGLE>(defs);
    ctx.artworkCos = pm::cos(Radians(g));
    ctx.artworkSin = pm::sin(Radians(g));

    const PF_EffectWorld* art = ctx.artwork;
    // Artwork repeats along the tape only when it has a width and ds is positive, and either
    // fit-to-width is on or the angle is essentially 0. Rotated, unfitted artwork gets R 0, so no
    // wrap.
    const bool repeats =
        art && art->width > 0 && ds > 1e-9 && (ctx.fitToWidth || std::fabs(g) < 1e-6);
    // Fit scales the artwork height to the full tape width: halfWidth 20 against an art height of
    // 200 gives 40 / 200 = 0.2. This reads ctx.halfWidth, so SetupRenderContext must set it before
    // calling here.
    const double fit = (ctx.fitToWidth && art && art->height > 0)
                           ? 2.0 * ctx.halfWidth / static_cast<double>(art->height)
                           : 1.0;
    // L is the unit the offset is counted in: ms when not repeating, otherwise the fitted artwork
    // scale. R is the repeat length in output pixels: width 500, scale 1 and fit 0.2 give 100.
    double L = ms, R = 0.0;
    if (repeats) {
        L = ctx.artworkScale * fit;
        R = static_cast<double>(art->width) * ctx.artworkScale * fit;
    }
    double offset =
        (ParamNum<PARAM_ARTWORK_OFFSET>(defs) + ParamNum<PARAM_ARTWORK_OFFSET_PHASE>(defs)) * ds *
        L;
    // A whole number of tiles changes nothing; far offsets come back to one tile
    if (R > 0.0 && std::isfinite(R) && std::isfinite(offset) && (offset < 0.0 || offset >= R)) {
        // With R 100, offset 250 becomes 250 - 100 * 2 = 50, and offset -30 becomes -30 + 100 =
        // 70. The check below catches rounding: a tiny negative offset floors to -1 and can land
        // exactly on R, which is then reset to 0.
        offset -= R * std::floor(offset / R);
        if (!(offset >= 0.0 && offset < R))
            offset = 0.0;
    }
    ctx.artworkOffset = offset;
    // The repeat length also goes to the relief parameters; it is 0 when the artwork does not
    // repeat.
    ctx.surfaceParams.wrap = R;
}

}  // namespace

// ms and ds come first because every pixel length depends on them. halfWidth must be set before
// SetupArtwork, which reads it for the fit. Fields marked geometry or format are left untouched.
void SetupRenderContext(BandContext& ctx, const PF_InData& in_data,
                        const PF_ParamDef (&defs)[kRenderParamCount], const PF_EffectWorld& output,
                        PF_SmartRenderExtra& extra) {
    // Factors
    const double ms = MasterScaleFactor(ParamNum<PARAM_MASTER_SCALE>(defs));
    // Only the horizontal downsample is read, and it scales lengths in every direction.
    const double ds = DownsampleFactor(in_data.downsample_x);
    // Width 40 with ms 1 and ds 0.5 gives halfWidth 10 and fullWidth 20. halfWidth is at least
    // 0.5, and W, used for relative sizes, is at least 2.
    ctx.halfWidth = std::max(0.5, ParamNum<PARAM_WIDTH>(defs) * ms * 0.5 * ds);
    const double fullWidth = 2.0 * ctx.halfWidth;
    const double W = std::max(2.0, fullWidth);
    const int32_t seed = ParamInt<PARAM_RANDOM_SEED>(defs);

    // Pieces and peel
    ctx.split = ParamInt<PARAM_SPLIT>(defs);
    ctx.cornerAngle = Radians(ParamNum<PARAM_CORNER_ANGLE>(defs));
    ctx.pieceCount = ParamNum<PARAM_PIECE_COUNT>(defs);
    ctx.lengthVariance = ParamNum<PARAM_PIECE_LENGTH_VARIANCE>(defs) / 100.0;
    ctx.toneVariance = ParamNum<PARAM_TONE_VARIATION>(defs) / 100.0;
    const double sloppiness = ParamNum<PARAM_PIECE_SLOPPINESS>(defs);
    // Sloppiness 100% gives an angle jitter of 3 degrees and an offset of 8 px times ms and ds.
    ctx.sloppyAngle = Radians(sloppiness / 100.0 * 3.0);
    ctx.sloppyOffset = 8.0 * sloppiness / 100.0 * ms * ds;
    // Spacing 0, notch 0, roughness 4, sloppiness 100% and ms = ds = 1 give 0 + 1 * 4 * 0.75 * 1 +
    // 2 = 5 px; the notch depth enlarges the roughness term.
    ctx.jointExt = ParamNum<PARAM_PIECE_SPACING>(defs) * ms * ds +
                   (1.0 + ParamNum<PARAM_CARRIER_NOTCH_DEPTH>(defs) / 100.0) *
                       ParamNum<PARAM_CARRIER_ROUGHNESS>(defs) * ms * 0.75 * sloppiness / 100.0 *
                       ds +
                   2.0;
    ctx.pieceSeed = SeedPlus(seed, 8837);
    ctx.peelMode = ParamInt<PARAM_PEEL_MODE>(defs);
    ctx.peelStart = ParamNum<PARAM_PEEL_START>(defs) / 100.0;
    ctx.peelEnd = ParamNum<PARAM_PEEL_END>(defs) / 100.0;

    SetupEdges(ctx, defs, ms, ds, W, seed);

    // Adhesive and sheen
    ctx.adhesiveOpacity = ParamNum<PARAM_ADHESIVE_OPACITY>(defs) / 100.0;
    ctx.adhesiveColor = ParamColor<PARAM_ADHESIVE_COLOR>(defs);
    ctx.sheenAmount = ParamNum<PARAM_SHEEN_AMOUNT>(defs) / 100.0;
    ctx.sheenWidth = ParamNum<PARAM_SHEEN_WIDTH>(defs) / 100.0;
    ctx.translucency = ParamNum<PARAM_TRANSLUCENCY>(defs) / 100.0;
    ctx.edgeLight = ParamNum<PARAM_EDGE_LIGHT>(defs) / 100.0;
    ctx.edgeLightWidth = std::max(0.2, ParamNum<PARAM_EDGE_LIGHT_WIDTH>(defs) * ms * ds);
    ctx.edgeLightOnTears = ParamNum<PARAM_EDGE_LIGHT_ON_TEARS>(defs) / 100.0;
    ctx.debugView = ParamInt<PARAM_DEBUG_VIEW>(defs);
    ctx.broadSheen = ParamNum<PARAM_BROAD_SHEEN>(defs) / 100.0;
    ctx.sheenHardness = ParamNum<PARAM_SHEEN_HARDNESS>(defs);
    ctx.slopeShading = ParamNum<PARAM_SLOPE_SHADING>(defs) / 100.0;
    ctx.edgeLightWrap = ParamNum<PARAM_EDGE_LIGHT_WRAP>(defs) / 100.0;
    ctx.cutLip = ParamNum<PARAM_CUT_LIP>(defs) / 100.0;
    ctx.cutLipWidth = std::max(0.3, ParamNum<PARAM_CUT_LIP_WIDTH>(defs) * ms * ds);
    ctx.cornerFold = ParamNum<PARAM_CORNER_FOLD>(defs) / 100.0;
    // This is a percentage of fullWidth (not the clamped W), at least 1 px.
    ctx.cornerFoldWidth =
        std::max(1.0, ParamNum<PARAM_CORNER_FOLD_WIDTH>(defs) / 100.0 * fullWidth);

    // Specks, lint and smear
    ctx.specks = ParamNum<PARAM_SPECKS>(defs) / 100.0;
    // Speck, lint and smear sizes scale with ds but not ms: at ds 0.5 they are 5.5, 25.85 and 105
    // px.
    ctx.specksSize = std::max(0.6, 11.0 * ds);
    ctx.lint = ParamNum<PARAM_LINT>(defs) / 100.0;
    ctx.lintSize = 4.7 * ctx.specksSize;
    ctx.smear = ParamNum<PARAM_ADHESIVE_SMEAR>(defs) / 100.0;
    ctx.smearSize = std::max(4.0, 210.0 * ds);

    SetupFibersAndGrime(ctx, defs, ms, ds, seed);

    // Piece colours
    ctx.coloredPieces = ParamInt<PARAM_COLORED_PIECES>(defs) != 0;
    ctx.interpolate = ParamInt<PARAM_PIECE_COLOR_INTERPOLATE>(defs) != 0;
    // All ten colours are copied below whatever the count, which is clamped to 1..10.
    ctx.colorCount = std::clamp(ParamInt<PARAM_PIECE_COLOR_COUNT>(defs), 1, 10);
    const Rgb colors[10] = {
        ParamColor<PARAM_PIECE_COLOR_1>(defs), ParamColor<PARAM_PIECE_COLOR_2>(defs),
        ParamColor<PARAM_PIECE_COLOR_3>(defs), ParamColor<PARAM_PIECE_COLOR_4>(defs),
        ParamColor<PARAM_PIECE_COLOR_5>(defs), ParamColor<PARAM_PIECE_COLOR_6>(defs),
        ParamColor<PARAM_PIECE_COLOR_7>(defs), ParamColor<PARAM_PIECE_COLOR_8>(defs),
        ParamColor<PARAM_PIECE_COLOR_9>(defs), ParamColor<PARAM_PIECE_COLOR_10>(defs)};
    for (int k = 0; k < 10; ++k) {
        ctx.pieceColors.red[k] = colors[k].r;
        ctx.pieceColors.green[k] = colors[k].g;
        ctx.pieceColors.blue[k] = colors[k].b;
    }

    // Corners and grain
    ctx.cornerShear = ParamNum<PARAM_CORNER_SHEAR>(defs) / 100.0;
    ctx.cornerFoldAtSeam = ParamNum<PARAM_CORNER_FOLD_AT_SEAM>(defs) / 100.0;
    ctx.cornerTuckLength = ParamNum<PARAM_CORNER_TUCK_LENGTH>(defs) / 100.0;
    ctx.cornerRadius = ParamNum<PARAM_CORNER_RADIUS>(defs) / 100.0;
    ctx.cornerFillet = ParamNum<PARAM_CORNER_FILLET>(defs) / 100.0;
    ctx.cornerFolds = ParamInt<PARAM_CORNER_FOLD_COUNT>(defs);
    ctx.grainColor = ParamColor<PARAM_GRAIN_COLOR>(defs);
    ctx.grainAmount = ParamNum<PARAM_GRAIN_AMOUNT>(defs) / 100.0;

    SetupSurface(ctx.surfaceParams, defs, ms, ds, W, seed);
    SetupArtwork(ctx, defs, in_data, ms, ds, extra);

    // Light and shadows
    const double light = Radians(ParamNum<PARAM_LIGHT_ANGLE>(defs));
    // The light direction is a unit vector: 0 degrees gives (0, 1) and 90 degrees gives (-1, 0).
    ctx.lightDir = Vec2{-pm::sin(light), pm::cos(light)};
    ctx.shadowAmount = ParamNum<PARAM_SHADOW_AMOUNT>(defs) / 100.0;
    ctx.shadowWidth = ParamNum<PARAM_SHADOW_WIDTH>(defs) * ms * ds;
    // The drop shadow shifts 0.55 of its width along the light direction: width 10 at 0 degrees
    // gives (0, 5.5).
    ctx.shadowOffset =
        Vec2{ctx.lightDir.x * 0.55 * ctx.shadowWidth, ctx.lightDir.y * 0.55 * ctx.shadowWidth};
    ctx.contentShadowAmount = ParamNum<PARAM_CONTENT_SHADOW_AMOUNT>(defs) / 100.0;
    ctx.contentShadowWidth = ParamNum<PARAM_CONTENT_SHADOW_WIDTH>(defs) * ms * ds;
    // The output world's origin, which lets output pixel indices be placed in the path's frame.
    ctx.outputOrigin =
        Vec2{static_cast<double>(output.origin_x), static_cast<double>(output.origin_y)};
    ctx.tapeColor = ParamColor<PARAM_TAPE_COLOR>(defs);
}

}  // namespace gluvane
