// "AEGP PF Interface Suite" 1: the layer an effect instance is applied to.

#include "host/HostCallbacks.h"
#include "host/ProjectHandles.h"

namespace host {

namespace {

const AEGP_PFInterfaceSuite1 kPFInterfaceSuite = {guarded<&Callbacks::getEffectLayer>};

}  // namespace

void Callbacks::offerInterfaceSuite(SuiteRegistry& registry) {
    registry.offer(AEGP_PF_INTERFACE_SUITE_NAME, AEGP_PF_INTERFACE_SUITE_VERSION,
                   &kPFInterfaceSuite);
}

A_Err Callbacks::getEffectLayer(PF_ProgPtr effectRef, AEGP_LayerH* layer) {
    Host* host = fromEffectRef(effectRef);
    if (!host || !layer)
        return kBadCallbackParamError;
    *layer = nullptr;
    // With nullResult set, the call can succeed while leaving *layer null.
    const CallFault fault = faultOf(*host, "AEGP_GetEffectLayer");
    A_Err err = fault.error;
    // A project with no effect layer answers kUnknownObjectError.
    if (!err && !host->project().effectLayer)
        err = kUnknownObjectError;
    if (!err && !fault.nullResult)
        *layer = layerHandle(host->project().effectLayer);
    // The call is logged with its final error, whether it succeeded or failed.
    host->recordAegpCall("AEGP_GetEffectLayer(effect)", err);
    return err;
}

}  // namespace host
