// SegmentGridIndex: the search index over the queries' region: its window,
// the loose segments, the sharp ends (spikes), the groups of coincident
// segments and the cell lists that the outward query walks.
#include "Gluvane/model/SegmentGridIndex.h"

#include "Gluvane/model/util/ConvexPolygon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace gluvane {

using namespace gridscan;
using namespace gridindex;

namespace {

// Target of entries per occupied index cell, and most halvings of the index
// cell below the reach.
constexpr double kTargetList = 8.0;
constexpr int kMaxHalvings = 6;
// Spike entries few enough (16 MB) that the cell may halve however they
// grow.
constexpr int64_t kFewSpikeEntries = 1 << 22;

// The region beyond a sharp end, clipped by the segment's wedge where its
// rectangle is no longer or wider than kPreciseClip pixels (the clip's
// rounding then stays far below the 2 px that the wedge's sides are moved
// out by).
using ClipPoly = ConvexPolygon<8>;
constexpr double kPreciseClip = 1e9;

// What a segment's visit depends on: its end points and join vectors (its
// direction follows from the end points), as bits.
struct SegKey {
    uint64_t w[8];
};
SegKey keyOf(const Polyline& pl, size_t k) {
    const double v[8] = {pl.points[k].pos.x,     pl.points[k].pos.y,  pl.points[k + 1].pos.x,
                         pl.points[k + 1].pos.y, pl.segs[k].joinIn.x, pl.segs[k].joinIn.y,
                         pl.segs[k].joinOut.x,   pl.segs[k].joinOut.y};
    SegKey key;
    std::memcpy(key.w, v, sizeof v);
    return key;
}
uint64_t hashKey(const SegKey& key) {
    uint64_t h = 0x9e3779b97f4a7c15ull;
    for (uint64_t w : key.w) {
        h ^= w + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
    }
    return h;
}

// The share of its true distance that segment k's shaped distance keeps
// wherever no spike of its own holds the point: the least cosine of half
// the turn over its ends without a spike (1 for a segment too short for a
// direction), a little less for the rounding of the cosine.
double gentleShare(const Polyline& pl, size_t k) {
    const SegInfo& sg = pl.segs[k];
    const Vec2 e = pl.points[k + 1].pos - pl.points[k].pos;
    if (!(dot(e, e) > 1e-12))
        return 1.0;
    double g = 1.0;
    for (const Vec2 join : {sg.joinIn, sg.joinOut}) {
        const double jl = len(join);
        const double c = jl > 0.0 ? dot(join, sg.dir) / jl : 1.0;
        if (c >= kGentle)
            g = std::min(g, c);
    }
    return g * (1.0 - 1e-12);
}

// Whether the polyline has the shape that buildPolyline gives it, which the
// search's bounds rest on: every finite point within the box, each
// segment's `dir` a unit vector (along the segment where it is long enough
// for a direction of its own), and join vectors of some length. A
// polyline made or changed by hand otherwise gets no index.
bool builtShape(const Polyline& pl) {
    for (const PolyPoint& q : pl.points) {
        const Vec2 v = q.pos;
        if (std::isfinite(v.x) && std::isfinite(v.y) &&
            !(v.x >= pl.bboxMin.x && v.x <= pl.bboxMax.x && v.y >= pl.bboxMin.y &&
              v.y <= pl.bboxMax.y))
            return false;
    }
    const size_t nseg = segmentCount(pl);
    for (size_t k = 0; k < nseg; ++k) {
        const SegInfo& sg = pl.segs[k];
        if (!(std::abs(dot(sg.dir, sg.dir) - 1.0) <= 1e-12))
            return false;
        for (const Vec2 join : {sg.joinIn, sg.joinOut})
            if (!(dot(join, join) > 0.0 && std::isfinite(dot(join, join))))
                return false;
        const Vec2 e = pl.points[k + 1].pos - pl.points[k].pos;
        const double L2 = dot(e, e);
        if (L2 > 1e-12 && std::isfinite(L2) &&
            !(dot(sg.dir, e) > 0.0 && std::abs(cross(sg.dir, e)) <= 1e-12 * std::sqrt(L2)))
            return false;
    }
    return true;
}

// The float at or below a value in 0..1.
float floatBelow(double v) {
    float f = static_cast<float>(v);
    if (static_cast<double>(f) > v)
        f = std::nextafter(f, 0.0f);
    return f;
}

// Groups of coincident segments ----------------------------------------------

// Groups the segments flagged in `take` by their visit's inputs, bit for bit:
// the members of a group give the same visit at every point.
void groupCoincident(const Polyline& pl, const std::vector<uint8_t>& take,
                     std::vector<int32_t>& groupOf, std::vector<uint32_t>& memberStart,
                     std::vector<int32_t>& members) {
    const size_t n = take.size();
    size_t taken = 0;
    for (uint8_t t : take)
        taken += t;
    size_t cap = 16;
    while (cap < 2 * taken)
        cap *= 2;

    // Each taken segment's head: the first segment with its key
    std::vector<int32_t> table(cap, -1);
    std::vector<int32_t> head(n, -1), count(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (!take[i])
            continue;
        const SegKey key = keyOf(pl, i);
        size_t h = static_cast<size_t>(hashKey(key)) & (cap - 1);
        while (table[h] >= 0 &&
               std::memcmp(keyOf(pl, static_cast<size_t>(table[h])).w, key.w, sizeof key.w) != 0)
            h = (h + 1) & (cap - 1);
        if (table[h] < 0)
            table[h] = static_cast<int32_t>(i);
        head[i] = table[h];
        ++count[static_cast<size_t>(head[i])];
    }

    // Heads of more than one member become groups, their members listed in
    // ascending order
    std::vector<int32_t> id(n, -1);
    int32_t groups = 0;
    for (size_t i = 0; i < n; ++i)
        if (head[i] == static_cast<int32_t>(i) && count[i] > 1)
            id[i] = groups++;
    if (groups == 0)
        return;
    groupOf.assign(n, -1);
    memberStart.assign(static_cast<size_t>(groups) + 1, 0u);
    for (size_t i = 0; i < n; ++i)
        if (head[i] >= 0 && id[static_cast<size_t>(head[i])] >= 0) {
            groupOf[i] = id[static_cast<size_t>(head[i])];
            ++memberStart[static_cast<size_t>(groupOf[i]) + 1];
        }
    for (size_t g = 1; g < memberStart.size(); ++g)
        memberStart[g] += memberStart[g - 1];
    members.resize(memberStart.back());
    std::vector<uint32_t> at(memberStart.begin(), memberStart.end() - 1);
    for (size_t i = 0; i < n; ++i)
        if (groupOf[i] >= 0)
            members[at[static_cast<size_t>(groupOf[i])]++] = static_cast<int32_t>(i);
}

// The cells of layout `l` that segment a-b passes within a thousandth of a
// cell of (more than the rounding of the cell borders, which the query
// allows for, and of the interpolation below), as strips of one column or
// row each across its longer axis; the edge cells hold what lies beyond
// the layout, as its boxes' cells do. Calls strip(box) for each.
inline double crossMargin(const Layout& l, Vec2 a, Vec2 b) {
    return 1e-3 * l.cell + 1e-12 * (std::abs(a.x) + std::abs(a.y) + std::abs(b.x) + std::abs(b.y));
}
template <typename Strip>
void crossedCells(const Layout& l, Vec2 a, Vec2 b, const Strip& strip) {
    const double m = crossMargin(l, a, b);
    const Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)};
    const Vec2 hi{std::max(a.x, b.x), std::max(a.y, b.y)};
    const CellBox box = l.boxOf(lo - Vec2{m, m}, hi + Vec2{m, m});
    // A box one cell wide or high is all passed through
    if (box.c0 == box.c1 || box.r0 == box.r1) {
        strip(box);
        return;
    }
    // Coordinates u along the longer axis, v across it
    const bool alongX = hi.x - lo.x >= hi.y - lo.y;
    const double au = alongX ? a.x : a.y, av = alongX ? a.y : a.x;
    const double du = alongX ? b.x - a.x : b.y - a.y, dv = alongX ? b.y - a.y : b.x - a.x;
    const double ou = alongX ? l.origin.x : l.origin.y, ov = alongX ? l.origin.y : l.origin.x;
    const int32_t nu = alongX ? l.nx : l.ny, nv = alongX ? l.ny : l.nx;
    const int32_t u0 = alongX ? box.c0 : box.r0, u1 = alongX ? box.c1 : box.r1;
    const int32_t v0 = alongX ? box.r0 : box.c0, v1 = alongX ? box.r1 : box.c1;
    const double uLo = std::min(au, au + du), uHi = std::max(au, au + du);
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Slope across per unit along (at most 1), and the inverse cell; their
    // rounding stays far within the margin
    const double slope = du != 0.0 ? dv / du : 0.0;
    const double inv = 1.0 / l.cell;
    for (int32_t u = u0; u <= u1; ++u) {
        // The part of the segment over this column (or row), grown by m
        const double s0 = std::max(u == 0 ? -kInf : ou + u * l.cell - m, uLo);
        const double s1 = std::min(u == nu - 1 ? kInf : ou + (u + 1) * l.cell + m, uHi);
        const double w0 = av + (s0 - au) * slope, w1 = av + (s1 - au) * slope;
        const int32_t r0 = std::max(v0, clampedCell((std::min(w0, w1) - m - ov) * inv, nv - 1));
        const int32_t r1 = std::min(v1, clampedCell((std::max(w0, w1) + m - ov) * inv, nv - 1));
        if (r0 > r1)
            continue;
        strip(alongX ? CellBox{u, u, r0, r1} : CellBox{r0, r1, u, u});
    }
}

