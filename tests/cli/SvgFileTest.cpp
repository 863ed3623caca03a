// SVG files as SVG draws them: the rendered <path> taken, placed in the
// layer through its transforms and the root's viewBox, and the layer size
// the file gives.
#include "CliTestSupport.h"
#include "host/cli/PathData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <zlib.h>

using namespace host::cli;

namespace {

const std::string kOpen = "<svg xmlns='http://www.w3.org/2000/svg'";

struct Point {
    double x, y;
};

// The first two vertices of the path an SVG text gives, in the layer.
std::pair<Point, Point> placed(const SvgPath& svg) {
    const Subpath p = parsePathData(svg.data, svg.toLayer).path;
    EXPECT_GE(p.vertices.size(), 2u);
    if (p.vertices.size() < 2)
        return {};
    return {{p.vertices[0].x, p.vertices[0].y}, {p.vertices[1].x, p.vertices[1].y}};
}

// Each file's path M 1 1 L 2 2 (or as written) in the layer, and the layer
// size: asked for, else the root's px or unitless width and height, else
// the viewBox's, else 1920x1080.
TEST(SvgFile, PathIsPlacedAsSvgPlacesIt) {
    const LayerSize none{};
    const LayerSize hd{1920, 1080, true};
    const std::string icon =
        kOpen +
        " width='16' height='16' viewBox='0 0 16 16'><g transform='translate(-641,-659)'>"
        "<path d='M 642,660 L 655,673'/></g></svg>";
    const std::string wide = " width='200' height='200' viewBox='0 0 100 50'";
    const struct {
        std::string text;
        LayerSize size;
        int width, height;
        Point a, b;
    } cases[] = {
        // A 16 x 16 icon whose group moves its drawing into the view
        {icon, none, 16, 16, {1, 1}, {14, 14}},
        // The same in a 1920 x 1080 layer: scaled 67.5 times, centred
        {icon, hd, 1920, 1080, {487.5, 67.5}, {1365, 945}},
        // meet (the default), centred in y; none; slice at the far corner
        {kOpen + wide + "><path d='M 10 10 L 20 10'/></svg>", none, 200, 200, {20, 70}, {40, 70}},
        {kOpen + wide + " preserveAspectRatio='none'><path d='M 10 10 L 20 10'/></svg>",
         none,
         200,
         200,
         {20, 40},
         {40, 40}},
        {kOpen + wide + " preserveAspectRatio='xMaxYMax slice'><path d='M 10 10 L 20 10'/></svg>",
         none,
         200,
         200,
         {-160, 40},
         {-120, 40}},
        {kOpen + wide + " preserveAspectRatio='xMinYMin'><path d='M 10 10 L 20 10'/></svg>",
         none,
         200,
         200,
         {20, 20},
         {40, 20}},
        // A viewBox with an origin
        {kOpen +
             " width='100' height='100' viewBox='-10 -20 100 100'><path d='M 0 0 L 1 1'/></svg>",
         none,
         100,
         100,
         {10, 20},
         {11, 21}},
        // Sizes: other units give way to the viewBox; one side follows it;
        // px is read, fractions round up; nothing gives 1920 x 1080
        {kOpen + " width='10mm' height='5mm' viewBox='0 0 40 30'><path d='M 1 1 L 2 2'/></svg>",
         none,
         40,
         30,
         {1, 1},
         {2, 2}},
        {kOpen + " width='300' viewBox='0 0 100 50'><path d='M 1 1 L 2 2'/></svg>",
         none,
         300,
         150,
         {3, 3},
         {6, 6}},
        {kOpen + " width='16px' height='16.5'><path d='M 1 1 L 2 2'/></svg>",
         none,
         16,
         17,
         {1, 1},
         {2, 2}},
        {kOpen + " width='50%' height='auto'><path d='M 1 1 L 2 2'/></svg>",
         none,
         1920,
         1080,
         {1, 1},
         {2, 2}},
        // Transforms of the path and its ancestors, innermost first
        {kOpen + "><g transform='scale(2)'><g transform='rotate(90)'>"
                 "<path transform='translate(5,0)' d='M 1 0 L 2 0'/></g></g></svg>",
         none,
         1920,
         1080,
         {0, 12},
         {0, 14}},
        {kOpen +
             "><g transform='matrix(1,0,0,1,5,6) skewX(45)'><path d='M 0 10 L 0 20'/></g></svg>",
         none,
         1920,
         1080,
         {15, 16},
         {25, 26}},
        {kOpen + "><g transform=' translate(10) , scale(2 3)rotate(180 1 1)'>"
                 "<path d='M 0 0 L 1 0'/></g></svg>",
         none,
         1920,
         1080,
         {14, 6},
         {12, 6}},
        // A nested <svg>: its place and its own viewBox
        {kOpen + " width='100' height='100'><svg x='10' y='20' width='50' height='50' "
                 "viewBox='0 0 5 5'><path d='M 1 1 L 2 2'/></svg></svg>",
         none,
         100,
         100,
         {20, 30},
         {30, 40}},
    };
    for (const auto& c : cases) {
        const SvgPath svg = readSvgText(c.text, "t.svg", "", c.size);
        EXPECT_EQ(svg.width, c.width) << c.text;
        EXPECT_EQ(svg.height, c.height) << c.text;
        const auto [a, b] = placed(svg);
        EXPECT_NEAR(a.x, c.a.x, 1e-9) << c.text;
        EXPECT_NEAR(a.y, c.a.y, 1e-9) << c.text;
        EXPECT_NEAR(b.x, c.b.x, 1e-9) << c.text;
        EXPECT_NEAR(b.y, c.b.y, 1e-9) << c.text;
    }
}

// Only rendered paths count: the one after each of these is taken.
TEST(SvgFile, OnlyRenderedPathsCount) {
    const char* const skipped[] = {
        "<defs><path d='M 0 0 L 1 1'/></defs>",
        "<clipPath><path d='M 0 0 L 1 1'/></clipPath>",
        "<mask><g><path d='M 0 0 L 1 1'/></g></mask>",
        "<marker><path d='M 0 0 L 1 1'/></marker>",
        "<symbol><path d='M 0 0 L 1 1'/></symbol>",
        "<pattern><path d='M 0 0 L 1 1'/></pattern>",
        "<g style='fill: red; display : none'><path d='M 0 0 L 1 1'/></g>",
        "<path display='none' d='M 0 0 L 1 1'/>",
        "<path style='display:none;fill:red' d='M 0 0 L 1 1'/>",
        "<x:path xmlns:x='urn:other' d='M 0 0 L 1 1'/>",
        "<g xmlns='urn:other'><path d='M 0 0 L 1 1'/></g>",
        "<path/>",
        "<path d=' '/>",
    };
    for (const char* s : skipped) {
        const SvgPath svg = readSvgText(kOpen + ">" + s + "<path id='good' d='M 7 7 L 8 8'/></svg>",
                                        "t.svg", "", {});
        EXPECT_EQ(svg.data, "M 7 7 L 8 8") << s;
        EXPECT_EQ(svg.element, "<path id=\"good\">") << s;
    }
    // A path of the SVG namespace under a prefix is drawn, and named by its
    // place when it has no id
    const SvgPath prefixed =
        readSvgText("<s:svg xmlns:s='http://www.w3.org/2000/svg'><s:path d='M 5 5 L 6 6'/></s:svg>",
                    "t.svg", "", {});
    EXPECT_EQ(prefixed.data, "M 5 5 L 6 6");
    const SvgPath third = readSvgText(
        kOpen +
            "><defs><path d='M 0 0 L 1 1'/><path d='M 0 0 L 1 1'/></defs><path d='M 9 9 L 1 1'/>"
            "</svg>",
        "t.svg", "", {});
    EXPECT_EQ(third.element, "the 3rd <path>");
    EXPECT_EQ(third.file, "t.svg");
}

// What cannot be read is refused with the file and the element named.
TEST(SvgFile, RefusalsNameTheFileAndElement) {
    const struct {
        std::string text;
        std::string id;
        const char* message;
    } cases[] = {
        {kOpen + "><rect/><circle/><rect/></svg>", "",
         "SVG file t.svg has no rendered <path>; it draws with <rect>, <circle>, and only <path> "
         "elements are read"},
        {kOpen + "><defs><path d='M 0 0 L 1 1'/></defs><line/></svg>", "",
         "SVG file t.svg has no rendered <path> (t.svg, the 1st <path> is inside <defs>); it "
         "draws with <line>, and only <path> elements are read"},
        {kOpen + "/>", "", "SVG file t.svg has no rendered <path>"},
        {kOpen + "><path d='M 0 0'", "", "cannot read SVG file t.svg: "},
        {"<html/>", "", "t.svg is not an SVG file: its root element is <html>"},
        {"<!DOCTYPE svg [<!ENTITY ns 'http://www.w3.org/2000/svg'>]><svg xmlns='&ns;'>"
         "<path d='M 0 0 L 1 1'/></svg>",
         "", "SVG file t.svg declares entities in its DOCTYPE"},
        {kOpen + "><g transform='rotate(x)'><path d='M 0 0 L 1 1'/></g></svg>", "",
         "t.svg, the 1st <g>: bad transform 'rotate(x)'"},
        {kOpen + "><path transform='scale(1e999)' d='M 0 0 L 1 1'/></svg>", "",
         "t.svg, the 1st <path>: bad transform 'scale(1e999)'"},
        {kOpen + " viewBox='0 0 0 10'><path d='M 0 0 L 1 1'/></svg>", "",
         "t.svg, the 1st <svg>: its viewBox has no area"},
        {kOpen + "><path id='a' d='M 0 0 L 1 1'/></svg>", "b",
         "SVG file t.svg has no element with id 'b'"},
        {kOpen + "><rect id='a'/></svg>", "a", "t.svg, <rect id=\"a\"> is not a <path>"},
        {kOpen + "><path id='a'/></svg>", "a", "t.svg, <path id=\"a\"> has no path data"},
    };
    for (const auto& c : cases) {
        try {
            (void)readSvgText(c.text, "t.svg", c.id, {});
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

// FILE#ID takes that element, even where it would not be drawn; a file
// compressed with gzip reads as the same file; a name with '#' that is a
// file is that file.
TEST(SvgFile, FilesByIdAndCompressed) {
    cli_test::ScratchDir dir;
    const std::string text = kOpen +
                             "><path id='one' d='M 1 1 L 2 2'/>"
                             "<defs><path id='two' d='M 3 3 L 4 4'/></defs></svg>";
    std::ofstream(dir.file("a.svg")) << text;
    std::ofstream(dir.file("b#c.svg")) << text;
    gzFile gz = gzopen(dir.file("a.svgz").c_str(), "wb");
    ASSERT_TRUE(gz);
    ASSERT_EQ(gzwrite(gz, text.data(), static_cast<unsigned>(text.size())), int(text.size()));
    gzclose(gz);
    std::ofstream(dir.file("bad.svgz")) << "\x1f\x8b\x08garbage";

    EXPECT_EQ(readSvgPath(dir.file("a.svg"), {}).data, "M 1 1 L 2 2");
    EXPECT_EQ(readSvgPath(dir.file("a.svg#two"), {}).data, "M 3 3 L 4 4");
    EXPECT_EQ(readSvgPath(dir.file("a.svg#two"), {}).element, "<path id=\"two\">");
    EXPECT_EQ(readSvgPath(dir.file("a.svgz"), {}).data, "M 1 1 L 2 2");
    EXPECT_EQ(readSvgPath(dir.file("a.svgz#two"), {}).data, "M 3 3 L 4 4");
    EXPECT_EQ(readSvgPath(dir.file("b#c.svg"), {}).data, "M 1 1 L 2 2");

    const struct {
        std::string fileAndId;
        std::string message;
    } bad[] = {
        {dir.file("none.svg"), "cannot read SVG file " + dir.file("none.svg") + ": "},
        {dir.path(), "cannot read SVG file " + dir.path() + ": it is a folder"},
        {dir.file("bad.svgz"), "cannot read SVG file " + dir.file("bad.svgz") + ": bad gzip data"},
        {dir.file("a.svg#"), "bad --svg '" + dir.file("a.svg#") + "'"},
    };
    for (const auto& c : bad) {
        try {
            (void)readSvgPath(c.fileAndId, {});
            ADD_FAILURE() << "accepted " << c.fileAndId;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

}  // namespace
