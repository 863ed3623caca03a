// Shading: the brightness of one carrier pixel of the tape, from the relief's
// slope, the corner-fold bands, the raised lip along the cut outline, one
// directional light seen from straight above, the edge light and a broad
// sheen band.
#pragma once

#include "Gluvane/model/Relief.h"
#include "Gluvane/model/util/Vec2.h"

#include <cstdint>

namespace gluvane {

// Lighting settings of one render.
struct SurfaceLook {
    SurfaceParams params;           // relief; also wander, seed and wrap of the band noises
    double sheenAmount = 0.0;       // strength of the specular highlight
    double sheenWidth = 0.0;        // broad sheen width in half tape widths (min 0.15)
    double broadSheen = 0.0;        // broad sheen strength; <= 0 = off
    double sheenHardness = 1.0;     // specular exponent (min 1)
    double slopeShading = 0.0;      // darkening per unit of relief slope
    Vec2 lightDir{0.0, -1.0};       // unit light direction in image coordinates
    double edgeLight = 0.0;         // edge light strength; <= 0 = off
    double edgeLightWidth = 0.0;    // reach of the edge light inside the outline
    double edgeLightOnTears = 0.0;  // edge light factor where the nearest edge is a tear
    double edgeLightWrap = 0.0;     // treatment of edges facing away from the light
    double cutLip = 0.0;            // raised lip strength; <= 0 = off
    double cutLipWidth = 0.0;       // reach of the lip inside the outline
    double cornerFold = 0.0;        // corner-fold band strength; <= 0 = off
    double cornerFoldWidth = 0.0;   // band width unit (min 0.5)
    double cornerFoldAtSeam = 0.0;  // 0..1, band strength kept toward the outer edge
    int32_t cornerFolds = 1;        // number of bands, 1..7
};

// Per-pixel inputs of shading.
struct SurfacePoint {
    double u = 0.0;             // along coordinate of the relief
    double v = 0.0;             // across coordinate of the relief
    double d = 0.0;             // signed distance from the path centre line
    double halfWidth = 0.0;     // half the tape width
    double margin = 0.0;        // distance inside the carrier outline
    Vec2 edgeDir;               // outward direction of the nearest edge (along, across)
    bool atEnd = false;         // the nearest edge is a tear
    Vec2 tangent{1.0, 0.0};     // unit path direction in image coordinates
    double uLocal = 0.0;        // along coordinate without the artwork offset
    double foldAlong = 1e9;     // signed distance from the nearest sharp joint
    double foldStrength = 0.0;  // strength of that joint's fold
    Vec2 foldFrame{1.0, 0.0};   // direction of the bands' slope
    double foldInside = 0.0;    // 0..1 across the tape, 1 at the inner edge
};

// Corner-fold band tables, indexed by band number: offset and width in band
// width units, and amplitude.
inline constexpr double kOff[7] = {0.0, -1.7, 2.3, -3.9, 4.6, -6.2, 7.1};
inline constexpr double kAmp[7] = {1.0, 0.45, 0.3, 0.22, 0.16, 0.12, 0.09};
inline constexpr double kWid[7] = {0.55, 1.0, 0.85, 1.15, 0.95, 1.3, 1.1};

// The shade of one carrier pixel and its highlight part.
struct Shade {
    double value = 1.0;      // at least 0; 1 plus the highlight when flat
    double highlight = 0.0;  // may be negative where the edge light darkens
};

// Shade of one carrier pixel.
[[nodiscard]] Shade shadeSurface(const SurfaceLook& look, const SurfacePoint& point);

}  // namespace gluvane
