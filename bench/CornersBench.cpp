// Benchmarks of the per-pixel corner queries and the strip walk.
#include "Gluvane/model/Corners.h"
#include "Gluvane/model/Polyline.h"
#include "Gluvane/model/SegmentGrid.h"
#include "Gluvane/model/Strips.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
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

// mitreAt for each sample in turn, with the half width, softening and tuck.
void runMitreAt(benchmark::State& state, const Polyline& line, const std::vector<Sample>& samples,
                double halfWidth, double soften, double tuck) {
    size_t i = 0;
    for (auto _ : state) {
        const Sample& s = samples[i];
        benchmark::DoNotOptimize(
            mitreAt(line, s.seg, s.u * line.length, s.d, halfWidth, soften, tuck));
        if (++i == samples.size())
            i = 0;
    }
}

void BM_MitreAt(benchmark::State& state) {
    runMitreAt(state, pixels().line, pixels().samples, 12.0, 0.317, 1.303);
}
BENCHMARK(BM_MitreAt);

// The default tape (half width 100, tuck 100 %) on paths dense in joints:
// arg 0, a hand-drawn stroke of 2,000 jittered points across a 1920 x 1080
// frame; arg 1, a zig-zag of 100,000 segments in that frame; arg 2, a curve
// whose arc positions stop telling pixels apart (control points 4.4e96
// pixels away). Pixels on a lattice over the frame, each with its sample.
struct DensePixels {
    Polyline line;
    SegmentGrid grid;
    std::vector<Sample> samples;
    explicit DensePixels(int which) {
        std::vector<Vec2> pts;
        if (which == 0) {
            uint64_t state = 7;
            auto jitter = [&state]() {
                state = state * 6364136223846793005u + 1442695040888963407u;
                return static_cast<double>(state >> 11) * (6.0 / 9007199254740992.0) - 3.0;
            };
            for (int i = 0; i < 2000; ++i) {
                const double t = i / 1999.0;
                pts.push_back({1920.0 * (0.08 + 0.84 * t) + 76.8 * std::sin(t * 23.0) + jitter(),
                               1080.0 * (0.5 + 0.3 * std::sin(t * 9.5)) + jitter()});
            }
        } else if (which == 1) {
            for (int i = 0; i <= 100000; ++i)
                pts.push_back({160.0 + 1600.0 * i / 100000.0, (i % 2) ? 840.0 : 240.0});
        } else {
            pts.push_back({960, 540});
            flattenCubic({960, 540}, {960, -4.4e96}, {960, 540}, {993, 2.2e35}, 0.25, pts);
            flattenCubic({993, 2.2e35}, {1.5e73, 540}, {960, 540}, {960, 540}, 0.25, pts);
        }
        line = buildPolyline(pts, false);
        GridCorners corners;
        corners.halfWidth = 100.0;
        corners.capBlendStart = 409.2;
        corners.capBlendEnd = 410.2;
        grid.buildWindow(line, 210.4, corners, {0, 0}, {1920, 1080});
        for (int y = 0; y < 1080; y += 9)
            for (int x = 0; x < 1920; x += 9) {
                const Sample s = grid.sample(x + 0.5, y + 0.5);
                if (s.valid)
                    samples.push_back(s);
            }
    }
};

void BM_MitreAtDense(benchmark::State& state) {
    static const DensePixels paths[3] = {DensePixels(0), DensePixels(1), DensePixels(2)};
    const DensePixels& px = paths[state.range(0)];
    runMitreAt(state, px.line, px.samples, 100.0, 0.0, 1.0);
    state.counters["samples"] = static_cast<double>(px.samples.size());
}
BENCHMARK(BM_MitreAtDense)->DenseRange(0, 2);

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
