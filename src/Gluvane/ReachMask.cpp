// ReachMask: the tiles under the strips' boxes, or under the region of each
// segment that the grid's signed-distance query can accept (the segment's
// box grown by the reach, and its wedge within the reach of its line),
// shifted once more by the drop-shadow offset. A path too far out or too long
// for doubles to resolve a pixel gets the strips' boxes or the grid's window.

#include "Gluvane/ReachMask.h"

#include "Gluvane/Coverage.h"
#include "Gluvane/model/Polyline.h"
#include "Gluvane/model/util/ConvexPolygon.h"

#include <algorithm>
#include <cmath>

namespace gluvane {

namespace {

// Slack for the query's tie tolerance and rounding, pixels.
constexpr double kSlack = 1.0;

// A convex polygon of at most 16 corners: four clips of a quadrilateral
// and two more of a band add one corner each at the most.
using Poly = ConvexPolygon<16>;

// The rectangle from a - r*dir to b + r*dir, r on either side of the line.
Poly OrientedRect(Vec2 a, Vec2 b, Vec2 dir, double r) {
    const Vec2 n{-dir.y, dir.x};
    Poly poly;
    poly.n = 4;
    poly.p[0] = a - dir * r - n * r;
    poly.p[1] = b + dir * r - n * r;
    poly.p[2] = b + dir * r + n * r;
    poly.p[3] = a - dir * r + n * r;
    return poly;
}

Poly Shifted(Poly poly, Vec2 by) {
    for (int i = 0; i < poly.n; ++i)
        poly.p[i] = poly.p[i] + by;
    return poly;
}

// The grid's window and reach: the one place that reads the grid.
struct GridReach {
    bool any = false;
    double reach = 0.0;
    Vec2 lo, hi;
};

GridReach GridReachOf(const BandContext& ctx) {
    GridReach g;
    const SegmentGrid& grid = ctx.grid;
    if (!grid.line() || grid.cellCount() == 0)
        return g;
    g.any = true;
    g.reach = grid.reach();
    g.lo = grid.origin();
    g.hi = grid.line()->bboxMax + Vec2{grid.reach(), grid.reach()};
    return g;
}

}  // namespace

void ReachMask::Build(const BandContext& ctx, int32_t width, int32_t height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    cols_ = (width_ + (1 << kTileShift) - 1) >> kTileShift;
    rows_ = (height_ + (1 << kTileShift) - 1) >> kTileShift;
    tiles_.assign(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_), 0);
    if (!ctx.valid)
        return;
    const Vec2 origin = ctx.outputOrigin;
    // Where doubles no longer resolve a pixel, the corners and clips of the
    // polygons below round by more than their slack: only boxes are marked
    const bool coarse = !resolvesPixels(pathMagnitude(ctx.polyline));

    // Strip mode: each strip from its start to its end, as wide as its
    // side edges can reach, within its box
    if (!ctx.strips.empty()) {
        const double expansion = std::fmax(ctx.carrierEdges.expansion, ctx.adhesiveEdges.expansion);
        for (const Strip& s : ctx.strips) {
            if (coarse) {
                Mark(s.bboxMin, s.bboxMax, origin);
                continue;
            }
            const double len = std::fabs(s.length);
            const double side = std::fmax(EdgeOffsetBound(ctx.carrierEdges.side, len),
                                          EdgeOffsetBound(ctx.adhesiveEdges.side, len));
            const double r = ctx.halfWidth + expansion + side + kSlack;
            Poly poly = OrientedRect(s.origin, s.origin + s.dir * s.length, s.dir, kSlack);
            // Widen across only: move the long sides out to r
            const Vec2 n{-s.dir.y, s.dir.x};
            poly.p[0] = poly.p[0] + n * (kSlack - r);
            poly.p[1] = poly.p[1] + n * (kSlack - r);
            poly.p[2] = poly.p[2] + n * (r - kSlack);
            poly.p[3] = poly.p[3] + n * (r - kSlack);
            poly = clipHalfPlane(poly, {-1, 0}, -s.bboxMin.x + kSlack);
            poly = clipHalfPlane(poly, {1, 0}, s.bboxMax.x + kSlack);
            poly = clipHalfPlane(poly, {0, -1}, -s.bboxMin.y + kSlack);
            poly = clipHalfPlane(poly, {0, 1}, s.bboxMax.y + kSlack);
            MarkPolygon(poly.p, poly.n, origin);
        }
        return;
    }

