// The host's side of frame set-up: parameter values over time, the
// pre-render command with its layer checkouts, the project helpers for shape
// layers.

#include "host/FrameHost.h"

#include "host/HostCallbacks.h"
#include "host/ProjectHandles.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// Interpolation between two keys -------------------------------------------

A_long lerpLong(A_long a, A_long b, double f) {
    // Rounds to the nearest whole value, halves away from zero: a = 10, b = 20, f = 0.25 gives
    // 12.5, stored as 13. The difference is taken in double, so b below a cannot wrap.
    return static_cast<A_long>(std::lround(a + (static_cast<double>(b) - a) * f));
}

// The same rounding for one colour channel: a = 200, b = 100, f = 0.5 gives 150. With f strictly
// between 0 and 1 the result stays within 0..255.
A_u_char lerpByte(A_u_char a, A_u_char b, double f) {
    return static_cast<A_u_char>(std::lround(a + (static_cast<double>(b) - a) * f));
}

// The value at `t`: float sliders, angles and colours interpolated between
// the keys around t, every other kind held from the last key at or before t.
void valueAt(const std::vector<ParamKey>& keys, A_long t, PF_ParamDef& out) {
    // Moves i to the last key at or before t. With keys at 0, 10 and 20 and t = 15, i ends at 1. A
    // t before the first key leaves i at 0, so the first key is held.
    std::size_t i = 0;
    while (i + 1 < keys.size() && keys[i + 1].time <= t)
        ++i;
    const PF_ParamDef& a = keys[i].value;
    // Only the value union is taken from the key; the type and every other field stay as the
    // caller set them from the base definition.
    out.u = a.u;
    // Holds the key when t sits on it, lies before the first key, or lies past the last. Otherwise
    // keys[i].time < t < keys[i + 1].time, so the divisor below is never zero.
    if (t <= keys[i].time || i + 1 >= keys.size())
        return;
    const PF_ParamDef& b = keys[i + 1].value;
    // Keys at 10 and 20 with t = 15 give f = 0.5.
    const double f = static_cast<double>(t - keys[i].time) /
                     static_cast<double>(keys[i + 1].time - keys[i].time);
    switch (out.param_type) {
        case PF_Param_FLOAT_SLIDER:
            out.u.fs_d.value = a.u.fs_d.value + (b.u.fs_d.value - a.u.fs_d.value) * f;
            break;
        case PF_Param_ANGLE:
            out.u.ad.value = lerpLong(a.u.ad.value, b.u.ad.value, f);
            break;
        case PF_Param_COLOR:
            out.u.cd.value.alpha = lerpByte(a.u.cd.value.alpha, b.u.cd.value.alpha, f);
            out.u.cd.value.red = lerpByte(a.u.cd.value.red, b.u.cd.value.red, f);
            out.u.cd.value.green = lerpByte(a.u.cd.value.green, b.u.cd.value.green, f);
            out.u.cd.value.blue = lerpByte(a.u.cd.value.blue, b.u.cd.value.blue, f);
            break;
        // Sliders, popups, checkboxes and every other type keep the held value with no
        // interpolation.
        default:
            break;
    }
}

// The pre-render callback ----------------------------------------------------

PF_Err checkoutLayer(PF_ProgPtr effectRef, PF_ParamIndex index, A_long checkoutId,
                     const PF_RenderRequest* req, A_long time, A_long timeStep, A_u_long timeScale,
                     PF_CheckoutResult* result) {
    Host* host = Callbacks::fromEffectRef(effectRef);
    if (!host || !req || !result)
        return kBadCallbackParamError;
    FrameHost& frame = host->frame();
    *result = PF_CheckoutResult{};
    if (const A_Err err = faultOf(*host, "checkout_layer").error)
        return err;

    LayerCheckout c;
    c.checkoutId = checkoutId;
    c.index = index;
    c.time = time;
    c.timeStep = timeStep;
    c.timeScale = timeScale;
    c.request = *req;
    {
        std::lock_guard<std::mutex> lock(frame.mutex);
        // Index 0 always means the project's effect layer. Other indices are looked up among the
        // layers given through setLayerParam; an unset index yields a null layer, and the checkout
        // is still logged.
        if (index == 0) {
            c.layer = host->project().effectLayer;
        } else {
            const auto it = frame.layerParams.find(index);
            c.layer = it == frame.layerParams.end() ? nullptr : it->second;
        }
    }
    // The layer's rectangle at the current downsample
    if (c.layer) {
        const InDataSettings& s = host->settings();
        // max_result_rect is the whole layer at the current downsample. result_rect is that
        // rectangle clipped to the rectangle asked for. A null layer leaves both rectangles zero.
        const PF_LRect whole{0, 0, scaledLength(c.layer->width, s.downsampleX),
                             scaledLength(c.layer->height, s.downsampleY)};
        c.result.max_result_rect = whole;
        c.result.result_rect = clipRect(whole, req->rect);
    }
    *result = c.result;
    // The mutex is taken a second time just to append, so checkouts from several threads are
    // logged in the order they finish.
    std::lock_guard<std::mutex> lock(frame.mutex);
    frame.layerCheckouts.push_back(c);
    return PF_Err_NONE;
}

