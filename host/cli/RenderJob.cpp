#include "host/cli/RenderJob.h"

#include "host/Frame.h"
#include "host/FrameHost.h"

#include <cstring>

namespace host::cli {

namespace {

// The job's scale as the host's downsample.
PF_RationalScale downsampleOf(Rational scale) {
    return {static_cast<A_long>(scale.num), static_cast<A_u_long>(scale.den)};
}

// Composition time of a frame, in units of 1 / fps.num seconds.
A_long frameTime(const RenderJob& job, int frame) {
    return static_cast<A_long>(frame * job.fps.den);
}

// A subpath in the host's outline form: positions relative to the layer's
// centre, handles relative to their vertex. A closed outline lists each
// vertex once; the host reads vertex n as vertex 0.
Outline toOutline(const Subpath& path, double halfWidth, double halfHeight) {
    Outline outline;
    outline.open = !path.closed;
    for (const BezierVertex& v : path.vertices)
        outline.vertices.push_back(
            {v.x - halfWidth, v.y - halfHeight, v.inX, v.inY, v.outX, v.outY});
    return outline;
}

// A path's keys as outline keys at their frames' times.
std::vector<Animated<Outline>::Key> outlineKeys(const RenderJob& job,
                                                const std::vector<PathKey>& keys) {
    std::vector<Animated<Outline>::Key> out;
    for (const PathKey& k : keys)
        out.push_back(
            {frameTime(job, k.frame), toOutline(k.path, job.width * 0.5, job.height * 0.5)});
    return out;
}

// The shape layer: the first path in a group of the layer's contents, each
// further path in a group of its own after it, so that the effect finds
// the first.
void addPathLayer(Project& project, const RenderJob& job) {
    if (job.paths.empty())
        return;
    Layer& layer =
        host::addShapeLayer(project, outlineKeys(job, job.paths.front()), 2, job.width, job.height);
    Stream& contents = *layer.root.children.at(1);
    for (std::size_t i = 1; i < job.paths.size(); ++i) {
        auto shape = std::make_unique<Stream>();
        shape->matchName = "ADBE Vector Group";
        shape->group = true;
        auto path = std::make_unique<Stream>();
        path->matchName = "ADBE Vector Shape";
        path->outline.keys = outlineKeys(job, job.paths[i]);
        shape->children.push_back(std::move(path));
        contents.children.push_back(std::move(shape));
    }
}

// The artwork layer below the shape layer, chosen in the Artwork Layer
// parameter.
void addArtworkLayer(Host& host, Composition& comp, const RenderJob& job) {
    auto layer = std::make_unique<Layer>();
    layer->name = job.artworkName;
    layer->width = job.artwork->width();
    layer->height = job.artwork->height();
    host.setLayerParam(paramIndexOf("PARAM_ARTWORK_LAYER"), layer.get());
    comp.layers.push_back(std::move(layer));
}

// Keys of every parameter the job sets, at their frames' times.
void setParamKeys(Host& host, const RenderJob& job) {
    for (const auto& [index, keys] : job.params) {
        const PF_ParamDef& def = host.params()[static_cast<std::size_t>(index)];
        for (const ParamKey& k : keys) {
            if (def.param_type == PF_Param_COLOR)
                host.setParamKey(index, frameTime(job, k.frame),
                                 PF_Pixel{255, k.value.red, k.value.green, k.value.blue});
            else
                host.setParamKey(index, frameTime(job, k.frame), k.value.number);
        }
    }
}

// Copies the rows of `world`, whose top left lies at (left, top) of the
// frame, into `out`, whose top left lies at (outLeft, outTop).
void copyInto(const World& world, A_long left, A_long top, PixelBuffer& out, A_long outLeft,
              A_long outTop) {
    const std::size_t px = pixelBytes(out.depth);
    const PF_LRect r =
        clipRect({left, top, left + world.width(), top + world.height()},
                 {outLeft, outTop, outLeft + A_long(out.width), outTop + A_long(out.height)});
    for (A_long y = r.top; y < r.bottom; ++y) {
        const auto* from = static_cast<const unsigned char*>(world.row(y - top)) +
                           static_cast<std::size_t>(r.left - left) * px;
        unsigned char* to = out.bytes.data() + (static_cast<std::size_t>(y - outTop) *
                                                    static_cast<std::size_t>(out.width) +
                                                static_cast<std::size_t>(r.left - outLeft)) *
                                                   px;
        std::memcpy(to, from, static_cast<std::size_t>(r.right - r.left) * px);
    }
}

}  // namespace

int scaledSize(int size, Rational scale) {
    return scaledLength(size, downsampleOf(scale));
}

Outline pathOutlineAt(const RenderJob& job, int frame) {
    if (job.paths.empty())
        return {};
    Animated<Outline> keys;
    keys.keys = outlineKeys(job, job.paths.front());
    return outlineAt(keys, frameTime(job, frame));
}

std::string pluginErrorText(PF_Err err) {
    const char* name = nullptr;
    switch (err) {
        case PF_Err_NONE:
            name = "PF_Err_NONE";
            break;
        case PF_Err_OUT_OF_MEMORY:
            name = "PF_Err_OUT_OF_MEMORY";
            break;
        case PF_Err_SUITE_NOT_ACQUIRED:
            name = "PF_Err_SUITE_NOT_ACQUIRED";
            break;
        case PF_Err_INTERNAL:
            name = "PF_Err_INTERNAL";
            break;
        case PF_Err_MISSING_SUITE:
            name = "PF_Err_MISSING_SUITE";
            break;
        case kBadCallbackParamError:
            name = "host: bad callback parameter";
            break;
        case kUnknownWorldError:
            name = "host: unknown world";
            break;
        default:
            name = "unknown error";
            break;
    }
    return std::string(name) + " (" + std::to_string(err) + ")";
}

Failure StartPlugin(Host& host) {
    if (!host.loaded())
        return {"cannot load the plug-in: " + host.loadError()};
    if (const PF_Err err = host.readRegistration())
        return {"the plug-in's registration failed with " + pluginErrorText(err)};
    PF_OutData out{};
    if (const PF_Err err = host.send(PF_Cmd_GLOBAL_SETUP, out))
        return {"global set-up failed with " + pluginErrorText(err)};
    out = PF_OutData{};
    if (const PF_Err err = host.send(PF_Cmd_PARAMS_SETUP, out))
        return {"parameter set-up failed with " + pluginErrorText(err)};
    if (host.params().size() != static_cast<std::size_t>(kParamCount))
        return {"the plug-in declared " + std::to_string(host.params().size()) +
                " parameters; this command knows " + std::to_string(kParamCount)};
    return {};
}

Failure BuildProject(Host& host, const RenderJob& job) {
    // Time, size and downsample of every command
    InDataSettings& s = host.settings();
    s.width = job.width;
    s.height = job.height;
    s.timeScale = static_cast<A_u_long>(job.fps.num);
    s.timeStep = static_cast<A_long>(job.fps.den);
    s.currentTime = frameTime(job, job.firstFrame);
    s.downsampleX = s.downsampleY = downsampleOf(job.scale);
    host.setIterateThreads(job.threads);

    // The composition, the shape layer the effect is applied to, and the
    // artwork layer below it
    Project& project = host.project();
    auto comp = std::make_unique<Composition>();
    comp->name = "Gluvane Render";
    comp->width = job.width;
    comp->height = job.height;
    comp->frameRate = double(job.fps.num) / double(job.fps.den);
    comp->duration = {frameTime(job, job.lastFrame + 1), static_cast<A_u_long>(job.fps.num)};
    project.compositions.insert(project.compositions.begin(), std::move(comp));
    addPathLayer(project, job);
    if (job.artwork)
        addArtworkLayer(host, *project.compositions.front(), job);

    // The material as a user picks it, then the keys over the preset
    if (job.material > 0)
        if (const PF_Err err = host.choosePopup(paramIndexOf("PARAM_MATERIAL"), job.material))
            return {"choosing the material failed with " + pluginErrorText(err)};
    setParamKeys(host, job);
    return {};
}

Failure RenderFrame(Host& host, const RenderJob& job, int frame, PixelBuffer& out) {
    // The output request: the region, or the whole frame at the downsample
    const Region whole{0, 0, scaledSize(job.width, job.scale), scaledSize(job.height, job.scale)};
    const Region r = job.region.value_or(whole);
    FrameRequest request;
    request.time = frameTime(job, frame);
    request.timeStep = static_cast<A_long>(job.fps.den);
    request.timeScale = static_cast<A_u_long>(job.fps.num);
    request.downsampleX = request.downsampleY = downsampleOf(job.scale);
    request.depth = job.depth;
    request.region = PF_LRect{r.x, r.y, r.x + r.width, r.y + r.height};
    request.threads = job.threads;
    request.artwork = job.artwork.get();

    const FrameResult result = renderFrame(host, request);
    out = PixelBuffer(job.depth, r.width, r.height);
    if (result.preRenderError != PF_Err_NONE)
        return {"smart pre-render failed with " + pluginErrorText(result.preRenderError)};
    if (result.renderError != PF_Err_NONE)
        return {"smart render failed with " + pluginErrorText(result.renderError)};
    if (result.output)
        copyInto(*result.output, result.resultRect.left, result.resultRect.top, out, r.x, r.y);
    return {};
}

}  // namespace host::cli
