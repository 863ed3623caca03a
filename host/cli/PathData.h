#pragma once

// Paths for the shape layer: SVG path data (or a <path> of an SVG file)
// turned into cubic Bezier outlines, and keyed at frames.
// Coordinates are layer pixels, origin at the top left, y down.

#include "Gluvane/model/Polyline.h"

#include <cstddef>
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

// An affine map of the plane, as SVG's matrix(a b c d e f):
// x' = a x + c y + e, y' = b x + d y + f.
struct Affine2 {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// `outer` applied after `inner`.
[[nodiscard]] Affine2 operator*(const Affine2& outer, const Affine2& inner);

// The plug-in flattens the path it draws into at most this many points;
// path data whose drawn subpath has more segments than that is refused.
using gluvane::kMaxPathPoints;

// Path data read for the shape layer: the one subpath the effect draws.
struct PathData {
    // The first subpath that has a segment of some length; when none has,
    // the first subpath.
    Subpath path;
    std::size_t subpaths = 0;  // subpaths in the data
    std::size_t drawn = 0;     // the index of `path` among them, from 0
    // Where data read as an SVG file's goes wrong part way, or empty
    std::string warning;
};

// What path data that goes wrong part way gives.
enum class PathErrors {
    Refuse,    // nothing: it is refused (data given on the command line)
    DrawUpTo,  // as SVG renders a file's: the path up to the group where it goes wrong
};

// The path-data parsers: PathParser.cpp and the SVG reader (SvgFile.cpp and
// the Svg*.cpp files it reads through) with pugixml and zlib, or in a build
// without them NoFiles.cpp, whose forms refuse with a UsageError.

// Parses SVG path data (every command, absolute and relative; form feeds are
// whitespace; numbers of any count of digits) and maps it by `toLayer`;
// lines, quadratic curves and arcs become cubic segments, arcs as SVG draws
// them whatever their radii. Throws std::invalid_argument, naming the
// character where the data goes wrong, when it holds no path, when its
// drawn subpath has more segments than the plug-in draws points, or when it
// does not parse, holds a number or reaches a point beyond the range of a
// double: with DrawUpTo only where that comes before its first segment, and
// later the data before is read and `warning` says where.
[[nodiscard]] PathData parsePathData(const std::string& data, const Affine2& toLayer = Affine2{},
                                     PathErrors errors = PathErrors::Refuse);

// A <path> of an SVG file, placed in the layer.
struct SvgPath {
    std::string data;  // the path data
    Affine2 toLayer;   // the path's user space into layer pixels
    int width = 0;     // the layer size: as asked, else the file's
    int height = 0;
    std::string file;     // the file read
    std::string element;  // the element taken: <path id="x">, else "the 3rd <path>"
    std::string where;    // the file and the element, for messages
    // What the file has that SVG ignores or reads in part, each in a line
    std::vector<std::string> warnings;
};

// The layer size that reading an SVG file starts from.
struct LayerSize {
    int width = 1920;
    int height = 1080;
    bool given = false;  // asked for: the file's own size is not used
};

// The largest SVG file read, in bytes, as it is on disk, from a stream or
// inflated: many times the largest drawings exported.
constexpr std::size_t kMaxSvgFileBytes = std::size_t(256) << 20;

// The path that `fileAndId` names, as path data: FILE takes the file's
// first rendered <path> or basic shape (<rect>, <circle>, <ellipse>,
// <line>, <polyline>, <polygon>, read as the path SVG defines each to be),
// FILE#ID the one with that id. The file may be gzip-compressed and in any
// encoding XML allows. The path is read in its user space and mapped into
// the layer as SVG renders it: through its own and its ancestors'
// transforms, the <use> elements that draw it and the viewports of <svg>
// and <symbol> elements. An element with that id that SVG does not render
// is placed by the first <use> that draws it, else where it stands, with a
// warning. A layer size that is not given becomes the root's width and
// height where they are absolute lengths, else its viewBox size, else
// `size`. Throws std::invalid_argument, in one line naming the file (and
// the element), when it cannot be read (beyond kMaxSvgFileBytes, gzip data
// that is bad or cut short, not well-formed, characters XML does not allow,
// an entity that is external or expands too far, <use> elements that bring
// in too many) or has no such path. Bytes after a .svgz file's gzip data
// are ignored with a warning.
[[nodiscard]] SvgPath readSvgPath(const std::string& fileAndId, const LayerSize& size);

// The same for the bytes of an SVG file called `name` (not compressed); an
// empty `id` takes the first rendered path or shape.
[[nodiscard]] SvgPath readSvgText(std::string text, const std::string& name, const std::string& id,
                                  const LayerSize& size);

// A gentle curve across a frame of the given size: one cubic segment from
// (0.1 w, 0.62 h) to (0.9 w, 0.42 h), handles at (0.36 w, 0.25 h) and
// (0.62 w, 0.92 h). Built without a parser, so every build has it.
[[nodiscard]] Subpath samplePath(int width, int height);

}  // namespace host::cli
