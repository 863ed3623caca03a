// Every public function of the tape model over a fixed set of inputs.
#include "support/ModelSections.h"

#include "Gluvane/model/Corners.h"
#include "Gluvane/model/EdgeProfile.h"
#include "Gluvane/model/Fibers.h"
#include "Gluvane/model/Grime.h"
#include "Gluvane/model/Noise.h"
#include "Gluvane/model/Polyline.h"
#include "Gluvane/model/Relief.h"
#include "Gluvane/model/SegmentGrid.h"
#include "Gluvane/model/Shading.h"
#include "Gluvane/model/Strips.h"
#include "Gluvane/model/util/PortableMath.h"
#include "support/Random.h"
#include "support/SurfaceTestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace gluvane_test {

namespace {

using namespace gluvane;

// ---------------------------------------------------------------------------
// Inputs

// A unit vector from uniform components (no trigonometry).
Vec2 unitVec(Rng& rng) {
    // Rejection sampling: a point in the square is kept only if it lies in the unit disc and is
    // longer than 0.05, so the division never uses a tiny length. Normalising it gives a direction
    // with no trigonometry.
    for (;;) {
        Vec2 v{rng.range(-1.0, 1.0), rng.range(-1.0, 1.0)};
        double l = len(v);
        if (l > 0.05 && l <= 1.0)
            return v / l;
    }
}

// A path of 2..14 points: random walks with sharp turns, right angles,
// reversals, repeated and collinear points; a quarter are closed.
struct Path {
    std::vector<Vec2> points;
    bool closed = false;
};

// The walk starts in a fixed box. Each further point takes one of eight moves; cases 4 to 7 all
// draw a new direction, so a fresh random turn is the most common move.
Path randomPath(Rng& rng) {
    Path path;
    path.closed = rng.chance(0.25);
    // The count includes repeated points, so a path may have fewer distinct points than n.
    const int32_t n = rng.integer(2, 14);
    Vec2 p{rng.range(-50.0, 400.0), rng.range(-50.0, 300.0)};
    Vec2 d = unitVec(rng);
    path.points.push_back(p);
    for (int32_t i = 1; i < n; ++i) {
        switch (rng.integer(0, 7)) {
            case 0:
                // Turns the direction 90 degrees counterclockwise.
                d = Vec2{-d.y, d.x};
                break;  // right angle
            case 1:
                d = -d;
                break;  // reversal
            case 2:
                break;  // collinear
            case 3:
                // Pushes the same point again and skips the step, so p and d stay unchanged.
                path.points.push_back(p);
                continue;  // repeated point
            default:
                d = unitVec(rng);
                break;
        }
        // Steps of 0.5 to 150 along the current direction.
        p = p + rng.range(0.5, 150.0) * d;
        path.points.push_back(p);
    }
    return path;
}

// Goes through int64 so negative values sign-extend; for example -1 becomes 2^64 - 1. Unsigned
// sizes pass through unchanged.
template <class T>
uint64_t asWord(T v) {
    return static_cast<uint64_t>(static_cast<int64_t>(v));
}

// ---------------------------------------------------------------------------
// Math: the model's portable functions over the ranges the model uses them
// and far beyond, and the exact library functions

// f(x, y) at 4000 points: x in lo..hi for the first half and in wideLo..wideHi
// for the second, y in 0..1 (an exponent 0.5..12 for pow, every fourth 0.7).
template <class F>
void mathPoints(Digest& d, uint64_t seed, double lo, double hi, double wideLo, double wideHi, F f) {
    // Each section passes its own fixed seed, so its inputs do not depend on any other section.
    Rng rng(seed);
    for (int i = 0; i < 4000; ++i) {
        double x = i < 2000 ? rng.range(lo, hi) : rng.range(wideLo, wideHi);
        // Every fourth y is fixed at 0.7, so pmPow can spot it and use it directly as the
        // exponent.
        double y = i % 4 == 0 ? 0.7 : rng.range(0.0, 1.0);
        d.in(x).in(y);
        f(d, x, y);
        d.end();
    }
}

// A double of random sign and mantissa with a binary exponent in lo..hi,
// built from its bits.
double anyMagnitude(Rng& rng, int32_t lo, int32_t hi) {
    // IEEE 754 binary64 stores the exponent biased by 1023. The lowest call, -1074 + 52 = -1022,
    // gives biased exponent 1, the smallest normal one, and 1023 gives 2046. So the value is
    // always normal and finite, never subnormal, infinite or NaN.
    const uint64_t exponent = static_cast<uint64_t>(rng.integer(lo, hi) + 1023);
    // The top random bit becomes the sign, and the 52 bits left after the shift become the
    // mantissa.
    const uint64_t sign = rng.next() >> 63;
    return doubleOf((sign << 63) | (exponent << 52) | (rng.next() >> 12));
}

// Special arguments every function must treat alike.
const double kSpecialArgs[] = {0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               0.5,
                               -0.5,
                               2.0,
                               1e-300,
                               5e-324,
                               1e300,
                               1.7976931348623157e308,
                               HUGE_VAL,
                               -HUGE_VAL,
                               NAN,
                               709.78,
                               -745.1,
                               3.141592653589793,
                               1.5707963267948966,
                               6381956970095103.0 * 0x1p797};

// -7..7 covers a little more than one turn either way; the second half tests reduction of large
// arguments up to 1e6.
void pmSin(Digest& d) {
    mathPoints(d, 101, -7.0, 7.0, -1e6, 1e6,
               [](Digest& o, double x, double) { o.out(pm::sin(x)); });
}
void pmCos(Digest& d) {
    mathPoints(d, 102, -7.0, 7.0, -1e6, 1e6,
               [](Digest& o, double x, double) { o.out(pm::cos(x)); });
}
void pmTan(Digest& d) {
    // The narrow range reaches just past pi/2, where tan has its poles.
    mathPoints(d, 103, -1.6, 1.6, -2000.0, 2000.0,
               [](Digest& o, double x, double) { o.out(pm::tan(x)); });
}
void pmAtan(Digest& d) {
    mathPoints(d, 104, -4.0, 4.0, -1e3, 1e3,
               [](Digest& o, double x, double) { o.out(pm::atan(x)); });
}
void pmAtan2(Digest& d) {
    // 2y - 1 maps y from 0..1 onto -1..1, so both signs of the first argument occur; the fixed y
    // of 0.7 gives 0.4.
    mathPoints(d, 105, -1.0, 1.0, -1.0, 1.0,
               [](Digest& o, double x, double y) { o.out(pm::atan2(2.0 * y - 1.0, x)); });
}
void pmAcos(Digest& d) {
    mathPoints(d, 106, -1.0, 1.0, -1.0, 1.0,
               [](Digest& o, double x, double) { o.out(pm::acos(x)); });
}
void pmPow(Digest& d) {
    mathPoints(d, 107, 0.0, 1.0, 0.0, 1.0, [](Digest& o, double x, double y) {
        // Bases lie in 0..1. The marker 0.7 is used as the exponent unchanged, and other y values
        // map onto 0.5..12, e.g. y = 0.5 gives 6.25.
        o.out(pm::pow(x, y == 0.7 ? y : 0.5 + 11.5 * y));
    });
}
void pmExp(Digest& d) {
    // The wide range reaches to near the underflow and overflow limits of double.
    mathPoints(d, 108, -60.0, 0.0, -745.0, 709.0,
               [](Digest& o, double x, double) { o.out(pm::exp(x)); });
}

// Every function at magnitudes 2^-1074..2^1023 and at the special arguments.
void pmWide(Digest& d) {
    Rng rng(110);
    // 19 special arguments, so the first 361 iterations pair every special x with every special y,
    // x from i / nSpecial and y from i % nSpecial.
    const size_t nSpecial = sizeof kSpecialArgs / sizeof kSpecialArgs[0];
    for (int i = 0; i < 4000; ++i) {
        const bool special = i < static_cast<int>(nSpecial * nSpecial);
        const double x = special ? kSpecialArgs[i / nSpecial] : anyMagnitude(rng, -1074 + 52, 1023);
        const double y = special ? kSpecialArgs[i % nSpecial] : anyMagnitude(rng, -30, 30);
        // Maps any finite x into (-1, 1), the domain of acos; x = 3 gives 0.75.
        const double unit = x / (1.0 + std::abs(x));
        d.in(x).in(y);
        d.out(pm::sin(x)).out(pm::cos(x)).out(pm::tan(x)).out(pm::atan(x)).out(pm::atan2(y, x));
        d.out(pm::acos(special ? x : unit))
            .out(pm::exp(special ? x : y))
            .out(pm::pow(std::abs(x), y));
        // Integer exponents from -40 to 40 with a signed base exercise pow's odd and even integer
        // cases.
        d.out(pm::pow(x, special ? y : static_cast<double>(rng.integer(-40, 40)))).end();
    }
}

void libSqrtFloor(Digest& d) {
    mathPoints(d, 109, -1e6, 1e6, -1e12, 1e12, [](Digest& o, double x, double) {
        // The abs keeps the sqrt argument non-negative; floor and trunc differ only for negative
        // non-integers, which this range includes.
        o.out(std::sqrt(std::abs(x))).out(std::floor(x)).out(std::trunc(x));
    });
}

// ---------------------------------------------------------------------------
// Noise

void noiseHash(Digest& d) {
    Rng rng(201);
    for (int i = 0; i < 4000; ++i) {
        // The first 1000 keys are 0..999 in order; the rest are random.
        uint32_t k = i < 1000 ? static_cast<uint32_t>(i) : rng.u32();
        d.in(uint64_t{k}).out(uint64_t{wangHash(k)}).out(hashUnit(k)).out(hashSigned(k)).end();
    }
}

void noiseShapes(Digest& d) {
    Rng rng(202);
    for (int i = 0; i < 4000; ++i) {
        double t = rng.pick({0.0, 1.0, 0.5}, -0.5, 1.5);
        double e0 = rng.pick({0.0, 1.0}, -2.0, 2.0), e1 = rng.pick({0.0, 1.0}, -2.0, 2.0);
        // x includes int32 limits, a value just past them, a huge negative value and NaN, to test
        // how cellIndex handles them.
        double x = rng.pick({-1e300, 2147483647.0, -2147483648.0, 2147483648.5, NAN}, -3e9, 3e9);
        d.in(t).in(e0).in(e1).in(x);
        d.out(fade(t)).out(smoothstep(e0, e1, t)).out(asWord(cellIndex(x)));
        double theta = rng.range(-0.5, 3.5);
        d.in(theta).out(turnRamp(theta)).end();
    }
}

void noiseCells(Digest& d) {
    Rng rng(203);
    for (int i = 0; i < 4000; ++i) {
        int32_t c = static_cast<int32_t>(rng.u32());
        // About 30% of cases use a p of zero.
        int64_t p = rng.chance(0.3) ? 0 : static_cast<int64_t>(rng.integer(1, 5000));
        // Periods from -3 upward include zero and negatives; k goes up to 40.
        int32_t period = rng.integer(-3, 100000), k = rng.integer(0, 40);
        detail::CellCorners cc = detail::cellCorners(c, p);
        d.in(asWord(c)).in(asWord(p)).in(asWord(period)).in(asWord(k));
        d.out(uint64_t{cc.i0})
            .out(uint64_t{cc.i1})
            .out(asWord(detail::octavePeriod(period, k)))
            .end();
    }
}

void noise1(Digest& d) {
    Rng rng(204);
    for (int i = 0; i < 4000; ++i) {
        double x = rng.pick({0.0, -1.0, 1e12}, -500.0, 500.0);
        uint32_t seed = rng.u32();
        // Half the cases use period 0 and the rest use 1..300, so both period settings get tested.
        int32_t period = rng.chance(0.5) ? 0 : rng.integer(1, 300);
        double lin = rng.range(-0.5, 1.5);
        d.in(x).in(uint64_t{seed}).in(asWord(period)).in(lin);
        d.out(valueNoise1(x, seed, period))
            .out(detail::valueOctave1(x, seedKey(seed), lin, period));
        d.end();
    }
}

void noise2(Digest& d) {
    Rng rng(205);
    for (int i = 0; i < 4000; ++i) {
        double x = rng.range(-500.0, 500.0), y = rng.range(-500.0, 500.0);
        uint32_t seed = rng.u32();
        int32_t period = rng.chance(0.5) ? 0 : rng.integer(1, 300);
        d.in(x)
            .in(y)
            .in(uint64_t{seed})
            .in(asWord(period))
            .out(valueNoise2(x, y, seed, period))
            .end();
    }
}

void noiseOctaves(Digest& d) {
    Rng rng(206);
    for (int i = 0; i < 3000; ++i) {
        double x = rng.range(-300.0, 300.0), y = rng.range(-300.0, 300.0);
        uint32_t seed = rng.u32();
        int32_t period = rng.chance(0.5) ? 0 : rng.integer(1, 300);
        // Octave counts from -1 include zero and negative values.
        int32_t octaves = rng.integer(-1, 9);
        double lin = rng.range(0.0, 1.0);
        d.in(x).in(y).in(uint64_t{seed}).in(asWord(period)).in(asWord(octaves)).in(lin);
        d.out(octaveNoise1(x, seed, lin, octaves, period));
        d.out(ridgedNoise1(x, seed, lin, octaves, period));
        d.out(octaveNoise2(x, y, seed, octaves, period)).end();
    }
}

void noiseFitPeriod(Digest& d) {
    Rng rng(207);
    for (int i = 0; i < 4000; ++i) {
        double wrap = rng.pick({0.0, 1e-7, -10.0, 1e12}, 0.5, 10000.0);
        double cell = rng.pick({0.0, 1e-7, 1e-3, -1.0}, 0.01, 500.0);
        PeriodFit pf = fitPeriod(wrap, cell);
        // Passes the reciprocal of cell, so a cell of 0 becomes an infinite frequency and -1 a
        // negative one.
        FreqFit ff = fitPeriodFreq(wrap, 1.0 / cell);
        d.in(wrap)
            .in(cell)
            .out(pf.cell)
            .out(asWord(pf.period))
            .out(ff.freq)
            .out(asWord(ff.period))
            .end();
    }
}

// ---------------------------------------------------------------------------
// Path geometry

void outPolyline(Digest& d, const Polyline& pl) {
    // Writes the counts, total length and box, then every point and segment field, so a change in
    // any one of them alters the record.
    d.out(asWord(pl.points.size())).out(asWord(pl.segs.size())).out(pl.length);
    d.out(pl.bboxMin).out(pl.bboxMax);
    for (const PolyPoint& p : pl.points)
        d.out(p.pos).out(p.s).out(p.mitreDir).out(p.mitreCos);
    for (const SegInfo& s : pl.segs)
        d.out(s.dir).out(s.joinIn).out(s.joinOut).out(s.foldAcc);
}

void polylineBuild(Digest& d) {
    Rng rng(301);
    for (int i = 0; i < 2000; ++i) {
        Path path = randomPath(rng);
        d.in(uint64_t{static_cast<uint64_t>(i)});
        outPolyline(d, buildPolyline(path.points, path.closed));
        d.end();
    }
}

void polylineFlatten(Digest& d) {
    Rng rng(302);
    for (int i = 0; i < 2000; ++i) {
        Vec2 p[4];
        for (Vec2& q : p)
            q = Vec2{rng.range(-200.0, 200.0), rng.range(-200.0, 200.0)};
        // Every tenth curve ends where it starts.
        if (i % 10 == 0)
            p[3] = p[0];
        // A tolerance of 0 splits down to the depth limit: start it deep
        double tol = rng.pick({0.0, 1e-9}, 0.05, 5.0);
        // With a normal tolerance the depth stays at 0..8. With a tolerance of 0 or 1e-9,
        // splitting runs down to the depth limit, so a depth of 12..17 is used there.
        int depth = tol > 0.01 ? rng.integer(0, 8) : rng.integer(12, 17);
        std::vector<Vec2> out;
        detail::flattenRec(p[0], p[1], p[2], p[3], tol, depth, out);
        d.in(p[0].x).in(p[0].y).in(p[1].x).in(p[1].y).in(p[2].x).in(p[2].y).in(p[3].x).in(p[3].y);
        d.in(tol).in(asWord(depth)).out(asWord(out.size()));
        for (Vec2 q : out)
            d.out(q);
        d.end();
    }
}

void polylineWobble(Digest& d) {
    Rng rng(303);
    for (int i = 0; i < 4000; ++i) {
        // Indices start at -5, so negative indices are tested.
        int32_t index = rng.integer(-5, 500);
        double seconds = rng.range(-10.0, 1000.0), rate = rng.pick({0.0, -1.0}, 0.1, 60.0);
        double amp = rng.pick({0.0}, 0.0, 40.0);
        uint32_t seed = rng.u32();
        const Vec2 w = wobbleOffset(index, seconds, rate, amp, seed);
        d.in(asWord(index)).in(seconds).in(rate).in(amp).in(uint64_t{seed}).out(w.x).out(w.y).end();
    }
}

// A polyline and a grid over it with random shaping settings.
struct GridCase {
    Polyline line;
    SegmentGrid grid;
    double halfWidth;
};

void makeGrid(Rng& rng, GridCase& c) {
    Path path = randomPath(rng);
    c.line = buildPolyline(path.points, path.closed);
    c.halfWidth = rng.range(1.0, 60.0);
    // The grid reaches 1 to 3 half-widths; each corner setting below is switched on for half the
    // grids.
    const double reach = c.halfWidth * rng.range(1.0, 3.0);
    GridCorners corners;
    corners.halfWidth = c.halfWidth;
    corners.outerRadius = rng.chance(0.5) ? 0.0 : rng.range(0.0, c.halfWidth);
    if (rng.chance(0.5)) {
        corners.capBlendStart = c.halfWidth * rng.range(0.5, 1.5);
        // capBlendEnd is never below capBlendStart.
        corners.capBlendEnd = corners.capBlendStart + rng.range(0.0, 20.0);
    }
    corners.innerRadius = rng.chance(0.5) ? 0.0 : rng.range(0.0, c.halfWidth);
    c.grid.build(c.line, reach, corners);
}

Vec2 nearPath(Rng& rng, const GridCase& c) {
    // A point in the path's box grown by two half-widths on every side, so some points fall beyond
    // the grid's reach.
    return Vec2{
        rng.range(c.line.bboxMin.x - 2.0 * c.halfWidth, c.line.bboxMax.x + 2.0 * c.halfWidth),
        rng.range(c.line.bboxMin.y - 2.0 * c.halfWidth, c.line.bboxMax.y + 2.0 * c.halfWidth)};
}

void outSample(Digest& d, const Sample& s) {
    d.out(uint64_t{s.valid})
        .out(s.u)
        .out(s.d)
        .out(s.overshoot)
        .out(s.tangent)
        .out(asWord(s.seg))
        .out(s.t);
}

void gridBuild(Digest& d) {
    Rng rng(304);
    for (int i = 0; i < 1000; ++i) {
        GridCase c;
        makeGrid(rng, c);
        d.in(uint64_t{static_cast<uint64_t>(i)});
        d.out(c.grid.cell())
            .out(c.grid.reach())
            .out(c.grid.origin())
            .out(asWord(c.grid.nx()))
            .out(asWord(c.grid.ny()));
        uint64_t entries = 0, weighted = 0;
        for (int32_t r = 0; r < c.grid.ny(); ++r)
            for (int32_t col = 0; col < c.grid.nx(); ++col) {
                // k is the row-major cell index r * nx + col.
                const uint64_t k = static_cast<uint64_t>(r) * static_cast<uint64_t>(c.grid.nx()) +
                                   static_cast<uint64_t>(col);
                for (int32_t seg : c.grid.segmentsIn(col, r)) {
                    ++entries;
                    // Folds each entry into an order-sensitive hash with uint64 wraparound, so
                    // moving a segment to another cell, or reordering a cell's list, changes the
                    // record even when the entry count stays the same.
                    weighted = weighted * 31u + k * 7u + static_cast<uint64_t>(seg);
                }
            }
        d.out(entries).out(weighted).end();
    }
}

void gridSample(Digest& d) {
    Rng rng(305);
    for (int i = 0; i < 200; ++i) {
        GridCase c;
        makeGrid(rng, c);
        for (int j = 0; j < 20; ++j) {
            Vec2 p = nearPath(rng, c);
            // The grid number comes first, so each group of 20 samples can be traced back to its
            // grid.
            d.in(asWord(i)).in(p.x).in(p.y);
            outSample(d, c.grid.sample(p.x, p.y));
            d.end();
        }
    }
}

void stripsBuild(Digest& d) {
    Rng rng(306);
    for (int i = 0; i < 2000; ++i) {
        Path path = randomPath(rng);
        // Strips are built only on open polylines here, with about 30% of points split-marked.
        Polyline line = buildPolyline(path.points, false);
        for (PolyPoint& p : line.points)
            p.splitHere = rng.chance(0.3);
        // One maxLength draw in four is 1e9, which effectively disables the length bound.
        double cornerAngle = rng.range(0.05, 1.6), maxLength = rng.pick({1e9}, 10.0, 800.0);
        double jointExt = rng.range(0.0, 10.0), halfWidth = rng.range(1.0, 40.0);
        uint32_t seed = rng.u32();
        double tone = rng.range(0.0, 0.3), angle = rng.pick({0.0}, -0.1, 0.1);
        double offset = rng.pick({0.0}, -3.0, 3.0);
        // Caps include 0, for which no strips should come back.
        int32_t maxStrips = rng.integer(0, 40);
        d.in(asWord(i)).in(cornerAngle).in(maxLength).in(jointExt).in(halfWidth).in(uint64_t{seed});
        d.in(tone).in(angle).in(offset).in(asWord(maxStrips));
        std::vector<Strip> strips = buildStrips(line, cornerAngle, maxLength, jointExt, halfWidth,
                                                seed, tone, angle, offset, maxStrips);
        d.out(asWord(strips.size()));
        for (const Strip& s : strips) {
            d.out(s.origin)
                .out(s.dir)
                .out(s.length)
                .out(s.s0)
                .out(s.s1)
                .out(asWord(s.id))
                .out(s.tone);
            d.out(uint64_t{s.first}).out(uint64_t{s.last}).out(s.bboxMin).out(s.bboxMax);
        }
        d.end();
    }
}

// ---------------------------------------------------------------------------
// Corners

void cornersMitre(Digest& d) {
    Rng rng(401);
    for (int i = 0; i < 400; ++i) {
        Path path = randomPath(rng);
        Polyline line = buildPolyline(path.points, false);
        const int32_t nseg = static_cast<int32_t>(line.segs.size());
        for (int j = 0; j < 10; ++j) {
            int32_t seg = rng.integer(-1, nseg);
            // seg runs from -1 to nseg, one past each valid end; for those, s is measured from 0.
            double base = seg >= 0 && seg < nseg ? line.points[static_cast<size_t>(seg)].s : 0.0;
            double s = base + rng.range(-30.0, 180.0), v = rng.range(-60.0, 60.0);
            double halfWidth = rng.range(0.5, 60.0), soften = rng.pick({0.0, 1.0}, 0.0, 1.0);
            // Widths include 0 and -1.
            double width = rng.pick({0.0, -1.0}, 0.0, 3.0);
            d.in(asWord(i)).in(asWord(seg)).in(s).in(v).in(halfWidth).in(soften).in(width);
            d.out(mitreAt(line, seg, s, v, halfWidth, soften, width)).end();
        }
    }
}

void cornersFoldMark(Digest& d) {
    Rng rng(402);
    for (int i = 0; i < 200; ++i) {
        GridCase c;
        makeGrid(rng, c);
        for (int j = 0; j < 20; ++j) {
            Vec2 p = nearPath(rng, c);
            Sample s = c.grid.sample(p.x, p.y);
            d.in(asWord(i)).in(p.x).in(p.y).in(c.halfWidth);
            CornerFold f = cornerFoldMark(c.line, s, p.x, p.y, c.halfWidth);
            d.out(f.along).out(f.strength).out(f.inside).out(f.frame).out(f.tanHalf).end();
        }
    }
}

void cornersFoldChain(Digest& d) {
    Rng rng(403);
    for (int i = 0; i < 2000; ++i) {
        Path path = randomPath(rng);
        Polyline line = buildPolyline(path.points, path.closed);
        double angle = rng.range(0.0, 3.2), soften = rng.pick({0.0, 1.0}, 0.0, 1.0);
        // One chain in ten is built with folds turned off.
        bool enabled = !rng.chance(0.1);
        d.in(asWord(i)).in(angle).in(uint64_t{enabled}).in(soften);
        FoldChain fc = buildFoldChain(line, angle, enabled, soften);
        // The three arrays are read side by side, indexed by side's size.
        for (size_t k = 0; k < fc.side.size(); ++k)
            d.out(fc.side[k]).out(fc.sOffset[k]).out(fc.vOffset[k]);
        d.end();
    }
}

// ---------------------------------------------------------------------------
// Edges, fibres and grime

EdgeParams edgeParams(Rng& rng, int kind) {
    // kind 0 returns the defaults, 1 switches every term on with fixed values, and 2 draws random
    // values over those.
    EdgeParams P;
    if (kind == 0)
        return P;
    // Every term on
    P.amp = 6.0;
    P.scale = 35.0;
    P.jag = 0.7;
    P.notch = 0.8;
    P.bias = 1.5;
    P.tilt = 0.01;
    P.tearAmp = 12.0;
    P.fineAmp = 0.4;
    P.angular = 0.3;
    P.octaves = 6;
    P.saw = 0.7;
    P.sawPitch = 9.0;
    P.sawCover = 0.6;
    P.seedOffset = 77u;
    if (kind == 1)
        return P;
    P.amp = rng.range(-2.0, 20.0);
    P.scale = rng.pick({0.0, 1e-4}, 1.0, 200.0);
    P.jag = rng.range(-0.5, 1.5);
    P.notch = rng.range(0.0, 2.0);
    P.tearAmp = rng.range(0.0, 30.0);
    P.tearScale = rng.pick({0.0}, 10.0, 800.0);
    P.fineAmp = rng.range(0.0, 1.0);
    P.fineScale = rng.pick({0.0}, 0.01, 0.5);
    P.angular = rng.range(-0.5, 1.5);
    P.octaves = rng.integer(-1, 12);
    P.saw = rng.range(0.0, 1.0);
    P.sawPitch = rng.pick({0.0}, 0.5, 40.0);
    P.sawCover = rng.range(0.0, 1.5);
    P.seedOffset = rng.u32();
    return P;
}

void edgeProfile(Digest& d) {
    Rng rng(501);
    for (int i = 0; i < 4000; ++i) {
        // Cycles through the three kinds of settings in turn.
        const int kind = i % 3;
        EdgeParams P = edgeParams(rng, kind);
        double s = rng.range(-2000.0, 20000.0);
        uint32_t seed = rng.u32();
        d.in(asWord(kind)).in(s).in(uint64_t{seed}).out(edgeOffset(s, P, seed)).end();
    }
}

void fibers(Digest& d) {
    Rng rng(502);
    for (int i = 0; i < 4000; ++i) {
        FiberParams P;
        // Odd i draws random fiber settings; even i keeps the defaults.
        if (i % 2 == 1) {
            P.density = rng.pick({0.0, 1.0}, 0.05, 1.0);
            P.length = rng.pick({0.0}, 1.0, 40.0);
            P.thickness = rng.range(0.0, 6.0);
            P.softness = rng.range(0.0, 1.0);
            P.spread = rng.range(0.0, 1.5);
            P.curl = rng.range(-0.5, 1.5);
            P.clumping = rng.range(0.0, 1.0);
            P.clumpScale = rng.range(0.0, 60.0);
            P.seed = rng.u32();
        }
        double u = rng.range(-500.0, 5000.0), depth = rng.pick({0.0}, -2.0, 30.0);
        d.in(asWord(i)).in(u).in(depth).out(fiberField(u, depth, P)).end();
    }
}

// x along, y across, a wrap length and a seed for one grime evaluation.
struct GrimeInput {
    double x, y, wrap;
    uint32_t seed;
};

GrimeInput grimeInput(Rng& rng, Digest& d) {
    // Records its four values before the caller adds its own, so every grime record starts with x,
    // y, wrap and seed. When the special value is drawn, the wrap is 0.
    GrimeInput g{rng.range(-3000.0, 8000.0), rng.range(-80.0, 80.0),
                 rng.pick({0.0, 0.0}, 50.0, 5000.0), rng.u32()};
    d.in(g.x).in(g.y).in(g.wrap).in(uint64_t{g.seed});
    return g;
}

void grimeGrunge(Digest& d) {
    Rng rng(503);
    for (int i = 0; i < 4000; ++i) {
        GrimeInput g = grimeInput(rng, d);
        double scale = rng.pick({0.0}, 1.0, 200.0), amount = rng.pick({0.0, 1.0}, -0.2, 1.5);
        // Alternates type 0 and 1.
        int32_t type = i % 2;
        d.in(scale).in(amount).in(asWord(type));
        d.out(grungeField(g.x, g.y, scale, amount, g.seed, type, g.wrap)).end();
    }
}

void grimeDust(Digest& d) {
    Rng rng(504);
    for (int i = 0; i < 4000; ++i) {
        GrimeInput g = grimeInput(rng, d);
        double cell = rng.pick({0.0}, 2.0, 40.0), density = rng.pick({0.0, 1.0}, 0.0, 1.0);
        d.in(cell).in(density).out(dustField(g.x, g.y, cell, density, g.seed, g.wrap)).end();
    }
}

void grimeLint(Digest& d) {
    Rng rng(505);
    for (int i = 0; i < 4000; ++i) {
        GrimeInput g = grimeInput(rng, d);
        double cell = rng.pick({0.0}, 4.0, 80.0), density = rng.pick({0.0, 1.0}, 0.3, 1.0);
        d.in(cell).in(density).out(lintField(g.x, g.y, cell, density, g.seed, g.wrap)).end();
    }
}

void grimeSmear(Digest& d) {
    Rng rng(506);
    for (int i = 0; i < 4000; ++i) {
        GrimeInput g = grimeInput(rng, d);
        double scale = rng.pick({0.0}, 5.0, 300.0), t = rng.range(-1.0, 1.5);
        d.in(scale).in(t).out(smearField(g.x, g.y, scale, t, g.seed, g.wrap)).end();
    }
}

// ---------------------------------------------------------------------------
// Relief and shading

// Settings kind % 4: defaults, every layer on, every layer on with a wrap,
// random.
SurfaceParams surfaceParams(Rng& rng, int kind) {
    // Cycling i % 4 gives a quarter of the points to each kind: defaults, every layer on, every
    // layer on with a wrap, and random settings.
    switch (kind % 4) {
        case 0:
            return SurfaceParams{};
        case 1:
            return fullSurfaceParams();
        case 2: {
            SurfaceParams P = fullSurfaceParams();
            P.wrap = 1234.5;
            return P;
        }
        default:
            break;
    }
    SurfaceParams P;
    P.creaseAmp = rng.pick({0.0, -1.0}, 0.0, 2.0);
    P.creaseSpacing = rng.pick({0.0, 1e-4}, 0.5, 300.0);
    P.creaseGap = rng.pick({0.0, 1.0}, 0.0, 1.0);
    P.sharp = rng.range(-0.5, 1.5);
    P.creaseLen = rng.pick({0.0, 1e-4}, 1.0, 400.0);
    P.ridgeMix = rng.pick({0.0, 1.0}, 0.0, 2.0);
    P.sizeVar = rng.pick({0.0}, 0.0, 2.0);
    P.dblCrease = rng.pick({0.0, 1.0}, 0.0, 1.5);
    P.dblSep = rng.range(0.0, 2.0);
    P.wander = rng.range(-2.0, 3.0);
    P.swell = rng.pick({0.0}, 0.0, 12.0);
    P.evenness = rng.range(0.0, 1.0);
    P.blendK = rng.pick({0.0, 0.55}, 0.0, 2.0);
    P.weaveAmp = rng.pick({0.0}, 0.0, 2.0);
    P.weaveRow = rng.range(0.1, 40.0);
    P.weaveCol = rng.range(0.1, 40.0);
    P.embossAmp = rng.pick({0.0}, 0.0, 2.0);
    P.embossW = rng.range(0.5, 60.0);
    P.embossH = rng.range(0.5, 60.0);
    P.bubbleAmp = rng.pick({0.0}, 0.0, 2.0);
    P.bubbleCell = rng.pick({1e-4}, 1.0, 100.0);
    P.bubbleDensity = rng.pick({0.0, 1.0}, 0.0, 1.0);
    P.crease2Amp = rng.pick({0.0}, 0.0, 2.0);
    P.crease2Spacing = rng.range(0.5, 100.0);
    P.crease2Gap = rng.range(0.0, 1.0);
    P.undulAmp = rng.pick({0.0}, 0.0, 2.0);
    P.undulScale = rng.range(1.0, 800.0);
    P.grainAmp = rng.pick({0.0}, 0.0, 2.0);
    P.grainScale = rng.range(0.1, 20.0);
    P.seed = rng.u32();
    // The random wrap may be 0 or -10 as well as 1..5000.
    P.wrap = rng.pick({0.0, -10.0}, 1.0, 5000.0);
    return P;
}

// Evaluates `f(x, y, params)` at 4000 points, a quarter with each kind of
// settings.
template <class F>
void reliefPoints(Digest& d, uint64_t seed, F f) {
    Rng rng(seed);
    for (int i = 0; i < 4000; ++i) {
        SurfaceParams P = surfaceParams(rng, i);
        double x = rng.range(-3000.0, 3000.0), y = rng.range(-100.0, 100.0);
        // Only the kind is recorded as input, not the settings; the settings follow from the seed
        // and the index.
        d.in(asWord(i % 4)).in(x).in(y);
        f(x, y, P);
        d.end();
    }
}

void reliefHeight(Digest& d) {
    reliefPoints(
        d, 601, [&](double x, double y, const SurfaceParams& P) { d.out(surfaceHeight(x, y, P)); });
}

void reliefStencil(Digest& d) {
    // A separate generator, so drawing steps does not shift the sequence reliefPoints uses for
    // settings and points.
    Rng steps(607);
    reliefPoints(d, 602, [&](double x, double y, const SurfaceParams& P) {
        double step = steps.pick({0.75}, -3.0, 3.0);
        double h[3];
        surfaceHeightStencil(x, y, step, P, h);
        // The step is recorded inside the lambda, after reliefPoints has already written kind, x
        // and y.
        d.in(step).out(h[0]).out(h[1]).out(h[2]);
    });
}

void reliefCreases(Digest& d) {
    reliefPoints(d, 603,
                 [&](double x, double y, const SurfaceParams& P) { d.out(creaseLines(x, y, P)); });
}

void reliefWeave(Digest& d) {
    reliefPoints(d, 604,
                 [&](double x, double y, const SurfaceParams& P) { d.out(weaveField(x, y, P)); });
}

void reliefBubbles(Digest& d) {
    reliefPoints(d, 605,
                 [&](double x, double y, const SurfaceParams& P) { d.out(bubbleField(x, y, P)); });
}

void shading(Digest& d) {
    Rng rng(701);
    for (int i = 0; i < 4000; ++i) {
        SurfaceLook look;
        look.params = surfaceParams(rng, i);
        // Every fourth look keeps its defaults, matching the default surface settings for i % 4 ==
        // 0.
        if (i % 4 != 0) {
            look.sheenAmount = rng.range(0.0, 1.0);
            look.sheenWidth = rng.range(0.0, 2.0);
            look.broadSheen = rng.pick({0.0}, 0.0, 1.0);
            look.sheenHardness = rng.pick({1.0}, 0.0, 60.0);
            look.slopeShading = rng.range(0.0, 1.0);
            look.lightDir = unitVec(rng);
            look.edgeLight = rng.pick({0.0}, 0.0, 1.0);
            look.edgeLightWidth = rng.pick({0.0}, 0.0, 10.0);
            look.edgeLightOnTears = rng.range(0.0, 1.0);
            look.edgeLightWrap = rng.range(0.0, 1.0);
            look.cutLip = rng.pick({0.0}, 0.0, 1.0);
            look.cutLipWidth = rng.pick({0.0}, 0.0, 6.0);
            look.cornerFold = rng.pick({0.0}, 0.0, 1.0);
            look.cornerFoldWidth = rng.range(0.0, 20.0);
            look.cornerFoldAtSeam = rng.range(-0.5, 1.5);
            look.cornerFolds = rng.integer(0, 9);
        }
        SurfacePoint p;
        p.u = rng.range(-3000.0, 3000.0);
        p.v = rng.range(-100.0, 100.0);
        p.halfWidth = rng.pick({0.0}, 1.0, 60.0);
        // d spans 1.2 half-widths either side, so some points lie past the edge; a halfWidth of 0
        // forces d to 0.
        p.d = rng.range(-1.2, 1.2) * p.halfWidth;
        p.margin = rng.range(0.0, 12.0);
        p.edgeDir = unitVec(rng);
        p.atEnd = rng.chance(0.3);
        p.tangent = unitVec(rng);
        p.uLocal = p.u + rng.range(-100.0, 100.0);
        // A foldAlong of 1e9, drawn for one case in four, puts the fold far from the point.
        p.foldAlong = rng.pick({1e9}, -40.0, 40.0);
        p.foldStrength = rng.range(0.0, 1.0);
        p.foldFrame = unitVec(rng);
        p.foldInside = rng.range(-0.2, 1.0);
        d.in(asWord(i % 4)).in(p.u).in(p.v).in(p.d).in(p.halfWidth).in(p.margin);
        const Shade shade = shadeSurface(look, p);
        // Calls shadeSurface a second time and records that value too, so two calls with the same
        // inputs returning different values would change the record.
        d.out(shade.value).out(shade.highlight).out(shadeSurface(look, p).value).end();
    }
}

}  // namespace

