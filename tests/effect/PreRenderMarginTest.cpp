// The render margin and the rectangle rules of smart pre-render.

#include "Gluvane/PreRender.h"

#include <gtest/gtest.h>

#include <limits>

namespace gluvane_test {
namespace {

using namespace gluvane;

// With these inputs the margin is 233 at downsample 1; PreRenderTest's traces show it as 200 + 2 +
// 14 + 10 + 3 + 4.
MarginInputs Defaults() {
    MarginInputs m;
    m.width = 200;
    m.carrierSideRoughness = 2;
    m.fiberLength = 14;
    m.shadowWidth = 5;
    m.contentShadowWidth = 3;
    m.masterScale = 100;
    return m;
}

TEST(RenderMarginTest, Table) {
    // Each case pairs inputs and a downsample factor with the margin expected from RenderMargin.
    struct Case {
        const char* what;
        MarginInputs in;
        double ds;
        int32_t margin;
    };
    MarginInputs negative = Defaults();
    // Negative expansions are clamped and add nothing, so the margin stays at 233.
    negative.adhesiveExpansion = -50;
    negative.carrierExpansion = -50;
    MarginInputs positive = Defaults();
    // Positive expansions add in full: 233 + 10 + 5 = 248.
    positive.adhesiveExpansion = 10;
    positive.carrierExpansion = 5;
    MarginInputs tinyScale = Defaults();
    tinyScale.masterScale = -500;
    MarginInputs huge = Defaults();
    // The sum would pass int32 range; the margin saturates at its maximum instead of wrapping.
    huge.width = 1e12;
    MarginInputs sinking = Defaults();
    // The parts add up to a negative sum, and the margin is clamped to 0.
    sinking.width = 0;
    sinking.carrierSideRoughness = -1000;
    const Case cases[] = {
        {"defaults", Defaults(), 1.0, 233},
        {"half resolution", Defaults(), 0.5, 117},
        {"negative expansions add nothing", negative, 1.0, 233},
        {"positive expansions add", positive, 1.0, 248},
        {"master scale factor floor", tinyScale, 1.0, 3},
        {"saturates", huge, 1.0, std::numeric_limits<int32_t>::max()},
        {"never negative", sinking, 1.0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenderMargin(c.in, c.ds), c.margin) << c.what;
}

TEST(RenderMarginTest, DownsampleFactor) {
    // The factor is numerator over denominator; a zero or negative numerator or a zero denominator
    // gives 1.
    EXPECT_DOUBLE_EQ(DownsampleFactor({1, 2}), 0.5);
    EXPECT_DOUBLE_EQ(DownsampleFactor({3, 1}), 3.0);
    EXPECT_DOUBLE_EQ(DownsampleFactor({1, 0}), 1.0);
    EXPECT_DOUBLE_EQ(DownsampleFactor({0, 4}), 1.0);
    EXPECT_DOUBLE_EQ(DownsampleFactor({-1, 4}), 1.0);
}

TEST(RectRulesTest, GrowSaturatesAndUnionWidens) {
    const int32_t lo = std::numeric_limits<int32_t>::min();
    const int32_t hi = std::numeric_limits<int32_t>::max();
    // left - 100 and right + 100 would leave int32 range and are pinned to its ends; top and
    // bottom grow normally.
    PF_LRect g = GrowRect(PF_LRect{lo + 5, -10, hi - 5, 10}, 100);
    EXPECT_EQ(g.left, lo);
    EXPECT_EQ(g.right, hi);
    EXPECT_EQ(g.top, -110);
    EXPECT_EQ(g.bottom, 110);

    PF_LRect dst{};
    // A source with left == right is empty and leaves dst unchanged.
    UnionRect(dst, PF_LRect{5, 5, 5, 10});  // empty source
    EXPECT_EQ(dst.right, 0);
    UnionRect(dst, PF_LRect{1, 2, 3, 4});  // empty destination takes it
    EXPECT_EQ(dst.left, 1);
    EXPECT_EQ(dst.bottom, 4);
    // The union takes the smaller left and top and the larger right and bottom.
    UnionRect(dst, PF_LRect{-1, 3, 2, 9});  // widened, never shrunk
    EXPECT_EQ(dst.left, -1);
    EXPECT_EQ(dst.top, 2);
    EXPECT_EQ(dst.right, 3);
    EXPECT_EQ(dst.bottom, 9);
}

}  // namespace
}  // namespace gluvane_test
