// SegmentGridSearch: the search index over the queries' region and the
// outward query that reproduces the layout grid's 3 x 3 scan.
#include "Gluvane/model/SegmentGrid.h"
#include "Gluvane/model/SegmentGridScan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace gluvane {

using namespace gridscan;

// The search index and the outward query ------------------------------------
//
// The layout grid's answer for p is a fold over the visits of its 3 x 3 scan
// (foldVisit), in the order: layout cells row by row, each cell's segments
// in ascending order, a segment once per scanned cell that its box touches.
// Two results of the fold depend on that order:
//  - the best candidate, through the tie tolerance: a visit wins only when
//    it is lower by more than tol, or when it is a wedge candidate within
//    tol of a best outside its wedge;
//  - the two smallest in-wedge distances A and B of the inner smoothing,
//    which keep the earlier visit among equal values.
// The outward query gathers every visit that can matter, gives each its
// place in that order (its segment and the layout cells of the block that
// its box touches, as a 9-bit mask), and folds them in that order.
//
// Which visits can matter. Let m be the smallest visit distance (squared,
// shaped) and W > 0 with no visit in (m + W, m + 2W] and the starting value
// reach^2 not in it either, W >= 1e-7 (m + 1). Then the fold over all visits
// and the fold over only the visits <= m + W (the near set) end in the same
// state: (1) a near visit that comes while the best is above m + 2W wins by
// the first rule, since the gap exceeds tol there; so the first near visit
// wins in both folds, and while no near visit has won, the best is the
// starting value or a visit above m + 2W. (2) Once a near visit has won,
// the best stays a near visit's value, and a visit above m + 2W cannot win
// against it by either rule. (3) Before the first near visit, visits above
// m + 2W may win in the full fold but not in the near fold; the first near
// visit then overwrites every field of the state in both. A and B are the
// first two entries of the in-wedge visits stably sorted by distance; they
// are kept as the two smallest (distance, mask bit, segment) keys, so the
// visit order decides exactly the ties among equal distances.
//
// Finding them. The true distance of a segment is at least the distance to
// its box. Its shaped distance can be lower only beyond a sharp end, inside
// its wedge (the line distance, for a point within capBlendEnd of the end):
// there the line distance is at least the true distance times the cosine
// of half the turn. So an end whose half-turn cosine is at least kGentle
// keeps the shaped distance above kGentle times the true distance, and
// every sharper end (and every segment too short to have a direction of its
// own) is listed as a spike: the region beyond it, within the wedge, where
// the line distance is below the spike's width. A spike is looked up in the
// point's own cell only, so the rings outward may bound every segment by
// min(kGentle * box distance, spike width). The search stops once that
// bound exceeds m (1 + 1e-5) + 1e-5, which leaves room for the gap above;
// the buffer of the lowest visits holds what the fold needs. A segment
// whose coordinates are so large that the rounding of its computed
// distances exceeds kLooseRounding obeys no such bound: it is loose, and
// every query visits it. The bounds allow for the rounding of the others.
//
// B beyond the searched distance matters only when it is a neighbour of A
// (the smoothing needs adjacent segments), and a neighbour can be an
// in-wedge visit only where p lies on their shared bisector; the query then
// checks A's neighbours directly.
//
// Not settled from near visits, and answered by the literal scan replayed
// over every segment (exact, and slow): a near set or a gap that the buffer
// cannot hold, and, with the inner smoothing on, a best in its wedge that
// is the only near in-wedge visit while a neighbouring segment holds p in
// its wedge too (p on their bisector), where B may be a far visit.

