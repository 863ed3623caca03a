#pragma once

// Frames as the host's output worlds hold them, and the files they become:
// PNG with straight alpha (8 or 16 bits) tagged sRGB, EXR with premultiplied
// 32-bit float RGBA in linear light (or the host's own values) with Rec. 709
// chromaticities, and a digest of the pixel bytes. Files are written under
// a temporary name and renamed when complete (through a symbolic link, onto
// the file it leads to, as TempFile.h tells); a signal that ends the
// program removes the temporary file.
//
// The host's working values are sRGB-encoded, as PNG files hold them; EXR
// files hold linear light, as compositors and image libraries read EXR.

#include "host/World.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host::cli {

// Pixels in the layout of the host's worlds (alpha, red, green, blue per
// pixel; 8-bit, 16-bit with white at 32768, or float), premultiplied, rows
// top to bottom without padding.
struct PixelBuffer {
    Depth depth = Depth::Bits8;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bytes;

    PixelBuffer() = default;
    PixelBuffer(Depth d, int w, int h);

    // One pixel as premultiplied red, green, blue, alpha in 0..1 (floats may
    // lie outside).
    void get(int x, int y, float rgba[4]) const;
    // Stores premultiplied red, green, blue, alpha, rounding to the depth.
    void set(int x, int y, const float rgba[4]);
};

// A frame read one row at a time, in the layout of the host's worlds: the
// pixels of a world (or of a buffer) placed in a frame of width x height;
// what they do not cover is transparent. Files and digests are made from
// it row by row, so that a frame is never copied whole.
struct FrameView {
    Depth depth = Depth::Bits8;
    int width = 0;
    int height = 0;
    // The pixels held, rows `rowBytes` apart, from the top left of `held`,
    // the part of the frame they cover (right and bottom exclusive).
    const unsigned char* pixels = nullptr;
    std::size_t rowBytes = 0;
    PF_LRect held{0, 0, 0, 0};
    // Where the frame lies in the whole output frame (a region of it), and
    // the whole frame's size: an EXR file's data and display windows.
    int frameX = 0;
    int frameY = 0;
    int frameWidth = 0;
    int frameHeight = 0;

    // Bytes of one row.
    [[nodiscard]] std::size_t rowSize() const;
    // Row y of the frame into `row`, which holds rowSize() bytes.
    void readRow(int y, unsigned char* row) const;
};

// The buffer as a frame of its own size.
[[nodiscard]] FrameView viewOf(const PixelBuffer& buffer);
// The world as a frame of its own size.
[[nodiscard]] FrameView viewOf(const World& world);
// The part `frame` of a layer, from a world whose top left lies at (left,
// top) of that layer; `frame` is the whole output frame unless placed with
// frameX .. frameHeight.
[[nodiscard]] FrameView viewOf(const World& world, A_long left, A_long top, const PF_LRect& frame);

// Channel value of white at the depth (255, 32768 or 1).
[[nodiscard]] double whiteOf(Depth depth);
// One pixel's raw channels (alpha, red, green, blue) as stored in a row of
// the depth.
void rowPixel(Depth depth, const unsigned char* row, int x, double argb[4]);
// One pixel's raw channels (alpha, red, green, blue) as stored.
void rawPixel(const PixelBuffer& buffer, int x, int y, double argb[4]);

// The frame's rows without padding, in a buffer.
[[nodiscard]] PixelBuffer copyFrame(const FrameView& frame);
// Copies a world's rows without their padding.
[[nodiscard]] PixelBuffer copyWorld(const World& world);

// 64-bit digest of the frame's bytes, row after row without padding.
[[nodiscard]] std::uint64_t digest(const FrameView& frame);
[[nodiscard]] std::uint64_t digest(const PixelBuffer& buffer);

// The sRGB transfer of a colour channel, either way; below 0 mirrored.
[[nodiscard]] double srgbToLinear(double encoded);
[[nodiscard]] double linearToSrgb(double linear);

// What an EXR file's colour channels hold.
enum class ExrValues {
    Linear,  // linear light: the sRGB transfer removed from the straight colour
    Host,    // the host's values as they are (sRGB-encoded)
};

// What a PNG file holds, sample by sample (red, green, blue, alpha per
// pixel, straight alpha, at the file's bit depth).
struct PngImage {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    std::vector<std::uint16_t> samples;
};

// An EXR file's red, green, blue and alpha as floats, over its data window.
struct ExrImage {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;
};

// The image files: ImageFiles.cpp with libpng and OpenEXR, or in a build
// without them NoFiles.cpp, whose forms refuse with a UsageError.

// Throws a UsageError in a build without image files; does nothing here.
void requireImageFiles();

// Writers, row by row: PNG at 8 bits for 8-bit frames and 16 bits for the
// others, with the sRGB chunk; EXR always 32-bit float, with Rec. 709
// chromaticities, its display window the whole output frame and its data
// window the frame's place in it. Each writes to a temporary file beside
// `path` and renames it; on failure no file remains and std::runtime_error
// tells why.
void writePng(const std::string& path, const FrameView& frame);
void writeExr(const std::string& path, const FrameView& frame,
              ExrValues values = ExrValues::Linear);
// By the name's extension (.png or .exr, any case).
void writeImage(const std::string& path, const FrameView& frame,
                ExrValues values = ExrValues::Linear);
// The same for a buffer.
void writePng(const std::string& path, const PixelBuffer& buffer);
void writeExr(const std::string& path, const PixelBuffer& buffer,
              ExrValues values = ExrValues::Linear);
void writeImage(const std::string& path, const PixelBuffer& buffer,
                ExrValues values = ExrValues::Linear);

// Readers of what the files hold; std::runtime_error when the file cannot
// be read.
[[nodiscard]] PngImage readPng(const std::string& path);
[[nodiscard]] ExrImage readExr(const std::string& path);
// A PNG or EXR file as the artwork layer's pixels: a float world of the
// host's premultiplied working values (EXR values taken as `values` says).
// `reserve` is told the world's bytes before it is made, and may throw to
// refuse them. std::runtime_error when the file cannot be read.
[[nodiscard]] std::unique_ptr<World> readArtwork(
    const std::string& path, ExrValues values,
    const std::function<void(std::uint64_t bytes)>& reserve = {});

// Whether the name ends in .png or .exr (any case).
[[nodiscard]] bool isPngName(const std::string& path);
[[nodiscard]] bool isExrName(const std::string& path);

// The file name of one frame: every run of '#' in the name after the last
// folder becomes the frame number, zero-padded to the run's length; folder
// names are kept as they are.
[[nodiscard]] std::string frameFileName(const std::string& pattern, int frame);
// Whether the name after the last folder holds a '#'.
[[nodiscard]] bool hasFrameNumber(const std::string& pattern);

// Throws std::runtime_error when nothing can be written at `path`: its
// target (TempFile.h's outputTarget) is no regular file, one the user may
// not replace, or is reached through a link that is not followed, or no
// file can be created beside that (the folder is missing or not
// writable). Leaves nothing behind.
void checkWritable(const std::string& path);

// checkWritable for every file name of the frames first..last of
// `pattern` (frameFileName), in the order of the frames: their folder is
// opened once, each name is checked there (its length against the longest
// the folder takes, and what lies there under it), and a file is made and
// removed once in each folder the names lead to.
void checkFrameFiles(const std::string& pattern, int first, int last);

}  // namespace host::cli
