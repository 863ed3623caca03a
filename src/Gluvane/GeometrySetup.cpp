// Geometry set-up of one frame: the polyline and fold chain, the marks where
// pieces may end (with cut points for equal pieces), the visible peel range,
// the strips, the peel snap and the segment grid with its corner settings.

#include "Gluvane/GeometrySetup.h"

#include "Gluvane/Coverage.h"
#include "Gluvane/DistanceField.h"
#include "Gluvane/model/Noise.h"
#include "Gluvane/model/util/Hash.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace gluvane {

namespace {

constexpr int32_t kMaxCuts = 256;
constexpr int32_t kMaxStrips = 256;

// Segment grid ---------------------------------------------------------------
// The one place that builds the grid and gives it its corner settings.

// The grid indexes a polyline with at least two points, a length and a cell.
bool GridHolds(const SegmentGrid& grid) {
    return grid.line() && grid.line()->points.size() >= 2 && grid.line()->length > 0.0 &&
           grid.cellCount() > 0;
}

// Reach ----------------------------------------------------------------------
// How far from the centre line a pixel may get anything from the tape.

// The side edges of a layer: half width, expansion and the edge's largest
// offset along the path.
double SideReach(const BandContext& ctx, const LayerEdges& edges) {
    return ctx.halfWidth + std::max(edges.expansion, 0.0) +
           EdgeOffsetBound(edges.side, std::max(ctx.length, 0.0));
}

}  // namespace

double OutlineReach(const BandContext& ctx) {
    double carrier = SideReach(ctx, ctx.carrierEdges);
    if (ctx.shadowAmount > 0.0 && ctx.shadowWidth > 0.0)
        carrier += ctx.shadowWidth;
    double adhesive = SideReach(ctx, ctx.adhesiveEdges);
    if (ctx.contentShadowAmount > 0.0 && ctx.contentShadowWidth > 0.0)
        adhesive += ctx.contentShadowWidth;
    return std::max(carrier, adhesive) + 2.0;
}

double DrawnReach(const BandContext& ctx) {
    double fibers = 0.0;
    if (ctx.fibersOn && ctx.fiberOpacity > 0.0)
        fibers = ctx.halfWidth + std::max(ctx.fiberParams.length, 0.0);
    return std::max(OutlineReach(ctx), fibers + 2.0);
}

namespace {

// Strip boxes grown to what the strip's sides can reach (the model grows
// them by the half width and two pixels).
void GrowStripBoxes(BandContext& ctx) {
    const double grow =
        std::max(SideReach(ctx, ctx.carrierEdges), SideReach(ctx, ctx.adhesiveEdges)) + 1.0 -
        (ctx.halfWidth + 2.0);
    if (!(grow > 0.0))
        return;
    for (Strip& st : ctx.strips) {
        st.bboxMin = st.bboxMin - Vec2{grow, grow};
        st.bboxMax = st.bboxMax + Vec2{grow, grow};
    }
}

// Equal pieces ---------------------------------------------------------------

// Arc-length positions of the cuts, non-decreasing.
std::vector<double> CutPositions(const BandContext& ctx) {
    std::vector<double> cuts;
    const uint32_t S = seedKey(ctx.pieceSeed);
    double pos = 0.0;
    for (int32_t i = 0; i < kMaxCuts; ++i) {
        pos = pos + ctx.pieceLength *
                        (1.0 + ctx.lengthVariance * hashSigned(S ^ static_cast<uint32_t>(i)));
        if (pos >= ctx.length - 1.0)
            break;
        if (pos > 1.0)
            cuts.push_back(pos);
    }
    return cuts;
}

// The polyline's positions with a point inserted at every cut that lies more
// than half a pixel inside its segment.
std::vector<Vec2> InsertCutPoints(const Polyline& line, const std::vector<double>& cuts) {
    std::vector<Vec2> out;
    out.reserve(line.points.size() + cuts.size());
    std::size_t cursor = 0;
    for (std::size_t k = 0; k + 1 < line.points.size(); ++k) {
        const PolyPoint& a = line.points[k];
        const PolyPoint& b = line.points[k + 1];
        out.push_back(a.pos);
        const double span = b.s - a.s;
        for (; cursor < cuts.size() && cuts[cursor] < b.s; ++cursor) {
            const double c = cuts[cursor];
            if (span > 1e-6 && a.s + 0.5 < c && c < b.s - 0.5) {
                const double f = (c - a.s) / span;
                out.push_back(
                    Vec2{a.pos.x + (b.pos.x - a.pos.x) * f, a.pos.y + (b.pos.y - a.pos.y) * f});
            }
        }
    }
    out.push_back(line.points.back().pos);
    return out;
}

// Marks the interior point nearest each cut when it lies within a pixel.
void MarkCuts(Polyline& line, const std::vector<double>& cuts) {
    const std::size_t n = line.points.size();
    if (n < 3)
        return;
    for (double c : cuts) {
        std::size_t best = 1;
        double bestDist = std::fabs(line.points[1].s - c);
        for (std::size_t k = 2; k + 1 < n; ++k) {
            const double d = std::fabs(line.points[k].s - c);
            if (d < bestDist) {
                bestDist = d;
                best = k;
            }
        }
        if (bestDist < 1.0)
            line.points[best].splitHere = true;
    }
}

// Peel snap ------------------------------------------------------------------

// Shrinks the visible range to whole strips.
void SnapToStrips(BandContext& ctx, double from, double to) {
    double snappedTo = 0.0;
    for (const Strip& s : ctx.strips)
        if (s.s1 <= to + 1e-6)
            snappedTo = s.s1;
    double snappedFrom = ctx.length;
    for (const Strip& s : ctx.strips) {
        if (s.s0 >= from - 1e-6) {
            snappedFrom = s.s0;
            break;
        }
    }
    ctx.visibleTo = snappedTo;
    ctx.visibleFrom = snappedTo < snappedFrom ? snappedTo : snappedFrom;
}

}  // namespace

