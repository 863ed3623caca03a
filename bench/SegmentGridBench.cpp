// Per-query cost of the segment grid on a 1,000-segment path.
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
    gluvane::SegmentGrid grid;
    grid.build(pl, static_cast<double>(state.range(0)) / 10.0);
    grid.halfWidth = grid.reach / 2.1;
    grid.outerRadius = 10.6;
    grid.capBlendStart = 450.0;
    grid.capBlendEnd = 451.0;

    // Query points on a jittered lattice over the grid's window
    std::vector<gluvane::Vec2> queries;
    const double w = pl.bboxMax.x + grid.reach - grid.origin.x;
    const double h = pl.bboxMax.y + grid.reach - grid.origin.y;
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i)
            queries.push_back(
                {grid.origin.x + (i + 0.37 * ((i * 7 + j * 3) % 5) / 5.0) / 64.0 * w,
                 grid.origin.y + (j + 0.41 * ((i * 3 + j * 5) % 7) / 7.0) / 64.0 * h});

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
    state.counters["cell"] = grid.cell;
}
// Reach 210.4 px is the default tape's; 20 px a narrow one.
BENCHMARK(BM_SegmentGridSample)->Arg(2104)->Arg(200);

}  // namespace