// Adds a key, keeping the keys in time order.
void addParamKey(FrameHost& frame, PF_ParamIndex index, const ParamKey& key) {
    std::lock_guard<std::mutex> lock(frame.mutex);
    auto& keys = frame.paramKeys[index];
    keys.push_back(key);
    // A stable sort keeps keys with equal times in the order they were added. valueAt then moves
    // past all of them to the last one, so the key added later wins at that time.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const ParamKey& a, const ParamKey& b) { return a.time < b.time; });
}

// The callback table that preRender hands to the plug-in in its extra block.
PF_PreRenderCallbacks kPreRenderCallbacks = {guarded<&checkoutLayer>};

std::unique_ptr<Stream> leaf(const std::string& matchName) {
    auto s = std::make_unique<Stream>();
    s->matchName = matchName;
    return s;
}

std::unique_ptr<Stream> group(const std::string& matchName) {
    auto s = leaf(matchName);
    s->group = true;
    return s;
}

}  // namespace

// Takes the same walk as valueAt, but over double times. With no keys it returns a default
// Outline.
Outline outlineAt(const Animated<Outline>& keys, double t) {
    const auto& k = keys.keys;
    if (k.empty())
        return Outline{};
    std::size_t i = 0;
    while (i + 1 < k.size() && k[i + 1].time <= t)
        ++i;
    Outline out = k[i].value;
    if (t <= k[i].time || i + 1 >= k.size())
        return out;
    const Outline& b = k[i + 1].value;
    // Keys with different vertex counts cannot be matched vertex by vertex, so the earlier key is
    // held. The open flag is always the earlier key's.
    if (b.vertices.size() != out.vertices.size())
        return out;
    const double f = (t - k[i].time) / static_cast<double>(k[i + 1].time - k[i].time);
    const auto mix = [f](double a, double c) { return a + (c - a) * f; };
    for (std::size_t v = 0; v < out.vertices.size(); ++v) {
        OutlineVertex& o = out.vertices[v];
        const OutlineVertex& e = b.vertices[v];
        o = OutlineVertex{mix(o.x, e.x),
                          mix(o.y, e.y),
                          mix(o.tanInX, e.tanInX),
                          mix(o.tanInY, e.tanInY),
                          mix(o.tanOutX, e.tanOutX),
                          mix(o.tanOutY, e.tanOutY)};
    }
    return out;
}

A_long segmentCount(const Outline& outline) {
    const auto n = static_cast<A_long>(outline.vertices.size());
    if (n == 0)
        return 0;
    // Four vertices give 4 segments when closed and 3 when open. The zero check keeps an empty
    // open outline at 0 rather than -1.
    return outline.open ? n - 1 : n;
}

