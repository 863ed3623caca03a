// SegmentGrid: the layout grid over the polyline, its literal 3 x 3 scan and
// the query entry (the search index is in SegmentGridSearch.cpp).
#include "Gluvane/model/SegmentGrid.h"

#include "Gluvane/model/SegmentGridScan.h"

#include <algorithm>
#include <cmath>

namespace gluvane {

using namespace gridscan;

namespace {

// Visits the segments of one cell in list order.
inline void scanCell(const Polyline& pl, const GridCorners& corners, CellSegments list, Vec2 p,
                     Scan& scan) {
    for (int32_t k : list)
        foldVisit(scan, visitSegment(pl, corners, k, p), k);
}

// Most visits of a 3 x 3 block that the query scans literally, and the
// largest layout cell, in reaches, whose cells a windowed grid fills.
constexpr uint32_t kLiteralVisits = 48;
constexpr double kLiteralCells = 4.0;

}  // namespace

// Layout grid ----------------------------------------------------------------

bool SegmentGrid::layOut(const Polyline& line, double reach, const GridCorners& corners) {
    // Settings
    line_ = &line;
    reach_ = cell_ = reach > 1e-6 ? reach : 1e-6;
    corners_ = corners;
    cellStart_.clear();
    cellStart_.shrink_to_fit();
    entries_.clear();
    entries_.shrink_to_fit();
    blockVisits_.clear();
    blockVisits_.shrink_to_fit();
    litC0_ = litR0_ = litNx_ = litNy_ = 0;
    ixStart_.clear();
    ixStart_.shrink_to_fit();
    ixEntries_.clear();
    ixEntries_.shrink_to_fit();
    ixContent_.clear();
    ixContent_.shrink_to_fit();
    spikeStart_.clear();
    spikeStart_.shrink_to_fit();
    spikeEntries_.clear();
    spikeEntries_.shrink_to_fit();
    spikes_.clear();
    spikes_.shrink_to_fit();
    loose_.clear();
    loose_.shrink_to_fit();
    nx_ = ny_ = ixNx_ = ixNy_ = 0;
    if (line.points.size() < 2 || !(line.length > 0.0))
        return false;

    // Window: the polyline's box grown by the reach
    Vec2 grow{reach_, reach_};
    Vec2 newOrigin = line.bboxMin - grow;
    Vec2 extent = (line.bboxMax + grow) - newOrigin;
    if (!std::isfinite(newOrigin.x) || !std::isfinite(newOrigin.y) || !std::isfinite(extent.x) ||
        !std::isfinite(extent.y))
        return false;  // a window beyond the double range cannot be indexed: no cells
    origin_ = newOrigin;

    // Cell size: double it until the cells (counted in 64 bits) and their
    // entries fit
    const size_t nseg = segmentCount(line);
    int64_t cx = axisCells(extent.x, cell_), cy = axisCells(extent.y, cell_);
    while (
        cx * cy > kMaxCells ||
        (cx * cy > 1 &&
         !Layout{origin_, cell_, static_cast<int32_t>(cx), static_cast<int32_t>(cy)}.entriesWithin(
             line, nseg, kMaxEntries))) {
        cell_ *= 2.0;
        cx = axisCells(extent.x, cell_);
        cy = axisCells(extent.y, cell_);
    }
    nx_ = static_cast<int32_t>(cx);
    ny_ = static_cast<int32_t>(cy);
    return true;
}

void SegmentGrid::fillLayout(int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
    const Polyline& line = *line_;
    const Layout layout{origin_, cell_, nx_, ny_};
    litC0_ = c0;
    litR0_ = r0;
    litNx_ = c1 - c0 + 1;
    litNy_ = r1 - r0 + 1;
    const size_t nx = static_cast<size_t>(litNx_);
    // Each segment in the filled cells that its end points' box touches
    auto within = [&](size_t i) {
        // Its cells within the filled rectangle, relative to it
        CellBox b = layout.boxOf(line, i);
        b.c0 = std::max(b.c0, c0) - c0;
        b.c1 = std::min(b.c1, c1) - c0;
        b.r0 = std::max(b.r0, r0) - r0;
        b.r1 = std::min(b.r1, r1) - r0;
        return b;
    };
    fillCells(cellStart_, entries_, nx, static_cast<size_t>(litNy_), segmentCount(line), within);

    // Visits of each cell's 3 x 3 scan, for the choice of the literal scan
    blockVisits_.assign(nx * static_cast<size_t>(litNy_), 0u);
    for (int32_t r = 0; r < litNy_; ++r)
        for (int32_t c = 0; c < litNx_; ++c) {
            uint32_t sum = 0;
            for (int32_t dr = -1; dr <= 1; ++dr)
                for (int32_t dc = -1; dc <= 1; ++dc)
                    sum += static_cast<uint32_t>(segmentsIn(c0 + c + dc, r0 + r + dr).size());
            blockVisits_[static_cast<size_t>(r) * nx + static_cast<size_t>(c)] = sum;
        }
}

void SegmentGrid::build(const Polyline& line, double reach, const GridCorners& corners) {
    if (!layOut(line, reach, corners))
        return;
    fillLayout(0, 0, nx_ - 1, ny_ - 1);
    // The search index over the whole window
    buildIndex(origin_, line.bboxMax + Vec2{reach_, reach_});
}

void SegmentGrid::buildWindow(const Polyline& line, double reach, const GridCorners& corners,
                              Vec2 lo, Vec2 hi) {
    if (!layOut(line, reach, corners))
        return;
    // The layout cells of the queries' blocks, when they are few: a query
    // whose block holds few visits scans them literally
    if (cell_ <= kLiteralCells * reach_ && lo.x <= hi.x && lo.y <= hi.y) {
        const int32_t c0 = std::max(0, clampedCell((lo.x - origin_.x) / cell_, nx_ - 1) - 1);
        const int32_t c1 = std::min(nx_ - 1, clampedCell((hi.x - origin_.x) / cell_, nx_ - 1) + 1);
        const int32_t r0 = std::max(0, clampedCell((lo.y - origin_.y) / cell_, ny_ - 1) - 1);
        const int32_t r1 = std::min(ny_ - 1, clampedCell((hi.y - origin_.y) / cell_, ny_ - 1) + 1);
        fillLayout(c0, r0, c1, r1);
    }
    buildIndex(lo, hi);
}

std::size_t SegmentGrid::cellCount() const {
    return static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_);
}

