// Coverage: where one output pixel lies relative to the tape. Strip mode
// measures the pixel against a stack of straight torn strips, continuous mode
// against one band along the path's signed-distance field; both give the
// carrier and adhesive coverage, the shadows, the fibres, the tape
// coordinates and the nearest carrier edge.
#pragma once

#include "Gluvane/RenderContext.h"
#include "Gluvane/model/Strips.h"
#include "Gluvane/model/util/Vec2.h"

#include <cstdint>

namespace gluvane {

// The coverage step's answer for one pixel.
struct Coverage {
    double carrier = 0.0;        // carrier coverage 0..1
    double adhesive = 0.0;       // adhesive-layer coverage 0..1
    double dropShadow = 0.0;     // drop-shadow alpha (continuous mode only)
    double contentShadow = 0.0;  // content-shadow alpha outside the adhesive outline
    double s = 0.0;              // arc position along the path
    double d = 0.0;              // signed across distance from the path or strip axis
    double halfWidth = 1.0;      // copy of the context's half width
    bool inside = false;         // the pixel received tape coordinates
    Vec2 tangent{1.0, 0.0};      // local tape direction
    double u = 0.0;              // texture along-coordinate, artwork offset included
    double v = 0.0;              // texture across-coordinate
    double foldAlong = 1e9;      // distance from the nearest sharp joint; 1e9 = none
    double foldStrength = 0.0;
    double foldInside = 0.0;
    Vec2 foldFrame{1.0, 0.0};
    double texU = 0.0;           // artwork coordinate along the tape
    double texV = 0.0;           // artwork coordinate across the tape
    double uLocal = 0.0;         // u without the artwork offset
    double tone = 1.0;           // brightness of the strip
    double pieceStart = 0.0;     // the strip's start as a fraction of the path length
    int32_t stripIndex = 0;      // index of the strip; 0 in continuous mode
    double carrierMargin = 0.0;  // margin of the carrier outline
    double endSign = 0.0;        // nearest carrier edge: +1 end tear, -1 start tear, 0 side
    double sideSign = 0.0;       // side of a nearest side edge: -1 or +1; 0 for a tear
    bool atEnd = false;          // the nearest carrier edge is a tear
    double fiber = 0.0;          // fibre coverage 0..fiberOpacity
};

// Which limit of an outline is nearest to the pixel.
enum class EdgeKind {
    Side,
    Start,
    End
};

// The continuous band's outline measured at one point.
struct BandMarginResult {
    double margin = 0.0;  // signed distance to the outline, positive inside
    EdgeKind kind = EdgeKind::Side;
    double tearMargin = 1e9;  // margin against the two tears alone; 1e9 = none
};

// Coverage of a margin: 0 at or below 0, rising over one pixel to 1.
[[nodiscard]] inline double MarginCoverage(double margin) {
    if (!(margin > 0.0))
        return 0.0;
    return margin < 1.0 ? margin : 1.0;
}

// Whether point p lies in the strip's box: only then can the strip cover it.
[[nodiscard]] inline bool InStripBox(const Strip& strip, Vec2 p) {
    return strip.bboxMin.x <= p.x && p.x <= strip.bboxMax.x && strip.bboxMin.y <= p.y &&
           p.y <= strip.bboxMax.y;
}

// Point p in the strip's frame.
[[nodiscard]] inline StripSample SampleStrip(const Strip& strip, Vec2 p) {
    StripSample sample;
    const Vec2 q = p - strip.origin;
    sample.valid = true;
    sample.along = dot(q, strip.dir);
    sample.across = cross(strip.dir, q);
    sample.dir = strip.dir;
    return sample;
}

// Margin of the pixel (given in one strip's frame by `sample`) against the
// outline that `edges` gives `strip`, peel lines included. The nearest-edge
// signs are written when both sign pointers are given, atEnd when it is.
[[nodiscard]] double StripMargin(const BandContext* ctx, const LayerEdges& edges,
                                 const Strip& strip, const StripSample& sample,
                                 double* endSign = nullptr, double* sideSign = nullptr,
                                 bool* atEnd = nullptr);

// Margin of the continuous band's outline for `edges` at arc position s,
// across distance d and end overshoot.
[[nodiscard]] BandMarginResult BandMargin(const BandContext* ctx, const LayerEdges& edges, double s,
                                          double d, double overshoot);

// Coverage of output pixel (x, y). A pure function of the context and the
// position; the context must be valid.
[[nodiscard]] Coverage BandCoverage(const BandContext* ctx, int32_t x, int32_t y);

// BandCoverage as the pixel callbacks need it: the drop shadow, which
// compositing hides under full carrier, is not computed there. Everything
// else is BandCoverage's.
[[nodiscard]] Coverage PixelCoverage(const BandContext* ctx, int32_t x, int32_t y);

// An upper bound of |edgeOffset(x, params, seed)| over every seed. Tears
// that cannot come nearer than this are not evaluated.
[[nodiscard]] double EdgeOffsetBound(const EdgeParams& params, double x);

}  // namespace gluvane
