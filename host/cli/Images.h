#pragma once

// Frames as the host's output worlds hold them, and the files they become:
// PNG with straight alpha (8 or 16 bits), EXR with premultiplied 32-bit
// float RGBA, and a digest of the pixel bytes. Files are written under a
// temporary name and renamed when complete.

#include "host/World.h"

#include <cstdint>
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

// Channel value of white at the depth (255, 32768 or 1).
[[nodiscard]] double whiteOf(Depth depth);
// One pixel's raw channels (alpha, red, green, blue) as stored.
void rawPixel(const PixelBuffer& buffer, int x, int y, double argb[4]);

// Copies a world's rows without their padding.
[[nodiscard]] PixelBuffer copyWorld(const World& world);
// A world of the buffer's depth and size holding its pixels.
[[nodiscard]] std::unique_ptr<World> toWorld(const PixelBuffer& buffer);

// 64-bit digest of the buffer's bytes.
[[nodiscard]] std::uint64_t digest(const PixelBuffer& buffer);

// What a PNG file holds, sample by sample (red, green, blue, alpha per
// pixel, straight alpha, at the file's bit depth).
struct PngImage {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    std::vector<std::uint16_t> samples;
};

// An EXR file's red, green, blue and alpha as floats.
struct ExrImage {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;
};

// The image files: ImageFiles.cpp with libpng and OpenEXR, or in a build
// without them NoFiles.cpp, whose forms refuse with a UsageError.

// Throws a UsageError in a build without image files; does nothing here.
void requireImageFiles();

// Writers: PNG at 8 bits for 8-bit buffers and 16 bits for the others; EXR
// always 32-bit float. Each writes to a temporary file beside `path` and
// renames it; on failure no file remains and std::runtime_error tells why.
void writePng(const std::string& path, const PixelBuffer& buffer);
void writeExr(const std::string& path, const PixelBuffer& buffer);
// By the name's extension (.png or .exr, any case).
void writeImage(const std::string& path, const PixelBuffer& buffer);

// Readers; std::runtime_error when the file cannot be read.
[[nodiscard]] PngImage readPng(const std::string& path);
[[nodiscard]] ExrImage readExr(const std::string& path);
// A PNG or EXR file as a premultiplied float buffer (an artwork layer).
[[nodiscard]] PixelBuffer readImage(const std::string& path);

// Whether the name ends in .png or .exr (any case).
[[nodiscard]] bool isPngName(const std::string& path);
[[nodiscard]] bool isExrName(const std::string& path);

// The file name of one frame: every run of '#' in the name after the last
// folder becomes the frame number, zero-padded to the run's length; folder
// names are kept as they are.
[[nodiscard]] std::string frameFileName(const std::string& pattern, int frame);
// Whether the name after the last folder holds a '#'.
[[nodiscard]] bool hasFrameNumber(const std::string& pattern);

// Throws std::runtime_error when no file can be created beside `path` (its
// folder is missing or not writable). Leaves nothing behind.
void checkWritable(const std::string& path);

}  // namespace host::cli
