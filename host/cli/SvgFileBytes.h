#pragma once

// The bytes of an SVG file: read whole, from a file or a stream, and
// inflated when they are gzip-compressed, up to kMaxSvgFileBytes.

#include <string>

namespace host::cli::svg {

// The whole file, inflated when it is gzip-compressed; pipes and other
// streams are read to their end. Throws std::invalid_argument, naming the
// file, when it cannot be read or holds or inflates to more than
// kMaxSvgFileBytes.
[[nodiscard]] std::string readFileBytes(const std::string& file);

}  // namespace host::cli::svg
