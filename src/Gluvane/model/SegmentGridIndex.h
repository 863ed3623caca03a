// SegmentGridIndex: the search index of a segment grid, and its outward
// query.
//
// The layout grid (SegmentGrid.h) answers a point by the literal scan of the
// 3 x 3 block of its cells around the point. The search index reproduces
// that answer, bit for bit, from a finer grid of its own over the region
// that the queries of a render can reach: the query walks its cells from the
// point's outward, keeps the few lowest visits and folds them in the scan's
// order (the argument is at the top of SegmentGridSearch.cpp). Coincident
// segments are listed once, the sharp ends of segments beside the cells, and
// the segments whose coordinates are too large for any bound are visited by
// every query.
//
// Conditions of the argument, and what the index does where they fail:
//  - The polyline is as buildPolyline makes it: each segment's `dir` a unit
//    vector along it, join vectors of some length, a box that holds its
//    points. Otherwise `build` leaves the index empty.
//  - The polyline neither moves nor changes while the index is in use: the
//    index keeps its address, and what it lists (spikes, groups, cells) was
//    taken from its points when it was built. Nothing checks this; build
//    the index again after any change.
//  - The fold's tolerance stays finite beside a best within reach: the reach
//    is at most kMaxReach. Otherwise `build` leaves the index empty.
//  - Beyond some true distance from a segment's end its shaped distance is
//    the true distance: the cap blend completes (capBlendEnd at or above
//    capBlendStart, both finite). Otherwise the regions beyond the sharp ends
//    have no length limit, and the region that the index covers grows to the
//    whole layout window.
//  - The point lies in the index's region (`covers`), which accounts for
//    every segment that can matter to its points: listed in its cells, by a
//    sharp end listed beside them, loose (visited by every query), or beyond
//    the region's cut sides at least the distance to them times kGentle.
// Where the kept visits cannot settle an answer, or a condition fails,
// `search` says so and the layout grid scans its block literally.
#pragma once

#include "Gluvane/model/Polyline.h"
#include "Gluvane/model/SegmentGridScan.h"
#include "Gluvane/model/util/Vec2.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gluvane {

namespace gridindex {

// Cosine of half the turn above which an end needs no spike (shaped
// distances stay above this share of the true distance), and the most
// rounding of a listed segment's computed distances, pixels (the bounds of
// the search allow for it).
constexpr double kGentle = 0.99;
constexpr double kLooseRounding = 1e-4;

// The largest reach an index is built for: its square stays far below the
// top of the doubles, so that the tolerance (D2 + best + 1) 1e-9 of a fold
// beside a best within reach stays finite for any finite visit.
constexpr double kMaxReach = 1e145;

// How far across a spike reaches for a grid of reach `reach`: past every
// distance that can win.
inline double spikeWidth(double reach) {
    return reach * (1.0 + 1e-6) + 1e-6 + 1.0;
}

// A visit that stands for a group of segments: the same visit at each of
// its members (ascending) in each layout cell of the block in its mask (bit
// row * 3 + column).
struct GroupVisit {
    gridscan::Visit v;
    uint32_t mask;
    const int32_t* first;
    const int32_t* last;
};

// The best candidate of the scan over the visits of up to 32 groups, in the
// scan's order: cell by cell, the lowest next member among the groups not
// yet tried against the current best. A visit that does not win leaves the
// best as it was, and one equal to the best cannot win against it, so a
// group that has met the current best is passed over until another visit
// wins.
inline void foldGroups(gridscan::Scan& scan, const GroupVisit* groups, int n) {
    uint32_t tried = 0u;
    for (uint32_t q = 0; q < 9; ++q) {
        int32_t after = -1;
        for (;;) {
            int pick = -1;
            int32_t next = 0;
            for (int j = 0; j < n; ++j) {
                const GroupVisit& g = groups[j];
                if (((tried >> j) & 1u) != 0u || ((g.mask >> q) & 1u) == 0u)
                    continue;
                const int32_t* it = std::upper_bound(g.first, g.last, after);
                if (it != g.last && (pick < 0 || *it < next)) {
                    next = *it;
                    pick = j;
                }
            }
            if (pick < 0)
                break;
            const uint32_t bit = 1u << static_cast<uint32_t>(pick);
            tried = gridscan::foldBest(scan, groups[pick].v, next) ? bit : tried | bit;
            after = next;
        }
    }
}

}  // namespace gridindex

