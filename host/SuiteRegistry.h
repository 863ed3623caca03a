#pragma once

// The suites a host offers, keyed by name and version. Each suite is a table
// of function pointers owned by the host. The registry counts every acquire
// and release so that tests can check that a plug-in gives back what it took.

#include "PF_Types.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace host {

// Returned by AcquireSuite for a suite the host does not offer (a value of
// the host's own, distinct from the effect API's error codes).
constexpr A_Err kSuiteNotFoundError = 0x53504e46;  // 'SPNF'

// Returned by ReleaseSuite for a suite that has no acquire left to balance.
constexpr A_Err kSuiteNotAcquiredError = 0x53504e41;  // 'SPNA'

struct SuiteKey {
    std::string name;
    A_long version = 0;
    bool operator<(const SuiteKey& o) const {
        return name != o.name ? name < o.name : version < o.version;
    }
    bool operator==(const SuiteKey& o) const { return name == o.name && version == o.version; }
};

struct SuiteUse {
    int acquires = 0;        // successful acquires
    int releases = 0;        // releases that balanced an acquire
    int failedAcquires = 0;  // asked for while not offered
    int strayReleases = 0;   // releases with nothing to balance
};

class SuiteRegistry {
public:
    // Offers `table` under name and version (replacing what was there).
    void offer(const std::string& name, A_long version, const void* table);
    // Stops offering a suite: later acquires fail, as with a host that
    // lacks it. Acquires already made stay valid.
    void withdraw(const std::string& name, A_long version);
    bool offers(const std::string& name, A_long version) const;

    // The basic suite's two operations.
    A_Err acquire(const char* name, A_long version, const void** table);
    A_Err release(const char* name, A_long version);

    SuiteUse use(const std::string& name, A_long version) const;
    // Every suite asked for, in the order first asked.
    std::vector<SuiteKey> requested() const;
    // Acquires not yet balanced by a release, over all suites.
    int outstanding() const;
    // Releases that balanced nothing, over all suites.
    int strayReleases() const;
    // Forgets the counts (the offered suites stay).
    void resetCounts();

private:
    SuiteUse& useOf(const SuiteKey& key);

    mutable std::mutex mutex_;
    std::map<SuiteKey, const void*> tables_;
    std::map<SuiteKey, SuiteUse> uses_;
    std::vector<SuiteKey> order_;
};

}  // namespace host
