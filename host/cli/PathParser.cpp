#include "host/cli/PathData.h"
#include "host/cli/SvgSyntax.h"

#include <2geom/elliptical-arc.h>
#include <2geom/path-sink.h>
#include <2geom/svg-path-parser.h>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace host::cli {

namespace {

using svg::kNone;

bool isFinite(const Geom::Point& p) {
    return std::isfinite(p[Geom::X]) && std::isfinite(p[Geom::Y]);
}

// Follows the parser's calls subpath by subpath, as SVG draws them: a
// moveto starts a subpath, a drawing command after a closepath starts one
// at the closed one's start. Pass 1 (`build` false) counts subpaths and the
// segments of the one the effect will draw and checks every value; pass 2
// builds that subpath alone, mapped into the layer. The parser's calls are
// its argument groups in order, so a call's number places it in the data.
// Nothing is thrown through the parser (it would lose the curve it holds):
// a pass that has what it needs stops and ignores the calls after.
class Reader final : public Geom::PathSink {
public:
    // Pass 1
    Reader() = default;
    // Pass 2: builds subpath `target`, mapping points by `toLayer`
    Reader(std::size_t target, const Affine2& toLayer)
        : build_(true), target_(target), toLayer_(toLayer) {}

    bool stopped() const { return stopped_; }
    std::size_t subpaths() const { return subpaths_; }
    // The subpath the effect draws: the first with a segment of some length,
    // else the first.
    std::size_t drawn() const { return drawn_ == kNone ? 0 : drawn_; }
    // The drawn subpath has more segments than the plug-in draws points
    bool tooLong() const {
        return drawnTooLong_ || (drawn_ == kNone && 1 + firstSegments_ > kMaxPathPoints);
    }
    // The call whose values leave the range of a double, or kNone
    std::size_t badCall() const { return badCall_; }
    Subpath& built() { return built_; }

    void moveTo(const Geom::Point& p) override {
        if (!call({p}))
            return;
        start_ = p;
        (void)begin();
    }
    void lineTo(const Geom::Point& p) override {
        if (!call({p}) || !segment({p}))
            return;
        if (building())
            appendCubic(current_, current_, p, p);
        current_ = p;
    }
    void quadTo(const Geom::Point& c, const Geom::Point& p) override {
        if (!call({c, p}) || !segment({c, p}))
            return;
        // Degree elevation: the cubic that traces the same curve
        if (building())
            appendCubic(current_, current_ + (2.0 / 3.0) * (c - current_),
                        p + (2.0 / 3.0) * (c - p), p);
        current_ = p;
    }
    void curveTo(const Geom::Point& c1, const Geom::Point& c2, const Geom::Point& p) override {
        if (!call({c1, c2, p}) || !segment({c1, c2, p}))
            return;
        if (building())
            appendCubic(current_, c1, c2, p);
        current_ = p;
    }
    void arcTo(double rx, double ry, double angle, bool large, bool sweep,
               const Geom::Point& p) override {
        if (!call({p, Geom::Point(rx, ry), Geom::Point(angle, 0)}))
            return;
        // An arc to its own start is no segment at all
        if (p == current_ || !segment({p}))
            return;
        if (building())
            appendArc(rx, ry, angle, large, sweep, p);
        current_ = p;
    }
    void closePath() override {
        if (!call({}) || needStart_)
            return;  // stopped, or closes what is already closed
        if (current_ != start_ && !segment({start_}))
            return;
        if (building())
            built_.closed = true;
        current_ = start_;
        needStart_ = true;
    }
    void flush() override {}

private:
    bool building() const { return build_ && index_ == target_ && !stopped_; }

    // One call of the parser, with its values: false when the pass has
    // stopped, or stops here on a value beyond a double.
    bool call(std::initializer_list<Geom::Point> values) {
        if (stopped_)
            return false;
        for (const Geom::Point& v : values)
            if (!isFinite(v))
                return bad(calls_);
        ++calls_;
        return true;
    }

    bool bad(std::size_t call) {
        badCall_ = call;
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
            const Geom::Point p = mapped(start_);
            if (!isFinite(p))
                return bad(calls_ - 1);
            first.x = p[Geom::X];
            first.y = p[Geom::Y];
            built_.vertices.push_back(first);
        }
        return true;
    }

