#include "host/scenes/Scenes.h"

#include "Gluvane/Params.h"
#include "host/FrameHost.h"
#include "host/Host.h"

#define XXH_INLINE_ALL
#include <utility>
#include <xxhash.h>

namespace host {

namespace {

using namespace gluvane;

// The default tape's path, M 160 760 C 560 160 1360 1000 1760 320 on a
// 1920 x 1080 layer, is drawn at this scale, and Master Scale matches it.
constexpr double kPathScale = 2.0 / 15.0;
constexpr double kMasterScale = 100.0 * kPathScale;

// The default tape on the curve, with `params` set.
Scene plain(std::string name, std::vector<SceneParam> params = {}) {
    Scene s;
    s.name = std::move(name);
    s.params = std::move(params);
    return s;
}

// A scene of the default tape changed by `set`.
template <typename Set>
Scene variant(std::string name, Set set) {
    Scene s = plain(std::move(name));
    set(s);
    return s;
}

Scene material(std::string name, int choice) {
    return variant(std::move(name), [choice](Scene& s) { s.material = choice; });
}

Scene blend(std::string name, int mode) {
    Scene s = plain(std::move(name), {{PARAM_ARTWORK_AMOUNT, 100},
                                      {PARAM_ARTWORK_BLEND_MODE, static_cast<double>(mode)}});
    s.artwork = true;
    return s;
}

Scene zigzag(std::string name, std::vector<SceneParam> params, Depth depth = Depth::Float32) {
    Scene s = plain(std::move(name), std::move(params));
    s.path = ScenePath::Zigzag;
    s.depth = depth;
    return s;
}

// A narrow tape, a quarter of the default width, with one feature drawn far
// past its sides: the frame shows whether the effect's reach covers it all.
Scene reach(std::string name, std::vector<SceneParam> params) {
    params.insert(params.begin(), {PARAM_WIDTH, 50});
    return plain(std::move(name), std::move(params));
}

std::vector<Scene> makeScenes() {
    std::vector<Scene> all = {
        // Defaults at each depth and downsampled
        plain("defaults"),
        variant("defaults-8bit", [](Scene& s) { s.depth = Depth::Bits8; }),
        variant("defaults-16bit", [](Scene& s) { s.depth = Depth::Bits16; }),
        variant("defaults-half", [](Scene& s) { s.downsample = 2; }),
        // Materials through the Material popup
        material("paper", 1),
        material("plastic", 2),
        material("duct", 3),
        // Pieces and peel
        plain("strips", {{PARAM_SPLIT, 3}, {PARAM_PIECE_COUNT, 4}}),
        zigzag("strips-at-points", {{PARAM_SPLIT, 2}}, Depth::Bits8),
        zigzag("corner-folds", {{PARAM_CORNER_FOLD, 150}}),
        zigzag("corner-folds-16bit", {}, Depth::Bits16),
        plain("half-peel", {{PARAM_PEEL_END, 50}}),
        // Artwork in each blend mode
        blend("blend-normal", 1),
        blend("blend-multiply", 2),
        blend("blend-screen", 3),
        blend("blend-overlay", 4),
        blend("blend-add", 5),
        // Debug views
        plain("debug-height-field", {{PARAM_DEBUG_VIEW, 2}}),
        plain("debug-pieces", {{PARAM_SPLIT, 3},
                               {PARAM_PIECE_COUNT, 4},
                               {PARAM_TONE_VARIATION, 30},
                               {PARAM_DEBUG_VIEW, 3}}),
        plain("debug-sd-field", {{PARAM_DEBUG_VIEW, 4}}),
        plain("debug-surface-normal", {{PARAM_DEBUG_VIEW, 5}}),
        // Features that reach far past a narrow tape
        reach("reach-carrier-expansion", {{PARAM_CARRIER_EXPANSION, 150}}),
        reach("reach-content-shadow",
              {{PARAM_CONTENT_SHADOW_AMOUNT, 100}, {PARAM_CONTENT_SHADOW_WIDTH, 200}}),
        reach("reach-fibers",
              {{PARAM_MASTER_SCALE, 100}, {PARAM_WIDTH, 8}, {PARAM_FIBER_LENGTH, 20}}),
        reach("reach-shadow", {{PARAM_SHADOW_AMOUNT, 100}, {PARAM_SHADOW_WIDTH, 200}}),
        reach("reach-strips-expansion",
              {{PARAM_SPLIT, 3}, {PARAM_PIECE_COUNT, 3}, {PARAM_CARRIER_EXPANSION, 100}}),
        reach("reach-strips-rough",
              {{PARAM_SPLIT, 3}, {PARAM_PIECE_COUNT, 3}, {PARAM_CARRIER_SIDE_ROUGHNESS, 60}}),
    };
    return all;
}

// The shape layer's outline for a scene's path, in layer-centred pixels.
Outline sceneOutline(ScenePath path) {
    if (path == ScenePath::Zigzag) {
        const double hx = kSceneWidth * 0.5, hy = kSceneHeight * 0.5;
        return polygonOutline(
            {{24 - hx, 120 - hy}, {84 - hx, 40 - hy}, {150 - hx, 124 - hy}, {230 - hx, 44 - hy}},
            true);
    }
    const double s = kPathScale, dy = 8.0;
    return cubicOutline(160 * s, 760 * s + dy,
                        {{560 * s, 160 * s + dy, 1360 * s, 1000 * s + dy, 1760 * s, 320 * s + dy}},
                        kSceneWidth, kSceneHeight);
}

}  // namespace

const std::vector<Scene>& scenes() {
    static const std::vector<Scene> all = makeScenes();
    return all;
}

void fillArtworkPattern(World& world) {
    // Stripes across x, a checker of 8-pixel cells darkening every other cell
    static const PF_Pixel kStripes[] = {
        {255, 230, 40, 40}, {255, 40, 160, 60}, {255, 40, 80, 220}, {255, 240, 200, 30}};
    for (A_long y = 0; y < world.height(); ++y)
        for (A_long x = 0; x < world.width(); ++x) {
            PF_Pixel p = kStripes[(x / 6) % 4];
            if (((x / 8) + (y / 8)) % 2 == 1) {
                p.red = static_cast<A_u_char>(p.red / 2);
                p.green = static_cast<A_u_char>(p.green / 2);
                p.blue = static_cast<A_u_char>(p.blue / 2);
            }
            world.at<PF_Pixel>(x, y) = p;
        }
}

SceneRender renderScene(const std::string& pluginPath, const Scene& scene) {
    SceneRender r;
    Host h(pluginPath);
    if (!h.loaded()) {
        r.error = h.loadError();
        return r;
    }
    h.settings().width = kSceneWidth;
    h.settings().height = kSceneHeight;
    addShapeLayer(h.project(), {{0, sceneOutline(scene.path)}}, 2, kSceneWidth, kSceneHeight);
    if (setUpEffect(h) != PF_Err_NONE) {
        r.error = "the effect's set-up failed";
        return r;
    }

    // Material first (it loads a preset), then the scene's own values
    if (scene.material != 0 && h.choosePopup(PARAM_MATERIAL, scene.material) != PF_Err_NONE) {
        r.error = "choosing the material failed";
        return r;
    }
    h.setParamKey(PARAM_MASTER_SCALE, 0, kMasterScale);
    for (const SceneParam& p : scene.params)
        h.setParamKey(p.index, 0, p.value);

    // The artwork layer, as large as the shape layer
    World art(Depth::Bits8, kSceneWidth, kSceneHeight);
    Layer artLayer;
    artLayer.name = "Artwork";
    artLayer.width = kSceneWidth;
    artLayer.height = kSceneHeight;
    FrameRequest request;
    if (scene.artwork) {
        fillArtworkPattern(art);
        h.setLayerParam(PARAM_ARTWORK_LAYER, &artLayer);
        request.artwork = &art;
    }

    request.depth = scene.depth;
    request.downsampleX = request.downsampleY =
        PF_RationalScale{1, static_cast<A_u_long>(scene.downsample)};
    request.threads = 2;
    r.frame = renderFrame(h, request);
    if (!r.frame.ok() || !r.frame.output)
        r.error = "the frame failed (pre-render " + std::to_string(r.frame.preRenderError) +
                  ", render " + std::to_string(r.frame.renderError) + ")";
    return r;
}

std::uint64_t sceneDigest(const World& world) {
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    const std::size_t bytes = static_cast<std::size_t>(world.width()) * pixelBytes(world.depth());
    for (A_long y = 0; y < world.height(); ++y)
        XXH3_64bits_update(&state, world.row(y), bytes);
    return XXH3_64bits_digest(&state);
}

}  // namespace host