// The list is built once, on the first call. Each entry pairs a label naming the functions a
// section covers with the function that writes that section's records.
const std::vector<Section>& modelSections() {
    static const std::vector<Section> sections = {
        {"pm::sin", pmSin},
        {"pm::cos", pmCos},
        {"pm::tan", pmTan},
        {"pm::atan", pmAtan},
        {"pm::atan2", pmAtan2},
        {"pm::acos", pmAcos},
        {"pm::pow", pmPow},
        {"pm::exp", pmExp},
        {"pm::wide", pmWide},
        {"std::sqrt/floor/trunc", libSqrtFloor},
        {"wangHash/hashUnit/hashSigned", noiseHash},
        {"fade/smoothstep/cellIndex/turnRamp", noiseShapes},
        {"cellCorners/octavePeriod", noiseCells},
        {"valueNoise1/valueOctave1", noise1},
        {"valueNoise2", noise2},
        {"octaveNoise1/ridgedNoise1/octaveNoise2", noiseOctaves},
        {"fitPeriod/fitPeriodFreq", noiseFitPeriod},
        {"buildPolyline", polylineBuild},
        {"detail::flattenRec", polylineFlatten},
        {"wobbleOffset", polylineWobble},
        {"SegmentGrid::build", gridBuild},
        {"SegmentGrid::sample", gridSample},
        {"buildStrips", stripsBuild},
        {"mitreAt", cornersMitre},
        {"cornerFoldMark", cornersFoldMark},
        {"buildFoldChain", cornersFoldChain},
        {"edgeOffset", edgeProfile},
        {"fiberField", fibers},
        {"grungeField", grimeGrunge},
        {"dustField", grimeDust},
        {"lintField", grimeLint},
        {"smearField", grimeSmear},
        {"surfaceHeight", reliefHeight},
        {"surfaceHeightStencil", reliefStencil},
        {"creaseLines", reliefCreases},
        {"weaveField", reliefWeave},
        {"bubbleField", reliefBubbles},
        {"shadeSurface", shading},
    };
    return sections;
}

}  // namespace gluvane_test
