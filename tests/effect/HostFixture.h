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
