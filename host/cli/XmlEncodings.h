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

// A character XML allows: tab, line feed, carriage return, and every code
// point from U+0020 on but the surrogates, U+FFFE and U+FFFF.
inline bool isXmlChar(std::uint32_t cp) {
    if (cp < 0x20)
        return cp == '\t' || cp == '\n' || cp == '\r';
    return cp < 0xD800 || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// "U+0001", or "beyond U+10FFFF" for a number past Unicode.
[[nodiscard]] std::string codePointName(std::uint32_t cp);

// Refuses, in a message that names `file` and the character, UTF-8 text
// that is not well-formed (a stray or missing continuation byte, an
// overlong form, an encoded surrogate, beyond U+10FFFF) or holds a
// character XML does not allow: one rule for the text of every encoding,
// once converted.
void checkCharacters(const std::string& text, const std::string& file);

// The text as UTF-8, without a byte order mark; refused, in a message that
// names `file`, where its bytes are not valid in its encoding or the
// encoding is not one this system converts.
[[nodiscard]] std::string toUtf8(std::string&& in, const std::string& file);

}  // namespace host::cli::xml
