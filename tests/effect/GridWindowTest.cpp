// Whole frames rendered with the segment grid built over the output (as the
// render builds it) against the same frames with the grid built over the
// whole path: the same bytes, on random paths larger than the frame and on
// curves whose control points lie astronomically far off, moved so that the
// tape shows.

#include "Gluvane/GeometrySetup.h"
#include "HostFixture.h"
#include "TapeScene.h"
#include "support/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace gluvane_test {
namespace {

struct PathCase {
    const char* name;
    std::vector<gluvane::Vec2> points;
    bool closed;
    PF_LRect rect;
    double cornerRadius;
};

// The looks of the paper tape with the geometry built from `points`, the
// grid over the whole path or over the output `rect`.
std::unique_ptr<gluvane::BandContext> tapeAlong(const PathCase& c, bool window) {
    auto ctx = paperTape(false);
    ctx->cornerRadius = c.cornerRadius;
    ctx->cornerFold = 0.5;
    ctx->outputOrigin = {static_cast<double>(c.rect.left), static_cast<double>(c.rect.top)};
    const gluvane::OutputSize size{c.rect.right - c.rect.left, c.rect.bottom - c.rect.top};
    gluvane::SetupGeometry(*ctx, c.points, c.closed, window ? &size : nullptr);
    return ctx;
}

// A random stroke of straight runs, right angles and free turns, three
// times the frame's size and more, with a far point now and then.
std::vector<gluvane::Vec2> strayPath(Rng& rng, int n) {
    std::vector<gluvane::Vec2> pts{{rng.range(-300.0, 500.0), rng.range(-300.0, 400.0)}};
    gluvane::Vec2 dir{1.0, 0.0};
    for (int i = 1; i < n; ++i) {
        const double pick = rng.unit();
        if (pick < 0.2)
            dir = {dir.y, -dir.x};
        else if (pick < 0.7) {
            const double a = rng.range(-3.14159, 3.14159);
            dir = {std::cos(a), std::sin(a)};
        }
        gluvane::Vec2 next = pts.back() + dir * rng.range(2.0, 180.0);
        if (rng.chance(0.05))
            next = next * rng.range(20.0, 5000.0);
        pts.push_back({std::floor(next.x), std::floor(next.y)});
    }
    return pts;
}

std::vector<PathCase> cases() {
    std::vector<PathCase> out;
    Rng rng(15);
    const PF_LRect frame{0, 0, 200, 150};
    for (int i = 0; i < 6; ++i)
        out.push_back({"random", strayPath(rng, 8 + 20 * i), i % 3 == 2, frame, i % 2 ? 0.6 : 0.0});
    // The far control points, moved by (960, 540), seen around the start
    auto far = [](gluvane::Vec2 p0, gluvane::Vec2 c1, gluvane::Vec2 c2, gluvane::Vec2 p3) {
        const gluvane::Vec2 d{960, 540};
        return cubicPoints(p0 + d, c1 + d, c2 + d, p3 + d);
    };
    const PF_LRect near{920, 500, 1000, 580};
    std::vector<gluvane::Vec2> a = far({0, 0}, {0, -4.4e96}, {0, 0}, {33, 2.2e35});
    std::vector<gluvane::Vec2> a2 = far({33, 2.2e35}, {1.5e73, 0}, {0, 0}, {0, 0});
    a.insert(a.end(), a2.begin() + 1, a2.end());
    out.push_back({"far 4.4e96", a, false, near, 0.0});
    // As given: its last segments come back to the origin from 1e73 pixels
    // away, where their computed distances are mostly rounding
    std::vector<gluvane::Vec2> g = cubicPoints({0, 0}, {0, -4.4e96}, {0, 0}, {33, 2.2e35});
    std::vector<gluvane::Vec2> g2 = cubicPoints({33, 2.2e35}, {1.5e73, 0}, {0, 0}, {0, 0});
    g.insert(g.end(), g2.begin() + 1, g2.end());
    out.push_back({"far 4.4e96 as given", g, false, {-32, -32, 32, 32}, 0.0});
    std::vector<gluvane::Vec2> b = far({0, 0}, {0, -4e20}, {0, 0}, {33, 2e10});
    std::vector<gluvane::Vec2> b2 = far({33, 2e10}, {1.5e15, 0}, {0, 0}, {0, 0});
    b.insert(b.end(), b2.begin() + 1, b2.end());
    out.push_back({"far 4e20", b, false, near, 0.3});
    out.push_back({"far 1e154",
                   far({10, 10}, {10, 1e154}, {20, -1e154}, {11, 20}),
                   false,
                   {930, 515, 1010, 595},
                   0.0});
    return out;
}

TEST(GridWindow, FramesAsTheWholePathGridGivesThem) {
    host::Host h(GLUVANE_PLUGIN_PATH);
    ASSERT_TRUE(h.loaded()) << h.loadError();
    int drawn = 0;
    for (const PathCase& c : cases()) {
        SCOPED_TRACE(c.name);
        auto whole = tapeAlong(c, false);
        auto windowed = tapeAlong(c, true);
        ASSERT_EQ(whole->valid, windowed->valid);
        if (!whole->valid)
            continue;
        EXPECT_LE(windowed->grid.entryCount(), whole->grid.entryCount());
        auto a = renderContext(h, *whole, host::Depth::Float32, c.rect, 4);
        auto b = renderContext(h, *windowed, host::Depth::Float32, c.rect, 4);
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(sameBytes(*a, *b));
        bool any = false;
        for (A_long y = 0; y < a->height() && !any; ++y)
            for (A_long x = 0; x < a->width() && !any; ++x)
                any = a->at<PF_PixelFloat>(x, y).alpha > 0.0f;
        drawn += any ? 1 : 0;
    }
    EXPECT_GE(drawn, 5);  // most frames show tape
}

}  // namespace
}  // namespace gluvane_test