// A bound of the number of those cells: the cells of the segment's box,
// grown by the margin, and no more than three for each column (or row) of
// its longer axis (over one of them it moves across by at most a cell and
// two margins, which no more than three cells hold), but for the two edge
// strips, which also hold what lies beyond the layout.
int64_t crossedBound(const Layout& l, Vec2 a, Vec2 b) {
    const double m = crossMargin(l, a, b);
    const Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)};
    const Vec2 hi{std::max(a.x, b.x), std::max(a.y, b.y)};
    const CellBox box = l.boxOf(lo - Vec2{m, m}, hi + Vec2{m, m});
    const int64_t cols = box.c1 - box.c0 + 1, rows = box.r1 - box.r0 + 1;
    const bool alongX = hi.x - lo.x >= hi.y - lo.y;
    return std::min(box.count(), alongX ? 3 * cols + 2 * rows : 3 * rows + 2 * cols);
}

// Frees a vector's storage.
template <typename T>
void release(std::vector<T>& v) {
    v.clear();
    v.shrink_to_fit();
}

}  // namespace

// Search index ---------------------------------------------------------------

void SegmentGridIndex::clear() {
    release(start_);
    release(entries_);
    release(content_);
    release(empty_);
    release(rowSpan_);
    release(colSpan_);
    release(gentle2_);
    release(spikeStart_);
    release(spikeEntries_);
    release(spikes_);
    release(loose_);
    release(groupOf_);
    release(memberStart_);
    release(members_);
    nx_ = ny_ = 0;
}

