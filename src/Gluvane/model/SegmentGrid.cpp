// SegmentGrid: cell index over the polyline and the shaped distance query.
#include "Gluvane/model/SegmentGrid.h"

#include <algorithm>
#include <cmath>

namespace gluvane {

namespace {

constexpr int64_t kMaxCells = 4194304;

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
inline int64_t cellCount(double extent, double cell) {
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

}  // namespace

void SegmentGrid::build(const Polyline& polyline, double queryReach) {
    // Settings
    line = &polyline;
    reach = cell = queryReach > 1e-6 ? queryReach : 1e-6;
    cells.clear();
    cells.shrink_to_fit();
    capBlendStart = capBlendEnd = 1e9;
    innerRadius = 0.0;
    if (polyline.points.size() < 2 || !(polyline.length > 0.0)) {
        nx = ny = 0;
        return;
    }

    // Window: the polyline's box grown by the reach
    Vec2 grow{reach, reach};
    Vec2 newOrigin = polyline.bboxMin - grow;
    Vec2 extent = (polyline.bboxMax + grow) - newOrigin;
    if (!std::isfinite(newOrigin.x) || !std::isfinite(newOrigin.y) || !std::isfinite(extent.x) ||
        !std::isfinite(extent.y)) {
        // A window beyond the double range cannot be indexed: no cells
        nx = ny = 0;
        return;
    }
    origin = newOrigin;

    // Cell size: double it until the grid fits (counted in 64 bits)
    int64_t cx = cellCount(extent.x, cell), cy = cellCount(extent.y, cell);
    while (cx * cy > kMaxCells) {
        cell *= 2.0;
        cx = cellCount(extent.x, cell);
        cy = cellCount(extent.y, cell);
    }
    nx = static_cast<int32_t>(cx);
    ny = static_cast<int32_t>(cy);
    cells.resize(static_cast<size_t>(cx * cy));

    // Enter each segment into every cell that its end points' box touches
    const auto& pts = polyline.points;
    const int32_t nseg = static_cast<int32_t>(segmentCount(polyline));
    for (int32_t i = 0; i < nseg; ++i) {
        Vec2 a = pts[static_cast<size_t>(i)].pos, b = pts[static_cast<size_t>(i) + 1].pos;
        int32_t c0 = clampedCell((std::min(a.x, b.x) - origin.x) / cell, nx - 1);
        int32_t c1 = clampedCell((std::max(a.x, b.x) - origin.x) / cell, nx - 1);
        int32_t r0 = clampedCell((std::min(a.y, b.y) - origin.y) / cell, ny - 1);
        int32_t r1 = clampedCell((std::max(a.y, b.y) - origin.y) / cell, ny - 1);
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c)
                cells[static_cast<size_t>(r) * static_cast<size_t>(nx) + static_cast<size_t>(c)]
                    .push_back(i);
    }
}

Sample SegmentGrid::sample(double x, double y) const {
    // Outside the window, or nothing to query
    Sample out;
    if (line == nullptr || line->points.size() < 2 || !(line->length > 0.0) || cells.empty())
        return out;
    if (!(x >= origin.x) || !(y >= origin.y) || !(x <= line->bboxMax.x + reach) ||
        !(y <= line->bboxMax.y + reach))
        return out;
    const Polyline& pl = *line;
    const Vec2 p{x, y};

    // The point's cell
    const int32_t cx = clampedCell((x - origin.x) / cell, nx - 1);
    const int32_t cy = clampedCell((y - origin.y) / cell, ny - 1);

    // Best candidate, plus the two smallest in-wedge distances for the inner smoothing
    double best = reach * reach;
    int32_t bestK = -1;
    bool bestWedge = false;
    double bestT = 0.0, bestSide = 0.0;
    double minA = 1e18, minB = 1e18;
    int32_t idxA = -1, idxB = -1;

    // Scan the 3x3 block of cells, rows outer, columns inner, lists in order
    for (int32_t r = cy - 1; r <= cy + 1; ++r) {
        if (r < 0 || r >= ny)
            continue;
        for (int32_t c = cx - 1; c <= cx + 1; ++c) {
            if (c < 0 || c >= nx)
                continue;
            const auto& list =
                cells[static_cast<size_t>(r) * static_cast<size_t>(nx) + static_cast<size_t>(c)];
            for (int32_t k : list) {
                const SegInfo& sg = pl.segs[static_cast<size_t>(k)];
                const Vec2 P0 = pl.points[static_cast<size_t>(k)].pos;
                const Vec2 P1 = pl.points[static_cast<size_t>(k) + 1].pos;
                const Vec2 e = P1 - P0;
                const Vec2 rel = p - P0;

                // True distance to the segment
                double L2 = dot(e, e);
                double t = L2 > 1e-12 ? dot(rel, e) / L2 : 0.0;
                double tc = std::clamp(t, 0.0, 1.0);
                Vec2 off = p - (P0 + tc * e);
                double D2 = dot(off, off);
                double param = tc;

                // In the wedge: distance to the line, blended into the true
                // distance far beyond the segment's end
                bool wedge = dot(sg.joinIn, rel) >= 0.0 && dot(sg.joinOut, p - P1) <= 0.0;
                if (wedge) {
                    double lineD = std::abs(cross(sg.dir, rel));
                    if (D2 > lineD * lineD) {
                        double trueD = std::sqrt(D2);
                        if (trueD > capBlendStart) {
                            double w = std::min(
                                1.0, (trueD - capBlendStart) / (capBlendEnd - capBlendStart));
                            lineD = lineD + (trueD - lineD) * w * w * (3.0 - 2.0 * w);
                        }
                        D2 = lineD * lineD;
                        param = t;
                    }
                    if (D2 < minA) {
                        minB = minA;
                        idxB = idxA;
                        minA = D2;
                        idxA = k;
                    } else if (D2 < minB) {
                        minB = D2;
                        idxB = k;
                    }
                }

                // Ties: a wedge candidate displaces one outside its wedge
                double tol = (D2 + best + 1.0) * 1e-9;
                if (D2 < best - tol || (wedge && !bestWedge && D2 < best + tol)) {
                    best = D2;
                    bestK = k;
                    bestWedge = wedge;
                    bestT = param;
                    bestSide = cross(sg.dir, rel);
                }
            }
        }
    }
    if (bestK < 0)
        return out;

    // Inner-corner smoothing between two adjacent in-wedge segments
    const int32_t nseg = static_cast<int32_t>(segmentCount(pl));
    if (minB < 1e17 && bestWedge && innerRadius > 1e-6) {
        int32_t lo = std::min(idxA, idxB), hi = std::max(idxA, idxB);
        bool adjacent = hi - lo == 1 || (pl.closed && nseg >= 2 && lo == 0 && hi == nseg - 1);
        if (adjacent) {
            double a = std::sqrt(minA), b = std::sqrt(minB);
            double h = std::max(0.0, (innerRadius - std::abs(a - b)) / innerRadius);
            double m = std::min(a, b) - innerRadius * h * h * 0.25;
            best = std::min(best, m * m);
        }
    }

    // Arc position and side
    const size_t k = static_cast<size_t>(bestK);
    const SegInfo& sg = pl.segs[k];
    const PolyPoint& A = pl.points[k];
    const PolyPoint& B = pl.points[k + 1];
    const Vec2 e = B.pos - A.pos;
    out.u = (A.s + (B.s - A.s) * bestT) / pl.length;
    double side = bestSide;
    if (!bestWedge)
        side = cross(e, p - (A.pos + bestT * e));
    double dist = std::sqrt(best);

    // Rounded outer corners at the mitred joints at either end
    if (outerRadius > 0.0 && halfWidth > 0.0) {
        for (const PolyPoint* q : {&A, &B}) {
            double c = q->mitreCos;
            if (c < 1e-6)
                continue;
            Vec2 C = q->pos + ((halfWidth - outerRadius) / c) * q->mitreDir;
            Vec2 pc = p - C;
            double r = len(pc);
            if (r >= 1e-9 && dot(q->mitreDir, pc) / r >= c)
                dist = std::max(dist, r + halfWidth - outerRadius);
        }
    }

    out.d = side >= 0.0 ? dist : -dist;
    out.valid = true;
    out.tangent = sg.dir;
    out.seg = bestK;
    out.t = bestT;

    // Overshoot beyond an open path's ends
    if (!pl.closed) {
        const size_t last = static_cast<size_t>(nseg) - 1;
        if (k == 0 && bestT <= 0.0) {
            double o = -dot(p - pl.points[0].pos, pl.segs[0].dir);
            if (o > 0.0)
                out.overshoot = o;
        } else if (k == last && bestT >= 1.0) {
            double o = dot(p - pl.points[last + 1].pos, pl.segs[last].dir);
            if (o > 0.0)
                out.overshoot = o;
        }
    }
    return out;
}

}  // namespace gluvane
