// Polyline: building the flattened path, Bezier flattening, vertex wobble and
// the placed path's flattening.
#include "Gluvane/model/Polyline.h"

#include "Gluvane/model/Noise.h"
#include "Gluvane/model/util/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace gluvane {

Polyline buildPolyline(const std::vector<Vec2>& points, bool closed) {
    Polyline pl;
    pl.closed = closed;
    if (points.empty())
        return pl;

    // Kept points: drop any point within 1e-9 of the last kept one
    pl.points.reserve(points.size());
    // The box starts at the first point, which walkKeptPoints always keeps first, so min and max
    // grow from a real point and not from the default Vec2.
    pl.bboxMin = pl.bboxMax = points[0];
    pl.length = detail::walkKeptPoints(points, [&](size_t i, double s) {
        PolyPoint pp;
        pp.pos = points[i];
        pp.s = s;
        pl.points.push_back(pp);
        pl.bboxMin = {std::min(pl.bboxMin.x, points[i].x), std::min(pl.bboxMin.y, points[i].y)};
        pl.bboxMax = {std::max(pl.bboxMax.x, points[i].x), std::max(pl.bboxMax.y, points[i].y)};
    });
    const size_t n = pl.points.size();
    if (n < 2)
        return pl;

    // Segment directions
    pl.segs.resize(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) {
        Vec2 v = pl.points[i + 1].pos - pl.points[i].pos;
        double l = len(v);
        // A segment not longer than 1e-12, or one with a NaN length, keeps the default direction
        // (1, 0).
        if (l > 1e-12)
            pl.segs[i].dir = v / l;
    }
    const size_t nseg = pl.segs.size();

    // Fold accumulator and mitre data at the interior joints of an open path
    if (!closed && nseg >= 2) {
        // k is the joint between segments k-1 and k, and segment 0 keeps foldAcc 0. A 90 degree
        // turn with cross(a, b) > 0 has turn = pi/2 and tan(pi/4) = 1, so it adds 2. The clamp to
        // 4 keeps near-reversals, where tan grows without bound, from adding more than 8.
        for (size_t k = 1; k + 1 < n; ++k) {
            Vec2 a = pl.segs[k - 1].dir, b = pl.segs[k].dir;
            double turn = pm::atan2(cross(a, b), dot(a, b));
            pl.segs[k].foldAcc =
                pl.segs[k - 1].foldAcc + 2.0 * std::clamp(pm::tan(turn / 2.0), -4.0, 4.0);
            Vec2 ab = a - b;
            double lab = len(ab);
            // A straight joint has a == b, so lab is about 0 and mitreCos stays 0 (no mitre).
            // Otherwise c = (cos turn + 1)/2 = cos^2(turn/2): a 90 degree turn gives ca = 0, c =
            // 0.5, mitreCos about 0.707. A ca rounded below -1 gives 0, and one above 1 is
            // clamped.
            if (lab > 1e-6) {
                double ca = dot(a, b);
                double c = ca < -1.0 ? 0.0 : (std::min(ca, 1.0) + 1.0) / 2.0;
                pl.points[k].mitreDir = ab / lab;
                pl.points[k].mitreCos = std::sqrt(c);
            }
        }
    }

    // Join vectors; a reversal falls back to the own direction
    auto joinOr = [](Vec2 sum, Vec2 own) { return dot(sum, sum) < 1e-12 ? own : sum; };
    for (size_t i = 0; i < nseg; ++i) {
        SegInfo& sg = pl.segs[i];
        Vec2 d = sg.dir;
        if (i > 0)
            sg.joinIn = joinOr(pl.segs[i - 1].dir + d, d);
        else
            sg.joinIn = closed ? joinOr(pl.segs[nseg - 1].dir + d, d) : d;
        if (i + 1 < nseg)
            sg.joinOut = joinOr(d + pl.segs[i + 1].dir, d);
        else
            sg.joinOut = closed ? joinOr(d + pl.segs[0].dir, d) : d;
    }
    return pl;
}

