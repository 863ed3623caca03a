#pragma once

// Row-parallel iteration, the engine behind the host's iterate suites: the
// rows of a world are dealt out to a few threads, each row to exactly one
// thread, so pixel callbacks run concurrently as they do in the real host.

#include "PF_Types.h"

#include <functional>

namespace host {

// Calls rowFn(y) for every y in [0, rows) on up to `threads` threads (0: as
// many as the machine has). Returns the first non-zero result in row order;
// once a row fails, rows not yet started are skipped.
PF_Err iterateRows(A_long rows, unsigned threads, const std::function<PF_Err(A_long)>& rowFn);

}  // namespace host
