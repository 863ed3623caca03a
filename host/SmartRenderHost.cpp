// Frame rendering: the host's side of smart pre-render and smart render for
// one frame (the layer checkouts, the pixels of the input and artwork layers,
// the output world) and renderFrame, which sends the two commands in turn.

#include "host/Frame.h"
#include "host/FrameHost.h"
#include "host/HostCallbacks.h"
#include "host/ProjectHandles.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace host {

namespace {

// What the callbacks of one frame render need; one per rendering thread.
struct FrameSession {
    Host* host = nullptr;
    Depth depth = Depth::Float32;
    PF_RationalScale downsampleX{1, 1};
    PF_RationalScale downsampleY{1, 1};
    PF_LRect resultRect{0, 0, 0, 0};  // the output's place in the layer
    std::optional<float> prefill;
    const World* artworkSource = nullptr;
    World* input = nullptr;
    World* artwork = nullptr;
    World* output = nullptr;
    // Worlds of an earlier frame, served again when they fit
    std::unique_ptr<World> spareInput;
    std::unique_ptr<World> spareOutput;
};

thread_local FrameSession* t_session = nullptr;

FrameSession* sessionFor(PF_ProgPtr effectRef) {
    FrameSession* s = t_session;
    return s && s->host == Callbacks::fromEffectRef(effectRef) ? s : nullptr;
}

template <typename Pixel>
void copyPoint(const World& from, World& to, PF_RationalScale dx, PF_RationalScale dy) {
    for (A_long y = 0; y < to.height(); ++y) {
        const auto sy = static_cast<A_long>(static_cast<int64_t>(y) * dy.den / dy.num);
        for (A_long x = 0; x < to.width(); ++x) {
            const auto sx = static_cast<A_long>(static_cast<int64_t>(x) * dx.den / dx.num);
            to.at<Pixel>(x, y) =
                from.at<Pixel>(std::min(sx, from.width() - 1), std::min(sy, from.height() - 1));
        }
    }
}

// The artwork layer at the downsample, by point sampling, in its own depth.
World& downsampledArtwork(FrameSession& s) {
    const World& src = *s.artworkSource;
    const bool full = s.downsampleX.num <= 0 || s.downsampleY.num <= 0 || s.downsampleX.den == 0 ||
                      s.downsampleY.den == 0;
    const PF_RationalScale one{1, 1};
    const PF_RationalScale dx = full ? one : s.downsampleX;
    const PF_RationalScale dy = full ? one : s.downsampleY;
    World& w = s.host->newWorld(src.depth(), scaledLength(src.width(), dx),
                                scaledLength(src.height(), dy));
    if (src.width() > 0 && src.height() > 0) {
        switch (src.depth()) {
            case Depth::Bits8:
                copyPoint<PF_Pixel>(src, w, dx, dy);
                break;
            case Depth::Bits16:
                copyPoint<PF_Pixel16>(src, w, dx, dy);
                break;
            case Depth::Float32:
                copyPoint<PF_PixelFloat>(src, w, dx, dy);
                break;
        }
    }
    return w;
}

template <typename Pixel>
void fill(World& w, float value) {
    for (A_long y = 0; y < w.height(); ++y)
        for (A_long x = 0; x < w.width(); ++x) {
            Pixel& p = w.at<Pixel>(x, y);
            using C = decltype(p.alpha);
            // Integer channels take NaN as their largest value; float ones keep it
            const C c = value == value || !std::numeric_limits<C>::is_integer
                            ? static_cast<C>(value)
                            : std::numeric_limits<C>::max();
            p.alpha = p.red = p.green = p.blue = c;
        }
}

// A world of the session's depth for the rectangle `r`, its origin at the
// rectangle's left and top: `spare` when it fits, else a new one.
World& worldFor(FrameSession& s, std::unique_ptr<World>& spare, const PF_LRect& r) {
    const A_long w = r.right - r.left, h = r.bottom - r.top;
    World& world = spare && spare->depth() == s.depth && spare->width() == w && spare->height() == h
                       ? s.host->adoptWorld(std::move(spare))
                       : s.host->newWorld(s.depth, w, h);
    world.effectWorld()->origin_x = r.left;
    world.effectWorld()->origin_y = r.top;
    return world;
}

// Smart render: id 0 a blank world of the input layer; id 145 the artwork
// layer's pixels at the downsample, or none.
PF_Err checkoutLayerPixels(PF_ProgPtr effectRef, A_long checkoutId, PF_EffectWorld** pixels) {
    FrameSession* s = sessionFor(effectRef);
    if (!s || !pixels)
        return kBadCallbackParamError;
    *pixels = nullptr;
    const CallFault fault = faultOf(*s->host, "checkout_layer_pixels");
    if (fault.error != A_Err_NONE || fault.nullResult)
        return fault.error;
    // Only what pre-render checked out, as it checked it out last
    const std::vector<LayerCheckout> checkouts = s->host->layerCheckouts();
    const auto it =
        std::find_if(checkouts.rbegin(), checkouts.rend(),
                     [checkoutId](const LayerCheckout& c) { return c.checkoutId == checkoutId; });
    if (it == checkouts.rend())
        return kBadCallbackParamError;
    if (!it->layer)
        return PF_Err_NONE;  // the parameter points at no layer
    if (checkoutId == 0) {
        if (!s->input) {
            const PF_LRect& r = it->result.result_rect;
            s->input = &worldFor(*s, s->spareInput, r);
        }
        *pixels = s->input->effectWorld();
    } else if (s->artworkSource) {
        if (!s->artwork)
            s->artwork = &downsampledArtwork(*s);
        *pixels = s->artwork->effectWorld();
    }
    return PF_Err_NONE;
}

// Smart render: a world of the result rectangle, its origin at the
// rectangle's left and top.
PF_Err checkoutOutput(PF_ProgPtr effectRef, PF_EffectWorld** output) {
    FrameSession* s = sessionFor(effectRef);
    if (!s || !output)
        return kBadCallbackParamError;
    *output = nullptr;
    const CallFault fault = faultOf(*s->host, "checkout_output");
    if (fault.error != A_Err_NONE || fault.nullResult)
        return fault.error;
    if (!s->output) {
        const PF_LRect& r = s->resultRect;
        s->output = &worldFor(*s, s->spareOutput, r);
        if (s->prefill) {
            switch (s->depth) {
                case Depth::Bits8:
                    fill<PF_Pixel>(*s->output, *s->prefill);
                    break;
                case Depth::Bits16:
                    fill<PF_Pixel16>(*s->output, *s->prefill);
                    break;
                case Depth::Float32:
                    fill<PF_PixelFloat>(*s->output, *s->prefill);
                    break;
            }
        }
    }
    *output = s->output->effectWorld();
    return PF_Err_NONE;
}

// Makes a session current on this thread for one frame.
class SessionScope {
public:
    explicit SessionScope(FrameSession& s) : previous_(t_session) { t_session = &s; }
    ~SessionScope() { t_session = previous_; }
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;

private:
    FrameSession* previous_;
};

// A request large enough for anything the effect can draw.
constexpr A_long kWholeRequest = 1 << 24;

}  // namespace