KeptPoints keptPoints(const std::vector<Vec2>& points) {
    KeptPoints kept;
    double farthest = 0.0;
    // This is the same walk as buildPolyline's, so count and length match the polyline that
    // buildPolyline would make from these points. For non-empty input the magnitude also matches
    // pathMagnitude, since the largest absolute bounding-box value is the farthest coordinate.
    kept.length = detail::walkKeptPoints(points, [&](size_t i, double) {
        ++kept.count;
        farthest = std::max({farthest, std::abs(points[i].x), std::abs(points[i].y)});
    });
    kept.magnitude = std::max(farthest, kept.length);
    return kept;
}

double pathMagnitude(const Polyline& line) {
    return std::max({std::abs(line.bboxMin.x), std::abs(line.bboxMin.y), std::abs(line.bboxMax.x),
                     std::abs(line.bboxMax.y), line.length});
}

namespace detail {

void flattenRec(const Vec2& p0, const Vec2& c1, const Vec2& c2, const Vec2& p3, double tolerance,
                int depth, std::vector<Vec2>& out) {
    // The cap bounds the output at 2^16 spans per cubic. At depth 16, p3 is appended whether or
    // not the span is flat.
    if (depth >= 16) {
        out.push_back(p3);
        return;
    }

    // Flatness: control points' distances from the chord, or from p0 when
    // the end points coincide
    Vec2 ch = p3 - p0;
    double ch2 = dot(ch, ch);
    bool flat;
    if (ch2 > 1e-12) {
        // cross(c - p3, ch) / |ch| is a control point's distance from the chord line; the test is
        // squared to avoid a root. For ch = (10, 0), c1 = (3, 0.1), c2 = (7, 0.1) and p3 = (10,
        // 0): dev = 2, dev^2 = 4 and 0.25^2 * 100 = 6.25, so the span is flat.
        double dev = std::abs(cross(c1 - p3, ch)) + std::abs(cross(c2 - p3, ch));
        flat = dev * dev <= tolerance * tolerance * ch2;
    } else {
        flat = len(c1 - p0) + len(c2 - p0) <= tolerance;
    }
    if (flat) {
        out.push_back(p3);
        return;
    }

    // de Casteljau split at 1/2
    Vec2 m01 = (p0 + c1) / 2.0, m12 = (c1 + c2) / 2.0, m23 = (c2 + p3) / 2.0;
    Vec2 m012 = (m01 + m12) / 2.0, m123 = (m12 + m23) / 2.0;
    Vec2 mid = (m012 + m123) / 2.0;
    // The left half is emitted before the right, so points stay in path order and mid is appended
    // once.
    flattenRec(p0, m01, m012, mid, tolerance, depth + 1, out);
    flattenRec(mid, m123, m23, p3, tolerance, depth + 1, out);
}

}  // namespace detail

void flattenCubic(const Vec2& p0, const Vec2& c1, const Vec2& c2, const Vec2& p3, double tolerance,
                  std::vector<Vec2>& out) {
    detail::flattenRec(p0, c1, c2, p3, tolerance, 0, out);
}

Vec2 wobbleOffset(int32_t index, double seconds, double rate, double amp, uint32_t seed) {
    if (!(rate > 0.0) || !(amp > 0.0))
        return {0.0, 0.0};

    // Per-vertex phase staggers the jumps; the step holds for 1/rate seconds
    const uint32_t S = seedKey(seed);
    const uint32_t ui = static_cast<uint32_t>(index);
    // phase in 0..1 staggers each vertex's jumps. With rate 2, seconds 1.3 and phase 0.25, the
    // step is floor(2.85) = 2; it moves on every 1/rate seconds. k + 17 gives y a value of its
    // own.
    double phase = hashUnit((S + 0x50a29b9u) ^ (ui * 0x9e3779b1u));
    uint32_t step = static_cast<uint32_t>(cellIndex(std::floor(seconds * rate + phase)));
    uint32_t k = ui * 7919u + step * 104729u;
    return {amp * hashSigned(S ^ k), amp * hashSigned(S ^ (k + 17u))};
}

