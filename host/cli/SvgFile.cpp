// The --svg reader: an SVG file (gzip-compressed or not) parsed with
// pugixml, its rendered <path> elements found as SVG renders them, and the
// chosen one placed in the layer through the file's transforms and viewBox.

#include "host/cli/PathData.h"
#include "host/cli/SvgSyntax.h"
#include "host/cli/System.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>
#include <stdexcept>
#include <sys/stat.h>
#include <zlib.h>

namespace host::cli {

namespace {

constexpr char kSvgNamespace[] = "http://www.w3.org/2000/svg";

[[noreturn]] void fail(const std::string& message) {
    throw std::invalid_argument(message);
}

// The whole file, inflated when it is gzip-compressed. Read in one piece
// where its size tells, so that a large file is not copied around.
std::string readAll(const std::string& file) {
    const auto cannot = [&](const std::string& why) {
        fail("cannot read SVG file " + file + ": " + why);
    };
    struct stat st {};
    if (stat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        cannot(unreadableReason(file));
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        cannot(unreadableReason(file));
    std::string text(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)), '\0');
    const std::size_t got = std::fread(text.data(), 1, text.size(), in);
    const bool readError = std::ferror(in) != 0;
    std::fclose(in);
    if (readError)
        cannot(std::strerror(errno));
    text.resize(got);
    if (text.size() < 2 || static_cast<unsigned char>(text[0]) != 0x1f ||
        static_cast<unsigned char>(text[1]) != 0x8b)
        return text;

