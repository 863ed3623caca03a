// Frames as files: PNG with straight alpha and the sRGB chunk, EXR
// premultiplied in linear light or the host's values, written under a
// temporary name; artwork files read back; frame numbers in names; digests
// of the pixel bytes.
#include "CliTestSupport.h"
#include "host/cli/Images.h"

#include <gtest/gtest.h>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfOutputFile.h>
#include <ImfRgbaFile.h>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

using namespace host::cli;
using host::Depth;

namespace {

// Three premultiplied pixels in a row, twice: clear, opaque red, and
// straight (0.5, 1, 0) at half alpha.
const float kPremultiplied[3][4] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0.25f, 0.5f, 0, 0.5f}};
const float kStraight[3][4] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0.5f, 1, 0, 0.5f}};

PixelBuffer synthetic(Depth depth) {
    PixelBuffer b(depth, 3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            b.set(x, y, kPremultiplied[x]);
    return b;
}

const Depth kDepths[] = {Depth::Bits8, Depth::Bits16, Depth::Float32};

// Compares 3 x 2 pixels of red, green, blue, alpha (values / scale) with a
// row of three expected pixels repeated.
template <typename Sample>
void expectPixels(const std::vector<Sample>& samples, double scale, const float (&want)[3][4],
                  double tolerance, Depth depth) {
    ASSERT_EQ(samples.size(), 3u * 2 * 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(samples[std::size_t((y * 3 + x) * 4 + c)] / scale, want[x][c],
                            tolerance)
                    << "depth " << int(depth) << " pixel " << x << " channel " << c;
}

TEST(Images, PngHoldsStraightAlphaAtTheBufferDepth) {
    cli_test::ScratchDir dir;
    for (Depth depth : kDepths) {
        const std::string path = dir.file("frame.png");
        writePng(path, synthetic(depth));
        const PngImage png = readPng(path);
        EXPECT_EQ(png.width, 3);
        EXPECT_EQ(png.height, 2);
        EXPECT_EQ(png.bitDepth, depth == Depth::Bits8 ? 8 : 16);
        expectPixels(png.samples, png.bitDepth == 8 ? 255 : 65535, kStraight,
                     depth == Depth::Bits8 ? 1.0 / 255 : 1.0 / 32768, depth);
    }
}

// The premultiplied pixels in linear light: the sRGB transfer removed from
// the straight colour, times alpha (0.5 encoded is 0.2140411 linear).
const float kLinear[3][4] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0.5f * 0.2140411f, 0.5f, 0, 0.5f}};

TEST(Images, ExrHoldsLinearLightOrTheHostsValues) {
    cli_test::ScratchDir dir;
    for (Depth depth : kDepths) {
        const double tolerance = depth == Depth::Bits8 ? 1.0 / 255 : 1e-6;
        const std::string linear = dir.file("linear.exr");
        const std::string host = dir.file("host.exr");
        writeExr(linear, synthetic(depth));
        writeExr(host, synthetic(depth), ExrValues::Host);
        const ExrImage exr = readExr(linear);
        EXPECT_EQ(exr.width, 3);
        EXPECT_EQ(exr.height, 2);
        expectPixels(exr.rgba, 1.0, kLinear, tolerance, depth);
        expectPixels(readExr(host).rgba, 1.0, kPremultiplied, tolerance, depth);

        // Both say their primaries and white: those of Rec. 709 and sRGB
        for (const std::string& file : {linear, host}) {
            const auto chroma = cli_test::readExrHeader(file).chromaticities;
            ASSERT_TRUE(chroma) << file;
            const float want[8] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f};
            const float got[8] = {chroma->red.x,  chroma->red.y,  chroma->green.x, chroma->green.y,
                                  chroma->blue.x, chroma->blue.y, chroma->white.x, chroma->white.y};
            for (int i = 0; i < 8; ++i)
                EXPECT_NEAR(got[i], want[i], 1e-4) << file << " " << i;
        }
    }
    // Encoded and linear, each the other's inverse
    const double pairs[][2] = {{0, 0}, {0.04045, 0.04045 / 12.92}, {0.5, 0.2140411},
                               {1, 1}, {-0.5, -0.2140411},         {2, 4.9538457}};
    for (const auto& p : pairs) {
        EXPECT_NEAR(srgbToLinear(p[0]), p[1], 1e-6) << p[0];
        EXPECT_NEAR(linearToSrgb(p[1]), p[0], 1e-6) << p[1];
    }
}

