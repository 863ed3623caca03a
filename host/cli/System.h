#pragma once

// The few things gluvane-render asks of the operating system, in their
// POSIX and Windows forms.

#include <cstdint>
#include <optional>
#include <string>

namespace host::cli {

// The characters that end a folder's name in a path.
#ifdef _WIN32
inline constexpr char kPathSeparators[] = "\\/";
#else
inline constexpr char kPathSeparators[] = "/";
#endif

// The folder of the running program ("." when it cannot be found).
[[nodiscard]] std::string programFolder();

// A library file named on the command line, as a path the system's loader
// takes as that very file: a name without a folder is the file in the
// current folder, never one that the loader's search finds elsewhere.
[[nodiscard]] std::string libraryPath(const std::string& name);

// Opens the null device, for reading only, on each of the standard
// descriptors (input, output, error) that is closed: files the command opens
// later never take their place, and what is written there fails as it does
// on a closed one.
void holdStandardDescriptors();

// Whether standard error is a terminal (where the progress line shows).
[[nodiscard]] bool stderrIsTerminal();

// The memory this process can still take, in bytes: the least of what the
// system has available (free swap included), what the process's address
// space and data limits leave, and what its container's memory limit
// leaves; none when none of these can be read.
[[nodiscard]] std::optional<std::uint64_t> availableMemory();

// Why the file at `path` cannot be opened for reading, in words that end a
// message ("no such file", "permission denied", "it is a folder", else the
// system's own), or empty when it can be read.
[[nodiscard]] std::string unreadableReason(const std::string& path);

}  // namespace host::cli
