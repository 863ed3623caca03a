// The render context: every setting of one frame, converted once from the
// checked-out parameters into output pixels, fractions, radians and seeds,
// with the path geometry built for the frame and the borrowed artwork world.
// Smart render fills it on its own stack; the pixel callbacks only read it.
#pragma once

#include "Gluvane/RenderParams.h"
#include "Gluvane/model/Corners.h"
#include "Gluvane/model/EdgeProfile.h"
#include "Gluvane/model/Fibers.h"
#include "Gluvane/model/Polyline.h"
#include "Gluvane/model/Relief.h"
#include "Gluvane/model/SegmentGrid.h"
#include "Gluvane/model/Strips.h"
#include "Gluvane/model/util/Vec2.h"
#include "PF_Effect.h"

#include <cstdint>
#include <vector>

namespace gluvane {

// A colour of three channels in 0..1.
struct Rgb {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

// The outline of one tape layer (the carrier or the adhesive).
struct LayerEdges {
    EdgeParams side;         // the two long side edges
    EdgeParams tearStart;    // the torn edge where a piece starts
    EdgeParams tearEnd;      // the torn edge where a piece ends
    double expansion = 0.0;  // outward offset of the side edges, pixels (negative: inward)
};

// One grime overlay; its fields are the arguments of grungeField.
struct GrungeLayer {
    double amount = 0.0;   // coverage amount; 0 switches the overlay off
    double size = 8.0;     // feature size, pixels
    double opacity = 0.5;  // 0 switches the overlay off
    uint32_t seed = 0;
    Rgb color;         // what the overlay mixes toward
    int32_t kind = 0;  // 0 dirt, 1 scuff
};

// The ten piece colours, one array per channel.
struct PieceColors {
    double red[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    double green[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    double blue[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

// One frame's context. Fields marked "geometry" are filled by the geometry
// set-up after path acquisition; "format" by smart render; every other field
// by SetupRenderContext. The context must not move once the grid is built:
// the grid keeps the address of `polyline`.
struct BandContext {
    Polyline polyline;           // geometry: the flattened path
    SegmentGrid grid;            // geometry: distance field over `polyline`
    double halfWidth = 0.0;      // half the tape width, pixels
    double length = 0.0;         // geometry: arc length of the path
    bool closed = false;         // geometry
    std::vector<Strip> strips;   // geometry: the straight pieces
    int32_t split = 1;           // 1 Off, 2 At Path Points, 3 Into Equal Pieces
    double cornerAngle = 0.44;   // radians
    double pieceLength = 600.0;  // geometry: nominal piece length
    double pieceCount = 1.0;
    double lengthVariance = 0.35;
    double toneVariance = 0.06;
    double sloppyAngle = 0.0;   // radians
    double sloppyOffset = 0.0;  // pixels
    double jointExt = 12.0;     // pixels
    uint32_t pieceSeed = 0;
    int32_t peelMode = 1;  // 1 Smooth, 2 Snap To Pieces
    double peelStart = 0.0;
    double peelEnd = 1.0;
    double visibleFrom = 0.0;  // geometry: visible arc-length range
    double visibleTo = 0.0;    // geometry
    bool hasEnds = true;       // geometry: the visible tape has free ends
    LayerEdges carrierEdges;
    LayerEdges adhesiveEdges;
    double adhesiveOpacity = 0.35;
    Rgb adhesiveColor;
    double sheenAmount = 0.0;
    double sheenWidth = 0.45;
    double translucency = 0.0;
    double edgeLight = 0.0;
    double edgeLightWidth = 2.0;
    double edgeLightOnTears = 0.2;
    int32_t debugView = 1;  // 1 Off, 2 Height Field, 3 Pieces, 4 (s,d) Field, 5 Normal
    double broadSheen = 1.0;
    double sheenHardness = 42.0;
    double slopeShading = 0.22;
    double edgeLightWrap = 0.0;
    double cutLip = 0.0;
    double cutLipWidth = 4.0;
    double cornerFold = 0.0;
    double cornerFoldWidth = 12.0;
    double specks = 0.0;
    double specksSize = 11.0;
    double lint = 0.0;
    double lintSize = 52.0;
    double smear = 0.0;
    double smearSize = 210.0;
    bool fibersOn = false;
    bool fibersAtCarrier = false;
    FiberParams fiberParams;
    double fiberOpacity = 0.8;
    double fiberShadow = 0.25;
    Rgb fiberColor{1.0, 1.0, 1.0};
    GrungeLayer dirt;
    GrungeLayer scuff;
    bool coloredPieces = false;
    bool interpolate = false;
    int32_t colorCount = 3;
    PieceColors pieceColors;
    PF_EffectWorld* artwork = nullptr;  // borrowed from the host for this render; may be null
    PF_PixelFormat artworkFormat = PF_PixelFormat_INVALID;  // format: set by smart render
    double artworkAmount = 0.0;
    int32_t blendMode = 1;  // 1 Normal, 2 Multiply, 3 Screen, 4 Overlay, 5 Add
    FoldChain foldChain;    // geometry: built disabled, read by no pixel step
    MitreIndex mitreIndex;  // geometry: the joints that turn, for the mitre correction
    double artworkScale = 1.0;
    double cornerShear = 1.0;
    double cornerFoldAtSeam = 0.1;
    double cornerTuckLength = 1.2;
    double cornerRadius = 0.12;
    double cornerFillet = 0.12;
    int32_t cornerFolds = 3;
    Rgb grainColor{0.84, 0.82, 0.76};
    double grainAmount = 0.0;
    double artworkOffset = 0.0;  // shift along the tape, pixels
    double artworkCos = 1.0;
    double artworkSin = 0.0;
    bool fitToWidth = false;
    SurfaceParams surfaceParams;
    Vec2 lightDir{0.0, 0.0};
    double shadowAmount = 0.0;
    double shadowWidth = 0.0;
    Vec2 shadowOffset{0.0, 0.0};
    double contentShadowAmount = 0.0;
    double contentShadowWidth = 0.0;
    Vec2 outputOrigin{0.0, 0.0};  // the output world's origin, pixels
    Rgb tapeColor;
    bool valid = false;  // geometry: the frame has a usable path

    BandContext() = default;
    BandContext(const BandContext&) = delete;
    BandContext& operator=(const BandContext&) = delete;
};

// Gives the context its settings from the 125 checked-out definitions (in
// kRenderParams order), the input record's downsample and the output world's
// origin, and checks out the artwork layer's pixels through `extra`. Cannot
// fail.
void SetupRenderContext(BandContext& ctx, const PF_InData& in_data,
                        const PF_ParamDef (&defs)[kRenderParamCount], const PF_EffectWorld& output,
                        PF_SmartRenderExtra& extra);

}  // namespace gluvane
