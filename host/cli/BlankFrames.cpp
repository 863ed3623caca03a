#include "host/cli/BlankFrames.h"

#include "Gluvane/Coverage.h"
#include "Gluvane/DistanceField.h"
#include "Gluvane/GeometrySetup.h"
#include "Gluvane/SmartRender.h"
#include "host/Iterate.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

BlankCause pathBlankCause(const PathAsRead& path, PlacedBox& box) {
    box = PlacedBox{};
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

    // The control points placed as the effect places them, in output pixels,
    // and whether the ends of a segment lie too far apart for a double to
    // hold their distance: then so does its length
    const gluvane::PathPlacement& pl = path.placement;
    gluvane::Vec2 lo{}, hi{};
    bool endsBeyond = false;
    const gluvane::PathFlattening placed = gluvane::placePath(
        segments, pl, vertexReader(path), [&](std::int32_t segment, const gluvane::Vec2(&p)[4]) {
            if (segment == 0)
                lo = hi = p[0];
            for (const gluvane::Vec2& q : p) {
                lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
                hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
            }
            const gluvane::Vec2 chord = p[3] - p[0];
            endsBeyond = endsBeyond || !std::isfinite(chord.x) || !std::isfinite(chord.y);
            return true;
        });
    if (placed == gluvane::PathFlattening::NotFinite)
        return sameWords("the path reaches beyond the range of a double in output pixels");
    box = {true, lo, hi};

    // The path flattened as the effect flattens it
    std::vector<gluvane::Vec2> flat;
    if (flattenAsRead(path, flat) == gluvane::PathFlattening::TooManyPoints)
        return sameWords("the path flattens into more than " +
                         std::to_string(gluvane::kMaxPathPoints) +
                         " points at this scale, and the effect draws at most " +
                         std::to_string(gluvane::kMaxPathPoints));
    const std::string tooLong =
        "the path is too long to measure: its length in output pixels is "
        "beyond the range of a double";
    if (endsBeyond)
        return sameWords(tooLong);
    if (!std::all_of(flat.begin(), flat.end(), [](const gluvane::Vec2& p) {
            return std::isfinite(p.x) && std::isfinite(p.y);
        }))
        return sameWords(
            "the path's curves leave the range of a double where the effect flattens them in "
            "output pixels");

    // Its length, as the effect's polyline measures it; the jitter of a
    // wobble can move the points apart, so only without one
    if (pl.wobbleRate > 0 && pl.wobbleAmp > 0)
        return {};
    const gluvane::KeptPoints kept = gluvane::keptPoints(flat);
    if (kept.count < 2 || !(kept.length > 0))
        return sameWords("the path has no length to draw at this scale");
    if (std::isfinite(kept.length))
        return {};
    // The polyline measures a step by the root of its square: a step whose
    // square leaves the range of a double has no length it can hold
    double step = 0;
    std::size_t previous = 0;
    gluvane::detail::walkKeptPoints(flat, [&](std::size_t i, double) {
        const gluvane::Vec2 d = flat[i] - flat[previous];
        if (!std::isfinite(gluvane::dot(d, d)))
            step = std::max(step, std::hypot(d.x, d.y));
        previous = i;
    });
    if (step > 0)
        return {"the path is too long for the effect to measure",
                "the path is too long for the effect to measure: it takes a step of " +
                    amountText(step) +
                    " output pixels, whose square, by which the effect measures it, is beyond the "
                    "range of a double"};
    return sameWords(tooLong);
}

// The stages of a render --------------------------------------------------------