namespace {

// Cosine of half the turn above which an end needs no spike: shaped
// distances stay above this share of the true distance.
constexpr double kGentle = 0.99;
// Lowest visits kept by one query.
constexpr int kKeep = 16;
// Target of segments per occupied index cell, and most halvings of the
// index cell below the reach.
constexpr double kTargetList = 8.0;
constexpr int kMaxHalvings = 6;
// A list at least this long is first searched for its nearest box, which
// is visited ahead of the others to lower the threshold early.
constexpr uint32_t kSeedList = 16;
// Most rounding of a listed segment's computed distances, pixels; the
// bounds of the search allow for it.
constexpr double kLooseRounding = 1e-4;

// A visit kept by the query, with its layout mask.
struct Kept {
    Visit v;
    int32_t seg;
    uint32_t mask;
};

// An in-wedge visit's place: distance, then position in the scan.
struct WedgeKey {
    double D2 = 1e18;
    int32_t rank = 0;
    int32_t seg = -1;
};
inline bool keyLess(const WedgeKey& a, const WedgeKey& b) {
    if (a.D2 != b.D2)
        return a.D2 < b.D2;
    if (a.rank != b.rank)
        return a.rank < b.rank;
    return a.seg < b.seg;
}

// The layout cells of the block around (cx, cy) that segment k's box
// touches: bit (row - cy + 1) * 3 + (col - cx + 1).
inline uint32_t layoutMask(const Layout& layout, const Polyline& pl, int32_t k, int32_t cx,
                           int32_t cy) {
    const CellBox b = layout.boxOf(pl, static_cast<size_t>(k));
    uint32_t mask = 0;
    for (int32_t dr = -1; dr <= 1; ++dr) {
        const int32_t r = cy + dr;
        if (r < 0 || r >= layout.ny || r < b.r0 || r > b.r1)
            continue;
        for (int32_t dc = -1; dc <= 1; ++dc) {
            const int32_t c = cx + dc;
            if (c < 0 || c >= layout.nx || c < b.c0 || c > b.c1)
                continue;
            mask |= 1u << static_cast<uint32_t>((dr + 1) * 3 + (dc + 1));
        }
    }
    return mask;
}

// The lowest set bits of a mask.
inline int32_t lowBit(uint32_t m) {
    int32_t i = 0;
    while (((m >> i) & 1u) == 0u)
        ++i;
    return i;
}

// Axis-aligned box of a convex polygon clipped by dot(n, q) <= c.
struct ClipPoly {
    Vec2 p[8];
    int n = 0;
};
inline ClipPoly clipBy(const ClipPoly& in, Vec2 nrm, double c) {
    ClipPoly out;
    for (int i = 0; i < in.n; ++i) {
        const Vec2 a = in.p[i], b = in.p[(i + 1) % in.n];
        const double fa = dot(nrm, a) - c, fb = dot(nrm, b) - c;
        if (fa <= 0.0 && out.n < 8)
            out.p[out.n++] = a;
        if (((fa < 0.0 && fb > 0.0) || (fa > 0.0 && fb < 0.0)) && out.n < 8)
            out.p[out.n++] = a + (b - a) * (fa / (fa - fb));
    }
    return out;
}

}  // namespace

// Whether point q lies in spike sp (with the slack built into it) no farther
// across than `across`.
inline bool SegmentGrid::inSpike(const Spike& sp, Vec2 q, double across) {
    const Vec2 rel = q - sp.end;
    const double b = std::abs(cross(sp.out, rel));
    if (b > sp.across || b > across)
        return false;
    const double a = dot(sp.out, rel);
    if (a < -sp.back || a > sp.along)
        return false;
    // Within the segment's wedge: the very test of its visit, so that a point
    // outside it gets the true distance from the visit
    return dot(sp.joinIn, q - sp.p0) >= 0.0 && dot(sp.joinOut, q - sp.p1) <= 0.0;
}

// Search index ---------------------------------------------------------------

