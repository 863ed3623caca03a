// Grime: dirt, scuff, specks, lint and smear, each snapped to the wrap length
// along x so that the surface meets itself where the artwork repeats.
#include "Gluvane/model/Grime.h"

#include "Gluvane/model/Noise.h"
#include "Gluvane/model/util/PortableMath.h"
#include "Gluvane/model/util/Vec2.h"

#include <algorithm>
#include <cmath>

namespace gluvane {

namespace {

// A lint hair's direction spans 6.28318530717959 radians, a shade over kTwoPi
constexpr double kDirectionSpan = 6.28318530717959;

// One cell of the scattered features: its random numbers and its centre.
struct FeatureCell {
    uint32_t key;  // (i' * 73856093) ^ (j * 19349663), i' wrapped
    uint32_t K;    // seedKey(seed)
    Vec2 centre;   // feature centre, from the unwrapped column

    // The cell's random number with salt s, in 0..1.
    double r(uint32_t s) const { return hashUnit((key + s) ^ K); }
};

// Visits the 3 x 3 cells of size C around (x, y) that hold a feature (r(0) <=
// density) and returns the largest value that `cellValue` gives for them.
// Columns wrap with `period` when it is above 0; rows never wrap.
template <typename CellValue>
double scatterMax(double x, double y, double C, int32_t period, double density, uint32_t seed,
                  CellValue cellValue) {
    int64_t ix = cellIndex(std::floor(x / C));
    int64_t iy = cellIndex(std::floor(y / C));
    uint32_t K = seedKey(seed);

    // Column parts of the keys, from the wrapped column index
    uint32_t columnKey[3];
    for (int64_t d = 0; d < 3; ++d) {
        columnKey[d] = static_cast<uint32_t>(wrapCell(ix - 1 + d, period)) * 73856093u;
    }

    double result = 0.0;
    for (int64_t j = iy - 1; j <= iy + 1; ++j) {
        uint32_t rowKey = static_cast<uint32_t>(j) * 19349663u;
        for (int64_t d = 0; d < 3; ++d) {
            FeatureCell cell;
            cell.key = columnKey[d] ^ rowKey;
            cell.K = K;
            if (!(cell.r(0) <= density))
                continue;
            cell.centre = {(static_cast<double>(ix - 1 + d) + cell.r(11)) * C,
                           (static_cast<double>(j) + cell.r(23)) * C};
            result = std::max(result, cellValue(cell, Vec2{x, y} - cell.centre));
        }
    }
    return result;
}

// Soft threshold that lets more of the noise o in -1..1 through as amount grows.
inline double grungeThreshold(double o, double amount) {
    double e0 = 1.0 - amount;
    double e1 = e0 + 0.18;
    return smoothstep(e0, e1, (o + 1.0) / 2.0);
}

}  // namespace

double grungeField(double x, double y, double scale, double amount, uint32_t seed, int32_t type,
                   double wrap) {
    if (!(amount > 0.0))
        return 0.0;
    double S = std::max(scale, 0.02);

    if (type == 1) {
        // Scuff: long ridged streaks along x, masked by a slow noise
        FreqFit f1 = fitPeriodFreq(wrap, 1.0 / (9.0 * S));
        FreqFit f2 = fitPeriodFreq(wrap, 1.0 / (2.2 * S));
        FreqFit f3 = fitPeriodFreq(wrap, 1.0 / (72.0 * S));
        double A = valueNoise2(x * f1.freq, y / (0.22 * S), seed, f1.period);
        double B = valueNoise2(x * f2.freq, y / (0.11 * S), seed + 1213u, f2.period);
        double a = 1.0 - std::abs(A);
        double b = 1.0 - std::abs(B);
        double b2 = b * b;
        double streak = 0.72 * (a * a * a) + 0.28 * (b2 * b2);
        double M = valueNoise2(x * f3.freq, y / (4.0 * S), seed + 8123u, f3.period);
        double mask = smoothstep(0.3, 0.75, 0.5 * M + 0.5);
        return grungeThreshold(2.0 * streak * mask - 1.0, amount);
    }

    // Dirt: three octaves at cell S
    FreqFit f = fitPeriodFreq(wrap, 1.0 / S);
    double o = octaveNoise2(x * f.freq, y / S, seed, 3, f.period);
    return grungeThreshold(o, amount);
}

double dustField(double x, double y, double cell, double density, uint32_t seed, double wrap) {
    PeriodFit fit = fitPeriod(wrap, std::max(cell, 0.5));
    return scatterMax(x, y, fit.cell, fit.period, density, seed, [](const FeatureCell& c, Vec2 d) {
        // A disc of radius 0.28 .. 1.33 pixels, fading to its rim
        double r37 = c.r(37);
        double R = 0.28 + 1.05 * (r37 * r37 * r37);
        double delta = len(d);
        if (delta >= R)
            return 0.0;
        return (0.35 + 0.65 * c.r(53)) * (1.0 - delta / R);
    });
}

double lintField(double x, double y, double cell, double density, uint32_t seed, double wrap) {
    PeriodFit fit = fitPeriod(wrap, std::max(cell, 1.0));
    double C = fit.cell;
    return scatterMax(x, y, C, fit.period, density, seed, [C, seed](const FeatureCell& c, Vec2 d) {
        // Stroke frame: half-length and direction
        double r37 = c.r(37);
        double L = (0.06 + 0.34 * (r37 * r37)) * C;
        double theta = kDirectionSpan * c.r(53);
        double cs = pm::cos(theta), sn = pm::sin(theta);
        double a = d.x * cs + d.y * sn;
        double b = -d.x * sn + d.y * cs;
        if (std::abs(a) > L)
            return 0.0;

        // Bent, slightly wavy centre line and the distance across it
        double bend = 0.55 * (c.r(67) - 0.5) * (a * a) / L;
        double wave = 0.1 * L * valueNoise1(a / (0.55 * L), c.key * 131u + seed, 0);
        double h = 0.35 + 0.45 * c.r(83);
        double e = std::abs(b - (bend + wave));
        if (e >= h)
            return 0.0;

        // Faded towards both ends
        double F = smoothstep(0.55 * L, L, std::abs(a));
        return (0.45 + 0.55 * c.r(97)) * (1.0 - F) * (1.0 - e / h);
    });
}

double smearField(double x, double y, double scale, double t, uint32_t seed, double wrap) {
    double S = std::max(scale, 0.001);
    double Y = y / S;

    // Domain warp: two octaves each
    FreqFit f1 = fitPeriodFreq(wrap, 0.5 / S);
    double Xw = f1.freq * x;
    double Yw = 0.5 * Y;
    double a = octaveNoise2(Xw, Yw, seed + 1721u, 2, f1.period);
    double b = octaveNoise2(Xw + 4.2, Yw - 1.7, seed + 3079u, 2, f1.period);

    // Warped main noise, three octaves
    FreqFit f2 = fitPeriodFreq(wrap, 0.35 / S);
    double U = f2.freq * x + 1.6 * a;
    double V = 1.3 * Y + 0.7 * b;
    double N = octaveNoise2(U, V, seed, 3, f2.period);

    // Threshold, then a quadratic rise to 1
    double v = 0.5 * N + 0.5;
    double th = 0.42 + 0.3 * t;
    if (!(v > th))
        return 0.0;
    double k = (v - th) / (1.0 - th);
    return k * k;
}

}  // namespace gluvane