struct BlankFrames::Seen {
    // The first stage of a blank render that leaves nothing to draw.
    enum class Stage {
        NotSeen,         // no render of this code was watched
        Drawn,           // the render drew
        NoPath,          // the effect has no polyline of a length to draw
        PeeledAway,      // the visible range has no length
        NoWholePiece,    // ... for a Snap To Pieces peel that had some before it snapped
        PiecesTooShort,  // Piece Spacing leaves every piece without length
        BetweenPieces,   // no piece reaches into the visible range
        TornEnds,        // the torn ends cut away what would cover the rendered area
        Outside,         // what remains cannot draw in the rendered area
        Unknown,         // none of these
    };
    Stage stage = Stage::NotSeen;
    // The polyline the effect drew with, where it had one
    bool measured = false;
    double magnitude = 0;
    double length = 0;
    // The peel as the effect read it, in percent, and what it left
    double peelStart = 0;
    double peelEnd = 0;
    double visible = 0;      // the visible range's length, output pixels
    bool whole = false;      // no peel line cuts the tape
    bool pieces = false;     // the tape is laid in straight pieces
    bool allCut = false;     // TornEnds: beyond the rendered area too
    bool shortened = false;  // Piece Spacing shortens the pieces at their joints
};

namespace {

using Stage = BlankFrames::Seen::Stage;
using gluvane::BandContext;
using gluvane::Vec2;

// A stretch of a strip's centre line, along it from its origin.
struct Stretch {
    double from = 0;
    double to = 0;
};

// An edge with no offset: a torn end torn straight.
gluvane::LayerEdges straightEnds(gluvane::LayerEdges edges) {
    gluvane::EdgeParams straight;
    straight.amp = 0;
    straight.tearAmp = 0;
    edges.tearStart = edges.tearEnd = straight;
    return edges;
}

// The centre of output pixel (x, y) in the context's pixels.
Vec2 pixelCentre(const BandContext& ctx, A_long x, A_long y) {
    return {double(x) + 0.5 + ctx.outputOrigin.x, double(y) + 0.5 + ctx.outputOrigin.y};
}

// What the pixels of the rendered area tell: whether one of them would be
// fully covered by the carrier with its ends torn straight where the tape
// gives it nothing (the torn ends cut it away), and whether one of them lies
// where what remains of the tape could draw.
struct AreaScan {
    std::atomic<bool> torn{false};
    std::atomic<bool> near{false};
};

void scanArea(const gluvane::PixelPass& pass, A_long width, A_long height,
              const std::vector<Stretch>& kept, unsigned threads, AreaScan& scan) {
    const BandContext& ctx = *pass.ctx;
    const gluvane::LayerEdges straight = straightEnds(ctx.carrierEdges);
    // How far the band draws from its centre line (its outlines and
    // shadows, and past an open end its fibres too), and beyond its
    // outline: the shadows and the fibres, which the reach holds beside the
    // half width and its two pixels of slack
    const double outline = gluvane::OutlineReach(ctx);
    const double drawn = gluvane::DrawnReach(ctx);
    const double beyond = drawn - ctx.halfWidth - 2.0;
    const bool shadow = ctx.shadowAmount > 0.0 && ctx.shadowWidth > 0.0;
    // A sample the band can draw from: within its reach across, and within
    // what draws beyond its outline past an open end and, where the tape
    // has ends, outside the visible range
    const auto near = [&](const gluvane::Sample& s) {
        const double arc = s.u * ctx.length;
        const double across = std::fabs(s.d);
        return s.valid && (across < outline || (s.overshoot > 0.0 && across < drawn)) &&
               s.overshoot < beyond &&
               (!ctx.hasEnds || (arc > ctx.visibleFrom - beyond && arc < ctx.visibleTo + beyond));
    };
    const double none = -std::numeric_limits<double>::infinity();
    iterateRows(height, threads, [&](A_long y) -> PF_Err {
        for (A_long x = 0; x < width; ++x) {
            if (!pass.reach.MayReach(x, y))
                continue;
            const Vec2 p = pixelCentre(ctx, x, y);
            // A piece whose carrier, with straight ends, would fully cover the
            // pixel, and of which the tape as torn covers nothing there. The
            // carrier with straight ends only covers a pixel fully where it
            // reaches one pixel into both its sides and its visible range,
            // and only then is the tape's own margin asked
            double real = none, straightCarrier = none;
            bool nearHere = false;
            if (!ctx.strips.empty()) {
                for (std::size_t i = 0; i < ctx.strips.size(); ++i) {
                    const gluvane::Strip& strip = ctx.strips[i];
                    if (!gluvane::InStripBox(strip, p))
                        continue;
                    const gluvane::StripSample sample = gluvane::SampleStrip(strip, p);
                    nearHere =
                        nearHere || (kept[i].from < sample.along && sample.along < kept[i].to);
                    const double m = gluvane::StripMargin(&ctx, straight, strip, sample);
                    if (!(m >= 1.0) || straightCarrier >= 1.0)
                        continue;
                    const double tape =
                        std::max(gluvane::StripMargin(&ctx, ctx.carrierEdges, strip, sample),
                                 gluvane::StripMargin(&ctx, ctx.adhesiveEdges, strip, sample));
                    if (!(tape > 0.0)) {
                        straightCarrier = m;
                        real = tape;
                    }
                }
            } else {
                const gluvane::Sample s = gluvane::SampleDistanceField(ctx, p);
                nearHere =
                    scan.near || near(s) ||
                    (shadow && near(gluvane::SampleDistanceField(ctx, p - ctx.shadowOffset)));
                const double arc = s.u * ctx.length;
                if (s.valid && ctx.hasEnds && !(s.overshoot > 0.0) &&
                    std::fabs(s.d) < outline - 1.0 && arc > ctx.visibleFrom + 1.0 &&
                    arc < ctx.visibleTo - 1.0) {
                    straightCarrier =
                        gluvane::BandMargin(&ctx, straight, arc, s.d, s.overshoot).margin;
                    if (straightCarrier >= 1.0)
                        real = std::max(
                            gluvane::BandMargin(&ctx, ctx.carrierEdges, arc, s.d, s.overshoot)
                                .margin,
                            gluvane::BandMargin(&ctx, ctx.adhesiveEdges, arc, s.d, s.overshoot)
                                .margin);
                }
            }
            if (nearHere && !scan.near)
                scan.near = true;
            if (straightCarrier >= 1.0 && !(real > 0.0)) {
                scan.torn = true;
                return PF_Err_INTERNAL;  // found: the rows not yet started are skipped
            }
        }
        return PF_Err_NONE;
    });
}

// The pixels (of the output's pixel grid) that can get anything from the
// tape, beyond the output: the strips' boxes, or every answer of the
// distance query (the grid's window) and the same moved by the drop
// shadow. False where they cannot be placed or are more than `limit`.
bool tapeWindow(const BandContext& ctx, double limit, PF_LRect& window) {
    Vec2 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    Vec2 hi = -lo;
    const auto add = [&](Vec2 a, Vec2 b) {
        lo = {std::min(lo.x, a.x), std::min(lo.y, a.y)};
        hi = {std::max(hi.x, b.x), std::max(hi.y, b.y)};
    };
    if (!ctx.strips.empty()) {
        for (const gluvane::Strip& s : ctx.strips)
            add(s.bboxMin, s.bboxMax);
    } else {
        const gluvane::SegmentGrid& grid = ctx.grid;
        if (!grid.line())
            return false;
        const Vec2 r{grid.reach(), grid.reach()};
        add(grid.origin(), grid.line()->bboxMax + r);
        if (ctx.shadowAmount > 0.0 && ctx.shadowWidth > 0.0)
            add(grid.origin() + ctx.shadowOffset, grid.line()->bboxMax + r + ctx.shadowOffset);
    }
    // Pixel centres x + 0.5 + origin within the box
    const double x0 = std::floor(lo.x - ctx.outputOrigin.x - 0.5);
    const double x1 = std::ceil(hi.x - ctx.outputOrigin.x - 0.5);
    const double y0 = std::floor(lo.y - ctx.outputOrigin.y - 0.5);
    const double y1 = std::ceil(hi.y - ctx.outputOrigin.y - 0.5);
    const double far = 1 << 30;
    if (!((x1 - x0 + 1) * (y1 - y0 + 1) <= limit) || !(x0 > -far && y0 > -far) ||
        !(x1 < far && y1 < far))
        return false;
    window = {A_long(x0), A_long(y0), A_long(x1) + 1, A_long(y1) + 1};
    return true;
}

// Whether the effect's own pixel routine gives nothing to any pixel of the
// tape's window outside the output (of `width` x `height`), as it would
// give them in a render of them: the tape is gone there too. False where
// the window holds more pixels than the output.
template <typename Pixel>
bool nothingBeyond(const gluvane::PixelPass& pass, A_long width, A_long height, unsigned threads,
                   PF_Err (*pixel)(void*, A_long, A_long, Pixel*, Pixel*)) {
    PF_LRect w{};
    if (!tapeWindow(*pass.ctx, std::max(1.0, double(width) * double(height)), w))
        return false;
    void* refcon = const_cast<gluvane::PixelPass*>(&pass);
    const PF_Err found = iterateRows(w.bottom - w.top, threads, [&](A_long row) -> PF_Err {
        const A_long y = w.top + row;
        const bool inside = y >= 0 && y < height;
        for (A_long x = w.left; x < w.right; ++x) {
            if (inside && x >= 0 && x < width)
                continue;
            Pixel out{};
            pixel(refcon, x, y, nullptr, &out);
            if (out.alpha != 0 || out.red != 0 || out.green != 0 || out.blue != 0)
                return PF_Err_INTERNAL;
        }
        return PF_Err_NONE;
    });
    return found == PF_Err_NONE;
}

bool nothingBeyond(const gluvane::PixelPass& pass, const World& filled, unsigned threads) {
    const A_long w = filled.width(), h = filled.height();
    switch (filled.depth()) {
        case Depth::Bits8:
            return nothingBeyond<PF_Pixel>(pass, w, h, threads, gluvane::BandFunc8);
        case Depth::Bits16:
            return nothingBeyond<PF_Pixel16>(pass, w, h, threads, gluvane::BandFunc16);
        default:
            return nothingBeyond<PF_PixelFloat>(pass, w, h, threads, gluvane::BandFuncFloat);
    }
}

// The stages of the render that `pass` served, in the order the effect
// builds them, up to the first that leaves nothing; for a frame that came
// out blank in `filled`.
void findStage(const gluvane::PixelPass& pass, const World& filled, unsigned threads,
               BlankFrames::Seen& seen) {
    const BandContext& ctx = *pass.ctx;
    const gluvane::Polyline& line = ctx.polyline;
    seen.peelStart = ctx.peelStart * 100.0;
    seen.peelEnd = ctx.peelEnd * 100.0;
    if (line.points.size() < 2 || !(line.length > 0.0) || !std::isfinite(line.length)) {
        seen.stage = Stage::NoPath;
        return;
    }
    seen.length = ctx.length;
    seen.visible = ctx.visibleTo - ctx.visibleFrom;
    seen.whole = !(ctx.visibleFrom > 0.0001) && !(ctx.visibleTo < ctx.length - 0.0001);
    seen.pieces = !ctx.strips.empty();
    seen.shortened = ctx.jointExt < 0.0;

    // The visible range of the peel, snapped to whole pieces where asked
    if (!(ctx.visibleTo > ctx.visibleFrom)) {
        const double lo = std::min(ctx.peelStart, ctx.peelEnd) * ctx.length;
        const double hi = std::max(ctx.peelStart, ctx.peelEnd) * ctx.length;
        seen.stage = ctx.peelMode == 2 && !ctx.strips.empty() && hi > lo ? Stage::NoWholePiece
                                                                         : Stage::PeeledAway;
        return;
    }
    if (!ctx.valid) {
        seen.stage = Stage::Unknown;
        return;
    }

    // The pieces: what the two ends of each and the peel lines leave of its
    // centre line (its torn ends only take more)
    std::vector<Stretch> kept(ctx.strips.size());
    bool any = false, noLength = true;
    for (std::size_t i = 0; i < ctx.strips.size(); ++i) {
        const gluvane::Strip& strip = ctx.strips[i];
        Stretch& k = kept[i];
        k = {0.0, strip.length};
        if (ctx.visibleFrom > 0.0001)
            k.from = std::max(k.from, ctx.visibleFrom - strip.s0);
        if (ctx.visibleTo < ctx.length - 0.0001)
            k.to = std::min(k.to, ctx.visibleTo - strip.s0);
        any = any || k.to > k.from;
        noLength = noLength && !(strip.length > 0.0);
    }
    if (!ctx.strips.empty() && !any) {
        seen.stage = noLength ? Stage::PiecesTooShort : Stage::BetweenPieces;
        return;
    }

    // Their torn ends, then what remains against the rendered area
    AreaScan scan;
    scanArea(pass, filled.width(), filled.height(), kept, threads, scan);
    if (scan.torn) {
        seen.stage = Stage::TornEnds;
        seen.allCut = nothingBeyond(pass, filled, threads);
        return;
    }
    seen.stage = scan.near ? Stage::Unknown : Stage::Outside;
}

}  // namespace