    // Continuous mode: what each segment's query can reach, and the same
    // moved by the drop-shadow offset
    const GridReach g = GridReachOf(ctx);
    if (!g.any)
        return;
    const bool shadow = ctx.shadowAmount > 0.0 && ctx.shadowWidth > 0.0;
    const Polyline& pl = ctx.polyline;
    const std::size_t segs = std::min(pl.segs.size(), pl.points.size() - 1);
    auto markBoth = [&](const Poly& poly) {
        MarkPolygon(poly.p, poly.n, origin);
        if (shadow) {
            const Poly moved = Shifted(poly, ctx.shadowOffset);
            MarkPolygon(moved.p, moved.n, origin);
        }
    };
    if (coarse) {
        // Every answer of the query lies in the grid's window
        Mark(g.lo, g.hi, origin);
        if (shadow)
            Mark(g.lo + ctx.shadowOffset, g.hi + ctx.shadowOffset, origin);
        return;
    }
    for (std::size_t k = 0; k < segs; ++k) {
        const SegInfo& sg = pl.segs[k];
        const Vec2 a = pl.points[k].pos;
        const Vec2 b = pl.points[k + 1].pos;

        // True distance within the reach
        markBoth(OrientedRect(a, b, sg.dir, g.reach + kSlack));

        // The wedge within the reach of the segment's line, inside the window
        Poly poly;
        poly.n = 4;
        poly.p[0] = g.lo;
        poly.p[1] = {g.hi.x, g.lo.y};
        poly.p[2] = g.hi;
        poly.p[3] = {g.lo.x, g.hi.y};
        const Vec2 n{-sg.dir.y, sg.dir.x};  // cross(dir, p - a) = dot(n, p - a)
        poly = clipHalfPlane(poly, n, dot(n, a) + g.reach + kSlack);
        poly = clipHalfPlane(poly, -n, -dot(n, a) + g.reach + kSlack);
        poly = clipHalfPlane(poly, -sg.joinIn, -dot(sg.joinIn, a) + kSlack);
        poly = clipHalfPlane(poly, sg.joinOut, dot(sg.joinOut, b) + kSlack);
        markBoth(poly);
    }
}

void ReachMask::MarkPolygon(const Vec2* p, int n, Vec2 origin) {
    if (n <= 0)
        return;
    Vec2 lo = p[0], hi = p[0];
    for (int i = 1; i < n; ++i) {
        lo = {std::fmin(lo.x, p[i].x), std::fmin(lo.y, p[i].y)};
        hi = {std::fmax(hi.x, p[i].x), std::fmax(hi.y, p[i].y)};
    }
    if (!std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(hi.x) ||
        !std::isfinite(hi.y) || rows_ == 0) {
        Mark(lo, hi, origin);  // fills every tile, or none without tiles
        return;
    }
    Poly poly;
    poly.n = std::min(n, 16);
    std::copy(p, p + poly.n, poly.p);

    // Row by row of tiles: the polygon's x-range within the row's band
    const double tile = static_cast<double>(1 << kTileShift);
    const double first = std::floor((lo.y - origin.y) / tile) - 1.0;
    const double last = std::ceil((hi.y - origin.y) / tile) + 1.0;
    const double top = std::fmax(first, 0.0);
    const double bottom = std::fmin(last, static_cast<double>(rows_ - 1));
    for (double r = top; r <= bottom; r += 1.0) {
        const double y0 = origin.y + r * tile - kSlack;
        const double y1 = origin.y + (r + 1.0) * tile + kSlack;
        const Poly band = clipHalfPlane(clipHalfPlane(poly, {0, -1}, -y0), {0, 1}, y1);
        if (band.n == 0)
            continue;
        double x0 = band.p[0].x, x1 = band.p[0].x;
        for (int i = 1; i < band.n; ++i) {
            x0 = std::fmin(x0, band.p[i].x);
            x1 = std::fmax(x1, band.p[i].x);
        }
        Mark({x0 - kSlack, origin.y + r * tile + 1.0},
             {x1 + kSlack, origin.y + (r + 1.0) * tile - 1.0}, origin);
    }
}

void ReachMask::Mark(Vec2 lo, Vec2 hi, Vec2 origin) {
    if (cols_ == 0 || rows_ == 0)
        return;
    if (!std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(hi.x) ||
        !std::isfinite(hi.y)) {
        // A box that cannot be placed may reach anywhere
        std::fill(tiles_.begin(), tiles_.end(), static_cast<uint8_t>(1));
        return;
    }
    // Pixel centres x + 0.5 + origin.x lie in the box for x in [x0, x1]
    const double x0 = std::floor(lo.x - origin.x - 0.5);
    const double x1 = std::ceil(hi.x - origin.x - 0.5);
    const double y0 = std::floor(lo.y - origin.y - 0.5);
    const double y1 = std::ceil(hi.y - origin.y - 0.5);
    if (!(x1 >= 0.0 && y1 >= 0.0 && x0 < width_ && y0 < height_))
        return;
    const double tile = static_cast<double>(1 << kTileShift);
    const auto c0 = static_cast<int32_t>(std::floor(std::fmax(0.0, x0) / tile));
    const auto r0 = static_cast<int32_t>(std::floor(std::fmax(0.0, y0) / tile));
    const auto c1 = static_cast<int32_t>(std::fmin(cols_ - 1.0, std::floor(x1 / tile)));
    const auto r1 = static_cast<int32_t>(std::fmin(rows_ - 1.0, std::floor(y1 / tile)));
    for (int32_t r = r0; r <= r1; ++r)
        std::fill_n(tiles_.begin() + static_cast<std::ptrdiff_t>(r) * cols_ + c0, c1 - c0 + 1, 1);
}

}  // namespace gluvane
