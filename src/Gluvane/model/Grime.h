// Grime: procedural masks that age the tape's surface (dirt and scuff, dust
// specks, lint hairs, adhesive smear). x runs along the tape and y across it,
// in output pixels; `wrap` is the length after which x repeats (0 = never).
#pragma once

#include <cstdint>

namespace gluvane {

// Grime coverage 0..1: blotchy dirt (type 0) or streaky scuff (type 1) of
// feature size `scale`; amount <= 0 gives 0.
[[nodiscard]] double grungeField(double x, double y, double scale, double amount, uint32_t seed,
                                 int32_t type, double wrap);

// Speck intensity 0..1: at most one small disc per square cell of size `cell`,
// present in a share `density` of the cells.
[[nodiscard]] double dustField(double x, double y, double cell, double density, uint32_t seed,
                               double wrap);

// Lint intensity 0..1: at most one short bent hair per cell of size `cell`,
// present in a share `density` of the cells.
[[nodiscard]] double lintField(double x, double y, double cell, double density, uint32_t seed,
                               double wrap);

// Smear intensity 0..1: domain-warped noise above a threshold raised by t.
[[nodiscard]] double smearField(double x, double y, double scale, double t, uint32_t seed,
                                double wrap);

}  // namespace gluvane
