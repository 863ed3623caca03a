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
        const std::vector<Subpath> paths = parsePathData(c.data);
        ASSERT_EQ(paths.size(), 1u) << c.data;
        EXPECT_EQ(paths[0].closed, c.closed) << c.data;
        expectVertices(paths[0], c.vertices, c.data);
    }
}

TEST(PathData, ArcPiecesLieOnTheEllipse) {
    // A large elliptical arc about (0,0): every piece's ends and mid-points
    // lie on the ellipse (x/30)^2 + (y/10)^2 = 1.
    const Subpath path = parsePathData("M30 0 A30 10 0 1 1 -30 0")[0];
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

TEST(PathData, SubpathsInOrderAndBadData) {
    const std::vector<Subpath> paths = parsePathData("M0 0 L10 0 M20 0 L30 0 L30 5");
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].vertices.size(), 2u);
    EXPECT_EQ(paths[1].vertices.size(), 3u);
    EXPECT_EQ(paths[1].vertices[0].x, 20);

    for (const char* bad : {"M 0 0 Lx", "L 10 10", "", "hello", "M 0 0 L 1"}) {
        try {
            (void)parsePathData(bad);
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("'") + bad + "'"), std::string::npos)
                << e.what();
        }
    }
}

TEST(PathData, SvgFileGivesItsFirstPath) {
    cli_test::ScratchDir dir;
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.file(name)) << text;
        return dir.file(name);
    };
    EXPECT_EQ(readSvgPathData(write("a.svg",
                                    "<svg xmlns='http://www.w3.org/2000/svg'><g><rect/>"
                                    "<path d='M1 2 L3 4'/></g><path d='M9 9 L8 8'/></svg>")),
              "M1 2 L3 4");
    EXPECT_EQ(readSvgPathData(write("b.svg",
                                    "<svg:svg xmlns:svg='http://www.w3.org/2000/svg'>"
                                    "<svg:path d='M5 5 L6 6'/></svg:svg>")),
              "M5 5 L6 6");
    for (const std::string& bad :
         {write("c.svg", "<svg><rect/></svg>"), write("d.svg", "<svg><path/></svg>"),
          write("e.svg", "<svg><path d='M0 0'"), dir.file("missing.svg")})
        EXPECT_THROW((void)readSvgPathData(bad), std::invalid_argument) << bad;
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
        expectVertices(sample, parsePathData(data)[0].vertices, data);
    }
}

}  // namespace
