// Frames as files: PNG with straight alpha, EXR premultiplied, written under
// a temporary name; frame numbers in names; digests of the pixel bytes.
#include "CliTestSupport.h"
#include "host/cli/Images.h"

#include <gtest/gtest.h>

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

TEST(Images, ExrHoldsPremultipliedFloats) {
    cli_test::ScratchDir dir;
    for (Depth depth : kDepths) {
        const std::string path = dir.file("frame.exr");
        writeExr(path, synthetic(depth));
        const ExrImage exr = readExr(path);
        EXPECT_EQ(exr.width, 3);
        EXPECT_EQ(exr.height, 2);
        expectPixels(exr.rgba, 1.0, kPremultiplied, depth == Depth::Bits8 ? 1.0 / 255 : 1e-6,
                     depth);
    }
}

TEST(Images, ArtworkFilesBecomePremultipliedBuffers) {
    cli_test::ScratchDir dir;
    writePng(dir.file("art.png"), synthetic(Depth::Bits16));
    writeExr(dir.file("art.exr"), synthetic(Depth::Float32));
    for (const char* name : {"art.png", "art.exr"}) {
        const PixelBuffer art = readImage(dir.file(name));
        ASSERT_EQ(art.width, 3);
        ASSERT_EQ(art.height, 2);
        float rgba[4];
        art.get(2, 1, rgba);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(rgba[c], kPremultiplied[2][c], 1e-4) << name << " channel " << c;
    }
    std::ofstream(dir.file("junk.png")) << "not an image";
    for (const char* bad : {"junk.png", "missing.png", "missing.exr"})
        EXPECT_THROW((void)readImage(dir.file(bad)), std::runtime_error) << bad;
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
