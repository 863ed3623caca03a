#pragma once

// Internal to the host library: the AEGP handles of the project's layers,
// compositions and items, looked up without trusting the handle, the text
// by which a call names them, and the fault served for a function.

#include "host/Host.h"

#include <new>
#include <string>

namespace host {

inline AEGP_LayerH layerHandle(Layer* layer) {
    return reinterpret_cast<AEGP_LayerH>(layer);
}

inline AEGP_CompH compHandle(Composition* comp) {
    return reinterpret_cast<AEGP_CompH>(comp);
}

inline AEGP_ItemH itemHandle(Composition* comp) {
    return comp ? reinterpret_cast<AEGP_ItemH>(&comp->item) : nullptr;
}

// The objects behind handles; null for a handle that names none.
Layer* findLayer(Project& project, AEGP_LayerH handle);
Composition* findComp(Project& project, AEGP_CompH handle);
Composition* findItem(Project& project, AEGP_ItemH handle);

// `layer "Name"`, `comp "Name"`, `item "Name"`; `null`; `unknown`.
std::string describeLayer(Project& project, AEGP_LayerH handle);
std::string describeComp(Project& project, AEGP_CompH handle);
std::string describeItem(Project& project, AEGP_ItemH handle);

// The fault injected for the call of a host function about to be served
// (the call counted); a working call when none. A call made to run out of
// memory throws std::bad_alloc here, as an allocation of the call would.
inline CallFault faultOf(Host& host, const char* function) {
    const CallFault fault = host.hitFault(function).value_or(CallFault{});
    if (fault.outOfMemory)
        throw std::bad_alloc();
    return fault;
}

}  // namespace host
