// SegmentGrid: a uniform grid of segment indices over a Polyline and the
// shaped signed-distance query of the continuous band.
//
// Two structures answer the same query. The layout grid is the grid over the
// whole path's box (cells of the reach, doubled until they number at most
// kMaxCells); its answer for a point is the scan of the 3 x 3 block of
// layout cells around the point. The search index is a finer grid over only
// the region that the queries of a render can reach, holding coincident
// segments once; the query walks it from the point's cell outward and
// reproduces the layout grid's answer bit for bit (see
// SegmentGridSearch.cpp), and where the visits it keeps cannot settle the
// answer it scans the block literally. `build` fills both over the whole
// path; `buildWindow` fills them only over the points that will be asked:
// the search index over their box grown by how far a segment can matter to
// them, the layout cells of their 3 x 3 blocks.
#pragma once

#include "Gluvane/model/Polyline.h"
#include "Gluvane/model/util/Vec2.h"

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

// The segment indices listed in one cell, in ascending order.
struct CellSegments {
    const int32_t* first = nullptr;
    const int32_t* last = nullptr;
    [[nodiscard]] const int32_t* begin() const { return first; }
    [[nodiscard]] const int32_t* end() const { return last; }
    [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(last - first); }
};

class SegmentGrid {
public:
    // Most cells of a grid, and most segment entries in all its lists (unless
    // the path has more segments than that: one list then holds them all).
    static constexpr int64_t kMaxCells = 4194304;
    static constexpr int64_t kMaxEntries = 16777216;

    // Indexes `line` (kept by address: it must outlive the grid and not move)
    // with query radius `reach` and takes the corner settings. The layout
    // cell side starts at the reach and doubles until the cells fit. Fills
    // the layout cells over the whole path's box when their entries fit
    // within kMaxEntries (else lists of coarser cells that hold them), and
    // the search index over the same region.
    void build(const Polyline& line, double reach, const GridCorners& corners = {});

    // As `build`, but for the points from `lo` to `hi` (the queries that will
    // be asked): the search index lists the segments that can matter to
    // them, and the layout cells of their blocks are filled. Other points get
    // the same answers, by the outward search where the index reaches and
    // from coarser lists of the whole layout elsewhere.
    void buildWindow(const Polyline& line, double reach, const GridCorners& corners, Vec2 lo,
                     Vec2 hi);

    // Shaped signed distance of (x, y) to the path: the layout grid's 3 x 3
    // scan, as it stands where that block is filled and holds few visits,
    // else found from the nearest cells of the search index outward. Reads
    // only; thread-safe; allocates nothing.
    [[nodiscard]] Sample sample(double x, double y) const;

    // The same answer, by the outward search wherever it settles it.
    [[nodiscard]] Sample sampleOutward(double x, double y) const;

    // The same answer by the literal scan of the layout grid's 3 x 3 block,
    // rows outer, columns inner, lists in order (from the filled cells, else
    // from coarser lists that hold them).
    [[nodiscard]] Sample sampleLiteral(double x, double y) const;

    [[nodiscard]] const Polyline* line() const { return line_; }
    [[nodiscard]] double reach() const { return reach_; }
    [[nodiscard]] double cell() const { return cell_; }
    [[nodiscard]] const GridCorners& corners() const { return corners_; }
    // The layout grid: origin, cell, columns and rows.
    [[nodiscard]] Vec2 origin() const { return origin_; }
    [[nodiscard]] int32_t nx() const { return nx_; }
    [[nodiscard]] int32_t ny() const { return ny_; }
    // Cells of the layout grid, and segment entries in its filled cells
    // (after `buildWindow`, those of the asked points' blocks; none where
    // filling them would pass kMaxEntries).
    [[nodiscard]] std::size_t cellCount() const;
    [[nodiscard]] std::size_t entryCount() const;
    // The segments listed in the layout cell of column `col` and row `row`
    // (none in a cell that is not filled).
    [[nodiscard]] CellSegments segmentsIn(int32_t col, int32_t row) const;

    // The search index: cell side, cells, entries (a group of coincident
    // segments counts once), the sharp ends listed beside them with their
    // entries, the segments every query visits, and the groups of more than
    // one segment with their members.
    struct IndexStats {
        double cell = 0.0;
        std::size_t cells = 0;
        std::size_t entries = 0;
        std::size_t spikes = 0;
        std::size_t spikeEntries = 0;
        std::size_t loose = 0;
        std::size_t groups = 0;
        std::size_t grouped = 0;
    };
    [[nodiscard]] IndexStats indexStats() const;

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

