// ReachMask: the tiles under the strips' boxes, or under the region of each
// segment that the grid's signed-distance query can accept (the segment's
// box grown by the reach, and its wedge within the reach of its line),
// shifted once more by the drop-shadow offset.

#include "Gluvane/ReachMask.h"

#include <algorithm>
#include <cmath>

namespace gluvane {

namespace {

// Slack for the query's tie tolerance and rounding, pixels.
constexpr double kSlack = 1.0;

// A convex polygon of at most 8 corners.
struct Poly {
    Vec2 p[8];
    int n = 0;
};

// Keeps the part of `in` where dot(normal, p) <= c.
Poly clip(const Poly& in, Vec2 normal, double c) {
    Poly out;
    for (int i = 0; i < in.n; ++i) {
        const Vec2 a = in.p[i];
        const Vec2 b = in.p[(i + 1) % in.n];
        const double fa = dot(normal, a) - c;
        const double fb = dot(normal, b) - c;
        if (fa <= 0.0 && out.n < 8)
            out.p[out.n++] = a;
        if (((fa < 0.0 && fb > 0.0) || (fa > 0.0 && fb < 0.0)) && out.n < 8)
            out.p[out.n++] = a + (b - a) * (fa / (fa - fb));
    }
    return out;
}

// The grid's window and reach: the one place that reads the grid.
struct GridReach {
    bool any = false;
    double reach = 0.0;
    Vec2 lo, hi;
};

GridReach gridReach(const BandContext& ctx) {
    GridReach g;
    const SegmentGrid& grid = ctx.grid;
    if (!grid.line || grid.cells.empty())
        return g;
    g.any = true;
    g.reach = grid.reach;
    g.lo = grid.origin;
    g.hi = grid.line->bboxMax + Vec2{grid.reach, grid.reach};
    return g;
}

}  // namespace

void ReachMask::build(const BandContext& ctx, int32_t width, int32_t height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    cols_ = (width_ + (1 << kTileShift) - 1) >> kTileShift;
    rows_ = (height_ + (1 << kTileShift) - 1) >> kTileShift;
    tiles_.assign(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_), 0);
    if (!ctx.valid)
        return;
    const Vec2 origin = ctx.outputOrigin;

    // Strip mode: the strips' boxes
    if (!ctx.strips.empty()) {
        for (const Strip& s : ctx.strips)
            mark(s.bboxMin, s.bboxMax, origin);
        return;
    }

    // Continuous mode: what each segment's query can reach, and the same
    // moved by the drop-shadow offset
    const GridReach g = gridReach(ctx);
    if (!g.any)
        return;
    const bool shadow = ctx.shadowAmount > 0.0 && ctx.shadowWidth > 0.0;
    const Polyline& pl = ctx.polyline;
    const std::size_t segs = std::min(pl.segs.size(), pl.points.size() - 1);
    const Vec2 grow{g.reach + kSlack, g.reach + kSlack};
    const Vec2 slack{kSlack, kSlack};
    auto markBoth = [&](Vec2 lo, Vec2 hi) {
        mark(lo, hi, origin);
        if (shadow)
            mark(lo + ctx.shadowOffset, hi + ctx.shadowOffset, origin);
    };
    for (std::size_t k = 0; k < segs; ++k) {
        const SegInfo& sg = pl.segs[k];
        const Vec2 a = pl.points[k].pos;
        const Vec2 b = pl.points[k + 1].pos;

        // True distance within the reach
        markBoth(Vec2{std::fmin(a.x, b.x), std::fmin(a.y, b.y)} - grow,
                 Vec2{std::fmax(a.x, b.x), std::fmax(a.y, b.y)} + grow);

        // The wedge within the reach of the segment's line, inside the window
        Poly poly;
        poly.n = 4;
        poly.p[0] = g.lo;
        poly.p[1] = {g.hi.x, g.lo.y};
        poly.p[2] = g.hi;
        poly.p[3] = {g.lo.x, g.hi.y};
        const Vec2 n{-sg.dir.y, sg.dir.x};  // cross(dir, p - a) = dot(n, p - a)
        poly = clip(poly, n, dot(n, a) + g.reach + kSlack);
        poly = clip(poly, -n, -dot(n, a) + g.reach + kSlack);
        poly = clip(poly, -sg.joinIn, -dot(sg.joinIn, a) + kSlack);
        poly = clip(poly, sg.joinOut, dot(sg.joinOut, b) + kSlack);
        if (poly.n == 0)
            continue;
        Vec2 lo = poly.p[0], hi = poly.p[0];
        for (int i = 1; i < poly.n; ++i) {
            lo = {std::fmin(lo.x, poly.p[i].x), std::fmin(lo.y, poly.p[i].y)};
            hi = {std::fmax(hi.x, poly.p[i].x), std::fmax(hi.y, poly.p[i].y)};
        }
        markBoth(lo - slack, hi + slack);
    }
}

void ReachMask::mark(Vec2 lo, Vec2 hi, Vec2 origin) {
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
