#pragma once

// The DOCTYPE declaration and the general entities its internal subset
// declares, read for the scan that expands them.

#include "host/cli/XmlEncodings.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace host::cli::xml {

struct Entity {
    std::string value;      // the replacement text, its character references resolved
    bool external = false;  // SYSTEM or PUBLIC, parsed or not
    bool plain = false;     // no reference, markup or quote in it
    bool active = false;    // being expanded
};

// The text of a declaration, read forward.
struct Cursor {
    const char* p;
    const char* end;

    bool atEnd() const { return p >= end; }
    bool space() {
        const char* from = p;
        while (p < end && isSpace(*p))
            ++p;
        return p > from;
    }
    bool take(const char* word) {
        const std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(end - p) < n || std::memcmp(p, word, n) != 0)
            return false;
        p += n;
        return true;
    }
    bool skipPast(const char* word) {
        const std::string_view rest(p, static_cast<std::size_t>(end - p));
        const std::size_t at = rest.find(word);
        if (at == std::string_view::npos)
            return false;
        p += at + std::strlen(word);
        return true;
    }
    std::string name() {
        const char* from = p;
        while (p < end && !isSpace(*p) && std::strchr("[]<>\"'%;&", *p) == nullptr)
            ++p;
        return std::string(from, p);
    }
    // A quoted literal; its text into `text` when given.
    bool quoted(std::string* text = nullptr) {
        if (p >= end || (*p != '"' && *p != '\''))
            return false;
        const char* close = static_cast<const char*>(std::memchr(p + 1, *p, end - p - 1));
        if (!close)
            return false;
        if (text)
            text->assign(p + 1, close);
        p = close + 1;
        return true;
    }
    // SYSTEM "uri" or PUBLIC "id" "uri", where it stands: 1 read, 0 none,
    // -1 bad.
    int externalId() {
        const bool system = take("SYSTEM");
        if (!system && !take("PUBLIC"))
            return 0;
        if (!space() || !quoted() || (!system && (!space() || !quoted())))
            return -1;
        return 1;
    }
};

using Entities = std::unordered_map<std::string, Entity>;

// Reads the DOCTYPE declaration at `c` (at "<!DOCTYPE") and declares its
// internal subset's general entities in `entities`; false, with `c` where
// it stops, when it does not parse.
[[nodiscard]] bool readDoctype(Cursor& c, Entities& entities);

}  // namespace host::cli::xml
