/*
 * Decides whether a path or basic shape draws anything at a given font size, and turns a basic
 * shape into the path data SVG defines for it. Every length goes through parseLength: lengthIs
 * only tests a length's sign, so hasGeometry can answer without a viewport, while lengthOf
 * resolves it to px against one. shapeData resolves the shape's lengths in the viewport it is
 * given and passes them to the path data writers, adding to the path's warnings what of a points
 * list is left undrawn.
 */
#include "host/cli/SvgShapes.h"

#include "host/cli/SvgSyntax.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace host::cli::svg {

namespace {

// Empty, or only whitespace.
bool isBlankText(const char* text) {
    // strspn measures the leading run of these five whitespace bytes; the text is blank when that
    // run reaches the terminating null, so an empty string counts as blank.
    return text[std::strspn(text, " \t\r\n\f")] == '\0';
}

// The pairs of a points attribute, up to where it goes wrong; `badAt` is
// that byte offset, or the last number's when their count is odd, or kNone.
std::vector<double> pointsOf(const pugi::xml_node& node, std::size_t& badAt) {
    std::vector<double> xy;
    badAt = svg::readNumberList(node.attribute("points").value(), xy);
    // An odd count leaves a lone coordinate, which is dropped; where the list otherwise parsed,
    // badAt becomes the text's length, the mark shapeData looks for. E.g. "1 2 3" gives {1, 2} and
    // badAt 5.
    if (xy.size() % 2 != 0) {
        xy.pop_back();
        if (badAt == svg::kNone)
            badAt = std::strlen(node.attribute("points").value());
    }
    return xy;
}

}  // namespace

double lengthOf(const pugi::xml_node& node, const char* name, double whole, double fallback,
                double fontSize) {
    svg::Length length;
    if (!svg::parseLength(node.attribute(name).value(), length))
        return fallback;
    const double px = length.px(whole, fontSize);
    // A length that overflows only once resolved, as 1e308% of 1000, also gives the fallback.
    return std::isfinite(px) ? px : fallback;
}

bool lengthIs(const pugi::xml_node& node, const char* name, int sign, double fontSize) {
    svg::Length length;
    // em is compared after multiplying by the font size, so "2em" is zero at font size 0 but
    // positive at 16; units and percentages are compared as written, needing no viewport.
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
            // Each radius must end up positive: its own where it is given, else the other's, as an
            // auto radius takes the other. So rx="5" alone draws, rx="0" with ry="5" does not, and
            // a negative rx counts as not given and takes ry.
            return (positive(n, "rx", fontSize) ||
                    (!radiusGiven(n, "rx", fontSize) && positive(n, "ry", fontSize))) &&
                   (positive(n, "ry", fontSize) ||
                    (!radiusGiven(n, "ry", fontSize) && positive(n, "rx", fontSize)));
        case Kind::Polyline:
        case Kind::Polygon: {
            std::size_t badAt = 0;
            // One pair is enough; a lone trailing coordinate is dropped first, so points="7" draws
            // nothing.
            return !pointsOf(n, badAt).empty();
        }
        default:
            return true;
    }
}

std::string shapeData(const Element& e, double w, double h, double font, SvgPath& out) {
    const pugi::xml_node& n = e.node;
    const auto x = [&](const char* name) { return lengthOf(n, name, w, 0, font); };
    const auto y = [&](const char* name) { return lengthOf(n, name, h, 0, font); };
    // A radius given or auto (-1)
    const auto radius = [&](const char* name, double whole) {
        return radiusGiven(n, name, font) ? lengthOf(n, name, whole, 0, font) : -1.0;
    };
    switch (e.kind) {
        case Kind::Rect: {
            const double width = x("width"), height = y("height");
            double rx = radius("rx", w), ry = radius("ry", h);
            // Each auto radius takes the other's value; both auto leaves -1, which the clamp below
            // turns into 0. E.g. rx=30, ry auto, width 40, height 100: ry becomes 30, then rx is
            // clamped to 20 while ry stays 30.
            rx = rx < 0 ? ry : rx;
            ry = ry < 0 ? rx : ry;
            rx = std::min(std::max(rx, 0.0), width / 2);
            ry = std::min(std::max(ry, 0.0), height / 2);
            if (rx == 0 || ry == 0)
                rx = ry = 0;
            return svg::rectPathData(x("x"), y("y"), width, height, rx, ry);
        }
        case Kind::Circle: {
            // Percentages of r are of the viewport's normalized diagonal: for 300 x 400 that is
            // sqrt(125000), about 353.6, so r="10%" is about 35.4.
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
            // badAt equal to the length is pointsOf's mark for a dropped lone coordinate; any
            // other offset is where parsing stopped, reported 1-based in characters.
            if (badAt == points.size())
                out.warnings.push_back(out.where +
                                       ": its points end with a lone coordinate: drawn "
                                       "without it, as SVG draws it");
            else if (badAt != svg::kNone)
                out.warnings.push_back(out.where + ": its points do not parse at character " +
                                       std::to_string(svg::characterPosition(points, badAt)) +
                                       ": '" + svg::excerpt(points, badAt) +
                                       "': drawn up to there, as SVG draws it");
            return svg::polylinePathData(xy, e.kind == Kind::Polygon);
        }
    }
}
}  // namespace host::cli::svg
