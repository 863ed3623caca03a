#pragma once

// Paths whose frames cost the most to render, as shape-layer outlines of a
// layer of width x height: a hand-drawn stroke of jittered points, dense
// zig-zags, curves whose control points lie astronomically far off the
// layer, a line traced back and forth, a nearly straight line of many short
// segments, a lattice path that retraces itself, random chords, a polygon
// on an ellipse and a walk of sharp turns. Shared by the frame-cost benchmarks and the tests
// that compare the windowed grid with the whole-path grid.

#include "host/FrameHost.h"
#include "support/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace gluvane_test {

// `count` points along a wavy stroke across the layer, each moved by up to
// `jitter` pixels, as a hand drawing with a shaky pen.
inline host::Outline handDrawnOutline(int count, double jitter, A_long width, A_long height,
                                      uint64_t seed = 7) {
    Rng rng(seed);
    std::vector<std::pair<double, double>> pts;
    const double w = static_cast<double>(width), h = static_cast<double>(height);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(count - 1);
        const double x = w * (0.08 + 0.84 * t) + 0.04 * w * std::sin(t * 23.0);
        const double y = h * (0.5 + 0.3 * std::sin(t * 9.5) + 0.06 * std::cos(t * 31.0));
        pts.emplace_back(x - w / 2.0 + rng.range(-jitter, jitter),
                         y - h / 2.0 + rng.range(-jitter, jitter));
    }
    return host::polygonOutline(pts, true);
}

// A zig-zag of `segments` straight segments between the heights 2/9 and 7/9
// of the layer, advancing from 1/12 to 11/12 of its width.
inline host::Outline zigZagOutline(int segments, A_long width, A_long height) {
    std::vector<std::pair<double, double>> pts;
    const double w = static_cast<double>(width), h = static_cast<double>(height);
    for (int i = 0; i <= segments; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(segments);
        const double x = w * (1.0 / 12.0 + 10.0 / 12.0 * t);
        const double y = h * ((i % 2) != 0 ? 7.0 / 9.0 : 2.0 / 9.0);
        pts.emplace_back(x - w / 2.0, y - h / 2.0);
    }
    return host::polygonOutline(pts, true);
}

// The curves with far control points, in layer pixels, moved by (dx, dy):
// 0: M 0 0 C 0 -4.4e96 0 0 33 2.2e35 C 1.5e73 0 0 0 0 0
// 1: M 0 0 C 0 -4e20 0 0 33 2e10 C 1.5e15 0 0 0 0 0
// 2: M 10 10 C 10 1e154 20 -1e154 11 20
inline host::Outline farControlOutline(int which, double dx, double dy, A_long width,
                                       A_long height) {
    auto seg = [&](double c1x, double c1y, double c2x, double c2y, double x, double y) {
        return host::CubicSegment{c1x + dx, c1y + dy, c2x + dx, c2y + dy, x + dx, y + dy};
    };
    switch (which) {
        case 0:
            return host::cubicOutline(
                dx, dy, {seg(0, -4.4e96, 0, 0, 33, 2.2e35), seg(1.5e73, 0, 0, 0, 0, 0)}, width,
                height);
        case 1:
            return host::cubicOutline(
                dx, dy, {seg(0, -4e20, 0, 0, 33, 2e10), seg(1.5e15, 0, 0, 0, 0, 0)}, width, height);
        default:
            return host::cubicOutline(10 + dx, 10 + dy, {seg(10, 1e154, 20, -1e154, 11, 20)}, width,
                                      height);
    }
}

// Points in layer pixels (origin top left) as a layer-centred open outline.
inline host::Outline pixelOutline(const std::vector<std::pair<double, double>>& pixels,
                                  A_long width, A_long height) {
    std::vector<std::pair<double, double>> pts;
    pts.reserve(pixels.size());
    for (const auto& [x, y] : pixels)
        pts.emplace_back(x - static_cast<double>(width) / 2.0,
                         y - static_cast<double>(height) / 2.0);
    return host::polygonOutline(pts, true);
}

