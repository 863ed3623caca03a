#pragma once

// The job of one run of gluvane-render, as plain data, and the seam between
// the command and the stand-in host: one function builds the host's project
// and parameters from the job, one renders a frame of it into a pixel
// buffer.

#include "Gluvane/model/Polyline.h"
#include "host/Frame.h"
#include "host/Host.h"
#include "host/cli/Images.h"
#include "host/cli/ParamTable.h"
#include "host/cli/PathData.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::cli {

// A positive ratio of whole numbers (frame rate, downsample factor).
struct Rational {
    long num = 1;
    long den = 1;
};

// A rectangle of the output frame, in output pixels.
struct Region {
    int x = 0, y = 0, width = 0, height = 0;
};

// A parameter's value at a frame; the host interpolates between keys as it
// does for the parameter's kind.
struct ParamKey {
    int frame = 0;
    ParamValue value;
};

struct RenderJob {
    int width = 1920;  // layer size in pixels
    int height = 1080;
    Rational fps{25, 1};
    // The shape layer's paths in order (the effect draws the first), each
    // with its keys sorted by frame; the host moves the vertices between keys
    // of equal vertex count and holds the others.
    std::vector<std::vector<PathKey>> paths;
    // Material choice (1..3) made through the Material parameter before the
    // parameter keys apply; 0 keeps the default.
    int material = 0;
    // Keys by parameter index, each list sorted by frame.
    std::map<int, std::vector<ParamKey>> params;
    std::shared_ptr<const World> artwork;  // the artwork layer's pixels, or none
    std::string artworkName;
    Depth depth = Depth::Bits8;
    Rational scale{1, 1};          // the host's downsample in x and y
    std::optional<Region> region;  // the output request; the whole frame if empty
    unsigned threads = 0;          // 0: every core
    int firstFrame = 0;
    int lastFrame = 0;
};

// Output frame size at the job's scale (rounded up, as the host does).
[[nodiscard]] int scaledSize(int size, Rational scale);

// The output request of a frame: the region, or the whole frame at the
// job's scale.
[[nodiscard]] Region outputRegion(const RenderJob& job);

// The bytes of the worlds the host allocates to render a frame of the job,
// as it allocates them: the input layer's and the output's, each of the
// output request at the job's depth, and the artwork layer's at the
// downsample.
[[nodiscard]] std::uint64_t frameWorldBytes(const RenderJob& job);

// The effect's path at a frame as the plug-in read it from the host: the
// outline (relative to the layer's centre) at the time the plug-in asked
// for, which Hold Frames can move back from the frame's own, between the
// keys, moved between keys of equal vertex count and held between the
// others; and its placement in output pixels, with the wobble of that
// time's parameter values. The time is timeAsRead's. The outline is empty
// without a path.
struct PathAsRead {
    Outline outline;
    gluvane::PathPlacement placement;
};
[[nodiscard]] PathAsRead pathAsRead(const Host& host, const RenderJob& job, int frame);

// The time at which the plug-in read a frame it rendered: that of its last
// checkout of the Wobble parameter (each render checks it out), which Hold
// Frames can move back from the frame's own, else the frame's.
[[nodiscard]] A_long timeAsRead(const Host& host, const RenderJob& job, int frame);

// A parameter's number (ParamValue::number) at a time, as the host's keys
// give it.
[[nodiscard]] double paramNumberAt(const Host& host, const char* identifier, A_long time);

// The reader of the path's vertices for the effect's placement and
// flattening; vertex n of a closed outline reads as vertex 0, as the host
// gives it. It reads `path`, which must outlive it.
[[nodiscard]] gluvane::PathVertexReader vertexReader(const PathAsRead& path);

// The path as read, flattened into `out` (empty at the start) in output
// pixels as the effect flattens it.
gluvane::PathFlattening flattenAsRead(const PathAsRead& path, std::vector<gluvane::Vec2>& out);

// Plug-in error codes by name and number ("PF_Err_OUT_OF_MEMORY (4)").
[[nodiscard]] std::string pluginErrorText(PF_Err err);

// What a step of the seam reports: empty when it worked.
struct Failure {
    std::string message;
    explicit operator bool() const { return !message.empty(); }
};

// Registration, global set-up and parameter set-up, after which the host
// holds every parameter definition.
[[nodiscard]] Failure StartPlugin(Host& host);

// The host's project and parameters from the job: a composition of the
// layer's size, the shape layer with the paths, the artwork layer chosen in
// the Artwork Layer parameter, the material chosen in its popup, and the
// parameter keys.
[[nodiscard]] Failure BuildProject(Host& host, const RenderJob& job);

// A frame as the host rendered it: the worlds of the render, which the next
// frame renders into again, and the view of the output world that files
// and digests are made from.
struct RenderedFrame {
    FrameResult result;
    FrameView view;
};

// Renders one frame of the built project through the host's smart
// pre-render and smart render into `out`, whose worlds it reuses: its view
// is the region, or the whole frame at the job's scale, at the job's depth;
// pixels the effect leaves out are transparent.
[[nodiscard]] Failure RenderFrame(Host& host, const RenderJob& job, int frame, RenderedFrame& out);

}  // namespace host::cli
