// Benchmarks of the per-pixel corner queries and the strip walk.
#include "Gluvane/model/Corners.h"
#include "Gluvane/model/Polyline.h"
#include "Gluvane/model/SegmentGrid.h"
#include "Gluvane/model/Strips.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

using namespace gluvane;

// A zig-zag of 200 sharp joints across a 2000-pixel frame.
Polyline zigzag() {
    std::vector<Vec2> pts;
    for (int i = 0; i <= 200; ++i)
        pts.push_back({10.0 * i, (i % 2) ? 60.0 : 0.0});
    return buildPolyline(pts, false);
}

// A gentle wave of 200 joints of about one degree each, as a flattened curve.
Polyline wave() {
    std::vector<Vec2> pts;
    for (int i = 0; i <= 200; ++i)
        pts.push_back({10.0 * i, 30.0 + 30.0 * std::sin(0.05 * i)});
    return buildPolyline(pts, false);
}

// Grid samples of a row of pixels along the band.
struct Pixels {
    Polyline line;
    SegmentGrid grid;
    std::vector<Sample> samples;
    std::vector<Vec2> pos;
    explicit Pixels(Polyline path) : line(std::move(path)) {
        grid.build(line, 40.0);
        for (int i = 0; i < 4096; ++i) {
            Vec2 p{0.5 * i, 30.0 + 25.0 * std::sin(0.01 * i)};
            Sample s = grid.sample(p.x, p.y);
            if (!s.valid)
                continue;
            samples.push_back(s);
            pos.push_back(p);
        }
    }
};

const Pixels& pixels() {
    static const Pixels px(zigzag());
    return px;
}

const Pixels& wavePixels() {
    static const Pixels px(wave());
    return px;
}

void BM_MitreAt(benchmark::State& state) {
    const Pixels& px = pixels();
    size_t i = 0;
    for (auto _ : state) {
        const Sample& s = px.samples[i];
        benchmark::DoNotOptimize(
            mitreAt(px.line, s.seg, s.u * px.line.length, s.d, 12.0, 0.317, 1.303));
        if (++i == px.samples.size())
            i = 0;
    }
}
BENCHMARK(BM_MitreAt);

void runCornerFoldMark(benchmark::State& state, const Pixels& px) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            cornerFoldMark(px.line, px.samples[i], px.pos[i].x, px.pos[i].y, 12.0));
        if (++i == px.samples.size())
            i = 0;
    }
}

void BM_CornerFoldMark(benchmark::State& state) {
    runCornerFoldMark(state, pixels());
}
BENCHMARK(BM_CornerFoldMark);

void BM_CornerFoldMarkGentleCurve(benchmark::State& state) {
    runCornerFoldMark(state, wavePixels());
}
BENCHMARK(BM_CornerFoldMarkGentleCurve);

void BM_BuildStrips(benchmark::State& state) {
    const Polyline& line = pixels().line;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            buildStrips(line, 0.5, 1e12, 12.0, 12.0, 7u, 0.06, 0.02, 1.5, 256));
}
BENCHMARK(BM_BuildStrips);

}  // namespace
