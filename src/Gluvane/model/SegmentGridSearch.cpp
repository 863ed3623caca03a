// SegmentGridSearch: the outward query that reproduces the layout grid's
// 3 x 3 scan from the search index (built in SegmentGridIndex.cpp).
#include "Gluvane/model/SegmentGridIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gluvane {

using namespace gridscan;
using namespace gridindex;

// The outward query ------------------------------------------------------------
//
// The layout grid's answer for p is a fold over the visits of its 3 x 3 scan
// (foldVisit), in the order: layout cells row by row, each cell's segments
// in ascending order, a segment once per scanned cell that its box touches.
// Two results of the fold depend on that order:
//  - the best candidate, through the tie tolerance tol = (D2 + best + 1)
//    1e-9: a visit wins only when it is lower by more than tol, or when it
//    is a wedge candidate within tol of a best outside its wedge;
//  - the two smallest in-wedge distances A and B of the inner smoothing,
//    which keep the earlier visit among equal values.
// The outward query gathers every visit that can matter, gives each its
// place in that order (its segment and the layout cells of the block that
// its box touches, as a 9-bit mask), and folds them in that order.
//
// Groups. Segments with the same end points and join vectors, bit for bit,
// give the same visit (distance, wedge flag, parameter, side) at every
// point, and their boxes touch the same layout cells. The index holds such
// a group once, by its first member (its head), with its members in
// ascending order; a group counts as one kept visit. A reversed copy has
// other join vectors and rounds its distances otherwise (t against 1 - t,
// the cross product from the other end): it is a group of its own. In the
// fold, a group's visit stands at each of its members in each cell of its
// mask, between the visits of other segments. A visit that does not win
// leaves the state as it was, and a visit equal to the best cannot win
// against it; so once a group's visit has met the current best, won or
// lost, its further members change nothing until another visit wins. The
// fold takes, cell by cell, the lowest next member among the groups not yet
// tried against the current best (a binary search in each member list),
// and forgets what was tried whenever a visit wins: it folds at most (wins
// + 1) x (near groups) visits, however many members the groups have. A and
// B need no fold: they are the two smallest (distance, cell, segment) keys
// of the in-wedge visits, and a group's first two visits are its first two
// members in its first cell (a lone segment's, itself in its first two
// cells).
//
// Which visits can matter. Let m be the smallest visit distance (squared,
// shaped), L >= m, and G = 1e-8 (L + 1) with no visit in (L, L + G) and the
// starting value reach^2 not in it either. For a visit f >= L + G and any
// b <= L, f - b exceeds tol(f, b) = (f + b + 1) 1e-9 about fivefold. Then
// the fold over all visits and the fold over only the visits <= L (the near
// set) choose the same best: (1) a near visit that comes while the best is
// reach^2 or a visit >= L + G wins by the first rule in both folds and sets
// every field of the best; (2) once a near visit has won, the best stays a
// near visit's value, and a visit >= L + G cannot win against it by either
// rule; (3) with reach^2 <= L, no visit >= L + G wins against the starting
// value either. The query takes the least such L among the kept visits, as
// far as every visit below L + G is known. Each step needs the tolerance
// finite: with an infinite reach^2, (1) fails (inf - inf is no number, and
// only a wedge visit beats an infinite best), and with a best near the top
// of the doubles, so does (2) beside a finite visit whose sum with the best
// overflows. The index's largest reach, kMaxReach, keeps its square far
// below that. The search starts from every visit that can win against
// reach^2: below it less the tolerance, or in its wedge up to reach^2 plus
// the tolerance, which for a reach below about 3e-5 px is the larger part
// ((reach^2 + 1) 1e-9 against reach^2).
//
// Finding them. The true distance of a segment is at least the distance to
// its box. Its shaped distance can be lower only beyond an end, inside its
// wedge (the line distance, blended into the true distance from
// capBlendStart; the blend is complete from capBlendEnd on when that is not
// below capBlendStart, and never otherwise: its weight then falls below 0,
// which keeps the shaped distance at or above the line distance, so a
// spike has no length limit). There the line distance is at least the true
// distance times the cosine of half the turn at that end. So an end whose
// half-turn cosine is at least kGentle keeps the shaped distance above that
// share of the true distance (each listed head carries the least share of
// its gentle ends, the index the least of all), and every sharper end (and
// every segment too short to have a direction of its own) is listed as a
// spike: the region beyond it, within the wedge, where the line distance is
// below the spike's width. A spike is looked up in the point's own cell
// only, so the rings outward may bound every segment by min(share * box
// distance, spike width), and the segments outside the index's region by
// min(kGentle * distance to the region's cut sides, spike width). The
// search stops once that bound exceeds m (1 + 1e-6) + 1e-6, which leaves
// room for the gap above; the buffer of the lowest visits holds what the
// fold needs. A segment whose coordinates are so large that the rounding of
// its computed distances exceeds kLooseRounding obeys no such bound, and
// its sharp ends are not listed as spikes: it is loose, and every query
// visits it, wherever it lies within a spike's reach (length and width) of
// the index's region, past a cut side too. The bounds allow for the
// rounding of the others.
//
// B beyond the searched distance matters only when it is a neighbour of A
// (the smoothing needs adjacent segments), and a neighbour can be an
// in-wedge visit only where p lies on their shared bisector (or beyond an
// exact reversal); the query then checks A's neighbours directly.
//
// Not settled from the kept visits: more near groups than the buffer holds,
// a gap beyond the distance searched, a point whose rings reach the cut
// sides of the index's region before they settle, and, with the inner
// smoothing on, a best in its wedge with no second in-wedge visit within the
// searched distance while a neighbour of A holds p in its wedge (then B may
// be a visit of any segment of the block, also of one far outside the
// index's region). There the query scans the block literally from the
// layout's lists: the filled layout cells, at the literal scan's own cost,
// or, where filling them would pass the memory limit or the point lies
// beyond the filled blocks, lists of coarser cells of 2^s x 2^s layout
// cells, as fine as their limits allow (for a windowed grid, up to a
// number of cells in proportion to the path's segments). Those hold every
// segment of the block among the others whose boxes come within 2^s layout
// cells of it, and the scan passes over them once per cell of the block.

