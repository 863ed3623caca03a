// Tests of the relief fields: layer switches, crease presence and blending,
// wrap periodicity of every layer, emboss dots, bubbles, output ranges under
// degenerate settings and thread determinism.
#include "Gluvane/model/Noise.h"
#include "Gluvane/model/Relief.h"
#include "Gluvane/model/util/PortableMath.h"
#include "support/SurfaceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace gluvane_test {
namespace {

using namespace gluvane;

// A sample point in the surface plane.
struct Pt {
    double x, y;
};

// Uniform points in -xr..xr by -yr..yr.
std::vector<Pt> randomPoints(size_t count, double xr, double yr, uint32_t seed) {
    // A fixed seed gives every test the same points on every run.
    Rng rng(seed);
    Uniform ux(-xr, xr), uy(-yr, yr);
    std::vector<Pt> pts(count);
    for (auto& p : pts)
        p = {ux(rng), uy(rng)};
    return pts;
}

// member points at one double setting of SurfaceParams, so one loop can read or overwrite any
// named setting. value is the expected default or the weight to set.
struct Field {
    const char* name;
    double SurfaceParams::*member;
    double value;
};

// ---------------------------------------------------------------------------
// Defaults and layer switches

TEST(ReliefTest, DefaultsHoldTheDocumentedValuesAndGiveAFlatSurface) {
    const Field defaults[] = {
        {"creaseAmp", &SurfaceParams::creaseAmp, 0},
        {"creaseSpacing", &SurfaceParams::creaseSpacing, 90},
        {"creaseGap", &SurfaceParams::creaseGap, 0.8},
        {"sharp", &SurfaceParams::sharp, 0.75},
        {"creaseLen", &SurfaceParams::creaseLen, 100},
        {"ridgeMix", &SurfaceParams::ridgeMix, 0},
        {"sizeVar", &SurfaceParams::sizeVar, 0},
        {"dblCrease", &SurfaceParams::dblCrease, 0},
        {"dblSep", &SurfaceParams::dblSep, 0.55},
        {"wander", &SurfaceParams::wander, 1},
        {"swell", &SurfaceParams::swell, 7},
        {"evenness", &SurfaceParams::evenness, 0},
        {"blendK", &SurfaceParams::blendK, 0},
        {"weaveAmp", &SurfaceParams::weaveAmp, 0},
        {"weaveRow", &SurfaceParams::weaveRow, 5},
        {"weaveCol", &SurfaceParams::weaveCol, 17},
        {"embossAmp", &SurfaceParams::embossAmp, 0},
        {"embossW", &SurfaceParams::embossW, 30},
        {"embossH", &SurfaceParams::embossH, 15},
        {"bubbleAmp", &SurfaceParams::bubbleAmp, 0},
        {"bubbleCell", &SurfaceParams::bubbleCell, 40},
        {"bubbleDensity", &SurfaceParams::bubbleDensity, 0.35},
        {"crease2Amp", &SurfaceParams::crease2Amp, 0},
        {"crease2Spacing", &SurfaceParams::crease2Spacing, 30},
        {"crease2Gap", &SurfaceParams::crease2Gap, 0.56},
        {"undulAmp", &SurfaceParams::undulAmp, 0},
        {"undulScale", &SurfaceParams::undulScale, 400},
        {"grainAmp", &SurfaceParams::grainAmp, 0},
        {"grainScale", &SurfaceParams::grainScale, 4},
        {"wrap", &SurfaceParams::wrap, 0},
    };
    // The settings are default-constructed.
    const SurfaceParams P;
    for (const Field& f : defaults)
        EXPECT_EQ(P.*f.member, f.value) << f.name;
    EXPECT_EQ(P.seed, 0u);

    // With every weight at 0 by default, the surface must be exactly flat at every sampled point.
    for (const Pt& p : randomPoints(2000, 5000, 500, 1))
        ASSERT_EQ(surfaceHeight(p.x, p.y, P), 0.0);
}

// A layer whose weight is 0 or negative is skipped, even where its field is not 0.
TEST(ReliefTest, LayerWithNonPositiveWeightIsOff) {
    const Field weights[] = {
        {"creaseAmp", &SurfaceParams::creaseAmp, 0}, {"crease2Amp", &SurfaceParams::crease2Amp, 0},
        {"weaveAmp", &SurfaceParams::weaveAmp, 0},   {"bubbleAmp", &SurfaceParams::bubbleAmp, 0},
        {"undulAmp", &SurfaceParams::undulAmp, 0},   {"grainAmp", &SurfaceParams::grainAmp, 0},
    };
    // One shared point set is used, so each layer's on and off checks see the same places.
    const auto pts = randomPoints(1500, 2000, 200, 2);
    for (const Field& f : weights) {
        for (double w : {0.0, -0.7}) {
            SurfaceParams P;
            // These settings make each layer certain to draw when switched on. creaseGap 0 gives
            // every column a crease, and bubbleDensity 1 gives every cell a bubble. embossAmp
            // takes effect only through the weave, as in the emboss layer setup further down.
            P.creaseGap = 0.0;
            P.embossAmp = 1.0;
            P.bubbleDensity = 1.0;
            // Only the weight under test changes, and the other weights stay at their default 0.
            // The surface is therefore zero exactly when this layer is skipped.
            P.*f.member = w;
            for (const Pt& p : pts)
                ASSERT_EQ(surfaceHeight(p.x, p.y, P), 0.0) << f.name << " " << w;

            // The same layer at weight 1 must draw somewhere, which shows the zero above came from
            // the weight alone.
            P.*f.member = 1.0;
            bool any = false;
            for (const Pt& p : pts)
                any = any || surfaceHeight(p.x, p.y, P) != 0.0;
            EXPECT_TRUE(any) << f.name << " at weight 1 draws nothing";
        }
    }
}

// ---------------------------------------------------------------------------
// Creases

TEST(ReliefTest, CreaseGapOfOneOrMoreGivesNoCreases) {
    const auto pts = randomPoints(3000, 3000, 300, 3);
    // The share of columns with a crease is 1 - gap, so a gap of 1 or more leaves no column,
    // however large.
    for (double gap : {1.0, 1.5, 100.0}) {
        SurfaceParams P;
        P.creaseGap = gap;
        // Spacing 7 puts hundreds of columns across the points, so a stray crease would very
        // likely be hit.
        P.creaseSpacing = 7.0;
        for (const Pt& p : pts)
            ASSERT_EQ(creaseLines(p.x, p.y, P), 0.0) << "gap " << gap;
    }
}

// With a plain maximum, a larger gap only removes creases: the field can
// only fall, and does fall somewhere.
TEST(ReliefTest, LargerCreaseGapRemovesCreases) {
    const double gaps[] = {0.0, 0.3, 0.6, 0.9};
    const auto pts = randomPoints(4000, 3000, 100, 4);
    for (size_t g = 1; g < std::size(gaps); ++g) {
        SurfaceParams lo, hi;
        lo.creaseGap = gaps[g - 1];
        hi.creaseGap = gaps[g];
        // Both settings share a seed, so each column makes the same hash draw under both. A column
        // kept at the larger gap (draw ≤ 1 - gap) is also kept at the smaller gap.
        lo.seed = hi.seed = 77u;
        bool fell = false;
        for (const Pt& p : pts) {
            // blendK stays 0, so the field is a plain maximum over creases, and removing creases
            // can only lower it.
            const double a = creaseLines(p.x, p.y, lo), b = creaseLines(p.x, p.y, hi);
            ASSERT_GE(a, b) << "gap " << gaps[g - 1] << " -> " << gaps[g] << " at " << p.x << ","
                            << p.y;
            fell = fell || b < a;
        }
        EXPECT_TRUE(fell) << "gap " << gaps[g];
    }
}

// creaseGap 0 puts a main crease in every column. With short creases far
// apart and no wander, each column's own anchor region shows its crease.
TEST(ReliefTest, CreaseGapZeroPutsACreaseInEveryColumn) {
    SurfaceParams P;
    P.creaseGap = 0.0;
    // Spacing 200 with length 20 makes e = trunc(20 / 0.35 / 200) = 0 in the reference. Each
    // column's anchor then lies inside its own 200-wide strip, at a y within ±10.
    P.creaseSpacing = 200.0;
    P.creaseLen = 20.0;
    P.wander = 0.0;
    P.seed = 9u;
    for (int c = -10; c < 10; ++c) {
        double best = 0.0;
        // The loops scan the anchor region of column c: the full strip in x and ±Lc/2 = ±10 in y,
        // one unit apart.
        for (double x = c * 200.0; x <= (c + 1) * 200.0; x += 1.0)
            for (double y = -10.0; y <= 10.0; y += 1.0)
                best = std::max(best, creaseLines(x, y, P));
        // Every column must show a crease value above 0.05 somewhere in that region.
        EXPECT_GT(best, 0.05) << "column " << c;
    }
}

// The second layer is the first evaluated with its own spacing, gap and
// seed + 55001; everything else (here a non-default sharpness, length and
// profile) is shared.
TEST(ReliefTest, SecondCreaseLayerSharesAllButSpacingGapAndSeed) {
    SurfaceParams P;
    P.crease2Amp = 0.7;
    P.crease2Spacing = 23.0;
    P.crease2Gap = 0.2;
    P.sharp = 0.4;
    P.creaseLen = 60.0;
    P.ridgeMix = 0.8;
    P.dblCrease = 0.6;
    P.seed = 4000000000u;  // seed + 55001 wraps around

    // Q is the main layer set up as the second one, while creaseAmp in P stays at its default 0.
    // P's height must therefore be 0.7 times Q's creases and nothing else.
    SurfaceParams Q = P;
    Q.creaseSpacing = 23.0;
    Q.creaseGap = 0.2;
    // uint32 arithmetic wraps, so the seed sum is taken mod 2^32 in both places.
    Q.seed = P.seed + 55001u;

    bool any = false, differs = false;
    for (const Pt& p : randomPoints(3000, 2000, 60, 5)) {
        const double h = surfaceHeight(p.x, p.y, P);
        // ASSERT_DOUBLE_EQ allows a few ulps for the weight multiplication.
        ASSERT_DOUBLE_EQ(h, 0.7 * creaseLines(p.x, p.y, Q));
        any = any || h > 0.0;
        // Recomputing with the unshifted seed must differ somewhere; otherwise the +55001 offset
        // would be untested.
        SurfaceParams same = Q;
        same.seed = P.seed;
        differs = differs || creaseLines(p.x, p.y, same) != creaseLines(p.x, p.y, Q);
    }
    EXPECT_TRUE(any);
    EXPECT_TRUE(differs) << "seed offset has no effect";
}

// The smooth maximum is never below the plain maximum, rises above it
// where creases overlap, and equals it where there is no crease at all.
TEST(ReliefTest, SmoothBlendNeverFallsBelowPlainMaximum) {
    SurfaceParams plain;
    plain.creaseGap = 0.0;
    plain.creaseSpacing = 25.0;
    plain.dblCrease = 0.5;
    SurfaceParams smooth = plain;
    // The blend step adds kk·h·(1 - h) with h clamped to 0..1, so it never falls below the larger
    // input. For res = Z = 0.4 and blendK 0.55: kk = 0.22, h = 0.5, and the result is 0.4 + 0.22 ·
    // 0.25 = 0.455.
    smooth.blendK = 0.55;

    bool rose = false;
    for (const Pt& p : randomPoints(6000, 1500, 80, 6)) {
        const double a = creaseLines(p.x, p.y, plain), b = creaseLines(p.x, p.y, smooth);
        // The 1e-12 slack allows for rounding in the blend.
        ASSERT_GE(b, a - 1e-12);
        // A plain value of 0 means no crease reached the point. The smaller input is then 0, so kk
        // is 0 and the plain maximum is used.
        if (a == 0.0) {
            ASSERT_EQ(b, 0.0);
        }
        // Rising more than 1e-6 shows the blend actually acted at some overlap.
        rose = rose || b > a + 1e-6;
    }
    EXPECT_TRUE(rose);
}

// ---------------------------------------------------------------------------
// Wrap periodicity

struct Layer {
    // Label used in failure messages.
    const char* name;
    // enable sets just the settings that make one layer draw; everything else keeps its default.
    void (*enable)(SurfaceParams&);
};

// Each entry switches on one layer with non-default shape settings, so the wrap is tested with
// sizes not aligned to the wrap length.
const Layer kLayers[] = {
    {"crease",
     [](SurfaceParams& P) {
         P.creaseAmp = 1.0;
         P.creaseGap = 0.3;
         P.sizeVar = 0.5;
         P.ridgeMix = 0.6;
         P.dblCrease = 0.5;
         P.blendK = 0.55;
     }},
    {"crease2",
     [](SurfaceParams& P) {
         P.crease2Amp = 1.0;
         P.crease2Gap = 0.2;
         P.crease2Spacing = 37.0;
     }},
    {"weave", [](SurfaceParams& P) { P.weaveAmp = 1.0; }},
    {"emboss",
     [](SurfaceParams& P) {
         P.weaveAmp = 1.0;
         P.embossAmp = 1.0;
     }},
    {"bubbles",
     [](SurfaceParams& P) {
         P.bubbleAmp = 1.0;
         P.bubbleDensity = 0.6;
         P.bubbleCell = 23.0;
     }},
    {"undulation",
     [](SurfaceParams& P) {
         P.undulAmp = 1.0;
         P.undulScale = 123.0;
     }},
    {"grain",
     [](SurfaceParams& P) {
         P.grainAmp = 1.0;
         P.grainScale = 1.7;
     }},
};

// Every layer repeats after the wrap length, on both sides of x = 0.
TEST(ReliefTest, EveryLayerRepeatsAfterTheWrapLength) {
    const auto pts = randomPoints(4000, 3000, 150, 7);
    for (const Layer& layer : kLayers) {
        // The wrap lengths are not multiples of any layer's spacing or cell. In the reference,
        // fitPeriod maps the wrap and size to a cell and an integer period, and column indices are
        // reduced modulo that period.
        for (double W : {1000.0, 733.7, 300.1}) {
            SurfaceParams P;
            layer.enable(P);
            P.seed = 12345u;
            P.wrap = W;
            double peak = 0.0;
            for (const Pt& p : pts) {
                const double h = surfaceHeight(p.x, p.y, P);
                // The surface is checked one wrap to the right and two to the left, so both
                // directions and negative x take the same path.
                ASSERT_NEAR(surfaceHeight(p.x + W, p.y, P), h, 1e-7)
                    << layer.name << " wrap " << W << " at " << p.x << "," << p.y;
                ASSERT_NEAR(surfaceHeight(p.x - 2.0 * W, p.y, P), h, 1e-7)
                    << layer.name << " wrap " << W << " at " << p.x << "," << p.y;
                peak = std::max(peak, std::abs(h));
            }
            // A layer that drew nothing would pass the repeat checks trivially, so it must reach
            // 0.05 somewhere.
            EXPECT_GT(peak, 0.05) << layer.name << " wrap " << W;
        }
    }
}

// Without a wrap (0, or at most 1e-6) nothing snaps and nothing repeats.
TEST(ReliefTest, NoWrapNoRepeat) {
    const auto pts = randomPoints(500, 3000, 150, 8);
    for (const Layer& layer : kLayers) {
        // Wraps of 0 and 1e-6 both count as no wrap.
        for (double W : {0.0, 1e-6}) {
            SurfaceParams P;
            layer.enable(P);
            P.wrap = W;
            double diff = 0.0;
            for (const Pt& p : pts)
                diff = std::max(diff, std::abs(surfaceHeight(p.x + 1000.0, p.y, P) -
                                               surfaceHeight(p.x, p.y, P)));
            EXPECT_GT(diff, 1e-3) << layer.name << " wrap " << W;
        }
    }
}

// ---------------------------------------------------------------------------
// Weave and emboss

// In even dot columns the cell's middle lies inside the dot whenever the cell
// has one, so the emboss shows there in about 94% of the cells and adds
// exactly nothing in the others.
TEST(ReliefTest, AboutNinetyFourPercentOfEmbossCellsCarryADot) {
    SurfaceParams plain;
    plain.weaveAmp = 1.0;
    plain.seed = 31u;
    SurfaceParams dots = plain;
    dots.embossAmp = 1.0;
    // These are the default emboss cell sizes, 30 by 15.
    const double ew = dots.embossW, eh = dots.embossH;

    int cells = 0, withDot = 0;
    // Only even dot columns are sampled, 60 columns by 80 rows, giving 4800 cells.
    for (int cx = -60; cx < 60; cx += 2)
        for (int cy = -40; cy < 40; ++cy) {
            // The sample point is the middle of each emboss cell.
            const double x = (cx + 0.5) * ew, y = (cy + 0.5) * eh;
            // Subtracting the plain weave isolates the emboss, which must never lower the surface.
            const double extra = weaveField(x, y, dots) - weaveField(x, y, plain);
            ASSERT_GE(extra, 0.0);
            ++cells;
            if (extra > 0.0)
                ++withDot;
        }
    const double share = static_cast<double>(withDot) / cells;
    // With 4800 cells, the share must fall between 0.92 and 0.96.
    EXPECT_GT(share, 0.92);
    EXPECT_LT(share, 0.96);
}

// The weave stays within its weight times thread + knot + noise + dot bounds.
TEST(ReliefTest, WeaveStaysWithinItsBounds) {
    for (double emboss : {0.0, 0.96}) {
        SurfaceParams P;
        P.weaveAmp = 0.5;
        P.embossAmp = emboss;
        // The bound is 0.5 · (0.704 + 0.348 + 0.16 + 0.1 + emboss) plus slack. That is 0.656
        // without emboss and 1.136 with emboss 0.96.
        const double bound = 0.5 * (0.55 * 1.28 + 0.58 * 0.6 + 0.16 + 0.1 + emboss) + 1e-12;
        double lo = 0.0, hi = 0.0;
        for (const Pt& p : randomPoints(20000, 3000, 300, 9)) {
            const double v = weaveField(p.x, p.y, P);
            ASSERT_LE(std::abs(v), bound);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_LT(lo, 0.0);  // the fibre noise dips below the row borders
        // The weave must also reach well above 0.3, so the bound is not met by a field that is
        // nearly flat.
        EXPECT_GT(hi, 0.5 * 0.6);
    }
}

// ---------------------------------------------------------------------------
// Bubbles

// Density decides presence; where a bubble sits its dome reaches 1 at the
// centre. The field stays in 0..1 with overlapping neighbours.
TEST(ReliefTest, BubbleDensityAndDome) {
    struct Case {
        double density;
        bool any;
    };
    // Densities of 0 or below give no bubbles; 1 and above fill every cell.
    const Case cases[] = {{0.0, false}, {-1.0, false}, {0.35, true}, {1.0, true}, {2.0, true}};
    for (const Case& c : cases) {
        SurfaceParams P;
        P.bubbleDensity = c.density;
        P.bubbleCell = 10.0;
        P.seed = 5u;
        double peak = 0.0;
        int covered = 0, total = 0;
        // A 0.25 grid over 400 by 40 gives 256000 samples, fine enough to land near dome centres
        // with cell 10.
        for (double x = -200.0; x < 200.0; x += 0.25)
            for (double y = -20.0; y < 20.0; y += 0.25) {
                const double b = bubbleField(x, y, P);
                ASSERT_GE(b, 0.0);
                ASSERT_LE(b, 1.0);
                peak = std::max(peak, b);
                covered += b > 0.0;
                ++total;
            }
        if (c.any) {
            // The dome (1 - q)^2 is 1 only at its centre, so a peak above 0.98 means a sample fell
            // close to one.
            EXPECT_GT(peak, 0.98) << "density " << c.density;
        } else {
            EXPECT_EQ(peak, 0.0) << "density " << c.density;
        }
        // At density 1 or more every cell holds a bubble, so domes must cover more than an eighth
        // of the samples.
        if (c.density >= 1.0) {
            EXPECT_GT(covered, total / 8) << "density " << c.density;
        }
    }
}

// Centre, radius and semi-axes all scale with the cell: the field at (kx, ky)
// with cell kC equals the field at (x, y) with cell C.
TEST(ReliefTest, BubblesScaleWithTheCell) {
    SurfaceParams P;
    P.bubbleDensity = 0.8;
    P.bubbleCell = 10.0;
    P.seed = 17u;
    const auto pts = randomPoints(20000, 300, 300, 10);
    for (double k : {1e-4, 0.37, 3.0, 250.0}) {
        SurfaceParams Q = P;
        Q.bubbleCell = P.bubbleCell * k;
        double peak = 0.0;
        for (const Pt& p : pts) {
            const double b = bubbleField(p.x, p.y, P);
            // Every length in the field is proportional to C: centres, radius, semi-axes and the
            // cell index floor(x/C). Scaling x, y and C by k therefore leaves q unchanged, up to
            // rounding.
            ASSERT_NEAR(bubbleField(p.x * k, p.y * k, Q), b, 1e-9) << "scale " << k;
            peak = std::max(peak, b);
        }
        EXPECT_GT(peak, 0.9);
    }
}

// ---------------------------------------------------------------------------
// Ranges and determinism

// Every field stays finite and within its range for random settings that
// include zero scales, negative amounts and out-of-range probabilities.
TEST(ReliefTest, FieldsStayInRangeUnderDegenerateSettings) {
    Rng rng(20240611u);
    Uniform ux(-1e5, 1e5), uy(-2000.0, 2000.0);
    for (int i = 0; i < 100000; ++i) {
        // randomSurfaceParams may give zero scales, negative amounts and out-of-range
        // probabilities.
        const SurfaceParams P = randomSurfaceParams(rng);
        const double x = ux(rng), y = uy(rng);

        const double crease = creaseLines(x, y, P);
        ASSERT_TRUE(std::isfinite(crease) && crease >= 0.0)
            << "creaseLines " << crease << " case " << i;

        const double bubble = bubbleField(x, y, P);
        ASSERT_TRUE(bubble >= 0.0 && bubble <= 1.0) << "bubbleField " << bubble << " case " << i;

        const double weave = weaveField(x, y, P);
        // 0.26 is the 0.16 + 0.1 noise terms of the bound above. The absolute weight covers
        // negative weights, and a negative emboss adds nothing.
        const double bound =
            std::abs(P.weaveAmp) * (0.55 * 1.28 + 0.58 * 0.6 + 0.26 + std::max(P.embossAmp, 0.0)) +
            1e-12;
        ASSERT_TRUE(std::isfinite(weave) && std::abs(weave) <= bound)
            << "weaveField " << weave << " case " << i;

        ASSERT_TRUE(std::isfinite(surfaceHeight(x, y, P))) << "surfaceHeight case " << i;
    }
}

// The three-point stencil gives bit for bit the heights of three single
// calls, also where the points straddle a crease column border.
TEST(ReliefTest, StencilEqualsSingleEvaluations) {
    Rng rng(424242u);
    Uniform ux(-1e4, 1e4), uy(-300.0, 300.0);
    for (int i = 0; i < 30000; ++i) {
        SurfaceParams P = randomSurfaceParams(rng);
        // Odd cases force both crease layers on with long creases, so most points are in reach of
        // several creases.
        if (i % 2) {  // dense, long creases so that most points see several
            P.creaseAmp = P.crease2Amp = 1.0;
            P.creaseGap = 0.2;
            P.creaseLen = 40.0 + std::abs(P.creaseLen);
        }
        double x = ux(rng);
        // Two thirds of the cases keep y within ±30, near the crease anchors.
        const double y = i % 3 ? 0.1 * uy(rng) : uy(rng);
        // Every fourth case moves x to 0.3 before a column border. x + 0.75 then falls in the next
        // column; for C = 10 and x = 37, x becomes 29.7 and x + 0.75 = 30.45.
        if (i % 4 == 0) {  // just before a column border of the first layer
            // The same 0.001 floor as the reference keeps the division finite when the spacing is
            // 0 or negative.
            const double C = std::max(P.creaseSpacing, 0.001);
            x = std::floor(x / C) * C - 0.3;
        }
        double h[3];
        // h[0] is at (x, y), h[1] at (x + 0.75, y) and h[2] at (x, y + 0.75). Each must equal the
        // single call exactly.
        surfaceHeightStencil(x, y, 0.75, P, h);
        ASSERT_EQ(h[0], surfaceHeight(x, y, P)) << "case " << i;
        ASSERT_EQ(h[1], surfaceHeight(x + 0.75, y, P)) << "case " << i;
        ASSERT_EQ(h[2], surfaceHeight(x, y + 0.75, P)) << "case " << i;
    }
}

// ---------------------------------------------------------------------------
// Reference fields: plain step-by-step evaluations that visit every crease of
// every column and every one of the nine bubble cells, with no shortcut.

int64_t wrappedIndex(int64_t i, int32_t n) {
    // For n > 0 this gives a non-negative remainder; for i = -3 and n = 5, -3 % 5 = -3, then (-3 +
    // 5) % 5 = 2. For n ≤ 0 the index is left as it is.
    return n > 0 ? ((i % n) + n) % n : i;
}

double ridgeOf(double z, double gamma) {
    // The profile is (1 - z²)^gamma inside |z| < 1 and 0 outside. For example, z = 0.5 with gamma
    // 1 gives 0.75.
    return 1.0 - z * z > 0.0 ? pm::pow(1.0 - z * z, gamma) : 0.0;
}

double referenceCreaseLines(double x, double y, const SurfaceParams& P) {
    // pc is the share of columns that carry a main crease; at 0 or below, no column has one.
    const double pc = 1.0 - P.creaseGap;
    if (pc <= 0.0)
        return 0.0;
    // The spacing is floored at 0.001, then fitted to the wrap. col.period is used below to reduce
    // column indices.
    const PeriodFit col = fitPeriod(P.wrap, std::max(P.creaseSpacing, 0.001));
    const double C = col.cell;
    const double Lc = std::max(P.creaseLen, 0.001);
    // e is how many extra columns on each side a crease can reach, capped at 8. For length 100 and
    // cell 90, 100 / 0.35 / 90 ≈ 3.17 gives 3, so columns c0 - 5 .. c0 + 5 are visited.
    const int64_t e = static_cast<int64_t>(std::min(8.0, std::trunc(Lc / 0.35 / C)));
    const int64_t c0 = static_cast<int64_t>(std::floor(x / C));
    // This is the base half-width; with the defaults (sharp 0.75, length 100) it is (0.085 -
    // 0.03375) · 100 = 5.125.
    const double w0 = (0.085 - 0.045 * P.sharp) * Lc;
    const double gamma = 0.75 + 1.1 * P.sharp;
    const double sw = std::max(P.swell, 0.1);
    const double mu = 0.18 + 0.77 * P.evenness;
    // For crease k (0 main, 1 and 2 branches): tau is the chance that branch k exists, alpha
    // scales the main angle, and beta scales the half-length.
    const double tau[3] = {0.0, 0.55, 0.3}, alpha[3] = {1.0, 0.55, -0.42},
                 beta[3] = {1.0, 0.55, 0.38};

    double res = 0.0;
    for (int64_t c = c0 - e - 2; c <= c0 + e + 2; ++c) {
        // Only the hash uses the wrapped index, while the anchor uses the raw c. Columns one
        // period apart therefore get the same crease, shifted by whole periods.
        const uint32_t cw = static_cast<uint32_t>(wrappedIndex(c, col.period));
        const uint32_t sigma = P.seed + 7919u * (cw + 8192u);
        const uint32_t A = sigma * kHashMul;
        // The negated ≤ also rejects a NaN draw.
        if (!(hashUnit(A) <= pc))
            continue;
        // th0 has magnitude 0.7 + 0.87 · draw, and a second draw picks its sign.
        double th0 = 0.7 + 0.87 * hashUnit(A ^ 41u);
        if (hashUnit(A ^ 53u) < 0.5)
            th0 = -th0;
        const double ax = (static_cast<double>(c) + hashUnit(A ^ 13u)) * C;
        const double ay = (hashUnit(A ^ 29u) - 0.5) * Lc;
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t sk = sigma + 104729u * k;
            const uint32_t B = sk * kHashMul;
            // Branches exist only with probability tau[k]; the main crease always does.
            if (k >= 1 && !(hashUnit(B ^ 7u) <= tau[k]))
                continue;
            double th = th0;
            if (k >= 1) {
                th = alpha[k] * th0;
                // A branch angle is kept at least 0.55 in magnitude, keeping its sign.
                if (std::abs(th) < 0.55)
                    th = th < 0.0 ? -0.55 : 0.55;
            }
            double ox = ax, oy = ay;
            if (k >= 1) {
                // The branch starts at delta along the main crease's direction, from -0.33·Lc to
                // 0.77·Lc for draws from 0 to 1.
                const double delta = (hashUnit(B ^ 97u) - 0.3) * 1.1 * Lc;
                ox = ax + delta * pm::cos(th0);
                oy = ay + delta * pm::sin(th0);
            }
            const double dx = x - ox, dy = y - oy;
            const double a = dx * pm::cos(th) + dy * pm::sin(th);
            const double b = dy * pm::cos(th) - dx * pm::sin(th);
            // Branches extend only forward (a ≥ 0) from their start.
            if (k >= 1 && a < 0.0)
                continue;
            // H is the half-length. The floor of 0.35 on |sin th| keeps it finite for angles near
            // 0.
            double H =
                Lc / std::max(std::abs(pm::sin(th)), 0.35) * (0.45 + 0.55 * hashUnit(B ^ 67u));
            if (k >= 1)
                H = H * beta[k];
            if (std::abs(a) > H)
                continue;
            const double r = hashUnit(B ^ 83u);
            double w = w0, s = 0.55 + 0.45 * r;
            if (P.sizeVar > 0.0) {
                // sizeVar spreads widths by r³; the width never drops below 0.4 · w0.
                w = std::max(0.4 * w0, w0 * (1.0 + P.sizeVar * (2.4 * (r * r * r) - 0.42)));
                s = 0.26 + 1.45 * (r * r * r);
            }
            // A crease of no width (never produced by the effect, whose
            // sharpness stays below 0.92) has no envelope.
            if (!(sw * w > 0.0))
                continue;
            // bw is the lateral offset, bent by two noise octaves along the crease and scaled by
            // wander and width.
            const double bw = b + P.wander * w *
                                      (2.6 * valueNoise1(a / (0.75 * Lc), sk + 3181u, 0) +
                                       0.9 * valueNoise1(a / (0.22 * Lc), sk + 6673u, 0));
            // F fades out over the last 30% of the half-length; branches also fade in over their
            // first 35%.
            double F = 1.0 - smoothstep(0.7 * H, H, std::abs(a));
            if (k >= 1)
                F = F * smoothstep(0.0, 0.35 * H, a);
            // E falls linearly to 0 at swell · w from the centre line and is then squared; points
            // beyond it contribute nothing.
            double E = 1.0 - std::abs(bw) / (sw * w);
            if (E <= 0.0)
                continue;
            E = E * E;
            const double rho = bw / std::max(w, 1e-6);
            double R = ridgeOf(rho, gamma);
            if (P.dblCrease > 0.0) {
                const double g = 0.5 * valueNoise1(a / (0.34 * Lc), sk + 4099u, 0) + 0.5;
                const double d = (0.55 + 0.9 * g) * P.dblSep;
                // The double crease uses two ridges offset by ±d and narrowed by (d + 1). R moves
                // toward the higher of them by the dblCrease fraction.
                const double D2 = std::max(ridgeOf((rho + d) * (d + 1.0), gamma),
                                           ridgeOf((rho - d) * (d + 1.0), gamma));
                R = R + P.dblCrease * (D2 - R);
            }
            double m = P.ridgeMix;
            if (P.ridgeMix > 0.0) {
                const double g2 = 0.5 * valueNoise1(a / (0.3 * Lc), sk + 5717u, 0) + 0.5;
                // The ridge mix varies with noise along the crease and is capped at 1.
                m = std::min(1.0, (0.25 + 1.15 * g2) * P.ridgeMix);
            }
            const double g3 = 0.5 * valueNoise1(a / (0.38 * Lc), sk + 9311u, 0) + 0.5;
            const double v = mu + (1.0 - mu) * g3;
            // The crease value is the fade times the blend of envelope and ridge, times the
            // strength s and the evenness factor v.
            const double Z = F * (E * (1.0 - m) + m * R) * s * v;
            if (P.blendK > 0.0) {
                // This is the smooth maximum that the blend test checks. Below kk = 1e-9 it falls
                // back to the plain maximum, so a point with no crease stays at exactly 0.
                const double kk = std::min(res, Z) * P.blendK;
                if (kk > 1e-9) {
                    const double hh = std::clamp(0.5 + 0.5 * (Z - res) / kk, 0.0, 1.0);
                    res = res + hh * (Z - res) + kk * hh * (1.0 - hh);
                } else {
                    res = std::max(res, Z);
                }
            } else {
                res = std::max(res, Z);
            }
        }
    }
    return res;
}

double referenceBubbleField(double x, double y, const SurfaceParams& P) {
    const PeriodFit cell = fitPeriod(P.wrap, std::max(P.bubbleCell, 0.001));
    const double C = cell.cell;
    // Cell indices come from the fitted cell size, so they follow the wrap the same way the
    // columns do.
    const int64_t ix0 = static_cast<int64_t>(std::floor(x / C)),
                  iy0 = static_cast<int64_t>(std::floor(y / C));
    const uint32_t S = P.seed * kHashMul, Sb = (P.seed + 7717u) * kHashMul;
    double res = 0.0;
    // The 3 × 3 block of cells around the point's cell is visited.
    for (int64_t j = iy0 - 1; j <= iy0 + 1; ++j)
        for (int64_t i = ix0 - 1; i <= ix0 + 1; ++i) {
            const uint32_t iw = static_cast<uint32_t>(wrappedIndex(i, cell.period));
            // Only i is reduced by the period, because the wrap applies along x alone.
            const uint32_t o = (static_cast<uint32_t>(j) * 19349663u) ^ (iw * 73856093u);
            // The separately seeded Sb draw decides presence, so the shape draws below do not
            // depend on density.
            if (!(hashUnit(Sb ^ o) <= P.bubbleDensity))
                continue;
            // u(t) is the bubble's t-th hash draw.
            auto u = [&](uint32_t t) { return hashUnit(S ^ (o + t)); };
            const double mx = (static_cast<double>(i) + u(11)) * C,
                         my = (static_cast<double>(j) + u(23)) * C;
            // For draws from 0 to 1 the radius runs from 0.06·C to 0.68·C, with small radii more
            // likely through the cube.
            const double r = (0.06 + 0.62 * (u(37) * u(37) * u(37))) * C;
            const double phi = 3.14159265358979 * u(53);
            const double dx = x - mx, dy = y - my;
            // p is along the angle phi and divided by a stretched semi-axis r · (0.55 + 1.1u); s
            // is across and divided by r.
            const double p = (dx * pm::cos(phi) + dy * pm::sin(phi)) / (r * (0.55 + 1.1 * u(67)));
            const double s = (dy * pm::cos(phi) - dx * pm::sin(phi)) / r;
            const double q = p * p + s * s;
            // The dome (1 - q)^2 gives 1 at the centre and 0.25 at q = 0.5. Overlapping bubbles
            // take the maximum, so the field stays in 0..1.
            if (q < 1.0)
                res = std::max(res, (1.0 - q) * (1.0 - q));
        }
    return res;
}

// Settings scaled to one of several regimes: tiny, ordinary and huge crease
// and bubble sizes, with and without a wrap (including a wrap of one cell).
SurfaceParams regimeParams(Rng& rng, int regime) {
    SurfaceParams P = randomSurfaceParams(rng);
    Uniform unit(0.0, 1.0);
    // 1.0 appears twice, so two of the six regimes use ordinary sizes.
    const double scale[] = {1e-3, 0.05, 1.0, 1.0, 40.0, 2000.0};
    const double k = scale[regime % 6];
    // Half the cases put a crease in every column.
    P.creaseGap = unit(rng) < 0.5 ? 0.0 : unit(rng);
    P.creaseSpacing = k * (0.001 + 120.0 * unit(rng));
    P.creaseLen = k * (0.001 + 200.0 * unit(rng));
    P.bubbleCell = k * (0.001 + 60.0 * unit(rng));
    // Half the cases put a bubble in every cell.
    P.bubbleDensity = unit(rng) < 0.5 ? 1.0 : unit(rng);
    switch (rng.u32() % 4) {
        case 0:
            P.wrap = 0.0;
            break;
        case 1:
            P.wrap = k * (1.0 + 3000.0 * unit(rng));
            break;
        case 2:
            // A wrap of 0.7 spacing is shorter than one column.
            P.wrap = 0.7 * P.creaseSpacing;
            break;
        default:
            // Wraps up to 1e9·k are far longer than the sampled x range.
            P.wrap = k * 1e9 * unit(rng);
            break;
    }
    return P;
}

// The fields skip creases and bubbles that cannot reach the point; that
// changes nothing: they equal the reference evaluations bit for bit, also
// at points far from the origin and for tiny and huge feature sizes.
TEST(ReliefTest, ShortcutsMatchTheFullEvaluation) {
    Rng rng(777u);
    Uniform sym(-1.0, 1.0);
    int creaseHits = 0, bubbleHits = 0;
    for (int i = 0; i < 200000; ++i) {
        const int regime = i % 6;
        const SurfaceParams P = regimeParams(rng, regime);
        // The reach is 10 to 10^6, log-spread, so points fall both near and far from the origin.
        const double reachX = std::pow(10.0, 1.0 + 5.0 * std::abs(sym(rng)));
        // Capping x at 4e8 times the smaller feature size keeps the cell index within 4e8.
        const double scaleX = std::min(reachX, 4e8 * std::min(P.creaseSpacing, P.bubbleCell));
        const double x = scaleX * sym(rng);
        // y is drawn within ±1.5 times the crease length or the bubble cell, where features can be
        // hit.
        const double y = (std::abs(sym(rng)) < 0.5 ? std::max(P.creaseLen, 0.001) : P.bubbleCell) *
                         1.5 * sym(rng);

        const double crease = creaseLines(x, y, P);
        // Equality is exact, so the shortcut must not change a single bit.
        ASSERT_EQ(crease, referenceCreaseLines(x, y, P)) << "case " << i << " at " << x << "," << y;
        creaseHits += crease > 0.0;
        const double bubble = bubbleField(x, y, P);
        ASSERT_EQ(bubble, referenceBubbleField(x, y, P)) << "case " << i << " at " << x << "," << y;
        bubbleHits += bubble > 0.0;
    }
    // Requiring over 20000 hits each keeps the comparisons from being mostly zeros.
    EXPECT_GT(creaseHits, 20000);
    EXPECT_GT(bubbleHits, 20000);
}

}  // namespace
}  // namespace gluvane_test