TEST(Images, ExrWindowsAreTheWholeFrameAndTheRegion) {
    // The synthetic 3 x 2 pixels as the region (5, 7) of a 20 x 10 frame
    cli_test::ScratchDir dir;
    const PixelBuffer pixels = synthetic(Depth::Float32);
    FrameView region = viewOf(pixels);
    region.frameX = 5;
    region.frameY = 7;
    region.frameWidth = 20;
    region.frameHeight = 10;
    writeExr(dir.file("region.exr"), region, ExrValues::Host);
    writeExr(dir.file("whole.exr"), viewOf(pixels), ExrValues::Host);
    const struct {
        const char* file;
        int display[4];
        int data[4];
    } cases[] = {
        {"region.exr", {0, 0, 19, 9}, {5, 7, 7, 8}},
        {"whole.exr", {0, 0, 2, 1}, {0, 0, 2, 1}},
    };
    for (const auto& c : cases) {
        const cli_test::ExrHeader h = cli_test::readExrHeader(dir.file(c.file));
        EXPECT_EQ(h.display, Imath::Box2i(Imath::V2i(c.display[0], c.display[1]),
                                          Imath::V2i(c.display[2], c.display[3])))
            << c.file;
        EXPECT_EQ(h.data,
                  Imath::Box2i(Imath::V2i(c.data[0], c.data[1]), Imath::V2i(c.data[2], c.data[3])))
            << c.file;
        expectPixels(readExr(dir.file(c.file)).rgba, 1.0, kPremultiplied, 1e-6, Depth::Float32);
    }
}

TEST(Images, PngCarriesTheSrgbChunk) {
    cli_test::ScratchDir dir;
    for (Depth depth : kDepths) {
        writePng(dir.file("frame.png"), synthetic(depth));
        const auto chunks = cli_test::pngChunksBeforeData(dir.file("frame.png"));
        ASSERT_EQ(chunks.count("sRGB"), 1u);
        EXPECT_EQ(chunks.at("sRGB"), std::string(1, '\0'));  // perceptual intent
        // gAMA 1/2.2 for readers that know no sRGB chunk
        EXPECT_EQ(chunks.at("gAMA"), std::string("\0\0\xb1\x8f", 4));
        EXPECT_EQ(chunks.count("cHRM"), 1u);
    }
}

TEST(Images, ArtworkFilesBecomeFloatWorldsOfWorkingValues) {
    cli_test::ScratchDir dir;
    writePng(dir.file("art.png"), synthetic(Depth::Bits16));
    writePng(dir.file("art8.png"), synthetic(Depth::Bits8));
    writeExr(dir.file("art.exr"), synthetic(Depth::Float32));
    writeExr(dir.file("host.exr"), synthetic(Depth::Float32), ExrValues::Host);
    const struct {
        const char* name;
        ExrValues values;
        double tolerance;
    } cases[] = {
        {"art.png", ExrValues::Linear, 1e-4},
        {"art8.png", ExrValues::Host, 1.0 / 255},
        {"art.exr", ExrValues::Linear, 1e-6},
        {"host.exr", ExrValues::Host, 1e-6},
    };
    for (const auto& c : cases) {
        std::uint64_t reserved = 0;
        const auto art =
            readArtwork(dir.file(c.name), c.values, [&](std::uint64_t bytes) { reserved = bytes; });
        ASSERT_EQ(art->depth(), Depth::Float32);
        ASSERT_EQ(art->width(), 3);
        ASSERT_EQ(art->height(), 2);
        EXPECT_EQ(reserved, 3u * 2 * sizeof(PF_PixelFloat)) << c.name;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const PF_PixelFloat& p = art->at<PF_PixelFloat>(x, y);
                const float got[4] = {p.red, p.green, p.blue, p.alpha};
                for (int ch = 0; ch < 4; ++ch)
                    EXPECT_NEAR(got[ch], kPremultiplied[x][ch], c.tolerance)
                        << c.name << " pixel " << x << " channel " << ch;
            }
    }
    // A refusal of the bytes stops the reading; so does a file of no image
    const auto refuse = [](std::uint64_t) { throw std::length_error("refused"); };
    EXPECT_THROW((void)readArtwork(dir.file("art.png"), ExrValues::Linear, refuse),
                 std::length_error);
    EXPECT_THROW((void)readArtwork(dir.file("art.exr"), ExrValues::Linear, refuse),
                 std::length_error);
    std::ofstream(dir.file("junk.png")) << "not an image";
    for (const char* bad : {"junk.png", "missing.png", "missing.exr"})
        EXPECT_THROW((void)readArtwork(dir.file(bad), ExrValues::Linear), std::runtime_error)
            << bad;
}

// An EXR file of FLOAT channels: each channel's values over the data
// window, row by row.
void writeChannels(const std::string& path, const Imath::Box2i& display, const Imath::Box2i& data,
                   const std::vector<std::pair<std::string, std::vector<float>>>& channels) {
    Imf::Header header(display, data);
    for (const auto& [name, values] : channels)
        header.channels().insert(name, Imf::Channel(Imf::FLOAT));
    Imf::OutputFile file(path.c_str(), header);
    const int width = data.max.x - data.min.x + 1;
    Imf::FrameBuffer frame;
    for (const auto& [name, values] : channels)
        frame.insert(name, Imf::Slice::Make(Imf::FLOAT, values.data(), data, sizeof(float),
                                            std::size_t(width) * sizeof(float)));
    file.setFrameBuffer(frame);
    file.writePixels(data.max.y - data.min.y + 1);
}

