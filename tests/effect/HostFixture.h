#pragma once

// A test fixture that loads the built plug-in into a stand-in host, and
// helpers shared by the tests that drive the plug-in through it.

#include "host/Host.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gluvane_test {

// An output record with every byte set to `fill`, so that any field the
// plug-in writes, or leaves alone, shows.
inline PF_OutData filledOutData(unsigned char fill = 0xA5) {
    PF_OutData out;
    std::memset(&out, fill, sizeof(out));
    return out;
}

inline bool sameBytes(const PF_OutData& a, const PF_OutData& b) {
    return std::memcmp(&a, &b, sizeof(PF_OutData)) == 0;
}

// The width x height pixels of `a` from (ax, ay) hold the same bytes as those
// of `b` from (bx, by); both worlds of one depth.
inline bool sameRows(const host::World& a, A_long ax, A_long ay, const host::World& b, A_long bx,
                     A_long by, A_long width, A_long height) {
    const std::size_t px = host::pixelBytes(a.depth());
    for (A_long y = 0; y < height; ++y) {
        const auto* ra =
            static_cast<const unsigned char*>(a.row(ay + y)) + static_cast<std::size_t>(ax) * px;
        const auto* rb =
            static_cast<const unsigned char*>(b.row(by + y)) + static_cast<std::size_t>(bx) * px;
        if (std::memcmp(ra, rb, static_cast<std::size_t>(width) * px) != 0)
            return false;
    }
    return true;
}

// Two worlds of one size and depth whose pixels hold the same bytes.
inline bool sameBytes(const host::World& a, const host::World& b) {
    return a.width() == b.width() && a.height() == b.height() && a.depth() == b.depth() &&
           sameRows(a, 0, 0, b, 0, 0, a.width(), a.height());
}

// Every suite the plug-in acquired was released once, and it released
// nothing it had not acquired.
inline void expectSuitesBalanced(const host::Host& h) {
    EXPECT_EQ(h.suites().outstanding(), 0) << "suites left acquired";
    EXPECT_EQ(h.suites().strayReleases(), 0) << "releases without acquire";
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.loaded()) << host.loadError(); }

    host::Host host{GLUVANE_PLUGIN_PATH};
};

}  // namespace gluvane_test