namespace {

// Lowest visits kept by one query; a group counts once.
constexpr int kKeep = 16;
// A list at least this long is first searched for its nearest box, which
// is visited ahead of the others to lower the threshold early.
constexpr uint32_t kSeedList = 16;
// The gap above the near set, as a share of its top plus one.
constexpr double kGapShare = 1e-8;

// A visit kept by the query, of a lone segment or a group's head, with its
// layout mask.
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

// Sets the settled answer.
inline bool settle(Sample& result, const Sample& answer) {
    result = answer;
    return true;
}

// The lowest set bit of a mask.
inline int32_t lowBit(uint32_t m) {
    int32_t i = 0;
    while (((m >> i) & 1u) == 0u)
        ++i;
    return i;
}

}  // namespace

// Whether point q lies in spike sp (with the slack built into it) no farther
// across than `across`.
inline bool SegmentGridIndex::inSpike(const Spike& sp, Vec2 q, double across) {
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

bool SegmentGridIndex::search(Vec2 p, Sample& result) const {
    const double x = p.x, y = p.y;
    if (!covers(x, y))
        return false;
    const int32_t cxr = clampedCell((x - layout_.origin.x) / layout_.cell, layout_.nx - 1);
    const int32_t cyr = clampedCell((y - layout_.origin.y) / layout_.cell, layout_.ny - 1);
    const Polyline& pl = *line_;
    const Layout& layout = layout_;
    const double R2 = reach_ * reach_;
    const double width = spikeWidth(reach_);
    // A visit wins against the starting best R2 below R2 less the fold's
    // tolerance, or as a wedge visit up to R2 plus it: (R2 + 1) 1e-9 is
    // the larger part of the reach's square below about 3e-5 px
    const double winner = reach_ * (1.0 + 1e-6) + 1e-6;
    const double winner2 = std::max(winner * winner, (R2 + (R2 + 1.0) * 2e-9) * (1.0 + 1e-6));
    const bool smoothing = corners_.innerRadius > 1e-6;
    auto groupOf = [&](int32_t k) {
        return groupOf_.empty() ? -1 : groupOf_[static_cast<size_t>(k)];
    };

    // The lowest visits, the two smallest in-wedge keys, and the distance
    // below which every visit is known
    Kept kept[kKeep];
    int nKept = 0;
    double dropped = std::numeric_limits<double>::infinity();
    WedgeKey keyA, keyB;
    double thr = winner2;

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
    // Visits lone segment or group head k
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
            thr = std::min(thr, kept[0].v.D2 * (1.0 + 1e-6) + 1e-6);
        }
        // Its first two visits in the scan's order
        if (smoothing && v.wedge) {
            const int32_t first = lowBit(mask);
            addKey(WedgeKey{v.D2, first, k});
            const int32_t g = groupOf(k);
            const uint32_t rest = mask & ~(1u << static_cast<uint32_t>(first));
            if (g >= 0)
                addKey(WedgeKey{v.D2, first, members_[memberStart_[static_cast<size_t>(g)] + 1]});
            else if (rest != 0u)
                addKey(WedgeKey{v.D2, lowBit(rest), k});
        }
    };

    // Loose segments first
    for (int32_t k : loose_)
        consider(k);
    const int32_t fx = clampedCell((x - origin_.x) / cell_, nx_ - 1);
    const int32_t fy = clampedCell((y - origin_.y) / cell_, ny_ - 1);
    const size_t nx = static_cast<size_t>(nx_);

    // Rings of cells outward; a segment is skipped when its box lies too far
    // for it to come below the threshold
    const double slack = slack_;
    const double pointSlack = 1e-12 * (std::abs(x) + std::abs(y)) + 2.0 * kLooseRounding;
    // Distance beyond which lie the segments outside the index's region
    double outside = std::numeric_limits<double>::infinity();
    const double toSide[4] = {x - lo_.x, y - lo_.y, hi_.x - x, hi_.y - y};
    for (int s = 0; s < 4; ++s)
        if (cut_[s])
            outside = std::min(outside, toSide[s]);
    outside = outside * (1.0 - 1e-9) -
              1e-9 * (std::abs(lo_.x) + std::abs(lo_.y) + std::abs(hi_.x) + std::abs(hi_.y)) -
              pointSlack;
    // A cell whose content lies at least `skip` away holds no segment below
    // the threshold: its heads' share times the distance (less the rounding)
    // is then at least sqrt(thr); a head of share g is skipped where g times
    // the distance to its box is at least `skipOne`
    double skip2 = 0.0, skipOne2 = 0.0;
    auto setSkip = [&]() {
        const double s = std::sqrt(thr);
        const double skip = (s / gentle_ + pointSlack) / (1.0 - 1e-9);
        const double skipOne = (s + pointSlack) / (1.0 - 1e-9);
        skip2 = skip * skip * (1.0 + 1e-12);
        skipOne2 = skipOne * skipOne * (1.0 + 1e-12);
    };
    setSkip();
    auto boxDist2 = [&](double lx, double ly, double hx, double hy) {
        const double dx = std::max({lx - x, x - hx, 0.0});
        const double dy = std::max({ly - y, y - hy, 0.0});
        return dx * dx + dy * dy;
    };
    // A cell's list; in a long one, the head of the nearest box first, to
    // lower the threshold early
    auto scanList = [&](int32_t c, int32_t r) {
        const size_t cell = static_cast<size_t>(r) * nx + static_cast<size_t>(c);
        const uint32_t from = start_[cell], to = start_[cell + 1];
        if (from == to)
            return;
        const float* box = &content_[cell * 4];
        if (boxDist2(box[0], box[1], box[2], box[3]) >= skip2)
            return;
        auto headBox2 = [&](int32_t k) {
            const Vec2 a = pl.points[static_cast<size_t>(k)].pos;
            const Vec2 b = pl.points[static_cast<size_t>(k) + 1].pos;
            return boxDist2(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                            std::max(a.y, b.y));
        };
        auto visit = [&](int32_t k) {
            const double before = thr;
            consider(k);
            if (thr != before)
                setSkip();
        };
        if (to - from >= kSeedList) {
            double nearest = std::numeric_limits<double>::infinity();
            int32_t seed = -1;
            for (uint32_t i = from; i < to; ++i) {
                const double d2 = headBox2(entries_[i]);
                if (d2 < nearest) {
                    nearest = d2;
                    seed = entries_[i];
                }
            }
            visit(seed);
        }
        for (uint32_t i = from; i < to; ++i) {
            const int32_t k = entries_[i];
            if (headBox2(k) * static_cast<double>(gentle2_[static_cast<size_t>(k)]) < skipOne2)
                visit(k);
        }
    };
    // The cells lo..hi of a ring's side, from the one nearest `at` outward
    auto scanSide = [&](int32_t lo, int32_t hi, int32_t at, auto&& cellAt) {
        if (lo > hi)
            return;
        const int32_t mid = std::clamp(at, lo, hi);
        cellAt(mid);
        for (int32_t d = 1; mid - d >= lo || mid + d <= hi; ++d) {
            if (mid + d <= hi)
                cellAt(mid + d);
            if (mid - d >= lo)
                cellAt(mid - d);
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
    bool settled = false;
    for (int32_t r = 0;;) {
        const int32_t c0 = fx - r, c1 = fx + r, r0 = fy - r, r1 = fy + r;
        if (r == 0) {
            scanList(fx, fy);
            scanSpikes();
        } else {
            // The ring's rows and columns, within their occupied spans
            for (const int32_t row : {r0, r1}) {
                if (row < 0 || row >= ny_)
                    continue;
                const int32_t* span = &rowSpan_[2 * static_cast<size_t>(row)];
                scanSide(std::max(c0, span[0]), std::min(c1, span[1]), fx,
                         [&](int32_t c) { scanList(c, row); });
            }
            for (const int32_t col : {c0, c1}) {
                if (col < 0 || col >= nx_)
                    continue;
                const int32_t* span = &colSpan_[2 * static_cast<size_t>(col)];
                scanSide(std::max(r0 + 1, span[0]), std::min(r1 - 1, span[1]), fy,
                         [&](int32_t rr) { scanList(col, rr); });
            }
        }
        // Distance beyond which lie all segments not yet met: those listed
        // in cells outside the block, and those not listed at all
        double rho = std::numeric_limits<double>::infinity();
        if (c0 > 0)
            rho = std::min(rho, x - (origin_.x + c0 * cell_));
        if (c1 < nx_ - 1)
            rho = std::min(rho, (origin_.x + (c1 + 1) * cell_) - x);
        if (r0 > 0)
            rho = std::min(rho, y - (origin_.y + r0 * cell_));
        if (r1 < ny_ - 1)
            rho = std::min(rho, (origin_.y + (r1 + 1) * cell_) - y);
        rho = rho * (1.0 - 1e-9) - slack - 2.0 * kLooseRounding;
        const double lb = std::min({gentle_ * rho, kGentle * outside, width});
        settled = lb > 0.0 && lb * lb > thr;
        if (settled || (c0 <= 0 && r0 <= 0 && c1 >= nx_ - 1 && r1 >= ny_ - 1))
            break;
        // On to the next ring that holds entries
        r = r == 0 ? std::max<int32_t>(
                         1, empty_[static_cast<size_t>(fy) * nx + static_cast<size_t>(fx)])
                   : r + 1;
    }
    // Rings that reach the index's cut sides first leave visits unknown
    if (!settled)
        return false;

    // Nothing within reach
    if (nKept == 0)
        return settle(result, Sample{});
    if (!(kept[0].v.D2 < R2 * (1.0 + 1e-8) + 1e-8))
        return settle(result, Sample{});

    // The near set: the lowest kept visits up to the first gap
    const double known = std::min(thr, dropped);
    int nNear = 0;
    for (int i = 0; i < nKept && nNear == 0; ++i) {
        const double L = kept[i].v.D2;
        const double G = (L + 1.0) * kGapShare;
        const double next = i + 1 < nKept ? std::min(kept[i + 1].v.D2, known) : known;
        if (next >= L + G && !(R2 > L && R2 < L + G))
            nNear = i + 1;
    }
    if (nNear == 0)
        return false;

    // The best of the near set in the scan's order
    GroupVisit near[kKeep];
    for (int j = 0; j < nNear; ++j) {
        const int32_t g = groupOf(kept[j].seg);
        const int32_t* first = &kept[j].seg;
        const int32_t* last = first + 1;
        if (g >= 0) {
            first = members_.data() + memberStart_[static_cast<size_t>(g)];
            last = members_.data() + memberStart_[static_cast<size_t>(g) + 1];
        }
        near[j] = GroupVisit{kept[j].v, kept[j].mask, first, last};
    }
    Scan scan;
    scan.best = R2;
    foldGroups(scan, near, nNear);
    if (scan.bestK < 0)
        return settle(result, Sample{});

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
                    return false;
            }
        }
    }
    return settle(result, finishScan(pl, corners_, scan, p));
}

}  // namespace gluvane
