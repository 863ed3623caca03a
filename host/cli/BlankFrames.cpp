#include "host/cli/BlankFrames.h"

#include "host/FrameHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <new>
#include <utility>

namespace host::cli {

namespace {

// A coordinate in a message: in whole pixels, or with an exponent where
// whole pixels would run to many digits.
std::string coordinateText(double v) {
    char text[32];
    if (std::fabs(v) < 1e15)
        std::snprintf(text, sizeof(text), "%.0f", std::round(v) == 0 ? 0.0 : v);
    else
        std::snprintf(text, sizeof(text), "%.6g", v);
    return text;
}

// A length or a percentage in a message, to three digits.
std::string amountText(double v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.3g", v);
    return text;
}

// A cause whose words are the same for every frame.
BlankCause sameWords(const std::string& text) {
    return {text, text};
}

// The rendered area in output pixels, and its name: the region, else the
// layer at the job's scale.
struct Area {
    double left = 0, top = 0, right = 0, bottom = 0;
    std::string name;
};

std::string regionText(const Region& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

Area renderedArea(const RenderJob& job, const gluvane::PathPlacement& placement) {
    if (job.region) {
        const Region& r = *job.region;
        return {double(r.x), double(r.y), double(r.x + r.width), double(r.y + r.height),
                "the region " + regionText(r)};
    }
    return {0, 0, job.width * placement.ds.x, job.height * placement.ds.y,
            "the " + std::to_string(job.width) + "x" + std::to_string(job.height) + " frame"};
}

// Gives a parameter one value at every frame.
void setConstant(RenderJob& job, const char* identifier, double value) {
    ParamValue v;
    v.number = value;
    job.params[paramIndexOf(identifier)] = {ParamKey{0, v}};
}

}  // namespace

bool isBlank(const FrameView& frame) {
    std::vector<unsigned char> row(frame.rowSize());
    for (int y = 0; y < frame.height; ++y) {
        frame.readRow(y, row.data());
        if (!std::all_of(row.begin(), row.end(), [](unsigned char b) { return b == 0; }))
            return false;
    }
    return true;
}

BlankCause pathBlankCause(const RenderJob& job, const PathAsRead& path, double& length) {
    length = std::numeric_limits<double>::quiet_NaN();
    const std::vector<OutlineVertex>& v = path.outline.vertices;
    const A_long segments = segmentCount(path.outline);
    // Every control point of every segment where the first vertex is
    bool moves = false;
    for (A_long i = 0; i < segments && !moves; ++i) {
        const OutlineVertex& a = v[std::size_t(i)];
        const OutlineVertex& b = v[std::size_t(i + 1) % v.size()];
        moves = a.tanOutX != 0 || a.tanOutY != 0 || b.tanInX != 0 || b.tanInY != 0 ||
                a.x != v[0].x || a.y != v[0].y || b.x != v[0].x || b.y != v[0].y;
    }
    if (!moves)
        return sameWords("the path has no segment to draw");

    // The control points placed as the effect places them, in output pixels
    const gluvane::PathPlacement& pl = path.placement;
    gluvane::Vec2 lo{}, hi{};
    const gluvane::PathFlattening placed = gluvane::placePath(
        segments, pl, vertexReader(path), [&](std::int32_t segment, const gluvane::Vec2(&p)[4]) {
            if (segment == 0)
                lo = hi = p[0];
            for (const gluvane::Vec2& q : p) {
                lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
                hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
            }
            return true;
        });
    if (placed == gluvane::PathFlattening::NotFinite)
        return sameWords("the path reaches beyond the range of a double in output pixels");
    const Area area = renderedArea(job, pl);
    if (!(hi.x >= area.left && lo.x <= area.right && hi.y >= area.top && lo.y <= area.bottom))
        return {"the path lies outside " + area.name,
                "the path (x " + coordinateText(lo.x / pl.ds.x) + ".." +
                    coordinateText(hi.x / pl.ds.x) + ", y " + coordinateText(lo.y / pl.ds.y) +
                    ".." + coordinateText(hi.y / pl.ds.y) + ") lies outside " + area.name};

    // The path flattened as the effect flattens it
    std::vector<gluvane::Vec2> flat;
    if (flattenAsRead(path, flat) == gluvane::PathFlattening::TooManyPoints)
        return sameWords("the path flattens into more than " +
                         std::to_string(gluvane::kMaxPathPoints) +
                         " points at this scale, and the effect draws at most " +
                         std::to_string(gluvane::kMaxPathPoints));
    // Its length, as the effect's polyline measures it; the jitter of a
    // wobble can move the points apart, so only without one
    if (pl.wobbleRate > 0 && pl.wobbleAmp > 0)
        return {};
    const gluvane::KeptPoints kept = gluvane::keptPoints(flat);
    if (kept.count < 2 || !(kept.length > 0))
        return sameWords("the path has no length to draw at this scale");
    if (!std::isfinite(kept.length))
        return sameWords(
            "the path is too long to measure: its length in output pixels is beyond the range "
            "of a double");
    length = kept.length;
    return {};
}

struct BlankFrames::Variant {
    explicit Variant(const std::string& plugin) : host(plugin) {}
    Host host;
    RenderJob job;
    bool built = false;  // false where the plug-in or the project failed
};

BlankFrames::BlankFrames(const RenderJob& job, std::string plugin)
    : job_(job), plugin_(std::move(plugin)) {}

BlankFrames::~BlankFrames() = default;

bool BlankFrames::variantDraws(std::unique_ptr<Variant>& variant,
                               const std::function<void(RenderJob&)>& change, int frame) {
    // Memory for a second render is not counted before the run: where it
    // runs out, the variant tells nothing, and the run goes on
    try {
        if (!variant) {
            variant = std::make_unique<Variant>(plugin_);
            variant->job = job_;
            change(variant->job);
            variant->built =
                !StartPlugin(variant->host) && !BuildProject(variant->host, variant->job);
        }
        RenderedFrame rendered;
        return variant->built && !RenderFrame(variant->host, variant->job, frame, rendered) &&
               !isBlank(rendered.view);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

BlankCause BlankFrames::causeOf(const Host& host, int frame) {
    double length = 0;
    BlankCause cause = pathBlankCause(job_, pathAsRead(host, job_, frame), length);
    if (!cause.text.empty())
        return cause;

    // The visible range, in percent of the path's length
    const A_long time = timeAsRead(host, job_, frame);
    const double start = paramNumberAt(host, "PARAM_PEEL_START", time);
    const double end = paramNumberAt(host, "PARAM_PEEL_END", time);
    const double lo = std::min(start, end) / 100.0, hi = std::max(start, end) / 100.0;
    const bool known = std::isfinite(length);
    if (start == end || (known && !(hi * length > lo * length)))
        return {"the tape is peeled away",
                start == end ? "the tape is peeled away: Peel Start and Peel End are both " +
                                   amountText(start) + " %, so no part of the path is visible"
                             : "the tape is peeled away: Peel Start " + amountText(start) +
                                   " % and Peel End " + amountText(end) +
                                   " % leave a visible range of no length"};

    // A region that the tape passes by: drawn in the whole frame
    const auto wholeFrame = [](RenderJob& j) { j.region.reset(); };
    if (job_.region && variantDraws(wholeFrame_, wholeFrame, frame)) {
        const std::string area = "the region " + regionText(*job_.region);
        return sameWords("the tape lies outside " + area + ", which only the path's bounds meet");
    }

    const std::string range =
        "from Peel Start " + amountText(start) + " % to Peel End " + amountText(end) + " %";
    const bool whole = !(lo > 0.0001) && !(hi < 0.9999);
    // Peels that snap to pieces: drawn with a smooth peel
    const auto smooth = [](RenderJob& j) { setConstant(j, "PARAM_PEEL_MODE", 1); };
    if (!whole && paramNumberAt(host, "PARAM_PEEL_MODE", time) == 2 &&
        variantDraws(smoothPeel_, smooth, frame))
        return {"Snap To Pieces leaves no whole piece in the visible range",
                "Peel Mode Snap To Pieces leaves no whole piece in the visible range, " + range};

    // Pieces: drawn unsplit
    const bool split = paramNumberAt(host, "PARAM_SPLIT", time) != 1;
    const auto unsplit = [](RenderJob& j) { setConstant(j, "PARAM_SPLIT", 1); };
    if (split && variantDraws(unsplit_, unsplit, frame))
        return sameWords(
            "the path's pieces are too short for their Piece Spacing and torn ends, which leave "
            "nothing of them");

    // Torn ends: drawn where the tape has no end, its path closed, not
    // peeled and not split
    const auto noEnds = [&](RenderJob& j) {
        unsplit(j);
        for (std::vector<PathKey>& keys : j.paths)
            for (PathKey& k : keys)
                k.path.closed = true;
        setConstant(j, "PARAM_PEEL_START", 0);
        setConstant(j, "PARAM_PEEL_END", 100);
        setConstant(j, "PARAM_PEEL_MODE", 1);
    };
    if (variantDraws(unpeeledClosed_, noEnds, frame)) {
        const std::string tail = " too short for its torn ends: they cut its whole tape away";
        const std::string kind = "the path is too short for its torn ends";
        if (!known)
            return {kind, "the path is" + tail};
        const std::string pixels = amountText((hi - lo) * length) + " output pixels long,";
        return {kind, whole ? "the path is " + pixels + tail
                            : "the visible part of the path, " + range + ", is " + pixels + tail};
    }
    BlankCause unknown = sameWords("the effect drew no tape, for a cause this command cannot tell");
    unknown.known = false;
    return unknown;
}

std::string BlankFrames::add(int frame, const BlankCause& cause) {
    const auto it = std::find_if(kinds_.begin(), kinds_.end(),
                                 [&](const Kind& k) { return k.kind == cause.kind; });
    if (it == kinds_.end()) {
        kinds_.push_back({cause.kind, 0, frame});
        return "frame " + std::to_string(frame) + " is blank: " + cause.text;
    }
    ++it->more;
    it->last = frame;
    return "";
}

std::vector<std::string> BlankFrames::rest() const {
    std::vector<std::string> lines;
    for (const Kind& k : kinds_) {
        if (k.more == 1)
            lines.push_back("frame " + std::to_string(k.last) + " is blank too: " + k.kind);
        else if (k.more > 1)
            lines.push_back(std::to_string(k.more) + " more frames up to frame " +
                            std::to_string(k.last) + " are blank: " + k.kind);
    }
    return lines;
}

}  // namespace host::cli
