// gluvane-render drawing tape: frames through the stand-in host into PNG and
// EXR files, regions that match the whole frame, materials chosen in the
// popup, keys the host interpolates, and peel animations over a range.
#include "CliTestSupport.h"
#include "host/cli/Command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

using namespace host::cli;
using host::Depth;

namespace {

// The small frame every render here starts from, so the pixel counts below rest on 320 by 180
// pixels, that is 57,600.
const std::vector<std::string> kSmall = {"--size", "320x180", "--threads", "4", "-q"};

// Runs the command on a small frame with the built plug-in; fails the test
// when it does not succeed, and answers its standard output.
std::string render(std::vector<std::string> args) {
    // The plug-in goes in front of kSmall, so the command line reads "--plugin <path> --size
    // 320x180 --threads 4 -q" and then the caller's own options.
    args.insert(args.begin(), kSmall.begin(), kSmall.end());
    args.insert(args.begin(), {"--plugin", GLUVANE_PLUGIN_PATH});
    std::ostringstream out, err;
    const int code = runCommand(args, out, err, false);
    // The words are joined only so a failure can show the whole command line.
    std::string text;
    for (const std::string& a : args)
        text += a + " ";
    // EXPECT rather than ASSERT, so a failed run still hands back whatever it printed and the
    // caller goes on.
    EXPECT_EQ(code, 0) << text << "\n" << err.str();
    return out.str();
}

// The digests printed by --digest, by frame.
std::map<int, std::string> digests(std::vector<std::string> args) {
    args.push_back("--digest");
    // Each line of --digest output is read as a frame number and its hash; reading stops at the
    // first token that is not a number. For "0 ab\n1 cd" the map is {0: ab, 1: cd}, and a frame
    // printed twice keeps its last hash.
    std::istringstream lines(render(args));
    std::map<int, std::string> byFrame;
    int frame = 0;
    std::string hash;
    while (lines >> frame >> hash)
        byFrame[frame] = hash;
    return byFrame;
}

std::string digestOf(const std::vector<std::string>& args) {
    const auto d = digests(args);
    // The lowest frame's hash, or an empty string when nothing was printed.
    return d.empty() ? "" : d.begin()->second;
}

// One frame of a job as the command builds it, straight into a buffer.
PixelBuffer renderJob(const std::vector<std::string>& args) {
    // Plans the job as the command would, then drives the host by hand instead of through
    // runCommand. StartPlugin, BuildProject and RenderFrame each answer a falsy value on success,
    // and only the plan's first frame is rendered.
    const Plan plan = planJob(parseOptions(args, nullptr));
    host::Host host(GLUVANE_PLUGIN_PATH);
    EXPECT_FALSE(StartPlugin(host));
    EXPECT_FALSE(BuildProject(host, plan.job));
    RenderedFrame out;
    const Failure f = RenderFrame(host, plan.job, plan.job.firstFrame, out);
    EXPECT_FALSE(f) << f.message;
    // copyFrame turns the rendered view into a PixelBuffer that the caller owns.
    return copyFrame(out.view);
}

// Four renders of the default frame are made: an 8-bit PNG, a 16-bit PNG, a default EXR and an EXR
// with --exr-values host. The host EXR's alpha and colour are the reference that the others are
// checked against.
TEST(Render, PngIsStraightAndExrPremultipliedOfTheSameTape) {
    cli_test::ScratchDir dir;
    render({"-o", dir.file("tape.png")});
    render({"-o", dir.file("tape16.png"), "--depth", "16"});
    render({"-o", dir.file("tape.exr")});
    render({"-o", dir.file("host.exr"), "--exr-values", "host"});
    const PngImage png = readPng(dir.file("tape.png"));
    const PngImage png16 = readPng(dir.file("tape16.png"));
    const ExrImage exr = readExr(dir.file("tape.exr"));
    const ExrImage host = readExr(dir.file("host.exr"));
    for (const auto& [w, h] :
         {std::pair(png.width, png.height), std::pair(png16.width, png16.height),
          std::pair(exr.width, exr.height), std::pair(host.width, host.height)}) {
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 180);
    }
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png16.bitDepth, 16);
    ASSERT_EQ(png.samples.size(), 320u * 180 * 4);
    ASSERT_EQ(exr.rgba.size(), 320u * 180 * 4);
    ASSERT_EQ(host.rgba.size(), 320u * 180 * 4);

    // The tape covers part of the frame; the PNGs hold straight colour,
    // which times their alpha is the host's premultiplied colour; the EXR
    // holds it in linear light
    int covered = 0, clear = 0, partial = 0, darker = 0;
    for (std::size_t i = 0; i < exr.rgba.size(); i += 4) {
        const float a = host.rgba[i + 3];
        ASSERT_GE(a, 0.0f);
        ASSERT_LE(a, 1.0f);
        // Alpha must match the host exactly in the default EXR, and in the 8-bit PNG to within one
        // step of 255.
        EXPECT_EQ(exr.rgba[i + 3], a);
        EXPECT_NEAR(png.samples[i + 3] / 255.0, a, 1.0 / 255);
        covered += a > 0.99f;
        clear += a == 0.0f;
        for (std::size_t c = 0; c < 3; ++c) {
            // The expected linear value: divide by alpha to get straight sRGB, convert it, and
            // multiply by alpha again; clear pixels expect 0. For example, a host value of 0.25 at
            // alpha 0.5 is straight 0.5, which is about 0.214 linear and 0.107 premultiplied.
            const double linear = a > 0 ? srgbToLinear(host.rgba[i + c] / a) * a : 0.0;
            EXPECT_NEAR(exr.rgba[i + c], linear, 1e-6) << i / 4;
            darker += exr.rgba[i + c] < host.rgba[i + c] - 0.01f;
        }
        // Only clearly partial pixels are checked against premultiplication, where straight and
        // premultiplied colour differ by a visible amount.
        if (a > 0.2f && a < 0.9f) {
            ++partial;
            for (std::size_t c = 0; c < 3; ++c) {
                EXPECT_LE(host.rgba[i + c], a + 1e-6f) << "premultiplied";
                // An 8-bit straight sample times its alpha, divided by 255 squared, is
                // premultiplied colour in 0 to 1; 2/255 allows rounding in both samples.
                EXPECT_NEAR(png.samples[i + c] * png.samples[i + 3] / 65025.0, host.rgba[i + c],
                            2.0 / 255)
                    << i / 4;
                // The same check at 16 bits, dividing by 65535 squared.
                EXPECT_NEAR(
                    double(png16.samples[i + c]) * png16.samples[i + 3] / (65535.0 * 65535.0),
                    host.rgba[i + c], 1e-3)
                    << i / 4;
            }
        }
    }
    // More than 2,880 pixels must be fully covered and more than 7,200 fully clear.
    EXPECT_GT(covered, 320 * 180 / 20);
    EXPECT_GT(clear, 320 * 180 / 8);
    EXPECT_GT(partial, 50);
    EXPECT_GT(darker, covered);  // mid tones are darker in linear light
}

