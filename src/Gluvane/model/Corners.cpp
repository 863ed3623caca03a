// Corners: mitre correction, corner-fold marks and the fold chain.
#include "Gluvane/model/Corners.h"

#include "Gluvane/model/util/PortableMath.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace gluvane {

namespace {

// Fold increment f = 2*clamp(tan(turn/2), -4, 4) of the open joint at point k,
// read from the running fold accumulator.
inline double foldIncrement(const Polyline& line, size_t k) {
    return line.segs[k].foldAcc - line.segs[k - 1].foldAcc;
}

// Turn magnitude of a joint with fold increment f; stops at 2*atan(4).
inline double foldTurn(double f) {
    return std::abs(2.0 * pm::atan(f / 2.0));
}

// Half the seam jump of one joint, faded over the tuck length W and reduced
// at sharp turns unless softened. A joint at W or more from its mitre line
// has fall 0 and adds nothing, so its turn angle is not computed.
inline double mitreContribution(double f, double m, double W, double soften) {
    double o = m / W;
    if (!(std::abs(o) < 1.0))
        return 0.0;
    double q = 1.0 - o * o;
    double fall = q * q;
    double sigma = m < 0.0 ? -0.5 : 0.5;
    return f * sigma * fall * (1.0 - turnRamp(foldTurn(f)) * (1.0 - soften));
}

// Arc position from which arc positions no longer resolve a pixel (their
// rounding exceeds a ten-thousandth of one).
constexpr double kResolvedLength = 1e12;

// Whether the arc distance between positions s and sk is still resolved.
inline bool resolved(double s, double sk) {
    return std::max(std::abs(s), std::abs(sk)) < kResolvedLength;
}

// Clamp to 0..1 that sends NaN to 0.
inline double clamp01(double x) {
    return x > 1.0 ? 1.0 : (x > 0.0 ? x : 0.0);
}

// One candidate joint of cornerFoldMark: the turn between `dirA` (incoming)
// and `dirB` (outgoing) at `pos`, with join vector `join`. Returns false
// when the joint is no sharper than the ramp's start or has no join.
struct FoldJoint {
    double along;
    double theta;
    double sigma;
    Vec2 n;
};

// Cosine above which a turn is certainly below the ramp's start: cos(12
// degrees) plus a margin far wider than acos's rounding, so gentle joints
// (nearly all of a flattened curve) skip the acos without changing a result.
constexpr double kGentleTurnCos = 0.9781476007338057 + 1e-9;

inline bool foldJoint(Vec2 dirA, Vec2 dirB, Vec2 join, Vec2 pos, Vec2 p, FoldJoint& out) {
    const double cosTurn = std::clamp(dot(dirB, dirA), -1.0, 1.0);
    if (cosTurn > kGentleTurnCos)
        return false;
    double theta = pm::acos(cosTurn);
    if (!(theta > kTurnRampStart))
        return false;
    double jl = len(join);
    if (!(jl >= 1e-9))
        return false;
    out.n = join / jl;
    out.along = dot(p - pos, out.n);
    out.theta = theta;
    out.sigma = cross(dirA, dirB) > 0.0 ? 1.0 : -1.0;
    return true;
}

// Writes a chosen joint into the mark.
inline void takeJoint(CornerFold& cf, const FoldJoint& jt, Vec2 T, double d, double c) {
    cf.along = jt.along;
    cf.strength = turnRamp(jt.theta);
    cf.inside = clamp01((1.0 + jt.sigma * d / c) / 2.0);
    cf.frame = Vec2{dot(T, jt.n), cross(T, jt.n)};
    cf.tanHalf = std::min(4.0, std::abs(pm::tan(jt.theta / 2.0)));
}

}  // namespace

MitreIndex buildMitreIndex(const Polyline& line) {
    MitreIndex index;
    index.line_ = &line;
    const size_t nseg = line.segs.size();
    if (nseg + 1 > line.points.size() || nseg > static_cast<size_t>(INT32_MAX) ||
        !(line.length < kResolvedLength))
        return index;
    // A joint turns unless its fold increment is exactly 0 (NaN turns)
    auto turns = [&](size_t k) { return k >= 1 && k < nseg && !(foldIncrement(line, k) == 0.0); };
    std::vector<int32_t>& next = index.next_;
    std::vector<int32_t>& prev = index.prev_;
    next.resize(nseg + 1);
    prev.resize(nseg + 1);
    next[nseg] = static_cast<int32_t>(nseg);
    for (size_t k = nseg; k-- > 0;)
        next[k] = turns(k) ? static_cast<int32_t>(k) : next[k + 1];
    prev[0] = 0;
    for (size_t k = 1; k <= nseg; ++k)
        prev[k] = turns(k) ? static_cast<int32_t>(k) : prev[k - 1];
    return index;
}

