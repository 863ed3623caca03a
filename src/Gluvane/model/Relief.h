// Relief: the height field of the tape's surface (creases, weave and emboss,
// air bubbles, broad undulation and fine grain) at a point (x along the tape,
// y across it, in output pixels).
//
// Every size along x is snapped with fitPeriod to SurfaceParams::wrap, so the
// relief repeats with the artwork; y never repeats. All functions are pure.
#pragma once

#include <cstdint>

namespace gluvane {

// Relief settings of one render; a plain record, copied freely.
struct SurfaceParams {
    double creaseAmp = 0.0;        // weight of the first crease layer; <= 0 = off
    double creaseSpacing = 90.0;   // crease column spacing along x (min 0.001)
    double creaseGap = 0.8;        // probability of an empty column; >= 1 = none
    double sharp = 0.75;           // crease sharpness
    double creaseLen = 100.0;      // crease length scale (min 0.001)
    double ridgeMix = 0.0;         // blend from soft envelope (0) to sharp ridge (1)
    double sizeVar = 0.0;          // width and strength variation between creases
    double dblCrease = 0.0;        // amount of the double-ridge profile
    double dblSep = 0.55;          // double-ridge separation, in crease widths
    double wander = 1.0;           // sideways wander, in crease widths
    double swell = 7.0;            // envelope width in crease widths (min 0.1)
    double evenness = 0.0;         // evenness of strength along a crease
    double blendK = 0.0;           // smooth-maximum softness; 0 = plain maximum
    double weaveAmp = 0.0;         // weave amount, multiplies weave and emboss; <= 0 = off
    double weaveRow = 5.0;         // weave row height across (min 0.2)
    double weaveCol = 17.0;        // weave cell length along (min 0.2)
    double embossAmp = 0.0;        // emboss dot amount; <= 0 = no dots
    double embossW = 30.0;         // emboss cell length along (min 1)
    double embossH = 15.0;         // emboss cell height across (min 1)
    double bubbleAmp = 0.0;        // weight of the bubbles; <= 0 = off
    double bubbleCell = 40.0;      // bubble grid cell (min 0.001)
    double bubbleDensity = 0.35;   // probability that a cell holds a bubble
    double crease2Amp = 0.0;       // weight of the second crease layer; <= 0 = off
    double crease2Spacing = 30.0;  // column spacing of the second layer
    double crease2Gap = 0.56;      // empty-column probability of the second layer
    double undulAmp = 0.0;         // amount of the broad undulation
    double undulScale = 400.0;     // undulation feature size (min 0.001)
    double grainAmp = 0.0;         // amount of the grain
    double grainScale = 4.0;       // grain feature size (min 0.001)
    uint32_t seed = 0;             // random seed of the relief
    double wrap = 0.0;             // repeat length along x; <= 1e-6 = no repeat
};

// Relief height at (x, y): the weighted sum of the enabled layers.
[[nodiscard]] double surfaceHeight(double x, double y, const SurfaceParams& params);

// Heights at (x, y), (x + step, y) and (x, y + step), in that order; each
// equals surfaceHeight at its point. The three share the crease columns, so
// this costs far less than three separate calls.
void surfaceHeightStencil(double x, double y, double step, const SurfaceParams& params,
                          double h[3]);

// Crease field of one layer, unweighted; 0 or more.
[[nodiscard]] double creaseLines(double x, double y, const SurfaceParams& params);

// Weave and emboss field, already multiplied by params.weaveAmp.
[[nodiscard]] double weaveField(double x, double y, const SurfaceParams& params);

// Bubble field, unweighted; in 0..1.
[[nodiscard]] double bubbleField(double x, double y, const SurfaceParams& params);

}  // namespace gluvane