CellSegments SegmentGrid::segmentsIn(int32_t col, int32_t row) const {
    col -= litC0_;
    row -= litR0_;
    if (col < 0 || col >= litNx_ || row < 0 || row >= litNy_)
        return {};
    const size_t k =
        static_cast<size_t>(row) * static_cast<size_t>(litNx_) + static_cast<size_t>(col);
    const int32_t* data = entries_.data();
    return {data + cellStart_[k], data + cellStart_[k + 1]};
}

// Literal scan ---------------------------------------------------------------

bool SegmentGrid::filled(int32_t cx, int32_t cy) const {
    // The block's cells that lie in the grid are all filled
    return std::max(cx - 1, 0) >= litC0_ && std::min(cx + 1, nx_ - 1) < litC0_ + litNx_ &&
           std::max(cy - 1, 0) >= litR0_ && std::min(cy + 1, ny_ - 1) < litR0_ + litNy_;
}

Sample SegmentGrid::sampleLiteral(double x, double y) const {
    // Outside the window, or nothing to query
    if (!inWindow(x, y))
        return Sample{};
    const int32_t cx = clampedCell((x - origin_.x) / cell_, nx_ - 1);
    const int32_t cy = clampedCell((y - origin_.y) / cell_, ny_ - 1);
    if (!filled(cx, cy))
        return replayAll(x, y);
    return scanBlock(x, y, cx, cy);
}

Sample SegmentGrid::scanBlock(double x, double y, int32_t cx, int32_t cy) const {
    const Polyline& pl = *line_;
    const Vec2 p{x, y};

    // Scan the 3x3 block of cells around the point's cell, rows outer,
    // columns inner, lists in order
    Scan scan;
    scan.best = reach_ * reach_;
    for (int32_t r = cy - 1; r <= cy + 1; ++r)
        for (int32_t c = cx - 1; c <= cx + 1; ++c)
            scanCell(pl, corners_, segmentsIn(c, r), p, scan);
    if (scan.bestK < 0)
        return Sample{};
    return finishScan(pl, corners_, scan, p);
}

Sample SegmentGrid::replayAll(double x, double y) const {
    if (!inWindow(x, y))
        return Sample{};
    const Polyline& pl = *line_;
    const Vec2 p{x, y};
    const Layout layout{origin_, cell_, nx_, ny_};
    const int32_t cx = clampedCell((x - origin_.x) / cell_, nx_ - 1);
    const int32_t cy = clampedCell((y - origin_.y) / cell_, ny_ - 1);
    const size_t nseg = segmentCount(pl);
    Scan scan;
    scan.best = reach_ * reach_;
    for (int32_t r = cy - 1; r <= cy + 1; ++r) {
        if (r < 0 || r >= ny_)
            continue;
        for (int32_t c = cx - 1; c <= cx + 1; ++c) {
            if (c < 0 || c >= nx_)
                continue;
            for (size_t k = 0; k < nseg; ++k) {
                const CellBox b = layout.boxOf(pl, k);
                if (c >= b.c0 && c <= b.c1 && r >= b.r0 && r <= b.r1)
                    foldVisit(scan, visitSegment(pl, corners_, static_cast<int32_t>(k), p),
                              static_cast<int32_t>(k));
            }
        }
    }
    if (scan.bestK < 0)
        return Sample{};
    return finishScan(pl, corners_, scan, p);
}

// Query entry ----------------------------------------------------------------

Sample SegmentGrid::sample(double x, double y) const {
    if (!inWindow(x, y))
        return Sample{};
    // A block of few visits is scanned as it stands
    const int32_t cx = clampedCell((x - origin_.x) / cell_, nx_ - 1);
    const int32_t cy = clampedCell((y - origin_.y) / cell_, ny_ - 1);
    if (filled(cx, cy) &&
        blockVisits_[static_cast<size_t>(cy - litR0_) * static_cast<size_t>(litNx_) +
                     static_cast<size_t>(cx - litC0_)] <= kLiteralVisits)
        return scanBlock(x, y, cx, cy);
    return sampleOutward(x, y);
}

}  // namespace gluvane
