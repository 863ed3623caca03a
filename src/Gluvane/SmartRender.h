// Smart render: one frame from parameter checkout to the iterate call, and
// the three pixel callbacks that fill the output.
#pragma once

#include "Gluvane/ReachMask.h"
#include "Gluvane/RenderContext.h"
#include "PF_Effect.h"
#include "PF_Suites.h"

#include <cstdint>

namespace gluvane {

// The render time: current_time moved back to the start of its hold when
// Hold Frames is 2 or more and the time step is positive.
[[nodiscard]] A_long HoldTime(A_long currentTime, A_long timeStep, A_long hold);

// Hold Frames of the frame at in.current_time: checked out at that time when
// `err` is still 0, and checked in at once in every case. `t` becomes the
// held time, or current_time when Hold Frames was not read. Answers `err`,
// else the checkout's error, else the check-in's. Smart pre-render and smart
// render both take their time from here.
[[nodiscard]] PF_Err CheckOutHeldTime(const PF_InData& in, PF_Err err, A_long& t);

// The layout of PixelPass and of the records it leads to, as a number that
// changes with their sizes.
constexpr uint64_t kPixelPassLayout =
    0x476c7576616e6500ull ^ (uint64_t{sizeof(BandContext)} << 40) ^
    (uint64_t{sizeof(SegmentGrid)} << 24) ^ (uint64_t{sizeof(Polyline)} << 16) ^
    (uint64_t{sizeof(Strip)} << 8) ^ uint64_t { sizeof(ReachMask) };

// What the pixel callbacks receive as refcon: the finished context and the
// per-render table of the tiles that the tape can reach. `layout` comes
// first, so that a host that reads the pass of a render (the stand-in
// host's command line does, to tell why a frame came out blank) can check
// that its records have the sizes it knows before reading on. The sizes
// alone tell a plug-in of other sources from this one only where they
// differ: such a reader is built with the plug-in it reads.
struct PixelPass {
    uint64_t layout = kPixelPassLayout;
    const BandContext* ctx = nullptr;
    ReachMask reach;
};

// Prepares the pass of `ctx` for the output world `output`.
void BuildPixelPass(PixelPass& pass, const BandContext& ctx, const PF_EffectWorld& output);

// Renders one frame into the output that `extra` checks out.
PF_Err SmartRender(PF_InData* in_data, PF_OutData* out_data, PF_SmartRenderExtra* extra);

// The pixel callbacks of the 8-bit, 16-bit and float iterate suites; refcon
// is a PixelPass. They always return 0.
PF_Err BandFunc8(void* refcon, A_long x, A_long y, PF_Pixel* in, PF_Pixel* out);
PF_Err BandFunc16(void* refcon, A_long x, A_long y, PF_Pixel16* in, PF_Pixel16* out);
PF_Err BandFuncFloat(void* refcon, A_long x, A_long y, PF_PixelFloat* in, PF_PixelFloat* out);

// Stores premultiplied colour into one pixel of each type: alpha 0 or below
// (or not a number) stores zeros; integer channels are rounded and clamped,
// float channels stored as they are within the finite floats; an infinite
// value stores the channel's top or bottom, NaN stores 0.
void StorePixel(PF_Pixel& out, double r, double g, double b, double a);
void StorePixel(PF_Pixel16& out, double r, double g, double b, double a);
void StorePixel(PF_PixelFloat& out, double r, double g, double b, double a);

}  // namespace gluvane
