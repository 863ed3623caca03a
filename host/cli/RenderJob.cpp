/*
 * Turns a RenderJob into host state and drives the plug-in through it. StartPlugin sends
 * registration and the two set-up commands. BuildProject then fills the in-data settings, the
 * composition, the shape and artwork layers and the parameter keys. RenderFrame asks for one frame
 * and wraps the output world in a view. Every time is frame * fps.den on a time scale of fps.num,
 * and the job's scale becomes the host's downsample in both axes. pathAsRead and flattenAsRead
 * rebuild, from the host's recorded parameter reads, the path the plug-in saw for a frame.
 */
#include "host/cli/RenderJob.h"

#include "Gluvane/PreRender.h"
#include "host/Frame.h"
#include "host/FrameHost.h"

#include <cstdint>
#include <cstring>

namespace host::cli {

namespace {

// The job's scale as the host's downsample.
PF_RationalScale downsampleOf(Rational scale) {
    // Both parts are cast straight across, so scale {1, 2} becomes a downsample of 1/2.
    return {static_cast<A_long>(scale.num), static_cast<A_u_long>(scale.den)};
}

// Composition time of a frame, in units of 1 / fps.num seconds.
A_long frameTime(const RenderJob& job, int frame) {
    // Example: at 30000/1001 fps, frame 3 is time 3003 on a time scale of 30000 (about 0.1 s); at
    // 25/1 it is 3 on a scale of 25.
    return static_cast<A_long>(frame * job.fps.den);
}

// A subpath in the host's outline form: positions relative to the layer's
// centre, handles relative to their vertex. A closed outline lists each
// vertex once; the host reads vertex n as vertex 0.
Outline toOutline(const Subpath& path, double halfWidth, double halfHeight) {
    Outline outline;
    outline.open = !path.closed;
    // Example: in a 1920x1080 layer, a vertex at (960, 540) becomes (0, 0); its tangents are
    // copied unchanged because they are already relative to the vertex.
    for (const BezierVertex& v : path.vertices)
        outline.vertices.push_back(
            {v.x - halfWidth, v.y - halfHeight, v.inX, v.inY, v.outX, v.outY});
    return outline;
}

// A path's keys as outline keys at their frames' times.
std::vector<Animated<Outline>::Key> outlineKeys(const RenderJob& job,
                                                const std::vector<PathKey>& keys) {
    std::vector<Animated<Outline>::Key> out;
    // Keys keep the job's order, so the host's interpolation depends on them already being sorted
    // by frame.
    for (const PathKey& k : keys)
        out.push_back(
            {frameTime(job, k.frame), toOutline(k.path, job.width * 0.5, job.height * 0.5)});
    return out;
}

// The shape layer: the first path in a group of the layer's contents, each
// further path in a group of its own after it, so that the effect finds
// the first.
void addPathLayer(Project& project, const RenderJob& job) {
    // Without paths no shape layer is added, and the composition holds at most the artwork layer.
    if (job.paths.empty())
        return;
    Layer& layer =
        host::addShapeLayer(project, outlineKeys(job, job.paths.front()), 2, job.width, job.height);
    // Child 1 of the new layer's root is taken as its contents group; at() throws if the layer has
    // fewer children.
    Stream& contents = *layer.root.children.at(1);
    // Starts at 1 because path 0 already went into the layer through addShapeLayer, so contents
    // keep the job's path order.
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
    // The parameter is pointed at the layer before ownership moves into the composition; moving
    // the unique_ptr keeps the layer's address, so the pointer stays valid.
    host.setLayerParam(paramIndexOf("PARAM_ARTWORK_LAYER"), layer.get());
    // Pushed after the shape layer, so it sits below it.
    comp.layers.push_back(std::move(layer));
}

// Keys of every parameter the job sets, at their frames' times.
void setParamKeys(Host& host, const RenderJob& job) {
    for (const auto& [index, keys] : job.params) {
        // Indexes the host's parameter definitions, so StartPlugin must already have filled them
        // and every job index must be in range.
        const PF_ParamDef& def = host.params()[static_cast<std::size_t>(index)];
        for (const ParamKey& k : keys) {
            // Colour keys become an opaque pixel (alpha 255 first, then red, green, blue); every
            // other kind takes the key's number.
            if (def.param_type == PF_Param_COLOR)
                host.setParamKey(index, frameTime(job, k.frame),
                                 PF_Pixel{255, k.value.red, k.value.green, k.value.blue});
            else
                host.setParamKey(index, frameTime(job, k.frame), k.value.number);
        }
    }
}

}  // namespace

int scaledSize(int size, Rational scale) {
    // Converts the scale to the host's downsample and lets scaledLength compute the length, so
    // this agrees with the host's own sizing.
    return scaledLength(size, downsampleOf(scale));
}

Region outputRegion(const RenderJob& job) {
    // An explicit region is returned unchanged and is not clipped to the frame.
    return job.region.value_or(
        Region{0, 0, scaledSize(job.width, job.scale), scaledSize(job.height, job.scale)});
}

std::uint64_t frameWorldBytes(const RenderJob& job) {
    const Region r = outputRegion(job);
    // Counted twice, for the input layer's world and the output world, both the size of the output
    // request.
    std::uint64_t bytes = 2 * worldBytes(job.depth, r.width, r.height);
    if (job.artwork) {
        const PF_RationalScale ds = downsampleOf(job.scale);
        // The artwork is sized from its own dimensions at the downsample, not from the region.
        bytes += worldBytes(job.artwork->depth(), scaledLength(job.artwork->width(), ds),
                            scaledLength(job.artwork->height(), ds));
    }
    return bytes;
}

A_long timeAsRead(const Host& host, const RenderJob& job, int frame) {
    // Must be called after the frame is rendered; the last checkout holds the time the plug-in
    // actually asked for.
    const auto checkout = host.lastParamCheckout(paramIndexOf("PARAM_WOBBLE"));
    return checkout ? checkout->time : frameTime(job, frame);
}

double paramNumberAt(const Host& host, const char* identifier, A_long time) {
    return currentParamValue(host.paramValueAt(paramIndexOf(identifier), time)).number;
}

PathAsRead pathAsRead(const Host& host, const RenderJob& job, int frame) {
    // One time serves both the outline and the parameters, so they describe the same moment.
    const A_long time = timeAsRead(host, job, frame);
    const auto value = [&](const char* identifier) {
        return paramNumberAt(host, identifier, time);
    };
    PathAsRead path;
    // Only the first path is read, matching the one the effect draws; with no paths the outline
    // stays empty.
    if (!job.paths.empty()) {
        Animated<Outline> keys;
        keys.keys = outlineKeys(job, job.paths.front());
        path.outline = outlineAt(keys, time);
    }
    gluvane::PathPlacement& pl = path.placement;
    const double ds = double(job.scale.num) / double(job.scale.den);
    pl.ds = {ds, ds};
    pl.half = {job.width * 0.5, job.height * 0.5};
    // Example: at 25/1 fps, frame 50 has time 50, giving 2.0 seconds.
    pl.seconds = double(time) / double(job.fps.num);
    pl.wobbleRate = value("PARAM_WOBBLE_RATE");
    pl.wobbleAmp = value("PARAM_WOBBLE") * gluvane::MasterScaleFactor(value("PARAM_MASTER_SCALE"));
    // Goes through int32 first, so a seed of -1 becomes 4294967295; converting a negative double
    // straight to uint32 would be undefined.
    pl.seed = static_cast<std::uint32_t>(static_cast<std::int32_t>(value("PARAM_RANDOM_SEED")));
    return path;
}

gluvane::PathVertexReader vertexReader(const PathAsRead& path) {
    // Captures the vertices by reference, so `path` must outlive the reader.
    return [&v = path.outline.vertices](std::int32_t i, gluvane::PathVertex& vertex) {
        // The modulo wraps the index: with 4 vertices, index 4 reads vertex 0, closing the
        // outline.
        const OutlineVertex& o = v[std::size_t(i) % v.size()];
        vertex = {o.x, o.y, o.tanInX, o.tanInY, o.tanOutX, o.tanOutY};
        return true;
    };
}

gluvane::PathFlattening flattenAsRead(const PathAsRead& path, std::vector<gluvane::Vec2>& out) {
    // segmentCount comes from the outline, and the flattened points are appended to `out`.
    return gluvane::flattenPath(segmentCount(path.outline), path.placement, vertexReader(path),
                                out);
}

std::string pluginErrorText(PF_Err err) {
    // Known codes get a name, anything else a generic label, and the number is always appended.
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
    // Each step returns at the first failure, so no later command is sent.
    if (!host.loaded())
        return {"cannot load the plug-in: " + host.loadError()};
    if (const PF_Err err = host.readRegistration())
        return {"the plug-in's registration failed with " + pluginErrorText(err)};
    // Each command gets fresh out data, so flags from one command do not carry into the next.
    PF_OutData out{};
    if (const PF_Err err = host.send(PF_Cmd_GLOBAL_SETUP, out))
        return {"global set-up failed with " + pluginErrorText(err)};
    out = PF_OutData{};
    if (const PF_Err err = host.send(PF_Cmd_PARAMS_SETUP, out))
        return {"parameter set-up failed with " + pluginErrorText(err)};
    // Parameter indices in jobs and paramIndexOf assume exactly kParamCount definitions, so any
    // other count stops the run.
    if (host.params().size() != static_cast<std::size_t>(kParamCount))
        return {"the plug-in declared " + std::to_string(host.params().size()) +
                " parameters; this command knows " + std::to_string(kParamCount)};
    return {};
}

Failure BuildProject(Host& host, const RenderJob& job) {
    // Time, size and downsample of every command
    InDataSettings& s = host.settings();
    // These settings apply to every command the host sends afterwards.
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
    // Duration runs through lastFrame inclusive: frames 0..99 at 25/1 give 100 over 25, or 4 s.
    comp->duration = {frameTime(job, job.lastFrame + 1), static_cast<A_u_long>(job.fps.num)};
    // Inserted at the front so the composition is compositions.front(), where the artwork layer is
    // added.
    project.compositions.insert(project.compositions.begin(), std::move(comp));
    addPathLayer(project, job);
    if (job.artwork)
        addArtworkLayer(host, *project.compositions.front(), job);

    // The material as a user picks it, then the keys over the preset
    if (job.material > 0)
        if (const PF_Err err = host.choosePopup(paramIndexOf("PARAM_MATERIAL"), job.material))
            return {"choosing the material failed with " + pluginErrorText(err)};
    // Keys are set after the popup, so they override the values the material preset chose.
    setParamKeys(host, job);
    return {};
}

Failure RenderFrame(Host& host, const RenderJob& job, int frame, RenderedFrame& out) {
    // The whole frame at scale gives the view's frame extents, whatever the region.
    const Region whole{0, 0, scaledSize(job.width, job.scale), scaledSize(job.height, job.scale)};
    const Region r = outputRegion(job);
    FrameRequest request;
    request.time = frameTime(job, frame);
    request.timeStep = static_cast<A_long>(job.fps.den);
    request.timeScale = static_cast<A_u_long>(job.fps.num);
    request.downsampleX = request.downsampleY = downsampleOf(job.scale);
    request.depth = job.depth;
    // Converts to right/bottom edges: region {10, 20, 100, 50} gives {10, 20, 110, 70}.
    request.region = PF_LRect{r.x, r.y, r.x + r.width, r.y + r.height};
    request.threads = job.threads;
    request.artwork = job.artwork.get();

    // The previous result is passed in so the host can reuse its worlds.
    out.result = renderFrame(host, request, &out.result);
    const FrameResult& result = out.result;
    if (result.output) {
        out.view =
            viewOf(*result.output, result.resultRect.left, result.resultRect.top, *request.region);
    } else {
        // With no output world, the view is blank but keeps the region's size and the job's depth.
        out.view = FrameView{};
        out.view.depth = job.depth;
        out.view.width = r.width;
        out.view.height = r.height;
    }
    out.view.frameX = r.x;
    out.view.frameY = r.y;
    out.view.frameWidth = whole.width;
    out.view.frameHeight = whole.height;
    // The view is complete before any error returns, so `out` can be inspected on failure;
    // pre-render errors are reported ahead of render errors.
    if (result.preRenderError != PF_Err_NONE)
        return {"smart pre-render failed with " + pluginErrorText(result.preRenderError)};
    if (result.renderError != PF_Err_NONE)
        return {"smart render failed with " + pluginErrorText(result.renderError)};
    return {};
}

}  // namespace host::cli