// M 100 540, then `segments` times L to the other end, 1820 540 or 100 540
// (at HD): one line, or the line traced back and forth.
inline host::Outline retraceOutline(int segments, A_long width, A_long height) {
    std::vector<std::pair<double, double>> pts{{100.0, 540.0}};
    for (int i = 0; i < segments; ++i)
        pts.emplace_back(i % 2 == 0 ? 1820.0 : 100.0, 540.0);
    return pixelOutline(pts, width, height);
}

// M 20 180, then 20,000 times l 0.03 dy, dy -0.0003 for segments 0-999,
// +0.0003 for 1,000-1,999, and so on (at 640 x 360).
inline host::Outline nearStraightOutline(A_long width, A_long height) {
    std::vector<std::pair<double, double>> pts{{20.0, 180.0}};
    for (int i = 0; i < 20000; ++i)
        pts.emplace_back(pts.back().first + 0.03,
                         pts.back().second + ((i / 1000) % 2 == 0 ? -0.0003 : 0.0003));
    return pixelOutline(pts, width, height);
}

// x = i mod 96, y = 37 i mod 64 for i < 10,000: a lattice path that retraces
// itself 52 times (at 96 x 64).
inline host::Outline latticeOutline(A_long width, A_long height) {
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < 10000; ++i)
        pts.emplace_back(static_cast<double>(i % 96), static_cast<double>((37 * i) % 64));
    return pixelOutline(pts, width, height);
}

// `count` chords between random points of the layer.
inline host::Outline chordsOutline(int count, A_long width, A_long height, uint64_t seed = 2000) {
    Rng rng(seed);
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i <= count; ++i)
        pts.emplace_back(rng.range(0.0, static_cast<double>(width)),
                         rng.range(0.0, static_cast<double>(height)));
    return pixelOutline(pts, width, height);
}

// A walk of 181 points through a layer of width x height that turns by 135
// to 171 degrees at every point, left and right in turn, with steps of 20 to
// 80 pixels (turned back, and held to the layer, where a step would leave
// it); random from a fixed seed.
inline host::Outline sharpWalkOutline(A_long width, A_long height) {
    uint32_t state = 12345u;
    auto unit = [&]() {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return static_cast<double>(state) / 2147483648.0;
    };
    const double w = static_cast<double>(width), h = static_cast<double>(height);
    double x = w / 2.0, y = h / 2.0, a = 0.0;
    std::vector<std::pair<double, double>> pts{{x, y}};
    for (int i = 0; i < 180; ++i) {
        a += 3.141592653589793 * (0.75 + 0.2 * unit()) * (i % 2 == 1 ? 1.0 : -1.0);
        const double step = 20.0 + 60.0 * unit();
        double nx = x + step * std::cos(a), ny = y + step * std::sin(a);
        if (!(nx >= 0.0 && nx <= w && ny >= 0.0 && ny <= h)) {
            a += 3.141592653589793;
            nx = std::clamp(x + step * std::cos(a), 0.0, w);
            ny = std::clamp(y + step * std::sin(a), 0.0, h);
        }
        x = nx;
        y = ny;
        pts.emplace_back(x, y);
    }
    return pixelOutline(pts, width, height);
}

// M, then the 2,001 points x = 960 + 700 cos t, y = 540 + 350 sin t,
// t = 2 pi i / 2000 (at HD).
inline host::Outline ellipseOutline(A_long width, A_long height) {
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i <= 2000; ++i) {
        const double t = 2.0 * 3.141592653589793 * i / 2000.0;
        pts.emplace_back(960.0 + 700.0 * std::cos(t), 540.0 + 350.0 * std::sin(t));
    }
    return pixelOutline(pts, width, height);
}

}  // namespace gluvane_test