    // A drawing command to the given points (the last is its end); false
    // when the pass stops.
    bool segment(std::initializer_list<Geom::Point> points) {
        if (needStart_ && !begin())
            return false;
        ++segments_;
        if (drawn_ == kNone)
            for (const Geom::Point& q : points)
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
        return true;
    }

    Geom::Point mapped(const Geom::Point& p) const {
        const double x = p[Geom::X], y = p[Geom::Y];
        return {toLayer_.a * x + toLayer_.c * y + toLayer_.e,
                toLayer_.b * x + toLayer_.d * y + toLayer_.f};
    }

    // Appends the cubic p0 c1 c2 p3 (user space) to the built subpath,
    // whose last vertex is p0; false (and stopped) when it leaves the range
    // of a double.
    bool appendCubic(const Geom::Point& p0, const Geom::Point& c1, const Geom::Point& c2,
                     const Geom::Point& p3) {
        const Geom::Point q0 = mapped(p0), q1 = mapped(c1), q2 = mapped(c2), q3 = mapped(p3);
        if (!isFinite(q0) || !isFinite(q1) || !isFinite(q2) || !isFinite(q3))
            return bad(calls_ - 1);
        BezierVertex& last = built_.vertices.back();
        last.outX = q1[Geom::X] - q0[Geom::X];
        last.outY = q1[Geom::Y] - q0[Geom::Y];
        BezierVertex next;
        next.x = q3[Geom::X];
        next.y = q3[Geom::Y];
        next.inX = q2[Geom::X] - q3[Geom::X];
        next.inY = q2[Geom::Y] - q3[Geom::Y];
        built_.vertices.push_back(next);
        return true;
    }

    // An elliptical arc as cubics of at most a quarter turn each, built on
    // the unit circle and carried onto the arc's ellipse (2Geom places the
    // ellipse as SVG does, radii grown where they are too small).
    void appendArc(double rx, double ry, double angle, bool large, bool sweepFlag,
                   const Geom::Point& p) {
        double sweep = 0, a = 0;
        Geom::Affine toEllipse;
        try {
            const Geom::EllipticalArc arc(current_, rx, ry, angle, large, sweepFlag, p);
            if (arc.isChord()) {
                (void)appendCubic(current_, current_, p, p);
                return;
            }
            sweep = arc.sweepAngle();
            a = arc.initialAngle().radians();
            toEllipse = arc.unitCircleTransform();
        } catch (const std::exception&) {
            (void)bad(calls_ - 1);
            return;
        }
        if (!std::isfinite(sweep) || std::fabs(sweep) > 2 * M_PI + 1e-9 || !std::isfinite(a) ||
            !std::isfinite(toEllipse.det())) {
            (void)bad(calls_ - 1);
            return;
        }
        const int pieces =
            std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9)));
        const double step = sweep / pieces;
        const double k = 4.0 / 3.0 * std::tan(step / 4);
        Geom::Point p0 = current_;
        for (int i = 0; i < pieces; ++i) {
            const double b = a + step;
            const Geom::Point u0(std::cos(a), std::sin(a));
            const Geom::Point u3(std::cos(b), std::sin(b));
            const Geom::Point c1 = (u0 + k * Geom::Point(-u0[Geom::Y], u0[Geom::X])) * toEllipse;
            const Geom::Point c2 = (u3 - k * Geom::Point(-u3[Geom::Y], u3[Geom::X])) * toEllipse;
            // The last piece ends exactly where the arc does.
            const Geom::Point p3 = i + 1 == pieces ? p : u3 * toEllipse;
            if (!appendCubic(p0, c1, c2, p3))
                return;
            p0 = p3;
            a = b;
        }
    }

    bool build_ = false;
    std::size_t target_ = 0;
    Affine2 toLayer_;

    bool stopped_ = false;
    std::size_t calls_ = 0;
    std::size_t badCall_ = kNone;
    std::size_t subpaths_ = 0;
    std::size_t index_ = 0;     // the current subpath
    std::size_t segments_ = 0;  // its segments so far
    std::size_t firstSegments_ = 0;
    std::size_t drawn_ = kNone;
    bool drawnTooLong_ = false;
    Geom::Point start_, current_;
    bool needStart_ = true;  // the next drawing command starts a subpath
    Subpath built_;
};

