#include "host/cli/PathData.h"
#include "host/cli/SvgSyntax.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace host::cli {

namespace {

using svg::kNone;
using svg::PathStep;
using svg::Point;

// Arcs are placed in long double, whose exponent reaches far beyond a
// double's: the ratio of a coordinate to a radius, each any finite double,
// and the radii grown by it stay finite and keep their digits there.
using Real = long double;
static_assert(std::numeric_limits<Real>::max_exponent >=
                      4 * std::numeric_limits<double>::max_exponent &&
                  std::numeric_limits<Real>::min_exponent <=
                      4 * std::numeric_limits<double>::min_exponent &&
                  std::numeric_limits<Real>::digits >= std::numeric_limits<double>::digits,
              "arcs need a long double of a wider range than a double's");

bool isFinite(const Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool operator==(const Point& p, const Point& q) {
    return p.x == q.x && p.y == q.y;
}
bool operator!=(const Point& p, const Point& q) {
    return !(p == q);
}

// A vector of the plane in long double
struct Vec {
    Real x = 0, y = 0;
};
Vec operator+(const Vec& p, const Vec& q) {
    return {p.x + q.x, p.y + q.y};
}
Vec operator*(Real k, const Vec& p) {
    return {k * p.x, k * p.y};
}

// An elliptical arc as SVG draws it: radii made positive and grown in
// proportion where they are too small for the chord, the end points exact.
// It is placed about the chord's midpoint, not about the centre, so that
// no digits are lost to a centre far away from the arc: in the frame of
// the ellipse scaled to a unit circle, the chord runs from c e to -c e
// (|e| = 1, c <= 1 half its length there) and the centre lies at s h n,
// where n is e turned a quarter, h = sqrt(1 - c^2) and s = +-1 as the
// flags choose. From the angle t of the unit circle, measured so that t =
// +-t0 (sin t0 = c) are the chord's ends, the arc's point is
// sin t e + s (h - cos t) n, and h - cos t = 2 sin((t + t0)/2) sin((t - t0)/2)
// keeps its digits however flat the arc is. e_ and n_ are e and n taken
// back into user space.
class Arc {
public:
    Arc(const Point& from, const Point& to, double rx, double ry, double angle, bool large,
        bool sweep)
        : from_(from), to_(to), large_(large) {
        constexpr Real kPi = 3.14159265358979323846264338327950288L;
        const Real phi = std::fmod(Real(angle), Real(360)) * (kPi / 180);
        const Real cosPhi = std::cos(phi), sinPhi = std::sin(phi);
        mid_ = {(Real(from.x) + to.x) / 2, (Real(from.y) + to.y) / 2};
        // Half the chord, from its midpoint to the start, in the ellipse's axes
        const Real dx = (Real(from.x) - to.x) / 2, dy = (Real(from.y) - to.y) / 2;
        const Real x1 = cosPhi * dx + sinPhi * dy, y1 = cosPhi * dy - sinPhi * dx;
        Real radiusX = std::fabs(Real(rx)), radiusY = std::fabs(Real(ry));
        const Real u = x1 / radiusX, v = y1 / radiusY;
        const Real length = std::hypot(u, v);
        if (length >= 1) {
            // Too small: grown until the chord is a diameter
            radiusX *= length;
            radiusY *= length;
            c_ = 1;
        } else {
            c_ = length;
        }
        const Vec e{u / length, v / length};
        const Vec n{e.y, -e.x};
        h_ = std::sqrt((1 - c_) * (1 + c_));
        t0_ = std::atan2(c_, h_);
        s_ = large != sweep ? 1 : -1;
        const auto toUser = [&](const Vec& w) {
            const Real x = radiusX * w.x, y = radiusY * w.y;
            return Vec{cosPhi * x - sinPhi * y, sinPhi * x + cosPhi * y};
        };
        e_ = toUser(e);
        n_ = toUser(n);
        sweep_ = large ? 2 * kPi - 2 * t0_ : -2 * t0_;
    }

    // The vector from the chord to the point of the arc farthest from it,
    // when the arc is its shorter part or half its ellipse; else none.
    [[nodiscard]] bool sagitta(Vec& out) const {
        if (large_ && c_ < 1)
            return false;
        out = (s_ * (c_ * c_ / (1 + h_))) * n_;
        return true;
    }

    // The cubics of at most a quarter turn each that trace it, as
    // (c1, c2, end) triples.
    template <class Add>
    void cubics(Add&& add) const {
        constexpr Real kQuarter = 1.57079632679489661923132169163975144L;
        const int pieces =
            std::max(1, static_cast<int>(std::ceil(std::fabs(sweep_) / kQuarter - 1e-9L)));
        const Real step = sweep_ / pieces;
        const Real k = Real(4) / 3 * std::tan(step / 4);
        for (int i = 0; i < pieces; ++i) {
            const Real a = t0_ + i * step, b = t0_ + (i + 1) * step;
            const Point p0 = i == 0 ? from_ : point(a);
            const Point p3 = i + 1 == pieces ? to_ : point(b);
            add(p0, plus(p0, k * tangent(a)), plus(p3, -k * tangent(b)), p3);
        }
    }

private:
    [[nodiscard]] Vec offset(Real t) const {
        const Real across = 2 * std::sin((t + t0_) / 2) * std::sin((t - t0_) / 2);
        return std::sin(t) * e_ + (s_ * across) * n_;
    }
    [[nodiscard]] Vec tangent(Real t) const { return std::cos(t) * e_ + (s_ * std::sin(t)) * n_; }
    [[nodiscard]] Point point(Real t) const { return toPoint(mid_ + offset(t)); }
    static Point plus(const Point& p, const Vec& d) { return toPoint(Vec{p.x + d.x, p.y + d.y}); }
    static Point toPoint(const Vec& v) {
        return {static_cast<double>(v.x), static_cast<double>(v.y)};
    }

    Point from_, to_;
    bool large_;
    Vec mid_, e_, n_;
    Real c_ = 0, h_ = 0, t0_ = 0, s_ = 1, sweep_ = 0;
};

// Follows path data group by group, as SVG draws it: a moveto starts a
// subpath, a drawing command after a closepath starts one at the closed
// one's start. Pass 1 (`build` false) counts subpaths and the segments of
// the one the effect will draw and checks every point; pass 2 builds that
// subpath alone, mapped into the layer. Either stops where it has what it
// needs, at a point beyond the range of a double, or at the byte offset
// `limit`, where the data is read as if it ended.
class Reader final : public svg::PathSteps {
public:
    // Pass 1
    explicit Reader(std::size_t limit) : limit_(limit) {}
    // Pass 2: builds subpath `target`, mapping points by `toLayer`
    Reader(std::size_t limit, std::size_t target, const Affine2& toLayer)
        : limit_(limit), build_(true), target_(target), toLayer_(toLayer) {}

    std::size_t subpaths() const { return subpaths_; }
    // The subpath the effect draws: the first with a segment of some length,
    // else the first.
    std::size_t drawn() const { return drawn_ == kNone ? 0 : drawn_; }
    // The drawn subpath has more segments than the plug-in draws points
    bool tooLong() const {
        return drawnTooLong_ || (drawn_ == kNone && 1 + firstSegments_ > kMaxPathPoints);
    }
    // The group that reaches a point beyond the range of a double, or kNone
    std::size_t badAt() const { return badAt_; }
    Subpath& built() { return built_; }

    bool step(const PathStep& step) override {
        if (step.at >= limit_)
            return false;
        at_ = step.at;
        for (int i = 0; i < step.count; ++i)
            if (!isFinite(step.points[i]))
                return bad();
        const Point* q = step.points;
        switch (step.kind) {
            case PathStep::Kind::Move:
                start_ = q[0];
                return begin();
            case PathStep::Kind::Line:
                if (!segment({q[0]}))
                    return !stopped_;
                return !building() || appendCubic(segmentFrom_, segmentFrom_, q[0], q[0]);
            case PathStep::Kind::Quad:
                if (!segment({q[0], q[1]}))
                    return !stopped_;
                // Degree elevation: the cubic that traces the same curve
                return !building() ||
                       appendCubic(segmentFrom_, along(segmentFrom_, q[0], 2.0 / 3.0),
                                   along(q[1], q[0], 2.0 / 3.0), q[1]);
            case PathStep::Kind::Cubic:
                if (!segment({q[0], q[1], q[2]}))
                    return !stopped_;
                return !building() || appendCubic(segmentFrom_, q[0], q[1], q[2]);
            case PathStep::Kind::Arc:
                // An arc to its own start is no segment at all
                if (q[0] == current_)
                    return true;
                if (!segment({q[0]}))
                    return !stopped_;
                return !building() || appendArc(step);
            case PathStep::Kind::Close:
                if (needStart_)
                    return true;  // closes what is already closed
                if (current_ != start_ && !segment({start_}))
                    return !stopped_;
                if (building())
                    built_.closed = true;
                current_ = start_;
                needStart_ = true;
                return true;
        }
        return true;
    }

private:
    bool building() const { return build_ && index_ == target_; }

    bool bad() {
        badAt_ = at_;
        stopped_ = true;
        return false;
    }

    // Starts a subpath at start_; false when pass 2 has its target whole.
    bool begin() {
        if (build_ && index_ == target_ && subpaths_ > 0) {
            stopped_ = true;
            return false;
        }
        index_ = subpaths_++;
        segments_ = 0;
        current_ = start_;
        needStart_ = false;
        if (building()) {
            BezierVertex first;
            const Point p = mapped(start_);
            if (!isFinite(p))
                return bad();
            first.x = p.x;
            first.y = p.y;
            built_.vertices.push_back(first);
        }
        return true;
    }

    // A drawing command to the given points (the last is its end): false
    // when the pass stops. Sets the current point to its end.
    bool segment(std::initializer_list<Point> points) {
        if (needStart_ && !begin())
            return false;
        ++segments_;
        if (drawn_ == kNone)
            for (const Point& q : points)
                if (q != start_ || current_ != start_)
                    drawn_ = index_;
        if (index_ == 0)
            firstSegments_ = segments_;
        // Each segment flattens into one point at least, after the start
        if (!build_ && drawn_ == index_ && 1 + segments_ > kMaxPathPoints) {
            drawnTooLong_ = true;
            stopped_ = true;
            return false;
        }
        segmentFrom_ = current_;
        current_ = *(points.end() - 1);
        return true;
    }

    // p + k (q - p)
    static Point along(const Point& p, const Point& q, double k) {
        return {p.x + k * (q.x - p.x), p.y + k * (q.y - p.y)};
    }

    Point mapped(const Point& p) const {
        return {toLayer_.a * p.x + toLayer_.c * p.y + toLayer_.e,
                toLayer_.b * p.x + toLayer_.d * p.y + toLayer_.f};
    }

    // Appends the cubic p0 c1 c2 p3 (user space) to the built subpath,
    // whose last vertex is p0; false (and stopped) when it leaves the range
    // of a double.
    bool appendCubic(const Point& p0, const Point& c1, const Point& c2, const Point& p3) {
        const Point q0 = mapped(p0), q1 = mapped(c1), q2 = mapped(c2), q3 = mapped(p3);
        if (!isFinite(q0) || !isFinite(q1) || !isFinite(q2) || !isFinite(q3))
            return bad();
        BezierVertex& last = built_.vertices.back();
        last.outX = q1.x - q0.x;
        last.outY = q1.y - q0.y;
        BezierVertex next;
        next.x = q3.x;
        next.y = q3.y;
        next.inX = q2.x - q3.x;
        next.inY = q2.y - q3.y;
        built_.vertices.push_back(next);
        return true;
    }

    // The arc from segmentFrom_ as cubics of at most a quarter turn each; a
    // line where a radius is 0, as SVG draws it, or where the arc lies
    // closer to its chord than doubles resolve at its ends in the layer.
    bool appendArc(const PathStep& step) {
        const Point& p0 = segmentFrom_;
        const Point& p3 = step.points[0];
        if (step.rx == 0 || step.ry == 0)
            return appendCubic(p0, p0, p3, p3);
        const Arc arc(p0, p3, step.rx, step.ry, step.angle, step.large, step.sweep);
        Vec s;
        if (arc.sagitta(s)) {
            const Real across = std::hypot(toLayer_.a * s.x + toLayer_.c * s.y,
                                           toLayer_.b * s.x + toLayer_.d * s.y);
            const Point q0 = mapped(p0), q3 = mapped(p3);
            const Real largest =
                std::max({std::fabs(q0.x), std::fabs(q0.y), std::fabs(q3.x), std::fabs(q3.y)});
            if (across <= largest * std::numeric_limits<double>::epsilon() / 2)
                return appendCubic(p0, p0, p3, p3);
        }
        bool ok = true;
        arc.cubics([&](const Point& a, const Point& c1, const Point& c2, const Point& b) {
            ok = ok && appendCubic(a, c1, c2, b);
        });
        return ok;
    }

    std::size_t limit_;
    bool build_ = false;
    std::size_t target_ = 0;
    Affine2 toLayer_;

    bool stopped_ = false;
    std::size_t at_ = 0;  // the group being read
    std::size_t badAt_ = kNone;
    std::size_t subpaths_ = 0;
    std::size_t index_ = 0;     // the current subpath
    std::size_t segments_ = 0;  // its segments so far
    std::size_t firstSegments_ = 0;
    std::size_t drawn_ = kNone;
    bool drawnTooLong_ = false;
    Point start_, current_, segmentFrom_;
    bool needStart_ = true;  // the next drawing command starts a subpath
    Subpath built_;
};

// "path data does not parse at character 12: '...'"
std::string fault(const std::string& what, const std::string& data, std::size_t at) {
    std::string where;
    if (at == data.size())
        where = " at its end";
    else if (at != kNone)
        where = " at character " + std::to_string(svg::characterPosition(data, at));
    return "path data " + what + where + ": '" + svg::excerpt(data, at == kNone ? 0 : at) + "'";
}

// Data read up to `limit`, or where it goes wrong before: the drawn
// subpath, else the fault (`at` the byte offset where reading stops before
// the group that holds it).
struct Reading {
    PathData data;
    std::string fault;
    std::size_t at = kNone;
    bool inData = false;  // the fault is in the data, not in the points it reaches
};

Reading read(const std::string& text, const Affine2& toLayer, std::size_t limit) {
    Reading r;
    // Pass 1: syntax, values and size, without building anything
    Reader survey(limit);
    const svg::PathDataRead scan = svg::readPathData(text, survey);
    if (scan.badAt != kNone && scan.badAt < limit) {
        r.fault = fault("does not parse", text, scan.badAt);
        r.at = scan.badAt;
        r.inData = true;
    } else if (scan.outOfRangeAt != kNone && scan.outOfRangeAt < limit) {
        r.fault = fault("has a number beyond the range of a double", text, scan.outOfRangeAt);
        r.at = scan.outOfRangeAt;
        r.inData = true;
    } else if (survey.badAt() != kNone) {
        r.fault = fault("reaches a point beyond the range of a double", text, survey.badAt());
        r.at = survey.badAt();
    }
    if (survey.tooLong())
        throw std::invalid_argument(
            "path data is too long: the subpath the effect draws has over " +
            std::to_string(kMaxPathPoints - 1) + " segments, and the effect draws at most " +
            std::to_string(kMaxPathPoints) + " points: '" + svg::excerpt(text, 0) + "'");
    if (!r.fault.empty() || survey.subpaths() == 0)
        return r;

    // Pass 2: the drawn subpath alone
    Reader builder(limit, survey.drawn(), toLayer);
    (void)svg::readPathData(text, builder);
    if (builder.badAt() != kNone) {
        r.fault = fault("reaches a point beyond the range of a double", text, builder.badAt());
        r.at = builder.badAt();
        return r;
    }
    r.data.path = std::move(builder.built());
    r.data.subpaths = survey.subpaths();
    r.data.drawn = survey.drawn();
    // A closed subpath whose drawn segments already return to the start: the
    // last vertex is the first one again, so its incoming handle moves there.
    Subpath& sub = r.data.path;
    if (sub.closed && sub.vertices.size() > 1) {
        const BezierVertex& last = sub.vertices.back();
        BezierVertex& head = sub.vertices.front();
        if (last.x == head.x && last.y == head.y) {
            head.inX = last.inX;
            head.inY = last.inY;
            sub.vertices.pop_back();
        }
    }
    return r;
}

}  // namespace

PathData parsePathData(const std::string& text, const Affine2& toLayer, PathErrors errors) {
    Reading whole = read(text, toLayer, kNone);
    if (whole.fault.empty()) {
        if (whole.data.subpaths == 0)
            throw std::invalid_argument("path data holds no path: '" + svg::excerpt(text, 0) + "'");
        return std::move(whole.data);
    }
    if (errors == PathErrors::Refuse)
        throw std::invalid_argument(whole.fault);
    // Up to the group where it goes wrong, as SVG renders data that goes
    // wrong, unless that draws nothing
    Reading upTo = read(text, toLayer, whole.at);
    if (!upTo.fault.empty() || upTo.data.path.vertices.size() < 2)
        throw std::invalid_argument(whole.fault);
    upTo.data.warning = whole.fault + (whole.inData ? ": drawn up to there, as SVG draws it"
                                                    : ": drawn up to there");
    return std::move(upTo.data);
}

}  // namespace host::cli
