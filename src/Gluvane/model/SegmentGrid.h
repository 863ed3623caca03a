// SegmentGrid: a uniform grid of segment indices over a Polyline and the
// shaped signed-distance query of the continuous band.
//
// Two structures answer the same query. The layout grid is the grid over the
// whole path's box (cells of the reach, doubled until they fit); its answer
// for a point is the scan of the 3 x 3 block of layout cells around the
// point. The search index is a finer grid over only the region that the
// queries of a render can reach; the query walks it from the point's cell
// outward and reproduces the layout grid's answer bit for bit (see
// SegmentGridSearch.cpp). `build` fills both over the whole path;
// `buildWindow` fills them only over the points that will be asked: the
// search index over their box grown by how far a segment can matter to
// them, the layout cells of their 3 x 3 blocks when those cells are near
// the reach in size.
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
    // Most cells of a grid, and most segment entries in all its cells (unless
    // the path has more segments than that: one cell then lists them all).
    static constexpr int64_t kMaxCells = 4194304;
    static constexpr int64_t kMaxEntries = 16777216;

    // Indexes `line` (kept by address: it must outlive the grid and not move)
    // with query radius `reach` and takes the corner settings. The layout
    // cell side starts at the reach and doubles until both limits above
    // hold. Fills the layout grid's cells over the whole path's box and the
    // search index over the same region.
    void build(const Polyline& line, double reach, const GridCorners& corners = {});

    // As `build`, but only for the points from `lo` to `hi` (the queries that
    // will be asked): the search index lists the segments that can matter to
    // them, and the layout cells of their blocks are filled when the layout
    // cell is at most four reaches. Points outside that box get the same
    // answer, by testing every segment against their block.
    void buildWindow(const Polyline& line, double reach, const GridCorners& corners, Vec2 lo,
                     Vec2 hi);

    // Shaped signed distance of (x, y) to the path: the layout grid's 3 x 3
    // scan, as it stands where that block is filled and holds few visits,
    // else found from the nearest cells of the search index outward. Reads
    // only; thread-safe; allocates nothing.
    [[nodiscard]] Sample sample(double x, double y) const;

    // The same answer, always by the outward search.
    [[nodiscard]] Sample sampleOutward(double x, double y) const;

    // The same answer by the literal scan of the layout grid's 3 x 3 block,
    // rows outer, columns inner, lists in order (from the filled cells after
    // `build`, else by testing every segment against each of the 9 cells).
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
    // (after `buildWindow`, those of the asked points' blocks, when the
    // layout cell is near the reach).
    [[nodiscard]] std::size_t cellCount() const;
    [[nodiscard]] std::size_t entryCount() const { return entries_.size(); }
    // The segments listed in the layout cell of column `col` and row `row`
    // (none in a cell that is not filled).
    [[nodiscard]] CellSegments segmentsIn(int32_t col, int32_t row) const;

    // The search index: cell side, cells, segment entries, and the sharp
    // ends listed beside them with their entries.
    struct IndexStats {
        double cell = 0.0;
        std::size_t cells = 0;
        std::size_t entries = 0;
        std::size_t spikes = 0;
        std::size_t spikeEntries = 0;
        std::size_t loose = 0;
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

    // Whether (x, y) lies in the layout grid's window (inline, for both
    // queries; defined in SegmentGridScan.h).
    [[nodiscard]] inline bool inWindow(double x, double y) const;
    // Lays out the layout grid (origin, cell, nx, ny) without filling it;
    // false when there is nothing to index.
    bool layOut(const Polyline& line, double reach, const GridCorners& corners);
    // Fills the search index over the queries from `lo` to `hi`.
    void buildIndex(Vec2 lo, Vec2 hi);
    // The literal scan without filled cells: every segment against each of
    // the nine layout cells in order.
    [[nodiscard]] Sample replayAll(double x, double y) const;
    // Fills the layout cells of columns c0..c1 and rows r0..r1.
    void fillLayout(int32_t c0, int32_t r0, int32_t c1, int32_t r1);
    // Whether the 3 x 3 block around layout cell (cx, cy) is filled.
    [[nodiscard]] bool filled(int32_t cx, int32_t cy) const;
    // The literal scan of the filled block around layout cell (cx, cy).
    [[nodiscard]] Sample scanBlock(double x, double y, int32_t cx, int32_t cy) const;

    const Polyline* line_ = nullptr;  // indexed polyline, not owned
    double cell_ = 1.0;               // side of one square cell, pixels
    double reach_ = 1.0;              // query radius
    GridCorners corners_;
    Vec2 origin_;     // lower corner of the grid
    int32_t nx_ = 0;  // columns
    int32_t ny_ = 0;  // rows
    // The filled layout cells: columns litC0_ .. litC0_ + litNx_ - 1 and rows
    // litR0_ .. litR0_ + litNy_ - 1 (all of them after `build`). Filled cell
    // (c, r), with k = (r - litR0_) * litNx_ + (c - litC0_), lists
    // entries_[cellStart_[k] .. cellStart_[k + 1]); blockVisits_[k] counts
    // the visits of the 3 x 3 scan around it.
    int32_t litC0_ = 0, litR0_ = 0, litNx_ = 0, litNy_ = 0;
    std::vector<uint32_t> cellStart_;
    std::vector<int32_t> entries_;
    std::vector<uint32_t> blockVisits_;

    // Search index: a grid of its own over the queries' region, with plain
    // lists (each segment in the cells its box touches within the region)
    // and lists of the spikes whose box touches each cell.
    Vec2 queryLo_, queryHi_;  // points answered from the index
    Vec2 ixOrigin_;
    double ixCell_ = 1.0;
    int32_t ixNx_ = 0, ixNy_ = 0;
    double ixReachOut_ = 0.0;  // how far past the queries' box the index lists segments
    bool ixWhole_ = false;     // every segment is listed
    double ixSlack_ = 0.0;     // rounding allowance of the cell borders
    std::vector<uint32_t> ixStart_;
    std::vector<int32_t> ixEntries_;
    std::vector<float> ixContent_;  // per cell: box of its listed segments within it
    std::vector<uint32_t> spikeStart_;
    std::vector<int32_t> spikeEntries_;
    std::vector<Spike> spikes_;
    std::vector<int32_t> loose_;  // segments every query visits
};

}  // namespace gluvane
