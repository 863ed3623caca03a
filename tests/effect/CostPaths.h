#pragma once

// Paths whose frames cost the most to render, as shape-layer outlines of a
// layer of width x height: a hand-drawn stroke of jittered points, dense
// zig-zags, and curves whose control points lie astronomically far off the
// layer. Shared by the frame-cost benchmarks and the tests that compare the
// windowed grid with the whole-path grid.

#include "host/FrameHost.h"
#include "support/Random.h"

#include <cmath>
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

}  // namespace gluvane_test