Layer& addShapeLayer(Project& project, const std::vector<Animated<Outline>::Key>& keys, int groups,
                     A_long width, A_long height, bool effectLayer) {
    // The width and height size the composition only when it is created here; later calls leave it
    // as it is.
    if (project.compositions.empty()) {
        auto comp = std::make_unique<Composition>();
        comp->name = "Comp 1";
        comp->width = width;
        comp->height = height;
        project.compositions.push_back(std::move(comp));
    }
    Composition& comp = *project.compositions.front();
    auto layer = std::make_unique<Layer>();
    // Layers are numbered by how many the composition already holds, so the first becomes "Shape
    // Layer 1".
    layer->name = "Shape Layer " + std::to_string(comp.layers.size() + 1);
    layer->width = width;
    layer->height = height;

    // root > Marker, groups..., Transform; the innermost group holds the path
    layer->root.children.push_back(leaf("ADBE Marker"));
    Stream* parent = &layer->root;
    // With groups = 0 the path sits directly under root beside the marker. Otherwise the first
    // group uses the root-vectors name and each deeper group the plain one, and each group holds a
    // blend-mode leaf ahead of its children.
    for (int g = 0; g < groups; ++g) {
        parent->children.push_back(group(g == 0 ? "ADBE Root Vectors Group" : "ADBE Vector Group"));
        parent = parent->children.back().get();
        parent->children.push_back(leaf("ADBE Vector Blend Mode"));
    }
    auto path = leaf("ADBE Vector Shape");
    path->outline.keys = keys;
    parent->children.push_back(std::move(path));
    parent->children.push_back(leaf("ADBE Vector Shape Direction"));
    layer->root.children.push_back(group("ADBE Transform Group"));
    layer->root.children.back()->children.push_back(leaf("ADBE Position"));

    comp.layers.push_back(std::move(layer));
    // The layer lives on the heap behind its unique_ptr, so the returned reference and
    // project.effectLayer stay valid as the composition gains layers.
    Layer& added = *comp.layers.back();
    if (effectLayer) {
        // A later call with effectLayer set replaces the effect layer and composition.
        project.effectLayer = &added;
        project.effectComposition = &comp;
    }
    return added;
}

Outline polygonOutline(const std::vector<std::pair<double, double>>& points, bool open) {
    Outline o;
    o.open = open;
    for (const auto& p : points) {
        // Only the position is set; the tangents keep OutlineVertex's defaults, so the segments
        // are straight.
        OutlineVertex v;
        v.x = p.first;
        v.y = p.second;
        o.vertices.push_back(v);
    }
    return o;
}

Outline cubicOutline(double startX, double startY, const std::vector<CubicSegment>& segments,
                     A_long width, A_long height, bool open) {
    // Subtracting half the layer size centres the vertices: for a 1920 x 1080 layer, a start of
    // (960, 540) becomes (0, 0).
    const double hx = width * 0.5, hy = height * 0.5;
    Outline o;
    o.open = open;
    OutlineVertex v;
    v.x = startX - hx;
    v.y = startY - hy;
    o.vertices.push_back(v);
    for (const CubicSegment& c : segments) {
        // prev is used only before the push_back below, which may reallocate and leave the
        // reference dangling.
        OutlineVertex& prev = o.vertices.back();
        // prev.x + hx turns the centred vertex back into layer pixels, so the handle is relative
        // to its vertex. A vertex at layer (100, 100) with c1 = (150, 100) gets tanOut (50, 0).
        prev.tanOutX = c.c1x - (prev.x + hx);
        prev.tanOutY = c.c1y - (prev.y + hy);
        OutlineVertex next;
        next.x = c.x - hx;
        next.y = c.y - hy;
        next.tanInX = c.c2x - c.x;
        next.tanInY = c.c2y - c.y;
        o.vertices.push_back(next);
    }
    return o;
}

namespace {

// The value of parameter `index` at `time`, from `base` and the keys; the
// frame's mutex is held.
void keyedValue(const FrameHost& frame, PF_ParamIndex index, A_long time, const PF_ParamDef& base,
                PF_ParamDef* out) {
    *out = base;
    const auto it = frame.paramKeys.find(index);
    // A parameter with no keys keeps its base value at every time.
    if (it != frame.paramKeys.end() && !it->second.empty())
        valueAt(it->second, time, *out);
}

}  // namespace

void frameCheckoutParam(FrameHost& frame, PF_ParamIndex index, A_long time, A_long timeStep,
                        A_u_long timeScale, const PF_ParamDef& base, PF_ParamDef* out) {
    std::lock_guard<std::mutex> lock(frame.mutex);
    // The checkout is logged under the same lock that reads the value, so the log order matches
    // the order in which values were served.
    frame.paramCheckouts.push_back(ParamCheckout{index, time, timeStep, timeScale});
    keyedValue(frame, index, time, base, out);
}

void frameCheckinParam(FrameHost& frame, const PF_ParamDef& param) {
    std::lock_guard<std::mutex> lock(frame.mutex);
    // Ids start at 1 for index 0, so a record whose id is still cleared logs index -1. The
    // checkout count at this moment lets a test tell whether a check-in followed its checkout.
    frame.paramCheckins.push_back(
        ParamCheckin{&param, param.uu.id - 1, frame.paramCheckouts.size()});
}

