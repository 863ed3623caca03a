// Coverage: strip mode, continuous mode, their outlines, the content and
// drop shadows and the fibres of one output pixel.

#include "Gluvane/Coverage.h"

#include "Gluvane/DistanceField.h"
#include "Gluvane/model/Corners.h"
#include "Gluvane/model/EdgeProfile.h"
#include "Gluvane/model/Fibers.h"
#include "Gluvane/model/SegmentGrid.h"

#include <cmath>
#include <limits>

namespace gluvane {

namespace {

// Seeds of the peel lines and of a strip's end tear, added to the strip id.
constexpr uint32_t kEndTearSeed = 977u;
constexpr uint32_t kPeelStartSeed = 5171u;
constexpr uint32_t kPeelEndSeed = 6173u;

}  // namespace

double EdgeOffsetBound(const EdgeParams& p, double x) {
    // Each noise term at its largest magnitude: value octaves with a
    // linearity L above 0 overshoot -1..1 by at most 0.2 L
    const double L = p.angular > 0.0 ? p.angular : 0.0;
    const double base = 1.0 + 0.2 * L;
    double ridged = 1.0 + 0.4 * L * L;
    if (L > 1.0) {
        const double r = std::fmax(1.0, 0.2 * L);
        ridged = 2.0 * (r * r * (L - 1.0) + L * r) + 1.0;
    }
    double v = std::fabs(1.0 - p.jag) * base + std::fabs(p.jag) * ridged;
    if (p.notch > 0.0)
        v += p.notch;
    double r = std::fabs(p.amp) * v;
    if (p.fineAmp > 0.0)
        r += std::fabs(p.amp * p.fineAmp);
    if (p.tearAmp > 0.0)
        r += p.tearAmp;
    if (p.saw > 0.0)
        r = r * std::fmax(1.0, std::fabs(1.0 - 0.55 * p.saw)) +
            0.55 * std::fmax(p.sawPitch, 0.5) * 1.7 * p.saw;
    const double bound = std::fabs(x * p.tilt) + r + std::fabs(p.bias);
    return bound * (1.0 + 1e-9) + 1e-9;
}

namespace {

// The mitre correction's coefficient for a pixel of segment `seg`: through
// the index of the joints that turn where it is the polyline's (the geometry
// set-up builds it), else by the walk over every joint.
inline double MitreCoefficient(const BandContext& ctx, int32_t seg, double s, double d) {
    if (ctx.mitreIndex.line() == &ctx.polyline)
        return mitreAt(ctx.mitreIndex, seg, s, d, ctx.halfWidth, ctx.cornerShear,
                       ctx.cornerTuckLength);
    return mitreAt(ctx.polyline, seg, s, d, ctx.halfWidth, ctx.cornerShear, ctx.cornerTuckLength);
}

// Nearest of three limits; ties go to the side, then to the start.
inline EdgeKind NearestKind(double side, double start, double end) {
    if (end < std::fmin(side, start))
        return EdgeKind::End;
    if (start < side)
        return EdgeKind::Start;
    return EdgeKind::Side;
}

inline double Min3(double a, double b, double c) {
    double m = a < b ? a : b;
    return m < c ? m : c;
}

// Content shadow just outside the adhesive outline, from its margin.
inline double ContentShadow(const BandContext& ctx, double am) {
    if (ctx.contentShadowAmount > 0.0 && ctx.contentShadowWidth > 0.0 &&
        -ctx.contentShadowWidth < am && am < 0.0) {
        double f = 1.0 + am / ctx.contentShadowWidth;
        return ctx.contentShadowAmount * f * f;
    }
    return 0.0;
}

// The tape coordinates that a strip gives a pixel it covers or rims.
void SetStripCoordinates(const BandContext& ctx, const Strip& strip, const StripSample& sample,
                         int32_t index, Coverage& cov) {
    cov.tone = strip.tone;
    cov.pieceStart = ctx.length > 1.0 ? strip.s0 / ctx.length : 0.0;
    cov.stripIndex = index;
    cov.s = strip.s0 + sample.along;
    cov.d = sample.across;
    cov.halfWidth = ctx.halfWidth;
    cov.inside = true;
    cov.tangent = strip.dir;
    // Every strip gets its own patch of the textures; the artwork runs on
    // along the path.
    const uint32_t id = static_cast<uint32_t>(strip.id);
    cov.u = (sample.along + ctx.artworkOffset) + 13.0 * static_cast<double>(id % 977u);
    cov.uLocal = cov.u - ctx.artworkOffset;
    cov.v = sample.across + 17.0 * static_cast<double>((id / 977u) % 853u);
    cov.texU = cov.s;
    cov.texV = sample.across;
}

// Strip mode: the strips from the top of the stack down.
void StripCoverage(const BandContext& ctx, Vec2 p, Coverage& cov) {
    const auto count = static_cast<int32_t>(ctx.strips.size());
    for (int32_t i = count - 1; i >= 0; --i) {
        const Strip& strip = ctx.strips[static_cast<std::size_t>(i)];
        if (!InStripBox(strip, p))
            continue;
        const StripSample sample = SampleStrip(strip, p);
        const double cm = StripMargin(&ctx, ctx.carrierEdges, strip, sample, &cov.endSign,
                                      &cov.sideSign, &cov.atEnd);
        const double am = StripMargin(&ctx, ctx.adhesiveEdges, strip, sample);
        if (cm > 0.0) {
            // This strip's carrier covers the pixel: it wins
            cov.carrier = cm < 1.0 ? cm : 1.0;
            cov.adhesive = MarginCoverage(am);
            cov.carrierMargin = cm;
            SetStripCoordinates(ctx, strip, sample, i, cov);
            // Fibres out of the adhesive edge near a tear
            if (ctx.fibersOn && !ctx.fibersAtCarrier && ctx.fiberOpacity > 0.0 && am < 0.0 &&
                ctx.fiberParams.length > -am && cov.atEnd)
                cov.fiber = fiberField(cov.v, -am, ctx.fiberParams) * ctx.fiberOpacity;
            cov.contentShadow = ContentShadow(ctx, am);
            // Lower strips show through what this one leaves uncovered
            for (int32_t j = i - 1; j >= 0 && cov.carrier < 0.999; --j) {
                const Strip& lower = ctx.strips[static_cast<std::size_t>(j)];
                if (!InStripBox(lower, p))
                    continue;
                const double m = StripMargin(&ctx, ctx.carrierEdges, lower, SampleStrip(lower, p));
                if (m > 0.0)
                    cov.carrier += (1.0 - cov.carrier) * (m < 1.0 ? m : 1.0);
            }
            return;
        }
        if (am > 0.0 && !(cov.adhesive > 0.0)) {
            // Adhesive rim only; a lower strip's carrier may still win
            cov.adhesive = am < 1.0 ? am : 1.0;
            SetStripCoordinates(ctx, strip, sample, i, cov);
        }
    }
}

// Drop shadow: the carrier's silhouette moved by the shadow offset.
void DropShadow(const BandContext& ctx, Vec2 p, Coverage& cov) {
    if (!(ctx.shadowAmount > 0.0 && ctx.shadowWidth > 0.0))
        return;
    const Sample shifted = SampleDistanceField(ctx, p - ctx.shadowOffset);
    if (!shifted.valid)
        return;
    const double m =
        BandMargin(&ctx, ctx.carrierEdges, shifted.u * ctx.length, shifted.d, shifted.overshoot)
            .margin;
    const double k = (m + ctx.shadowWidth) / ctx.shadowWidth;
    if (k > 0.0)
        cov.dropShadow = (k < 1.0 ? k : 1.0) * ctx.shadowAmount;
}

// Continuous mode: one band along the distance field. Without `hidden` the
// drop shadow is left out where the carrier covers the pixel fully.
void BandCoverageContinuous(const BandContext& ctx, Vec2 p, bool hidden, Coverage& cov) {
    const Sample sample = SampleDistanceField(ctx, p);
    if (sample.valid) {
        const double s = sample.u * ctx.length;
        const double d = sample.d;
        const double ov = sample.overshoot;

        // Carrier and adhesive outlines
        const BandMarginResult carrier = BandMargin(&ctx, ctx.carrierEdges, s, d, ov);
        cov.carrierMargin = carrier.margin;
        cov.carrier = MarginCoverage(carrier.margin);
        switch (carrier.kind) {
            case EdgeKind::End:
                cov.endSign = 1.0;
                cov.sideSign = 0.0;
                cov.atEnd = true;
                break;
            case EdgeKind::Start:
                cov.endSign = -1.0;
                cov.sideSign = 0.0;
                cov.atEnd = true;
                break;
            case EdgeKind::Side:
                cov.endSign = 0.0;
                cov.sideSign = d < 0.0 ? -1.0 : 1.0;
                cov.atEnd = false;
                break;
        }
        const BandMarginResult adhesive = BandMargin(&ctx, ctx.adhesiveEdges, s, d, ov);
        cov.adhesive = MarginCoverage(adhesive.margin);
        cov.tone = 1.0;

        // Fibres grow out of the tears only
        const double m = ctx.fibersAtCarrier ? carrier.tearMargin : adhesive.tearMargin;
        if (ctx.fibersOn && ctx.fiberOpacity > 0.0 && m < 0.0) {
            double t = d;
            if (ov > 0.0) {
                t = std::sqrt(std::fmax(0.0, d * d - ov * ov));
                if (d < 0.0)
                    t = -t;
            }
            if (ctx.fiberParams.length > -m && ctx.halfWidth > std::fabs(t))
                cov.fiber = fiberField(t, -m, ctx.fiberParams) * ctx.fiberOpacity;
        }

        // Tape coordinates
        cov.s = s;
        cov.d = d;
        cov.halfWidth = ctx.halfWidth;
        cov.inside = true;
        cov.tangent = sample.tangent;
        double u0 = s;
        if (sample.seg >= 0 && static_cast<std::size_t>(sample.seg) < ctx.polyline.segs.size())
            u0 = s - MitreCoefficient(ctx, sample.seg, s, d) * d;
        cov.u = ctx.artworkOffset + u0;
        cov.uLocal = u0;
        cov.texU = u0;
        cov.v = d;
        cov.texV = d;

        // Corner fold
        if (ctx.cornerFold > 0.0) {
            const CornerFold cf = cornerFoldMark(ctx.polyline, sample, p.x, p.y, ctx.halfWidth);
            cov.foldAlong = cf.along;
            cov.foldStrength = cf.strength;
            cov.foldInside = cf.inside;
            cov.foldFrame = cf.frame;
        }

        cov.contentShadow = ContentShadow(ctx, adhesive.margin);
    }
    if (hidden || cov.carrier < 1.0)
        DropShadow(ctx, p, cov);
}

Coverage CoverageAt(const BandContext& ctx, int32_t x, int32_t y, bool hidden) {
    Coverage cov;
    const Vec2 p{static_cast<double>(x) + 0.5 + ctx.outputOrigin.x,
                 static_cast<double>(y) + 0.5 + ctx.outputOrigin.y};
    if (!ctx.strips.empty())
        StripCoverage(ctx, p, cov);
    else
        BandCoverageContinuous(ctx, p, hidden, cov);
    return cov;
}

}  // namespace

double StripMargin(const BandContext* ctx, const LayerEdges& edges, const Strip& strip,
                   const StripSample& sample, double* endSign, double* sideSign, bool* atEnd) {
    const double a = sample.along;
    const double c = sample.across;
    const double s = strip.s0 + a;
    const uint32_t id = static_cast<uint32_t>(strip.id);

    // Side edges and the two torn ends
    const double side =
        (ctx->halfWidth + edges.expansion) + edgeOffset(a, edges.side, id) - std::fabs(c);
    // A tear that cannot come nearer than the side is not evaluated
    const double inf = std::numeric_limits<double>::infinity();
    double start = inf;
    if (!(a - EdgeOffsetBound(edges.tearStart, c) >= side))
        start = a - std::fabs(edgeOffset(c, edges.tearStart, id));
    double end = inf;
    if (!(strip.length - EdgeOffsetBound(edges.tearEnd, c) - a >= side))
        end = strip.length - std::fabs(edgeOffset(c, edges.tearEnd, id + kEndTearSeed)) - a;
    double margin = Min3(side, start, end);
    EdgeKind kind = NearestKind(side, start, end);

    // Peel lines where the visible range cuts the strip
    const bool snap = ctx->peelMode == 2;
    if (ctx->visibleFrom > 0.0001) {
        double line = ctx->visibleFrom;
        if (!snap && !(s - (line + EdgeOffsetBound(edges.tearStart, c)) >= margin))
            line += std::fabs(edgeOffset(c, edges.tearStart, id + kPeelStartSeed));
        const double ps = s - line;
        if (ps < margin) {
            margin = ps;
            kind = EdgeKind::Start;
        }
    }
    if (ctx->visibleTo < ctx->length - 0.0001) {
        double line = ctx->visibleTo;
        if (!snap && !((line - EdgeOffsetBound(edges.tearEnd, c)) - s >= margin))
            line -= std::fabs(edgeOffset(c, edges.tearEnd, id + kPeelEndSeed));
        const double pe = line - s;
        if (pe < margin) {
            margin = pe;
            kind = EdgeKind::End;
        }
    }

    // Nearest edge
    if (endSign && sideSign) {
        *endSign = kind == EdgeKind::End ? 1.0 : kind == EdgeKind::Start ? -1.0 : 0.0;
        *sideSign = kind == EdgeKind::Side ? (c < 0.0 ? -1.0 : 1.0) : 0.0;
    }
    if (atEnd)
        *atEnd = kind != EdgeKind::Side;
    return margin;
}

BandMarginResult BandMargin(const BandContext* ctx, const LayerEdges& edges, double s, double d,
                            double overshoot) {
    BandMarginResult r;
    double side = (ctx->halfWidth + edges.expansion) + edgeOffset(s, edges.side, 0u) - std::fabs(d);
    if (overshoot > 0.0 && -overshoot < side)
        side = -overshoot;
    if (!ctx->hasEnds) {
        r.margin = side;
        return r;
    }
    // A tear that cannot come nearer than the side, nor below 0, is not
    // evaluated: margin and kind stay, and the tear margin, exact wherever
    // it is negative, only stays positive
    const double inf = std::numeric_limits<double>::infinity();
    double start = inf;
    const double startLow = s - (ctx->visibleFrom + EdgeOffsetBound(edges.tearStart, d));
    if (!(startLow > 0.0 && startLow >= side))
        start = s - (ctx->visibleFrom + std::fabs(edgeOffset(d, edges.tearStart, 0u)));
    double end = inf;
    const double endLow = (ctx->visibleTo - EdgeOffsetBound(edges.tearEnd, d)) - s;
    if (!(endLow > 0.0 && endLow >= side))
        end = (ctx->visibleTo - std::fabs(edgeOffset(d, edges.tearEnd, 0u))) - s;
    r.margin = Min3(side, start, end);
    r.kind = NearestKind(side, start, end);
    r.tearMargin = std::fmin(start, end);
    if (overshoot > 0.0 && -overshoot < r.tearMargin)
        r.tearMargin = -overshoot;
    return r;
}

Coverage BandCoverage(const BandContext* ctx, int32_t x, int32_t y) {
    return CoverageAt(*ctx, x, y, true);
}

Coverage PixelCoverage(const BandContext* ctx, int32_t x, int32_t y) {
    return CoverageAt(*ctx, x, y, false);
}

}  // namespace gluvane
