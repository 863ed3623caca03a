#pragma once

// The bytes of an SVG file: read whole, from a file or a stream, and
// inflated when they are gzip-compressed, up to kMaxSvgFileBytes.

#include <string>
#include <vector>

namespace host::cli::svg {

// The whole file, inflated when it is gzip-compressed (every member of a
// file of several, in order; bytes after the last that start no member
// are ignored with a warning in `warnings`, as gzip and zlib ignore them);
// pipes and other streams are read to their end. Throws
// std::invalid_argument, naming the file, when it cannot be read, holds or
// inflates to more than kMaxSvgFileBytes, or its gzip data is bad or
// truncated.
[[nodiscard]] std::string readFileBytes(const std::string& file,
                                        std::vector<std::string>& warnings);

}  // namespace host::cli::svg
