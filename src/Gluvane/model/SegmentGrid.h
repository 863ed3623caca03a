// SegmentGrid: a uniform grid of segment indices over a Polyline and the
// shaped signed-distance query of the continuous band.
#pragma once

#include "Gluvane/model/Polyline.h"
#include "Gluvane/model/Vec2.h"

#include <cstdint>
#include <vector>

namespace gluvane {

// The answer of SegmentGrid::sample for one point; all-default = no answer.
struct Sample {
    bool valid = false;      // a segment was found within reach
    double u = 0.0;          // arc position / length (may leave 0..1 past a joint)
    double d = 0.0;          // signed distance across the path (+ on the right of travel)
    double overshoot = 0.0;  // open path: distance before the start or past the end
    Vec2 tangent{1.0, 0.0};  // direction of the chosen segment
    int32_t seg = -1;        // index of the chosen segment
    double t = 0.0;          // parameter along the chosen segment
};

struct SegmentGrid {
    const Polyline* line = nullptr;           // indexed polyline, not owned; must outlive the grid
    double cell = 1.0;                        // side of one square cell, pixels
    double reach = 1.0;                       // query radius
    double halfWidth = 0.0;                   // half the tape width, for the outer rounding
    double outerRadius = 0.0;                 // radius of rounded outer corners; 0 = off
    double capBlendStart = 1e9;               // true distance where line distance starts blending
    double capBlendEnd = 1e9;                 // true distance where the blend is complete
    double innerRadius = 0.0;                 // smooth-minimum radius at inner corners; 0 = off
    Vec2 origin;                              // lower corner of the grid
    int32_t nx = 0;                           // columns
    int32_t ny = 0;                           // rows
    std::vector<std::vector<int32_t>> cells;  // nx*ny lists, row-major (r*nx + c)

    // Indexes `polyline` (keeps its address) with query radius `queryReach`;
    // resets capBlendStart, capBlendEnd and innerRadius to their defaults.
    void build(const Polyline& polyline, double queryReach);

    // Shaped signed distance of (x, y) to the path. Reads only; thread-safe.
    Sample sample(double x, double y) const;
};

}  // namespace gluvane
