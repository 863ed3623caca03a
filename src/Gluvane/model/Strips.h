// Strips: the straight lengths of tape laid along chords of the path when the
// tape is cut, each in its own straight frame, slightly askew and
// overlapping its neighbours at the joints.
#pragma once

#include "Gluvane/model/Polyline.h"
#include "Gluvane/model/util/Vec2.h"

#include <cstdint>
#include <vector>

namespace gluvane {

// One straight length of tape.
struct Strip {
    Vec2 origin;          // start of the centre line (extension and offset jitter applied)
    Vec2 dir{1.0, 0.0};   // unit direction (angle jitter applied)
    double length = 0.0;  // start extension + chord length + end extension
    double s0 = 0.0;      // arc length of the chord's first path point
    double s1 = 0.0;      // arc length of the chord's last path point
    int32_t id = 0;       // n*7919 + 13 for the n-th strip
    double tone = 1.0;    // brightness factor
    bool first = false;   // starts at the path's first point
    bool last = false;    // ends at the path's last point
    Vec2 bboxMin;         // box of origin and origin + length*dir, grown by halfWidth + 2
    Vec2 bboxMax;
};

// A point in one strip's frame.
struct StripSample {
    bool valid = false;   // set when the sample is made
    double along = 0.0;   // dot(p - origin, dir)
    double across = 0.0;  // cross(dir, p - origin): positive toward (-dir.y, dir.x)
    Vec2 dir{1.0, 0.0};   // the strip's direction
};

// Walks the polyline from its first point to its last and greedily cuts it
// into straight chords: a chord ends at a split mark once it is at least
// 2*halfWidth long, before it would swing by more than `cornerAngle` radians,
// before it would exceed `maxLength`, or at the path's end. Interior ends are
// extended by `jointExt`; angle and offset jitter and tone depend only on the
// seed and the strip number. At most `maxStrips` strips, in path order.
[[nodiscard]] std::vector<Strip> buildStrips(const Polyline& line, double cornerAngle,
                                             double maxLength, double jointExt, double halfWidth,
                                             uint32_t seed, double toneVariance, double angleJitter,
                                             double offsetJitter, int32_t maxStrips);

}  // namespace gluvane
