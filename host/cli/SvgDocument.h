#pragma once

// An SVG file's parsed document: its text made ready and parsed with
// pugixml, and its elements listed in document order, each with its kind
// and namespace, each subtree a range of the list.

#include "host/cli/XmlText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace host::cli::svg {

[[noreturn]] inline void fail(const std::string& message) {
    throw std::invalid_argument(message);
}

// The SVG elements the reader tells apart; Other for every other element,
// of the SVG namespace or not.
enum class Kind : std::uint8_t {
    Other,
    Svg,
    G,
    A,
    Switch,
    Use,
    Symbol,
    Text,
    Image,
    ForeignObject,
    Path,
    Rect,
    Circle,
    Ellipse,
    Line,
    Polyline,
    Polygon,
};

// A path or a basic shape: what the reader takes.
inline bool isDrawing(Kind k) {
    return k >= Kind::Path;
}

// What a <switch> chooses among: graphics elements and containers.
inline bool isRenderable(Kind k) {
    return k != Kind::Other && k != Kind::Symbol;
}

constexpr std::uint32_t kNoElement = UINT32_MAX;

struct Element {
    pugi::xml_node node;
    std::uint32_t parent = kNoElement;
    std::uint32_t end = 0;  // one past its last descendant
    Kind kind = Kind::Other;
    bool svg = false;  // of the SVG namespace
};

// What the document is parsed with. The scan before parsing (XmlScan.cpp)
// counts the nodes that these options make, against the limits in
// XmlText.h; parsedNodes and its test keep the two together.
constexpr unsigned int kParseOptions = pugi::parse_default;

// The nodes of the tree that parsing `text` (prepared) with kParseOptions
// makes: elements, attributes, runs of text and CDATA sections, and any
// other (comments, declarations), which these options do not make.
struct NodeCounts {
    std::size_t elements = 0, attributes = 0, texts = 0, other = 0;
};
[[nodiscard]] NodeCounts parsedNodes(std::string text);

// The parsed file and its elements in document order, each subtree a range.
class Document {
public:
    // Parses the text of the file `name`; refuses it in one line naming the
    // file where it cannot be read or its root is not an SVG <svg>.
    Document(std::string text, const std::string& name);

    const std::vector<Element>& elements() const { return elements_; }
    const Element& operator[](std::uint32_t i) const { return elements_[i]; }
    const std::string& name() const { return name_; }
    std::string& text() { return prepared_.text; }

    // The first element with this id, or kNoElement.
    std::uint32_t byId(std::string_view id);

    // <path id="x">, else the element's place among those of its name:
    // "the 3rd <path>"
    std::string describe(std::uint32_t i) const;

    std::string whereIs(std::uint32_t i) const { return name_ + ", " + describe(i); }

private:
    std::size_t positionOf(std::size_t offset) const {
        return prepared_.position(std::min(offset, prepared_.text.size()));
    }

    // Lists the elements in document order, each with its namespace and
    // kind, and refuses an element with a duplicate attribute.
    void list(const pugi::xml_node& root, std::size_t count);

    // Refuses an element with two attributes of one name: each name is
    // compared with those before it, or, on an element of many, the names
    // are sorted.
    void checkAttributes(const pugi::xml_node& node);

    std::string name_;
    xml::Text prepared_;
    pugi::xml_document doc_;
    std::vector<Element> elements_;
    std::unordered_map<std::string_view, std::uint32_t> ids_;
    bool idsListed_ = false;
    std::vector<std::string_view> names_;
    static constexpr std::size_t kFewAttributes = 16;
};

}  // namespace host::cli::svg
