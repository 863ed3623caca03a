// Per-query cost of the segment grid on a 1,000-segment path, and the build
// time and memory of the grid over a path of many long diagonal segments;
// the query of a windowed grid beyond its window, near a dense cluster.
#include "Gluvane/model/SegmentGrid.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A winding open path of 1,000 segments across a 2000 x 1200 frame.
gluvane::Polyline windingPath() {
    std::vector<gluvane::Vec2> pts;
    for (int i = 0; i <= 1000; ++i) {
        double t = i / 1000.0;
        pts.push_back(
            {100.0 + 1800.0 * t + 80.0 * std::sin(t * 97.0),
             600.0 + 450.0 * std::sin(t * 18.84955592153876) + 60.0 * std::cos(t * 41.0)});
    }
    return gluvane::buildPolyline(pts, false);
}

void BM_SegmentGridSample(benchmark::State& state) {
    const gluvane::Polyline pl = windingPath();
    const double reach = static_cast<double>(state.range(0)) / 10.0;
    gluvane::GridCorners corners;
    corners.halfWidth = reach / 2.1;
    corners.outerRadius = 10.6;
    corners.capBlendStart = 450.0;
    corners.capBlendEnd = 451.0;
    gluvane::SegmentGrid grid;
    grid.build(pl, reach, corners);
    const gluvane::Vec2 origin = grid.origin();

    // Query points on a jittered lattice over the grid's window
    std::vector<gluvane::Vec2> queries;
    const double w = pl.bboxMax.x + reach - origin.x;
    const double h = pl.bboxMax.y + reach - origin.y;
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i)
            queries.push_back({origin.x + (i + 0.37 * ((i * 7 + j * 3) % 5) / 5.0) / 64.0 * w,
                               origin.y + (j + 0.41 * ((i * 3 + j * 5) % 7) / 7.0) / 64.0 * h});

    size_t q = 0;
    int64_t valid = 0;
    for (auto _ : state) {
        gluvane::Sample s = grid.sample(queries[q].x, queries[q].y);
        valid += s.valid;
        benchmark::DoNotOptimize(s);
        q = (q + 1) & (queries.size() - 1);
    }
    state.counters["validShare"] =
        static_cast<double>(valid) / static_cast<double>(state.iterations());
    state.counters["cell"] = grid.cell();
}
// Reach 210.4 px is the default tape's; 20 px a narrow one.
BENCHMARK(BM_SegmentGridSample)->Arg(2104)->Arg(200);

// A zig-zag of `n` diagonal segments, each spanning 4000 x 4000 pixels.
gluvane::Polyline zigZag(int n) {
    std::vector<gluvane::Vec2> pts;
    for (int i = 0; i <= n; ++i)
        pts.push_back({(i % 2) * 4000.0, (i % 2) * 4000.0 + 4000.0 * i / n});
    return gluvane::buildPolyline(pts, false);
}

// Build of the grid over the zig-zag at the default tape's reach. The
// counters give the grid's own memory (start offsets and entries) and what
// one list per cell at the reach's cell size would take (24-byte list
// headers and one entry per cell of each segment's box).
void BM_SegmentGridBuildZigZag(benchmark::State& state) {
    const double reach = 210.4;
    const gluvane::Polyline pl = zigZag(static_cast<int>(state.range(0)));
    gluvane::SegmentGrid grid;
    for (auto _ : state) {
        grid.build(pl, reach);
        benchmark::DoNotOptimize(grid);
    }
    const double cells = static_cast<double>(grid.cellCount());
    const double entries = static_cast<double>(grid.entryCount());
    state.counters["cell"] = grid.cell();
    state.counters["cells"] = cells;
    state.counters["entries"] = entries;
    state.counters["gridMB"] = ((cells + 1.0) * 4.0 + entries * 4.0) / 1e6;

    const gluvane::Vec2 lo = pl.bboxMin - gluvane::Vec2{reach, reach};
    const gluvane::Vec2 hi = pl.bboxMax + gluvane::Vec2{reach, reach};
    double listCells =
        (std::floor((hi.x - lo.x) / reach) + 1.0) * (std::floor((hi.y - lo.y) / reach) + 1.0);
    double listEntries = 0.0;
    for (size_t i = 0; i + 1 < pl.points.size(); ++i) {
        const gluvane::Vec2 a = pl.points[i].pos - lo, b = pl.points[i + 1].pos - lo;
        listEntries += (std::abs(std::floor(a.x / reach) - std::floor(b.x / reach)) + 1.0) *
                       (std::abs(std::floor(a.y / reach) - std::floor(b.y / reach)) + 1.0);
    }
    state.counters["perCellListMB"] = (listCells * 24.0 + listEntries * 4.0) / 1e6;
}
BENCHMARK(BM_SegmentGridBuildZigZag)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A windowed grid over a frame near the origin of a path whose far point
// makes its layout 10,000,000 px wide, asked 30,000 px from the frame,
// beyond the search index: its 3 x 3 block is scanned from the lists of the
// whole layout, and a cluster of 200,000 short segments lies 30,000 px
// farther on. Counters: the build's time and the query's answers.
void BM_SegmentGridSampleBeyondWindow(benchmark::State& state) {
    std::vector<gluvane::Vec2> pts{{0, 0}, {1e7, 1e7}};
    for (int i = 0; i < 200000; ++i)
        pts.push_back({60000.0 + (i % 100) * 0.5, 60000.0 + (i % 2) * 3.0 + i * 1e-4});
    const gluvane::Polyline pl = gluvane::buildPolyline(pts, false);
    gluvane::GridCorners corners;
    corners.halfWidth = 4.0;
    corners.capBlendStart = 15.0;
    corners.capBlendEnd = 18.0;
    gluvane::SegmentGrid grid;
    grid.buildWindow(pl, 10.0, corners, {0, 0}, {100, 100});
    size_t q = 0;
    int64_t valid = 0;
    for (auto _ : state) {
        const double t = static_cast<double>(q & 1023u);
        gluvane::Sample s = grid.sample(30000.0 + t, 30000.0 + 0.5 * t);
        valid += s.valid;
        benchmark::DoNotOptimize(s);
        ++q;
    }
    state.counters["validShare"] =
        static_cast<double>(valid) / static_cast<double>(state.iterations());
    state.counters["cell"] = grid.cell();
}
BENCHMARK(BM_SegmentGridSampleBeyondWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
