#pragma once

// A stand-in host that has run parameter set-up, so that its parameter array
// holds the plug-in's 161 definitions, and helpers over that array.

#include "Gluvane/Params.h"
#include "HostFixture.h"

#include <cstring>
#include <memory>
#include <vector>

namespace gluvane_test {

// Loads the plug-in and declares its parameters; null (with a test failure)
// when either fails.
inline std::unique_ptr<host::Host> hostWithParams() {
    auto h = std::make_unique<host::Host>(GLUVANE_PLUGIN_PATH);
    if (!h->loaded()) {
        ADD_FAILURE() << h->loadError();
        return nullptr;
    }
    PF_OutData out{};
    const PF_Err err = h->send(PF_Cmd_PARAMS_SETUP, out);
    if (err != PF_Err_NONE || h->params().size() != gluvane::PARAM_COUNT) {
        ADD_FAILURE() << "parameter set-up failed: " << err;
        return nullptr;
    }
    h->suites().resetCounts();
    return h;
}

// A copy of the host's parameter records.
inline std::vector<PF_ParamDef> snapshot(const host::Host& h) {
    return std::vector<PF_ParamDef>(h.params().begin(), h.params().end());
}

inline bool sameParam(const PF_ParamDef& a, const PF_ParamDef& b) {
    return std::memcmp(&a, &b, sizeof(PF_ParamDef)) == 0;
}

class ParamHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostPtr = hostWithParams();
        ASSERT_TRUE(hostPtr);
    }

    host::Host& host() { return *hostPtr; }
    PF_ParamDef& param(int index) { return host().params()[static_cast<std::size_t>(index)]; }

    std::unique_ptr<host::Host> hostPtr;
};

}  // namespace gluvane_test
