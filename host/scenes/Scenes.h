#pragma once

// Named scenes of the tape for the golden renders and for comparing the
// Windows plug-in with the Linux one: a small shape layer with a path, the
// parameter values the user would set (the material chosen through the
// Material popup, as the host sends it), an optional artwork layer, and the
// depth and downsample of the frame. One scene renders through renderFrame
// on a host of its own, so no scene sees another's values.

#include "PF_Effect.h"
#include "host/Frame.h"
#include "host/World.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The path of a scene's shape layer.
enum class ScenePath {
    Curve,   // one S-shaped cubic, the default tape's path scaled to the layer
    Zigzag,  // straight segments with sharp corners
};

// A parameter's value for the whole scene.
struct SceneParam {
    PF_ParamIndex index = 0;
    double value = 0.0;
};

struct Scene {
    std::string name;
    std::vector<SceneParam> params;  // applied after the material
    int material = 0;                // Material popup choice (1..3); 0: the default, untouched
    ScenePath path = ScenePath::Curve;
    bool artwork = false;  // the Artwork Layer parameter points at the scene's pattern
    Depth depth = Depth::Float32;
    int downsample = 1;  // the host renders at 1/downsample in x and y
};

// Layer size of every scene, in pixels.
constexpr A_long kSceneWidth = 256;
constexpr A_long kSceneHeight = 160;

// Every scene, in a fixed order; names are unique, in [a-z0-9-].
[[nodiscard]] const std::vector<Scene>& scenes();

// The artwork layer's pixels: coloured stripes crossed by a checker, 8-bit.
void fillArtworkPattern(World& world);

// Loads the plug-in at `pluginPath` into a fresh host, builds the scene's
// project and parameters, and renders its frame. `error` tells what failed
// (the frame's result is then incomplete).
struct SceneRender {
    FrameResult frame;
    std::string error;
};
[[nodiscard]] SceneRender renderScene(const std::string& pluginPath, const Scene& scene);

// XXH3 64-bit digest of a world's pixel bytes, rows top to bottom without
// padding (as gluvane-render's digest of a frame).
[[nodiscard]] std::uint64_t sceneDigest(const World& world);

}  // namespace host
