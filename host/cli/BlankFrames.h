#pragma once

// Frames that come out without tape: why each is blank, as far as the path,
// the parameters or the effect itself tell, and the warnings that name them
// without a line for every frame of a long range.

#include "host/cli/RenderJob.h"

#include <functional>
#include <memory>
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

// Why a blank frame is blank where the path as the plug-in read it tells:
// the effect finds no segment to draw, the placed path lies outside the
// rendered area, it leaves the range of a double, it flattens into more
// points than the effect draws, or into points of no length or of a length
// beyond a double (placed, counted and measured by the effect's own
// placement, flattening and polyline). An empty text when the path is there
// to draw; `length` is then its length in output pixels, or NaN where a
// wobble's jitter moves its points.
[[nodiscard]] BlankCause pathBlankCause(const RenderJob& job, const PathAsRead& path,
                                        double& length);

// The blank frames of a run. Each kind of cause is named at its first
// frame; the other frames of that kind are counted, and named together at
// the end.
class BlankFrames {
public:
    // `plugin` is the plug-in file, loaded again where the effect itself is
    // asked what would draw.
    BlankFrames(const RenderJob& job, std::string plugin);
    ~BlankFrames();
    BlankFrames(const BlankFrames&) = delete;
    BlankFrames& operator=(const BlankFrames&) = delete;

    // The cause of a frame that `host` rendered blank: the path's, an empty
    // visible range, a region that the tape passes by (the whole frame
    // draws), a Snap To Pieces peel with no whole piece in its range
    // (the frame draws with a smooth peel), pieces too short for their torn
    // ends (it draws unsplit), torn ends that cut the whole tape away (it
    // draws with the path closed, unpeeled and unsplit, where no end is
    // torn), else one that says the cause is not known.
    [[nodiscard]] BlankCause causeOf(const Host& host, int frame);

    // Counts a blank frame; the warning to print now (its kind's first
    // frame), else empty.
    [[nodiscard]] std::string add(int frame, const BlankCause& cause);

    // A warning for each kind with frames counted after its first.
    [[nodiscard]] std::vector<std::string> rest() const;

private:
    // A render of the job with some keys or paths changed.
    struct Variant;
    // Whether the frame draws in the variant, made from the job by
    // `change` when first asked.
    [[nodiscard]] bool variantDraws(std::unique_ptr<Variant>& variant,
                                    const std::function<void(RenderJob&)>& change, int frame);

    const RenderJob& job_;
    std::string plugin_;
    std::unique_ptr<Variant> unpeeledClosed_;
    std::unique_ptr<Variant> smoothPeel_;
    std::unique_ptr<Variant> unsplit_;
    std::unique_ptr<Variant> wholeFrame_;
    struct Kind {
        std::string kind;
        int more = 0;  // frames after the first
        int last = 0;
    };
    std::vector<Kind> kinds_;  // in the order of their first frames
};

}  // namespace host::cli
