// Suite access for one command: the suite handler and the scoped suite.

#include "Util/SuiteHandler.h"

#include "Util/ScopedSuite.h"

#include <cstring>

namespace {

// Asks the host for one suite; null when it cannot supply it. A host that
// reports success without a table gets its acquire balanced right away.
const void* AcquireFromHost(const PF_BasicSuite* basic, const char* name, A_long version) {
    if (!basic || !basic->AcquireSuite)
        return nullptr;
    const void* suite = nullptr;
    if (basic->AcquireSuite(name, version, &suite) != A_Err_NONE)
        return nullptr;
    if (!suite && basic->ReleaseSuite)
        basic->ReleaseSuite(name, version);
    return suite;
}

void ReleaseToHost(const PF_BasicSuite* basic, const char* name, A_long version) {
    if (basic && basic->ReleaseSuite)
        basic->ReleaseSuite(name, version);
}

constexpr char kSuiteErrorMessage[] = "Not able to acquire AEFX Suite.";

}  // namespace

// AEGP_SuiteHandler Method Definitions
AEGP_SuiteHandler::AEGP_SuiteHandler(const PF_BasicSuite* basicSuite) : basic(basicSuite) {
    for (Slot& s : slots)
        s = Slot{nullptr, nullptr, 0};
    for (int& o : order)
        o = 0;
}

AEGP_SuiteHandler::~AEGP_SuiteHandler() {
    // Release in the reverse order of acquisition
    for (int i = acquiredCount - 1; i >= 0; --i) {
        const Slot& s = slots[order[i]];
        ReleaseToHost(basic, s.name, s.version);
    }
}

void AEGP_SuiteHandler::MissingSuiteError() {
    throw PF_Err(PF_Err_MISSING_SUITE);
}

const void* AEGP_SuiteHandler::Acquire(int slot, const char* name, A_long version) const {
    Slot& s = slots[slot];
    if (s.suite)
        return s.suite;
    const void* suite = AcquireFromHost(basic, name, version);
    if (!suite)
        MissingSuiteError();
    s = Slot{suite, name, version};
    order[acquiredCount++] = slot;
    return suite;
}

// ScopedSuite Support
const void* AcquireScopedSuite(const PF_InData* in_data, PF_OutData* out_data, const char* name,
                               A_long version) {
    const PF_BasicSuite* basic = in_data ? in_data->pica_basicP : nullptr;
    if (const void* suite = AcquireFromHost(basic, name, version))
        return suite;

    // Report the failure in the output record, then abort the command
    if (out_data) {
        out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
        const PF_UtilCallbacks* utils = in_data ? in_data->utils : nullptr;
        if (utils && utils->ansi_sprintf) {
            utils->ansi_sprintf(out_data->return_msg, "%s", kSuiteErrorMessage);
        } else {
            static_assert(sizeof(kSuiteErrorMessage) <= PF_RETURN_MSG_SIZE, "message fits");
            std::memcpy(out_data->return_msg, kSuiteErrorMessage, sizeof(kSuiteErrorMessage));
        }
    }
    throw PF_Err(PF_Err_SUITE_NOT_ACQUIRED);
}

void ReleaseScopedSuite(const PF_BasicSuite* basic, const char* name, A_long version) {
    ReleaseToHost(basic, name, version);
}
