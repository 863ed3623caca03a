#pragma once

// The file's text as UTF-8: the encoding found by its byte order mark, by how
// "<?" is written or by the XML declaration, and converted, by this reader
// or by the system's converter (iconv, or the Windows code pages).

#include <cstddef>
#include <cstdint>
#include <string>

namespace host::cli::xml {

// XML's whitespace.
inline bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Appends the code point `cp` in UTF-8.
void appendUtf8(std::string& out, std::uint32_t cp);

// The characters of UTF-8 text in [from, to).
[[nodiscard]] std::size_t characters(const char* from, const char* to);

// The text as UTF-8, without a byte order mark; refused, in a message that
// names `file`, where its bytes are not valid in its encoding or the
// encoding is not one this system converts.
[[nodiscard]] std::string toUtf8(std::string&& in, const std::string& file);

}  // namespace host::cli::xml
