// ConvexPolygon: a convex polygon of at most N corners, kept on the stack,
// and its clip by a half-plane.
#pragma once

#include "Gluvane/model/util/Vec2.h"

namespace gluvane {

template <int N>
struct ConvexPolygon {
    Vec2 p[N];
    int n = 0;
};

// The part of `in` where dot(normal, q) <= c. Each clip adds at most one
// corner; corners beyond N are dropped.
template <int N>
ConvexPolygon<N> clipHalfPlane(const ConvexPolygon<N>& in, Vec2 normal, double c) {
    ConvexPolygon<N> out;
    for (int i = 0; i < in.n; ++i) {
        const Vec2 a = in.p[i];
        const Vec2 b = in.p[(i + 1) % in.n];
        const double fa = dot(normal, a) - c;
        const double fb = dot(normal, b) - c;
        if (fa <= 0.0 && out.n < N)
            out.p[out.n++] = a;
        if (((fa < 0.0 && fb > 0.0) || (fa > 0.0 && fb < 0.0)) && out.n < N)
            out.p[out.n++] = a + (b - a) * (fa / (fa - fb));
    }
    return out;
}

}  // namespace gluvane
