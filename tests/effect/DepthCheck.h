#pragma once

// The 8-bit and 16-bit renders of a frame agree with its float render
// within one step of their grids, channel by channel.

#include "host/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace gluvane_test {

inline void expectIntegerDepthsAgree(const host::World& f, const host::World& w8,
                                     const host::World& w16) {
    ASSERT_EQ(w8.width(), f.width());
    ASSERT_EQ(w16.height(), f.height());
    double worst8 = 0.0, worst16 = 0.0;
    for (A_long y = 0; y < f.height(); ++y)
        for (A_long x = 0; x < f.width(); ++x) {
            const PF_PixelFloat& p = f.at<PF_PixelFloat>(x, y);
            const PF_Pixel& p8 = w8.at<PF_Pixel>(x, y);
            const PF_Pixel16& p16 = w16.at<PF_Pixel16>(x, y);
            const float fc[] = {p.alpha, p.red, p.green, p.blue};
            const int c8[] = {p8.alpha, p8.red, p8.green, p8.blue};
            const int c16[] = {p16.alpha, p16.red, p16.green, p16.blue};
            for (int i = 0; i < 4; ++i) {
                worst8 = std::max(worst8, std::fabs(c8[i] / 255.0 - fc[i]));
                worst16 = std::max(worst16, std::fabs(c16[i] / 32768.0 - fc[i]));
            }
        }
    EXPECT_LE(worst8, 1.0 / 255.0);
    EXPECT_LE(worst16, 1.0 / 32768.0 + 1e-7);
}

}  // namespace gluvane_test
