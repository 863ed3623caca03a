// The --svg reader: an SVG file (gzip-compressed or not, in any encoding
// XML allows) parsed with pugixml, its rendered paths and basic shapes found
// as SVG renders them (through <use>, <switch> and nested <svg>), and the
// chosen one placed in the layer through the file's transforms and
// viewports. The tree is walked in loops over a flat list of its elements,
// never by recursion, so that no file is too deep to read.

#include "host/cli/PathData.h"
#include "host/cli/SvgSyntax.h"
#include "host/cli/System.h"
#include "host/cli/XmlText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>
#include <zlib.h>

namespace host::cli {

namespace {

constexpr char kSvgNamespace[] = "http://www.w3.org/2000/svg";

// The elements that <use> may bring in, all instances together: far above
// what drawings instance, a bound on files whose references multiply. An
// element's own attributes are read once however often it is brought in, so
// each costs the same small work, whatever its attributes hold.
constexpr std::size_t kMaxInstancedElements = 1000000;

[[noreturn]] void fail(const std::string& message) {
    throw std::invalid_argument(message);
}

// Reading --------------------------------------------------------------------

// Bytes that come in pieces up to a cap, of a total not known before:
// kept in blocks and joined once, so that what has come is not copied each
// time the whole grows.
class Gathered {
public:
    explicit Gathered(std::size_t cap) : cap_(cap) {}

    // Room for more bytes, at most one past the cap.
    std::pair<char*, std::size_t> room() {
        if (blocks_.empty() || used_ == kBlock) {
            blocks_.emplace_back(new char[kBlock]);
            used_ = 0;
        }
        return {blocks_.back().get() + used_, std::min(kBlock - used_, cap_ + 1 - size_)};
    }
    // `n` bytes written into the room.
    void add(std::size_t n) {
        used_ += n;
        size_ += n;
    }
    bool full() const { return size_ > cap_; }

    // `head` and the bytes after it.
    std::string join(std::string head) const {
        const std::size_t start = head.size();
        head.resize(start + size_);
        for (std::size_t k = 0; k < blocks_.size(); ++k)
            std::memcpy(&head[start + k * kBlock], blocks_[k].get(),
                        k + 1 < blocks_.size() ? kBlock : used_);
        return head;
    }

private:
    static constexpr std::size_t kBlock = std::size_t(1) << 20;
    std::size_t cap_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0, size_ = 0;
};

// The whole file, inflated when it is gzip-compressed; pipes and other
// streams are read to their end. A file is read in one piece where its size
// tells, so that a large file is not copied around.
std::string readAll(const std::string& file) {
    const auto cannot = [&](const std::string& why) {
        fail("cannot read SVG file " + file + ": " + why);
    };
    const auto tooLarge = [&](const char* what) {
        cannot(std::string(what) + " more than " + std::to_string(kMaxSvgFileBytes >> 20) +
               " MiB, beyond any drawing this reader takes");
    };
    struct stat st {};
    if (stat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        cannot(unreadableReason(file));
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kMaxSvgFileBytes)
        tooLarge("it holds");
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        cannot(unreadableReason(file));
    std::string text(S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), in));
    // What a stream holds, or a file that grew
    Gathered rest(kMaxSvgFileBytes - text.size());
    while (!std::ferror(in) && !std::feof(in) && !rest.full()) {
        const auto [at, n] = rest.room();
        rest.add(std::fread(at, 1, n, in));
    }
    const bool readError = std::ferror(in) != 0;
    const int error = errno;
    std::fclose(in);
    if (readError)
        cannot(std::strerror(error));
    if (rest.full())
        tooLarge("it holds");
    text = rest.join(std::move(text));
    if (text.size() < 2 || static_cast<unsigned char>(text[0]) != 0x1f ||
        static_cast<unsigned char>(text[1]) != 0x8b)
        return text;

