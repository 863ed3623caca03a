// Corners: the geometry of the continuous band at the joints of its path.
// One ramp grades every corner by its turn angle; mitreAt makes the
// along-coordinate continuous across mitre lines, cornerFoldMark finds the
// sharp joint nearest a pixel for the fold bands, and buildFoldChain mirrors
// the along-coordinate of tape folded over at sharp corners.
#pragma once

#include "Gluvane/model/Polyline.h"
#include "Gluvane/model/SegmentGrid.h"
#include "Gluvane/model/util/Vec2.h"

#include <cstdint>
#include <vector>

namespace gluvane {

// Turn angle (radians) at which the ramp starts: 12 degrees.
constexpr double kTurnRampStart = 0.20943951023931953;
// Width of the ramp (radians): 58 degrees, so it reaches 1 at 70 degrees.
constexpr double kTurnRampSpan = 1.012290966156711;

// Corner grade of a turn of `theta` radians (its magnitude): 0 up to 12
// degrees, rising linearly to 1 at 70 degrees, 1 beyond. NaN gives 0.
[[nodiscard]] inline double turnRamp(double theta) {
    if (!(theta > kTurnRampStart))
        return 0.0;
    double g = (theta - kTurnRampStart) / kTurnRampSpan;
    return g < 1.0 ? g : 1.0;
}

// The sharp joint nearest a pixel, as cornerFoldMark reports it.
struct CornerFold {
    double along = 1e9;     // signed distance from the joint's mitre line along its mean
                            // direction (positive ahead); 1e9 = no joint
    double strength = 0.0;  // turnRamp of the joint's turn
    double inside = 0.0;    // 0..1 across the tape: 1 inner edge of the turn, 0 outer, 0.5 path
    Vec2 frame{1.0, 0.0};   // mean direction n in the sample's frame: (dot(T, n), cross(T, n))
    double tanHalf = 0.0;   // min(4, |tan(theta/2)|) of the joint
};

// Per-segment mirroring of the along-coordinate of folded tape: segment i
// maps (u, d) to side[i]*u + sOffset[i] + d*vOffset[i]. The implicit
// destructor frees vOffset, sOffset, then side.
struct FoldChain {
    std::vector<double> side;     // +1, or -1 after an odd number of folds
    std::vector<double> sOffset;  // arc-coordinate offset of the mirroring
    std::vector<double> vOffset;  // shear of the along-coordinate per unit signed distance
};

// Coefficient c of the mitre correction u = s - c*v for a pixel of segment
// `seg` at arc position s and signed distance v: makes u continuous across
// the mitre lines of the open path's joints within 4*halfWidth + W of s,
// fading out at W = max(widthFactor, 0.01)*halfWidth from each line. `soften`
// 0 keeps the full seam at turns of 70 degrees or more, 1 closes every seam.
// Pure and allocation-free; 0 for an invalid segment or W < 1e-6.
[[nodiscard]] double mitreAt(const Polyline& line, int32_t seg, double s, double v,
                             double halfWidth, double soften, double widthFactor);

// Where the joints of a polyline turn at all, for mitreAt's walks: a joint
// whose fold increment f is exactly 0 adds exactly 0, so a walk may pass over
// it. An index belongs to the line it was built for: it keeps the line's
// address (the line must outlive it and not change), and the walks it
// serves are that line's, so that no walk can pass over another line's
// joints. It lists nothing for a path too long for its arc positions to
// tell pixels apart, where walks keep count of the path's length instead.
class MitreIndex {
public:
    // The index of no line.
    MitreIndex() = default;
    // The line it was built for (null for none).
    [[nodiscard]] const Polyline* line() const { return line_; }
    // Whether it lets walks pass over the joints that do not turn.
    [[nodiscard]] bool skips() const { return !next_.empty(); }

private:
    friend MitreIndex buildMitreIndex(const Polyline& line);
    friend double mitreAt(const MitreIndex& index, int32_t seg, double s, double v,
                          double halfWidth, double soften, double widthFactor);
    const Polyline* line_ = nullptr;
    // next_[k]: the first joint at or after k with f != 0 (the segment count
    // when none); prev_[k]: the last at or before k (0 when none); for k
    // from 0 to the segment count
    std::vector<int32_t> next_;
    std::vector<int32_t> prev_;
};

// The index of `line`'s joints; built once the polyline is final. Not for a
// temporary line, which would be gone before the index is used.
[[nodiscard]] MitreIndex buildMitreIndex(const Polyline& line);
MitreIndex buildMitreIndex(const Polyline&& line) = delete;

// mitreAt on the index's line: the same result, walking only the joints that
// turn (every joint when the index lists none); 0 for the index of no line.
[[nodiscard]] double mitreAt(const MitreIndex& index, int32_t seg, double s, double v,
                             double halfWidth, double soften, double widthFactor);

// The sharper-than-12-degree joint at either end of the sample's segment
// whose mitre line is nearest to (x, y); closed paths include their closing
// joint. Pure and allocation-free; the default CornerFold when there is none.
[[nodiscard]] CornerFold cornerFoldMark(const Polyline& line, const Sample& sample, double x,
                                        double y, double halfWidth);

// Fold chain for tape folded at every joint that turns by more than `angle`
// radians; neutral (side 1, offsets 0, one entry per segment) when disabled
// or with fewer than two segments.
[[nodiscard]] FoldChain buildFoldChain(const Polyline& line, double angle, bool enabled,
                                       double soften);

}  // namespace gluvane