World& Host::adoptWorld(std::unique_ptr<World> world) {
    std::lock_guard<std::mutex> lock(mutex_);
    worlds_.push_back(std::move(world));
    return *worlds_.back();
}

std::unique_ptr<World> Host::takeWorld(const World* world) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = worlds_.begin(); it != worlds_.end(); ++it) {
        if (it->get() == world) {
            std::unique_ptr<World> taken = std::move(*it);
            worlds_.erase(it);
            return taken;
        }
    }
    return nullptr;
}

PF_Err setUpEffect(Host& host) {
    PF_OutData out{};
    PF_Err err = host.send(PF_Cmd_GLOBAL_SETUP, out);
    if (err == PF_Err_NONE)
        err = host.send(PF_Cmd_PARAMS_SETUP, out);
    return err;
}

FrameResult renderFrame(Host& host, const FrameRequest& request, FrameResult* recycle) {
    FrameResult result;
    FrameSession session;
    if (recycle) {
        session.spareInput = std::move(recycle->input);
        session.spareOutput = std::move(recycle->output);
    }
    session.host = &host;
    session.depth = request.depth;
    session.downsampleX = request.downsampleX;
    session.downsampleY = request.downsampleY;
    session.prefill = request.prefill;
    session.artworkSource = request.artwork;
    const PF_LRect wanted = request.region.value_or(
        PF_LRect{-kWholeRequest, -kWholeRequest, kWholeRequest, kWholeRequest});
    host.setIterateThreads(request.threads);

    // Both commands see the same time and downsample
    InDataSettings& settings = host.settings();
    settings.currentTime = request.time;
    settings.timeStep = request.timeStep;
    settings.timeScale = request.timeScale;
    settings.downsampleX = request.downsampleX;
    settings.downsampleY = request.downsampleY;

    SessionScope scope(session);

    // Smart pre-render: the result rectangle is the output's place
    PF_PreRenderOutput preOutput{};
    result.preRenderError = host.preRender(wanted, preOutput);
    if (result.preRenderError != PF_Err_NONE)
        return result;
    session.resultRect = preOutput.result_rect;
    if (isEmptyRect(session.resultRect))
        session.resultRect = PF_LRect{0, 0, 0, 0};
    result.resultRect = session.resultRect;

    // Smart render
    PF_SmartRenderInput renderInput{};
    renderInput.output_request.rect = wanted;
    PF_SmartRenderCallbacks renderCallbacks{guarded<&checkoutLayerPixels>,
                                            guarded<&checkoutOutput>};
    PF_SmartRenderExtra renderExtra{&renderInput, &renderCallbacks};
    PF_OutData out{};
    result.renderError = host.send(PF_Cmd_SMART_RENDER, out, &renderExtra);

    // The output goes to the caller; the layers' pixels die with the frame
    if (session.output)
        result.output = host.takeWorld(session.output);
    if (session.input)
        result.input = host.takeWorld(session.input);
    host.takeWorld(session.artwork);
    return result;
}

}  // namespace host
