// Compositing: the finished premultiplied colour of one pixel from its
// coverage. From the bottom up: drop and content shadow, fibres, adhesive,
// then the carrier with its colour, artwork, grain, shading and grime, and
// the highlight on top.
#pragma once

#include "Gluvane/Coverage.h"
#include "Gluvane/RenderContext.h"

namespace gluvane {

// The artwork blend modes.
enum BlendMode : int32_t {
    kBlendNormal = 1,
    kBlendMultiply = 2,
    kBlendScreen = 3,
    kBlendOverlay = 4,
    kBlendAdd = 5
};

// An artwork sample: straight colour and alpha, each in 0..1.
struct ArtworkSample {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 0.0;
};

// Bilinear sample of the context's artwork world at the pixel's artwork
// coordinates, still premultiplied. The world must not be null.
[[nodiscard]] ArtworkSample SampleArtwork(const BandContext* ctx, const Coverage& cov);

// Blend of base channel b with art channel s in `mode` (Normal for any
// unknown mode).
[[nodiscard]] double BlendChannel(int32_t mode, double b, double s);

// Writes the pixel's premultiplied colour and alpha, each in 0..1.
void CompositeBand(const BandContext* ctx, const Coverage& cov, double& r, double& g, double& b,
                   double& a);

}  // namespace gluvane
