/*
 * Composes affine maps and builds a fixed sample curve without using any path parser.
 */
#include "host/cli/PathData.h"

namespace host::cli {

Affine2 operator*(const Affine2& outer, const Affine2& inner) {
    const Affine2& p = outer;
    const Affine2& q = inner;
    // Example: outer scales by 2 and inner shifts x by 1, so e = 2·1 + 0 = 2.
    return {p.a * q.a + p.c * q.b, p.b * q.a + p.d * q.b,       p.a * q.c + p.c * q.d,
            p.b * q.c + p.d * q.d, p.a * q.e + p.c * q.f + p.e, p.b * q.e + p.d * q.f + p.f};
}

Subpath samplePath(int width, int height) {
    const double w = width, h = height;
    Subpath path;
    BezierVertex start;
    start.x = 0.1 * w;
    start.y = 0.62 * h;
    // Handles are stored relative to their vertex, so this gives (0.26 w, −0.37 h).
    start.outX = 0.36 * w - start.x;
    start.outY = 0.25 * h - start.y;
    BezierVertex end;
    end.x = 0.9 * w;
    end.y = 0.42 * h;
    // Relative again: (−0.28 w, 0.5 h) from the end vertex.
    end.inX = 0.62 * w - end.x;
    end.inY = 0.92 * h - end.y;
    path.vertices = {start, end};
    return path;
}

}  // namespace host::cli
