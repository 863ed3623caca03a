// Strips: greedy chord walk over the polyline.
#include "Gluvane/model/Strips.h"

#include "Gluvane/model/Noise.h"
#include "Gluvane/model/util/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace gluvane {

std::vector<Strip> buildStrips(const Polyline& line, double cornerAngle, double maxLength,
                               double jointExt, double halfWidth, uint32_t seed,
                               double toneVariance, double angleJitter, double offsetJitter,
                               int32_t maxStrips) {
    std::vector<Strip> strips;
    const std::vector<PolyPoint>& pts = line.points;
    if (pts.size() < 2 || !(line.length > 0.0) || maxStrips <= 0)
        return strips;

    // Key bases of the angle, tone and offset jitter
    const double cosA = pm::cos(cornerAngle);
    const uint32_t Ka = seedKey(seed, 30011u);
    const uint32_t Kt = seedKey(seed, 4441u);
    const uint32_t Ko = seedKey(seed, 40009u);
    const size_t last = pts.size() - 1;
    strips.reserve(std::min(static_cast<size_t>(maxStrips), last));

    size_t i = 0;
    while (i < last) {
        const uint32_t n = static_cast<uint32_t>(strips.size());
        if (n >= static_cast<uint32_t>(maxStrips))
            break;

        // First chord: to the next point; a degenerate step makes no strip
        const Vec2 P = pts[i].pos;
        size_t j = i + 1;
        Vec2 e = pts[j].pos - P;
        double o = len(e);
        if (o < 1e-9) {
            i = j;
            continue;
        }
        Vec2 m = e / o;

        // Extend the chord while it neither reaches a split mark, turns too
        // far, grows too long nor reaches the path's end
        while (j < last) {
            if (o >= 2.0 * halfWidth && pts[j].splitHere)
                break;
            Vec2 u = pts[j + 1].pos - P;
            double t = len(u);
            if (t < 1e-9 || t > maxLength || dot(m, u) / t < cosA)
                break;
            j = j + 1;
            m = u / t;
            o = t;
            if (j == last)
                break;
        }

        // Angle jitter turns the strip about its first path point
        if (angleJitter != 0.0) {
            double a = angleJitter * hashSigned(Ka ^ n);
            double ca = pm::cos(a), sa = pm::sin(a);
            m = Vec2{ca * m.x - sa * m.y, sa * m.x + ca * m.y};
        }

        // Extensions reach into the neighbours; the path's own ends get none
        const double startExt = i == 0 ? 0.0 : jointExt;
        const double endExt = j == last ? 0.0 : jointExt;

        Strip st;
        st.tone = 1.0 + toneVariance * hashSigned(Kt ^ n);
        st.origin = P - startExt * m;
        if (offsetJitter != 0.0)
            st.origin = st.origin + (offsetJitter * hashSigned(Ko ^ n)) * Vec2{-m.y, m.x};
        st.dir = m;
        st.length = startExt + o + endExt;
        st.id = static_cast<int32_t>(n * 7919u + 13u);
        st.s0 = pts[i].s;
        st.s1 = pts[j].s;
        st.first = i == 0;
        st.last = j == last;

        // Box of the centre line, grown by the half width and a margin
        const Vec2 E = st.origin + st.length * m;
        const double grow = halfWidth + 2.0;
        st.bboxMin = Vec2{std::min(st.origin.x, E.x) - grow, std::min(st.origin.y, E.y) - grow};
        st.bboxMax = Vec2{std::max(st.origin.x, E.x) + grow, std::max(st.origin.y, E.y) + grow};

        strips.push_back(st);
        i = j;
    }
    return strips;
}

}  // namespace gluvane