void SegmentGrid::buildIndex(Vec2 lo, Vec2 hi) {
    queryLo_ = lo;
    queryHi_ = hi;
    const Polyline& pl = *line_;
    const size_t nseg = segmentCount(pl);

    // How far a segment can matter to a query: as a plain segment, up to the
    // spike width over kGentle; by a spike, up to its length and width
    const double width = reach_ * (1.0 + 1e-6) + 1e-6 + 1.0;
    const double cap = std::max(corners_.capBlendStart, corners_.capBlendEnd);
    const double spikeLen = std::isfinite(cap) ? cap * (1.0 + 1e-6) + 1.0 : 1e300;
    const double out =
        std::max(width / kGentle, std::sqrt(spikeLen * spikeLen + width * width)) + 2.0;
    ixReachOut_ = out;
    const Vec2 top = pl.bboxMax + Vec2{reach_, reach_};
    const Vec2 wlo{std::max(lo.x - out, origin_.x), std::max(lo.y - out, origin_.y)};
    const Vec2 whi{std::min(hi.x + out, top.x), std::min(hi.y + out, top.y)};
    // Every segment is listed when the window is the whole layout window
    ixWhole_ = wlo.x == origin_.x && wlo.y == origin_.y && whi.x == top.x && whi.y == top.y;
    if (!(wlo.x <= whi.x && wlo.y <= whi.y) || !std::isfinite(wlo.x) || !std::isfinite(wlo.y) ||
        !std::isfinite(whi.x) || !std::isfinite(whi.y))
        return;
    auto touches = [&](Vec2 a, Vec2 b) {
        return std::max(a.x, b.x) >= wlo.x && std::min(a.x, b.x) <= whi.x &&
               std::max(a.y, b.y) >= wlo.y && std::min(a.y, b.y) <= whi.y;
    };

    struct Box {
        Vec2 lo, hi;
    };
    std::vector<Box> spikeBoxes;

    // Segments far from the origin in units of the distances asked: their
    // computed distances may lie anywhere within the rounding of their
    // coordinates, so no bound holds for them. They are loose: every query
    // visits them. The others are listed by their boxes.
    auto rounding = [&](size_t i) {
        const Vec2 a = pl.points[i].pos, b = pl.points[i + 1].pos;
        return 1e-13 * std::max({std::abs(a.x), std::abs(a.y), std::abs(b.x), std::abs(b.y)});
    };
    auto listed = [&](size_t i) {
        return rounding(i) <= kLooseRounding && touches(pl.points[i].pos, pl.points[i + 1].pos);
    };
    for (size_t i = 0; i < nseg; ++i) {
        const double r = rounding(i);
        if (!(r <= kLooseRounding)) {
            const Vec2 a = pl.points[i].pos, b = pl.points[i + 1].pos;
            const Vec2 grow{r, r};
            const Vec2 blo{std::min(a.x, b.x), std::min(a.y, b.y)};
            const Vec2 bhi{std::max(a.x, b.x), std::max(a.y, b.y)};
            if (!std::isfinite(r) || touches(blo - grow, bhi + grow))
                loose_.push_back(static_cast<int32_t>(i));
        }
    }

    // Spikes: sharp ends, and segments too short for a direction of their
    // own, whose region reaches into the window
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
            const double l0 = len(sg.joinIn), l1 = len(sg.joinOut);
            poly = clipBy(poly, -sg.joinIn, -dot(sg.joinIn, P0) + 2.0 * l0);
            poly = clipBy(poly, sg.joinOut, dot(sg.joinOut, P1) + 2.0 * l1);
            if (poly.n == 0)
                continue;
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

    // Cell side: from the reach down, halved while the occupied cells hold
    // more than a few segments each, within the cell and entry limits
    const Vec2 extent = whi - wlo;
    auto cellsAt = [&](double c) { return axisCells(extent.x, c) * axisCells(extent.y, c); };
    // Whether the segment entries, and the spike entries, each stay
    // within the entry limit
    auto entriesFit = [&](double c) {
        const Layout l{wlo, c, static_cast<int32_t>(axisCells(extent.x, c)),
                       static_cast<int32_t>(axisCells(extent.y, c))};
        int64_t plain = 0, spiked = 0;
        for (size_t i = 0; i < nseg && plain <= kMaxEntries; ++i)
            if (listed(i))
                plain += l.boxOf(pl, i).count();
        for (size_t i = 0; i < spikeBoxes.size() && spiked <= kMaxEntries; ++i)
            spiked += l.boxOf(spikeBoxes[i].lo, spikeBoxes[i].hi).count();
        return plain <= kMaxEntries && spiked <= kMaxEntries;
    };
    double cell = reach_;
    while (cellsAt(cell) > kMaxCells || !entriesFit(cell))
        cell *= 2.0;
    {
        // Mean list length of the occupied cells at this side
        const int64_t n = cellsAt(cell);
        std::vector<uint8_t> used(static_cast<size_t>(n), 0u);
        const Layout l{wlo, cell, static_cast<int32_t>(axisCells(extent.x, cell)),
                       static_cast<int32_t>(axisCells(extent.y, cell))};
        int64_t total = 0, occupied = 0;
        for (size_t i = 0; i < nseg; ++i) {
            if (!listed(i))
                continue;
            const CellBox b = l.boxOf(pl, i);
            total += b.count();
            for (int32_t r = b.r0; r <= b.r1; ++r)
                for (int32_t c = b.c0; c <= b.c1; ++c) {
                    uint8_t& u = used[static_cast<size_t>(r) * static_cast<size_t>(l.nx) +
                                      static_cast<size_t>(c)];
                    occupied += u == 0u ? 1 : 0;
                    u = 1u;
                }
        }
        double mean =
            occupied > 0 ? static_cast<double>(total) / static_cast<double>(occupied) : 0.0;
        for (int h = 0; h < kMaxHalvings && mean > kTargetList; ++h) {
            const double half = cell * 0.5;
            if (cellsAt(half) > kMaxCells || !entriesFit(half))
                break;
            cell = half;
            mean *= 0.5;
        }
    }
    ixOrigin_ = wlo;
    ixCell_ = cell;
    ixNx_ = static_cast<int32_t>(axisCells(extent.x, cell));
    ixNy_ = static_cast<int32_t>(axisCells(extent.y, cell));
    // Cell borders far from the origin in units of the cell lose the
    // precision that the rings' bound needs: the query then scans literally
    ixSlack_ = 1e-12 * (std::abs(ixOrigin_.x) + std::abs(ixOrigin_.y) +
                        ixCell_ * static_cast<double>(ixNx_ + ixNy_)) +
               1e-9;
    if (!(ixSlack_ < 1e-3 * ixCell_)) {
        ixNx_ = ixNy_ = 0;
        spikes_.clear();
        spikes_.shrink_to_fit();
        return;
    }
    const Layout l{ixOrigin_, ixCell_, ixNx_, ixNy_};
    const size_t nx = static_cast<size_t>(ixNx_);
    const size_t ncell = static_cast<size_t>(ixNx_) * static_cast<size_t>(ixNy_);

    // Plain lists of the listed segments, then lists of the spikes
    fillCells(ixStart_, ixEntries_, nx, static_cast<size_t>(ixNy_), nseg,
              [&](size_t i) { return listed(i) ? l.boxOf(pl, i) : kNoCells; });
    // Each cell's content: the part of its listed segments' boxes within it
    ixContent_.assign(ncell * 4, 0.0f);
    for (size_t ci = 0; ci < ncell; ++ci) {
        if (ixStart_[ci] == ixStart_[ci + 1])
            continue;
        const double cx0 = ixOrigin_.x + static_cast<double>(ci % nx) * ixCell_;
        const double cy0 = ixOrigin_.y + static_cast<double>(ci / nx) * ixCell_;
        double lx = std::numeric_limits<double>::infinity(), ly = lx, hx = -lx, hy = -lx;
        for (uint32_t i = ixStart_[ci]; i < ixStart_[ci + 1]; ++i) {
            const size_t k = static_cast<size_t>(ixEntries_[i]);
            const Vec2 a = pl.points[k].pos, b = pl.points[k + 1].pos;
            lx = std::min(lx, std::min(a.x, b.x));
            ly = std::min(ly, std::min(a.y, b.y));
            hx = std::max(hx, std::max(a.x, b.x));
            hy = std::max(hy, std::max(a.y, b.y));
        }
        // Within the cell, with a margin for the cell's own rounding
        const double m = ixSlack_ + ixCell_ * 1e-6;
        lx = std::max(lx, cx0 - m);
        ly = std::max(ly, cy0 - m);
        hx = std::min(hx, cx0 + ixCell_ + m);
        hy = std::min(hy, cy0 + ixCell_ + m);
        float* box = &ixContent_[ci * 4];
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
    fillCells(spikeStart_, spikeEntries_, nx, static_cast<size_t>(ixNy_), spikes_.size(),
              [&](size_t i) { return l.boxOf(spikeBoxes[i].lo, spikeBoxes[i].hi); });
}

SegmentGrid::IndexStats SegmentGrid::indexStats() const {
    IndexStats st;
    st.cell = ixCell_;
    st.cells = static_cast<std::size_t>(ixNx_) * static_cast<std::size_t>(ixNy_);
    st.entries = ixEntries_.size();
    st.spikes = spikes_.size();
    st.spikeEntries = spikeEntries_.size();
    st.loose = loose_.size();
    return st;
}

// Outward query --------------------------------------------------------------

Sample SegmentGrid::sampleOutward(double x, double y) const {
    if (!inWindow(x, y))
        return Sample{};
    if (!(x >= queryLo_.x && y >= queryLo_.y && x <= queryHi_.x && y <= queryHi_.y) || ixNx_ == 0)
        return sampleLiteral(x, y);
    const Polyline& pl = *line_;
    const Vec2 p{x, y};
    const Layout layout{origin_, cell_, nx_, ny_};
    const int32_t cxr = clampedCell((x - origin_.x) / cell_, nx_ - 1);
    const int32_t cyr = clampedCell((y - origin_.y) / cell_, ny_ - 1);
    const double R2 = reach_ * reach_;
    const double width = reach_ * (1.0 + 1e-6) + 1e-6 + 1.0;
    const double winner = reach_ * (1.0 + 1e-6) + 1e-6;
    const bool smoothing = corners_.innerRadius > 1e-6;

    // The lowest visits, the two smallest in-wedge keys, and the distance
    // below which every visit is known
    Kept kept[kKeep];
    int nKept = 0;
    double dropped = std::numeric_limits<double>::infinity();
    WedgeKey keyA, keyB;
    double thr = winner * winner;

    auto addKey = [&](const WedgeKey& key) {
        if ((key.seg == keyA.seg && key.rank == keyA.rank) ||
            (key.seg == keyB.seg && key.rank == keyB.rank))
            return;
        if (keyLess(key, keyA)) {
            keyB = keyA;
            keyA = key;
        } else if (keyLess(key, keyB)) {
            keyB = key;
        }
    };
    auto consider = [&](int32_t k) {
        const Visit v = visitSegment(pl, corners_, k, p);
        if (!(v.D2 < thr))
            return;
        for (int i = 0; i < nKept; ++i)
            if (kept[i].seg == k)
                return;
        const uint32_t mask = layoutMask(layout, pl, k, cxr, cyr);
        if (mask == 0u)
            return;
        // Into the sorted buffer
        int at = nKept;
        if (nKept == kKeep) {
            if (!(v.D2 < kept[kKeep - 1].v.D2)) {
                dropped = std::min(dropped, v.D2);
                at = -1;
            } else {
                dropped = std::min(dropped, kept[kKeep - 1].v.D2);
                at = kKeep - 1;
            }
        } else {
            ++nKept;
        }
        if (at >= 0) {
            while (at > 0 && kept[at - 1].v.D2 > v.D2) {
                kept[at] = kept[at - 1];
                --at;
            }
            kept[at] = Kept{v, k, mask};
            thr = std::min(thr, kept[0].v.D2 * (1.0 + 1e-5) + 1e-5);
        }
        if (smoothing && v.wedge) {
            const int32_t first = lowBit(mask);
            addKey(WedgeKey{v.D2, first, k});
            const uint32_t rest = mask & ~(1u << static_cast<uint32_t>(first));
            if (rest != 0u)
                addKey(WedgeKey{v.D2, lowBit(rest), k});
        }
    };

    // Loose segments first
    for (int32_t k : loose_)
        consider(k);
    const int32_t fx = clampedCell((x - ixOrigin_.x) / ixCell_, ixNx_ - 1);
    const int32_t fy = clampedCell((y - ixOrigin_.y) / ixCell_, ixNy_ - 1);
    const size_t nx = static_cast<size_t>(ixNx_);

    // Rings of cells outward; a segment is skipped when its box lies too far
    // for it to come below the threshold
    const double slack = ixSlack_;
    const double pointSlack = 1e-12 * (std::abs(x) + std::abs(y)) + 2.0 * kLooseRounding;
    const double outside = ixWhole_ ? std::numeric_limits<double>::infinity()
                                    : ixReachOut_ * (1.0 - 1e-9) -
                                          1e-9 * (std::abs(queryLo_.x) + std::abs(queryLo_.y) +
                                                  std::abs(queryHi_.x) + std::abs(queryHi_.y));
    // A box at a distance of at least `skip` holds no segment below the
    // threshold: kGentle * distance (less the rounding) is then at least
    // sqrt(thr)
    double skip2 = 0.0;
    auto setSkip = [&]() {
        const double skip = (std::sqrt(thr) / kGentle + pointSlack) / (1.0 - 1e-9);
        skip2 = skip * skip * (1.0 + 1e-12);
    };
    setSkip();
    auto boxDist2 = [&](double lx, double ly, double hx, double hy) {
        const double dx = std::max({lx - x, x - hx, 0.0});
        const double dy = std::max({ly - y, y - hy, 0.0});
        return dx * dx + dy * dy;
    };
    auto scanList = [&](int32_t c, int32_t r) {
        const size_t cell = static_cast<size_t>(r) * nx + static_cast<size_t>(c);
        if (ixStart_[cell] == ixStart_[cell + 1])
            return;
        const float* box = &ixContent_[cell * 4];
        if (boxDist2(box[0], box[1], box[2], box[3]) >= skip2)
            return;
        for (uint32_t i = ixStart_[cell]; i < ixStart_[cell + 1]; ++i) {
            const int32_t k = ixEntries_[i];
            const Vec2 a = pl.points[static_cast<size_t>(k)].pos;
            const Vec2 b = pl.points[static_cast<size_t>(k) + 1].pos;
            if (boxDist2(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                         std::max(a.y, b.y)) >= skip2)
                continue;
            const double before = thr;
            consider(k);
            if (thr != before)
                setSkip();
        }
    };
    // In a long list, the segment of the nearest box first
    auto seedList = [&](int32_t c, int32_t r) {
        const size_t cell = static_cast<size_t>(r) * nx + static_cast<size_t>(c);
        if (ixStart_[cell + 1] - ixStart_[cell] < kSeedList)
            return;
        double nearest = std::numeric_limits<double>::infinity();
        int32_t seed = -1;
        for (uint32_t i = ixStart_[cell]; i < ixStart_[cell + 1]; ++i) {
            const int32_t k = ixEntries_[i];
            const Vec2 a = pl.points[static_cast<size_t>(k)].pos;
            const Vec2 b = pl.points[static_cast<size_t>(k) + 1].pos;
            const double dx = std::max({std::min(a.x, b.x) - x, x - std::max(a.x, b.x), 0.0});
            const double dy = std::max({std::min(a.y, b.y) - y, y - std::max(a.y, b.y), 0.0});
            const double d2 = dx * dx + dy * dy;
            if (d2 < nearest) {
                nearest = d2;
                seed = k;
            }
        }
        if (seed >= 0) {
            consider(seed);
            setSkip();
        }
    };
    // The spikes of the point's own cell, right after that cell: a spike's
    // line distance is at least its distance across, so most fail against
    // the threshold
    auto scanSpikes = [&]() {
        const size_t c = static_cast<size_t>(fy) * nx + static_cast<size_t>(fx);
        const double across = std::sqrt(thr) + 2.0 * kLooseRounding;
        for (uint32_t i = spikeStart_[c]; i < spikeStart_[c + 1]; ++i) {
            const Spike& sp = spikes_[static_cast<size_t>(spikeEntries_[i])];
            if (inSpike(sp, p, across))
                consider(sp.seg);
        }
        setSkip();
    };
    for (int32_t r = 0;; ++r) {
        const int32_t c0 = fx - r, c1 = fx + r, r0 = fy - r, r1 = fy + r;
        if (r == 0) {
            seedList(fx, fy);
            scanList(fx, fy);
            scanSpikes();
        } else {
            for (int32_t c = std::max(c0, 0); c <= std::min(c1, ixNx_ - 1); ++c) {
                if (r0 >= 0)
                    scanList(c, r0);
                if (r1 < ixNy_)
                    scanList(c, r1);
            }
            for (int32_t rr = std::max(r0 + 1, 0); rr <= std::min(r1 - 1, ixNy_ - 1); ++rr) {
                if (c0 >= 0)
                    scanList(c0, rr);
                if (c1 < ixNx_)
                    scanList(c1, rr);
            }
        }
        // Distance beyond which lie all segments not yet met: those listed
        // in cells outside the block, and those not listed at all
        double rho = std::numeric_limits<double>::infinity();
        if (c0 > 0)
            rho = std::min(rho, x - (ixOrigin_.x + c0 * ixCell_));
        if (c1 < ixNx_ - 1)
            rho = std::min(rho, (ixOrigin_.x + (c1 + 1) * ixCell_) - x);
        if (r0 > 0)
            rho = std::min(rho, y - (ixOrigin_.y + r0 * ixCell_));
        if (r1 < ixNy_ - 1)
            rho = std::min(rho, (ixOrigin_.y + (r1 + 1) * ixCell_) - y);
        rho = std::min(rho * (1.0 - 1e-9) - slack - 2.0 * kLooseRounding, outside);
        const double lb = std::min(kGentle * rho, width);
        const bool all = c0 <= 0 && r0 <= 0 && c1 >= ixNx_ - 1 && r1 >= ixNy_ - 1;
        if (all || (lb > 0.0 && lb * lb > thr))
            break;
    }

    // Nothing within reach
    if (nKept == 0)
        return Sample{};
    const double m = kept[0].v.D2;
    if (!(m < R2 * (1.0 + 1e-8) + 1e-8))
        return Sample{};

    // The gap above the near set
    const double known = std::min(thr, dropped);
    double W = 1e-7 * (m + 1.0);
    bool gap = false;
    while (m + 2.0 * W < known) {
        bool empty = !(R2 > m + W && R2 <= m + 2.0 * W);
        for (int i = 0; i < nKept && empty; ++i)
            empty = !(kept[i].v.D2 > m + W && kept[i].v.D2 <= m + 2.0 * W);
        if (empty) {
            gap = true;
            break;
        }
        W *= 2.0;
    }
    if (!gap)
        return replayAll(x, y);

    // The near set in the scan's order: cells of the block in order, each
    // cell's segments ascending
    int order[kKeep];
    int nNear = 0;
    for (int i = 0; i < nKept; ++i) {
        if (!(kept[i].v.D2 <= m + W))
            continue;
        int at = nNear++;
        while (at > 0 && kept[order[at - 1]].seg > kept[i].seg) {
            order[at] = order[at - 1];
            --at;
        }
        order[at] = i;
    }
    Scan scan;
    scan.best = R2;
    for (uint32_t q = 0; q < 9; ++q)
        for (int j = 0; j < nNear; ++j) {
            const Kept& kp = kept[order[j]];
            if ((kp.mask >> q) & 1u)
                foldVisit(scan, kp.v, kp.seg);
        }
    if (scan.bestK < 0)
        return Sample{};

    // The inner smoothing's two smallest in-wedge visits
    scan.minA = scan.minB = 1e18;
    scan.idxA = scan.idxB = -1;
    if (smoothing && scan.bestWedge) {
        scan.minA = keyA.D2;
        scan.idxA = keyA.seg;
        if (keyB.seg >= 0 && keyB.D2 < thr) {
            scan.minB = keyB.D2;
            scan.idxB = keyB.seg;
        } else {
            // B lies beyond what was searched: it matters only when it can
            // be a neighbour of A, which needs p in the neighbour's wedge
            const int32_t nseg = static_cast<int32_t>(segmentCount(pl));
            const int32_t a = keyA.seg;
            int32_t nb[4] = {a - 1, a + 1, -1, -1};
            if (pl.closed && nseg >= 2) {
                nb[2] = a == 0 ? nseg - 1 : -1;
                nb[3] = a == nseg - 1 ? 0 : -1;
            }
            for (int32_t j : nb) {
                if (j < 0 || j >= nseg)
                    continue;
                if (visitSegment(pl, corners_, j, p).wedge &&
                    layoutMask(layout, pl, j, cxr, cyr) != 0u)
                    return replayAll(x, y);
            }
        }
    }
    return finishScan(pl, corners_, scan, p);
}

}  // namespace gluvane