// The run's blank frames ---------------------------------------------------------

BlankFrames::BlankFrames(const RenderJob& job, Host& host)
    : job_(job), host_(host), seen_(std::make_unique<Seen>()) {
    host_.setIterateWatcher(
        [this](const void* refcon, const World& filled) { watch(refcon, filled); });
}

BlankFrames::~BlankFrames() {
    host_.setIterateWatcher(nullptr);
}

void BlankFrames::watch(const void* refcon, const World& filled) {
    *seen_ = Seen{};
    // Only a pass whose records have the sizes this build gives them: its
    // layout comes first
    std::uint64_t layout = 0;
    if (!refcon)
        return;
    std::memcpy(&layout, refcon, sizeof(layout));
    if (layout != gluvane::kPixelPassLayout)
        return;
    const auto& pass = *static_cast<const gluvane::PixelPass*>(refcon);
    if (!pass.ctx)
        return;
    const BandContext& ctx = *pass.ctx;
    if (ctx.valid) {
        seen_->measured = true;
        seen_->magnitude = gluvane::pathMagnitude(ctx.polyline);
        seen_->length = ctx.polyline.length;
    }
    if (!isBlank(viewOf(filled))) {
        seen_->stage = Stage::Drawn;
        return;
    }
    // Memory the stages take is the render's own, let go: where more runs
    // out, the cause is not known, and the run goes on
    try {
        findStage(pass, filled, job_.threads, *seen_);
    } catch (const std::bad_alloc&) {
        seen_->stage = Stage::Unknown;
    }
}

