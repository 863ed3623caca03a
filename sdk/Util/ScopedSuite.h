// ScopedSuite: one host suite held for a block. Acquired on construction,
// released at the end of the block. When the host cannot supply the suite it
// sets PF_OutFlag_DISPLAY_ERROR_MESSAGE, writes "Not able to acquire AEFX
// Suite." into return_msg through the host's sprintf callback (both only when
// out_data is not null) and throws PF_Err_SUITE_NOT_ACQUIRED (13) as a PF_Err.
#pragma once

#include "Util/SuiteHandler.h"

// Untyped acquire and release behind ScopedSuite
const void* AcquireScopedSuite(const PF_InData* in_data, PF_OutData* out_data, const char* name,
                               A_long version);
void ReleaseScopedSuite(const PF_BasicSuite* basic, const char* name, A_long version);

// ScopedSuite Definition
template <class Suite>
class ScopedSuite {
public:
    ScopedSuite(const PF_InData* in_data, PF_OutData* out_data)
        : basic(in_data ? in_data->pica_basicP : nullptr),
          suite(static_cast<const Suite*>(AcquireScopedSuite(
              in_data, out_data, SuiteInfo<Suite>::name, SuiteInfo<Suite>::version))) {}
    ~ScopedSuite() { ReleaseScopedSuite(basic, SuiteInfo<Suite>::name, SuiteInfo<Suite>::version); }
    ScopedSuite(const ScopedSuite&) = delete;
    ScopedSuite& operator=(const ScopedSuite&) = delete;

    const Suite* get() const { return suite; }
    const Suite* operator->() const { return suite; }

private:
    const PF_BasicSuite* basic;
    const Suite* suite;
};
