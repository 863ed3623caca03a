#pragma once

// One frame rendered the way the real host renders it: smart pre-render, then
// smart render with the same time and downsample, the input layer, the
// artwork layer and an output world of the pre-render's result rectangle.
// Tests, benchmarks and the command line share it.

#include "PF_Effect.h"
#include "host/Host.h"
#include "host/World.h"

#include <memory>
#include <optional>

namespace host {

struct FrameRequest {
    A_long time = 0;
    A_long timeStep = 1;
    A_u_long timeScale = 25;
    PF_RationalScale downsampleX{1, 1};
    PF_RationalScale downsampleY{1, 1};
    Depth depth = Depth::Float32;
    // The region asked for, in layer pixels at the downsample; none: all of
    // what the effect can draw.
    std::optional<PF_LRect> region;
    unsigned threads = 0;  // iterate threads; 0: as many as the machine has
    // The pixels of the layer that the Artwork Layer parameter points at
    // (Host::setLayerParam), at full resolution; served at the downsample.
    const World* artwork = nullptr;
    // Every channel of the output is set to this before the render (NaN
    // shows pixels that the effect leaves unwritten).
    std::optional<float> prefill;
};

struct FrameResult {
    PF_Err preRenderError = PF_Err_NONE;
    PF_Err renderError = PF_Err_NONE;
    PF_LRect resultRect{0, 0, 0, 0};  // the output's place in the layer
    std::unique_ptr<World> output;    // null when nothing was checked out
    std::unique_ptr<World> input;     // the input layer's blank world, kept for reuse
    bool ok() const { return preRenderError == PF_Err_NONE && renderError == PF_Err_NONE; }
};

// Global set-up and parameter set-up, once, before the first frame.
PF_Err setUpEffect(Host& host);

// Renders one frame with the host's current parameter values. The worlds of
// `recycle`, an earlier frame's result, are rendered into again when their
// size and depth fit, as a host reuses its buffers; they are not cleared
// (every output pixel is written) unless the request prefills.
FrameResult renderFrame(Host& host, const FrameRequest& request, FrameResult* recycle = nullptr);

}  // namespace host
