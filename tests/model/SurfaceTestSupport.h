// Shared helpers of the relief and shading tests: random (often degenerate)
// and fully switched-on relief settings.
#pragma once

#include "Gluvane/model/Relief.h"

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <random>

namespace gluvane::surface_test {

// A value from `special` one time in four, else uniform in lo..hi.
inline double pick(std::mt19937& rng, std::initializer_list<double> special, double lo, double hi) {
    if (rng() % 4 == 0) {
        auto it = special.begin();
        std::advance(it, rng() % special.size());
        return *it;
    }
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

// Relief settings with every layer possibly on, including zero scales,
// negative amounts and out-of-range probabilities.
inline SurfaceParams randomSurfaceParams(std::mt19937& rng) {
    SurfaceParams P;
    P.creaseAmp = pick(rng, {0.0, -1.0, 1e-9}, 0.0, 2.0);
    P.creaseSpacing = pick(rng, {0.0, -5.0, 1e-4}, 0.5, 300.0);
    P.creaseGap = pick(rng, {0.0, 1.0, -0.5}, 0.0, 1.0);
    P.sharp = pick(rng, {0.0, 1.8888888888888888, 2.5}, -0.5, 1.5);
    P.creaseLen = pick(rng, {0.0, -3.0, 1e-4}, 1.0, 400.0);
    P.ridgeMix = pick(rng, {0.0, -1.0, 1.0}, 0.0, 2.0);
    P.sizeVar = pick(rng, {0.0, -1.0}, 0.0, 2.0);
    P.dblCrease = pick(rng, {0.0, -1.0, 1.0}, 0.0, 1.5);
    P.dblSep = pick(rng, {0.0, -1.0}, 0.0, 2.0);
    P.wander = pick(rng, {0.0, -2.0}, 0.0, 3.0);
    P.swell = pick(rng, {0.0, -1.0}, 0.0, 12.0);
    P.evenness = pick(rng, {0.0, -1.0, 1.0}, 0.0, 1.0);
    P.blendK = pick(rng, {0.0, -1.0, 0.55}, 0.0, 2.0);
    P.weaveAmp = pick(rng, {0.0, -1.0}, 0.0, 2.0);
    P.weaveRow = pick(rng, {0.0, -1.0}, 0.1, 40.0);
    P.weaveCol = pick(rng, {0.0, -1.0}, 0.1, 40.0);
    P.embossAmp = pick(rng, {0.0, -1.0}, 0.0, 2.0);
    P.embossW = pick(rng, {0.0, -1.0}, 0.5, 60.0);
    P.embossH = pick(rng, {0.0, -1.0}, 0.5, 60.0);
    P.bubbleAmp = pick(rng, {0.0, -1.0}, 0.0, 2.0);
    P.bubbleCell = pick(rng, {0.0, -1.0, 1e-4}, 1.0, 100.0);
    P.bubbleDensity = pick(rng, {0.0, 1.0, -1.0, 2.0}, 0.0, 1.0);
    P.crease2Amp = pick(rng, {0.0, -1.0}, 0.0, 2.0);
    P.crease2Spacing = pick(rng, {0.0, -5.0}, 0.5, 100.0);
    P.crease2Gap = pick(rng, {0.0, 1.0}, 0.0, 1.0);
    P.undulAmp = pick(rng, {0.0, -1.0}, 0.0, 2.0);
    P.undulScale = pick(rng, {0.0, -1.0}, 1.0, 800.0);
    P.grainAmp = pick(rng, {0.0, -1.0}, 0.0, 2.0);
    P.grainScale = pick(rng, {0.0, -1.0}, 0.1, 20.0);
    P.seed = static_cast<uint32_t>(rng());
    P.wrap = pick(rng, {0.0, 1e-7, -10.0}, 1.0, 5000.0);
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

}  // namespace gluvane::surface_test
