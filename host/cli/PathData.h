#pragma once

// Paths for the shape layer: SVG path data (or the first <path> of an SVG
// file) turned into cubic Bezier outlines, and keyed at frames.
// Coordinates are layer pixels, origin at the top left, y down.

#include <string>
#include <vector>

namespace host::cli {

// One vertex of a cubic outline: the position and the two handles, each
// relative to the vertex (a zero handle leaves the segment straight there).
struct BezierVertex {
    double x = 0, y = 0;
    double inX = 0, inY = 0;
    double outX = 0, outY = 0;
};

// One subpath. A closed subpath lists every vertex once; its last segment
// runs from the last vertex back to the first.
struct Subpath {
    std::vector<BezierVertex> vertices;
    bool closed = false;
};

// One shape-layer path at one frame.
struct PathKey {
    int frame = 0;
    Subpath path;
};

// The path-data parsers: PathParser.cpp with 2Geom and pugixml, or in a
// build without them NoFiles.cpp, whose forms refuse with a UsageError.

// Parses SVG path data (every command, absolute and relative); lines,
// quadratic curves and arcs become cubic segments. Throws
// std::invalid_argument naming the data when it does not parse or holds no
// path.
[[nodiscard]] std::vector<Subpath> parsePathData(const std::string& data);

// The path data of the first <path> element of an SVG file. Throws
// std::invalid_argument when the file cannot be read or has no such path.
[[nodiscard]] std::string readSvgPathData(const std::string& file);

// A gentle curve across a frame of the given size: one cubic segment from
// (0.1 w, 0.62 h) to (0.9 w, 0.42 h), handles at (0.36 w, 0.25 h) and
// (0.62 w, 0.92 h). Built without a parser, so every build has it.
[[nodiscard]] Subpath samplePath(int width, int height);

}  // namespace host::cli
