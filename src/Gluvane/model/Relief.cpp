// Relief: creases, weave and emboss, bubbles, undulation and grain.
#include "Gluvane/model/Relief.h"

#include "Gluvane/model/Noise.h"
#include "Gluvane/model/util/Constants.h"
#include "Gluvane/model/util/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace gluvane {

namespace {

// A bubble's direction spans 3.14159265358979 radians, a shade under kPi
constexpr double kBubbleTurn = 3.14159265358979;

// Salted keys written out as offsets to seedKey(seed); the crease noise keys
// also carry the column offset 7919 * 8192 * kHashMul
constexpr uint32_t kColumnOffset = 7919u * 8192u * kHashMul;
static_assert(kColumnOffset == 0xca36e000u, "crease column key offset");
static_assert(104729u * kHashMul == 0x14e37411u, "crease branch key step");
static_assert(kColumnOffset + 3181u * kHashMul == 0xc18a5fc5u, "wander noise key");
static_assert(kColumnOffset + 6673u * kHashMul == 0xee42bf49u, "wander noise key");
static_assert(kColumnOffset + 4099u * kHashMul == 0x1c78dd2bu, "double crease noise key");
static_assert(kColumnOffset + 5717u * kHashMul == 0x1718306du, "ridge mix noise key");
static_assert(kColumnOffset + 9311u * kHashMul == 0x4deb0fa7u, "evenness noise key");
static_assert(6101u * kHashMul == 0xa017e5edu && 8291u * kHashMul == 0x1eab328bu, "weave keys");
static_assert(3623u * kHashMul == 0x231ba92fu && 7717u * kHashMul == 0x5e4845bdu,
              "dot and bubble keys");

// floor(v) as a cell index; widened so that neighbour loops cannot overflow.
inline int64_t cellOf(double v) {
    return cellIndex(std::floor(v));
}

// A cell index as its 32-bit key pattern.
inline uint32_t key32(int64_t i) {
    return static_cast<uint32_t>(i);
}

// (1 - z^2)^gamma inside the unit interval, else 0.
inline double ridgeProfile(double z, double gamma) {
    double o = 1.0 - z * z;
    return o > 0.0 ? pm::pow(o, gamma) : 0.0;
}

// Branch table: presence threshold, angle factor and length factor; index 0
// is the main crease and neutral.
constexpr double kBranchTau[3] = {1.0, 0.55, 0.3};
constexpr double kBranchAlpha[3] = {1.0, 0.55, -0.42};
constexpr double kBranchBeta[3] = {1.0, 0.55, 0.38};

// Lower bounds of |sin| of the crease angles: the main crease's magnitude
// lies in 0.7..1.57, a branch's in 0.55..0.87 (sin(0.7) = 0.64422, sin(0.55) = 0.52269).
constexpr double kMinSin[3] = {0.6442, 0.5226, 0.5226};

}  // namespace

// ---------------------------------------------------------------------------
// Creases

