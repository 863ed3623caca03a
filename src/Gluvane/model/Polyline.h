// Polyline: the flattened path of the tape with its arc length, segment
// directions, join vectors, mitre data and fold accumulator; plus the Bezier
// flattening and the per-vertex wobble applied before it, and a path's
// vertices placed, wobbled and flattened into the point list the tape
// follows.
#pragma once

#include "Gluvane/model/util/Vec2.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace gluvane {

// One kept point of the polyline.
struct PolyPoint {
    Vec2 pos;        // position
    double s = 0.0;  // arc length from the first point
    Vec2 mitreDir;   // open interior joint: unit (d_in - d_out)/|..|, outer side; else (0, 0)
    double mitreCos = 0.0;   // cosine of half the turn at a mitred joint; 0 = no mitre
    bool splitHere = false;  // set by the renderer where a straight strip may end
};

// One segment, from point i to point i + 1.
struct SegInfo {
    Vec2 dir{1.0, 0.0};      // unit direction
    Vec2 joinIn{1.0, 0.0};   // previous direction + own direction (bisector at the start)
    Vec2 joinOut{1.0, 0.0};  // own direction + next direction (bisector at the end)
    double foldAcc = 0.0;    // sum over earlier joints of 2*clamp(tan(turn/2), -4, 4)
};

// The flattened path. The implicit destructor frees `segs`, then `points`.
// A segment grid keeps its address and lists what it held when the grid was
// built: while a grid over it is used it must neither move nor change.
struct Polyline {
    std::vector<PolyPoint> points;
    std::vector<SegInfo> segs;
    double length = 0.0;
    bool closed = false;
    Vec2 bboxMin;
    Vec2 bboxMax;
};

// Builds the polyline from flattened points; points closer than 1e-9 to the
// last kept point are dropped. A closed path brings its own closing segment.
[[nodiscard]] Polyline buildPolyline(const std::vector<Vec2>& points, bool closed);

// What buildPolyline keeps of flattened points: how many, their length, and
// the magnitude of the polyline they make (pathMagnitude).
struct KeptPoints {
    std::size_t count = 0;
    double length = 0.0;
    double magnitude = 0.0;
};
[[nodiscard]] KeptPoints keptPoints(const std::vector<Vec2>& points);

// The largest magnitude that a polyline's arithmetic meets: the greatest
// absolute coordinate of its points, or its length if that is greater.
[[nodiscard]] double pathMagnitude(const Polyline& line);

// Below this magnitude (2^44 px) neighbouring doubles lie at most 2^-9 px
// apart, and a pixel's place on the tape comes out within about one 8-bit
// step of an edge's ramp. Beyond it a pixel's offset from a far end of its
// segment and its arc position round to that spacing (a whole pixel from
// 2^52 on): the tape's edges, tears and patterns come out in steps.
constexpr double kResolvedMagnitude = 17592186044416.0;

// Whether doubles place the tape of a path of that magnitude on the pixels
// (false for NaN).
[[nodiscard]] constexpr bool resolvesPixels(double magnitude) {
    return magnitude < kResolvedMagnitude;
}

namespace detail {

// The points a polyline keeps: the first, then each one at least 1e-9 from
// the last kept one. Calls keep(i, s) with each kept point's index and its
// arc length from the first; returns the whole length.
template <typename Keep>
double walkKeptPoints(const std::vector<Vec2>& points, Keep&& keep) {
    if (points.empty())
        return 0.0;
    keep(std::size_t{0}, 0.0);
    Vec2 last = points[0];
    double running = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double dist = len(points[i] - last);
        if (dist < 1e-9)
            continue;
        running += dist;
        last = points[i];
        keep(i, running);
    }
    return running;
}

}  // namespace detail

// Appends to `out` the end points of straight spans within `tolerance` pixels
// of the cubic Bezier (p0, c1, c2, p3), ending exactly with p3 and never
// holding p0 itself: a path's first point is appended by the caller, then
// each segment is flattened in path order.
void flattenCubic(const Vec2& p0, const Vec2& c1, const Vec2& c2, const Vec2& p3, double tolerance,
                  std::vector<Vec2>& out);

namespace detail {

// The recursion of flattenCubic, from `depth` (0 at the top); it stops
// splitting at depth 16.
void flattenRec(const Vec2& p0, const Vec2& c1, const Vec2& c2, const Vec2& p3, double tolerance,
                int depth, std::vector<Vec2>& out);

}  // namespace detail

// Animated random offset of path vertex `index` at time `seconds`: holds for
// 1/rate seconds, up to `amp` pixels per axis; (0, 0) when rate or amp is
// not above 0.
[[nodiscard]] Vec2 wobbleOffset(int32_t index, double seconds, double rate, double amp,
                                uint32_t seed);

// A path's flattening: the tolerance of each segment in output pixels, and
// the most points a path may flatten into (a longer one is not drawn).
constexpr double kFlattenTolerance = 0.25;
constexpr std::size_t kMaxPathPoints = 2000000;

// A vertex of a path: its position relative to the layer's centre and its
// incoming and outgoing Bezier handles relative to it, in layer pixels.
struct PathVertex {
    double x = 0.0, y = 0.0;
    double inX = 0.0, inY = 0.0;
    double outX = 0.0, outY = 0.0;
};

// How a path lies in output pixels: each axis scaled by its downsample
// factor, after the vertex is moved by half the layer's size and by its
// wobble (wobbleOffset with these settings, in layer pixels).
struct PathPlacement {
    Vec2 ds{1.0, 1.0};  // downsample factor per axis
    Vec2 half;          // half the layer's size
    double seconds = 0.0;
    double wobbleRate = 0.0;
    double wobbleAmp = 0.0;
    uint32_t seed = 0;
};

// What flattening a path gave.
enum class PathFlattening {
    Usable,         // at least 2 points
    Unreadable,     // a vertex could not be read
    NotFinite,      // a vertex, handle or placed control point is not finite
    TooManyPoints,  // more than kMaxPathPoints
    TooFewPoints,   // fewer than 2 points
};

// Reads vertex i of a path into the vertex; false when it cannot.
using PathVertexReader = std::function<bool(int32_t index, PathVertex& vertex)>;

// Places the path's vertices 0 .. segments (vertex `segments` closes a
// closed path, read as the reader gives it) in output pixels, as the effect
// places them: calls visit(0, p) with vertex 0's position in all four
// points, then visit(i, p) with segment i's control points (start, its
// handle, the end's handle, end) for i = 1 .. segments. It stops at the
// first vertex that cannot be read or is not finite, and where a visit
// returns false (Usable then); a path of no segment gives TooFewPoints.
using PlacedPointsVisitor = std::function<bool(int32_t segment, const Vec2 (&points)[4])>;
[[nodiscard]] PathFlattening placePath(int32_t segments, const PathPlacement& placement,
                                       const PathVertexReader& read,
                                       const PlacedPointsVisitor& visit);

// Places the path as placePath does and appends to `out`, which starts
// empty, the first point and the flattening of each segment in turn; a path
// of no segment gives no point. It stops where placePath stops, and as soon
// as the list holds more than kMaxPathPoints.
[[nodiscard]] PathFlattening flattenPath(int32_t segments, const PathPlacement& placement,
                                         const PathVertexReader& read, std::vector<Vec2>& out);

}  // namespace gluvane
