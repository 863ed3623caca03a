#include "host/cli/RenderJob.h"

#include <cmath>

namespace host::cli {

namespace {

// Composition time of a frame, in units of 1 / fps.num seconds.
A_long frameTime(const RenderJob& job, int frame) {
    return static_cast<A_long>(frame * job.fps.den);
}

// A subpath in the host's outline form: positions relative to the layer's
// centre, and a closed outline listing its first vertex again at the end.
Outline toOutline(const Subpath& path, double halfWidth, double halfHeight) {
    Outline outline;
    outline.open = !path.closed;
    for (const BezierVertex& v : path.vertices)
        outline.vertices.push_back(
            {v.x - halfWidth, v.y - halfHeight, v.inX, v.inY, v.outX, v.outY});
    if (path.closed && !outline.vertices.empty())
        outline.vertices.push_back(outline.vertices.front());
    return outline;
}

std::unique_ptr<Stream> group(const std::string& matchName) {
    auto s = std::make_unique<Stream>();
    s->matchName = matchName;
    s->group = true;
    return s;
}

// The shape layer: its contents hold one shape group per path, each with
// its path stream. The outline gets a key at every frame of the job, each
// the path at that frame.
std::unique_ptr<Layer> shapeLayer(const RenderJob& job) {
    auto layer = std::make_unique<Layer>();
    layer->name = "Shape Layer 1";
    layer->root.group = true;
    auto contents = group("ADBE Root Vectors Group");
    for (const std::vector<PathKey>& keys : job.paths) {
        auto shape = group("ADBE Vector Shape - Group");
        auto path = std::make_unique<Stream>();
        path->matchName = "ADBE Vector Shape";
        for (int f = job.firstFrame; f <= job.lastFrame; ++f)
            path->outline.keys.push_back(
                {frameTime(job, f), toOutline(pathAt(keys, f), job.width * 0.5, job.height * 0.5)});
        shape->children.push_back(std::move(path));
        contents->children.push_back(std::move(shape));
    }
    layer->root.children.push_back(std::move(contents));
    return layer;
}

// Sets every keyed parameter to its value at the frame.
void applyParamKeys(Host& host, const RenderJob& job, int frame) {
    for (const auto& [index, keys] : job.params) {
        PF_ParamDef& def = host.params()[static_cast<std::size_t>(index)];
        storeParamValue(def, paramValueAt(def.param_type, keys, frame));
    }
}

}  // namespace

int scaledSize(int size, Rational scale) {
    return static_cast<int>((long(size) * scale.num + scale.den - 1) / scale.den);
}

ParamValue paramValueAt(PF_ParamType type, const std::vector<ParamKey>& keys, double frame) {
    if (keys.empty())
        return {};
    if (frame <= keys.front().frame)
        return keys.front().value;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const ParamKey& a = keys[i - 1];
        const ParamKey& b = keys[i];
        if (frame >= b.frame)
            continue;
        if (type == PF_Param_POPUP || type == PF_Param_CHECKBOX)
            return a.value;
        const double t = (frame - a.frame) / (b.frame - a.frame);
        auto mix = [t](double u, double v) { return u + (v - u) * t; };
        auto mixByte = [&](unsigned char u, unsigned char v) {
            return static_cast<unsigned char>(std::lround(mix(u, v)));
        };
        ParamValue v;
        v.number = mix(a.value.number, b.value.number);
        if (type == PF_Param_SLIDER)
            v.number = std::round(v.number);
        v.red = mixByte(a.value.red, b.value.red);
        v.green = mixByte(a.value.green, b.value.green);
        v.blue = mixByte(a.value.blue, b.value.blue);
        return v;
    }
    return keys.back().value;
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
    s.downsampleX =
        s.downsampleY = {static_cast<A_long>(job.scale.num), static_cast<A_u_long>(job.scale.den)};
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
    comp->layers.push_back(shapeLayer(job));
    project.effectLayer = comp->layers.back().get();
    if (job.artwork) {
        // The layer's pixels and the Artwork Layer parameter's choice of it
        // are wired once the host can check out layer pixels.
        auto artwork = std::make_unique<Layer>();
        artwork->name = job.artworkName;
        comp->layers.push_back(std::move(artwork));
    }
    project.effectComposition = comp.get();
    project.compositions.push_back(std::move(comp));

    // The material as a user picks it: the popup's value, then the
    // changed-parameter command
    const int materialIndex = paramIndexOf("PARAM_MATERIAL");
    if (job.material > 0) {
        host.params()[static_cast<std::size_t>(materialIndex)].u.pd.value = job.material;
        PF_UserChangedParamExtra extra{materialIndex};
        PF_OutData out{};
        if (const PF_Err err = host.send(PF_Cmd_USER_CHANGED_PARAM, out, &extra))
            return {"choosing the material failed with " + pluginErrorText(err)};
    }

    // The parameter values of the first frame. The host keeps one value per
    // parameter, so each frame sets its own before it renders.
    applyParamKeys(host, job, job.firstFrame);
    return {};
}

Failure RenderFrame(Host& host, const RenderJob& job, int frame, PixelBuffer& out) {
    host.settings().currentTime = frameTime(job, frame);
    applyParamKeys(host, job, frame);
    out = PixelBuffer();
    return {"rendering is not available in this build"};
}

}  // namespace host::cli
