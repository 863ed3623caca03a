#include "host/Iterate.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace host {

PF_Err iterateRows(A_long rows, unsigned threads, const std::function<PF_Err(A_long)>& rowFn) {
    if (rows <= 0)
        return PF_Err_NONE;
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, static_cast<unsigned>(rows));

    // Rows are taken from a shared counter; the first failing row (lowest y)
    // decides the result, whichever thread met it first.
    std::atomic<A_long> next{0};
    std::atomic<A_long> failedRow{rows};
    std::vector<PF_Err> rowErr(static_cast<std::size_t>(rows), PF_Err_NONE);

    auto worker = [&] {
        for (;;) {
            const A_long y = next.fetch_add(1);
            if (y >= rows || y > failedRow.load())
                return;
            const PF_Err err = rowFn(y);
            if (err != PF_Err_NONE) {
                rowErr[static_cast<std::size_t>(y)] = err;
                A_long seen = failedRow.load();
                while (y < seen && !failedRow.compare_exchange_weak(seen, y)) {
                }
            }
        }
    };

    // Threads the system will not start leave their rows to the others
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (unsigned i = 1; i < threads; ++i) {
        try {
            pool.emplace_back(worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    worker();
    for (std::thread& t : pool)
        t.join();

    const A_long failed = failedRow.load();
    return failed < rows ? rowErr[static_cast<std::size_t>(failed)] : PF_Err_NONE;
}

}  // namespace host
