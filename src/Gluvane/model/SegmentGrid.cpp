// SegmentGrid: the layout grid over the polyline, its segment lists, its
// literal 3 x 3 scan and the query entry (the search index is built in
// SegmentGridIndex.cpp and searched in SegmentGridSearch.cpp).
#include "Gluvane/model/SegmentGrid.h"

#include <algorithm>
#include <cmath>

namespace gluvane {

using namespace gridscan;

namespace {

// Most visits of a 3 x 3 block that the query scans literally.
constexpr uint32_t kLiteralVisits = 48;
// The coarse lists of the whole layout beside a windowed grid's blocks: at
// most kCoarseCellsPerSegment list cells for each segment of the path, but
// at least kCoarseCells and at most kCoarseMaxCells (their starts are
// filled for every frame), and at most kCoarseEntriesPerSegment entries for
// each segment beside one per list cell. A path of many segments thus gets
// finer list cells, unless its segments span many cells each.
constexpr int64_t kCoarseCells = 4096;
constexpr int64_t kCoarseMaxCells = 65536;
constexpr int64_t kCoarseCellsPerSegment = 16;
constexpr int64_t kCoarseEntriesPerSegment = 4;

}  // namespace

// Layout grid ----------------------------------------------------------------

bool SegmentGrid::layOut(const Polyline& line, double reach, const GridCorners& corners) {
    // Settings; everything a previous build held goes
    line_ = &line;
    reach_ = cell_ = reach > 1e-6 ? reach : 1e-6;
    corners_ = corners;
    for (CellLists* lists : {&block_, &whole_}) {
        *lists = CellLists{};
        lists->start.shrink_to_fit();
        lists->items.shrink_to_fit();
    }
    blockVisits_.clear();
    blockVisits_.shrink_to_fit();
    index_.clear();
    nx_ = ny_ = 0;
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

    // Cell size: double it until the cells, counted in 64 bits, fit
    int64_t cx = axisCells(extent.x, cell_), cy = axisCells(extent.y, cell_);
    while (cx * cy > kMaxCells) {
        cell_ *= 2.0;
        cx = axisCells(extent.x, cell_);
        cy = axisCells(extent.y, cell_);
    }
    nx_ = static_cast<int32_t>(cx);
    ny_ = static_cast<int32_t>(cy);
    return true;
}

// Segment lists --------------------------------------------------------------

void SegmentGrid::fillLists(CellLists& lists, int32_t c0, int32_t r0, int32_t c1, int32_t r1,
                            int32_t minShift, int64_t maxCells, int64_t maxEntries) const {
    const Polyline& pl = *line_;
    const Layout layout{origin_, cell_, nx_, ny_};
    const size_t nseg = segmentCount(pl);
    // The list cells of segment i at `shift`, relative to the rectangle
    auto cellsOf = [&](size_t i, int32_t shift) {
        CellBox b = layout.boxOf(pl, i);
        if (b.c1 < c0 || b.c0 > c1 || b.r1 < r0 || b.r0 > r1)
            return kNoCells;
        return CellBox{(std::max(b.c0, c0) - c0) >> shift, (std::min(b.c1, c1) - c0) >> shift,
                       (std::max(b.r0, r0) - r0) >> shift, (std::min(b.r1, r1) - r0) >> shift};
    };
    auto listCells = [&](int32_t shift) {
        return static_cast<int64_t>(((c1 - c0) >> shift) + 1) *
               static_cast<int64_t>(((r1 - r0) >> shift) + 1);
    };
    auto entriesWithin = [&](int32_t shift) {
        int64_t total = 0;
        for (size_t i = 0; i < nseg && total <= maxEntries; ++i)
            total += cellsOf(i, shift).count();
        return total <= maxEntries;
    };

    // The least shift whose cells and entries fit; one list cell always does
    int32_t shift = minShift;
    while (((c1 - c0) >> shift) > 0 || ((r1 - r0) >> shift) > 0) {
        if (listCells(shift) <= maxCells && entriesWithin(shift))
            break;
        ++shift;
    }
    lists.c0 = c0;
    lists.r0 = r0;
    lists.c1 = c1;
    lists.r1 = r1;
    lists.shift = shift;
    lists.nx = ((c1 - c0) >> shift) + 1;
    lists.ny = ((r1 - r0) >> shift) + 1;
    fillCells(lists.start, lists.items, static_cast<size_t>(lists.nx),
              static_cast<size_t>(lists.ny), nseg, [&](size_t i) { return cellsOf(i, shift); });
}

void SegmentGrid::countBlockVisits() {
    // Visits of each layout cell's 3 x 3 scan, for the choice of the literal
    // scan
    const CellLists& b = block_;
    const size_t nx = static_cast<size_t>(b.nx);
    blockVisits_.assign(nx * static_cast<size_t>(b.ny), 0u);
    for (int32_t r = 0; r < b.ny; ++r)
        for (int32_t c = 0; c < b.nx; ++c) {
            uint32_t sum = 0;
            for (int32_t dr = -1; dr <= 1; ++dr)
                for (int32_t dc = -1; dc <= 1; ++dc)
                    sum += static_cast<uint32_t>(segmentsIn(b.c0 + c + dc, b.r0 + r + dr).size());
            blockVisits_[static_cast<size_t>(r) * nx + static_cast<size_t>(c)] = sum;
        }
}

void SegmentGrid::build(const Polyline& line, double reach, const GridCorners& corners) {
    if (!layOut(line, reach, corners))
        return;
    // The whole layout, in its own cells when their entries fit
    fillLists(block_, 0, 0, nx_ - 1, ny_ - 1, 0, kMaxCells, kMaxEntries);
    if (block_.shift == 0)
        countBlockVisits();
    // The search index over the whole window
    index_.build(line, Layout{origin_, cell_, nx_, ny_}, reach_, corners_, origin_,
                 line.bboxMax + Vec2{reach_, reach_});
}

void SegmentGrid::buildWindow(const Polyline& line, double reach, const GridCorners& corners,
                              Vec2 lo, Vec2 hi) {
    if (!layOut(line, reach, corners))
        return;
    // The layout cells of the queries' blocks
    if (lo.x <= hi.x && lo.y <= hi.y) {
        const int32_t c0 = std::max(0, clampedCell((lo.x - origin_.x) / cell_, nx_ - 1) - 1);
        const int32_t c1 = std::min(nx_ - 1, clampedCell((hi.x - origin_.x) / cell_, nx_ - 1) + 1);
        const int32_t r0 = std::max(0, clampedCell((lo.y - origin_.y) / cell_, ny_ - 1) - 1);
        const int32_t r1 = std::min(ny_ - 1, clampedCell((hi.y - origin_.y) / cell_, ny_ - 1) + 1);
        fillLists(block_, c0, r0, c1, r1, 0, kMaxCells, kMaxEntries);
        if (block_.shift == 0)
            countBlockVisits();
    }
    // Coarse lists of the whole layout for the blocks beyond them
    if (!(block_.c0 == 0 && block_.r0 == 0 && block_.c1 == nx_ - 1 && block_.r1 == ny_ - 1)) {
        const int64_t nseg = static_cast<int64_t>(segmentCount(line));
        const int64_t cells =
            std::clamp(kCoarseCellsPerSegment * nseg, kCoarseCells, kCoarseMaxCells);
        fillLists(whole_, 0, 0, nx_ - 1, ny_ - 1, 0, cells,
                  kCoarseEntriesPerSegment * nseg + cells);
    }
    index_.build(line, Layout{origin_, cell_, nx_, ny_}, reach_, corners_, lo, hi);
}

std::size_t SegmentGrid::cellCount() const {
    return static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_);
}

