// SVG path data and files as the shape layer's cubic outlines.
#include "CliTestSupport.h"
#include "host/cli/PathData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

using namespace host::cli;

namespace {

void expectVertices(const Subpath& got, const std::vector<BezierVertex>& want,
                    const std::string& what) {
    ASSERT_EQ(got.vertices.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const BezierVertex& g = got.vertices[i];
        const BezierVertex& w = want[i];
        const double gv[6] = {g.x, g.y, g.inX, g.inY, g.outX, g.outY};
        const double wv[6] = {w.x, w.y, w.inX, w.inY, w.outX, w.outY};
        for (int c = 0; c < 6; ++c)
            EXPECT_NEAR(gv[c], wv[c], 1e-6) << what << ": vertex " << i << " field " << c;
    }
}

constexpr double kThird = 20.0 / 3.0;                     // 2/3 of a 10-pixel quadratic handle
const double kQuarter = 40.0 / 3.0 * std::tan(M_PI / 8);  // quarter-circle handle, radius 10

// Every command, absolute and relative, and what the cubic outline holds:
// x, y, incoming handle, outgoing handle per vertex.
struct PathCase {
    const char* data;
    bool closed;
    std::vector<BezierVertex> vertices;
};

const PathCase kPathCases[] = {
    {"M10 20 L30 40", false, {{10, 20, 0, 0, 0, 0}, {30, 40, 0, 0, 0, 0}}},
    {"m10 20 l20 20 h5 v-5",
     false,
     {{10, 20, 0, 0, 0, 0}, {30, 40, 0, 0, 0, 0}, {35, 40, 0, 0, 0, 0}, {35, 35, 0, 0, 0, 0}}},
    {"M10 20 H30 V50", false, {{10, 20, 0, 0, 0, 0}, {30, 20, 0, 0, 0, 0}, {30, 50, 0, 0, 0, 0}}},
    {"M0 0 C10 0 20 10 20 20", false, {{0, 0, 0, 0, 10, 0}, {20, 20, 0, -10, 0, 0}}},
    // s reflects the previous second handle (20,10) about (20,20)
    {"M0 0 c10 0 20 10 20 20 s20 20 20 20",
     false,
     {{0, 0, 0, 0, 10, 0}, {20, 20, 0, -10, 0, 10}, {40, 40, 0, 0, 0, 0}}},
    {"M0 0 S10 10 20 0", false, {{0, 0, 0, 0, 0, 0}, {20, 0, -10, 10, 0, 0}}},
    {"M0 0 Q10 10 20 0", false, {{0, 0, 0, 0, kThird, kThird}, {20, 0, -kThird, kThird, 0, 0}}},
    // t reflects the control point (10,10) about (20,0)
    {"m0 0 q10 10 20 0 t20 0",
     false,
     {{0, 0, 0, 0, kThird, kThird},
      {20, 0, -kThird, kThird, kThird, -kThird},
      {40, 0, -kThird, -kThird, 0, 0}}},
    {"M0 0 Q10 10 20 0 T40 0",
     false,
     {{0, 0, 0, 0, kThird, kThird},
      {20, 0, -kThird, kThird, kThird, -kThird},
      {40, 0, -kThird, -kThird, 0, 0}}},
    // A half circle of radius 10 about (10,0), through (10,-10): two quarters
    {"M0 0 A10 10 0 0 1 20 0",
     false,
     {{0, 0, 0, 0, 0, -kQuarter},
      {10, -10, -kQuarter, 0, kQuarter, 0},
      {20, 0, 0, -kQuarter, 0, 0}}},
    {"m0 0 a10 10 0 0 0 20 0",
     false,
     {{0, 0, 0, 0, 0, kQuarter}, {10, 10, -kQuarter, 0, kQuarter, 0}, {20, 0, 0, kQuarter, 0, 0}}},
    // Closed: the closing segment is implicit, or merged when drawn
    {"M0 0 L10 0 L10 10 Z", true, {{0, 0, 0, 0, 0, 0}, {10, 0, 0, 0, 0, 0}, {10, 10, 0, 0, 0, 0}}},
    {"M0 0 L10 0 L10 10 L0 0 z",
     true,
     {{0, 0, 0, 0, 0, 0}, {10, 0, 0, 0, 0, 0}, {10, 10, 0, 0, 0, 0}}},
    {"M0 0 C5 -5 10 -5 10 0 C10 5 5 10 0 0 Z", true, {{0, 0, 5, 10, 5, -5}, {10, 0, 0, -5, 0, 5}}},
};

TEST(PathData, EveryCommandBecomesCubicSegments) {
    for (const PathCase& c : kPathCases) {
        const PathData path = parsePathData(c.data);
        ASSERT_EQ(path.subpaths, 1u) << c.data;
        EXPECT_EQ(path.path.closed, c.closed) << c.data;
        expectVertices(path.path, c.vertices, c.data);
    }
}

TEST(PathData, ArcPiecesLieOnTheEllipse) {
    // A large elliptical arc about (0,0): every piece's ends and mid-points
    // lie on the ellipse (x/30)^2 + (y/10)^2 = 1.
    const Subpath path = parsePathData("M30 0 A30 10 0 1 1 -30 0").path;
    ASSERT_GE(path.vertices.size(), 3u);
    EXPECT_NEAR(path.vertices.back().x, -30, 1e-9);
    auto onEllipse = [](double x, double y) { return std::hypot(x / 30, y / 10); };
    for (std::size_t i = 1; i < path.vertices.size(); ++i) {
        const BezierVertex& a = path.vertices[i - 1];
        const BezierVertex& b = path.vertices[i];
        EXPECT_NEAR(onEllipse(b.x, b.y), 1.0, 1e-9);
        // The cubic at t = 1/2
        const double mx =
            0.125 * a.x + 0.375 * (a.x + a.outX) + 0.375 * (b.x + b.inX) + 0.125 * b.x;
        const double my =
            0.125 * a.y + 0.375 * (a.y + a.outY) + 0.375 * (b.y + b.inY) + 0.125 * b.y;
        EXPECT_NEAR(onEllipse(mx, my), 1.0, 1e-3);
    }
}

// The effect draws one subpath: the first that has a segment of some
// length, else the first.
TEST(PathData, TheDrawnSubpathIsTheFirstWithASegment) {
    const struct {
        const char* data;
        std::size_t subpaths, drawn;
        double firstX;
        std::size_t vertices;
    } cases[] = {
        {"M0 0 L10 0 M20 0 L30 0 L30 5", 2, 0, 0, 2},
        {"M 10 10 M 200 200 L 300 300", 2, 1, 200, 2},
        {"M 10 10 Z M 200 200 L 300 300", 2, 1, 200, 2},
        {"M 10 10 L 10 10 M 5 5 L 6 6", 2, 1, 5, 2},
        // After a closepath a drawing command starts a subpath at its start
        {"M 1 1 Z l 3 3", 2, 1, 1, 2},
        {"M 0 0 C 10 0 10 10 0 0 M 5 5 L 6 6", 2, 0, 0, 2},
        // An arc to its own start is no segment
        {"M 4 4 A 5 5 0 0 0 4 4 M 7 7 L 8 8", 2, 1, 7, 2},
        // None has one: the first
        {"M 10 10", 1, 0, 10, 1},
        {"M 1 1 M 2 2 M 3 3", 3, 0, 1, 1},
        {"M 1 1 L 1 1", 1, 0, 1, 2},
    };
    for (const auto& c : cases) {
        const PathData p = parsePathData(c.data);
        EXPECT_EQ(p.subpaths, c.subpaths) << c.data;
        EXPECT_EQ(p.drawn, c.drawn) << c.data;
        ASSERT_EQ(p.path.vertices.size(), c.vertices) << c.data;
        EXPECT_EQ(p.path.vertices[0].x, c.firstX) << c.data;
    }
}

// Refusals name the character where the data goes wrong (1-based), and
// numbers and points beyond a double are refused like any bad data.
TEST(PathData, RefusalsNameTheCharacter) {
    const struct {
        std::string data;
        const char* message;
    } cases[] = {
        {"M 0 0 Lx", "path data does not parse at character 8: 'M 0 0 Lx'"},
        {"L 10 10", "path data does not parse at character 1: 'L 10 10'"},
        {"M 0 0 L 1e x", "path data does not parse at character 9: 'M 0 0 L 1e x'"},
        {"M 0 0 L 1", "path data does not parse at its end: 'M 0 0 L 1'"},
        {"M0,0 L1,1,", "path data does not parse at its end: 'M0,0 L1,1,'"},
        {"M 0 0 A 1 2 0 2 0 5 5", "path data does not parse at character 15"},
        {"M 0 0 L \xc3\xa9 5", "path data does not parse at character 9"},
        {"", "path data holds no path: ''"},
        {"  \t", "path data holds no path"},
        // A long one shows the place, cut around it
        {"M 0 0" + std::string(100, ' ') + "L 5 5 x 7",
         "path data does not parse at character 112: '...                   L 5 5 x 7'"},
        {"M 0 0 L 1e400 30", "path data has a number beyond the range of a double at character 9"},
        {"M 0 0 A 2 3 45 1 0 4 1e999",
         "path data has a number beyond the range of a double at character 22"},
        {"M 0 0 A 1e999 3 45 1 0 4 4",
         "path data has a number beyond the range of a double at character 9"},
        {"M 0 0 L -1e309 0", "path data has a number beyond the range of a double"},
        {"m 1e308 0 l 1e308 0",
         "path data reaches a point beyond the range of a double at character 13"},
        // The large arc on a circle whose centre lies 1e308 from the chord
        {"M 0 0 A 1e308 1e308 0 1 0 1.7e308 0",
         "path data reaches a point beyond the range of a double at character 9"},
        // Only in a later subpath, still refused
        {"M 0 0 L 5 5 M 1e999 0 L 1 1", "beyond the range of a double at character 15"},
    };
    for (const auto& c : cases) {
        try {
            (void)parsePathData(c.data);
            ADD_FAILURE() << "accepted '" << c.data << "'";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // A map into the layer that leaves the range of a double
    for (const char* data : {"M 0 0 L 1e300 0", "M 1e300 0", "M 1e300 0 L 1 1"})
        EXPECT_THROW((void)parsePathData(data, Affine2{1e10, 0, 0, 1, 0, 0}), std::invalid_argument)
            << data;
}

// Read as an SVG file's, data that goes wrong after a drawing command is
// drawn up to its last whole command, as SVG renders it, and a warning names
// the fault; data that goes wrong before any is refused. Data given on the
// command line is refused either way.
TEST(PathData, FileDataIsDrawnUpToItsFault) {
    const struct {
        const char* data;
        const char* upTo;  // what is drawn
        const char* where;
    } drawn[] = {
        {"M 0 0 L 10 10 20", "M 0 0 L 10 10", "at its end: 'M 0 0 L 10 10 20'"},
        {"M 0 0 L 10 10 Lx 5", "M 0 0 L 10 10", "at character 16: 'M 0 0 L 10 10 Lx 5'"},
        {"M 0 0 C 1 1 2 2 3 3 Z Q 5", "M 0 0 C 1 1 2 2 3 3 Z", "at its end"},
        {"M 0 0 L 5 5 M 9 9 H", "M 0 0 L 5 5 M 9 9", "at its end"},
        {"M 0 0 A 1 1 0 0 1 2 0 a 1 1 0 2 0 4 0", "M 0 0 A 1 1 0 0 1 2 0", "at character 31"},
    };
    for (const auto& c : drawn) {
        const PathData got = parsePathData(c.data, {}, PathErrors::DrawUpTo);
        const PathData want = parsePathData(c.upTo);
        ASSERT_EQ(got.path.vertices.size(), want.path.vertices.size()) << c.data;
        for (std::size_t i = 0; i < want.path.vertices.size(); ++i) {
            EXPECT_EQ(got.path.vertices[i].x, want.path.vertices[i].x) << c.data;
            EXPECT_EQ(got.path.vertices[i].outY, want.path.vertices[i].outY) << c.data;
        }
        EXPECT_EQ(got.path.closed, want.path.closed) << c.data;
        EXPECT_EQ(got.subpaths, want.subpaths) << c.data;
        const std::string ending = ": drawn up to there, as SVG draws it";
        EXPECT_EQ(got.warning.rfind(std::string("path data does not parse ") + c.where, 0), 0u)
            << got.warning;
        EXPECT_EQ(
            got.warning.substr(got.warning.size() - std::min(got.warning.size(), ending.size())),
            ending);
        EXPECT_THROW((void)parsePathData(c.data), std::invalid_argument) << c.data;
        EXPECT_TRUE(parsePathData(c.upTo, {}, PathErrors::DrawUpTo).warning.empty()) << c.upTo;
    }
    for (const char* data : {"M 0 0 Qx", "x 1 1", "M 1", "M 0 0 M 1 1 Lx", "L 1 1"}) {
        try {
            (void)parsePathData(data, {}, PathErrors::DrawUpTo);
            ADD_FAILURE() << "accepted '" << data << "'";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()).rfind("path data does not parse", 0), 0u) << e.what();
        }
    }
}

// Numbers read as the numbers they are, whatever the count of their digits
// and zeros: lead, trailing and after the point, with an exponent that
// makes up for them, and below the smallest double.
TEST(PathData, NumbersReadWhateverTheirDigits) {
    const std::string z32k(32768, '0'), z64k(65535, '0'), z1m(1000000, '0');
    const struct {
        std::string number;
        double value;
    } cases[] = {
        {z32k + "200", 200},
        {z64k + "200", 200},
        {"-" + z1m + "200.5", -200.5},
        {z64k + "." + z64k + "25e65537", 25},
        {"0." + z1m + "3e1000001", 3},
        {"7" + z1m + "e-1000000", 7},
        {"1" + std::string(400, '0') + "e-400", 1},
        {"." + std::string(400, '9') + "e1", 10},
        {"3e" + z64k + "2", 300},
        {"1e-400", 0},
        {"-" + z1m, 0},
        {"000.", 0},
        {"4.", 4},
        {".5e+1", 5},
    };
    for (const auto& c : cases) {
        for (const PathErrors errors : {PathErrors::Refuse, PathErrors::DrawUpTo}) {
            const PathData p = parsePathData("M 1 2 L " + c.number + " " + c.number, {}, errors);
            ASSERT_EQ(p.path.vertices.size(), 2u) << c.number.size() << " characters";
            EXPECT_EQ(p.path.vertices[1].x, c.value) << c.number.size() << " characters";
            EXPECT_EQ(p.path.vertices[1].y, c.value) << c.number.size() << " characters";
            EXPECT_TRUE(p.warning.empty());
        }
        // The same number in an SVG file's path and its transform
        const SvgPath svg =
            readSvgText("<svg xmlns='http://www.w3.org/2000/svg'><path transform='translate(" +
                            c.number + ")' d='M 1 2 L " + c.number + " 5'/></svg>",
                        "t.svg", "", {});
        const PathData p = parsePathData(svg.data, svg.toLayer, PathErrors::DrawUpTo);
        ASSERT_EQ(p.path.vertices.size(), 2u) << c.number.size() << " characters";
        EXPECT_EQ(p.path.vertices[1].x, c.value + c.value) << c.number.size() << " characters";
    }
}

// Read as an SVG file's, data with a number beyond the range of a double
// part way, or whose points leave it, is drawn up to the group that holds
// it, with a warning; given on the command line, it is refused.
TEST(PathData, FileDataIsDrawnUpToANumberBeyondADouble) {
    const std::string big = "1" + std::string(400, '0');
    const struct {
        std::string data;
        std::string upTo;  // what is drawn
        std::string warning;
        Affine2 toLayer;
    } cases[] = {
        {"M20 20 C 100 200 150 0 230 230 L 1e999 5",
         "M20 20 C 100 200 150 0 230 230",
         "path data has a number beyond the range of a double at character 34: 'M20 20 C 100 "
         "200 150 0 230 230 L 1e999 5': drawn up to there, as SVG draws it",
         {}},
        {"M 0 0 L 5 5 6 6 7 -1e309",
         "M 0 0 L 5 5 6 6",
         "path data has a number beyond the range of a double at character 19: 'M 0 0 L 5 5 6 6 "
         "7 -1e309': drawn up to there, as SVG draws it",
         {}},
        {"M 0 0 L 5 5 A 1e999 2 0 0 1 9 9",
         "M 0 0 L 5 5",
         "path data has a number beyond the range of a double at character 15",
         {}},
        {"M 0 0 L 5 5 Z Q 1 1 2 " + big,
         "M 0 0 L 5 5 Z",
         "path data has a number beyond the range of a double at character 23",
         {}},
        {"M 0 0 L 5 5 M " + big + " 0 L 1 1",
         "M 0 0 L 5 5",
         "path data has a number beyond the range of a double at character 15",
         {}},
        // Points: a relative one, a reflected control point, one mapped
        // into the layer
        {"M 0 0 L 5 5 l 1.7e308 0 l 1.7e308 0",
         "M 0 0 L 5 5 l 1.7e308 0",
         "path data reaches a point beyond the range of a double at character 27: 'M 0 0 L 5 5 l "
         "1.7e308 0 l 1.7e308 0': drawn up to there",
         {}},
        {"M 0 0 C 0 0 -1.7e308 0 1.7e308 0 S 1 1 2 2",
         "M 0 0 C 0 0 -1.7e308 0 1.7e308 0",
         "path data reaches a point beyond the range of a double at character 36",
         {}},
        {"M 0 0 L 1 1 L 1e300 0", "M 0 0 L 1 1",
         "path data reaches a point beyond the range of a double at character 15",
         Affine2{1e10, 0, 0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        const PathData got = parsePathData(c.data, c.toLayer, PathErrors::DrawUpTo);
        const PathData want = parsePathData(c.upTo, c.toLayer);
        ASSERT_EQ(got.path.vertices.size(), want.path.vertices.size()) << c.data;
        for (std::size_t i = 0; i < want.path.vertices.size(); ++i) {
            EXPECT_EQ(got.path.vertices[i].x, want.path.vertices[i].x) << c.data;
            EXPECT_EQ(got.path.vertices[i].outY, want.path.vertices[i].outY) << c.data;
        }
        EXPECT_EQ(got.subpaths, want.subpaths) << c.data;
        EXPECT_EQ(got.path.closed, want.path.closed) << c.data;
        EXPECT_EQ(got.warning.rfind(c.warning, 0), 0u) << got.warning;
        const bool inData = got.warning.find("has a number") != std::string::npos;
        const std::string ending =
            inData ? ": drawn up to there, as SVG draws it" : "': drawn up to there";
        EXPECT_EQ(
            got.warning.substr(got.warning.size() - std::min(got.warning.size(), ending.size())),
            ending);
        try {
            (void)parsePathData(c.data, c.toLayer);
            ADD_FAILURE() << "accepted '" << c.data << "'";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(got.warning.rfind(e.what(), 0), 0u) << e.what();
        }
    }
    // Nothing drawn before it: refused
    for (const char* data : {"M 1e999 0 L 1 1", "M 0 0 M 1 1 L 1e999 0", "m 1e308 0 m 1e308 0"})
        EXPECT_THROW((void)parsePathData(data, {}, PathErrors::DrawUpTo), std::invalid_argument)
            << data;
}

// Radii far larger than the chord: the arc is its chord, as near as
// doubles place it, whatever its flags and turn, unless it is the large arc
// around the ellipse.
TEST(PathData, ArcsOfHugeRadiiAreTheirChord) {
    const Subpath chord = parsePathData("M20 20 L 200 200").path;
    for (const char* radii : {"1e18 1e18", "1e50 1e50", "1e100 1e100", "1e200 1e200", "1e300 1e300",
                              "1.7e308 1.7e308", "1e19 3e19", "-1e100 -3e100"})
        for (const char* flags : {"0 0 0", "0 0 1", "30 0 1", "1e308 0 0", "90 0 1"}) {
            const std::string data = std::string("M20 20 A ") + radii + " " + flags + " 200 200";
            expectVertices(parsePathData(data).path, chord.vertices, data);
            // The same mapped into the layer
            const Affine2 map{2, 0, 0, 3, 10, -20};
            expectVertices(parsePathData(data, map).path,
                           parsePathData("M20 20 L 200 200", map).path.vertices, data);
        }
    // Closer, a cubic whose handles lie off the chord by 2/3 of the
    // half-chord squared over the radius, on the side the sweep turns to
    const struct {
        const char* data;
        double radius, side;
    } near[] = {{"M20 20 A 1e12 1e12 0 0 1 200 200", 1e12, 1},
                {"M20 20 A 1e16 1e16 0 0 0 200 200", 1e16, -1}};
    for (const auto& c : near) {
        const Subpath p = parsePathData(c.data).path;
        ASSERT_EQ(p.vertices.size(), 2u) << c.data;
        EXPECT_NEAR(p.vertices[0].outX + p.vertices[0].outY, 120, 1e-9) << c.data;
        // Across the chord, along (1, -1)
        const double off = c.side * std::sqrt(2.0) * 2 / 3 * (90 * 90 * 2) / c.radius;
        EXPECT_NEAR(p.vertices[0].outX - p.vertices[0].outY, off, std::fabs(off) / 100) << c.data;
        EXPECT_NEAR(p.vertices[1].inX - p.vertices[1].inY, off, std::fabs(off) / 100) << c.data;
    }
    // The large arc goes around a circle of radius 1e18: its pieces' ends
    // lie on it, the last at the arc's end
    const Subpath around = parsePathData("M20 20 A 1e18 1e18 0 1 1 200 200").path;
    ASSERT_EQ(around.vertices.size(), 5u);
    const double centre = 110 + 1e18 / std::sqrt(2.0);  // (centre, 220 - centre)
    for (const BezierVertex& v : around.vertices)
        EXPECT_NEAR(std::hypot(v.x - centre, v.y - (220 - centre)) / 1e18, 1, 1e-15);
    EXPECT_EQ(around.vertices.back().x, 200);
    EXPECT_EQ(around.vertices.back().y, 200);
}

// Radii too small for the chord grow in proportion until it is a
// diameter, however small: a half ellipse of the same shape.
TEST(PathData, ArcsOfTinyRadiiAreHalfEllipses) {
    const struct {
        const char* data;
        const char* same;
    } cases[] = {
        {"M 0 0 A 1e-300 1e-300 0 0 1 20 0", "M 0 0 A 10 10 0 0 1 20 0"},
        {"M 0 0 A 4.9e-324 4.9e-324 0 1 1 20 0", "M 0 0 A 10 10 0 0 1 20 0"},
        {"M 0 0 A 1e-10 1e-10 0 0 0 20 0", "M 0 0 A 10 10 0 0 0 20 0"},
        {"M 0 0 A 1e-300 2e-300 0 0 1 20 0", "M 0 0 A 10 20 0 0 1 20 0"},
        {"M 0 0 A 2e-300 1e-300 90 0 1 20 0", "M 0 0 A 20 10 90 0 1 20 0"},
        {"M 0 0 A 3 4 0 1 0 0 40", "M 0 0 A 15 20 0 0 0 0 40"},
    };
    for (const auto& c : cases)
        expectVertices(parsePathData(c.data).path, parsePathData(c.same).path.vertices, c.data);
}

// SVG 2's whitespace includes the form feed; the parser's does not.
TEST(PathData, FormFeedIsWhitespace) {
    const PathData p = parsePathData("M\f0 0\fL\f10\f20\f");
    ASSERT_EQ(p.path.vertices.size(), 2u);
    EXPECT_EQ(p.path.vertices[1].x, 10);
    EXPECT_EQ(p.path.vertices[1].y, 20);
}

// Data whose drawn subpath has more segments than the plug-in draws points
// is refused before a vertex is built; other subpaths do not count.
TEST(PathData, TooManySegmentsAreRefused) {
    std::string lines = "M0 0";
    lines.reserve(4 * kMaxPathPoints + 16);
    for (std::size_t i = 1; i < kMaxPathPoints; ++i)
        lines += i % 2 ? "L1 1" : "L0 0";
    EXPECT_EQ(parsePathData(lines).path.vertices.size(), kMaxPathPoints);
    try {
        (void)parsePathData(lines + "L2 2");
        ADD_FAILURE() << "accepted " << kMaxPathPoints << " segments";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()).rfind("path data is too long", 0), 0u) << e.what();
    }
    // The same many segments after the drawn subpath
    EXPECT_EQ(parsePathData("M5 5 L6 6 " + lines + "L2 2").path.vertices.size(), 2u);
}

// The map into the layer applies to every point and handle.
TEST(PathData, MappedIntoTheLayer) {
    const Affine2 m{2, 0, 0, 3, 10, 20};
    const PathData p = parsePathData("M0 0 C1 0 2 1 2 2 Z", m);
    expectVertices(p.path, {{10, 20, 0, 0, 2, 0}, {14, 26, 0, -3, 0, 0}}, "mapped");
    EXPECT_TRUE(p.path.closed);
}

// The built-in sample path, built without a parser (every build has it), is
// the curve its path data describes.
TEST(PathData, SamplePathIsTheCubicItsDataDescribes) {
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{320, 180}, std::pair{7, 3}}) {
        char data[256];
        std::snprintf(data, sizeof(data), "M %.17g %.17g C %.17g %.17g %.17g %.17g %.17g %.17g",
                      0.1 * w, 0.62 * h, 0.36 * w, 0.25 * h, 0.62 * w, 0.92 * h, 0.9 * w, 0.42 * h);
        const Subpath sample = samplePath(w, h);
        EXPECT_FALSE(sample.closed);
        expectVertices(sample, parsePathData(data).path.vertices, data);
    }
}

}  // namespace