namespace {

// Points reserved per segment, and the most reserved whatever the segment
// count says.
constexpr int64_t kPointsPerSegment = 8;
constexpr int64_t kMaxReserve = int64_t{1} << 16;

bool isFinite(const Vec2& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool isFinite(const PathVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.inX) &&
           std::isfinite(v.inY) && std::isfinite(v.outX) && std::isfinite(v.outY);
}

// A layer-centred point moved by a wobble, in output pixels.
Vec2 place(const PathPlacement& pl, double x, double y, const Vec2& wobble) {
    // Each term is scaled separately: (x + half + wobble) * ds per axis.
    return Vec2{x * pl.ds.x + pl.half.x * pl.ds.x + wobble.x * pl.ds.x,
                y * pl.ds.y + pl.half.y * pl.ds.y + wobble.y * pl.ds.y};
}

}  // namespace

PathFlattening placePath(int32_t segments, const PathPlacement& pl, const PathVertexReader& read,
                         const PlacedPointsVisitor& visit) {
    if (segments <= 0)
        return PathFlattening::TooFewPoints;
    const auto wobbleOf = [&pl](int32_t i) {
        return wobbleOffset(i, pl.seconds, pl.wobbleRate, pl.wobbleAmp, pl.seed);
    };

    PathVertex prev;
    // Each vertex's wobble is computed once and carried in wPrev, so a vertex and both handles
    // beside it move by the same offset.
    Vec2 wPrev = wobbleOf(0);
    if (!read(0, prev))
        return PathFlattening::Unreadable;
    if (!isFinite(prev))
        return PathFlattening::NotFinite;
    const Vec2 first = place(pl, prev.x, prev.y, wPrev);
    if (!isFinite(first))
        return PathFlattening::NotFinite;
    // A false visit ends with Usable; flattenPath tells its own limit apart with tooMany.
    if (!visit(0, {first, first, first, first}))
        return PathFlattening::Usable;

    for (int32_t i = 1; i <= segments; ++i) {
        PathVertex cur;
        if (!read(i, cur))
            return PathFlattening::Unreadable;
        if (!isFinite(cur))
            return PathFlattening::NotFinite;
        const Vec2 wCur = wobbleOf(i);
        // p0 repeats the previous p3 (or first), which was already checked for finiteness.
        const Vec2 p0 = place(pl, prev.x, prev.y, wPrev);
        const Vec2 c1 = place(pl, prev.x + prev.outX, prev.y + prev.outY, wPrev);
        const Vec2 c2 = place(pl, cur.x + cur.inX, cur.y + cur.inY, wCur);
        const Vec2 p3 = place(pl, cur.x, cur.y, wCur);
        if (!isFinite(c1) || !isFinite(c2) || !isFinite(p3))
            return PathFlattening::NotFinite;
        if (!visit(i, {p0, c1, c2, p3}))
            return PathFlattening::Usable;
        prev = cur;
        wPrev = wCur;
    }
    return PathFlattening::Usable;
}

PathFlattening flattenPath(int32_t segments, const PathPlacement& pl, const PathVertexReader& read,
                           std::vector<Vec2>& out) {
    if (segments <= 0)
        return PathFlattening::TooFewPoints;
    // The product is taken in int64, so a large segment count cannot overflow before the cap of
    // 65536 points.
    out.reserve(static_cast<std::size_t>(std::min(kPointsPerSegment * segments, kMaxReserve)));
    bool tooMany = false;
    const PathFlattening placed =
        placePath(segments, pl, read, [&](int32_t segment, const Vec2(&p)[4]) {
            if (segment == 0) {
                // Segment 0 supplies the first point itself, because flattenCubic never appends a
                // span's start.
                out.push_back(p[0]);
                return true;
            }
            flattenCubic(p[0], p[1], p[2], p[3], kFlattenTolerance, out);
            // The limit is checked after a whole segment, so out can exceed kMaxPathPoints by that
            // segment's points.
            tooMany = out.size() > kMaxPathPoints;
            return !tooMany;
        });
    // Read and finiteness failures from placePath take precedence over the point limit.
    if (placed != PathFlattening::Usable)
        return placed;
    if (tooMany)
        return PathFlattening::TooManyPoints;
    return out.size() >= 2 ? PathFlattening::Usable : PathFlattening::TooFewPoints;
}

}  // namespace gluvane