void SegmentGridIndex::build(const Polyline& line, const Layout& layout, double reach,
                             const GridCorners& corners, Vec2 lo, Vec2 hi) {
    clear();
    line_ = &line;
    layout_ = layout;
    reach_ = reach;
    corners_ = corners;
    const Polyline& pl = line;
    const size_t nseg = segmentCount(pl);
    // Beyond this reach a fold's tolerance beside a finite visit may
    // overflow: no index; nor for a polyline of another shape than
    // buildPolyline's
    if (!(reach_ <= kMaxReach) || !builtShape(pl))
        return;

    // How far a segment can matter to a query: as a plain segment, up to the
    // spike width over kGentle; by a spike, up to its length and width. The
    // length is where the cap blend is complete; a blend that ends before it
    // starts never completes (its weight falls below 0), and a spike then
    // has no length limit.
    const double width = spikeWidth(reach_);
    const double c0 = corners_.capBlendStart, c1 = corners_.capBlendEnd;
    const double cap = c1 < c0 ? std::numeric_limits<double>::infinity() : std::max(c0, c1);
    const double spikeLen = std::isfinite(cap) ? cap * (1.0 + 1e-6) + 1.0 : 1e300;
    const double out =
        std::max(width / kGentle, std::sqrt(spikeLen * spikeLen + width * width)) + 2.0;
    const Vec2 top = pl.bboxMax + Vec2{reach_, reach_};
    const Vec2 wlo{std::max(lo.x - out, layout_.origin.x), std::max(lo.y - out, layout_.origin.y)};
    const Vec2 whi{std::min(hi.x + out, top.x), std::min(hi.y + out, top.y)};
    if (!(wlo.x <= whi.x && wlo.y <= whi.y) || !std::isfinite(wlo.x) || !std::isfinite(wlo.y) ||
        !std::isfinite(whi.x) || !std::isfinite(whi.y))
        return;
    // The sides where segments may lie beyond the region
    lo_ = wlo;
    hi_ = whi;
    cut_[0] = wlo.x != layout_.origin.x;
    cut_[1] = wlo.y != layout_.origin.y;
    cut_[2] = whi.x != top.x;
    cut_[3] = whi.y != top.y;
    auto touches = [&](Vec2 a, Vec2 b) {
        return std::max(a.x, b.x) >= wlo.x && std::min(a.x, b.x) <= whi.x &&
               std::max(a.y, b.y) >= wlo.y && std::min(a.y, b.y) <= whi.y;
    };

    // Segments far from the origin in units of the distances asked: their
    // computed distances may lie anywhere within the rounding of their
    // coordinates, so no bound holds for them, and no spike is listed for
    // their sharp ends. They are loose: every query visits those that can
    // matter to a point of the region, as far out as a spike reaches
    // (beyond that their shaped distance is their true distance, within
    // the rounding). The others are listed by their boxes.
    auto rounding = [&](size_t i) {
        const Vec2 a = pl.points[i].pos, b = pl.points[i + 1].pos;
        return 1e-13 * std::max({std::abs(a.x), std::abs(a.y), std::abs(b.x), std::abs(b.y)});
    };
    auto boxTouches = [&](size_t i) {
        return rounding(i) <= kLooseRounding && touches(pl.points[i].pos, pl.points[i + 1].pos);
    };
    for (size_t i = 0; i < nseg; ++i) {
        const double r = rounding(i);
        if (!(r <= kLooseRounding)) {
            const Vec2 a = pl.points[i].pos, b = pl.points[i + 1].pos;
            const Vec2 grow{r + out, r + out};
            const Vec2 blo{std::min(a.x, b.x), std::min(a.y, b.y)};
            const Vec2 bhi{std::max(a.x, b.x), std::max(a.y, b.y)};
            if (!std::isfinite(r) || touches(blo - grow, bhi + grow))
                loose_.push_back(static_cast<int32_t>(i));
        }
    }

    // Spikes: sharp ends, and segments too short for a direction of their
    // own, whose region reaches into the window
    struct Box {
        Vec2 lo, hi;
    };
    std::vector<Box> spikeBoxes;
    for (size_t k = 0; k < nseg; ++k) {
        const SegInfo& sg = pl.segs[k];
        const Vec2 P0 = pl.points[k].pos, P1 = pl.points[k + 1].pos;
        const Vec2 e = P1 - P0;
        const bool tiny = !(dot(e, e) > 1e-12);
        if (!(rounding(k) <= kLooseRounding))
            continue;
        for (int end = 0; end < 2; ++end) {
            const Vec2 join = end == 0 ? sg.joinIn : sg.joinOut;
            const double jl = len(join);
            const double c = jl > 0.0 ? dot(join, sg.dir) / jl : 1.0;
            if (!tiny && c >= kGentle)
                continue;
            if (tiny && end == 1)
                break;
            Spike sp;
            sp.seg = static_cast<int32_t>(k);
            sp.p0 = P0;
            sp.p1 = P1;
            sp.joinIn = sg.joinIn;
            sp.joinOut = sg.joinOut;
            sp.end = end == 0 ? P0 : P1;
            sp.out = end == 0 ? -sg.dir : sg.dir;
            sp.across = width + 1.0;
            const double tanHalf = c > 1e-9 ? std::sqrt(std::max(0.0, 1.0 - c * c)) / c : 1e300;
            sp.along = std::min(spikeLen, sp.across * tanHalf + 1.0) + 1.0;
            // The region's box: the rectangle ahead of the end (both ways for
            // a tiny segment), clipped by the wedge's two half-planes
            const Vec2 n{-sp.out.y, sp.out.x};
            if (tiny)
                sp.along = spikeLen + 1.0;
            sp.back = tiny ? sp.along : 1.0;
            const double back = sp.back;
            ClipPoly poly;
            poly.n = 4;
            poly.p[0] = sp.end - sp.out * back - n * sp.across;
            poly.p[1] = sp.end + sp.out * sp.along - n * sp.across;
            poly.p[2] = sp.end + sp.out * sp.along + n * sp.across;
            poly.p[3] = sp.end - sp.out * back + n * sp.across;
            // The clip keeps the pixel precision of the wedge's sides only
            // over a rectangle of moderate size; a larger one keeps its own
            // box, which holds the clipped region
            if (std::max({sp.along, back, sp.across}) <= kPreciseClip) {
                const double l0 = len(sg.joinIn), l1 = len(sg.joinOut);
                poly = clipHalfPlane(poly, -sg.joinIn, -dot(sg.joinIn, P0) + 2.0 * l0);
                poly = clipHalfPlane(poly, sg.joinOut, dot(sg.joinOut, P1) + 2.0 * l1);
                if (poly.n == 0)
                    continue;
            }
            Vec2 blo = poly.p[0], bhi = poly.p[0];
            for (int i = 1; i < poly.n; ++i) {
                blo = {std::min(blo.x, poly.p[i].x), std::min(blo.y, poly.p[i].y)};
                bhi = {std::max(bhi.x, poly.p[i].x), std::max(bhi.y, poly.p[i].y)};
            }
            // A little more for the rounding of the clip
            const double slack = 1.0 + 1e-9 * (std::abs(blo.x) + std::abs(blo.y) + std::abs(bhi.x) +
                                               std::abs(bhi.y));
            blo = blo - Vec2{slack, slack};
            bhi = bhi + Vec2{slack, slack};
            if (!touches(blo, bhi))
                continue;
            spikes_.push_back(sp);
            spikeBoxes.push_back({blo, bhi});
        }
    }

    // Groups of the segments that the index lists or that have a spike in
    // it; only a group's first member, its head, is listed, and only its
    // spikes are kept
    {
        std::vector<uint8_t> take(nseg, 0u);
        for (size_t i = 0; i < nseg; ++i)
            take[i] = boxTouches(i) ? 1u : 0u;
        for (const Spike& sp : spikes_)
            take[static_cast<size_t>(sp.seg)] = 1u;
        groupCoincident(pl, take, groupOf_, memberStart_, members_);
    }
    auto isHead = [&](size_t i) {
        return groupOf_.empty() || groupOf_[i] < 0 ||
               members_[memberStart_[static_cast<size_t>(groupOf_[i])]] == static_cast<int32_t>(i);
    };
    size_t kept = 0;
    for (size_t i = 0; i < spikes_.size(); ++i)
        if (isHead(static_cast<size_t>(spikes_[i].seg))) {
            spikes_[kept] = spikes_[i];
            spikeBoxes[kept++] = spikeBoxes[i];
        }
    spikes_.resize(kept);
    spikeBoxes.resize(kept);
    auto listed = [&](size_t i) { return boxTouches(i) && isHead(i); };

    // Each listed head's share of its true distance, and the least of them
    gentle2_.assign(nseg, 0.0f);
    double least = 1.0;
    for (size_t i = 0; i < nseg; ++i)
        if (listed(i)) {
            const double g = gentleShare(pl, i);
            least = std::min(least, g);
            gentle2_[i] = floatBelow(g * g * (1.0 - 1e-12));
        }
    gentle_ = least;

    // Cell side: from the reach down, halved while the occupied cells hold
    // more than a few entries each, within the cell and entry limits
    const Vec2 extent = whi - wlo;
    auto cellsAt = [&](double c) { return axisCells(extent.x, c) * axisCells(extent.y, c); };
    auto layoutAt = [&](double c) {
        return Layout{wlo, c, static_cast<int32_t>(axisCells(extent.x, c)),
                      static_cast<int32_t>(axisCells(extent.y, c))};
    };
    // Whether the head entries at side c stay within the entry limit, by the
    // bound of each head's cells
    auto headEntries = [&](const Layout& l) {
        int64_t total = 0;
        for (size_t i = 0; i < nseg && total <= kMaxEntries; ++i)
            if (listed(i))
                total += crossedBound(l, pl.points[i].pos, pl.points[i + 1].pos);
        return total;
    };
    // Whether the head entries, and the spike entries, each stay within the
    // entry limit
    auto spikeEntries = [&](double c) {
        const Layout l = layoutAt(c);
        int64_t spiked = 0;
        for (size_t i = 0; i < spikeBoxes.size() && spiked <= kMaxEntries; ++i)
            spiked += l.boxOf(spikeBoxes[i].lo, spikeBoxes[i].hi).count();
        return spiked;
    };
    auto entriesFit = [&](double c) {
        return spikeEntries(c) <= kMaxEntries && headEntries(layoutAt(c)) <= kMaxEntries;
    };
    // Mean list length of the occupied cells at side c
    auto meanList = [&](double c) {
        const Layout l = layoutAt(c);
        std::vector<uint8_t> used(static_cast<size_t>(cellsAt(c)), 0u);
        int64_t total = 0, occupied = 0;
        for (size_t i = 0; i < nseg; ++i) {
            if (!listed(i))
                continue;
            crossedCells(l, pl.points[i].pos, pl.points[i + 1].pos, [&](const CellBox& b) {
                total += b.count();
                for (int32_t r = b.r0; r <= b.r1; ++r)
                    for (int32_t col = b.c0; col <= b.c1; ++col) {
                        uint8_t& u = used[static_cast<size_t>(r) * static_cast<size_t>(l.nx) +
                                          static_cast<size_t>(col)];
                        occupied += u == 0u ? 1 : 0;
                        u = 1u;
                    }
            });
        }
        return occupied > 0 ? static_cast<double>(total) / static_cast<double>(occupied) : 0.0;
    };
    double cell = reach_;
    while (cellsAt(cell) > kMaxCells || !entriesFit(cell))
        cell *= 2.0;
    // A list of the segments that pass through a cell thins by about half as
    // the cell halves. Spikes of many cells do not thin: they only fill four
    // times as many, so the cell halves while the spike entries stay few or
    // within twice the head entries
    double mean = meanList(cell);
    for (int h = 0; h < kMaxHalvings && mean > kTargetList; ++h) {
        const double half = cell * 0.5;
        if (cellsAt(half) > kMaxCells || !entriesFit(half) ||
            spikeEntries(half) > std::max(kFewSpikeEntries, 2 * headEntries(layoutAt(half))))
            break;
        cell = half;
        mean *= 0.5;
    }
    origin_ = wlo;
    cell_ = cell;
    nx_ = static_cast<int32_t>(axisCells(extent.x, cell));
    ny_ = static_cast<int32_t>(axisCells(extent.y, cell));
    // Cell borders far from the origin in units of the cell lose the
    // precision that the rings' bound needs: the query then scans literally
    slack_ = 1e-12 * (std::abs(origin_.x) + std::abs(origin_.y) +
                      cell_ * static_cast<double>(nx_ + ny_)) +
             1e-9;
    if (!(slack_ < 1e-3 * cell_)) {
        nx_ = ny_ = 0;
        return;
    }
    const Layout l{origin_, cell_, nx_, ny_};
    const size_t nx = static_cast<size_t>(nx_);
    const size_t ncell = static_cast<size_t>(nx_) * static_cast<size_t>(ny_);

    // Lists of the listed heads, then lists of the spikes
    fillCellStrips(start_, entries_, nx, static_cast<size_t>(ny_), nseg,
                   [&](size_t i, const auto& strip) {
                       if (listed(i))
                           crossedCells(l, pl.points[i].pos, pl.points[i + 1].pos, strip);
                   });
    // Each cell's content: the part of its listed segments' boxes within it
    content_.assign(ncell * 4, 0.0f);
    for (size_t ci = 0; ci < ncell; ++ci) {
        if (start_[ci] == start_[ci + 1])
            continue;
        const double cx0 = origin_.x + static_cast<double>(ci % nx) * cell_;
        const double cy0 = origin_.y + static_cast<double>(ci / nx) * cell_;
        double lx = std::numeric_limits<double>::infinity(), ly = lx, hx = -lx, hy = -lx;
        for (uint32_t i = start_[ci]; i < start_[ci + 1]; ++i) {
            const size_t k = static_cast<size_t>(entries_[i]);
            const Vec2 a = pl.points[k].pos, b = pl.points[k + 1].pos;
            lx = std::min(lx, std::min(a.x, b.x));
            ly = std::min(ly, std::min(a.y, b.y));
            hx = std::max(hx, std::max(a.x, b.x));
            hy = std::max(hy, std::max(a.y, b.y));
        }
        // Within the cell, with a margin for the cell's own rounding
        const double m = slack_ + cell_ * 1e-6;
        lx = std::max(lx, cx0 - m);
        ly = std::max(ly, cy0 - m);
        hx = std::min(hx, cx0 + cell_ + m);
        hy = std::min(hy, cy0 + cell_ + m);
        float* box = &content_[ci * 4];
        // Rounded to floats outward: the margin exceeds a float's rounding
        constexpr double kFloatTop = 1e38;
        constexpr float kInfF = std::numeric_limits<float>::infinity();
        auto below = [&](double v) {
            if (v > kFloatTop)
                return std::numeric_limits<float>::max();
            if (!(v > -kFloatTop))
                return -kInfF;
            return static_cast<float>(v - (std::abs(v) * 1e-6 + 1e-3));
        };
        auto above = [&](double v) {
            if (v < -kFloatTop)
                return -std::numeric_limits<float>::max();
            if (!(v < kFloatTop))
                return kInfF;
            return static_cast<float>(v + (std::abs(v) * 1e-6 + 1e-3));
        };
        box[0] = below(lx);
        box[1] = below(ly);
        box[2] = above(hx);
        box[3] = above(hy);
    }
    fillCells(spikeStart_, spikeEntries_, nx, static_cast<size_t>(ny_), spikes_.size(),
              [&](size_t i) { return l.boxOf(spikeBoxes[i].lo, spikeBoxes[i].hi); });
    mapOccupied();
}