std::size_t SegmentGrid::entryCount() const {
    return block_.shift == 0 ? block_.items.size() : 0u;
}

CellSegments SegmentGrid::segmentsIn(int32_t col, int32_t row) const {
    const CellLists& b = block_;
    if (b.shift != 0 || col < b.c0 || col > b.c1 || row < b.r0 || row > b.r1)
        return {};
    const size_t k = static_cast<size_t>(row - b.r0) * static_cast<size_t>(b.nx) +
                     static_cast<size_t>(col - b.c0);
    const int32_t* data = b.items.data();
    return {data + b.start[k], data + b.start[k + 1]};
}

// Literal scan ---------------------------------------------------------------

bool SegmentGrid::holdsBlock(const CellLists& lists, int32_t cx, int32_t cy) const {
    // The block's cells that lie in the grid are all within the lists
    return !lists.start.empty() && std::max(cx - 1, 0) >= lists.c0 &&
           std::min(cx + 1, nx_ - 1) <= lists.c1 && std::max(cy - 1, 0) >= lists.r0 &&
           std::min(cy + 1, ny_ - 1) <= lists.r1;
}

Sample SegmentGrid::scanBlock(const CellLists& lists, double x, double y, int32_t cx,
                              int32_t cy) const {
    const Polyline& pl = *line_;
    const Layout layout{origin_, cell_, nx_, ny_};
    const Vec2 p{x, y};

    // Scan the 3x3 block of cells around the point's cell, rows outer,
    // columns inner, lists in order; a coarse list holds the cell's segments
    // among others
    Scan scan;
    scan.best = reach_ * reach_;
    for (int32_t r = cy - 1; r <= cy + 1; ++r) {
        if (r < 0 || r >= ny_)
            continue;
        for (int32_t c = cx - 1; c <= cx + 1; ++c) {
            if (c < 0 || c >= nx_)
                continue;
            const size_t k =
                static_cast<size_t>((r - lists.r0) >> lists.shift) * static_cast<size_t>(lists.nx) +
                static_cast<size_t>((c - lists.c0) >> lists.shift);
            const int32_t* first = lists.items.data() + lists.start[k];
            const int32_t* last = lists.items.data() + lists.start[k + 1];
            for (const int32_t* it = first; it != last; ++it) {
                const int32_t seg = *it;
                if (lists.shift != 0) {
                    const CellBox b = layout.boxOf(pl, static_cast<size_t>(seg));
                    if (c < b.c0 || c > b.c1 || r < b.r0 || r > b.r1)
                        continue;
                }
                foldVisit(scan, visitSegment(pl, corners_, seg, p), seg);
            }
        }
    }
    if (scan.bestK < 0)
        return Sample{};
    return finishScan(pl, corners_, scan, p);
}

