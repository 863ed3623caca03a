/*
 * Holds the suite tables a host offers, keyed by name and version, and per-key counts of acquires,
 * balanced releases, failed acquires and stray releases. Every public method takes the one mutex,
 * so tables and counts change together. offer and withdraw touch only the tables, while acquire
 * and release touch only the counts through useOf. A release is matched against earlier acquires
 * and not against whether the suite is still offered. resetCounts forgets the counts and the
 * request order but keeps the tables.
 */
#include "host/SuiteRegistry.h"

namespace host {

void SuiteRegistry::offer(const std::string& name, A_long version, const void* table) {
    std::lock_guard<std::mutex> lock(mutex_);
    tables_[SuiteKey{name, version}] = table;
}

void SuiteRegistry::withdraw(const std::string& name, A_long version) {
    std::lock_guard<std::mutex> lock(mutex_);
    tables_.erase(SuiteKey{name, version});
}

bool SuiteRegistry::offers(const std::string& name, A_long version) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tables_.count(SuiteKey{name, version}) != 0;
}

// Callers must already hold mutex_. The key goes into order_ only when its record is first made,
// so requested() lists each key once, in the order it was first asked for.
SuiteUse& SuiteRegistry::useOf(const SuiteKey& key) {
    auto it = uses_.find(key);
    if (it == uses_.end()) {
        order_.push_back(key);
        it = uses_.emplace(key, SuiteUse{}).first;
    }
    return it->second;
}

A_Err SuiteRegistry::acquire(const char* name, A_long version, const void** table) {
    if (!table)
        return kSuiteNotFoundError;
    *table = nullptr;
    if (!name)
        return kSuiteNotFoundError;
    std::lock_guard<std::mutex> lock(mutex_);
    const SuiteKey key{name, version};
    // The record is made before the lookup, so a suite that is not offered still shows in
    // requested() and counts a failed acquire.
    SuiteUse& use = useOf(key);
    auto it = tables_.find(key);
    if (it == tables_.end()) {
        ++use.failedAcquires;
        return kSuiteNotFoundError;
    }
    ++use.acquires;
    *table = it->second;
    return A_Err_NONE;
}

A_Err SuiteRegistry::release(const char* name, A_long version) {
    if (!name)
        return kSuiteNotAcquiredError;
    std::lock_guard<std::mutex> lock(mutex_);
    SuiteUse& use = useOf(SuiteKey{name, version});
    // For example, after 2 acquires a third release finds releases equal to acquires. It is then
    // counted as stray and returns the error, with or without a withdraw in between.
    if (use.releases >= use.acquires) {
        ++use.strayReleases;
        return kSuiteNotAcquiredError;
    }
    ++use.releases;
    return A_Err_NONE;
}

SuiteUse SuiteRegistry::use(const std::string& name, A_long version) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = uses_.find(SuiteKey{name, version});
    return it == uses_.end() ? SuiteUse{} : it->second;
}

std::vector<SuiteKey> SuiteRegistry::requested() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return order_;
}

int SuiteRegistry::outstanding() const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& entry : uses_)
        n += entry.second.acquires - entry.second.releases;
    return n;
}

int SuiteRegistry::strayReleases() const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& entry : uses_)
        n += entry.second.strayReleases;
    return n;
}

void SuiteRegistry::resetCounts() {
    std::lock_guard<std::mutex> lock(mutex_);
    uses_.clear();
    order_.clear();
}

}  // namespace host