// Host: frame set-up ---------------------------------------------------------

void Host::setParamKey(PF_ParamIndex index, A_long time, double value) {
    // An out-of-range index is ignored and adds no key.
    if (index < 0 || index >= static_cast<PF_ParamIndex>(params_.size()))
        return;
    ParamKey key;
    key.time = time;
    key.value = params_[static_cast<std::size_t>(index)];
    switch (key.value.param_type) {
        case PF_Param_FLOAT_SLIDER:
            key.value.u.fs_d.value = value;
            break;
        case PF_Param_ANGLE:
            // Angles are stored in 16.16 fixed point, so 90 degrees becomes 90 × 65536.
            key.value.u.ad.value = static_cast<A_long>(std::lround(value * 65536.0));
            break;
        // Slider, popup and checkbox keys are rounded to whole numbers and, in valueAt, held
        // rather than interpolated.
        case PF_Param_SLIDER:
            key.value.u.sd.value = static_cast<A_long>(std::lround(value));
            break;
        case PF_Param_POPUP:
            key.value.u.pd.value = static_cast<A_long>(std::lround(value));
            break;
        case PF_Param_CHECKBOX:
            key.value.u.bd.value = static_cast<A_long>(std::lround(value));
            break;
        default:
            // Colours and any other type are not keyed through this overload.
            return;
    }
    addParamKey(frame_, index, key);
}

void Host::setParamKey(PF_ParamIndex index, A_long time, PF_Pixel color) {
    // Only a colour parameter is keyed here; any other index is ignored.
    if (index < 0 || index >= static_cast<PF_ParamIndex>(params_.size()) ||
        params_[static_cast<std::size_t>(index)].param_type != PF_Param_COLOR)
        return;
    ParamKey key;
    key.time = time;
    key.value = params_[static_cast<std::size_t>(index)];
    key.value.u.cd.value = color;
    addParamKey(frame_, index, key);
}

std::vector<ParamCheckout> Host::paramCheckouts() const {
    std::lock_guard<std::mutex> lock(frame_.mutex);
    return frame_.paramCheckouts;
}

std::optional<ParamCheckout> Host::lastParamCheckout(PF_ParamIndex index) const {
    std::lock_guard<std::mutex> lock(frame_.mutex);
    const auto& log = frame_.paramCheckouts;
    // The log is searched from its newest end, so the latest checkout of the index is the one
    // returned.
    const auto it = std::find_if(log.rbegin(), log.rend(),
                                 [index](const ParamCheckout& c) { return c.index == index; });
    return it == log.rend() ? std::nullopt : std::optional<ParamCheckout>(*it);
}

PF_ParamDef Host::paramValueAt(PF_ParamIndex index, A_long time) const {
    PF_ParamDef value{};
    // An out-of-range index returns a zeroed definition.
    if (index < 0 || index >= static_cast<PF_ParamIndex>(params_.size()))
        return value;
    std::lock_guard<std::mutex> lock(frame_.mutex);
    keyedValue(frame_, index, time, params_[static_cast<std::size_t>(index)], &value);
    return value;
}

std::vector<ParamCheckin> Host::paramCheckins() const {
    std::lock_guard<std::mutex> lock(frame_.mutex);
    return frame_.paramCheckins;
}

void Host::setLayerParam(PF_ParamIndex index, const Layer* layer) {
    std::lock_guard<std::mutex> lock(frame_.mutex);
    frame_.layerParams[index] = layer;
}

std::vector<LayerCheckout> Host::layerCheckouts() const {
    std::lock_guard<std::mutex> lock(frame_.mutex);
    return frame_.layerCheckouts;
}

PF_Err Host::preRender(const PF_LRect& request, PF_PreRenderOutput& out) {
    PF_PreRenderInput input{};
    // Only the requested rectangle is filled in. The plug-in fills out and reaches checkoutLayer
    // through the callback table.
    input.output_request.rect = request;
    // extra points at locals, so it is valid only for the duration of this send.
    PF_PreRenderExtra extra{&input, &out, &kPreRenderCallbacks};
    PF_OutData outData{};
    return send(PF_Cmd_SMART_PRE_RENDER, outData, &extra);
}

}  // namespace host