void SetupGeometry(BandContext& ctx, const std::vector<Vec2>& points, bool closed,
                   const OutputSize* output) {
    // Polyline
    ctx.polyline = buildPolyline(points, closed);
    if (ctx.polyline.points.size() < 2 || !(ctx.polyline.length > 0.0) ||
        !std::isfinite(ctx.polyline.length))
        return;
    ctx.length = ctx.polyline.length;
    ctx.closed = ctx.polyline.closed;
    ctx.pieceLength =
        (ctx.length > 1.0 && ctx.pieceCount >= 2.0) ? ctx.length / ctx.pieceCount : 0.0;

    // Fold chain, always built disabled
    ctx.foldChain = buildFoldChain(ctx.polyline, ctx.cornerAngle, false, ctx.cornerShear);

    // Split marks
    if (ctx.split == 2) {
        std::vector<PolyPoint>& pts = ctx.polyline.points;
        if (pts.size() >= 3)
            for (std::size_t k = 1; k + 1 < pts.size(); ++k)
                pts[k].splitHere = true;
    } else if (ctx.split == 3 && ctx.pieceLength > 1.0) {
        const std::vector<double> cuts = CutPositions(ctx);
        if (!cuts.empty()) {
            {
                const std::vector<Vec2> withCuts = InsertCutPoints(ctx.polyline, cuts);
                ctx.polyline = buildPolyline(withCuts, ctx.polyline.closed);
            }
            ctx.length = ctx.polyline.length;
            MarkCuts(ctx.polyline, cuts);
        }
    }

    // The joints that turn, over the final polyline
    ctx.mitreIndex = buildMitreIndex(ctx.polyline);

    // Visible range
    const double lo = std::min(ctx.peelStart, ctx.peelEnd);
    const double hi = std::max(ctx.peelStart, ctx.peelEnd);
    ctx.visibleFrom = lo * ctx.length;
    ctx.visibleTo = hi * ctx.length;
    ctx.hasEnds = lo > 0.0001 || !ctx.closed || hi < 0.9999;

    // Strips
    if (ctx.split != 1) {
        const double maxLength = (ctx.split == 3 && ctx.pieceLength > 1.0) ? ctx.pieceLength : 1e12;
        ctx.strips = buildStrips(ctx.polyline, ctx.cornerAngle, maxLength, ctx.jointExt,
                                 ctx.halfWidth, ctx.pieceSeed, ctx.toneVariance, ctx.sloppyAngle,
                                 ctx.sloppyOffset, kMaxStrips);
        GrowStripBoxes(ctx);
    }

    // Peel snap
    if (ctx.peelMode == 2 && !ctx.strips.empty() &&
        (ctx.visibleFrom > 0.0001 || ctx.visibleTo < ctx.length - 0.0001))
        SnapToStrips(ctx, ctx.visibleFrom, ctx.visibleTo);

    // A visible range without length shows nothing of the tape: no body, no
    // shadow, no fibre. The frame stays transparent.
    if (!(ctx.visibleTo > ctx.visibleFrom))
        return;

    // Segment grid
    const double sideAmp = std::max(ctx.carrierEdges.side.amp, ctx.adhesiveEdges.side.amp);
    const double reach =
        2.0 * (std::max(ctx.adhesiveEdges.expansion, 0.0) + sideAmp + 2.0 + ctx.halfWidth);
    const double hw = ctx.halfWidth;
    GridCorners corners;
    corners.halfWidth = hw;
    corners.outerRadius = std::max(0.0, ctx.cornerFillet * hw);
    corners.capBlendStart = std::max(1.0, hw * (1.1 + 3.4 * (1.0 - ctx.cornerRadius)));
    corners.capBlendEnd =
        std::max(corners.capBlendStart + 1.0, std::min(1.8 * corners.capBlendStart, 0.92 * reach));
    corners.innerRadius = std::max(0.0, ctx.cornerRadius * hw * 0.9);
    // The query reaches at least as far as the band draws; the corner blend
    // keeps to the distance field's own reach
    const double gridReach = std::max(reach, DrawnReach(ctx));
    BuildDistanceField(ctx, gridReach, corners, output);

    // Validity
    ctx.valid = GridHolds(ctx.grid);
}

}  // namespace gluvane