    // gzip, inflated up to the cap. Its trailer gives the size modulo
    // 4 GiB, which the whole is no less than: beyond the cap it is refused
    // at once.
    std::uint32_t trailerSize = 0;
    for (std::size_t k = 0; k < 4 && text.size() >= 18; ++k)
        trailerSize |= std::uint32_t(static_cast<unsigned char>(text[text.size() - 4 + k]))
                       << (8 * k);
    if (trailerSize > kMaxSvgFileBytes)
        tooLarge("it inflates to");
    z_stream z{};
    if (inflateInit2(&z, 15 + 32) != Z_OK)
        cannot("zlib cannot start");
    Gathered plain(kMaxSvgFileBytes);
    z.next_in = reinterpret_cast<Bytef*>(text.data());
    z.avail_in = static_cast<uInt>(text.size());
    int code = Z_OK;
    while (code == Z_OK && !plain.full()) {
        const auto [at, n] = plain.room();
        z.next_out = reinterpret_cast<Bytef*>(at);
        z.avail_out = static_cast<uInt>(n);
        code = inflate(&z, Z_NO_FLUSH);
        plain.add(n - z.avail_out);
        if (code == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    inflateEnd(&z);
    if (plain.full())
        tooLarge("it inflates to");
    if (code != Z_STREAM_END)
        cannot("bad gzip data");
    text = std::string();
    return plain.join(std::move(text));
}

// Empty, or only whitespace.
bool isBlankText(const char* text) {
    return text[std::strspn(text, " \t\r\n\f")] == '\0';
}

std::string ordinal(std::size_t n) {
    const std::size_t tens = n % 100, ones = n % 10;
    const char* suffix = (tens >= 11 && tens <= 13) ? "th"
                         : ones == 1                ? "st"
                         : ones == 2                ? "nd"
                         : ones == 3                ? "rd"
                                                    : "th";
    return std::to_string(n) + suffix;
}

// The font size where no element gives one, in px.
constexpr double kInitialFontSize = 16;

std::string_view trimmed(std::string_view v) {
    while (!v.empty() && svg::isSpace(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && svg::isSpace(v.back()))
        v.remove_suffix(1);
    return v;
}

// What an element's attributes and style attribute say of display and
// font-size.
struct Presentation {
    bool displayNone = false;  // display:none anywhere
    bool fontGiven = false;
    svg::FontSize font;
};

Presentation presentationOf(const pugi::xml_node& node) {
    Presentation p;
    const auto isNone = [](std::string_view v) {
        while (!v.empty() && svg::isSpace(v.front()))
            v.remove_prefix(1);
        return v.compare(0, 4, "none") == 0 &&
               (v.size() == 4 || svg::isSpace(v[4]) || v[4] == '!' || v[4] == ';');
    };
    p.displayNone = isNone(node.attribute("display").value());
    if (const pugi::xml_attribute a = node.attribute("font-size"))
        p.fontGiven = svg::parseFontSize(a.value(), p.font);

    // Declarations of font-size and of the font shorthand: the last valid
    // one counts, unless an earlier one is !important
    bool important = false;
    const auto fontSize = [&](std::string_view value, bool shorthand) {
        const std::size_t bang = value.find('!');
        const bool mark = bang != std::string_view::npos;
        if (mark && trimmed(value.substr(bang + 1)) != "important")
            return;
        if (important && !mark)
            return;
        value = value.substr(0, bang);
        // The shorthand's size is its first word that is one (with a line
        // height after a slash), where a bare number is a weight
        for (std::size_t w = 0; w < value.size();) {
            while (w < value.size() && svg::isSpace(value[w]))
                ++w;
            std::size_t end = w;
            while (end < value.size() && (!shorthand || !svg::isSpace(value[end])))
                ++end;
            const std::string_view word = value.substr(w, end - w);
            svg::FontSize f;
            if (svg::parseFontSize(std::string(shorthand ? word.substr(0, word.find('/')) : word),
                                   f, !shorthand)) {
                p.font = f;
                p.fontGiven = true;
                important = mark;
                return;
            }
            w = end;
        }
    };
    const std::string_view style = node.attribute("style").value();
    for (std::size_t i = 0; i < style.size();) {
        const std::size_t end = std::min(style.find(';', i), style.size());
        const std::string_view declaration = style.substr(i, end - i);
        const std::size_t colon = declaration.find(':');
        i = end + 1;
        if (colon == std::string_view::npos)
            continue;
        const std::string_view property = trimmed(declaration.substr(0, colon));
        const std::string_view value = declaration.substr(colon + 1);
        if (property == "display" && isNone(value))
            p.displayNone = true;
        else if (property == "font-size" || property == "font")
            fontSize(value, property == "font");
    }
    return p;
}

// The words of a list attribute: separated by whitespace or commas.
std::vector<std::string> words(const char* text) {
    std::vector<std::string> out;
    std::string word;
    for (const char* p = text;; ++p) {
        if (*p == '\0' || *p == ',' || svg::isSpace(*p)) {
            if (!word.empty())
                out.push_back(std::move(word));
            word.clear();
            if (*p == '\0')
                return out;
        } else {
            word += *p;
        }
    }
}

// The conditional processing attribute that fails on this element, or
// nullptr. The reader's language is English; it has SVG 1.1's features and
// no extension but XHTML in <foreignObject>.
const char* failingCondition(const pugi::xml_node& node) {
    if (const pugi::xml_attribute a = node.attribute("systemLanguage")) {
        const std::vector<std::string> tags = words(a.value());
        if (std::none_of(tags.begin(), tags.end(), [](const std::string& tag) {
                return (tag.size() == 2 || (tag.size() > 2 && tag[2] == '-')) &&
                       std::tolower(static_cast<unsigned char>(tag[0])) == 'e' &&
                       std::tolower(static_cast<unsigned char>(tag[1])) == 'n';
            }))
            return "systemLanguage";
    }
    if (const pugi::xml_attribute a = node.attribute("requiredFeatures")) {
        const std::vector<std::string> features = words(a.value());
        if (features.empty() ||
            std::any_of(features.begin(), features.end(), [](const std::string& f) {
                return f.rfind("http://www.w3.org/TR/SVG11/feature#", 0) != 0;
            }))
            return "requiredFeatures";
    }
    if (const pugi::xml_attribute a = node.attribute("requiredExtensions")) {
        const std::vector<std::string> extensions = words(a.value());
        if (extensions.empty() ||
            std::any_of(extensions.begin(), extensions.end(),
                        [](const std::string& e) { return e != "http://www.w3.org/1999/xhtml"; }))
            return "requiredExtensions";
    }
    return nullptr;
}

// The document ------------------------------------------------------------------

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

Kind kindOf(std::string_view local) {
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

// A path or a basic shape: what the reader takes.
bool isDrawing(Kind k) {
    return k >= Kind::Path;
}

// What a <switch> chooses among: graphics elements and containers.
bool isRenderable(Kind k) {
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

// The parsed file and its elements in document order, each subtree a range.
class Document {
public:
    Document(std::string text, const std::string& name) : name_(name) {
        prepared_ = xml::prepare(std::move(text), "SVG file " + name);
        std::string& buffer = prepared_.text;
        const pugi::xml_parse_result parsed = doc_.load_buffer_inplace(
            buffer.data(), buffer.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!parsed)
            fail("cannot read SVG file " + name + ": " + parsed.description() + " at character " +
                 std::to_string(positionOf(
                     static_cast<std::size_t>(std::max<std::ptrdiff_t>(parsed.offset, 0)))));
        const pugi::xml_node root = doc_.document_element();
        list(root, prepared_.elements);
        if (!elements_[0].svg || elements_[0].kind != Kind::Svg)
            fail(name + " is not an SVG file: its root element is <" + std::string(root.name()) +
                 ">");
    }

    const std::vector<Element>& elements() const { return elements_; }
    const Element& operator[](std::uint32_t i) const { return elements_[i]; }
    const std::string& name() const { return name_; }
    std::string& text() { return prepared_.text; }

    // The first element with this id, or kNoElement.
    std::uint32_t byId(std::string_view id) {
        if (!idsListed_)
            for (std::uint32_t i = 0; i < elements_.size(); ++i)
                if (const pugi::xml_attribute a = elements_[i].node.attribute("id"))
                    ids_.emplace(a.value(), i);
        idsListed_ = true;
        const auto found = ids_.find(id);
        return found == ids_.end() ? kNoElement : found->second;
    }

    // <path id="x">, else the element's place among those of its name:
    // "the 3rd <path>"
    std::string describe(std::uint32_t i) const {
        const pugi::xml_node& node = elements_[i].node;
        if (const pugi::xml_attribute id = node.attribute("id"))
            return "<" + std::string(node.name()) + " id=\"" + id.value() + "\">";
        std::size_t n = 0;
        for (std::uint32_t k = 0; k <= i; ++k)
            n += std::strcmp(elements_[k].node.name(), node.name()) == 0 ? 1 : 0;
        return "the " + ordinal(n) + " <" + node.name() + ">";
    }

    std::string whereIs(std::uint32_t i) const { return name_ + ", " + describe(i); }

private:
    std::size_t positionOf(std::size_t offset) const {
        return prepared_.position(std::min(offset, prepared_.text.size()));
    }

    // The xmlns declarations in scope, by prefix ("" the default namespace).
    class Namespaces {
    public:
        // Declares the element's namespaces; answers how many.
        std::size_t enter(const pugi::xml_node& node) {
            std::size_t n = 0;
            for (const pugi::xml_attribute& a : node.attributes()) {
                const char* name = a.name();
                if (std::strncmp(name, "xmlns", 5) != 0 || (name[5] != '\0' && name[5] != ':'))
                    continue;
                const std::string_view prefix = name[5] ? name + 6 : "";
                std::vector<const char*>& uris = bound_[prefix];
                uris.push_back(a.value());
                declared_.push_back(&uris);
                ++n;
            }
            if (n > 0)
                defaultIsSvg_ = isSvgPrefix("", true);
            return n;
        }
        void leave(std::size_t n) {
            for (std::size_t k = 0; k < n; ++k) {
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
            if (found == bound_.end() || found->second.empty())
                return undeclared;
            return std::strcmp(found->second.back(), kSvgNamespace) == 0;
        }

        std::unordered_map<std::string_view, std::vector<const char*>> bound_;
        std::vector<std::vector<const char*>*> declared_;
        bool defaultIsSvg_ = true;
    };

    // Lists the elements in document order, each with its namespace and
    // kind, and refuses an element with a duplicate attribute.
    void list(const pugi::xml_node& root, std::size_t count) {
        elements_.reserve(count);
        struct Open {
            std::uint32_t index;
            std::size_t namespaces;
        };
        std::vector<Open> open;
        Namespaces namespaces;
        const auto firstElement = [](pugi::xml_node n) {
            while (n && n.type() != pugi::node_element)
                n = n.next_sibling();
            return n;
        };
        for (pugi::xml_node node = root; node;) {
            Element e;
            e.node = node;
            e.parent = open.empty() ? kNoElement : open.back().index;
            const std::size_t declared = namespaces.enter(node);
            const std::string_view name = node.name();
            e.svg = namespaces.isSvg(name);
            const std::size_t colon = name.find(':');
            e.kind = e.svg ? kindOf(colon == std::string_view::npos ? name : name.substr(colon + 1))
                           : Kind::Other;
            checkAttributes(node);
            open.push_back({static_cast<std::uint32_t>(elements_.size()), declared});
            elements_.push_back(e);
            // Down to the first child, else on to the next sibling of this
            // element or of the nearest ancestor that has one
            node = firstElement(node.first_child());
            while (!node && !open.empty()) {
                const Open done = open.back();
                open.pop_back();
                elements_[done.index].end = static_cast<std::uint32_t>(elements_.size());
                namespaces.leave(done.namespaces);
                if (!open.empty())
                    node = firstElement(elements_[done.index].node.next_sibling());
            }
        }
    }

    // Refuses an element with two attributes of one name: each name is
    // compared with those before it, or, on an element of many, the names
    // are sorted.
    void checkAttributes(const pugi::xml_node& node) {
        names_.clear();
        const char* second = nullptr;
        for (const pugi::xml_attribute& a : node.attributes()) {
            if (names_.size() < kFewAttributes)
                for (const std::string_view before : names_)
                    if (before == a.name())
                        second = second ? second : a.name();
            names_.push_back(a.name());
        }
        if (names_.size() > kFewAttributes && !second) {
            std::sort(names_.begin(), names_.end());
            const auto twice = std::adjacent_find(names_.begin(), names_.end());
            bool seen = false;
            for (const pugi::xml_attribute& a : node.attributes())
                if (twice != names_.end() && *twice == a.name() && std::exchange(seen, true) &&
                    !second)
                    second = a.name();
        }
        if (second)
            fail("cannot read SVG file " + name_ + ": a second attribute '" + second +
                 "' on one element at character " +
                 std::to_string(
                     positionOf(static_cast<std::size_t>(second - prepared_.text.data()))));
    }

    std::string name_;
    xml::Text prepared_;
    pugi::xml_document doc_;
    std::vector<Element> elements_;
    std::unordered_map<std::string_view, std::uint32_t> ids_;
    bool idsListed_ = false;
    std::vector<std::string_view> names_;
    static constexpr std::size_t kFewAttributes = 16;
};

// Rendering -----------------------------------------------------------------

// Why an element is not rendered: something of its own, or of the element
// `at` around it.
enum class Why : std::uint8_t {
    None,
    Namespace,   // of another namespace
    Display,     // display:none
    Condition,   // a conditional processing attribute fails
    NotChosen,   // its <switch> renders another child
    Inside,      // inside an element whose children are not rendered
    NoViewport,  // an <svg> of no width or height, or a viewBox of no area
    Flattened,   // a transform that maps the plane onto a line or a point
    NoGeometry,  // a path without data, a shape without size or points
};

struct Skip {
    Why why = Why::None;
    std::uint32_t at = 0;
    explicit operator bool() const { return why != Why::None; }
};

// A viewBox of no width or no height, which disables rendering (a negative
// one is an error, and ignored).
bool emptyViewBox(const pugi::xml_node& node) {
    svg::ViewBox box;
    return svg::parseViewBox(node.attribute("viewBox").value(), box) && box.width >= 0 &&
           box.height >= 0 && (box.width == 0 || box.height == 0);
}

// The length attribute `name` in px: a percentage of `whole`, em of
// `fontSize`; `fallback` when it is missing, invalid or beyond a double.
double lengthOf(const pugi::xml_node& node, const char* name, double whole, double fallback,
                double fontSize) {
    svg::Length length;
    if (!svg::parseLength(node.attribute(name).value(), length))
        return fallback;
    const double px = length.px(whole, fontSize);
    return std::isfinite(px) ? px : fallback;
}

// A length of `sign` (1 positive, 0 zero, -1 not negative) at this font
// size, given and valid.
bool lengthIs(const pugi::xml_node& node, const char* name, int sign, double fontSize) {
    svg::Length length;
    if (!svg::parseLength(node.attribute(name).value(), length) ||
        (length.em && !std::isfinite(length.value * fontSize)))
        return false;
    const double v = length.em ? length.value * fontSize : length.value;
    return sign > 0 ? v > 0 : sign == 0 ? v == 0 : v >= 0;
}

// A length attribute that is given, valid and positive.
bool positive(const pugi::xml_node& node, const char* name, double fontSize) {
    return lengthIs(node, name, 1, fontSize);
}

// A radius attribute that is given and valid (a negative one is not).
bool radiusGiven(const pugi::xml_node& node, const char* name, double fontSize) {
    return lengthIs(node, name, -1, fontSize);
}

// The pairs of a points attribute, up to where it goes wrong; `badAt` is
// that byte offset, or the last number's when their count is odd, or kNone.
std::vector<double> pointsOf(const pugi::xml_node& node, std::size_t& badAt) {
    std::vector<double> xy;
    badAt = svg::readNumberList(node.attribute("points").value(), xy);
    if (xy.size() % 2 != 0) {
        xy.pop_back();
        if (badAt == svg::kNone)
            badAt = std::strlen(node.attribute("points").value());
    }
    return xy;
}

// Does the path or shape draw something where it is rendered, at this
// font size?
bool hasGeometry(const Element& e, double fontSize) {
    const pugi::xml_node& n = e.node;
    switch (e.kind) {
        case Kind::Path:
            return !isBlankText(n.attribute("d").value());
        case Kind::Rect:
            return positive(n, "width", fontSize) && positive(n, "height", fontSize);
        case Kind::Circle:
            return positive(n, "r", fontSize);
        case Kind::Ellipse:
            return (positive(n, "rx", fontSize) ||
                    (!radiusGiven(n, "rx", fontSize) && positive(n, "ry", fontSize))) &&
                   (positive(n, "ry", fontSize) ||
                    (!radiusGiven(n, "ry", fontSize) && positive(n, "rx", fontSize)));
        case Kind::Polyline:
        case Kind::Polygon: {
            std::size_t badAt = 0;
            return !pointsOf(n, badAt).empty();
        }
        default:
            return true;
    }
}

// Does the transform map the plane onto a line or a point?
bool flattens(const Affine2& t) {
    // Scaled to its largest entry, so that the determinant neither
    // overflows nor underflows where it is not 0
    const double s = std::max({std::abs(t.a), std::abs(t.b), std::abs(t.c), std::abs(t.d)});
    return s == 0 || (t.a / s) * (t.d / s) == (t.b / s) * (t.c / s);
}

// An element on the way from the root down to a drawing.
struct Link {
    std::uint32_t element;
    bool viaUse;  // the element a <use> (the link before) refers to
};

// The paths and shapes of a document as SVG renders them, walked in
// document order with each <use> followed where it stands.
class Scene {
public:
    explicit Scene(Document& doc) : doc_(doc) {}

    // The elements from the root down to the first rendered path or shape
    // (through each <use> and the element it refers to), or empty; `why`
    // then holds why the first path or shape in the document is not
    // rendered, if there is one.
    std::vector<Link> firstRendered(std::string& why) {
        target_ = kNoElement;
        walk();
        why = firstSkip_;
        return found_;
    }

    // The elements from the root down to `target` where it is rendered: in
    // its place, else in the first <use> that shows it; else empty, with
    // `why` saying why it is not rendered in its place.
    std::vector<Link> rendered(std::uint32_t target, std::string& why) {
        target_ = target;
        walk();
        if (found_.empty())
            found_ = std::move(instanced_);
        why = targetSkip_;
        return found_;
    }

    // Does the root <svg> render nothing, being of no width or height or
    // having a viewBox of no area?
    bool rootRendersNothing() {
        const Own& own = ownOf(0);
        return (fontSizeOf(own, kInitialFontSize) > 0 ? own.sized : own.fontless) ==
               Why::NoViewport;
    }

    // Why the element is not rendered, as the end of a sentence about it.
    std::string reason(Skip s, std::uint32_t self) const {
        const Element& e = doc_[s.at];
        const std::string name = "<" + std::string(e.node.name()) + ">";
        if (s.at == self || s.why == Why::Display)
            return ownReason(s, self);
        if (s.why == Why::Namespace || s.why == Why::Inside)
            return "is inside " + name;
        return "is inside " + name + " that " + ownReason(s, s.at);
    }

private:
    struct Frame {
        std::uint32_t element;
        std::uint32_t next, end;             // its children still to visit, subtree by subtree
        Skip childSkip;                      // what its children inherit
        double fontSize = kInitialFontSize;  // its own
        bool use = false;                    // a <use>: its one child is the element it refers to
        bool chose = false;                  // a <switch> that has chosen the child it renders
        std::uint32_t referenced = kNoElement;  // of a <use>
    };

    std::string ownReason(Skip s, std::uint32_t self) const {
        const bool own = s.at == self;
        const Element& e = doc_[s.at];
        switch (s.why) {
            case Why::Namespace:
                return "is of another namespace";
            case Why::Display:
                return own ? "has display:none" : "is under display:none";
            case Why::Condition:
                return std::string("fails its ") + failingCondition(e.node) + " test";
            case Why::NotChosen:
                return "is not the child its <switch> renders";
            case Why::NoViewport:
                return emptyViewBox(e.node) ? "has a viewBox of no area" : "has no width or height";
            case Why::Flattened:
                return "has a transform that flattens it to a line or a point";
            case Why::NoGeometry:
                return e.kind == Kind::Path                                  ? "has no path data"
                       : e.kind == Kind::Polyline || e.kind == Kind::Polygon ? "has no points"
                       : e.kind == Kind::Rect ? "has no width or height"
                                              : "has no radius";
            default:
                return "";
        }
    }

    // What an element itself says: read once, however often <use>
    // elements bring it in.
    struct Own {
        std::uint32_t referenced = kNoElement;  // of a <use>: what it refers to
        std::uint32_t font = kNoElement;        // in fonts_, where it gives a font size
        Why sized = Why::None;                  // why it is not rendered, its font size above 0
        Why fontless = Why::None;               // ... its font size 0
        bool failsCondition = false;
        bool known = false;
    };

    const Own& ownOf(std::uint32_t i) {
        if (own_.empty())
            own_.resize(doc_.elements().size());
        Own& o = own_[i];
        if (o.known)
            return o;
        o.known = true;
        const Element& e = doc_[i];
        if (!e.svg)
            return o;
        const pugi::xml_node& n = e.node;
        o.failsCondition = failingCondition(n) != nullptr;
        const Presentation p = presentationOf(n);
        if (p.fontGiven) {
            o.font = static_cast<std::uint32_t>(fonts_.size());
            fonts_.push_back(p.font);
        }
        // display does not apply to a <symbol>, nor does its transform
        const bool symbol = e.kind == Kind::Symbol;
        Affine2 t;
        const bool flat =
            !symbol && svg::parseTransformList(n.attribute("transform").value(), t) && flattens(t);
        const auto why = [&](double fontSize) {
            if (p.displayNone && !symbol)
                return Why::Display;
            if (flat)
                return Why::Flattened;
            if (e.kind == Kind::Svg) {
                // A root <svg> of width or height 0 renders nothing; a nested
                // one of any size that is not positive
                const auto noSide = [&](const char* side) {
                    return i == 0 ? lengthIs(n, side, 0, fontSize)
                                  : n.attribute(side) && !positive(n, side, fontSize);
                };
                if (emptyViewBox(n) || noSide("width") || noSide("height"))
                    return Why::NoViewport;
            }
            if (isDrawing(e.kind) && !hasGeometry(e, fontSize))
                return Why::NoGeometry;
            return Why::None;
        };
        o.sized = why(kInitialFontSize);
        // Path data and points are read once: they take no font size
        const bool lengths =
            e.kind != Kind::Path && e.kind != Kind::Polyline && e.kind != Kind::Polygon;
        o.fontless = lengths ? why(0) : o.sized;
        if (e.kind == Kind::Use)
            o.referenced = referredTo(i);
        return o;
    }

    // The font size of an element whose parent's is `inherited`.
    double fontSizeOf(const Own& own, double inherited) const {
        return own.font == kNoElement ? inherited : fonts_[own.font].of(inherited);
    }

    // Why the element itself is not rendered, its ancestors aside.
    Skip ownSkip(std::uint32_t i, const Own& own, Frame* parent, double fontSize) const {
        const Element& e = doc_[i];
        if (!e.svg)
            return {Why::Namespace, i};
        if (parent && doc_[parent->element].kind == Kind::Switch && !parent->use) {
            if (!isRenderable(e.kind))
                return {};  // not a choice: its children are not rendered anyway
            if (parent->chose)
                return {Why::NotChosen, i};
            if (own.failsCondition)
                return {Why::Condition, i};
            parent->chose = true;
        } else if (own.failsCondition) {
            return {Why::Condition, i};
        }
        const Why why = fontSize > 0 ? own.sized : own.fontless;
        return why == Why::None ? Skip{} : Skip{why, i};
    }

    // Do the element's children render where they stand?
    static bool rendersChildren(Kind k, bool instanced) {
        return k == Kind::Svg || k == Kind::G || k == Kind::A || k == Kind::Switch ||
               (k == Kind::Symbol && instanced);
    }

    // The element a <use> refers to, if it can be rendered through it: in
    // this file, and neither the <use> itself nor around it.
    std::uint32_t referredTo(std::uint32_t use) {
        const pugi::xml_node& n = doc_[use].node;
        pugi::xml_attribute href = n.attribute("href");
        if (!href)
            href = n.attribute("xlink:href");
        const std::string_view ref = trimmed(href.value());
        if (ref.size() < 2 || ref[0] != '#')
            return kNoElement;
        const std::uint32_t r = doc_.byId(ref.substr(1));
        return r == kNoElement || (r <= use && use < doc_[r].end) ? kNoElement : r;
    }

    // ... and not being drawn through another <use> already.
    std::uint32_t referenced(const Own& own) {
        if (own.referenced == kNoElement)
            return kNoElement;
        if (instancing_.empty())
            instancing_.assign(doc_.elements().size(), 0);
        return instancing_[own.referenced] ? kNoElement : own.referenced;
    }

    void walk() {
        stack_.clear();
        found_.clear();
        visit(0);
        while (!stack_.empty() && found_.empty()) {
            Frame& f = stack_.back();
            if (f.next >= f.end) {
                if (f.use) {
                    --uses_;
                    instancing_[f.referenced] = 0;
                }
                stack_.pop_back();
                continue;
            }
            const std::uint32_t child = f.next;
            f.next = doc_[child].end;
            visit(child);
        }
    }

    void visit(std::uint32_t i) {
        if (uses_ > 0 && ++instancedCount_ > kMaxInstancedElements)
            fail("SVG file " + doc_.name() + ": its <use> elements bring in more than " +
                 std::to_string(kMaxInstancedElements) + " elements");
        Frame* parent = stack_.empty() ? nullptr : &stack_.back();
        const bool instanceRoot = parent && parent->use;
        Skip skip = parent ? parent->childSkip : Skip{};
        double fontSize = parent ? parent->fontSize : kInitialFontSize;
        const Own* own = nullptr;  // read where no ancestor's skip decides
        if (!skip) {
            own = &ownOf(i);
            fontSize = fontSizeOf(*own, fontSize);
            skip = ownSkip(i, *own, parent, fontSize);
        }
        const Element& e = doc_[i];
        if (isDrawing(e.kind) || i == target_)
            drawing(i, skip);
        if (!found_.empty())
            return;
        if (skip) {
            // Not rendered: looked into only for what the messages tell
            const bool looking = uses_ == 0 && (target_ != kNoElement || firstSkip_.empty());
            if (looking && e.end > i + 1)
                stack_.push_back({i, i + 1, e.end, skip, fontSize});
            return;
        }
        if (e.kind == Kind::Use) {
            const std::uint32_t r = referenced(*own);
            if (r == kNoElement)
                return;
            Frame f{i, r, doc_[r].end, {}, fontSize};
            f.use = true;
            f.referenced = r;
            instancing_[r] = 1;
            ++uses_;
            stack_.push_back(f);
            return;
        }
        if (e.end > i + 1) {
            const Skip inside =
                rendersChildren(e.kind, instanceRoot) ? Skip{} : Skip{Why::Inside, i};
            stack_.push_back({i, i + 1, e.end, inside, fontSize});
        }
    }

    void drawing(std::uint32_t i, Skip skip) {
        if (target_ == kNoElement) {
            if (!skip) {
                found_ = chain(i);
            } else if (uses_ == 0 && firstSkip_.empty()) {
                firstSkip_ = doc_.whereIs(i) + " " + reason(skip, i);
            }
            return;
        }
        if (i != target_)
            return;
        if (skip) {
            if (uses_ == 0)
                targetSkip_ = reason(skip, i);
        } else if (uses_ == 0) {
            found_ = chain(i);
        } else if (instanced_.empty()) {
            instanced_ = chain(i);
        }
    }

    std::vector<Link> chain(std::uint32_t i) const {
        std::vector<Link> c;
        c.reserve(stack_.size() + 1);
        bool viaUse = false;
        for (const Frame& f : stack_) {
            c.push_back({f.element, viaUse});
            viaUse = f.use;
        }
        c.push_back({i, viaUse});
        return c;
    }

    Document& doc_;
    std::uint32_t target_ = kNoElement;
    std::vector<Frame> stack_;
    std::size_t uses_ = 0;            // <use> frames on the stack
    std::size_t instancedCount_ = 0;  // elements visited through a <use>
    std::vector<char> instancing_;    // by element: being drawn through a <use>
    std::vector<Own> own_;            // by element, once visited
    std::vector<svg::FontSize> fonts_;
    std::vector<Link> found_;
    std::vector<Link> instanced_;  // the target drawn through a <use>
    std::string firstSkip_, targetSkip_;
};

// Placing ---------------------------------------------------------------------

class Reader {
public:
    Reader(std::string text, const std::string& name) : doc_(std::move(text), name) {}

    // Takes the text, the path data of a <path> being cut out of it.
    SvgPath read(const std::string& id, const LayerSize& size) {
        SvgPath out;
        out.file = doc_.name();
        Scene scene(doc_);
        std::string why;
        std::vector<Link> chain;
        if (id.empty()) {
            chain = scene.firstRendered(why);
            if (chain.empty())
                fail("SVG file " + doc_.name() + " has no rendered <path> or basic shape" +
                     (why.empty() ? "" : " (" + why + ")"));
        } else {
            const std::uint32_t target = doc_.byId(id);
            if (target == kNoElement)
                fail("SVG file " + doc_.name() + " has no element with id '" + id + "'");
            if (!doc_[target].svg || !isDrawing(doc_[target].kind))
                fail(doc_.whereIs(target) + " is not a <path> or basic shape");
            if (!hasGeometry(doc_[target], kInitialFontSize))
                fail(doc_.whereIs(target) + " " + scene.reason({Why::NoGeometry, target}, target));
            chain = scene.rendered(target, why);
            if (chain.empty() && scene.rootRendersNothing())
                fail("SVG file " + doc_.name() + " has no rendered <path> or basic shape (" +
                     doc_.whereIs(target) + " " + why + ")");
            if (chain.empty()) {
                out.warnings.push_back(doc_.whereIs(target) + " " +
                                       (why.empty() ? "is not rendered" : why) +
                                       ", and no <use> draws it: it is placed where it stands");
                for (std::uint32_t k = target; k != kNoElement; k = doc_[k].parent)
                    chain.push_back({k, false});
                std::reverse(chain.begin(), chain.end());
            }
        }
        const std::uint32_t target = chain.back().element;
        out.element = doc_.describe(target);
        out.where = doc_.whereIs(target);
        place(chain, size, out);
        // A shape of em lengths that a font size of 0 in scope empties
        if (font_ == 0 && !hasGeometry(doc_[target], font_))
            fail(out.where + " " + scene.reason({Why::NoGeometry, target}, target));
        if (flattens(out.toLayer))
            fail(out.where +
                 " is flattened to a line or a point by its transforms, and SVG "
                 "draws nothing of it");
        if (doc_[target].kind != Kind::Path) {
            out.data = shapeData(target, out);
            return out;
        }
        // The path data, cut out of the text in place
        std::string& text = doc_.text();
        const char* data = doc_[target].node.attribute("d").value();
        const auto at = static_cast<std::size_t>(data - text.data());
        const std::size_t length = std::strlen(data);
        text.erase(0, at);
        text.resize(length);
        out.data = std::move(text);
        return out;
    }

private:
    // A length attribute as written, if it is given and valid.
    struct Given {
        svg::Length length;
        bool given = false;

        void read(const pugi::xml_node& node, const char* name) {
            given = svg::parseLength(node.attribute(name).value(), length);
        }
        // In px; `fallback` where it is not given or beyond a double.
        double px(double whole, double fontSize, double fallback) const {
            const double v = given ? length.px(whole, fontSize) : fallback;
            return std::isfinite(v) ? v : fallback;
        }
    };

    // What an element says of where its content goes.
    struct Step {
        Affine2 transform;  // the identity where it does not parse
        bool badTransform = false;
        bool fontGiven = false;
        svg::FontSize font;
        Given x, y, width, height;
        bool hasBox = false;  // a viewBox of positive size
        svg::ViewBox box;
        svg::AspectRatio aspect;
    };

    // An element's Step, kept from its second time on: the way down to a
    // drawing can pass an element many times (once below each <use> of one
    // of its ancestors), and most elements once.
    Step stepOf(std::uint32_t i) {
        if (const auto kept = steps_.find(i); kept != steps_.end())
            return kept->second;
        Step s;
        const Element& e = doc_[i];
        const pugi::xml_node& n = e.node;
        // A <symbol>'s transform is not its content's
        if (e.kind != Kind::Symbol && n.attribute("transform") &&
            !svg::parseTransformList(n.attribute("transform").value(), s.transform)) {
            s.transform = Affine2{};
            s.badTransform = true;
        }
        const Presentation p = presentationOf(n);
        s.fontGiven = p.fontGiven;
        s.font = p.font;
        s.x.read(n, "x");
        s.y.read(n, "y");
        s.width.read(n, "width");
        s.height.read(n, "height");
        s.hasBox = svg::parseViewBox(n.attribute("viewBox").value(), s.box) && s.box.width > 0 &&
                   s.box.height > 0;
        if (s.hasBox)
            (void)svg::parseAspectRatio(n.attribute("preserveAspectRatio").value(), s.aspect);
        if (placed_.empty())
            placed_.assign(doc_.elements().size(), 0);
        if (std::exchange(placed_[i], 1))
            steps_.emplace(i, s);
        return s;
    }

    static double fontSizeOf(const Step& s, double inherited) {
        return s.fontGiven ? s.font.of(inherited) : inherited;
    }

    // The element's own transform; one that does not parse is ignored, as
    // SVG ignores it, with a warning.
    Affine2 transformOf(std::uint32_t i, const Step& s) {
        if (s.badTransform && badTransforms_++ == 0)
            firstBadTransform_ = doc_.whereIs(i) + ": transform '" +
                                 svg::excerpt(doc_[i].node.attribute("transform").value(), 0) +
                                 "' does not parse";
        return s.transform;
    }

    // The map of an <svg>'s or <symbol>'s viewBox into its viewport, or the
    // identity without a usable viewBox.
    static Affine2 viewportOf(const Step& s, double x, double y, double width, double height,
                              double& viewW, double& viewH) {
        viewW = width;
        viewH = height;
        if (!s.hasBox)
            return {1, 0, 0, 1, x, y};  // no viewBox, or an invalid one: ignored
        viewW = s.box.width;
        viewH = s.box.height;
        return svg::viewBoxTransform(s.box, s.aspect, x, y, width, height);
    }

    // The layer size, and the map of the drawing's user space into it; the
    // size of the viewport around the drawing (for its percentages) in
    // view_, and its font size.
    void place(const std::vector<Link>& chain, const LayerSize& size, SvgPath& out) {
        const Step root = stepOf(0);
        const double rootFont = fontSizeOf(root, kInitialFontSize);
        double width = size.width, height = size.height;
        if (!size.given) {
            // An absolute length: not a percentage of a viewport not known
            const auto absolute = [&](const Given& side) {
                const double v = side.length.percent ? 0 : side.px(0, rootFont, 0);
                return v > 0 ? v : 0.0;
            };
            double w = absolute(root.width), h = absolute(root.height);
            if (w > 0 && h == 0 && root.hasBox) {
                h = w * root.box.height / root.box.width;
            } else if (h > 0 && w == 0 && root.hasBox) {
                w = h * root.box.width / root.box.height;
            } else if (w == 0 && h == 0 && root.hasBox) {
                w = root.box.width;
                h = root.box.height;
            }
            width = w > 0 ? w : width;
            height = h > 0 ? h : height;
        }
        out.width = static_cast<int>(std::min(std::ceil(width - 1e-9), 1e9));
        out.height = static_cast<int>(std::min(std::ceil(height - 1e-9), 1e9));

        // From the root down: each element's transform, each <use>'s place
        // and each viewport
        Affine2 m;
        double viewW = width, viewH = height;
        double font = kInitialFontSize, useFont = font;
        Step s, use;
        for (std::size_t k = 0; k < chain.size(); ++k) {
            const std::uint32_t i = chain[k].element;
            const Element& e = doc_[i];
            use = s;
            s = i == 0 ? root : stepOf(i);
            font = fontSizeOf(s, font);
            m = m * transformOf(i, s);
            if (e.kind == Kind::Use) {
                m = m * Affine2{1, 0, 0, 1, s.x.px(viewW, font, 0), s.y.px(viewH, font, 0)};
            } else if (e.kind == Kind::Svg || (e.kind == Kind::Symbol && chain[k].viaUse)) {
                double x = 0, y = 0, w = viewW, h = viewH;
                if (k > 0) {
                    // A <use>'s width and height stand for those of the
                    // <svg> or <symbol> it draws
                    x = s.x.px(viewW, font, 0);
                    y = s.y.px(viewH, font, 0);
                    w = s.width.px(viewW, font, viewW);
                    h = s.height.px(viewH, font, viewH);
                    if (chain[k].viaUse) {
                        w = use.width.px(viewW, useFont, w);
                        h = use.height.px(viewH, useFont, h);
                    }
                }
                m = m * viewportOf(s, x, y, w, h, viewW, viewH);
            }
            useFont = font;
        }
        out.toLayer = m;
        viewW_ = viewW;
        viewH_ = viewH;
        font_ = font;
        if (badTransforms_ > 0)
            out.warnings.push_back(
                firstBadTransform_ + ": ignored, as SVG ignores it" +
                (badTransforms_ == 2 ? " (and one more around the path)"
                 : badTransforms_ > 2
                     ? " (and " + std::to_string(badTransforms_ - 1) + " more around the path)"
                     : ""));
    }

    // The path data of a basic shape, as SVG defines it.
    std::string shapeData(std::uint32_t i, SvgPath& out) const {
        const pugi::xml_node& n = doc_[i].node;
        const double w = viewW_, h = viewH_, font = font_;
        const auto x = [&](const char* name) { return lengthOf(n, name, w, 0, font); };
        const auto y = [&](const char* name) { return lengthOf(n, name, h, 0, font); };
        // A radius given or auto (-1)
        const auto radius = [&](const char* name, double whole) {
            return radiusGiven(n, name, font) ? lengthOf(n, name, whole, 0, font) : -1.0;
        };
        switch (doc_[i].kind) {
            case Kind::Rect: {
                const double width = x("width"), height = y("height");
                double rx = radius("rx", w), ry = radius("ry", h);
                rx = rx < 0 ? ry : rx;
                ry = ry < 0 ? rx : ry;
                rx = std::min(std::max(rx, 0.0), width / 2);
                ry = std::min(std::max(ry, 0.0), height / 2);
                if (rx == 0 || ry == 0)
                    rx = ry = 0;
                return svg::rectPathData(x("x"), y("y"), width, height, rx, ry);
            }
            case Kind::Circle: {
                const double r = lengthOf(n, "r", std::sqrt((w * w + h * h) / 2), 0, font);
                return svg::ellipsePathData(x("cx"), y("cy"), r, r);
            }
            case Kind::Ellipse: {
                double rx = radius("rx", w), ry = radius("ry", h);
                return svg::ellipsePathData(x("cx"), y("cy"), rx < 0 ? ry : rx, ry < 0 ? rx : ry);
            }
            case Kind::Line:
                return svg::polylinePathData({x("x1"), y("y1"), x("x2"), y("y2")}, false);
            default: {
                std::size_t badAt = 0;
                const std::vector<double> xy = pointsOf(n, badAt);
                const std::string points = n.attribute("points").value();
                if (badAt == points.size())
                    out.warnings.push_back(out.where +
                                           ": its points end with a lone coordinate: drawn "
                                           "without it, as SVG draws it");
                else if (badAt != svg::kNone)
                    out.warnings.push_back(out.where + ": its points do not parse at character " +
                                           std::to_string(svg::characterPosition(points, badAt)) +
                                           ": '" + svg::excerpt(points, badAt) +
                                           "': drawn up to there, as SVG draws it");
                return svg::polylinePathData(xy, doc_[i].kind == Kind::Polygon);
            }
        }
    }

    Document doc_;
    std::size_t badTransforms_ = 0;
    std::string firstBadTransform_;
    double viewW_ = 0, viewH_ = 0;
    double font_ = kInitialFontSize;
    std::vector<char> placed_;  // by element: its Step read once
    std::unordered_map<std::uint32_t, Step> steps_;
};

}  // namespace

SvgPath readSvgText(std::string text, const std::string& name, const std::string& id,
                    const LayerSize& size) {
    return Reader(std::move(text), name).read(id, size);
}

SvgPath readSvgPath(const std::string& fileAndId, const LayerSize& size) {
    // FILE#ID, unless the whole of it names a file
    std::string file = fileAndId, id;
    struct stat st {};
    const std::size_t hash = fileAndId.rfind('#');
    if (hash != std::string::npos && stat(fileAndId.c_str(), &st) != 0) {
        file = fileAndId.substr(0, hash);
        id = fileAndId.substr(hash + 1);
        if (id.empty())
            fail("bad --svg '" + fileAndId + "': give FILE or FILE#ID");
    }
    return readSvgText(readAll(file), file, id, size);
}

}  // namespace host::cli
