// SVG files as SVG draws them: the rendered path or basic shape taken,
// placed in the layer through its transforms, <use> elements and viewports,
// and the layer size the file gives; files in every encoding, with
// entities, and files made to take time or memory.
#include "CliTestSupport.h"
#include "host/cli/PathData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

using namespace host::cli;

namespace {

const std::string kOpen = "<svg xmlns='http://www.w3.org/2000/svg'";

struct Point {
    double x, y;
};

// The subpath an SVG file's path gives, in the layer, read as the command
// reads it.
Subpath drawn(const SvgPath& svg) {
    return parsePathData(svg.data, svg.toLayer, PathErrors::DrawUpTo).path;
}

// The first two vertices of the path an SVG text gives, in the layer.
std::pair<Point, Point> placed(const SvgPath& svg) {
    const Subpath p = drawn(svg);
    EXPECT_GE(p.vertices.size(), 2u);
    if (p.vertices.size() < 2)
        return {};
    return {{p.vertices[0].x, p.vertices[0].y}, {p.vertices[1].x, p.vertices[1].y}};
}

void expectPlaced(const SvgPath& svg, Point a, Point b, const std::string& what) {
    const auto [gotA, gotB] = placed(svg);
    EXPECT_NEAR(gotA.x, a.x, 1e-9) << what;
    EXPECT_NEAR(gotA.y, a.y, 1e-9) << what;
    EXPECT_NEAR(gotB.x, b.x, 1e-9) << what;
    EXPECT_NEAR(gotB.y, b.y, 1e-9) << what;
}

// What reading the text says when it refuses, or "accepted".
std::string refusal(const std::string& text, const std::string& id = "") {
    return cli_test::svgRefusal(text, id);
}

using cli_test::repeated;

// The code points of UTF-8 text.
std::vector<char32_t> codePoints(const std::string& utf8) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// UTF-8 text in another encoding: 1 byte a character (Latin-1), or UTF-16
// (2) or UTF-32 (4), big- or little-endian, with a byte order mark or not.
std::string encoded(const std::string& utf8, int unit, bool big = false, bool bom = false) {
    std::vector<char32_t> units;
    if (bom)
        units.push_back(0xFEFF);
    for (const char32_t cp : codePoints(utf8)) {
        if (unit == 2 && cp >= 0x10000) {
            units.push_back(0xD800 + ((cp - 0x10000) >> 10));
            units.push_back(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            units.push_back(cp);
        }
    }
    std::string out;
    for (const char32_t u : units)
        for (int k = 0; k < unit; ++k)
            out += static_cast<char>((u >> (8 * (big ? unit - 1 - k : k))) & 0xFF);
    return out;
}

// Each file's path M 1 1 L 2 2 (or as written) in the layer, and the layer
// size: asked for, else the root's absolute width and height, else the
// viewBox's, else 1920x1080. Lengths in other units are 96 px per inch.
TEST(SvgFile, PathIsPlacedAsSvgPlacesIt) {
    const LayerSize none{};
    const LayerSize hd{1920, 1080, true};
    const std::string icon =
        kOpen +
        " width='16' height='16' viewBox='0 0 16 16'><g transform='translate(-641,-659)'>"
        "<path d='M 642,660 L 655,673'/></g></svg>";
    const std::string wide = " width='200' height='200' viewBox='0 0 100 50'";
    const double in = 96, cm = in / 2.54, mm = cm / 10, pt = in / 72;
    // 10mm x 5mm, meet: scaled by the height, centred across
    const double mmScale = 5 * mm / 30, mmLeft = (10 * mm - 40 * mmScale) / 2;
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
        // Sizes: absolute units at 96 px per inch, the layer rounded up and
        // the viewBox fitted into the exact size; one side follows the
        // viewBox; px is read, fractions round up; nothing gives 1920 x 1080
        {kOpen + " width='10mm' height='5mm' viewBox='0 0 40 30'><path d='M 1 1 L 2 2'/></svg>",
         none,
         38,
         19,
         {mmLeft + mmScale, mmScale},
         {mmLeft + 2 * mmScale, 2 * mmScale}},
        {kOpen + " width='2in' height='1.5PT'><path d='M 1 1 L 2 2'/></svg>",
         none,
         192,
         2,
         {1, 1},
         {2, 2}},
        {kOpen + " width='300' viewBox='0 0 100 50'><path d='M 1 1 L 2 2'/></svg>",
         none,
         300,
         150,
         {3, 3},
         {6, 6}},
        {kOpen + " width='100%' height='2in' viewBox='0 0 100 50'><path d='M 1 1 L 2 2'/></svg>",
         none,
         384,
         192,
         {3.84, 3.84},
         {7.68, 7.68}},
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
        // ... in absolute units, inside the root's viewBox (scaled by 2)
        {kOpen + " width='400' height='300' viewBox='0 0 200 150'><svg x='1cm' y='3pt' "
                 "width='2in' height='1in' viewBox='0 0 2 1'><path d='M 0 0 L 1 1'/></svg></svg>",
         none,
         400,
         300,
         {2 * cm, 2 * 3 * pt},
         {2 * (cm + in), 2 * (3 * pt + in)}},
        {kOpen + "><svg x='1pc' y='2em' width='1ex' height='4mm'><path d='M 0 0 L 1 0'/></svg>"
                 "</svg>",
         none,
         1920,
         1080,
         {16, 32},
         {17, 32}},
        // em and ex of the font size in scope: an attribute or the style's
        // property (the later one, save !important, or the shorthand's
        // size), inherited, in any unit or relative to the inherited one
        {kOpen + "><g font-size='40'><svg x='1em' y='1ex'><path d='M 0 0 L 1 0'/></svg></g></svg>",
         none,
         1920,
         1080,
         {40, 20},
         {41, 20}},
        {kOpen + "><g style='font-size:30pt'><g font-size='x'><svg x='1em' y='.5em'>"
                 "<path d='M 0 0 L 1 0'/></svg></g></g></svg>",
         none,
         1920,
         1080,
         {40, 20},
         {41, 20}},
        {kOpen + "><g font-size='20'><g font-size='200%'><svg x='1em' font-size='1.5em' "
                 "y='2ex'><path d='M 0 0 L 1 0'/></svg></g></g></svg>",
         none,
         1920,
         1080,
         {60, 60},
         {61, 60}},
        {kOpen + "><g font-size='5' style='font-size: 10px !important; font-size: 30px'><g "
                 "style='font: italic 700 large/1.5 serif'><svg x='1em' y='1ex' "
                 "style='font:bold 2em sans-serif'><path d='M 0 0 L 1 0'/></svg></g></g></svg>",
         none,
         1920,
         1080,
         {36, 18},
         {37, 18}},
        {kOpen + " font-size='10' width='4em' height='3ex'><path d='M 1 1 L 2 2'/></svg>",
         none,
         40,
         15,
         {1, 1},
         {2, 2}},
        // A transform that is not singular, however small
        {kOpen + "><g transform='scale(1e-200)'><g transform='scale(1e200)'>"
                 "<path d='M 1 1 L 2 2'/></g></g></svg>",
         none,
         1920,
         1080,
         {1, 1},
         {2, 2}},
    };
    for (const auto& c : cases) {
        const SvgPath svg = readSvgText(c.text, "t.svg", "", c.size);
        EXPECT_EQ(svg.width, c.width) << c.text;
        EXPECT_EQ(svg.height, c.height) << c.text;
        EXPECT_TRUE(svg.warnings.empty()) << c.text;
        expectPlaced(svg, c.a, c.b, c.text);
    }
}

// Only rendered paths and shapes count: the one after each of these is
// taken.
TEST(SvgFile, OnlyRenderedPathsCount) {
    const char* const skipped[] = {
        // Templates, and elements whose content is not drawn
        "<defs><path d='M 0 0 L 1 1'/></defs>",
        "<clipPath><path d='M 0 0 L 1 1'/></clipPath>",
        "<mask><g><path d='M 0 0 L 1 1'/></g></mask>",
        "<marker><path d='M 0 0 L 1 1'/></marker>",
        "<symbol><path d='M 0 0 L 1 1'/></symbol>",
        "<symbol display='none'><path d='M 0 0 L 1 1'/></symbol>",
        "<pattern><path d='M 0 0 L 1 1'/></pattern>",
        "<linearGradient><path d='M 0 0 L 1 1'/></linearGradient>",
        "<radialGradient><rect width='5' height='5'/></radialGradient>",
        "<text><path d='M 0 0 L 1 1'/></text>",
        "<metadata><path d='M 0 0 L 1 1'/></metadata>",
        "<foreignObject><path d='M 0 0 L 1 1'/></foreignObject>",
        "<unknown><g><path d='M 0 0 L 1 1'/></g></unknown>",
        // display:none, other namespaces, failing conditions
        "<g style='fill: red; display : none'><path d='M 0 0 L 1 1'/></g>",
        "<path display='none' d='M 0 0 L 1 1'/>",
        "<path style='display:none;fill:red' d='M 0 0 L 1 1'/>",
        "<x:path xmlns:x='urn:other' d='M 0 0 L 1 1'/>",
        "<g xmlns='urn:other'><path d='M 0 0 L 1 1'/></g>",
        "<path systemLanguage='fr' d='M 0 0 L 1 1'/>",
        "<g requiredExtensions='urn:x'><path d='M 0 0 L 1 1'/></g>",
        "<g requiredFeatures=''><path d='M 0 0 L 1 1'/></g>",
        // Viewports that disable their content
        "<svg width='0'><path d='M 0 0 L 1 1'/></svg>",
        "<svg viewBox='0 0 0 5'><path d='M 0 0 L 1 1'/></svg>",
        "<svg font-size='0' width='1em'><path d='M 0 0 L 1 1'/></svg>",
        // Transforms that flatten the plane to a line or a point
        "<g transform='scale(.4 0)'><path d='M 0 0 L 1 1'/></g>",
        "<path transform='translate(3) matrix(1 2 2 4 5 5)' d='M 0 0 L 1 1'/>",
        "<g transform='rotate(30) scale(0)'><rect width='5' height='5'/></g>",
        "<defs><path id='d' d='M 0 0 L 1 1'/></defs>"
        "<use href='#d' transform='matrix(1e300 1e300 -2e300 -2e300 0 0)'/>",
        // Paths and shapes with nothing to draw
        "<path/>",
        "<path d=' '/>",
        "<rect width='0' height='5'/>",
        "<rect width='-1' height='5'/>",
        "<rect height='5'/>",
        "<circle r='0'/>",
        "<circle cx='5'/>",
        "<circle r='1em' font-size='0'/>",
        "<g style='font-size: 0%'><g font-size='2em'><rect width='1ex' height='5'/></g></g>",
        "<ellipse rx='0' ry='3'/>",
        "<ellipse/>",
        "<polyline points=''/>",
        "<polygon points='5'/>",
        "<polyline points='x 1 2'/>",
        // <use> of nothing it can draw
        "<use href='#nothing'/>",
        "<use href='other.svg#good'/>",
        "<use><path d='M 0 0 L 1 1'/></use>",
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

// Each basic shape draws exactly the path SVG defines it to be, in
// document order with paths and with its transforms; FILE#ID reaches it.
TEST(SvgFile, BasicShapesAreThePathsSvgDefines) {
    const std::string view = kOpen + " width='300' height='400'>";
    const std::string circle =
        "M 60 40 A 10 10 0 0 1 50 50 A 10 10 0 0 1 40 40 A 10 10 0 0 1 50 30 "
        "A 10 10 0 0 1 60 40 Z";
    // A radius of 10 % of the viewport's diagonal over the square root of 2
    char percentCircle[400];
    const double r = 10 / 100.0 * std::sqrt((300.0 * 300.0 + 400.0 * 400.0) / 2);
    std::snprintf(percentCircle, sizeof(percentCircle),
                  "M %.17g 200 A %.17g %.17g 0 0 1 150 %.17g A %.17g %.17g 0 0 1 %.17g 200 "
                  "A %.17g %.17g 0 0 1 150 %.17g A %.17g %.17g 0 0 1 %.17g 200 Z",
                  150 + r, r, r, 200 + r, r, r, 150 - r, r, r, 200 - r, r, r, 150 + r);
    const struct {
        std::string shape;
        std::string path;
    } cases[] = {
        {"<circle cx='50' cy='40' r='10'/>", circle},
        {"<circle cx='50%' cy='50%' r='10%'/>", percentCircle},
        {"<ellipse cx='50' cy='40' rx='20' ry='10'/>",
         "M 70 40 A 20 10 0 0 1 50 50 A 20 10 0 0 1 30 40 A 20 10 0 0 1 50 30 "
         "A 20 10 0 0 1 70 40 Z"},
        // A radius left out (or auto) is the other
        {"<ellipse cx='50' cy='40' ry='10'/>", circle},
        {"<ellipse cx='50' cy='40' rx='10' ry='auto'/>", circle},
        {"<rect x='10' y='20' width='30' height='40'/>", "M 10 20 H 40 V 60 H 10 Z"},
        {"<rect x='10' y='20' width='30' height='40' rx='5'/>",
         "M 15 20 H 35 A 5 5 0 0 1 40 25 V 55 A 5 5 0 0 1 35 60 H 15 A 5 5 0 0 1 10 55 "
         "V 25 A 5 5 0 0 1 15 20 Z"},
        // Radii clamped to half the sides: no straight part is left
        {"<rect x='10' y='20' width='30' height='40' ry='25'/>",
         "M 25 20 A 15 20 0 0 1 40 40 A 15 20 0 0 1 25 60 A 15 20 0 0 1 10 40 "
         "A 15 20 0 0 1 25 20 Z"},
        // A negative radius is invalid, so auto; a zero one leaves corners
        // square
        {"<rect x='10' y='20' width='30' height='40' rx='-3' ry='4'/>",
         "M 14 20 H 36 A 4 4 0 0 1 40 24 V 56 A 4 4 0 0 1 36 60 H 14 A 4 4 0 0 1 10 56 "
         "V 24 A 4 4 0 0 1 14 20 Z"},
        {"<rect x='10' y='20' width='30' height='40' rx='0' ry='6'/>", "M 10 20 H 40 V 60 H 10 Z"},
        // Percentages of the viewport, 300 x 400
        {"<rect x='10%' y='5%' width='50%' height='25%'/>", "M 30 20 H 180 V 120 H 30 Z"},
        {"<line x1='1' y1='2' x2='3' y2='4'/>", "M 1 2 L 3 4"},
        {"<polyline points='1,2 3,4 5 6'/>", "M 1 2 L 3 4 L 5 6"},
        {"<polygon points=' 1,2,3,4 5,6 '/>", "M 1 2 L 3 4 L 5 6 Z"},
    };
    for (const auto& c : cases) {
        const SvgPath shape = readSvgText(view + c.shape + "</svg>", "t.svg", "", {});
        const SvgPath path =
            readSvgText(view + "<path d='" + c.path + "'/></svg>", "t.svg", "", {});
        const std::string name = c.shape.substr(1, c.shape.find(' ') - 1);
        EXPECT_EQ(shape.element, "the 1st <" + name + ">");
        const Subpath got = drawn(shape), want = drawn(path);
        EXPECT_EQ(got.closed, want.closed) << c.shape;
        ASSERT_EQ(got.vertices.size(), want.vertices.size()) << c.shape;
        for (std::size_t k = 0; k < want.vertices.size(); ++k) {
            const BezierVertex &g = got.vertices[k], &w = want.vertices[k];
            EXPECT_TRUE(g.x == w.x && g.y == w.y && g.inX == w.inX && g.inY == w.inY &&
                        g.outX == w.outX && g.outY == w.outY)
                << c.shape << ": vertex " << k;
        }
    }

    const std::string text = kOpen +
                             "><g transform='translate(5,5)'><rect id='r' x='1' y='2' "
                             "width='3' height='4'/></g><path id='p' d='M 0 0 L 1 1'/>"
                             "<circle id='c' transform='scale(2)' cx='10' cy='10' r='1'/></svg>";
    const SvgPath first = readSvgText(text, "t.svg", "", {});
    EXPECT_EQ(first.element, "<rect id=\"r\">");
    expectPlaced(first, {6, 7}, {9, 7}, "the rect");
    expectPlaced(readSvgText(text, "t.svg", "c", {}), {22, 20}, {20, 22}, "the circle");
}

// A <use> draws what it refers to where it stands: its transform, then its
// x and y, then the element's own transform; a <symbol> or <svg> takes the
// <use>'s width and height for its viewport. The root is 200 x 100.
TEST(SvgFile, UseDrawsWhereItStands) {
    const std::string defsPath = "<defs><path id='p' d='M 0 0 L 20 20'/></defs>";
    const std::string symbol =
        "<symbol id='s' viewBox='0 0 10 10'><path d='M 0 0 L 10 10'/></symbol>";
    const struct {
        std::string body;
        std::string id;
        Point a, b;
        std::string element;
    } cases[] = {
        {defsPath + "<use xlink:href='#p' x='10' y='80'/>", "", {10, 80}, {30, 100}, "p"},
        {defsPath + "<use href=' #p ' x='10' y='80'/>", "", {10, 80}, {30, 100}, "p"},
        // FILE#ID of a path only a <use> draws: placed by that <use>
        {defsPath + "<use href='#p' x='10' y='80'/>", "p", {10, 80}, {30, 100}, "p"},
        {defsPath + "<use href='#p' transform='scale(2)' x='5' y='1'/>",
         "",
         {10, 2},
         {50, 42},
         "p"},
        {"<defs><g id='g' transform='translate(1,2)'><path id='q' d='M 0 0 L 1 0'/></g></defs>"
         "<use href='#g' x='10'/>",
         "",
         {11, 2},
         {12, 2},
         "q"},
        // A <use> of a <use>
        {defsPath + "<defs><use id='u' href='#p' x='1'/></defs><use href='#u' x='10'/>",
         "",
         {11, 0},
         {31, 20},
         "p"},
        // A symbol fitted into the <use>'s size, meet and centred; without
        // a size, into the viewport
        {symbol + "<use href='#s' x='10' y='20' width='50' height='50'/>",
         "",
         {10, 20},
         {60, 70},
         ""},
        {symbol + "<use href='#s' x='10' y='20' width='100' height='50'/>",
         "",
         {35, 20},
         {85, 70},
         ""},
        {symbol + "<use href='#s'/>", "", {50, 0}, {150, 100}, ""},
        // display does not apply to a <symbol>
        {"<symbol id='s' display='none' viewBox='0 0 10 10'><path d='M 0 0 L 10 10'/></symbol>"
         "<use href='#s' x='10' y='20' width='50' height='50'/>",
         "",
         {10, 20},
         {60, 70},
         ""},
        {"<symbol id='s' style='display:none' viewBox='0 0 10 10'><path id='p' d='M 0 0 L 10 10'/>"
         "</symbol><use href='#s' width='50' height='50'/>",
         "p",
         {0, 0},
         {50, 50},
         "p"},
        // Each instance at its own font size: none at 0, the second at 2,
        // its width and height in the <use>'s
        {"<defs><rect id='r' width='1em' height='5'/></defs><g font-size='0'><use href='#r'/>"
         "</g><use href='#r' x='3em' font-size='2'/>",
         "",
         {6, 0},
         {8, 0},
         ""},
        {"<defs><svg id='v' viewBox='0 0 1 1'><path d='M 0 0 L 1 1'/></svg></defs>"
         "<g font-size='10'><use href='#v' width='2em' height='3em' font-size='20'/></g>",
         "",
         {0, 10},
         {40, 50},
         ""},
        {"<defs><svg id='v' width='10' height='10' viewBox='0 0 1 1'><path d='M 0 0 L 1 1'/>"
         "</svg></defs><use href='#v' x='3' width='20' height='20'/>",
         "",
         {3, 0},
         {23, 20},
         ""},
        // A path drawn by an earlier <use> and in its own place: the first
        // drawing is the <use>'s; by its id, its own place
        {"<use href='#p' x='100'/><path id='p' d='M 0 0 L 1 1'/>", "", {100, 0}, {101, 1}, "p"},
        {"<use href='#p' x='100'/><path id='p' d='M 0 0 L 1 1'/>", "p", {0, 0}, {1, 1}, "p"},
        // Drawn by two: the first; what is around it in <defs> plays no part
        {"<defs><g transform='translate(7,7)'><path id='p' d='M 0 0 L 1 1'/></g></defs>"
         "<use href='#p' x='1'/><use href='#p' x='2'/>",
         "p",
         {1, 0},
         {2, 1},
         "p"},
    };
    for (const auto& c : cases) {
        const std::string text = kOpen +
                                 " xmlns:xlink='http://www.w3.org/1999/xlink' width='200' "
                                 "height='100'>" +
                                 c.body + "</svg>";
        const SvgPath svg = readSvgText(text, "t.svg", c.id, {});
        expectPlaced(svg, c.a, c.b, text);
        EXPECT_TRUE(svg.warnings.empty()) << text;
        if (!c.element.empty()) {
            EXPECT_EQ(svg.element, "<path id=\"" + c.element + "\">") << text;
        }
    }
}

// References that come back to themselves draw nothing, and references
// that multiply are refused once they bring in a million elements; chains
// of references and deep trees are read without recursion.
TEST(SvgFile, UseCyclesAndRunawayReferences) {
    for (const char* body : {
             "<g id='a'><use href='#a'/></g>",
             "<use id='u' href='#u'/>",
             "<g id='b'><use href='#c'/></g><g id='c'><use href='#b'/></g>",
             "<defs><g id='b'><g id='c'><use href='#b'/></g></g></defs><use href='#c'/>",
         }) {
        EXPECT_EQ(refusal(kOpen + ">" + body + "</svg>"),
                  "SVG file t.svg has no rendered <path> or basic shape")
            << body;
        EXPECT_EQ(
            readSvgText(kOpen + ">" + body + "<path d='M 1 1 L 2 2'/></svg>", "t.svg", "", {}).data,
            "M 1 1 L 2 2");
    }
    // Each level draws the one below twice: 2^30 elements
    std::string doubling = kOpen + "><defs><g id='g0'><rect/></g>";
    for (int k = 1; k <= 30; ++k)
        doubling += "<g id='g" + std::to_string(k) + "'><use href='#g" + std::to_string(k - 1) +
                    "'/><use href='#g" + std::to_string(k - 1) + "'/></g>";
    doubling += "</defs><use href='#g30'/><path d='M 1 1 L 2 2'/></svg>";
    EXPECT_EQ(refusal(doubling),
              "SVG file t.svg: its <use> elements bring in more than 1000000 elements");
    // ... and below the bound, 2^17 copies of a group with a long style,
    // each read as the first: the path after them is taken
    std::string heavy = kOpen + "><defs><g id='g0' style='" + repeated("fill:red;", 20000) +
                        "display:inline'><rect width='1em' height='1' font-size='0'/></g>";
    for (int k = 1; k <= 17; ++k)
        heavy += "<g id='g" + std::to_string(k) + "'><use href='#g" + std::to_string(k - 1) +
                 "'/><use href='#g" + std::to_string(k - 1) + "'/></g>";
    heavy += "</defs><use href='#g17'/><path d='M 1 1 L 2 2'/></svg>";
    EXPECT_EQ(readSvgText(heavy, "t.svg", "", {}).data, "M 1 1 L 2 2");

    // 200,000 nested groups, and a chain of 100,000 <use> elements, each
    // one step to the right
    const int depth = 200000;
    const std::string nested = kOpen + ">" + repeated("<g>", depth) + "<path d='M 0 0 L 1 1'/>" +
                               repeated("</g>", depth) + "</svg>";
    EXPECT_EQ(readSvgText(nested, "t.svg", "", {}).data, "M 0 0 L 1 1");
    const int uses = 100000;
    std::string chain = kOpen + "><defs><path id='u" + std::to_string(uses) + "' d='M 0 0 L 1 0'/>";
    for (int k = uses - 1; k >= 1; --k)
        chain +=
            "<use id='u" + std::to_string(k) + "' href='#u" + std::to_string(k + 1) + "' x='1'/>";
    chain += "</defs><use href='#u1' x='1'/></svg>";
    expectPlaced(readSvgText(chain, "t.svg", "", {}), {uses, 0}, {uses + 1, 0}, "the chain");
}

// A <switch> renders its first direct child, among graphics elements and
// containers, whose conditions pass: the reader's language is English, it
// has SVG 1.1's features and no extension of another application.
// Conditions that fail outside a <switch> hide their element.
TEST(SvgFile, SwitchRendersItsFirstChildThatPasses) {
    const struct {
        const char* body;
        const char* data;
    } cases[] = {
        {"<switch><path systemLanguage='fr' d='M 1 1 L 2 2'/><path systemLanguage='de, en-GB' "
         "d='M 3 3 L 4 4'/><path d='M 5 5 L 6 6'/></switch>",
         "M 3 3 L 4 4"},
        {"<switch><path systemLanguage='en' requiredExtensions='http://example.org/x' "
         "d='M 1 1 L 2 2'/><path requiredFeatures='' d='M 1 1 L 2 2'/><path requiredFeatures="
         "'http://www.w3.org/TR/SVG11/feature#Shape' d='M 3 3 L 4 4'/></switch>",
         "M 3 3 L 4 4"},
        {"<switch><desc>x</desc><title/><unknown/><g><path d='M 3 3 L 4 4'/></g>"
         "<path d='M 5 5 L 6 6'/></switch>",
         "M 3 3 L 4 4"},
        // A child that draws nothing is still the one rendered
        {"<switch><g/><path d='M 1 1 L 2 2'/></switch><path d='M 3 3 L 4 4'/>", "M 3 3 L 4 4"},
        // An editor's export: its own extension first, then the drawing
        {"<switch><foreignObject requiredExtensions='http://ns.example.com/VectorEditor/10.0/'>"
         "<path d='M 1 1 L 2 2'/></foreignObject><g><path d='M 3 3 L 4 4'/></g></switch>",
         "M 3 3 L 4 4"},
        {"<path systemLanguage='fr' d='M 1 1 L 2 2'/><path systemLanguage='EN-us' "
         "d='M 3 3 L 4 4'/>",
         "M 3 3 L 4 4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readSvgText(kOpen + ">" + c.body + "</svg>", "t.svg", "", {}).data, c.data)
            << c.body;
}

// Every encoding XML allows that the parser converts is read, by its byte
// order mark, by how "<?" is written, or by the encoding declared.
TEST(SvgFile, EncodingsAreConverted) {
    const std::string body = kOpen + "><!-- \u00a9 --><path id='p\u00e9' d='M 1 1 L 2 2'/></svg>";
    const std::string wideBody = "<!-- \U0001F600 -->" + body;
    const std::string declared = "<?xml version='1.0' encoding='UTF-16'?>" + body;
    const std::string files[] = {
        body,
        "\xEF\xBB\xBF" + body,
        encoded("<?xml version='1.0' encoding='ISO-8859-1'?>" + body, 1),
        encoded("<?xml version=\"1.0\" encoding=\"latin1\" standalone=\"yes\"?>" + body, 1),
        // windows-1252: the euro sign is 0x80
        "<?xml version='1.0' encoding='windows-1252'?><!-- \x80 -->" + encoded(body, 1),
        encoded(wideBody, 2, false, true),
        encoded(wideBody, 2, true, true),
        encoded(declared, 2, false),
        encoded(declared, 2, true),
        encoded(wideBody, 4, false, true),
        encoded(wideBody, 4, true, false),
    };
    for (const std::string& file : files) {
        const SvgPath svg = readSvgText(file, "t.svg", "", {});
        EXPECT_EQ(svg.element, "<path id=\"p\u00e9\">") << file;
        EXPECT_EQ(svg.data, "M 1 1 L 2 2") << file;
    }
}

// Internal general entities are expanded: in content, with markup, and in
// attribute values, where their quotes are data.
TEST(SvgFile, EntitiesAreExpanded) {
    const struct {
        std::string doctype;
        std::string body;
        std::string element;
        std::string data;
    } cases[] = {
        // Namespaces as an editor exports them
        {"<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
         "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n"
         "\t<!ENTITY ns_ed \"http://ns.example.com/VectorEditor/10.0/\">\n"
         "\t<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\n]>\n",
         "<svg xmlns:i='&ns_ed;' xmlns='&ns_svg;'><path i:x='1' d='M 1 1 L 2 2'/></svg>",
         "the 1st <path>", "M 1 1 L 2 2"},
        // Markup, nested entities and character references
        {"<!DOCTYPE svg [<!-- shapes --><!ENTITY Smile \"<g><circle id='c' r='&r;'/></g>\">"
         "<!ENTITY r '&#49;0'><?pi x?><!ENTITY % p 'x'><!ATTLIST svg a CDATA '>'>]>",
         kOpen + ">&Smile;</svg>", "<circle id=\"c\">", ""},
        {"<!DOCTYPE svg [<!ENTITY d 'M 1 1 L 2 2'><!ENTITY d 'x'><!ENTITY q 'a\"b&#39;c'>]>",
         kOpen + "><path id=\"&q;&amp;&#x41;\" d='&d;'/></svg>", "<path id=\"a\"b'c&A\">",
         "M 1 1 L 2 2"},
    };
    for (const auto& c : cases) {
        const SvgPath svg = readSvgText(c.doctype + c.body, "t.svg", "", {});
        EXPECT_EQ(svg.element, c.element) << c.doctype;
        if (!c.data.empty()) {
            EXPECT_EQ(svg.data, c.data) << c.doctype;
        }
    }
}

// Positions in messages count the characters of the file's own text,
// whatever its encoding, and before its entities are expanded.
TEST(SvgFile, MessagesCountTheFilesCharacters) {
    const std::string latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?>";
    const std::string head = kOpen + "><!-- \u00e9\u00a9 --><path d='M 1 1 L 2 2' ";
    const std::string body = head + "d='M 2 2'/></svg>";
    const struct {
        std::string file;
        std::size_t before;  // characters before the second d
    } files[] = {
        {body, codePoints(head).size()},
        {"\xEF\xBB\xBF" + body, codePoints(head).size()},
        {encoded(latin1 + body, 1), latin1.size() + codePoints(head).size()},
        {encoded(body, 2, false, true), codePoints(head).size()},
        {encoded(body, 4, true, false), codePoints(head).size()},
    };
    for (const auto& f : files)
        EXPECT_EQ(refusal(f.file),
                  "cannot read SVG file t.svg: a second attribute 'd' on one "
                  "element at character " +
                      std::to_string(f.before + 1));

    // After entities, as the file has them
    const std::string doctype =
        "<!DOCTYPE svg [<!ENTITY e 'twenty-six characters long'><!ENTITY g '<g>&e;</g>'>]>";
    const std::string withEntities =
        doctype + kOpen + "><title>&e;&e;</title>&g;<path d='M 1 1 L 2 2' d='x'/></svg>";
    EXPECT_NE(refusal(withEntities)
                  .find("at character " + std::to_string(withEntities.find("d='x'") + 1)),
              std::string::npos)
        << refusal(withEntities);

    // The parser's own faults, the same in every encoding
    const std::string broken = kOpen + "><!-- \u00e9 --><path d='M 1 1 L 2 2'/></svx>";
    const std::string said = refusal(broken);
    EXPECT_EQ(said.rfind("cannot read SVG file t.svg: ", 0), 0u) << said;
    EXPECT_EQ(refusal(encoded(broken, 2, true, true)), said);
    EXPECT_EQ(refusal(encoded(broken, 4, false, true)), said);
}

// What cannot be read is refused in one line with the file and the
// element named.
TEST(SvgFile, RefusalsNameTheFileAndElement) {
    std::string laughs = "<!DOCTYPE svg [<!ENTITY l0 'ha'>";
    for (int k = 1; k <= 12; ++k)
        laughs += "<!ENTITY l" + std::to_string(k) + " '" + [&] {
            std::string ten;
            for (int n = 0; n < 10; ++n)
                ten += "&l" + std::to_string(k - 1) + ";";
            return ten;
        }() + "'>";
    laughs += "]>" + kOpen + "><title>&l12;</title><path d='M 0 0 L 1 1'/></svg>";
    const std::string manyElements = kOpen + ">" + repeated("<g/>", 4000000) + "</svg>";
    // An element of many attributes, its second a3 last
    std::string manyAttributes = kOpen + "><g";
    for (int k = 0; k < 20; ++k)
        manyAttributes += " a" + std::to_string(k) + "='1'";
    manyAttributes += " a3='2'/></svg>";
    const std::string secondA3 =
        "cannot read SVG file t.svg: a second attribute 'a3' on one element at character " +
        std::to_string(manyAttributes.rfind("a3") + 1);
    const struct {
        std::string text;
        std::string id;
        std::string message;
    } cases[] = {
        {kOpen + "><rect/><circle/><rect/></svg>", "",
         "SVG file t.svg has no rendered <path> or basic shape (t.svg, the 1st <rect> has no "
         "width or height)"},
        {kOpen + "><defs><path d='M 0 0 L 1 1'/></defs><line/></svg>", "", "accepted"},
        {kOpen + "><defs><path d='M 0 0 L 1 1'/></defs></svg>", "",
         "SVG file t.svg has no rendered <path> or basic shape (t.svg, the 1st <path> is inside "
         "<defs>)"},
        {kOpen + "><g systemLanguage='fr'><path d='M 0 0 L 1 1'/></g></svg>", "",
         "SVG file t.svg has no rendered <path> or basic shape (t.svg, the 1st <path> is inside "
         "<g> that fails its systemLanguage test)"},
        {kOpen + " viewBox='0 0 0 10'><path d='M 0 0 L 1 1'/></svg>", "",
         "SVG file t.svg has no rendered <path> or basic shape (t.svg, the 1st <path> is inside "
         "<svg> that has a viewBox of no area)"},
        // A root of width or height 0 renders nothing, whatever is asked
        {kOpen + " width='0' height='50'><path d='M 0 0 L 1 1'/></svg>", "",
         "SVG file t.svg has no rendered <path> or basic shape (t.svg, the 1st <path> is inside "
         "<svg> that has no width or height)"},
        {kOpen + " font-size='0' height='2em'><g><path id='a' d='M 0 0 L 1 1'/></g></svg>", "a",
         "SVG file t.svg has no rendered <path> or basic shape (t.svg, <path id=\"a\"> is inside "
         "<svg> that has no width or height)"},
        {kOpen + " width='0%'/>", "", "SVG file t.svg has no rendered <path> or basic shape"},
        {kOpen + "><g transform='scale(.4 0)'><path d='M 0 0 L 1 1'/></g></svg>", "",
         "SVG file t.svg has no rendered <path> or basic shape (t.svg, the 1st <path> is inside "
         "<g> that has a transform that flattens it to a line or a point)"},
        // ... also where its id asks for it, or where transforms that are
        // not singular make one that is
        {kOpen + "><g transform='scale(0 1)'><path id='a' d='M 0 0 L 1 1'/></g></svg>", "a",
         "t.svg, <path id=\"a\"> is flattened to a line or a point by its transforms, and SVG "
         "draws nothing of it"},
        {kOpen + "><g transform='scale(1e-200)'><path transform='scale(1e-200)' d='M 0 0 L 1 1'/>"
                 "</g></svg>",
         "",
         "t.svg, the 1st <path> is flattened to a line or a point by its transforms, and SVG "
         "draws nothing of it"},
        {kOpen + "/>", "", "SVG file t.svg has no rendered <path> or basic shape"},
        {kOpen + "><path d='M 0 0'", "", "cannot read SVG file t.svg: "},
        {"<html/>", "", "t.svg is not an SVG file: its root element is <html>"},
        {kOpen + "><path id='a' d='M 0 0 L 1 1'/></svg>", "b",
         "SVG file t.svg has no element with id 'b'"},
        {kOpen + "><g id='a'/></svg>", "a", "t.svg, <g id=\"a\"> is not a <path> or basic shape"},
        {kOpen + "><path id='a'/></svg>", "a", "t.svg, <path id=\"a\"> has no path data"},
        {kOpen + "><rect id='a' width='5'/></svg>", "a",
         "t.svg, <rect id=\"a\"> has no width or height"},
        {kOpen + "><g font-size='0'><rect id='a' width='1em' height='5'/></g></svg>", "a",
         "t.svg, <rect id=\"a\"> has no width or height"},
        // Not well-formed, where the parser lets it through
        {kOpen + "><path d='M 0 0 L 1 1' d='M 2 2'/></svg>", "",
         "cannot read SVG file t.svg: a second attribute 'd' on one element at character 63"},
        {manyAttributes, "", secondA3},
        {kOpen + "/><svg/>", "",
         "cannot read SVG file t.svg: a second root element at character 42"},
        {kOpen + "/> x", "", "cannot read SVG file t.svg: text after the root element"},
        {"x" + kOpen + "/>", "", "cannot read SVG file t.svg: text before the root element"},
        {kOpen + "/><!DOCTYPE svg>", "",
         "cannot read SVG file t.svg: a DOCTYPE after the root element"},
        {kOpen + "><path id='a<b' d='M 0 0 L 1 1'/></svg>", "",
         "cannot read SVG file t.svg: a '<' in an attribute value at character 52"},
        {kOpen + "><title>A & B</title></svg>", "",
         "cannot read SVG file t.svg: an '&' that starts no entity or character reference"},
        {kOpen + "><title>&#xZ;</title></svg>", "",
         "cannot read SVG file t.svg: a bad character reference"},
        // Entities
        {kOpen + "><title>&nbsp;</title></svg>", "",
         "cannot read SVG file t.svg: a reference to the undeclared entity 'nbsp' at character 48"},
        {"<!DOCTYPE svg [<!ENTITY a '&b;'><!ENTITY b 'x&a;'>]>" + kOpen +
             "><title>&a;</title></svg>",
         "", "cannot read SVG file t.svg: the entity 'a' refers to itself at character 100"},
        {laughs, "",
         "cannot read SVG file t.svg: its entity references expand to more than 16 MiB"},
        {"<!DOCTYPE svg [<!ENTITY e SYSTEM 'file:///etc/hostname'>]>" + kOpen +
             "><title>&e;</title></svg>",
         "",
         "SVG file t.svg refers to the external entity 'e' at character 106, which this reader "
         "does not read"},
        {"<!DOCTYPE svg [<!ENTITY e PUBLIC 'x' 'e.gif' NDATA gif>]>" + kOpen +
             "><title>&e;</title></svg>",
         "", "SVG file t.svg refers to the external entity 'e'"},
        {"<!DOCTYPE svg [<!ENTITY e 'x'>" + kOpen + "/>", "",
         "cannot read SVG file t.svg: a DOCTYPE that does not parse"},
        // Encodings
        {"<?xml version='1.0' encoding='x-made-up'?>" + kOpen + "><title>\x82\xa0</title></svg>",
         "",
         "cannot read SVG file t.svg: it is in the encoding 'x-made-up', which this system does "
         "not convert"},
        {std::string("\xFF\xFE<\0s\0\0\xD8", 8), "",
         "cannot read SVG file t.svg: it is not valid UTF-16 at character 3"},
        {manyElements, "", "cannot read SVG file t.svg: it has more than 4000000 elements"},
    };
    for (const auto& c : cases) {
        const std::string said = refusal(c.text, c.id);
        EXPECT_EQ(said.rfind(c.message, 0), 0u) << said;
        EXPECT_EQ(said.find('\n'), std::string::npos) << said;
    }
}

// What SVG ignores or reads in part gives a warning: a transform that does
// not parse, points of a lone coordinate or with a fault part way, and a
// FILE#ID that nothing renders, which is placed where it stands.
TEST(SvgFile, WarnsOfWhatSvgIgnores) {
    const struct {
        std::string body;
        std::string id;
        std::vector<std::string> warnings;
        Point a, b;
    } cases[] = {
        {"<g transform='rotate(x)'><g transform='translate(3)'><path transform='scale(2) foo' "
         "d='M 1 1 L 2 2'/></g></g>",
         "",
         {"t.svg, the 1st <g>: transform 'rotate(x)' does not parse: ignored, as SVG ignores it "
          "(and one more around the path)"},
         {4, 1},
         {5, 2}},
        {"<path transform='scale(1e999)' d='M 1 1 L 2 2'/>",
         "",
         {"t.svg, the 1st <path>: transform 'scale(1e999)' does not parse: ignored, as SVG "
          "ignores it"},
         {1, 1},
         {2, 2}},
        {"<polyline points='1 1 2 2 3'/>",
         "",
         {"t.svg, the 1st <polyline>: its points end with a lone coordinate: drawn without it, "
          "as SVG draws it"},
         {1, 1},
         {2, 2}},
        {"<polygon points='1 1 2 2 x 3'/>",
         "",
         {"t.svg, the 1st <polygon>: its points do not parse at character 9: '1 1 2 2 x 3': "
          "drawn up to there, as SVG draws it"},
         {1, 1},
         {2, 2}},
        {"<defs><path id='p' d='M 1 1 L 2 2'/></defs>",
         "p",
         {"t.svg, <path id=\"p\"> is inside <defs>, and no <use> draws it: it is placed where it "
          "stands"},
         {1, 1},
         {2, 2}},
        {"<g transform='translate(5)' display='none'><path id='p' d='M 1 1 L 2 2'/></g>",
         "p",
         {"t.svg, <path id=\"p\"> is under display:none, and no <use> draws it: it is placed "
          "where it stands"},
         {6, 1},
         {7, 2}},
    };
    for (const auto& c : cases) {
        const SvgPath svg = readSvgText(kOpen + ">" + c.body + "</svg>", "t.svg", c.id, {});
        EXPECT_EQ(svg.warnings, c.warnings) << c.body;
        expectPlaced(svg, c.a, c.b, c.body);
    }
}

// FILE#ID takes that element; a file compressed with gzip reads as the
// same file; a name with '#' that is a file is that file; a pipe is read to
// its end. Files beyond the size cap, on disk, from a pipe or inflated, are
// refused.
TEST(SvgFile, FilesStreamsAndTheirSize) {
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

    // A pipe, the text written in pieces; and one that holds a byte more
    // than the cap
    const std::string fifo = dir.file("pipe.svg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::signal(SIGPIPE, SIG_IGN);
    const auto writeToPipe = [&](std::size_t spaces) {
        return std::thread([&, spaces] {
            const int fd = open(fifo.c_str(), O_WRONLY);
            const std::string block(1 << 20, ' ');
            for (std::size_t left = spaces; left > 0;) {
                const ssize_t n = write(fd, block.data(), std::min(left, block.size()));
                if (n <= 0)
                    break;
                left -= static_cast<std::size_t>(n);
            }
            for (std::size_t at = 0; at < text.size(); at += 7)
                (void)!write(fd, text.data() + at, std::min<std::size_t>(7, text.size() - at));
            close(fd);
        });
    };
    std::thread writer = writeToPipe(100000);
    EXPECT_EQ(readSvgPath(fifo, {}).data, "M 1 1 L 2 2");
    writer.join();
    const std::string tooLarge = " more than 256 MiB, beyond any drawing this reader takes";
    writer = writeToPipe(kMaxSvgFileBytes + 1 - text.size());
    try {
        (void)readSvgPath(fifo, {});
        ADD_FAILURE() << "a pipe beyond the cap was read";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "cannot read SVG file " + fifo + ": it holds" + tooLarge);
    }
    writer.join();

    // A file a byte beyond the cap, without its bytes
    const std::string large = dir.file("large.svg");
    std::ofstream(large) << text;
    ASSERT_EQ(truncate(large.c_str(), static_cast<off_t>(kMaxSvgFileBytes + 1)), 0);

    // Inflating beyond the cap: a gzip trailer that says so, and one that
    // claims less
    std::string zipped;
    {
        std::ifstream in(dir.file("a.svgz"), std::ios::binary);
        zipped.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::uint32_t claim = kMaxSvgFileBytes + 1;
    for (int k = 0; k < 4; ++k)
        zipped[zipped.size() - 4 + k] = static_cast<char>((claim >> (8 * k)) & 0xFF);
    std::ofstream(dir.file("claims.svgz"), std::ios::binary) << zipped;
    {
        z_stream z{};
        ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY), Z_OK);
        std::ofstream out(dir.file("bomb.svgz"), std::ios::binary);
        std::string block(1 << 20, ' ');
        std::vector<char> buffer(1 << 16);
        const std::size_t blocks = (kMaxSvgFileBytes >> 20) + 1;
        for (std::size_t k = 0; k <= blocks; ++k) {
            z.next_in = reinterpret_cast<Bytef*>(block.data());
            z.avail_in = k < blocks ? static_cast<uInt>(block.size()) : 0;
            do {
                z.next_out = reinterpret_cast<Bytef*>(buffer.data());
                z.avail_out = static_cast<uInt>(buffer.size());
                deflate(&z, k < blocks ? Z_NO_FLUSH : Z_FINISH);
                out.write(buffer.data(), static_cast<std::streamsize>(buffer.size() - z.avail_out));
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
        // A trailer that claims a small file
        out.seekp(-4, std::ios::end);
        out.write("\x10\0\0\0", 4);
    }

    const struct {
        std::string fileAndId;
        std::string message;
    } bad[] = {
        {dir.file("none.svg"), "cannot read SVG file " + dir.file("none.svg") + ": "},
        {dir.path(), "cannot read SVG file " + dir.path() + ": it is a folder"},
        {dir.file("bad.svgz"), "cannot read SVG file " + dir.file("bad.svgz") + ": bad gzip data"},
        {dir.file("a.svg#"), "bad --svg '" + dir.file("a.svg#") + "'"},
        {large, "cannot read SVG file " + large + ": it holds" + tooLarge},
        // Its trailer is not trusted: the data inflates to less
        {dir.file("claims.svgz"), "cannot read SVG file " + dir.file("claims.svgz") +
                                      ": bad gzip data (incorrect length check)"},
        {dir.file("bomb.svgz"),
         "cannot read SVG file " + dir.file("bomb.svgz") + ": it inflates to" + tooLarge},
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

// A .svgz reads as gzip reads it: members one after another as one text,
// bytes after the last that start no member ignored with a warning, and a
// file cut short anywhere refused as truncated (its last bytes are not a
// trailer to trust).
TEST(SvgFile, GzipFilesReadAsGzipReadsThem) {
    cli_test::ScratchDir dir;
    const std::string text = kOpen + "><path id='one' d='M 1 1 L 2 2'/></svg>";
    const auto gzip = [](const std::string& plain) {
        z_stream z{};
        EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY), Z_OK);
        std::string out(deflateBound(&z, static_cast<uLong>(plain.size())), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
        z.avail_in = static_cast<uInt>(plain.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        out.resize(out.size() - z.avail_out);
        deflateEnd(&z);
        return out;
    };
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
        return dir.file(name);
    };
    const std::string whole = gzip(text);
    const std::string half = text.substr(0, text.size() / 2);

    const std::string two = write("two.svgz", gzip(half) + gzip(text.substr(half.size())));
    const SvgPath joined = readSvgPath(two, {});
    EXPECT_EQ(joined.data, "M 1 1 L 2 2");
    EXPECT_TRUE(joined.warnings.empty());

    for (const std::string& after :
         {std::string("garbage\n"), std::string(512, '\0'), std::string("\x1f")}) {
        const std::string file = write("after.svgz", whole + after);
        const SvgPath svg = readSvgPath(file, {});
        EXPECT_EQ(svg.data, "M 1 1 L 2 2");
        EXPECT_EQ(svg.warnings, std::vector<std::string>{"SVG file " + file + ": the " +
                                                         std::to_string(after.size()) +
                                                         " bytes after its gzip data are "
                                                         "ignored, as gzip ignores them"});
    }

    // Cut anywhere, in the one member or in the second (from its first two
    // bytes on: one byte alone starts no member)
    const std::string both = whole + whole;
    for (std::size_t size = 2; size < both.size(); ++size) {
        if (size == whole.size() || size == whole.size() + 1)
            continue;
        const std::string file = write("cut.svgz", both.substr(0, size));
        try {
            (void)readSvgPath(file, {});
            ADD_FAILURE() << "read a file cut to " << size << " bytes";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "cannot read SVG file " + file +
                                                 ": it is truncated: its gzip data ends part way")
                << size;
        }
    }
}

// Angles of any size read as themselves modulo a turn (for a skew, half a
// turn), reduced exactly: as the same angle reduced by hand. A rotation
// about a far centre keeps its map where that lies in range.
TEST(SvgFile, HugeAnglesReadModuloATurn) {
    const struct {
        const char* transform;
        const char* same;
    } cases[] = {
        {"rotate(1e308)", "rotate(296)"}, {"rotate(-1e308)", "rotate(64)"},
        {"rotate(1e307)", "rotate(328)"}, {"rotate(1e308 5 -7)", "rotate(296 5 -7)"},
        {"rotate(720.5)", "rotate(.5)"},  {"skewX(1e308)", "skewX(116)"},
        {"skewY(-1e308)", "skewY(64)"},   {"skewY(1e300)", "skewY(0)"},
    };
    const auto placing = [](const std::string& transform) {
        return readSvgText(kOpen + "><path transform='" + transform + "' d='M 1 2 L 3 4'/></svg>",
                           "t.svg", "", {});
    };
    for (const auto& c : cases) {
        const SvgPath got = placing(c.transform), want = placing(c.same);
        EXPECT_TRUE(got.warnings.empty()) << c.transform;
        const Affine2 g = got.toLayer, w = want.toLayer;
        EXPECT_EQ(std::vector<double>({g.a, g.b, g.c, g.d, g.e, g.f}),
                  std::vector<double>({w.a, w.b, w.c, w.d, w.e, w.f}))
            << c.transform;
    }
    // About (1.7e308, 1.7e308) by 45 degrees: moved by 1.7e308 (1 - cos 45
    // + sin 45) along x, a double's length
    const Affine2 far = placing("rotate(45 1.7e308 1.7e308)").toLayer;
    EXPECT_NEAR(far.e / 1.7e308, 1, 1e-12);
    EXPECT_NEAR(far.f / 1.7e308, 1 - std::sqrt(2.0), 1e-12);
}

}  // namespace
