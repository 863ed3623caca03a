// The table of injected call faults.

#include "host/CallFault.h"

#include <stdexcept>

namespace host {

void CallFaults::set(const std::string& function, const CallFault& fault) {
    // A negative call number names no call: refused rather than never firing
    if (fault.nth < 0)
        throw std::invalid_argument("call fault of " + function + " with a negative call number");
    std::lock_guard<std::mutex> lock(mutex_);
    faults_[function] = fault;
    calls_[function] = 0;
}

std::optional<CallFault> CallFaults::hit(const std::string& function) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int call = ++calls_[function];
    const auto it = faults_.find(function);
    if (it == faults_.end() || (it->second.nth != 0 && it->second.nth != call))
        return std::nullopt;
    return it->second;
}

}  // namespace host
