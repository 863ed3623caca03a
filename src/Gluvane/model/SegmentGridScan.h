// SegmentGridScan: what the layout grid's literal scan (SegmentGrid.h) and
// the search index's outward query (SegmentGridIndex.h) share: the answer
// for one point and the distance field's settings, cell arithmetic, the
// count-then-fill of cell lists, the visit of one segment, the scan's rules
// for folding visits and the sample of a finished fold.
#pragma once

#include "Gluvane/model/Polyline.h"
#include "Gluvane/model/util/Vec2.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gluvane {

// The answer of SegmentGrid::sample for one point; all-default = no answer.
struct Sample {
    bool valid = false;      // a segment was found within reach
    double u = 0.0;          // arc position / length (may leave 0..1 past a joint)
    double d = 0.0;          // signed distance across the path (+ on the right of travel)
    double overshoot = 0.0;  // open path: distance before the start or past the end
    Vec2 tangent{1.0, 0.0};  // direction of the chosen segment
    int32_t seg = -1;        // index of the chosen segment
    double t = 0.0;          // parameter along the chosen segment
};

// Distance-field settings of the continuous band.
struct GridCorners {
    double halfWidth = 0.0;      // half the tape width, for the outer rounding
    double outerRadius = 0.0;    // radius of rounded outer corners; 0 = off
    double capBlendStart = 1e9;  // true distance where line distance starts blending
    double capBlendEnd = 1e9;    // true distance where the blend is complete
    double innerRadius = 0.0;    // smooth-minimum radius at inner corners; 0 = off
};

namespace gridscan {

// Most cells of a grid, and most segment entries in all its lists.
constexpr int64_t kMaxCells = 4194304;
constexpr int64_t kMaxEntries = 16777216;

// floor(v) clamped to 0..hi, computed in double so that no out-of-range value
// (or NaN) reaches the integer conversion.
inline int32_t clampedCell(double v, int32_t hi) {
    double f = std::floor(v);
    if (!(f >= 0.0))
        return 0;
    if (f >= static_cast<double>(hi))
        return hi;
    return static_cast<int32_t>(f);
}

// floor(extent / cell) + 1 as a cell count; anything beyond the cell limit
// (or not finite) is reported as kMaxCells + 1.
inline int64_t axisCells(double extent, double cell) {
    double n = std::floor(extent / cell) + 1.0;
    if (!(n <= static_cast<double>(kMaxCells)))
        return kMaxCells + 1;
    return static_cast<int64_t>(n);
}

// Segments that have both end points: a polyline assembled by hand may list
// more segments than its points can bound.
inline size_t segmentCount(const Polyline& pl) {
    return pl.points.size() < 2 ? 0 : std::min(pl.segs.size(), pl.points.size() - 1);
}

// The columns c0..c1 and rows r0..r1 that the box of segment i touches.
struct CellBox {
    int32_t c0, c1, r0, r1;
    [[nodiscard]] int64_t count() const {
        return static_cast<int64_t>(c1 - c0 + 1) * static_cast<int64_t>(r1 - r0 + 1);
    }
};

// The box of no cells.
constexpr CellBox kNoCells{0, -1, 0, -1};

// The layout of a grid under construction.
struct Layout {
    Vec2 origin;
    double cell;
    int32_t nx, ny;

    [[nodiscard]] CellBox boxOf(const Polyline& pl, size_t i) const {
        Vec2 a = pl.points[i].pos, b = pl.points[i + 1].pos;
        return {clampedCell((std::min(a.x, b.x) - origin.x) / cell, nx - 1),
                clampedCell((std::max(a.x, b.x) - origin.x) / cell, nx - 1),
                clampedCell((std::min(a.y, b.y) - origin.y) / cell, ny - 1),
                clampedCell((std::max(a.y, b.y) - origin.y) / cell, ny - 1)};
    }