Sample SegmentGrid::scanLayout(double x, double y, int32_t cx, int32_t cy) const {
    if (holdsBlock(block_, cx, cy))
        return scanBlock(block_, x, y, cx, cy);
    if (holdsBlock(whole_, cx, cy))
        return scanBlock(whole_, x, y, cx, cy);
    return Sample{};  // not reached: the lists of a built grid hold every block
}

bool SegmentGrid::inWindow(double x, double y) const {
    if (line_ == nullptr || line_->points.size() < 2 || !(line_->length > 0.0) || nx_ == 0)
        return false;
    return x >= origin_.x && y >= origin_.y && x <= line_->bboxMax.x + reach_ &&
           y <= line_->bboxMax.y + reach_;
}

Sample SegmentGrid::sampleLiteral(double x, double y) const {
    if (!inWindow(x, y))
        return Sample{};
    const int32_t cx = clampedCell((x - origin_.x) / cell_, nx_ - 1);
    const int32_t cy = clampedCell((y - origin_.y) / cell_, ny_ - 1);
    return scanLayout(x, y, cx, cy);
}

// Query entry ----------------------------------------------------------------

Sample SegmentGrid::sample(double x, double y) const {
    if (!inWindow(x, y))
        return Sample{};
    // A filled block of few visits is scanned as it stands
    const int32_t cx = clampedCell((x - origin_.x) / cell_, nx_ - 1);
    const int32_t cy = clampedCell((y - origin_.y) / cell_, ny_ - 1);
    if (block_.shift == 0 && holdsBlock(block_, cx, cy) &&
        blockVisits_[static_cast<size_t>(cy - block_.r0) * static_cast<size_t>(block_.nx) +
                     static_cast<size_t>(cx - block_.c0)] <= kLiteralVisits)
        return scanBlock(block_, x, y, cx, cy);
    return sampleOutward(x, y);
}

Sample SegmentGrid::sampleOutward(double x, double y) const {
    if (!inWindow(x, y))
        return Sample{};
    Sample out;
    if (index_.covers(x, y) && index_.search(Vec2{x, y}, out))
        return out;
    const int32_t cx = clampedCell((x - origin_.x) / cell_, nx_ - 1);
    const int32_t cy = clampedCell((y - origin_.y) / cell_, ny_ - 1);
    return scanLayout(x, y, cx, cy);
}

}  // namespace gluvane