// The artwork's pixels as premultiplied red, green, blue, alpha, row by row.
std::vector<float> artworkPixels(const host::World& art) {
    std::vector<float> rgba;
    for (A_long y = 0; y < art.height(); ++y)
        for (A_long x = 0; x < art.width(); ++x) {
            const PF_PixelFloat& p = art.at<PF_PixelFloat>(x, y);
            rgba.insert(rgba.end(), {p.red, p.green, p.blue, p.alpha});
        }
    return rgba;
}

TEST(Images, ExrArtworkIsItsDisplayWindowInColourOrGrey) {
    cli_test::ScratchDir dir;
    const Imath::Box2i pair(Imath::V2i(0, 0), Imath::V2i(1, 0));
    // Luminance alone is grey
    writeChannels(dir.file("grey.exr"), pair, pair, {{"Y", {0.25f, 0.75f}}, {"A", {1, 0.5f}}});
    EXPECT_EQ(artworkPixels(*readArtwork(dir.file("grey.exr"), ExrValues::Host)),
              (std::vector<float>{0.25f, 0.25f, 0.25f, 1, 0.75f, 0.75f, 0.75f, 0.5f}));

    // Luminance with chroma, as the library writes it from grey pixels
    {
        Imf::RgbaOutputFile file(dir.file("yca.exr").c_str(), 4, 2, Imf::WRITE_YCA);
        const Imf::Rgba grey[8] = {{0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1},
                                   {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1},
                                   {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1},
                                   {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}};
        file.setFrameBuffer(grey, 1, 4);
        file.writePixels(2);
    }
    for (const float v : artworkPixels(*readArtwork(dir.file("yca.exr"), ExrValues::Host)))
        EXPECT_NEAR(v, v == 1.0f ? 1.0f : 0.5f, 2e-3);

    // The display window is the picture; the data window's pixels lie in it
    // where they fall, those outside it are left out, and the rest is clear
    const Imath::Box2i display(Imath::V2i(10, 20), Imath::V2i(13, 22));  // 4 x 3
    const Imath::Box2i data(Imath::V2i(9, 21), Imath::V2i(11, 23));      // 3 x 3
    const std::vector<float> ones(9, 1.0f);
    writeChannels(dir.file("placed.exr"), display, data,
                  {{"R", {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {"G", ones}, {"B", ones}, {"A", ones}});
    const auto placed = readArtwork(dir.file("placed.exr"), ExrValues::Host);
    ASSERT_EQ(placed->width(), 4);
    ASSERT_EQ(placed->height(), 3);
    const float reds[3][4] = {{0, 0, 0, 0}, {2, 3, 0, 0}, {5, 6, 0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const PF_PixelFloat& p = placed->at<PF_PixelFloat>(x, y);
            EXPECT_EQ(p.red, reds[y][x]) << x << "," << y;
            EXPECT_EQ(p.alpha, reds[y][x] > 0 ? 1.0f : 0.0f) << x << "," << y;
        }

    // Colour only in a layer: refused, naming the channels there are
    writeChannels(dir.file("layered.exr"), pair, pair,
                  {{"diffuse.R", {1, 1}}, {"diffuse.G", {1, 1}}, {"diffuse.B", {1, 1}}});
    try {
        (void)readArtwork(dir.file("layered.exr"), ExrValues::Linear);
        ADD_FAILURE() << "read layered.exr";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot read " + dir.file("layered.exr") +
                      ": it has no R, G, B or Y channel to read as colour; its channels are "
                      "diffuse.B, diffuse.G, diffuse.R");
    }
}

TEST(Images, WritesGoThroughATemporaryName) {
    cli_test::ScratchDir dir;
    // A complete write leaves the one file, and replaces an older one.
    std::ofstream(dir.file("a.png")) << "old";
    writeImage(dir.file("a.png"), synthetic(Depth::Bits8));
    writeImage(dir.file("b.EXR"), synthetic(Depth::Bits8));
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"a.png", "b.EXR"}));
    EXPECT_EQ(readPng(dir.file("a.png")).width, 3);
    EXPECT_EQ(readExr(dir.file("b.EXR")).width, 3);

    // The file gets the permissions of any new file of the user, not the
    // private ones of the temporary file
    const mode_t mask = umask(022);
    writeImage(dir.file("e.png"), synthetic(Depth::Bits8));
    umask(mask);
    EXPECT_EQ(std::filesystem::status(dir.file("e.png")).permissions(),
              std::filesystem::perms(0644));
    std::filesystem::remove(dir.file("e.png"));

    // Failed writes leave nothing under any name.
    std::filesystem::create_directory(dir.file("folder.png"));
    for (const std::string& bad : {dir.file("folder.png"), dir.file("missing/c.png")}) {
        EXPECT_THROW(writeImage(bad, synthetic(Depth::Bits8)), std::runtime_error) << bad;
        EXPECT_THROW(checkWritable(bad), std::runtime_error) << bad;
    }
    EXPECT_NO_THROW(checkWritable(dir.file("d.png")));
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"a.png", "b.EXR", "folder.png"}));
}

