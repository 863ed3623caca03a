// SegmentGrid: a uniform grid of segment indices over a Polyline and the
// shaped signed-distance query of the continuous band.
//
// The layout grid covers the whole path's box with cells of the reach,
// doubled until they number at most kMaxCells; its answer for a point is the
// literal scan of the 3 x 3 block of layout cells around the point (rows
// outer, columns inner, each cell's segments in ascending order). A search
// index (SegmentGridIndex.h) gives the same answer, bit for bit, from the
// nearest segments outward; `sample` takes it wherever the block holds many
// visits and the index settles the answer, and scans the block otherwise.
// `build` fills the layout cells and the index over the whole path;
// `buildWindow` fills them only for the points that will be asked, and keeps
// coarser lists of the whole layout for the blocks of other points. The
// pieces both share (the answer, the settings, the visit of one segment and
// the rules of the scan) are in SegmentGridScan.h.
#pragma once

#include "Gluvane/model/Polyline.h"
#include "Gluvane/model/SegmentGridIndex.h"
#include "Gluvane/model/SegmentGridScan.h"
#include "Gluvane/model/util/Vec2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gluvane {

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
    static constexpr int64_t kMaxCells = gridscan::kMaxCells;
    static constexpr int64_t kMaxEntries = gridscan::kMaxEntries;

    // Indexes `line` (kept by address: it must outlive the grid and neither
    // move nor change while the grid is used; build again after a change)
    // with query radius `reach` and takes the corner settings. The search
    // index is built only over a polyline of buildPolyline's shape (unit
    // directions along the segments, a box that holds the points); the
    // grid answers any other by its literal scan. The layout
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

    // The search index (empty where its conditions fail: the grid then
    // answers every point by its literal scan).
    using IndexStats = SegmentGridIndex::Stats;
    [[nodiscard]] const SegmentGridIndex& index() const { return index_; }
    [[nodiscard]] IndexStats indexStats() const { return index_.stats(); }

private:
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

    // Whether (x, y) lies in the layout grid's window, which holds every
    // answer.
    [[nodiscard]] bool inWindow(double x, double y) const;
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
    // The search index over the same layout
    SegmentGridIndex index_;
};

}  // namespace gluvane
