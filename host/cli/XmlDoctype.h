#pragma once

// The DOCTYPE declaration and the general entities its internal subset
// declares, read for the scan that expands them.

#include "host/cli/XmlEncodings.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace host::cli::xml {

// An internal general entity's replacement text is its literal in the
// file where the literal has no character reference, and a copy with them
// replaced where it has: a declaration costs the same few bytes however
// long its text.
struct Entity {
    std::string_view name;     // in the file
    std::string_view literal;  // in the file
    std::string resolved;      // the literal with its character references replaced
    bool hasReferences = false;
    bool external = false;  // SYSTEM or PUBLIC, parsed or not
    bool plain = false;     // no reference, markup or quote in it
    bool blank = false;     // only whitespace in it
    bool active = false;    // being expanded

    std::string_view text() const { return hasReferences ? resolved : literal; }
};

// A character reference "&#N;" or "&#xH;" at p: its code point (0x110000
// for any beyond Unicode) and where it ends, past the ';'; `end` null where
// it does not parse.
struct CharacterReference {
    std::uint32_t cp = 0;
    const char* end = nullptr;
};
[[nodiscard]] CharacterReference readCharacterReference(const char* p, const char* end);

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
    std::string_view name() {
        const char* from = p;
        while (p < end && !isSpace(*p) && std::strchr("[]<>\"'%;&", *p) == nullptr)
            ++p;
        return {from, static_cast<std::size_t>(p - from)};
    }
    // A quoted literal; its text into `text` when given.
    bool quoted(std::string_view* text = nullptr) {
        if (p >= end || (*p != '"' && *p != '\''))
            return false;
        const char* close = static_cast<const char*>(std::memchr(p + 1, *p, end - p - 1));
        if (!close)
            return false;
        if (text)
            *text = std::string_view(p + 1, static_cast<std::size_t>(close - p - 1));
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

// What the DOCTYPE declares; the names and literals are views of the
// file's text, which outlives it.
struct Doctype {
    // The general entities in the order declared, and a table of them by
    // name (open addressing, each slot the name's hash above its index + 1,
    // 0 where empty) that holds the first of each name: no allocation for
    // each, a table of a few bytes a declaration, and names compared only
    // where their hashes are equal.
    std::vector<Entity> entities;
    std::vector<std::uint64_t> slots;
    std::size_t declarations = 0;  // entity declarations, general and parameter
    // The first parameter entity reference in the internal subset, whose
    // declarations this reader does not read, or empty
    std::string_view parameterReference;

    // The entity that binds `name`, or null.
    [[nodiscard]] Entity* find(std::string_view name);

    // The slot that holds `name`, or the empty one where it would go; its
    // hash in `hash`.
    [[nodiscard]] std::uint64_t* slot(std::string_view name, std::uint64_t& hash);
};

// Where a DOCTYPE goes wrong.
enum class DoctypeFault {
    None,
    Syntax,               // it does not parse
    TooManyDeclarations,  // more than kMaxEntityDeclarations
    CharacterReference,   // a literal's character reference does not parse
    CharacterNotAllowed,  // ... or is to a character XML does not allow
};

// Reads the DOCTYPE declaration at `c` (at "<!DOCTYPE") and declares its
// internal subset's general entities in `doctype`; where it goes wrong,
// the fault, with `c` there.
[[nodiscard]] DoctypeFault readDoctype(Cursor& c, Doctype& doctype);

}  // namespace host::cli::xml