namespace {

// Settings of one crease layer shared by every crease and point of a call.
struct CreaseLayer {
    double pc;     // presence probability
    double C;      // column width (snapped)
    int32_t n;     // column period, 0 = none
    double Lc;     // length scale
    int64_t e;     // reach in columns
    double w0;     // base width
    double gamma;  // ridge profile exponent
    double sw;     // envelope factor
    double mu;     // evenness floor
};

// Everything about one crease that does not depend on the point.
struct Crease {
    uint32_t sk;  // crease seed
    bool branch;
    double ox, oy;    // origin
    double ct, st;    // direction
    double H;         // half-length
    double w, s;      // width and strength
    double ew;        // envelope half-width
    double ww;        // wander reach factor
    double envReach;  // largest |b| that can lie inside the envelope
};

// Value Z of one crease at (x, y); false where the crease gives nothing.
bool creaseValue(const Crease& k, const CreaseLayer& L, const SurfaceParams& P, double x, double y,
                 double& Z) {
    // Crease frame; a branch runs forward only
    const double dx = x - k.ox, dy = y - k.oy;
    const double a = dx * k.ct + dy * k.st;
    const double b = dy * k.ct - dx * k.st;
    if (k.branch && a < 0.0)
        return false;
    if (std::abs(a) > k.H)
        return false;
    if (std::abs(b) > k.envReach)
        return false;

    // Wander
    const double bw = b + k.ww * (2.6 * valueNoise1(a / (0.75 * L.Lc), k.sk + 3181u, 0) +
                                  0.9 * valueNoise1(a / (0.22 * L.Lc), k.sk + 6673u, 0));

    // End fade; a branch also fades in from its origin
    double F = 1.0 - smoothstep(0.7 * k.H, k.H, std::abs(a));
    if (k.branch)
        F = F * smoothstep(0.0, 0.35 * k.H, a);

    // Envelope
    double E = 1.0 - std::abs(bw) / k.ew;
    if (E <= 0.0)
        return false;
    E = E * E;

    // Ridge mix
    double m;
    if (P.ridgeMix > 0.0) {
        const double g2 = 0.5 * valueNoise1(a / (0.3 * L.Lc), k.sk + 5717u, 0) + 0.5;
        m = std::min(1.0, (0.25 + 1.15 * g2) * P.ridgeMix);
    } else {
        m = P.ridgeMix;
    }

    // Ridge profile, with the double crease; it only counts where m != 0
    double R = 0.0;
    if (m != 0.0) {
        const double rho = bw / std::max(k.w, 1e-6);
        R = ridgeProfile(rho, L.gamma);
        if (P.dblCrease > 0.0) {
            const double g = 0.5 * valueNoise1(a / (0.34 * L.Lc), k.sk + 4099u, 0) + 0.5;
            const double d = (0.55 + 0.9 * g) * P.dblSep;
            const double D2 = std::max(ridgeProfile((rho + d) * (d + 1.0), L.gamma),
                                       ridgeProfile((rho - d) * (d + 1.0), L.gamma));
            R = R + P.dblCrease * (D2 - R);
        }
    }

    // Evenness and crease value
    const double g3 = 0.5 * valueNoise1(a / (0.38 * L.Lc), k.sk + 9311u, 0) + 0.5;
    const double v = L.mu + (1.0 - L.mu) * g3;
    Z = F * (E * (1.0 - m) + m * R) * k.s * v;
    return true;
}

// Combine a crease value with the result so far: polynomial smooth maximum
// or plain maximum.
inline double combine(double res, double Z, double blendK) {
    if (blendK > 0.0) {
        const double kk = std::min(res, Z) * blendK;
        if (kk > 1e-9) {
            const double hh = std::clamp(0.5 + 0.5 * (Z - res) / kk, 0.0, 1.0);
            return res + hh * (Z - res) + kk * hh * (1.0 - hh);
        }
    }
    return std::max(res, Z);
}

// Crease field of one layer at N points at once. The columns, keys, angles
// and trigonometry are shared; each point visits exactly its own columns in
// increasing order, so every result equals a single-point evaluation.
template <int N>
void creaseLinesN(const double (&x)[N], const double (&y)[N], const SurfaceParams& P,
                  double (&res)[N]) {
    for (int i = 0; i < N; ++i)
        res[i] = 0.0;

    // Presence probability
    CreaseLayer L;
    L.pc = 1.0 - P.creaseGap;
    if (L.pc <= 0.0)
        return;

    // Column width (snapped), length scale and reach in columns
    const PeriodFit col = fitPeriod(P.wrap, std::max(P.creaseSpacing, 0.001));
    L.C = col.cell;
    L.n = col.period;
    L.Lc = std::max(P.creaseLen, 0.001);
    const double reachCols = L.Lc / 0.35 / L.C;
    L.e = reachCols >= 8.0 ? 8 : (reachCols > 0.0 ? static_cast<int64_t>(reachCols) : 0);

    // Per-call constants
    L.w0 = (0.085 - 0.045 * P.sharp) * L.Lc;
    L.gamma = 0.75 + 1.1 * P.sharp;
    L.sw = std::max(P.swell, 0.1);
    L.mu = 0.18 + 0.77 * P.evenness;

    // Each point's own columns c0 - e - 2 .. c0 + e + 2
    int64_t lo[N], hi[N];
    int64_t cLo = INT64_MAX, cHi = INT64_MIN;
    for (int i = 0; i < N; ++i) {
        const int64_t c0 = cellOf(x[i] / L.C);
        lo[i] = c0 - L.e - 2;
        hi[i] = c0 + L.e + 2;
        cLo = std::min(cLo, lo[i]);
        cHi = std::max(cHi, hi[i]);
    }

    for (int64_t c = cLo; c <= cHi; ++c) {
        // Column key and presence
        const int64_t cw = wrapCell(c, L.n);
        const uint32_t sigma = P.seed + 7919u * (key32(cw) + 8192u);
        const uint32_t A = seedKey(sigma);
        if (!(hashUnit(A) <= L.pc))
            continue;

        // Main angle and anchor
        double th0 = 0.7 + 0.87 * hashUnit(A ^ 41u);
        if (hashUnit(A ^ 53u) < 0.5)
            th0 = -th0;
        const double ax = (static_cast<double>(c) + hashUnit(A ^ 13u)) * L.C;
        const double ay = (hashUnit(A ^ 29u) - 0.5) * L.Lc;
        double anchorDist2[N];
        for (int i = 0; i < N; ++i) {
            const double adx = x[i] - ax, ady = y[i] - ay;
            anchorDist2[i] = adx * adx + ady * ady;
        }
        double cos0 = 0.0, sin0 = 0.0;
        bool haveTrig = false;

        for (uint32_t kIdx = 0; kIdx < 3; ++kIdx) {
            Crease k;
            k.sk = sigma + 104729u * kIdx;
            k.branch = kIdx >= 1;
            const uint32_t Bk = seedKey(k.sk);

            // Branch presence
            if (k.branch && !(hashUnit(Bk ^ 7u) <= kBranchTau[kIdx]))
                continue;

            // Width and strength
            const double lenF = 0.45 + 0.55 * hashUnit(Bk ^ 67u);
            const double r = hashUnit(Bk ^ 83u);
            if (P.sizeVar > 0.0) {
                const double r3 = r * r * r;
                k.w = std::max(0.4 * L.w0, L.w0 * (1.0 + P.sizeVar * (2.4 * r3 - 0.42)));
                k.s = 0.26 + 1.45 * r3;
            } else {
                k.w = L.w0;
                k.s = 0.55 + 0.45 * r;
            }

            // A crease of no width has no envelope. The wander moves the line
            // by at most 3.5 |wander w|, so nothing reaches beyond envReach
            // across the crease.
            k.ew = L.sw * k.w;
            if (!(k.ew > 0.0))
                continue;
            k.ww = P.wander * k.w;
            k.envReach = (k.ew + 3.5 * std::abs(k.ww)) * (1.0 + 1e-9);

            // Reach from the anchor: the origin lies within |delta| of it and
            // the half-length is at most Lc / kMinSin (the slant is bounded)
            const double delta = k.branch ? (hashUnit(Bk ^ 97u) - 0.3) * 1.1 * L.Lc : 0.0;
            const double Hmax = L.Lc / kMinSin[kIdx] * lenF * kBranchBeta[kIdx];
            const double reach = (Hmax + k.envReach + std::abs(delta)) * (1.0 + 1e-9);
            bool framed = false;

            for (int i = 0; i < N; ++i) {
                if (c < lo[i] || c > hi[i] || anchorDist2[i] > reach * reach)
                    continue;

                // Angle, origin on the main crease and half-length, once
                if (!framed) {
                    if (!haveTrig) {
                        cos0 = pm::cos(th0);
                        sin0 = pm::sin(th0);
                        haveTrig = true;
                    }
                    k.ox = ax;
                    k.oy = ay;
                    k.ct = cos0;
                    k.st = sin0;
                    if (k.branch) {
                        double th = kBranchAlpha[kIdx] * th0;
                        if (std::abs(th) < 0.55)
                            th = th < 0.0 ? -0.55 : 0.55;
                        k.ct = pm::cos(th);
                        k.st = pm::sin(th);
                        k.ox = ax + delta * cos0;
                        k.oy = ay + delta * sin0;
                    }
                    k.H = L.Lc / std::max(std::abs(k.st), 0.35) * lenF;
                    if (k.branch)
                        k.H *= kBranchBeta[kIdx];
                    framed = true;
                }

                double Z;
                if (creaseValue(k, L, P, x[i], y[i], Z))
                    res[i] = combine(res[i], Z, P.blendK);
            }
        }
    }
}

}  // namespace

