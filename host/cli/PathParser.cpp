#include "host/cli/PathData.h"

#include <2geom/bezier-curve.h>
#include <2geom/elliptical-arc.h>
#include <2geom/path.h>
#include <2geom/pathvector.h>
#include <2geom/svg-path-parser.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <pugixml.hpp>
#include <stdexcept>

namespace host::cli {

namespace {

// Output of cubic segments -------------------------------------------------

// Appends the cubic p0 c1 c2 p3 to a subpath whose last vertex is p0.
void appendCubic(Subpath& sub, Geom::Point p0, Geom::Point c1, Geom::Point c2, Geom::Point p3) {
    BezierVertex& last = sub.vertices.back();
    last.outX = c1[Geom::X] - p0[Geom::X];
    last.outY = c1[Geom::Y] - p0[Geom::Y];
    BezierVertex next;
    next.x = p3[Geom::X];
    next.y = p3[Geom::Y];
    next.inX = c2[Geom::X] - p3[Geom::X];
    next.inY = c2[Geom::Y] - p3[Geom::Y];
    sub.vertices.push_back(next);
}

// An elliptical arc as cubics of at most a quarter turn each, built on the
// unit circle and carried onto the arc's ellipse.
void appendArc(Subpath& sub, const Geom::EllipticalArc& arc) {
    const double sweep = arc.sweepAngle();
    const int pieces =
        std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9)));
    const double step = sweep / pieces;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    const Geom::Affine toEllipse = arc.unitCircleTransform();
    double a = arc.initialAngle().radians();
    Geom::Point p0 = arc.initialPoint();
    for (int i = 0; i < pieces; ++i) {
        const double b = a + step;
        const Geom::Point u0(std::cos(a), std::sin(a));
        const Geom::Point u3(std::cos(b), std::sin(b));
        const Geom::Point c1 = (u0 + k * Geom::Point(-u0[Geom::Y], u0[Geom::X])) * toEllipse;
        const Geom::Point c2 = (u3 - k * Geom::Point(-u3[Geom::Y], u3[Geom::X])) * toEllipse;
        // The last piece ends exactly where the arc does.
        const Geom::Point p3 = i + 1 == pieces ? arc.finalPoint() : u3 * toEllipse;
        appendCubic(sub, p0, c1, c2, p3);
        p0 = p3;
        a = b;
    }
}

void appendCurve(Subpath& sub, const Geom::Curve& curve) {
    const Geom::Point p0 = curve.initialPoint();
    const Geom::Point p3 = curve.finalPoint();
    if (const auto* cubic = dynamic_cast<const Geom::CubicBezier*>(&curve)) {
        appendCubic(sub, p0, (*cubic)[1], (*cubic)[2], p3);
    } else if (const auto* quad = dynamic_cast<const Geom::QuadraticBezier*>(&curve)) {
        // Degree elevation: the cubic that traces the same curve.
        const Geom::Point q = (*quad)[1];
        appendCubic(sub, p0, p0 + (2.0 / 3.0) * (q - p0), p3 + (2.0 / 3.0) * (q - p3), p3);
    } else if (const auto* arc = dynamic_cast<const Geom::EllipticalArc*>(&curve)) {
        if (arc->isChord())
            appendCubic(sub, p0, p0, p3, p3);
        else
            appendArc(sub, *arc);
    } else {
        // Lines, and anything else 2Geom may hand over, as a straight segment.
        appendCubic(sub, p0, p0, p3, p3);
    }
}

Subpath toSubpath(const Geom::Path& path) {
    Subpath sub;
    sub.closed = path.closed();
    BezierVertex first;
    first.x = path.initialPoint()[Geom::X];
    first.y = path.initialPoint()[Geom::Y];
    sub.vertices.push_back(first);
    for (auto it = path.begin(); it != path.end_open(); ++it)
        appendCurve(sub, *it);
    // A closed subpath whose drawn segments already return to the start: the
    // last vertex is the first one again, so its incoming handle moves there.
    if (sub.closed && sub.vertices.size() > 1) {
        const BezierVertex& last = sub.vertices.back();
        BezierVertex& head = sub.vertices.front();
        if (last.x == head.x && last.y == head.y) {
            head.inX = last.inX;
            head.inY = last.inY;
            sub.vertices.pop_back();
        }
    }
    return sub;
}

std::string shortened(const std::string& text) {
    return text.size() <= 60 ? text : text.substr(0, 57) + "...";
}

}  // namespace

std::vector<Subpath> parsePathData(const std::string& data) {
    Geom::PathVector paths;
    try {
        paths = Geom::parse_svg_path(data.c_str());
    } catch (const std::exception&) {
        throw std::invalid_argument("path data does not parse: '" + shortened(data) + "'");
    }
    std::vector<Subpath> result;
    for (const Geom::Path& path : paths)
        result.push_back(toSubpath(path));
    if (result.empty())
        throw std::invalid_argument("path data holds no path: '" + shortened(data) + "'");
    return result;
}

std::string readSvgPathData(const std::string& file) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(file.c_str());
    if (!parsed)
        throw std::invalid_argument("cannot read SVG file " + file + ": " + parsed.description());
    // The first <path> in document order, with or without a namespace prefix.
    const pugi::xml_node path = doc.find_node([](const pugi::xml_node& node) {
        const char* name = node.name();
        const char* colon = std::strrchr(name, ':');
        return std::strcmp(colon ? colon + 1 : name, "path") == 0;
    });
    if (!path)
        throw std::invalid_argument("SVG file " + file + " has no <path>");
    const pugi::xml_attribute d = path.attribute("d");
    if (!d)
        throw std::invalid_argument("the first <path> of " + file + " has no path data");
    return d.value();
}

}  // namespace host::cli
