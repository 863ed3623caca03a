// Constants shared by the tape model.
#pragma once

namespace gluvane {

// pi, correctly rounded, and 2*pi (exact in binary: the same digits, one
// exponent higher).
constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kTwoPi = 2.0 * kPi;

}  // namespace gluvane