namespace {

// The walks of mitreAt over `line`'s joints; with `next` and `prev` (the
// line's own MitreIndex lists, or null), passing over the joints that do not
// turn.
double walkJoints(const Polyline& line, const std::vector<int32_t>* next,
                  const std::vector<int32_t>* prev, int32_t seg, double s, double v,
                  double halfWidth, double soften, double widthFactor) {
    if (seg < 0)
        return 0.0;
    const double W = std::max(widthFactor, 0.01) * halfWidth;
    if (!(W >= 1e-6))
        return 0.0;
    const size_t nseg = line.segs.size();
    const size_t k0 = static_cast<size_t>(seg);
    if (k0 >= nseg || nseg + 1 > line.points.size())
        return 0.0;
    if (!std::isfinite(s) || !std::isfinite(v))
        return 0.0;

    const double R = 4.0 * halfWidth + W;
    double sum = 0.0;

    // A joint adds nothing once its mitre line lies W or more from the
    // pixel: |m| >= |a| - |v f| / 2 with |f| <= 8, and |a| only grows along
    // each walk, so each walk ends there (or at R, whichever comes first)
    const double silent = W * (1.0 + 1e-9) + 4.0001 * std::abs(v) + 1e-9 * std::abs(s);
    const double stop = std::min(R, silent);
    // Joints that do not turn add exactly 0 (with a finite softening), and
    // the index passes over them; the walks then end by arc distance alone,
    // as every arc position of an indexed path resolves pixels. Without the
    // index, where arc positions are too large to tell pixels apart, a walk
    // also ends R pixels of the path's own length away.
    const bool skip = next != nullptr && prev != nullptr && next->size() == nseg + 1 &&
                      prev->size() == nseg + 1 && std::isfinite(soften) &&
                      std::abs(s) < kResolvedLength;

    // Joints behind the pixel's segment, nearest first
    double walked = 0.0;
    for (size_t k = k0; k >= 1; --k) {
        if (skip) {
            k = static_cast<size_t>((*prev)[k]);
            if (k < 1)
                break;
        }
        double a = s - line.points[k].s;
        if (a > stop)
            break;
        if (walked > R && !resolved(s, line.points[k].s))
            break;
        double f = foldIncrement(line, k);
        sum += mitreContribution(f, a - 0.5 * v * f, W, soften);
        if (!skip)
            walked += len(line.points[k].pos - line.points[k - 1].pos);
    }

    // Joints ahead, up to the last interior point
    walked = 0.0;
    for (size_t k = k0 + 1; k < nseg; ++k) {
        if (skip) {
            k = static_cast<size_t>((*next)[k]);
            if (k >= nseg)
                break;
        }
        double a = s - line.points[k].s;
        if (a < -stop)
            break;
        if (walked > R && !resolved(s, line.points[k].s))
            break;
        double f = foldIncrement(line, k);
        sum += mitreContribution(f, a + 0.5 * v * f, W, soften);
        if (!skip)
            walked += len(line.points[k + 1].pos - line.points[k].pos);
    }
    return sum;
}

}  // namespace

double mitreAt(const Polyline& line, int32_t seg, double s, double v, double halfWidth,
               double soften, double widthFactor) {
    return walkJoints(line, nullptr, nullptr, seg, s, v, halfWidth, soften, widthFactor);
}

double mitreAt(const MitreIndex& index, int32_t seg, double s, double v, double halfWidth,
               double soften, double widthFactor) {
    if (index.line_ == nullptr)
        return 0.0;
    return walkJoints(*index.line_, &index.next_, &index.prev_, seg, s, v, halfWidth, soften,
                      widthFactor);
}

CornerFold cornerFoldMark(const Polyline& line, const Sample& sample, double x, double y,
                          double halfWidth) {
    CornerFold cf;
    const int32_t k = sample.seg;
    const size_t nseg = line.segs.size();
    if (k < 0 || static_cast<size_t>(k) >= nseg || nseg + 1 > line.points.size())
        return cf;
    const size_t ks = static_cast<size_t>(k);
    const double c = halfWidth > 1e-6 ? halfWidth : 1e-6;
    const Vec2 p{x, y};
    const Vec2 T = sample.tangent;
    const SegInfo& sg = line.segs[ks];
    FoldJoint jt;

    // Joint at the segment's start (the closing joint for k = 0 when closed)
    if (ks > 0 || line.closed) {
        const SegInfo& prev = line.segs[ks > 0 ? ks - 1 : nseg - 1];
        if (foldJoint(prev.dir, sg.dir, sg.joinIn, line.points[ks].pos, p, jt) &&
            std::abs(jt.along) < 1e9)
            takeJoint(cf, jt, T, sample.d, c);
    }

    // Joint at the segment's end; it wins only when its mitre line is nearer
    if (ks + 1 < nseg || line.closed) {
        const SegInfo& next = line.segs[ks + 1 < nseg ? ks + 1 : 0];
        if (foldJoint(sg.dir, next.dir, sg.joinOut, line.points[ks + 1].pos, p, jt) &&
            std::abs(cf.along) > std::abs(jt.along))
            takeJoint(cf, jt, T, sample.d, c);
    }
    return cf;
}

FoldChain buildFoldChain(const Polyline& line, double angle, bool enabled, double soften) {
    const size_t n = line.segs.size();
    FoldChain chain;
    chain.side.assign(n, 1.0);
    chain.sOffset.assign(n, 0.0);
    chain.vOffset.assign(n, 0.0);
    if (!enabled || n < 2 || line.points.size() < n + 1)
        return chain;

    // Mirror the along-coordinate at every joint sharper than the angle
    const double cosA = pm::cos(angle);
    double side = 1.0, so = 0.0, vo = 0.0;
    for (size_t i = 1; i < n; ++i) {
        if (dot(line.segs[i - 1].dir, line.segs[i].dir) < cosA) {
            double f = foldIncrement(line, i);
            double x = f / 2.0;
            vo = -2.0 * x * turnRamp(foldTurn(f)) * (1.0 - soften) - vo;
            so = 2.0 * line.points[i].s - so;
            side = -side;
        }
        chain.side[i] = side;
        chain.sOffset[i] = so;
        chain.vOffset[i] = vo;
    }
    return chain;
}

}  // namespace gluvane
