// Whole frames through gluvane-render with the plug-in and with its build
// whose distance query is the literal 3 x 3 scan over a grid of the whole
// path: the same pixels, on paths that trace their segments many times,
// forward and back, with crossing strokes, passes 1e-9 px apart, a lattice
// that retraces itself and a nearly straight line of many short segments;
// and the hairpin near the frame crossed by far passes, whose layout cell
// stays the reach's.
#include "host/cli/Command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace host::cli;

namespace {

// The digest of one 32-bit frame of `args` rendered with the plug-in file
// `plugin`.
std::string digestWith(const char* plugin, std::vector<std::string> args) {
    args.insert(args.begin(),
                {"--plugin", plugin, "--depth", "32", "--threads", "4", "-q", "--digest"});
    std::ostringstream out, err;
    EXPECT_EQ(runCommand(args, out, err, false), 0) << err.str();
    std::istringstream line(out.str());
    int frame = -1;
    std::string hash;
    line >> frame >> hash;
    return hash;
}

// Path data through `points`, in order.
std::string through(const std::vector<std::pair<double, double>>& points) {
    std::string d;
    char buf[80];
    for (size_t i = 0; i < points.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s %.17g %.17g ", i == 0 ? "M" : "L", points[i].first,
                      points[i].second);
        d += buf;
    }
    return d;
}

struct FrameCase {
    const char* name;
    std::string path;
    const char* size;
};

std::vector<FrameCase> retracedFrames() {
    std::vector<FrameCase> out;
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i <= 80; ++i)
        pts.push_back({i % 2 == 0 ? 20.0 : 140.0, 60.0});
    out.push_back({"line back and forth 40 times", through(pts), "160x120"});
    pts.clear();
    const std::pair<double, double> square[4] = {{30, 25}, {130, 25}, {130, 95}, {30, 95}};
    for (int i = 0; i <= 80; ++i)
        pts.push_back(square[i % 4]);
    out.push_back({"square 20 times", through(pts) + "Z", "160x120"});
    pts.clear();
    for (int i = 0; i < 20; ++i)
        for (const auto& v :
             {std::pair(15.0, 60.0), {145.0, 60.0}, {15.0, 60.0}, {50.0, 10.0}, {110.0, 110.0}})
            pts.push_back(v);
    out.push_back({"retraces with crossing strokes", through(pts), "160x120"});
    pts.clear();
    for (int i = 0; i <= 40; ++i)
        pts.push_back({i % 2 == 0 ? 20.0 : 140.0, 60.5 + 1e-9 * i});
    out.push_back({"passes 1e-9 px apart", through(pts), "160x120"});
    pts.clear();
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i <= 8; ++i) {
            const int j = pass % 2 == 0 ? i : 8 - i;
            pts.push_back({16.0 + 16.0 * j, j % 2 == 0 ? 30.0 : 90.0});
        }
    out.push_back({"zig-zag forward, back, forward", through(pts), "160x120"});
    pts.clear();
    for (int i = 0; i < 3000; ++i)
        pts.push_back({static_cast<double>(i % 96), static_cast<double>((37 * i) % 64)});
    out.push_back({"lattice", through(pts), "96x64"});
    pts.clear();
    pts.push_back({10.0, 40.0});
    for (int i = 0; i < 3000; ++i)
        pts.push_back(
            {pts.back().first + 0.03, pts.back().second + ((i / 300) % 2 ? 3e-4 : -3e-4)});
    out.push_back({"nearly straight, 3000 segments", through(pts), "120x80"});
    return out;
}

TEST(LiteralGrid, RetracedPathsDrawAsTheLiteralScanDraws) {
    for (const FrameCase& c : retracedFrames())
        for (const char* radius : {"corner_radius=0", "corner_radius=60"}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << radius);
            const std::vector<std::string> args = {"--size", c.size, "--set",  "width=24",
                                                   "--set",  radius, "--path", c.path};
            const std::string ours = digestWith(GLUVANE_PLUGIN_PATH, args);
            EXPECT_FALSE(ours.empty());
            EXPECT_EQ(ours, digestWith(GLUVANE_LITERAL_PLUGIN_PATH, args));
        }
}

TEST(LiteralGrid, HairpinCrossedByFarPassesKeepsTheReachsCell) {
    // Twenty far passes would put more than 16,777,216 entries into the
    // reach's cells; the cell stays, and the mitre spike of the hairpin is
    // drawn where the reach's 3 x 3 block puts it
    std::string path = "M 20 75 L 118 75 L -1.4 87 L 5000 -30000";
    for (int i = 0; i < 10; ++i)
        path += " L 35000 0 L 5000 -30000";
    const std::vector<std::string> args = {"--size",   "200x150", "--set",
                                           "width=20", "--path",  path};
    EXPECT_EQ(digestWith(GLUVANE_PLUGIN_PATH, args), "538479d28ed267bb");
    EXPECT_EQ(digestWith(GLUVANE_LITERAL_PLUGIN_PATH, args), "538479d28ed267bb");
}

}  // namespace