using Stage = BlankFrames::Seen::Stage;

BlankCause BlankFrames::causeOf(const Host& host, int frame) {
    PlacedBox box;
    const PathAsRead path = pathAsRead(host, job_, frame);
    BlankCause cause = pathBlankCause(path, box);
    if (!cause.text.empty())
        return cause;

    const Seen& seen = *seen_;
    const std::string start = amountText(seen.peelStart), end = amountText(seen.peelEnd);
    const std::string range = "from Peel Start " + start + " % to Peel End " + end + " %";
    const Area area = renderedArea(job_, path.placement);
    switch (seen.stage) {
        case Stage::PeeledAway:
            return {"the tape is peeled away",
                    seen.peelStart == seen.peelEnd
                        ? "the tape is peeled away: Peel Start and Peel End are both " + start +
                              " %, so no part of the path is visible"
                        : "the tape is peeled away: Peel Start " + start + " % and Peel End " +
                              end + " % leave a visible range of no length"};
        case Stage::NoWholePiece:
            return {
                "Snap To Pieces leaves no whole piece in the visible range",
                "Peel Mode Snap To Pieces leaves no whole piece in the visible range, " + range};
        case Stage::PiecesTooShort:
            return sameWords(
                "the path's pieces are too short for their Piece Spacing and torn ends, which "
                "leave nothing of them");
        case Stage::BetweenPieces:
            return {"no piece reaches into the visible range",
                    "no piece reaches into the visible range, " + range +
                        (seen.shortened ? ": Piece Spacing leaves a gap there" : "")};
        case Stage::TornEnds: {
            if (seen.whole && seen.pieces)
                return {"the path's pieces are too short for their torn ends",
                        "the path's pieces are too short for their torn ends: they cut " +
                            (seen.allCut ? "their whole tape away"
                                         : "away all of their tape in " + area.name)};
            const std::string tail =
                " output pixels long, too short for its torn ends: they cut " +
                (seen.allCut ? "its whole tape away" : "away all of its tape in " + area.name);
            return {"the path is too short for its torn ends",
                    seen.whole ? "the path is " + amountText(seen.length) + tail
                               : "the visible part of the path, " + range + ", is " +
                                     amountText(seen.visible) + tail};
        }
        case Stage::Outside: {
            if (!seen.whole)
                return {"the visible part of the tape lies outside " + area.name,
                        "the visible part of the tape, " + range + ", lies outside " + area.name};
            const gluvane::PathPlacement& pl = path.placement;
            const gluvane::Vec2 lo = box.lo, hi = box.hi;
            if (box.placed && !(hi.x >= area.left && lo.x <= area.right && hi.y >= area.top &&
                                lo.y <= area.bottom))
                return {"the path lies outside " + area.name,
                        "the path (x " + coordinateText(lo.x / pl.ds.x) + ".." +
                            coordinateText(hi.x / pl.ds.x) + ", y " +
                            coordinateText(lo.y / pl.ds.y) + ".." + coordinateText(hi.y / pl.ds.y) +
                            ") lies outside " + area.name};
            return sameWords("the tape lies outside " + area.name +
                             ", which only the path's bounds meet");
        }
        default:
            break;
    }
    BlankCause unknown = sameWords("the effect drew no tape, for a cause this command cannot tell");
    unknown.known = false;
    return unknown;
}