    // gzip: inflated in pieces
    z_stream z{};
    if (inflateInit2(&z, 15 + 32) != Z_OK)
        cannot("zlib cannot start");
    std::string plain;
    char chunk[1 << 16];
    z.next_in = reinterpret_cast<Bytef*>(text.data());
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(text.size(), UINT32_MAX));
    int code = Z_OK;
    while (code == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof(chunk);
        code = inflate(&z, Z_NO_FLUSH);
        plain.append(chunk, sizeof(chunk) - z.avail_out);
        if (code == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    inflateEnd(&z);
    if (code != Z_STREAM_END)
        cannot("bad gzip data");
    return plain;
}

// Empty, or only whitespace.
bool isBlankText(const char* text) {
    return text[std::strspn(text, " \t\r\n\f")] == '\0';
}

std::string localName(const pugi::xml_node& node) {
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// The namespace of an element, by the xmlns declarations around it; an
// element without any declared namespace counts as SVG.
bool inSvgNamespace(const pugi::xml_node& node) {
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    const std::string attribute =
        colon ? "xmlns:" + std::string(name, static_cast<std::size_t>(colon - name)) : "xmlns";
    for (pugi::xml_node n = node; n; n = n.parent())
        if (const pugi::xml_attribute a = n.attribute(attribute.c_str()))
            return std::strcmp(a.value(), kSvgNamespace) == 0;
    return colon == nullptr;
}

// display:none as an attribute or in the style attribute.
bool displayNone(const pugi::xml_node& node) {
    auto isNone = [](std::string v) {
        v.erase(0, v.find_first_not_of(" \t\r\n\f"));
        return v.compare(0, 4, "none") == 0 &&
               (v.size() == 4 || svg::isSpace(v[4]) || v[4] == '!' || v[4] == ';');
    };
    if (isNone(node.attribute("display").value()))
        return true;
    const std::string style = node.attribute("style").value();
    std::size_t i = 0;
    while (i < style.size()) {
        const std::size_t end = std::min(style.find(';', i), style.size());
        const std::size_t colon = style.find(':', i);
        if (colon < end) {
            std::string property = style.substr(i, colon - i);
            property.erase(0, property.find_first_not_of(" \t\r\n\f"));
            property.erase(property.find_last_not_of(" \t\r\n\f") + 1);
            if (property == "display" && isNone(style.substr(colon + 1, end - colon - 1)))
                return true;
        }
        i = end + 1;
    }
    return false;
}

// Elements whose content is not drawn where it stands.
bool isTemplate(const std::string& name) {
    static const char* const kNames[] = {"defs", "clipPath", "mask", "marker", "symbol", "pattern"};
    return std::any_of(std::begin(kNames), std::end(kNames),
                       [&](const char* n) { return name == n; });
}

bool isBasicShape(const std::string& name) {
    static const char* const kNames[] = {"rect", "circle",   "ellipse",
                                         "line", "polyline", "polygon"};
    return std::any_of(std::begin(kNames), std::end(kNames),
                       [&](const char* n) { return name == n; });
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

class Reader {
public:
    Reader(std::string& text, const std::string& name) : text_(text), name_(name) {}

    // Takes the path data out of the text, which it leaves as that.
    SvgPath read(const std::string& id, const LayerSize& size) {
        SvgPath out;
        std::size_t dataAt = 0, dataLength = 0;
        {
            // Parsed in place: the path data stays where it is in the text
            pugi::xml_document doc;
            dataAt = readDocument(doc, id, size, out);
            dataLength = std::strlen(text_.data() + dataAt);
        }
        text_.erase(0, dataAt);
        text_.resize(dataLength);
        out.data = std::move(text_);
        return out;
    }

private:
    // Finds the path and places it; answers where its data starts in the
    // text.
    std::size_t readDocument(pugi::xml_document& doc, const std::string& id, const LayerSize& size,
                             SvgPath& out) {
        const pugi::xml_parse_result parsed = doc.load_buffer_inplace(
            text_.data(), text_.size(), pugi::parse_default | pugi::parse_doctype);
        if (!parsed)
            fail("cannot read SVG file " + name_ + ": " + parsed.description() + " at character " +
                 std::to_string(parsed.offset + 1));
        for (const pugi::xml_node& node : doc.children())
            if (node.type() == pugi::node_doctype &&
                std::strstr(node.value(), "<!ENTITY") != nullptr)
                fail("SVG file " + name_ +
                     " declares entities in its DOCTYPE, which this reader does not expand: "
                     "save it as plain SVG");
        const pugi::xml_node root = doc.document_element();
        if (localName(root) != "svg" || !inSvgNamespace(root))
            fail(name_ + " is not an SVG file: its root element is <" + std::string(root.name()) +
                 ">");

        const pugi::xml_node path = id.empty() ? firstRenderedPath(root) : byId(root, id);
        out.file = name_;
        out.element = describe(path);
        out.where = whereIs(path);
        const char* data = path.attribute("d").value();
        if (isBlankText(data))
            fail(out.where + " has no path data");
        place(root, path, size, out);
        return static_cast<std::size_t>(data - text_.data());
    }

    // <path id="x">, else the element's place among those of its name:
    // "the 3rd <path>"
    static std::string describe(const pugi::xml_node& element) {
        if (const pugi::xml_attribute id = element.attribute("id"))
            return "<" + std::string(element.name()) + " id=\"" + id.value() + "\">";
        std::size_t n = 0;
        element.root().find_node([&](const pugi::xml_node& node) {
            if (node.type() == pugi::node_element && std::strcmp(node.name(), element.name()) == 0)
                ++n;
            return node == element;
        });
        return "the " + ordinal(n) + " <" + element.name() + ">";
    }

    std::string whereIs(const pugi::xml_node& node) const { return name_ + ", " + describe(node); }

    pugi::xml_node byId(const pugi::xml_node& root, const std::string& id) const {
        const pugi::xml_node found = root.find_node([&](const pugi::xml_node& node) {
            return node.type() == pugi::node_element && id == node.attribute("id").value();
        });
        if (!found)
            fail("SVG file " + name_ + " has no element with id '" + id + "'");
        if (localName(found) != "path" || !inSvgNamespace(found))
            fail(whereIs(found) + " is not a <path>");
        return found;
    }

    // Why a <path> is not drawn where it stands, or empty.
    static std::string skipReason(const pugi::xml_node& path) {
        if (!inSvgNamespace(path))
            return "is of another namespace";
        if (isBlankText(path.attribute("d").value()))
            return "has no d";
        for (pugi::xml_node n = path; n && n.type() == pugi::node_element; n = n.parent()) {
            if (displayNone(n))
                return n == path ? "has display:none" : "is under display:none";
            if (n != path && inSvgNamespace(n) && isTemplate(localName(n)))
                return "is inside <" + localName(n) + ">";
        }
        return "";
    }

    pugi::xml_node firstRenderedPath(const pugi::xml_node& root) const {
        std::string firstSkip;
        std::vector<std::string> shapes;
        const pugi::xml_node found = root.find_node([&](const pugi::xml_node& node) {
            if (node.type() != pugi::node_element)
                return false;
            const std::string local = localName(node);
            if (isBasicShape(local) && inSvgNamespace(node) &&
                std::find(shapes.begin(), shapes.end(), local) == shapes.end())
                shapes.push_back(local);
            if (local != "path")
                return false;
            const std::string reason = skipReason(node);
            if (reason.empty())
                return true;
            if (firstSkip.empty())
                firstSkip = whereIs(node) + " " + reason;
            return false;
        });
        if (found)
            return found;
        std::string message = "SVG file " + name_ + " has no rendered <path>";
        if (!firstSkip.empty())
            message += " (" + firstSkip + ")";
        if (!shapes.empty()) {
            message += "; it draws with";
            for (std::size_t k = 0; k < shapes.size(); ++k)
                message += (k ? ", <" : " <") + shapes[k] + ">";
            message += ", and only <path> elements are read";
        }
        fail(message);
    }

    // The element's own transform, refusing one that does not parse.
    Affine2 transformOf(const pugi::xml_node& node) const {
        Affine2 t;
        const pugi::xml_attribute a = node.attribute("transform");
        if (a && !svg::parseTransformList(a.value(), t))
            fail(whereIs(node) + ": bad transform '" + std::string(a.value()) + "'");
        return t;
    }

    // A length of a viewport: px or unitless, a percentage of `whole`, or
    // `fallback`.
    static double lengthOf(const pugi::xml_node& node, const char* name, double whole,
                           double fallback) {
        const std::string text = node.attribute(name).value();
        double v = 0;
        if (svg::parsePixels(text, v))
            return v;
        std::size_t i = 0;
        while (i < text.size() && svg::isSpace(text[i]))
            ++i;
        if (svg::readNumber(text, i, v) && std::isfinite(v) && i < text.size() && text[i] == '%')
            return v / 100.0 * whole;
        return fallback;
    }

    // The map of an <svg> element's viewBox into its viewport, or the
    // identity without a usable viewBox.
    Affine2 viewportOf(const pugi::xml_node& node, double x, double y, double width,
                       double height) const {
        const pugi::xml_attribute a = node.attribute("viewBox");
        svg::ViewBox box;
        if (!a || !svg::parseViewBox(a.value(), box) || box.width < 0 || box.height < 0)
            return {1, 0, 0, 1, x, y};  // no viewBox, or an invalid one: ignored
        if (box.width == 0 || box.height == 0)
            fail(whereIs(node) + ": its viewBox has no area, so nothing is drawn");
        svg::AspectRatio aspect;
        (void)svg::parseAspectRatio(node.attribute("preserveAspectRatio").value(), aspect);
        return svg::viewBoxTransform(box, aspect, x, y, width, height);
    }

    // The layer size and the map of the path's user space into it.
    void place(const pugi::xml_node& root, const pugi::xml_node& path, const LayerSize& size,
               SvgPath& out) const {
        double width = size.width, height = size.height;
        if (!size.given) {
            svg::ViewBox box;
            const bool hasBox = svg::parseViewBox(root.attribute("viewBox").value(), box) &&
                                box.width > 0 && box.height > 0;
            double w = 0, h = 0;
            const bool hasW = svg::parsePixels(root.attribute("width").value(), w) && w > 0;
            const bool hasH = svg::parsePixels(root.attribute("height").value(), h) && h > 0;
            if (hasW && !hasH && hasBox) {
                h = w * box.height / box.width;
            } else if (hasH && !hasW && hasBox) {
                w = h * box.width / box.height;
            } else if (!hasW && !hasH && hasBox) {
                w = box.width;
                h = box.height;
            }
            width = w > 0 ? w : width;
            height = h > 0 ? h : height;
        }
        out.width = static_cast<int>(std::min(std::ceil(width - 1e-9), 1e9));
        out.height = static_cast<int>(std::min(std::ceil(height - 1e-9), 1e9));

        // From the root down: each element's transform, and each <svg>'s
        // viewport inside it
        std::vector<pugi::xml_node> chain;
        for (pugi::xml_node n = path; n && n.type() == pugi::node_element; n = n.parent())
            chain.push_back(n);
        std::reverse(chain.begin(), chain.end());
        Affine2 m;
        double viewW = out.width, viewH = out.height;
        for (const pugi::xml_node& node : chain) {
            m = m * transformOf(node);
            if (localName(node) != "svg" || !inSvgNamespace(node))
                continue;
            double x = 0, y = 0, w = viewW, h = viewH;
            if (node != root) {
                x = lengthOf(node, "x", viewW, 0);
                y = lengthOf(node, "y", viewH, 0);
                w = lengthOf(node, "width", viewW, viewW);
                h = lengthOf(node, "height", viewH, viewH);
            }
            m = m * viewportOf(node, x, y, w, h);
            const pugi::xml_attribute box = node.attribute("viewBox");
            svg::ViewBox vb;
            if (box && svg::parseViewBox(box.value(), vb) && vb.width > 0 && vb.height > 0) {
                viewW = vb.width;
                viewH = vb.height;
            } else {
                viewW = w;
                viewH = h;
            }
        }
        out.toLayer = m;
    }

    std::string& text_;
    const std::string& name_;
};

}  // namespace

SvgPath readSvgText(std::string text, const std::string& name, const std::string& id,
                    const LayerSize& size) {
    return Reader(text, name).read(id, size);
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