double creaseLines(double x, double y, const SurfaceParams& P) {
    const double xs[1] = {x}, ys[1] = {y};
    double res[1];
    creaseLinesN<1>(xs, ys, P, res);
    return res[0];
}

// ---------------------------------------------------------------------------
// Weave and emboss

double weaveField(double x, double y, const SurfaceParams& P) {
    // Row height, cell length and noise frequencies along x (snapped)
    const double Rh = std::max(P.weaveRow, 0.2);
    const PeriodFit cell = fitPeriod(P.wrap, std::max(P.weaveCol, 0.2));
    const double Cl = cell.cell;
    const FreqFit f1 = fitPeriodFreq(P.wrap, 1.0 / (0.55 * Rh));
    const FreqFit f2 = fitPeriodFreq(P.wrap, 1.0 / (3.1 * Rh));

    // Row, row tone and across profile
    const int64_t j = cellOf(y / Rh);
    const double tr = 0.72 + 0.56 * hashUnit(saltedKey(P.seed, 6101u, key32(j)));
    const double lambda = 0.5 - 0.5 * pm::cos(kTwoPi * y / Rh);

    // Brick-offset cell
    const double E = x / Cl + ((j & 1) != 0 ? 0.5 : 0.0);
    const int64_t i = wrapCell(cellOf(E), cell.period);

    // Thread and knot
    double L = 0.55 * tr * lambda;
    const double kh = hashUnit(saltedKey(P.seed, 8291u, 131u * key32(i) + key32(j)));
    if (kh > 0.42)
        L = L + (kh - 0.42) * 0.6 * lambda * (0.5 - 0.5 * pm::cos(kTwoPi * E));

    // Fibre noise
    L = L + 0.16 * valueNoise2(f1.freq * x, y / (0.42 * Rh), P.seed + 4211u, f1.period) +
        0.1 * valueNoise2(f2.freq * x, y / (2.6 * Rh), P.seed + 9127u, f2.period);

    // Emboss dot of the point's own cell
    if (P.embossAmp > 0.0) {
        const PeriodFit ecell = fitPeriod(P.wrap, std::max(P.embossW, 1.0));
        const double ew = ecell.cell;
        const double eh = std::max(P.embossH, 1.0);
        const int64_t cx = cellOf(x / ew), cy = cellOf(y / eh);
        const int64_t ix = wrapCell(cx, ecell.period);
        const uint32_t id = 7919u * key32(ix) + key32(cy);
        if (hashUnit(saltedKey(P.seed, 3623u, id)) > 0.06) {
            const uint32_t S = seedKey(P.seed);
            const double o = (ix & 1) != 0 ? 0.5 : 0.0;
            const double mx =
                (static_cast<double>(cx) + 0.5 + 0.3 * (hashUnit(S ^ (id + 11u)) - 0.5)) * ew;
            const double my =
                (static_cast<double>(cy) + 0.5 + o + 0.3 * (hashUnit(S ^ (id + 29u)) - 0.5)) * eh;
            const double qx = (x - mx) / (0.27 * ew);
            const double qy = (y - my) / (0.37 * eh);
            const double q = qx * qx + qy * qy;
            if (q < 1.0)
                L = L + P.embossAmp * ((1.0 - q) * (1.0 - q));
        }
    }
    return P.weaveAmp * L;
}