std::string BlankFrames::count(int frame, const std::string& kind, const std::string& text,
                               bool blank) {
    const auto it = std::find_if(kinds_.begin(), kinds_.end(),
                                 [&](const Kind& k) { return k.kind == kind && k.blank == blank; });
    if (it == kinds_.end()) {
        kinds_.push_back({kind, blank, 0, frame});
        return "frame " + std::to_string(frame) + (blank ? " is blank: " : ": ") + text;
    }
    ++it->more;
    it->last = frame;
    return "";
}

std::string BlankFrames::add(int frame, const BlankCause& cause) {
    return count(frame, cause.kind, cause.text, true);
}

std::string BlankFrames::farPath(int frame, bool explained) {
    const Seen seen = std::exchange(*seen_, Seen{});
    if (explained || !seen.measured || gluvane::resolvesPixels(seen.magnitude))
        return "";
    const double m = seen.magnitude;
    char text[200];
    std::snprintf(
        text, sizeof(text),
        "the path reaches %.6g px (%s); doubles there lie %.3g px apart, so the tape's "
        "edges and pattern are placed no finer than that",
        m, m == seen.length ? "its length" : "its farthest point from the layer's top-left corner",
        std::nextafter(m, HUGE_VAL) - m);
    return count(frame,
                 "the path reaches 2^44 px or more, where doubles place the tape's edges and "
                 "pattern no finer than 1/256 px",
                 text, false);
}

std::vector<std::string> BlankFrames::rest() const {
    std::vector<std::string> lines;
    for (const Kind& k : kinds_) {
        if (k.more == 1)
            lines.push_back("frame " + std::to_string(k.last) +
                            (k.blank ? " is blank too: " : " too: ") + k.kind);
        else if (k.more > 1)
            lines.push_back(std::to_string(k.more) + " more frames up to frame " +
                            std::to_string(k.last) + (k.blank ? " are blank: " : ": ") + k.kind);
    }
    return lines;
}

}  // namespace host::cli