// A region EXR keeps the whole scaled frame as its display window and the region as its data
// window. Region coordinates are scaled pixels, so at 1/2 the frame is 160 by 90.
TEST(Render, ExrOfARegionKeepsItsPlaceInTheFrame) {
    const struct {
        std::string scale;
        int x, y, w, h;
        int frameWidth, frameHeight;
    } cases[] = {
        {"1/1", 40, 60, 200, 70, 320, 180},
        {"1/2", 17, 31, 101, 40, 160, 90},
    };
    cli_test::ScratchDir dir;
    for (const auto& c : cases) {
        const std::string region = std::to_string(c.x) + "," + std::to_string(c.y) + "," +
                                   std::to_string(c.w) + "," + std::to_string(c.h);
        // The whole frame is rendered again for each case, overwriting the same file.
        render({"--scale", c.scale, "-o", dir.file("whole.exr")});
        render({"--scale", c.scale, "--region", region, "-o", dir.file("region.exr")});
        const cli_test::ExrHeader h = cli_test::readExrHeader(dir.file("region.exr"));
        EXPECT_EQ(h.display,
                  Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(c.frameWidth - 1, c.frameHeight - 1)))
            << region;
        EXPECT_EQ(h.data,
                  Imath::Box2i(Imath::V2i(c.x, c.y), Imath::V2i(c.x + c.w - 1, c.y + c.h - 1)))
            << region;
        // The region's pixels are the whole frame's there
        const ExrImage whole = readExr(dir.file("whole.exr"));
        const ExrImage part = readExr(dir.file("region.exr"));
        ASSERT_EQ(part.width, c.w);
        ASSERT_EQ(part.height, c.h);
        // Rows are packed RGBA, so x here counts channels. For the 40,60 region, part row 0 starts
        // at whole index (60 * 320 + 40) * 4 = 76960.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w * 4; ++x)
                ASSERT_EQ(part.rgba[std::size_t(y * c.w * 4 + x)],
                          whole.rgba[std::size_t((c.y + y) * c.frameWidth * 4 + c.x * 4 + x)])
                    << region << " row " << y;

        // Read back as artwork, the region file is the whole frame: the
        // region's pixels in their place, clear around them
        const auto wholeArt = readArtwork(dir.file("whole.exr"), ExrValues::Linear);
        const auto regionArt = readArtwork(dir.file("region.exr"), ExrValues::Linear);
        ASSERT_EQ(regionArt->width(), c.frameWidth);
        ASSERT_EQ(regionArt->height(), c.frameHeight);
        int inked = 0;
        for (int y = 0; y < c.frameHeight; ++y)
            for (int x = 0; x < c.frameWidth; ++x) {
                const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                const PF_PixelFloat& got = regionArt->at<PF_PixelFloat>(x, y);
                const PF_PixelFloat& want =
                    inside ? wholeArt->at<PF_PixelFloat>(x, y) : PF_PixelFloat{0, 0, 0, 0};
                // memcmp demands the exact bytes, not just near values.
                ASSERT_EQ(std::memcmp(&got, &want, sizeof(got)), 0)
                    << region << " " << x << "," << y;
                inked += got.alpha > 0;
            }
        // Guards against a region that holds only clear pixels and so proves nothing.
        EXPECT_GT(inked, 100) << region;
    }
}

