// Vec2: a point or vector in output pixels (x to the right, y downwards).
#pragma once

#include <cmath>

namespace gluvane {

struct Vec2 {
    double x = 0.0;
    double y = 0.0;
};

[[nodiscard]] inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
[[nodiscard]] inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
[[nodiscard]] inline Vec2 operator-(Vec2 a) {
    return {-a.x, -a.y};
}
[[nodiscard]] inline Vec2 operator*(Vec2 a, double s) {
    return {a.x * s, a.y * s};
}
[[nodiscard]] inline Vec2 operator*(double s, Vec2 a) {
    return {s * a.x, s * a.y};
}
[[nodiscard]] inline Vec2 operator/(Vec2 a, double s) {
    return {a.x / s, a.y / s};
}

// dot(a, b) = a.x*b.x + a.y*b.y; cross(a, b) = a.x*b.y - a.y*b.x.
// A turn is positive where cross(incoming, outgoing) > 0.
[[nodiscard]] inline double dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
[[nodiscard]] inline double cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
[[nodiscard]] inline double len(Vec2 v) {
    return std::sqrt(dot(v, v));
}

}  // namespace gluvane