    // Segment lists over a rectangle of layout cells, columns c0.. and rows
    // r0.., each list cell holding 2^shift x 2^shift layout cells (shift 0:
    // the layout cells themselves). List cell k = row * nx + col holds
    // items[start[k] .. start[k + 1]), in ascending order.
    struct CellLists {
        int32_t c0 = 0, r0 = 0, c1 = -1, r1 = -1;  // layout cells covered
        int32_t nx = 0, ny = 0;                    // list cells
        int32_t shift = 0;
        std::vector<uint32_t> start;
        std::vector<int32_t> items;
    };

    // Whether (x, y) lies in the layout grid's window (inline, for both
    // queries; defined in SegmentGridScan.h).
    [[nodiscard]] inline bool inWindow(double x, double y) const;
    // Lays out the layout grid (origin, cell, nx, ny) without filling it;
    // false when there is nothing to index.
    bool layOut(const Polyline& line, double reach, const GridCorners& corners);
    // Lists the segments of layout columns c0..c1 and rows r0..r1 in `lists`,
    // in list cells of 2^shift layout cells, the least shift from `minShift`
    // up whose cells number at most `maxCells` and whose entries number at
    // most `maxEntries`.
    void fillLists(CellLists& lists, int32_t c0, int32_t r0, int32_t c1, int32_t r1,
                   int32_t minShift, int64_t maxCells, int64_t maxEntries) const;
    // Counts the visits of each filled layout cell's 3 x 3 block.
    void countBlockVisits();
    // Whether `lists` holds every cell of the 3 x 3 block around layout cell
    // (cx, cy) that lies in the grid.
    [[nodiscard]] bool holdsBlock(const CellLists& lists, int32_t cx, int32_t cy) const;
    // The literal scan of the block around layout cell (cx, cy) from `lists`.
    [[nodiscard]] Sample scanBlock(const CellLists& lists, double x, double y, int32_t cx,
                                   int32_t cy) const;
    // The literal scan from whichever lists hold the block.
    [[nodiscard]] Sample scanLayout(double x, double y, int32_t cx, int32_t cy) const;
    // Fills the search index over the queries from `lo` to `hi`.
    void buildIndex(Vec2 lo, Vec2 hi);
    // Maps the index's occupied cells: the spans of each row and column, and
    // the empty rings around each cell.
    void mapOccupied();
    // Whether the search index answers (x, y).
    [[nodiscard]] bool inIndex(double x, double y) const;

    const Polyline* line_ = nullptr;  // indexed polyline, not owned
    double cell_ = 1.0;               // side of one square cell, pixels
    double reach_ = 1.0;              // query radius
    GridCorners corners_;
    Vec2 origin_;     // lower corner of the grid
    int32_t nx_ = 0;  // columns
    int32_t ny_ = 0;  // rows
    // The layout's segment lists: `block_` over the blocks of the asked
    // points (all of the layout after `build`), in the layout cells
    // themselves when their entries fit; `whole_`, after `buildWindow` when
    // `block_` leaves cells out, over the whole layout in coarse list cells.
    // blockVisits_[k] counts the visits of the 3 x 3 scan around layout cell
    // k of `block_` when its shift is 0.
    CellLists block_, whole_;
    std::vector<uint32_t> blockVisits_;

    // Search index: a grid of its own over the queries' region, listing one
    // head segment for each group of coincident segments (each head in the
    // cells its box touches within the region), and lists of the spikes
    // whose box touches each cell.
    Vec2 ixLo_, ixHi_;    // the region the index lists
    bool ixCut_[4] = {};  // its sides that cut the layout window: -x, -y, +x, +y
    Vec2 ixOrigin_;
    double ixCell_ = 1.0;
    int32_t ixNx_ = 0, ixNy_ = 0;
    double ixSlack_ = 0.0;   // rounding allowance of the cell borders
    double ixGentle_ = 1.0;  // least share of the true distance a listed head keeps
    std::vector<uint32_t> ixStart_;
    std::vector<int32_t> ixEntries_;
    std::vector<float> ixContent_;  // per cell: box of its listed segments within it
    // Per cell, the rings around it (at most 255) that hold no entry; per
    // row and per column, the first and last cells with entries
    std::vector<uint8_t> ixEmpty_;
    std::vector<int32_t> ixRowSpan_, ixColSpan_;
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