// Compares raw buffer bytes at 8, 16 and 32 bits, at three scales, with no file format in between.
TEST(Render, RegionHoldsTheSamePixelsAsTheWholeFrame) {
    const struct {
        std::string scale;
        int x, y, w, h;
        const char* depth;
    } cases[] = {
        {"1/1", 40, 60, 200, 70, "8"},
        {"1/1", 0, 0, 320, 1, "32"},
        {"1/2", 17, 31, 101, 40, "16"},
        {"2/3", 0, 50, 213, 30, "8"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> common = {"--size",  "320x180", "--scale", c.scale,
                                                 "--depth", c.depth,   "--digest"};
        const PixelBuffer whole = renderJob(common);
        std::vector<std::string> args = common;
        const std::string region = std::to_string(c.x) + "," + std::to_string(c.y) + "," +
                                   std::to_string(c.w) + "," + std::to_string(c.h);
        args.insert(args.end(), {"--region", region});
        const PixelBuffer part = renderJob(args);
        ASSERT_EQ(part.width, c.w) << region;
        ASSERT_EQ(part.height, c.h) << region;
        // The row offset is ((c.y + y) * width + c.x) pixels, times the bytes that one pixel takes
        // at the buffer's depth.
        const std::size_t px = host::pixelBytes(whole.depth);
        bool anyInk = false;
        for (int y = 0; y < c.h; ++y) {
            const unsigned char* a =
                whole.bytes.data() +
                (std::size_t(c.y + y) * std::size_t(whole.width) + std::size_t(c.x)) * px;
            const unsigned char* b = part.bytes.data() + std::size_t(y) * std::size_t(c.w) * px;
            ASSERT_EQ(std::memcmp(a, b, std::size_t(c.w) * px), 0) << region << " row " << y;
            anyInk = anyInk || std::any_of(b, b + std::size_t(c.w) * px,
                                           [](unsigned char v) { return v != 0; });
        }
        // The one-row strip along the top edge may hold no tape, so only that case is allowed to
        // be blank.
        EXPECT_TRUE(anyInk || c.h == 1) << region << " shows no tape";
    }
}

// A value of a parameter as --set takes it.
std::string valueText(const PF_ParamDef& def) {
    const ParamValue v = currentParamValue(def);
    char text[64];
    if (def.param_type == PF_Param_COLOR)
        std::snprintf(text, sizeof(text), "%d,%d,%d", v.red, v.green, v.blue);
    else if (def.param_type == PF_Param_CHECKBOX)
        return v.number != 0 ? "on" : "off";
    else
        std::snprintf(text, sizeof(text), "%.17g", v.number);
    return text;
}

// For each material, every parameter that the preset changes is given by --set, and the render
// must hash the same as choosing the material in the popup.
TEST(Render, MaterialEqualsItsPresetValuesSetByHand) {
    host::Host defaults(GLUVANE_PLUGIN_PATH);
    ASSERT_FALSE(StartPlugin(defaults));
    const std::string plain = digestOf({});
    const std::pair<const char*, int> kMaterials[] = {{"paper", 1}, {"plastic", 2}, {"duct", 3}};
    for (const auto& [material, choice] : kMaterials) {
        // Every value the preset changes, as --set options
        host::Host chosen(GLUVANE_PLUGIN_PATH);
        ASSERT_FALSE(StartPlugin(chosen));
        ASSERT_EQ(chosen.choosePopup(paramIndexOf("PARAM_MATERIAL"), choice), PF_Err_NONE);
        std::vector<std::string> sets;
        // The loop starts at parameter 1, skipping parameter 0.
        for (int i = 1; i < kParamCount; ++i) {
            const std::string was = valueText(defaults.params()[std::size_t(i)]);
            const std::string now = valueText(chosen.params()[std::size_t(i)]);
            if (now != was)
                sets.insert(sets.end(),
                            {"--set", std::string(kParamIdentifiers[i] + 6) + "=" + now});
        }
        const std::string byPopup = digestOf({"--material", material});
        EXPECT_EQ(digestOf(sets), byPopup) << material;
        // Paper, choice 1, may leave everything at its defaults, so only the other materials must
        // change more than five values (each --set adds two words) and change the picture.
        if (choice != 1) {
            EXPECT_GT(sets.size(), 10u) << material;
            EXPECT_NE(byPopup, plain) << material;
        }
    }
}

// With keys at frames 0 and 2, frame 1 must equal their midpoint set by hand. Width is (20 + 40) /
// 2 = 30, the colour is 150,150,25, and each path coordinate is halved between its keys: 100 and
// 140 give 120.
TEST(Render, KeysAreInterpolatedBetweenFrames) {
    const std::vector<std::string> keyed = {"--frames", "0-2",
                                            "--set",    "width=20@0",
                                            "--set",    "width=40@2",
                                            "--set",    "tape_color=200,100,0@0",
                                            "--set",    "tape_color=100,200,50@2",
                                            "--path",   "M 20 100 C 100 20 200 160 300 60@0",
                                            "--path",   "M 20 140 C 100 40 200 120 300 100@2"};
    const auto frames = digests(keyed);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames.at(1), digestOf({"--set", "width=30", "--set", "tape_color=150,150,25",
                                      "--path", "M 20 120 C 100 30 200 140 300 80"}));
    // Keyed paths with different vertex counts hold the earlier path
    const auto held = digests({"--frames", "0-1", "--path", "M 20 100 L 300 60@0", "--path",
                               "M 20 100 L 160 20 L 300 60@2"});
    EXPECT_EQ(held.at(0), held.at(1));
    EXPECT_NE(held.at(1), digestOf({"--path", "M 20 100 L 160 20 L 300 60"}));
}