// ---------------------------------------------------------------------------
// Bubbles

double bubbleField(double x, double y, const SurfaceParams& P) {
    // Square cell (snapped along x, used on both axes)
    const PeriodFit cell = fitPeriod(P.wrap, std::max(P.bubbleCell, 0.001));
    const double C = cell.cell;
    const int64_t ix0 = cellOf(x / C), iy0 = cellOf(y / C);
    const uint32_t S = seedKey(P.seed);
    const uint32_t Sb = seedKey(P.seed, 7717u);

    double res = 0.0;
    for (int64_t j = iy0 - 1; j <= iy0 + 1; ++j) {
        for (int64_t i = ix0 - 1; i <= ix0 + 1; ++i) {
            // Cell key and presence
            const int64_t iw = wrapCell(i, cell.period);
            const uint32_t o = (key32(j) * 19349663u) ^ (key32(iw) * 73856093u);
            if (!(hashUnit(Sb ^ o) <= P.bubbleDensity))
                continue;

            // Centre, radius and semi-axes
            const double mx = (static_cast<double>(i) + hashUnit(S ^ (o + 11u))) * C;
            const double my = (static_cast<double>(j) + hashUnit(S ^ (o + 23u))) * C;
            const double u37 = hashUnit(S ^ (o + 37u));
            const double r = (0.06 + 0.62 * (u37 * u37 * u37)) * C;
            const double along = r * (0.55 + 1.1 * hashUnit(S ^ (o + 67u)));

            // Points beyond the larger semi-axis lie outside the ellipse
            const double dx = x - mx, dy = y - my;
            const double reach = std::max(along, r);
            if (dx * dx + dy * dy > reach * reach * (1.0 + 1e-6))
                continue;

            // Elliptical dome
            const double phi = kBubbleTurn * hashUnit(S ^ (o + 53u));
            const double cp = pm::cos(phi), sp = pm::sin(phi);
            const double p = (dx * cp + dy * sp) / along;
            const double s = (dy * cp - dx * sp) / r;
            const double q = p * p + s * s;
            if (q < 1.0)
                res = std::max(res, (1.0 - q) * (1.0 - q));
        }
    }
    return res;
}