    // The cells of the box from lo to hi.
    [[nodiscard]] CellBox boxOf(Vec2 lo, Vec2 hi) const {
        return {clampedCell((lo.x - origin.x) / cell, nx - 1),
                clampedCell((hi.x - origin.x) / cell, nx - 1),
                clampedCell((lo.y - origin.y) / cell, ny - 1),
                clampedCell((hi.y - origin.y) / cell, ny - 1)};
    }
};

// Lists items 0 .. count - 1 in the cells of a grid of nx by ny cells: item
// i, in ascending order, in every cell of the boxes that stripsOf(i, strip)
// hands to strip(box) (columns and rows of the grid; boxes of one item must
// not overlap). Cell k = row * nx + col then lists items[starts[k] ..
// starts[k + 1]).
template <typename StripsOf>
void fillCellStrips(std::vector<uint32_t>& starts, std::vector<int32_t>& items, size_t nx,
                    size_t ny, size_t count, const StripsOf& stripsOf) {
    // Count each cell's entries, then turn the counts into start offsets
    starts.assign(nx * ny + 1, 0u);
    for (size_t i = 0; i < count; ++i)
        stripsOf(i, [&](const CellBox& b) {
            for (int32_t r = b.r0; r <= b.r1; ++r)
                for (int32_t c = b.c0; c <= b.c1; ++c)
                    ++starts[static_cast<size_t>(r) * nx + static_cast<size_t>(c) + 1];
        });
    for (size_t k = 1; k < starts.size(); ++k)
        starts[k] += starts[k - 1];

    // Enter each item into its cells; the starts serve as write cursors and
    // end up one cell ahead
    items.resize(starts.back());
    for (size_t i = 0; i < count; ++i)
        stripsOf(i, [&](const CellBox& b) {
            for (int32_t r = b.r0; r <= b.r1; ++r)
                for (int32_t c = b.c0; c <= b.c1; ++c)
                    items[starts[static_cast<size_t>(r) * nx + static_cast<size_t>(c)]++] =
                        static_cast<int32_t>(i);
        });
    for (size_t k = starts.size() - 1; k > 0; --k)
        starts[k] = starts[k - 1];
    starts[0] = 0u;
}

// As fillCellStrips, each item in the cells of one box cellsOf(i) (kNoCells
// for none).
template <typename CellsOf>
void fillCells(std::vector<uint32_t>& starts, std::vector<int32_t>& items, size_t nx, size_t ny,
               size_t count, const CellsOf& cellsOf) {
    fillCellStrips(starts, items, nx, ny, count,
                   [&](size_t i, const auto& strip) { strip(cellsOf(i)); });
}

// One visit of segment k by the scan: its squared shaped distance, whether
// it holds p in its wedge, its parameter and its side.
// (No default values: a query keeps an array of them on its stack.)
struct Visit {
    double D2;
    bool wedge;
    double param;
    double side;
};

inline Visit visitSegment(const Polyline& pl, const GridCorners& corners, int32_t k, Vec2 p) {
    const SegInfo& sg = pl.segs[static_cast<size_t>(k)];
    const Vec2 P0 = pl.points[static_cast<size_t>(k)].pos;
    const Vec2 P1 = pl.points[static_cast<size_t>(k) + 1].pos;
    const Vec2 e = P1 - P0;
    const Vec2 rel = p - P0;

    // True distance to the segment
    double L2 = dot(e, e);
    const bool measured = L2 > 1e-12;
    double t = measured ? dot(rel, e) / L2 : 0.0;
    double tc = std::clamp(t, 0.0, 1.0);
    Vec2 off = p - (P0 + tc * e);
    Visit v;
    v.D2 = dot(off, off);
    v.param = tc;

    // In the wedge: distance to the line, blended into the true distance
    // far beyond the segment's end
    v.wedge = dot(sg.joinIn, rel) >= 0.0 && dot(sg.joinOut, p - P1) <= 0.0;
    if (v.wedge) {
        double lineD = std::abs(cross(sg.dir, rel));
        if (v.D2 > lineD * lineD) {
            // A measured foot within the segment (0 <= t <= 1) lies on the
            // line: the true distance is the line distance, and the foot
            // P0 + t*e misses it only by rounding, which far from the
            // origin passes whole pixels. A foot beyond an end blends, and
            // so does every point of a segment too short to measure t on
            // (t = 0 there says nothing about the foot): its line runs
            // through a point, not along the path.
            double trueD = std::sqrt(v.D2);
            const double c0 = corners.capBlendStart, c1 = corners.capBlendEnd;
            const bool footOnSegment = measured && t >= 0.0 && t <= 1.0;
            if (trueD > c0 && !footOnSegment) {
                double w = std::min(1.0, (trueD - c0) / (c1 - c0));
                lineD = lineD + (trueD - lineD) * w * w * (3.0 - 2.0 * w);
            }
            v.D2 = lineD * lineD;
            v.param = t;
        }
    }
    v.side = cross(sg.dir, rel);
    return v;
}

// The best candidate of a scan, plus the two smallest in-wedge distances for
// the inner-corner smoothing.
struct Scan {
    double best = 0.0;
    int32_t bestK = -1;
    bool bestWedge = false;
    double bestT = 0.0, bestSide = 0.0;
    double minA = 1e18, minB = 1e18;
    int32_t idxA = -1, idxB = -1;
};

// The scan's rule for the two smallest in-wedge distances: a visit in its
// wedge below A moves A to B, else one below B replaces B.
inline void foldWedgePair(Scan& scan, const Visit& v, int32_t k) {
    if (!v.wedge)
        return;
    if (v.D2 < scan.minA) {
        scan.minB = scan.minA;
        scan.idxB = scan.idxA;
        scan.minA = v.D2;
        scan.idxA = k;
    } else if (v.D2 < scan.minB) {
        scan.minB = v.D2;
        scan.idxB = k;
    }
}

// The scan's rule for the best candidate; true when the visit wins. Ties: a
// wedge candidate displaces one outside its wedge.
inline bool foldBest(Scan& scan, const Visit& v, int32_t k) {
    double tol = (v.D2 + scan.best + 1.0) * 1e-9;
    if (!(v.D2 < scan.best - tol || (v.wedge && !scan.bestWedge && v.D2 < scan.best + tol)))
        return false;
    scan.best = v.D2;
    scan.bestK = k;
    scan.bestWedge = v.wedge;
    scan.bestT = v.param;
    scan.bestSide = v.side;
    return true;
}

// The scan's rules for one visit of segment k.
inline void foldVisit(Scan& scan, const Visit& v, int32_t k) {
    foldWedgePair(scan, v, k);
    foldBest(scan, v, k);
}

// The best squared distance, lowered by the smooth minimum of two adjacent
// in-wedge segments.
inline double smoothInnerCorner(const Polyline& pl, double rIn, const Scan& scan) {
    if (!(scan.minB < 1e17 && scan.bestWedge && rIn > 1e-6))
        return scan.best;
    const int32_t nseg = static_cast<int32_t>(segmentCount(pl));
    const int32_t lo = std::min(scan.idxA, scan.idxB), hi = std::max(scan.idxA, scan.idxB);
    const bool adjacent = hi - lo == 1 || (pl.closed && nseg >= 2 && lo == 0 && hi == nseg - 1);
    if (!adjacent)
        return scan.best;
    double a = std::sqrt(scan.minA), b = std::sqrt(scan.minB);
    double h = std::max(0.0, (rIn - std::abs(a - b)) / rIn);
    double m = std::min(a, b) - rIn * h * h * 0.25;
    return std::min(scan.best, m * m);
}

// The distance, rounded at the mitred joints at either end of the segment.
inline double roundOuterCorner(const GridCorners& corners, const PolyPoint& A, const PolyPoint& B,
                               Vec2 p, double dist) {
    const double hw = corners.halfWidth, ro = corners.outerRadius;
    if (!(ro > 0.0 && hw > 0.0))
        return dist;
    for (const PolyPoint* q : {&A, &B}) {
        double c = q->mitreCos;
        if (c < 1e-6)
            continue;
        Vec2 C = q->pos + ((hw - ro) / c) * q->mitreDir;
        Vec2 pc = p - C;
        double r = len(pc);
        if (r >= 1e-9 && dot(q->mitreDir, pc) / r >= c)
            dist = std::max(dist, r + hw - ro);
    }
    return dist;
}

// How far p lies before the start or past the end of an open polyline.
inline double overshoot(const Polyline& pl, size_t k, double t, Vec2 p) {
    if (pl.closed)
        return 0.0;
    const size_t last = segmentCount(pl) - 1;
    double o = 0.0;
    if (k == 0 && t <= 0.0)
        o = -dot(p - pl.points[0].pos, pl.segs[0].dir);
    else if (k == last && t >= 1.0)
        o = dot(p - pl.points[last + 1].pos, pl.segs[last].dir);
    return o > 0.0 ? o : 0.0;
}

// The sample of a finished scan whose best candidate exists.
inline Sample finishScan(const Polyline& pl, const GridCorners& corners, const Scan& scan, Vec2 p) {
    Sample out;
    const double best = smoothInnerCorner(pl, corners.innerRadius, scan);

    // Arc position and side
    const size_t k = static_cast<size_t>(scan.bestK);
    const PolyPoint& A = pl.points[k];
    const PolyPoint& B = pl.points[k + 1];
    const Vec2 e = B.pos - A.pos;
    out.u = (A.s + (B.s - A.s) * scan.bestT) / pl.length;
    double side = scan.bestSide;
    if (!scan.bestWedge)
        side = cross(e, p - (A.pos + scan.bestT * e));

    // Distance, rounded at the mitred joints at either end
    const double dist = roundOuterCorner(corners, A, B, p, std::sqrt(best));
    out.d = side >= 0.0 ? dist : -dist;
    out.valid = true;
    out.tangent = pl.segs[k].dir;
    out.seg = scan.bestK;
    out.t = scan.bestT;
    out.overshoot = overshoot(pl, k, scan.bestT, p);
    return out;
}

}  // namespace gridscan

}  // namespace gluvane