TEST(Render, PeelAnimationChangesOnlyTheFramesItKeys) {
    // peel_end moves from 10 at frame 0 to 100 at frame 3. Frames 1 to 3 each change, and frames 4
    // and 5 hold frame 3's picture.
    const auto frames =
        digests({"--frames", "0-5", "--set", "peel_end=10@0", "--set", "peel_end=100@3"});
    ASSERT_EQ(frames.size(), 6u);
    for (int f = 1; f <= 3; ++f)
        EXPECT_NE(frames.at(f), frames.at(f - 1)) << "frame " << f;
    EXPECT_EQ(frames.at(4), frames.at(3));
    EXPECT_EQ(frames.at(5), frames.at(3));
}

TEST(Render, OnlyTheFirstSubpathAndTheChosenArtworkShow) {
    // A second subpath adds nothing to the picture.
    EXPECT_EQ(digestOf({"--path", "M 20 100 L 300 60 M 20 20 L 300 160"}),
              digestOf({"--path", "M 20 100 L 300 60"}));

    // A red artwork layer, shown at full amount
    cli_test::ScratchDir dir;
    // An opaque red 32 by 32 PNG; with artwork_amount at 100 in both runs, only the --artwork file
    // differs, so the hashes must differ.
    PixelBuffer art(Depth::Bits8, 32, 32);
    const float red[4] = {1, 0, 0, 1};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            art.set(x, y, red);
    writePng(dir.file("art.png"), art);
    const std::vector<std::string> amount = {"--set", "artwork_amount=100"};
    std::vector<std::string> withArt = amount;
    withArt.insert(withArt.end(), {"--artwork", dir.file("art.png")});
    EXPECT_NE(digestOf(withArt), digestOf(amount));
}

}  // namespace
