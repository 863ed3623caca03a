#pragma once

// Helpers for the frame set-up tests: the render parameters at their
// defaults, as the stand-in host recorded them at parameter set-up, and
// smart-render callbacks that hand out a chosen artwork world.

#include "Gluvane/RenderContext.h"
#include "Gluvane/RenderParams.h"
#include "host/Host.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gluvane_test {

// The 125 render definitions at the defaults of parameter set-up.
struct RenderDefs {
    PF_ParamDef defs[gluvane::kRenderParamCount];

    explicit RenderDefs(host::Host& h) {
        PF_OutData out{};
        EXPECT_EQ(h.send(PF_Cmd_PARAMS_SETUP, out), PF_Err_NONE);
        for (int i = 0; i < gluvane::kRenderParamCount; ++i)
            defs[i] = h.params()[static_cast<std::size_t>(gluvane::kRenderParams[i])];
    }

    PF_ParamDef& operator[](gluvane::ParamIndex index) {
        return defs[gluvane::RenderParamSlot(index)];
    }
};

// Smart-render callbacks whose artwork checkout answers `g_artwork`.
struct FakeArtwork {
    static PF_EffectWorld*& world() {
        static PF_EffectWorld* w = nullptr;
        return w;
    }
    static PF_Err checkoutPixels(PF_ProgPtr, A_long id, PF_EffectWorld** pixels) {
        *pixels = id == gluvane::PARAM_ARTWORK_LAYER ? world() : nullptr;
        return PF_Err_NONE;
    }
    PF_SmartRenderCallbacks cb{&FakeArtwork::checkoutPixels, nullptr};
    PF_SmartRenderInput input{};
    PF_SmartRenderExtra extra{&input, &cb};

    explicit FakeArtwork(PF_EffectWorld* w) { world() = w; }
    ~FakeArtwork() { world() = nullptr; }
};

}  // namespace gluvane_test