TEST(Images, FrameNumbersFillTheHashesOfTheFileNameOnly) {
    const std::string forty(40, '#');
    const struct {
        std::string pattern;
        int frame;
        std::string name;
        bool numbered;
    } cases[] = {
        {"tape.png", 7, "tape.png", false},
        {"tape_####.png", 7, "tape_0007.png", true},
        {"tape#.exr", 1234, "tape1234.exr", true},
        {"f##.png", 12345, "f12345.png", true},
        {"a#b##.png", 5, "a5b05.png", true},
        // Folders keep their '#'s
        {"t##/f###.png", 3, "t##/f003.png", true},
        {"dir#/x#.png", 4, "dir#/x4.png", true},
        {"dir#/x.png", 4, "dir#/x.png", false},
        {"#/#/", 1, "#/#/", false},
        // Runs of any length
        {"f" + forty + ".png", 42, "f" + std::string(38, '0') + "42.png", true},
        {std::string(300, '#'), 9, std::string(299, '0') + "9", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frameFileName(c.pattern, c.frame), c.name) << c.pattern;
        EXPECT_EQ(hasFrameNumber(c.pattern), c.numbered) << c.pattern;
    }
}

TEST(Images, FrameViewPlacesTheWorldAndLeavesTheRestClear) {
    // A padded 3 x 2 world of the synthetic pixels, placed in frames of a
    // layer: inside, partly outside, and wholly outside them
    host::World world(Depth::Bits16, 3, 2, 10);
    const PixelBuffer packed = synthetic(Depth::Bits16);
    for (int y = 0; y < 2; ++y)
        std::memcpy(world.row(y), packed.bytes.data() + y * 3 * 8, 3 * 8);
    const struct {
        A_long left, top;
        PF_LRect frame;
    } cases[] = {
        {2, 1, {0, 0, 6, 4}},       {0, 0, {0, 0, 3, 2}}, {-1, 3, {0, 0, 4, 4}},
        {12, 11, {10, 10, 16, 14}}, {7, 0, {0, 0, 4, 4}},
    };
    for (const auto& c : cases) {
        const FrameView view = viewOf(world, c.left, c.top, c.frame);
        const PixelBuffer frame = copyFrame(view);
        ASSERT_EQ(frame.width, c.frame.right - c.frame.left);
        ASSERT_EQ(frame.height, c.frame.bottom - c.frame.top);
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                // Where the pixel lies in the world, if it does
                const int wx = x + c.frame.left - c.left, wy = y + c.frame.top - c.top;
                const bool inWorld = wx >= 0 && wx < 3 && wy >= 0 && wy < 2;
                const float* want = inWorld ? kPremultiplied[wx] : kPremultiplied[0];
                float got[4];
                frame.get(x, y, got);
                for (int ch = 0; ch < 4; ++ch)
                    EXPECT_NEAR(got[ch], want[ch], 1e-4)
                        << "case " << c.left << "," << c.top << " pixel " << x << "," << y;
            }
        // Row by row, the digest of the frame's bytes
        EXPECT_EQ(digest(view), digest(frame));
    }
}

TEST(Images, DigestCoversThePixelsWithoutRowPadding) {
    // A host world with padded rows and a packed buffer of the same pixels
    host::World world(Depth::Bits16, 3, 2, 10);
    const PixelBuffer packed = synthetic(Depth::Bits16);
    for (int y = 0; y < 2; ++y)
        std::memcpy(world.row(y), packed.bytes.data() + y * 3 * 8, 3 * 8);
    static_cast<unsigned char*>(world.row(0))[3 * 8] = 0x5a;  // padding only
    const PixelBuffer copied = copyWorld(world);
    EXPECT_EQ(copied.bytes, packed.bytes);
    EXPECT_EQ(digest(copied), digest(packed));

    // Any one byte changes the digest, and so does the depth's layout.
    PixelBuffer changed = packed;
    changed.bytes[changed.bytes.size() - 1] ^= 1;
    EXPECT_NE(digest(changed), digest(packed));
    EXPECT_NE(digest(synthetic(Depth::Bits8)), digest(synthetic(Depth::Float32)));
}

}  // namespace
