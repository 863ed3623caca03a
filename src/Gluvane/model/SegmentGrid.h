// SegmentGrid: a uniform grid of segment indices over a Polyline and the
// shaped signed-distance query of the continuous band.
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
    // with query radius `reach` and takes the corner settings. The cell side
    // starts at the reach and doubles until both limits above hold.
    void build(const Polyline& line, double reach, const GridCorners& corners = {});

    // Shaped signed distance of (x, y) to the path. Reads only; thread-safe.
    [[nodiscard]] Sample sample(double x, double y) const;

    [[nodiscard]] const Polyline* line() const { return line_; }
    [[nodiscard]] double reach() const { return reach_; }
    [[nodiscard]] double cell() const { return cell_; }
    [[nodiscard]] const GridCorners& corners() const { return corners_; }
    [[nodiscard]] Vec2 origin() const { return origin_; }
    [[nodiscard]] int32_t nx() const { return nx_; }
    [[nodiscard]] int32_t ny() const { return ny_; }
    // Cells, and segment entries in all cells.
    [[nodiscard]] std::size_t cellCount() const;
    [[nodiscard]] std::size_t entryCount() const { return entries_.size(); }
    // The segments listed in the cell of column `col` and row `row`.
    [[nodiscard]] CellSegments segmentsIn(int32_t col, int32_t row) const;

private:
    [[nodiscard]] bool inWindow(double x, double y) const;

    const Polyline* line_ = nullptr;  // indexed polyline, not owned
    double cell_ = 1.0;               // side of one square cell, pixels
    double reach_ = 1.0;              // query radius
    GridCorners corners_;
    Vec2 origin_;     // lower corner of the grid
    int32_t nx_ = 0;  // columns
    int32_t ny_ = 0;  // rows
    // Cell r*nx + c lists entries_[cellStart_[r*nx + c] .. cellStart_[r*nx + c + 1]).
    std::vector<uint32_t> cellStart_;
    std::vector<int32_t> entries_;
};

}  // namespace gluvane
