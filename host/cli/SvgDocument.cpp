/*
 * Parses SVG text with pugixml and lists its elements in document order as a flat array. Each
 * entry records its parent index, the index one past its last descendant, whether it is in the SVG
 * namespace, and its kind by local name. Namespace scope is tracked during the walk: each element
 * pushes its xmlns bindings on entry and pops them when its subtree closes. Parse errors, a
 * non-SVG root and repeated attributes go to fail with a character position. The id index is built
 * only on the first byId, and parsedNodes is a separate counting pass over any text.
 */
#include "host/cli/SvgDocument.h"

#include <cstring>
#include <utility>

namespace host::cli::svg {

namespace {

// Compared against the innermost URI bound to a prefix to decide SVG membership.
constexpr char kSvgNamespace[] = "http://www.w3.org/2000/svg";

std::string ordinal(std::size_t n) {
    // Tens 11 to 13 always take "th": 112 gives "112th", while 22 gives "22nd" and 101 gives
    // "101st".
    const std::size_t tens = n % 100, ones = n % 10;
    const char* suffix = (tens >= 11 && tens <= 13) ? "th"
                         : ones == 1                ? "st"
                         : ones == 2                ? "nd"
                         : ones == 3                ? "rd"
                                                    : "th";
    return std::to_string(n) + suffix;
}

Kind kindOf(std::string_view local) {
    // Matching is case-sensitive; any other local name, including SVG elements not listed, is
    // Other.
    static const std::pair<const char*, Kind> kKinds[] = {
        {"svg", Kind::Svg},         {"g", Kind::G},         {"a", Kind::A},
        {"switch", Kind::Switch},   {"use", Kind::Use},     {"symbol", Kind::Symbol},
        {"text", Kind::Text},       {"image", Kind::Image}, {"foreignObject", Kind::ForeignObject},
        {"path", Kind::Path},       {"rect", Kind::Rect},   {"circle", Kind::Circle},
        {"ellipse", Kind::Ellipse}, {"line", Kind::Line},   {"polyline", Kind::Polyline},
        {"polygon", Kind::Polygon}};
    for (const auto& [name, kind] : kKinds)
        if (local == name)
            return kind;
    return Kind::Other;
}

// The xmlns declarations in scope, by prefix ("" the default namespace).
class Namespaces {
public:
    // Declares the element's namespaces; answers how many.
    std::size_t enter(const pugi::xml_node& node) {
        std::size_t n = 0;
        for (const pugi::xml_attribute& a : node.attributes()) {
            const char* name = a.name();
            // Counts only "xmlns" itself or names beginning "xmlns:"; a name like "xmlnsx" is
            // skipped.
            if (std::strncmp(name, "xmlns", 5) != 0 || (name[5] != '\0' && name[5] != ':'))
                continue;
            const std::string_view prefix = name[5] ? name + 6 : "";
            // Each prefix keeps a stack of URIs, so an inner declaration shadows an outer one
            // until it is left.
            std::vector<const char*>& uris = bound_[prefix];
            uris.push_back(a.value());
            // Records which stacks were pushed, in order, so leave pops exactly these.
            declared_.push_back(&uris);
            ++n;
        }
        if (n > 0)
            defaultIsSvg_ = isSvgPrefix("", true);
        return n;
    }
    void leave(std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) {
            // Pops in reverse order of entry, undoing the most recent declaration first.
            declared_.back()->pop_back();
            declared_.pop_back();
        }
        if (n > 0)
            defaultIsSvg_ = isSvgPrefix("", true);
    }
    // An element without any declared namespace counts as SVG.
    bool isSvg(std::string_view name) const {
        const std::size_t colon = name.find(':');
        return colon == std::string_view::npos ? defaultIsSvg_
                                               : isSvgPrefix(name.substr(0, colon), false);
    }

private:
    bool isSvgPrefix(std::string_view prefix, bool undeclared) const {
        const auto found = bound_.find(prefix);
        // An undeclared default counts as SVG and an undeclared prefix does not: a bare <svg> is
        // SVG, but <x:rect> without xmlns:x is not.
        if (found == bound_.end() || found->second.empty())
            return undeclared;
        // Only the innermost binding decides, so xmlns="" makes unprefixed names non-SVG.
        return std::strcmp(found->second.back(), kSvgNamespace) == 0;
    }

    // Keys view attribute names inside the parsed buffer, so the bindings are valid only while
    // that buffer lives.
    std::unordered_map<std::string_view, std::vector<const char*>> bound_;
    std::vector<std::vector<const char*>*> declared_;
    bool defaultIsSvg_ = true;
};

}  // namespace

// Taken by value because in-place parsing writes into the buffer; on a parse failure every count
// stays zero.
NodeCounts parsedNodes(std::string text) {
    pugi::xml_document doc;
    NodeCounts n;
    if (!doc.load_buffer_inplace(text.data(), text.size(), kParseOptions, pugi::encoding_utf8))
        return n;
    // Depth first, in a loop
    for (pugi::xml_node node = doc.first_child(); node;) {
        switch (node.type()) {
            case pugi::node_element:
                ++n.elements;
                for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
                    ++n.attributes;
                break;
            case pugi::node_pcdata:
            case pugi::node_cdata:
                ++n.texts;
                break;
            default:
                ++n.other;
                break;
        }
        // Pre-order walk without recursion: descend to a child, else climb until a node has a next
        // sibling; climbing past the document node ends the loop.
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling())
            node = node.parent();
        if (node)
            node = node.next_sibling();
    }
    return n;
}

