#pragma once

// Internal to the host library: the AEGP handles of the project's layers,
// compositions and items, looked up without trusting the handle, the text
// by which a call names them, and the fault served for a function.

#include "host/Host.h"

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

// The fault injected for the call of an AEGP function about to be served; a
// working call when none.
inline CallFault faultOf(Host& host, const char* function) {
    auto it = host.faults().aegpCalls.find(function);
    if (it == host.faults().aegpCalls.end())
        return CallFault{};
    if (it->second.nth == 0)
        return it->second;
    // Calls of this function so far, this one included
    const std::string prefix = std::string(function) + "(";
    int n = 1;
    for (const AegpCall& call : host.aegpCalls())
        if (call.text.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n == it->second.nth ? it->second : CallFault{};
}

}  // namespace host