void SegmentGridIndex::mapOccupied() {
    const size_t nx = static_cast<size_t>(nx_), ny = static_cast<size_t>(ny_);
    auto occupied = [&](size_t c, size_t r) {
        const size_t k = r * nx + c;
        return start_[k] != start_[k + 1];
    };

    // Spans of the occupied cells of each row and column (first > last: none)
    rowSpan_.assign(2 * ny, 0);
    colSpan_.assign(2 * nx, 0);
    for (size_t r = 0; r < ny; ++r) {
        rowSpan_[2 * r] = nx_;
        rowSpan_[2 * r + 1] = -1;
    }
    for (size_t c = 0; c < nx; ++c) {
        colSpan_[2 * c] = ny_;
        colSpan_[2 * c + 1] = -1;
    }
    for (size_t r = 0; r < ny; ++r)
        for (size_t c = 0; c < nx; ++c)
            if (occupied(c, r)) {
                const auto ci = static_cast<int32_t>(c), ri = static_cast<int32_t>(r);
                rowSpan_[2 * r] = std::min(rowSpan_[2 * r], ci);
                rowSpan_[2 * r + 1] = std::max(rowSpan_[2 * r + 1], ci);
                colSpan_[2 * c] = std::min(colSpan_[2 * c], ri);
                colSpan_[2 * c + 1] = std::max(colSpan_[2 * c + 1], ri);
            }

    // Chessboard distance of each cell to the nearest occupied one, capped:
    // a forward pass from the cells above and to the left, a backward pass
    // from those below and to the right
    empty_.assign(nx * ny, 255u);
    auto relax = [&](size_t k, size_t c, size_t r, int dc, int dr) {
        const int64_t cc = static_cast<int64_t>(c) + dc, rr = static_cast<int64_t>(r) + dr;
        if (cc < 0 || rr < 0 || cc >= nx_ || rr >= ny_)
            return;
        const uint8_t v = empty_[static_cast<size_t>(rr) * nx + static_cast<size_t>(cc)];
        if (v < 255u && v + 1u < empty_[k])
            empty_[k] = static_cast<uint8_t>(v + 1u);
    };
    for (size_t r = 0; r < ny; ++r)
        for (size_t c = 0; c < nx; ++c) {
            const size_t k = r * nx + c;
            if (occupied(c, r)) {
                empty_[k] = 0u;
                continue;
            }
            relax(k, c, r, -1, 0);
            relax(k, c, r, -1, -1);
            relax(k, c, r, 0, -1);
            relax(k, c, r, 1, -1);
        }
    for (size_t r = ny; r-- > 0;)
        for (size_t c = nx; c-- > 0;) {
            const size_t k = r * nx + c;
            relax(k, c, r, 1, 0);
            relax(k, c, r, 1, 1);
            relax(k, c, r, 0, 1);
            relax(k, c, r, -1, 1);
        }
}

SegmentGridIndex::Stats SegmentGridIndex::stats() const {
    Stats st;
    st.cell = cell_;
    st.cells = static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_);
    st.entries = entries_.size();
    st.spikes = spikes_.size();
    st.spikeEntries = spikeEntries_.size();
    st.loose = loose_.size();
    st.groups = memberStart_.empty() ? 0u : memberStart_.size() - 1;
    st.grouped = members_.size();
    return st;
}

}  // namespace gluvane
