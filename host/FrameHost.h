#pragma once

// The host's side of frame set-up: parameter values over time with a log of
// every checkout, the pre-render layer checkouts, the layer parameters, and
// the stream references and stream values handed out by the stream suites.
// One FrameHost belongs to each Host; every field is guarded by `mutex`.

#include "PF_Effect.h"
#include "PF_Suites.h"
#include "host/Project.h"

#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace host {

// A parameter's value from a time on.
struct ParamKey {
    A_long time = 0;
    PF_ParamDef value{};
};

// One checkout_param call.
struct ParamCheckout {
    PF_ParamIndex index = 0;
    A_long time = 0;
    A_long timeStep = 0;
    A_u_long timeScale = 0;
};

// One checkin_param call, whatever its result: the record handed back, the
// parameter it holds (its id less one; -1 for a record still cleared) and
// how many checkouts the log held at that moment.
struct ParamCheckin {
    const PF_ParamDef* record = nullptr;
    PF_ParamIndex index = -1;
    std::size_t afterCheckouts = 0;
};

// One checkout_layer call, remembered for the smart render that follows.
struct LayerCheckout {
    A_long checkoutId = 0;
    PF_ParamIndex index = 0;
    const Layer* layer = nullptr;  // null: the parameter points at no layer
    A_long time = 0;
    A_long timeStep = 0;
    A_u_long timeScale = 0;
    PF_RenderRequest request{};
    PF_CheckoutResult result{};
};

// A stream reference handed out; its address is the handle.
struct StreamRefRecord {
    const Stream* stream = nullptr;
    bool live = true;
};

// A mask outline value handed out; its address is the outline handle.
struct OutlineRecord {
    Outline outline;
    bool live = true;
};

struct FrameHost {
    mutable std::mutex mutex;

    // Parameters over time
    std::map<PF_ParamIndex, std::vector<ParamKey>> paramKeys;
    std::vector<ParamCheckout> paramCheckouts;
    std::vector<ParamCheckin> paramCheckins;

    // Layer parameters (index 0 is always the effect's own layer)
    std::map<PF_ParamIndex, const Layer*> layerParams;
    std::vector<LayerCheckout> layerCheckouts;

    // Stream references and values
    std::deque<StreamRefRecord> streamRefs;
    std::deque<OutlineRecord> outlines;
    int liveStreamRefs = 0;
    int liveValues = 0;      // values with an outline
    int liveNullValues = 0;  // values handed out with a null outline
    int strayDisposals = 0;  // disposals of a reference or value not live
};

// The outline of a stream at time t (in the host's time units): keys with
// the same vertex count are interpolated vertex by vertex, others held.
Outline outlineAt(const Animated<Outline>& keys, double t);

// A closed outline of n vertices has n segments (vertex n reads as vertex 0);
// an open one has n - 1.
A_long segmentCount(const Outline& outline);

// Adds a layer of the given size to the project's first composition (made
// when there is none) holding one shape path with `keys`, inside `groups`
// nested groups, beside a few other streams; the layer becomes the effect's
// layer when `effectLayer` is set.
Layer& addShapeLayer(Project& project, const std::vector<Animated<Outline>::Key>& keys,
                     int groups = 2, A_long width = 1920, A_long height = 1080,
                     bool effectLayer = true);

// An outline of straight segments through `points` (layer-centred).
Outline polygonOutline(const std::vector<std::pair<double, double>>& points, bool open);

// One cubic Bezier segment in layer pixels (origin at the layer's top left):
// two control points and the end point.
struct CubicSegment {
    double c1x, c1y, c2x, c2y, x, y;
};

// The outline of a path "M start C c1 c2 end C ..." in layer pixels, as the
// host stores it for a layer of width x height: vertices centred on the
// layer, handles relative to their vertex.
Outline cubicOutline(double startX, double startY, const std::vector<CubicSegment>& segments,
                     A_long width, A_long height, bool open = true);

// Internal to the host library: the hooks of the host's callbacks.
class SuiteRegistry;
void offerFrameSuites(SuiteRegistry& registry);
// The value of parameter `index` at `time` from `base` and the keys; logs
// the checkout.
void frameCheckoutParam(FrameHost& frame, PF_ParamIndex index, A_long time, A_long timeStep,
                        A_u_long timeScale, const PF_ParamDef& base, PF_ParamDef* out);
// Logs the check-in of `param`.
void frameCheckinParam(FrameHost& frame, const PF_ParamDef& param);

}  // namespace host
