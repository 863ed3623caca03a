#pragma once

// Frames that come out without tape: why each is blank, as the path and the
// stages of the effect's own render tell, and the frames whose path is too
// far out or too long for doubles to place the tape on the pixels; the
// warnings that name them without a line for every frame of a long range.

#include "host/cli/RenderJob.h"

#include <string>
#include <vector>

namespace host::cli {

// Whether every byte of the frame is 0.
[[nodiscard]] bool isBlank(const FrameView& frame);

// Why a frame is blank. Frames of one kind are counted together; the text
// says it of one frame, with its numbers.
struct BlankCause {
    std::string kind;
    std::string text;
    bool known = true;  // false: the command cannot tell the cause
};

// The box of a path's control points as placed, in output pixels; `placed`
// is false where they could not be placed.
struct PlacedBox {
    bool placed = false;
    gluvane::Vec2 lo, hi;
};

// Why a blank frame is blank where the path as the plug-in read it tells,
// in the order the effect reads it: it has no segment to draw, a control
// point placed beyond the range of a double, more points than the effect
// draws, two ends of a segment too far apart for a double to hold their
// distance, points that its flattening takes beyond the range of a double,
// no length, or a length that the effect's polyline cannot measure (a step
// whose square, or a sum of steps, leaves the range of a double). Placed,
// counted and measured by the effect's own placement, flattening and
// polyline. An empty text when the path is there to draw; its length is
// not checked where a wobble's jitter moves its points. `box` gets the box
// of its control points.
[[nodiscard]] BlankCause pathBlankCause(const PathAsRead& path, PlacedBox& box);

// The blank frames and the far paths of a run. Each kind is named at its
// first frame; the other frames of that kind are counted, and named
// together at the end.
class BlankFrames {
public:
    // Watches the renders of `host` from here until it is destroyed (its
    // iterate calls, as the plug-in makes them), and keeps what the last
    // render's own context tells: how far its path reaches and, where the
    // frame comes out blank, the first stage of the render that leaves
    // nothing to draw.
    BlankFrames(const RenderJob& job, Host& host);
    ~BlankFrames();
    BlankFrames(const BlankFrames&) = delete;
    BlankFrames& operator=(const BlankFrames&) = delete;

    // The cause of the frame that `host` just rendered blank: the path's
    // (pathBlankCause), else the first stage of the render, in the order the
    // effect builds them, that leaves nothing: the visible range of the peel
    // (the tape peeled away, or a Snap To Pieces peel with no whole piece in
    // it); the pieces (shortened away by their Piece Spacing, or none of
    // them reaching into the visible range); the torn ends of the pieces and
    // of the visible range (a pixel of the rendered area that the carrier
    // would fully cover, were its ends torn straight, has nothing); what
    // remains, as far as the band can draw from it, against the rendered
    // area (the tape or its visible part outside the frame or the region).
    // Else one that says the cause is not known.
    [[nodiscard]] BlankCause causeOf(const Host& host, int frame);

    // Counts a blank frame; the warning to print now (its kind's first
    // frame), else empty.
    [[nodiscard]] std::string add(int frame, const BlankCause& cause);

    // For the frame just rendered, unless it is `explained` (blank for a
    // cause named): where the polyline that the effect built reaches
    // gluvane::kResolvedMagnitude or beyond, a warning that names the
    // magnitude, its source and the spacing of doubles there at the first
    // such frame, else empty; the others are counted. Ends the frame: what
    // was kept of its render is let go.
    [[nodiscard]] std::string farPath(int frame, bool explained);

    // A warning for each kind with frames counted after its first.
    [[nodiscard]] std::vector<std::string> rest() const;

    // What the watch kept of the last render.
    struct Seen;

private:
    // Keeps what the render whose pixel callbacks `refcon` served tells,
    // while its context stands.
    void watch(const void* refcon, const World& filled);
    // Counts a frame of a kind; the warning to print now, else empty.
    [[nodiscard]] std::string count(int frame, const std::string& kind, const std::string& text,
                                    bool blank);

    const RenderJob& job_;
    Host& host_;
    std::unique_ptr<Seen> seen_;
    struct Kind {
        std::string kind;
        bool blank = true;  // blank frames, else far paths
        int more = 0;       // frames after the first
        int last = 0;
    };
    std::vector<Kind> kinds_;  // in the order of their first frames
};

}  // namespace host::cli
