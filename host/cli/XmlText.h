#pragma once

// XML text made ready for a parser that reads UTF-8 and expands only the
// predefined entities and character references: the text converted from
// the encoding it is in, its internal general entities expanded, and the
// few faults such a parser lets through refused. No library needed, so
// every build has it.

#include <cstddef>
#include <string>
#include <vector>

namespace host::cli::xml {

// What entity references may add to a file, in bytes: far above the
// namespace names and small drawings that files declare as entities, far
// below what a file of nested references would reach.
constexpr std::size_t kMaxEntityBytes = std::size_t(16) << 20;

// The elements a file may hold: several times the largest drawings
// exported, well under what their parsed trees would take in memory.
constexpr std::size_t kMaxElements = 4000000;

// The text as the parser reads it.
struct Text {
    std::string text;          // UTF-8 without a byte order mark, entities expanded
    std::size_t elements = 0;  // its elements

    // The 1-based character position in the file's text of byte `at` of
    // `text`; a byte that an entity reference brought in is placed at the
    // reference.
    [[nodiscard]] std::size_t position(std::size_t at) const;

    // Where each entity reference of the file stands: [from, to) in the file
    // (as UTF-8) became [at, end) in `text`. Empty, and `original` too,
    // when nothing was expanded.
    struct Expansion {
        std::size_t at, end, from, to;
    };
    std::vector<Expansion> expansions;
    std::string original;
};

// Converts `bytes` (UTF-8, UTF-16 or UTF-32 by their byte order mark or by
// how `<?` is written, else the encoding the XML declaration names: UTF-8,
// US-ASCII, ISO-8859-1 or windows-1252; another named encoding is read only
// when every byte is ASCII) and expands the internal general entities that
// the DOCTYPE declares. Refuses, with a std::invalid_argument whose one line
// names `file` ("SVG file x.svg"): bytes the encoding does not allow, a
// reference to an undeclared or external entity, an entity that
// refers to itself, expansions beyond kMaxEntityBytes, more than
// kMaxElements elements, an '&' that starts no reference, a '<' in an
// attribute value, text or a second element outside the root element, and
// a DOCTYPE that does not parse or stands after the root.
[[nodiscard]] Text prepare(std::string bytes, const std::string& file);

}  // namespace host::cli::xml
