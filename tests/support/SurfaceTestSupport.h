// Shared helpers of the relief and shading tests: random (often degenerate)
// and fully switched-on relief settings.
#pragma once

#include "Gluvane/model/Relief.h"
#include "support/Random.h"

#include <cstdint>

namespace gluvane_test {

using gluvane::SurfaceParams;

// Relief settings with every layer possibly on, including zero scales,
// negative amounts and out-of-range probabilities.
inline SurfaceParams randomSurfaceParams(Rng& rng) {
    SurfaceParams P;
    P.creaseAmp = rng.pick({0.0, -1.0, 1e-9}, 0.0, 2.0);
    P.creaseSpacing = rng.pick({0.0, -5.0, 1e-4}, 0.5, 300.0);
    P.creaseGap = rng.pick({0.0, 1.0, -0.5}, 0.0, 1.0);
    P.sharp = rng.pick({0.0, 1.8888888888888888, 2.5}, -0.5, 1.5);
    P.creaseLen = rng.pick({0.0, -3.0, 1e-4}, 1.0, 400.0);
    P.ridgeMix = rng.pick({0.0, -1.0, 1.0}, 0.0, 2.0);
    P.sizeVar = rng.pick({0.0, -1.0}, 0.0, 2.0);
    P.dblCrease = rng.pick({0.0, -1.0, 1.0}, 0.0, 1.5);
    P.dblSep = rng.pick({0.0, -1.0}, 0.0, 2.0);
    P.wander = rng.pick({0.0, -2.0}, 0.0, 3.0);
    P.swell = rng.pick({0.0, -1.0}, 0.0, 12.0);
    P.evenness = rng.pick({0.0, -1.0, 1.0}, 0.0, 1.0);
    P.blendK = rng.pick({0.0, -1.0, 0.55}, 0.0, 2.0);
    P.weaveAmp = rng.pick({0.0, -1.0}, 0.0, 2.0);
    P.weaveRow = rng.pick({0.0, -1.0}, 0.1, 40.0);
    P.weaveCol = rng.pick({0.0, -1.0}, 0.1, 40.0);
    P.embossAmp = rng.pick({0.0, -1.0}, 0.0, 2.0);
    P.embossW = rng.pick({0.0, -1.0}, 0.5, 60.0);
    P.embossH = rng.pick({0.0, -1.0}, 0.5, 60.0);
    P.bubbleAmp = rng.pick({0.0, -1.0}, 0.0, 2.0);
    P.bubbleCell = rng.pick({0.0, -1.0, 1e-4}, 1.0, 100.0);
    P.bubbleDensity = rng.pick({0.0, 1.0, -1.0, 2.0}, 0.0, 1.0);
    P.crease2Amp = rng.pick({0.0, -1.0}, 0.0, 2.0);
    P.crease2Spacing = rng.pick({0.0, -5.0}, 0.5, 100.0);
    P.crease2Gap = rng.pick({0.0, 1.0}, 0.0, 1.0);
    P.undulAmp = rng.pick({0.0, -1.0}, 0.0, 2.0);
    P.undulScale = rng.pick({0.0, -1.0}, 1.0, 800.0);
    P.grainAmp = rng.pick({0.0, -1.0}, 0.0, 2.0);
    P.grainScale = rng.pick({0.0, -1.0}, 0.1, 20.0);
    P.seed = rng.u32();
    P.wrap = rng.pick({0.0, 1e-7, -10.0}, 1.0, 5000.0);
    return P;
}

// Relief settings with both crease layers, weave, emboss, bubbles,
// undulation and grain on, all crease profile options in use.
inline SurfaceParams fullSurfaceParams() {
    SurfaceParams P;
    P.creaseAmp = 1.2;
    P.creaseGap = 0.3;
    P.sharp = 0.6;
    P.ridgeMix = 0.5;
    P.sizeVar = 0.4;
    P.dblCrease = 0.5;
    P.blendK = 0.55;
    P.evenness = 0.3;
    P.crease2Amp = 0.6;
    P.weaveAmp = 0.2;
    P.embossAmp = 0.9;
    P.bubbleAmp = 0.4;
    P.bubbleCell = 22.0;
    P.bubbleDensity = 0.16;
    P.undulAmp = 0.35;
    P.grainAmp = 0.16;
    P.seed = 3313u;
    P.wrap = 0.0;
    return P;
}

}  // namespace gluvane_test