class SegmentGridIndex {
public:
    // Cell side, cells, entries (a group of coincident segments counts once),
    // the sharp ends listed beside them with their entries, the segments
    // every query visits, and the groups of more than one segment with their
    // members.
    struct Stats {
        double cell = 0.0;
        std::size_t cells = 0;
        std::size_t entries = 0;
        std::size_t spikes = 0;
        std::size_t spikeEntries = 0;
        std::size_t loose = 0;
        std::size_t groups = 0;
        std::size_t grouped = 0;
    };

    // Indexes `line` (kept by address; it must outlive the index and neither
    // move nor change while the index is used) for the layout grid `layout` of reach
    // `reach` and settings `corners`, over the segments that can matter to
    // the queries from `lo` to `hi`. Empty where the conditions above fail.
    void build(const Polyline& line, const gridscan::Layout& layout, double reach,
               const GridCorners& corners, Vec2 lo, Vec2 hi);
    // Frees everything; the index answers nothing.
    void clear();

    // Whether the index is built and (x, y) lies in its region.
    [[nodiscard]] bool covers(double x, double y) const {
        return nx_ > 0 && x >= lo_.x && y >= lo_.y && x <= hi_.x && y <= hi_.y;
    }

    // The layout grid's answer for p, a point of the layout window that the
    // index covers: true with `out` set where the visits it keeps settle it,
    // false where the block must be scanned literally. Reads only;
    // thread-safe; allocates nothing.
    [[nodiscard]] bool search(Vec2 p, Sample& out) const;

    [[nodiscard]] Stats stats() const;

private:
    // The region beyond a sharp end of a segment where its in-wedge distance
    // (the line distance) can lie below its true distance and within reach;
    // `a` runs outward from the end along `out`, the region holds where
    // -back <= a <= `along` and |across| <= `across`, within the segment's
    // wedge.
    struct Spike {
        Vec2 end;
        Vec2 out;
        Vec2 p0, p1;           // the segment's end points
        Vec2 joinIn, joinOut;  // and its join vectors, for the wedge test
        double along = 0.0;
        double back = 1.0;  // the region starts at a = -back
        double across = 0.0;
        int32_t seg = 0;
    };
    // Whether point q lies in spike sp, no farther across than `across`
    // (inline, for the query's loop; defined in SegmentGridSearch.cpp).
    [[nodiscard]] static inline bool inSpike(const Spike& sp, Vec2 q, double across);
    // Maps the occupied cells: the spans of each row and column, and the
    // empty rings around each cell.
    void mapOccupied();

    // What the index reproduces: the layout grid's line, layout, reach and
    // settings
    const Polyline* line_ = nullptr;
    gridscan::Layout layout_{};
    double reach_ = 1.0;
    GridCorners corners_;

    // A grid of its own over the queries' region, listing one head segment
    // for each group of coincident segments (each head in the cells it
    // passes through within the region, or passes within a thousandth of a
    // cell of; the edge cells also hold what lies beyond them), and lists of
    // the spikes whose box touches each cell.
    Vec2 lo_, hi_;      // the region the index lists
    bool cut_[4] = {};  // its sides that cut the layout window: -x, -y, +x, +y
    Vec2 origin_;
    double cell_ = 1.0;
    int32_t nx_ = 0, ny_ = 0;
    double slack_ = 0.0;   // rounding allowance of the cell borders
    double gentle_ = 1.0;  // least share of the true distance a listed head keeps
    std::vector<uint32_t> start_;
    std::vector<int32_t> entries_;
    std::vector<float> content_;  // per cell: box of its listed segments within it
    // Per cell, the rings around it (at most 255) that hold no entry; per
    // row and per column, the first and last cells with entries
    std::vector<uint8_t> empty_;
    std::vector<int32_t> rowSpan_, colSpan_;
    std::vector<float> gentle2_;  // per segment: the square of its share (rounded down)
    std::vector<uint32_t> spikeStart_;
    std::vector<int32_t> spikeEntries_;
    std::vector<Spike> spikes_;
    std::vector<int32_t> loose_;  // segments every query visits
    // Groups of coincident segments: groupOf_[k] is -1 for a segment alone,
    // else its group g, whose members, ascending, are
    // members_[memberStart_[g] .. memberStart_[g + 1]).
    std::vector<int32_t> groupOf_;
    std::vector<uint32_t> memberStart_;
    std::vector<int32_t> members_;
};

}  // namespace gluvane