Document::Document(std::string text, const std::string& name) : name_(name) {
    // The prepared text is what gets parsed, and its element count sizes the list.
    prepared_ = xml::prepare(std::move(text), "SVG file " + name);
    std::string& buffer = prepared_.text;
    const pugi::xml_parse_result parsed =
        doc_.load_buffer_inplace(buffer.data(), buffer.size(), kParseOptions, pugi::encoding_utf8);
    if (!parsed)
        fail("cannot read SVG file " + name + ": " + parsed.description() + " at character " +
             std::to_string(
                 positionOf(static_cast<std::size_t>(std::max<std::ptrdiff_t>(parsed.offset, 0)))));
    const pugi::xml_node root = doc_.document_element();
    list(root, prepared_.elements);
    // Entry 0 is the root element, which must be in the SVG namespace and named svg.
    if (!elements_[0].svg || elements_[0].kind != Kind::Svg)
        fail(name + " is not an SVG file: its root element is <" + std::string(root.name()) + ">");
}

std::uint32_t Document::byId(std::string_view id) {
    // The id map is filled once, on the first call; emplace keeps the first element when an id
    // repeats.
    if (!idsListed_)
        for (std::uint32_t i = 0; i < elements_.size(); ++i)
            if (const pugi::xml_attribute a = elements_[i].node.attribute("id"))
                ids_.emplace(a.value(), i);
    idsListed_ = true;
    const auto found = ids_.find(id);
    return found == ids_.end() ? kNoElement : found->second;
}

std::string Document::describe(std::uint32_t i) const {
    const pugi::xml_node& node = elements_[i].node;
    if (const pugi::xml_attribute id = node.attribute("id"))
        return "<" + std::string(node.name()) + " id=\"" + id.value() + "\">";
    std::size_t n = 0;
    // Counts same-named elements up to and including i in document order, so the third rect
    // without an id is "the 3rd <rect>".
    for (std::uint32_t k = 0; k <= i; ++k)
        n += std::strcmp(elements_[k].node.name(), node.name()) == 0 ? 1 : 0;
    return "the " + ordinal(n) + " <" + node.name() + ">";
}

void Document::list(const pugi::xml_node& root, std::size_t count) {
    elements_.reserve(count);
    struct Open {
        std::uint32_t index;
        std::size_t namespaces;
    };
    std::vector<Open> open;
    Namespaces namespaces;
    // Skips text, comments and other non-element nodes between elements.
    const auto firstElement = [](pugi::xml_node n) {
        while (n && n.type() != pugi::node_element)
            n = n.next_sibling();
        return n;
    };
    for (pugi::xml_node node = root; node;) {
        Element e;
        e.node = node;
        e.parent = open.empty() ? kNoElement : open.back().index;
        // Entered before isSvg, so an element's own xmlns applies to its own name.
        const std::size_t declared = namespaces.enter(node);
        const std::string_view name = node.name();
        e.svg = namespaces.isSvg(name);
        const std::size_t colon = name.find(':');
        // The kind comes from the part after the prefix, and only for SVG-namespace elements.
        e.kind = e.svg ? kindOf(colon == std::string_view::npos ? name : name.substr(colon + 1))
                       : Kind::Other;
        checkAttributes(node);
        // Pushed before descending, so children see this element as their parent; the index is its
        // position in elements_.
        open.push_back({static_cast<std::uint32_t>(elements_.size()), declared});
        elements_.push_back(e);
        // Down to the first child, else on to the next sibling of this
        // element or of the nearest ancestor that has one
        node = firstElement(node.first_child());
        while (!node && !open.empty()) {
            const Open done = open.back();
            open.pop_back();
            // end is one past the last descendant, so the subtree of i is [i, end).
            elements_[done.index].end = static_cast<std::uint32_t>(elements_.size());
            namespaces.leave(done.namespaces);
            // Once the root closes the walk stops, so nothing after the root element is listed.
            if (!open.empty())
                node = firstElement(elements_[done.index].node.next_sibling());
        }
    }
}

void Document::checkAttributes(const pugi::xml_node& node) {
    // names_ is a buffer reused across elements.
    names_.clear();
    const char* second = nullptr;
    for (const pugi::xml_attribute& a : node.attributes()) {
        // While the count stays small, each new name is checked against the earlier ones, and the
        // first repeat is kept as the later occurrence's name.
        if (names_.size() < kFewAttributes)
            for (const std::string_view before : names_)
                if (before == a.name())
                    second = second ? second : a.name();
        names_.push_back(a.name());
    }
    // For many attributes, a sorted copy finds one repeated name, and a second pass in document
    // order takes its second occurrence.
    if (names_.size() > kFewAttributes && !second) {
        std::sort(names_.begin(), names_.end());
        const auto twice = std::adjacent_find(names_.begin(), names_.end());
        bool seen = false;
        for (const pugi::xml_attribute& a : node.attributes())
            if (twice != names_.end() && *twice == a.name() && std::exchange(seen, true) && !second)
                second = a.name();
    }
    if (second)
        fail("cannot read SVG file " + name_ + ": a second attribute '" + second +
             "' on one element at character " +
             std::to_string(positionOf(static_cast<std::size_t>(second - prepared_.text.data()))));
}

}  // namespace host::cli::svg
