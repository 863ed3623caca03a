// The --svg reader: an SVG file (gzip-compressed or not, in any encoding
// XML allows) parsed with pugixml, its rendered paths and basic shapes found
// as SVG renders them (through <use>, <switch> and nested <svg>), and the
// chosen one placed in the layer through the file's transforms and
// viewports. The tree is walked in loops over a flat list of its elements,
// never by recursion, so that no file is too deep to read.

#include "host/cli/PathData.h"
#include "host/cli/SvgDocument.h"
#include "host/cli/SvgFileBytes.h"
#include "host/cli/SvgPlacement.h"
#include "host/cli/SvgPresentation.h"
#include "host/cli/SvgScene.h"
#include "host/cli/SvgShapes.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace host::cli {

namespace {

using namespace svg;

// Takes the text, the path data of a <path> being cut out of it.
SvgPath read(Document& doc, const std::string& id, const LayerSize& size) {
    SvgPath out;
    out.file = doc.name();
    Scene scene(doc);
    std::string why;
    std::vector<Link> chain;
    if (id.empty()) {
        chain = scene.firstRendered(why);
        if (chain.empty())
            fail("SVG file " + doc.name() + " has no rendered <path> or basic shape" +
                 (why.empty() ? "" : " (" + why + ")"));
    } else {
        const std::uint32_t target = doc.byId(id);
        if (target == kNoElement)
            fail("SVG file " + doc.name() + " has no element with id '" + id + "'");
        if (!doc[target].svg || !isDrawing(doc[target].kind))
            fail(doc.whereIs(target) + " is not a <path> or basic shape");
        if (!hasGeometry(doc[target], kInitialFontSize))
            fail(doc.whereIs(target) + " " + scene.reason({Why::NoGeometry, target}, target));
        chain = scene.rendered(target, why);
        if (chain.empty() && scene.rootRendersNothing())
            fail("SVG file " + doc.name() + " has no rendered <path> or basic shape (" +
                 doc.whereIs(target) + " " + why + ")");
        if (chain.empty()) {
            out.warnings.push_back(doc.whereIs(target) + " " +
                                   (why.empty() ? "is not rendered" : why) +
                                   ", and no <use> draws it: it is placed where it stands");
            for (std::uint32_t k = target; k != kNoElement; k = doc[k].parent)
                chain.push_back({k, false});
            std::reverse(chain.begin(), chain.end());
        }
    }
    const std::uint32_t target = chain.back().element;
    out.element = doc.describe(target);
    out.where = doc.whereIs(target);
    Placement placement(doc);
    placement.place(chain, size, out);
    const double font = placement.fontSize();
    // A shape of em lengths that a font size of 0 in scope empties
    if (font == 0 && !hasGeometry(doc[target], font))
        fail(out.where + " " + scene.reason({Why::NoGeometry, target}, target));
    if (flattens(out.toLayer))
        fail(out.where +
             " is flattened to a line or a point by its transforms, and SVG "
             "draws nothing of it");
    if (doc[target].kind != Kind::Path) {
        out.data = shapeData(doc[target], placement.viewWidth(), placement.viewHeight(), font, out);
        return out;
    }
    // The path data, cut out of the text in place
    std::string& text = doc.text();
    const char* data = doc[target].node.attribute("d").value();
    const auto at = static_cast<std::size_t>(data - text.data());
    const std::size_t length = std::strlen(data);
    text.erase(0, at);
    text.resize(length);
    out.data = std::move(text);
    return out;
}

}  // namespace

SvgPath readSvgText(std::string text, const std::string& name, const std::string& id,
                    const LayerSize& size) {
    Document doc(std::move(text), name);
    return read(doc, id, size);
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
            svg::fail("bad --svg '" + fileAndId + "': give FILE or FILE#ID");
    }
    std::vector<std::string> warnings;
    std::string bytes = svg::readFileBytes(file, warnings);
    SvgPath out = readSvgText(std::move(bytes), file, id, size);
    out.warnings.insert(out.warnings.begin(), warnings.begin(), warnings.end());
    return out;
}

}  // namespace host::cli
