#pragma once

// The few things gluvane-render asks of the operating system, in their
// POSIX and Windows forms.

#include <string>

namespace host::cli {

// The folder of the running program ("." when it cannot be found).
[[nodiscard]] std::string programFolder();

// Whether standard error is a terminal (where the progress line shows).
[[nodiscard]] bool stderrIsTerminal();

}  // namespace host::cli