// Runs the parser over `data` with `reader`, in pieces, so that a pass that
// stops early does not read the rest; answers false when the data does not
// parse.
bool runPass(const std::string& data, Reader& reader) {
    constexpr std::size_t kPiece = 1 << 16;
    try {
        Geom::SVGPathParser parser(reader);
        for (std::size_t at = 0; at < data.size() && !reader.stopped(); at += kPiece)
            parser.feed(data.data() + at, static_cast<int>(std::min(kPiece, data.size() - at)));
        if (!reader.stopped())
            parser.finish();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// "path data does not parse at character 12: '...'"
std::string fault(const std::string& what, const std::string& data, std::size_t at) {
    std::string where;
    if (at == data.size())
        where = " at its end";
    else if (at != kNone)
        where = " at character " + std::to_string(svg::characterPosition(data, at));
    return "path data " + what + where + ": '" + svg::excerpt(data, at == kNone ? 0 : at) + "'";
}

[[noreturn]] void refuse(const std::string& what, const std::string& data, std::size_t at) {
    throw std::invalid_argument(fault(what, data, at));
}

// A call's values left the range of a double: the number that does, else
// the call's place in the data.
[[noreturn]] void refuseOutOfRange(const std::string& data, std::size_t call) {
    const svg::PathDataCheck check = svg::checkPathData(data, call);
    if (check.outOfRangeAt != kNone)
        refuse("has a number beyond the range of a double", data, check.outOfRangeAt);
    refuse("reaches a point beyond the range of a double", data, check.groupAt);
}

}  // namespace

PathData parsePathData(const std::string& text, const Affine2& toLayer, PathErrors errors) {
    // SVG 2 counts the form feed as whitespace; the parser does not.
    std::string copy;
    if (text.find('\f') != std::string::npos) {
        copy = text;
        std::replace(copy.begin(), copy.end(), '\f', ' ');
    }
    const std::string& data = copy.empty() ? text : copy;

    // Pass 1: syntax, values and size, without building anything
    Reader survey;
    if (!runPass(data, survey)) {
        const svg::PathDataCheck check = svg::checkPathData(data);
        if (errors == PathErrors::Refuse || check.badAt == kNone || check.goodEnd == 0)
            refuse("does not parse", text, check.badAt);
        // As SVG renders it: up to the last whole command before the fault,
        // unless that draws nothing
        PathData upTo = parsePathData(text.substr(0, check.goodEnd), toLayer);
        if (upTo.path.vertices.size() < 2)
            refuse("does not parse", text, check.badAt);
        upTo.warning =
            fault("does not parse", text, check.badAt) + ": drawn up to there, as SVG draws it";
        return upTo;
    }
    if (survey.badCall() != kNone)
        refuseOutOfRange(text, survey.badCall());
    if (survey.tooLong())
        throw std::invalid_argument(
            "path data is too long: the subpath the effect draws has over " +
            std::to_string(kMaxPathPoints - 1) + " segments, and the effect draws at most " +
            std::to_string(kMaxPathPoints) + " points: '" + svg::excerpt(text, 0) + "'");
    if (survey.subpaths() == 0)
        throw std::invalid_argument("path data holds no path: '" + svg::excerpt(text, 0) + "'");

    // Pass 2: the drawn subpath alone
    Reader builder(survey.drawn(), toLayer);
    if (!runPass(data, builder))
        refuse("has an arc that cannot be drawn", text, kNone);
    if (builder.badCall() != kNone)
        refuseOutOfRange(text, builder.badCall());

    PathData result;
    result.path = std::move(builder.built());
    result.subpaths = survey.subpaths();
    result.drawn = survey.drawn();
    // A closed subpath whose drawn segments already return to the start: the
    // last vertex is the first one again, so its incoming handle moves there.
    Subpath& sub = result.path;
    if (sub.closed && sub.vertices.size() > 1) {
        const BezierVertex& last = sub.vertices.back();
        BezierVertex& head = sub.vertices.front();
        if (last.x == head.x && last.y == head.y) {
            head.inX = last.inX;
            head.inY = last.inY;
            sub.vertices.pop_back();
        }
    }
    return result;
}

}  // namespace host::cli
