#pragma once

// The small grammars of SVG: numbers, the transform list, viewBox,
// preserveAspectRatio, lengths and point lists; path data, read group by
// group with the place where it goes wrong; and the basic shapes as path
// data. No library needed, so every build has them.

#include "host/cli/PathData.h"

#include <cstddef>
#include <string>
#include <vector>

namespace host::cli::svg {

constexpr std::size_t kNone = std::string::npos;

// SVG 2 whitespace: space, tab, line feed, carriage return, form feed.
[[nodiscard]] bool isSpace(char c);

// Reads an SVG number (sign, digits with an optional point, optional
// exponent) at text[i]. On success sets `value`, moves `i` past it and
// answers true; else leaves `i` and answers false. A number beyond the range
// of a double reads as infinite.
[[nodiscard]] bool readNumber(const std::string& text, std::size_t& i, double& value);

// A point of path data.
struct Point {
    double x = 0, y = 0;
};

// One argument group of path data, its points made absolute: a moveto, a
// line (H and V too), a quadratic or cubic curve (T and S with the control
// point they reflect), an arc or a closepath. Relative coordinates and
// reflections that leave the range of a double give infinite points.
struct PathStep {
    enum class Kind {
        Move,
        Line,
        Quad,
        Cubic,
        Arc,
        Close
    };
    Kind kind = Kind::Move;
    Point points[3];  // the control points, then the end point (the end alone for Move, Line, Arc)
    int count = 0;    // how many of `points` it has: 0 for a closepath
    double rx = 0, ry = 0, angle = 0;  // an arc's radii and x-axis rotation (degrees), as given
    bool large = false, sweep = false;
    std::size_t at = 0;  // the byte offset of the group (of the letter, for a closepath)

    [[nodiscard]] const Point& end() const { return points[count - 1]; }
};

// Receives the groups of path data in order; answers false to stop reading.
class PathSteps {
public:
    virtual ~PathSteps() = default;
    virtual bool step(const PathStep& step) = 0;
};

// Where reading path data ended, as byte offsets (kNone: nowhere).
struct PathDataRead {
    std::size_t badAt = kNone;         // the first bad token; the size for an early end
    std::size_t outOfRangeAt = kNone;  // the first number beyond a double: its group is not given
    bool stopped = false;              // the receiver stopped it
};

// Reads path data by SVG's grammar, giving each argument group to `steps`
// until the data ends, goes wrong (a bad token, an early end or a number
// beyond a double) or `steps` stops it. Numbers are read whatever the count
// of their digits, in time linear in the data's length.
[[nodiscard]] PathDataRead readPathData(const std::string& data, PathSteps& steps);

// The 1-based character position of byte offset `at` of UTF-8 text.
[[nodiscard]] std::size_t characterPosition(const std::string& text, std::size_t at);

// The text around byte offset `at`, cut to about 60 characters with "..."
// where it is cut; the whole text when it is short.
[[nodiscard]] std::string excerpt(const std::string& text, std::size_t at);

// A transform list: matrix, translate, scale, rotate, skewX, skewY, in
// order, each applied inside the ones before it. False when it does not
// parse or holds a number that is not finite.
[[nodiscard]] bool parseTransformList(const std::string& text, Affine2& out);

// How a viewBox fits its viewport.
struct AspectRatio {
    int alignX = 1;  // 0 min, 1 mid, 2 max; -1 with alignY -1 for "none"
    int alignY = 1;
    bool slice = false;
};

// preserveAspectRatio's value; false (and `out` unchanged) when invalid.
[[nodiscard]] bool parseAspectRatio(const std::string& text, AspectRatio& out);

struct ViewBox {
    double x = 0, y = 0, width = 0, height = 0;
};

// Four numbers; false when they do not parse or are not finite.
[[nodiscard]] bool parseViewBox(const std::string& text, ViewBox& out);

// A length: a number without unit or in px, in, cm, mm, pt, pc (at 96 px
// per inch); in em or ex (of the font size in scope, an ex half an em); or a
// percentage.
struct Length {
    double value = 0;  // px, em or percent
    bool percent = false;
    bool em = false;

    // In px: a percentage of `whole`, em of `fontSize`. Not finite where it
    // overflows.
    [[nodiscard]] double px(double whole, double fontSize) const;
};

// False (and `out` unchanged) when the text is no such length or its value
// is not finite.
[[nodiscard]] bool parseLength(const std::string& text, Length& out);

// A font size, as px + scale x the font size it inherits: absolute (scale
// 0), relative (em, ex, a percentage, larger, smaller; px 0), or inherited
// (px 0, scale 1).
struct FontSize {
    double px = 0;
    double scale = 1;

    // In px, of the inherited font size; at most the largest double.
    [[nodiscard]] double of(double inherited) const;
};

// A font-size value: a length that is not negative, an absolute-size
// keyword (xx-small to xxx-large, medium 16 px), larger or smaller (by 1.2),
// inherit or initial. A number without unit other than 0 counts only where
// `bareNumbers` allows it. False (and `out` unchanged) when it is none of these.
[[nodiscard]] bool parseFontSize(const std::string& text, FontSize& out, bool bareNumbers = true);

// A list of numbers separated by whitespace or a comma, as `points` holds:
// the numbers read into `out`, up to where the list goes wrong; answers
// that byte offset, or kNone when all of it reads.
[[nodiscard]] std::size_t readNumberList(const std::string& text, std::vector<double>& out);

// The path data that SVG defines each basic shape to be, with numbers
// written so that they read back exactly.
// A rectangle from its corner and size, with corner radii already resolved
// (both 0, or both positive and at most half the width and the height):
// clockwise from (x + rx, y), each rounded corner an arc.
[[nodiscard]] std::string rectPathData(double x, double y, double width, double height, double rx,
                                       double ry);
// An ellipse (a circle with rx = ry): four quarter arcs clockwise from
// (cx + rx, cy).
[[nodiscard]] std::string ellipsePathData(double cx, double cy, double rx, double ry);
// A polyline through the points (x, y pairs), closed for a polygon; a line
// is a polyline of two points.
[[nodiscard]] std::string polylinePathData(const std::vector<double>& xy, bool closed);

// The map of a viewBox into the viewport (x, y, width, height) as SVG fits
// it by preserveAspectRatio. The box must have a positive width and height.
[[nodiscard]] Affine2 viewBoxTransform(const ViewBox& box, const AspectRatio& aspect, double x,
                                       double y, double width, double height);

}  // namespace host::cli::svg
