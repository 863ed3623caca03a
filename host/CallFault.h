#pragma once

// Faults injected into single host functions, and the per-function call
// counts that decide which call fails. One table belongs to each Host; tests
// set a fault with Host::injectFault, and every host function that can fail
// asks the table on each call.

#include "PF_Effect.h"
#include "PF_Suites.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace host {

// A fault of one host function, named as the API names it ("checkout_param",
// "checkout_layer_pixels", "PF_GetPixelFormat", "AEGP_CreateComp", ...; the
// iterate suites' `iterate` as "iterate8", "iterate16" and "iterateFloat"),
// or "new_world" for every world the host allocates: the call fails with
// `error` (nothing done), or it succeeds with a null handle where it hands
// one out, or it answers `answer` instead of a true count (for
// AEGP_GetMatchName: it fills the whole buffer, unterminated), or it runs out
// of memory (std::bad_alloc thrown inside the host, which the plug-in sees as
// PF_Err_OUT_OF_MEMORY). It strikes every call of the function when nth is 0,
// else only its nth call (from 1), counted from when the fault was set.
struct CallFault {
    A_Err error = A_Err_NONE;
    bool nullResult = false;
    std::optional<A_long> answer;
    bool outOfMemory = false;
    int nth = 0;
};

// Call `nth` (0: every call) of a function fails with `error`.
inline CallFault failingCall(int nth, A_Err error) {
    CallFault f;
    f.error = error;
    f.nth = nth;
    return f;
}

// Call `nth` (0: every call) of a function succeeds with a null handle.
inline CallFault nullResultCall(int nth) {
    CallFault f;
    f.nullResult = true;
    f.nth = nth;
    return f;
}

// Call `nth` (0: every call) of a function runs out of memory.
inline CallFault outOfMemoryCall(int nth) {
    CallFault f;
    f.outOfMemory = true;
    f.nth = nth;
    return f;
}

// The faults set, by function name, with the calls counted since.
class CallFaults {
public:
    // Replaces the fault of `function` and starts its count again; throws
    // std::invalid_argument for a negative nth.
    void set(const std::string& function, const CallFault& fault);
    // Counts a call of `function` and answers its fault when this call is
    // struck.
    std::optional<CallFault> hit(const std::string& function);

private:
    std::mutex mutex_;
    std::map<std::string, CallFault> faults_;
    std::map<std::string, int> calls_;
};

}  // namespace host
