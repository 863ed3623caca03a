// "AEGP PF Interface Suite" 1: the layer an effect instance is applied to.

#include "host/FrameHost.h"
#include "host/HostCallbacks.h"

namespace host {

namespace {

A_Err getEffectLayer(PF_ProgPtr effectRef, AEGP_LayerH* layer) {
    Host* host = Callbacks::fromEffectRef(effectRef);
    if (!host || !layer)
        return kBadCallbackParamError;
    *layer = nullptr;
    if (const auto fault = host->frame().hit("AEGP_GetEffectLayer")) {
        if (fault->nullResult || fault->error != A_Err_NONE)
            return fault->error;
    }
    Layer* effectLayer = host->project().effectLayer;
    if (!effectLayer)
        return kBadCallbackParamError;
    *layer = reinterpret_cast<AEGP_LayerH>(effectLayer);
    return A_Err_NONE;
}

const AEGP_PFInterfaceSuite1 kPFInterfaceSuite = {&getEffectLayer};

}  // namespace

void offerInterfaceSuite(SuiteRegistry& registry) {
    registry.offer(AEGP_PF_INTERFACE_SUITE_NAME, AEGP_PF_INTERFACE_SUITE_VERSION,
                   &kPFInterfaceSuite);
}

}  // namespace host
