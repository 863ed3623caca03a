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

// What an entity reference counts for at least against kMaxEntityBytes,
// however little it brings in: about what the reader keeps and does for it.
constexpr std::size_t kReferenceCost = 16;

// The elements a file may hold: several times the largest drawings
// exported, well under what their parsed trees would take in memory.
constexpr std::size_t kMaxElements = 4000000;

// The attributes a file may hold, and its runs of text and CDATA sections
// inside elements: each is a node of the parsed tree (about 40 and 64
// bytes), so that with the elements they bound the tree of any file to
// about a gigabyte. Far above what drawings hold: a drawing of a million
// elements has a few million attributes and fewer runs of text.
constexpr std::size_t kMaxAttributes = 8000000;
constexpr std::size_t kMaxTexts = 4000000;

// The entity declarations, general and parameter, that a DOCTYPE may hold:
// each is kept in a table, its name and text viewed in the file, at about
// 100 bytes. Far above what files declare: sets of named characters hold
// about two thousand.
constexpr std::size_t kMaxEntityDeclarations = 1000000;

// The text as the parser reads it.
struct Text {
    std::string text;  // UTF-8 without a byte order mark, entities expanded
    // The nodes of the parsed tree, as the parser makes them (SvgDocument.h's
    // parsedNodes counts them in the tree): elements, attributes, and runs of
    // text and CDATA sections in elements
    std::size_t elements = 0;
    std::size_t attributes = 0;
    std::size_t texts = 0;

    // The 1-based character position in the file's text of byte `at` of
    // `text`; a byte that an entity reference brought in is placed at the
    // reference.
    [[nodiscard]] std::size_t position(std::size_t at) const;

    // Where each entity reference of the file stands: the reference, of
    // `chars` characters in the file, became [at, end) in `text`, in order;
    // the rest of `text` is the file's own. Empty when nothing was expanded.
    struct Expansion {
        std::size_t at, end, chars;
    };
    std::vector<Expansion> expansions;
};

// Converts `bytes` (UTF-8, UTF-16 or UTF-32 by their byte order mark or by
// how `<?` is written, else the encoding the XML declaration names: UTF-8,
// US-ASCII, ISO-8859-1 and windows-1252 here, any other that the system's
// converter knows through it, iconv or the Windows code pages; a name it
// does not know is read only when every byte is ASCII) and expands the
// internal general entities that the DOCTYPE declares. Refuses, with a
// std::invalid_argument whose one line names `file` ("SVG file x.svg") and
// the character where the text goes wrong: bytes the encoding does not
// allow (ill-formed, overlong or surrogate UTF-8 among them), a character
// XML does not allow (controls but tab, line feed and carriage return, and
// U+FFFE and U+FFFF), written or by a character reference, a reference to
// an undeclared or external entity, an entity that refers to itself,
// references and expansions beyond kMaxEntityBytes (each reference counting
// at least kReferenceCost bytes), more than kMaxElements elements,
// kMaxAttributes attributes, kMaxTexts runs of text or
// kMaxEntityDeclarations entity declarations, an '&' that starts no
// reference, a '<' in an attribute value, text or a second element outside
// the root element, and a DOCTYPE that does not parse or stands after the
// root. A file in EBCDIC is refused as such.
[[nodiscard]] Text prepare(std::string bytes, const std::string& file);

}  // namespace host::cli::xml
