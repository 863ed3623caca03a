// Renders frames of the default tape through the stand-in host and prints one
// line per frame: its name, size and a 64-bit digest of its pixel bytes. Built
// here against this build's plug-in and cross-built to run under wine against
// the Windows plug-in: both must print the same lines, bit for bit.
// Usage: RenderDigest <plug-in>

#include "Gluvane/Params.h"
#include "host/Frame.h"
#include "host/FrameHost.h"

#include <cinttypes>
#include <cstdio>

namespace {

struct Case {
    const char* name;
    host::Depth depth;
    PF_ParamIndex param;  // set for this frame only; 0: none
    double value;
};

const Case kCases[] = {
    {"float", host::Depth::Float32, 0, 0},
    {"8-bit", host::Depth::Bits8, 0, 0},
    {"16-bit", host::Depth::Bits16, 0, 0},
    {"pieces", host::Depth::Float32, gluvane::PARAM_SPLIT, 2},
    {"surface normal", host::Depth::Float32, gluvane::PARAM_DEBUG_VIEW, 5},
};

uint64_t digest(const host::World& w) {
    uint64_t h = 1469598103934665603ull;
    const std::size_t bytes = static_cast<std::size_t>(w.width()) * host::pixelBytes(w.depth());
    for (A_long y = 0; y < w.height(); ++y) {
        const auto* row = static_cast<const unsigned char*>(w.row(y));
        for (std::size_t i = 0; i < bytes; ++i) {
            h ^= row[i];
            h *= 1099511628211ull;
        }
    }
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: RenderDigest <plug-in>\n");
        return 2;
    }
    host::Host h(argv[1]);
    if (!h.loaded()) {
        std::fprintf(stderr, "%s\n", h.loadError().c_str());
        return 1;
    }
    host::addShapeLayer(
        h.project(),
        {{0, host::cubicOutline(160, 760, {{560, 160, 1360, 1000, 1760, 320}}, 1920, 1080)}});
    if (host::setUpEffect(h) != PF_Err_NONE) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }
    for (const Case& c : kCases) {
        const double before =
            c.param ? h.params()[static_cast<std::size_t>(c.param)].u.pd.value : 0;
        if (c.param)
            h.setParamKey(c.param, 0, c.value);
        host::FrameRequest request;
        request.depth = c.depth;
        request.downsampleX = request.downsampleY = PF_RationalScale{1, 4};
        request.threads = 2;
        const host::FrameResult frame = host::renderFrame(h, request);
        if (c.param)
            h.setParamKey(c.param, 0, before);
        if (!frame.ok() || !frame.output) {
            std::fprintf(stderr, "%s: the frame failed (%d, %d)\n", c.name,
                         static_cast<int>(frame.preRenderError),
                         static_cast<int>(frame.renderError));
            return 1;
        }
        std::printf("%s %dx%d %016" PRIx64 "\n", c.name, static_cast<int>(frame.output->width()),
                    static_cast<int>(frame.output->height()), digest(*frame.output));
    }
    return 0;
}