// ---------------------------------------------------------------------------
// Height

namespace {

// Heights at N points: the crease layers are evaluated for all points at
// once, the other layers point by point, summed in the same order.
template <int N>
void surfaceHeightN(const double (&x)[N], const double (&y)[N], const SurfaceParams& P,
                    double (&h)[N]) {
    for (int i = 0; i < N; ++i)
        h[i] = 0.0;

    // Crease layers; the second shares every setting but spacing, gap and seed
    double crease[N];
    if (P.creaseAmp > 0.0) {
        creaseLinesN<N>(x, y, P, crease);
        for (int i = 0; i < N; ++i)
            h[i] = h[i] + P.creaseAmp * crease[i];
    }
    if (P.crease2Amp > 0.0) {
        SurfaceParams Q = P;
        Q.creaseSpacing = P.crease2Spacing;
        Q.creaseGap = P.crease2Gap;
        Q.seed = P.seed + 55001u;
        creaseLinesN<N>(x, y, Q, crease);
        for (int i = 0; i < N; ++i)
            h[i] = h[i] + P.crease2Amp * crease[i];
    }

    // Weave and emboss, bubbles
    for (int i = 0; i < N; ++i) {
        if (P.weaveAmp > 0.0)
            h[i] = h[i] + weaveField(x[i], y[i], P);
        if (P.bubbleAmp > 0.0)
            h[i] = h[i] + P.bubbleAmp * bubbleField(x[i], y[i], P);
    }

    // Undulation
    if (P.undulAmp > 0.0) {
        const double S = std::max(P.undulScale, 0.001);
        const FreqFit f = fitPeriodFreq(P.wrap, 1.0 / S);
        for (int i = 0; i < N; ++i)
            h[i] =
                h[i] + P.undulAmp * valueNoise2(f.freq * x[i], y[i] / S, P.seed + 331u, f.period);
    }

    // Grain: two noises, the second 3.4 times coarser
    if (P.grainAmp > 0.0) {
        const double S = std::max(P.grainScale, 0.001);
        const double S2 = 3.4 * S;
        const FreqFit f1 = fitPeriodFreq(P.wrap, 1.0 / S);
        const FreqFit f2 = fitPeriodFreq(P.wrap, 1.0 / S2);
        for (int i = 0; i < N; ++i)
            h[i] = h[i] +
                   0.65 * P.grainAmp *
                       valueNoise2(f1.freq * x[i], y[i] / S, P.seed + 911u, f1.period) +
                   0.35 * P.grainAmp *
                       valueNoise2(f2.freq * x[i], y[i] / S2, P.seed + 2711u, f2.period);
    }
}

}  // namespace

double surfaceHeight(double x, double y, const SurfaceParams& P) {
    const double xs[1] = {x}, ys[1] = {y};
    double h[1];
    surfaceHeightN<1>(xs, ys, P, h);
    return h[0];
}

void surfaceHeightStencil(double x, double y, double step, const SurfaceParams& P, double h[3]) {
    const double xs[3] = {x, x + step, x}, ys[3] = {y, y, y + step};
    double out[3];
    surfaceHeightN<3>(xs, ys, P, out);
    for (int i = 0; i < 3; ++i)
        h[i] = out[i];
}

}  // namespace gluvane
