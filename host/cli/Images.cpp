/*
 * Reads and converts frames held in the host's pixel layouts (alpha, red, green, blue per pixel at
 * 8-bit, 16-bit or float depth). A FrameView places a world's or a buffer's pixels in a frame, and
 * readRow hands out one packed row at a time, with zeros wherever no pixels are held. copyFrame
 * and digest walk a frame row by row through readRow, so world padding never reaches their output.
 * The buffer forms of the writers wrap the buffer with viewOf and pass it to the FrameView forms.
 * The rest is the sRGB transfer, extension checks and '#' frame-number patterns.
 */
#include "host/cli/Images.h"

#include "PF_Types.h"
#include "host/cli/System.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
// The digest needs no library: xxHash compiled in, the same on every platform.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace host::cli {

// Dividing a raw channel by this value gives 0..1. At 16 bits white is 32768, so a stored 16384
// reads as 0.5.
double whiteOf(Depth depth) {
    switch (depth) {
        case Depth::Bits8:
            return 255.0;
        case Depth::Bits16:
            return 32768.0;
        case Depth::Float32:
            return 1.0;
    }
    // Reached only by a Depth value outside the three cases.
    return 1.0;
}

// x counts pixels, not bytes. The pixel is copied out with memcpy, so `row` needs no alignment for
// the pixel struct.
void rowPixel(Depth depth, const unsigned char* row, int x, double argb[4]) {
    const auto i = static_cast<std::size_t>(x);
    switch (depth) {
        case Depth::Bits8: {
            PF_Pixel p;
            std::memcpy(&p, row + i * sizeof(p), sizeof(p));
            argb[0] = p.alpha, argb[1] = p.red, argb[2] = p.green, argb[3] = p.blue;
            break;
        }
        case Depth::Bits16: {
            PF_Pixel16 p;
            std::memcpy(&p, row + i * sizeof(p), sizeof(p));
            argb[0] = p.alpha, argb[1] = p.red, argb[2] = p.green, argb[3] = p.blue;
            break;
        }
        case Depth::Float32: {
            PF_PixelFloat p;
            std::memcpy(&p, row + i * sizeof(p), sizeof(p));
            argb[0] = p.alpha, argb[1] = p.red, argb[2] = p.green, argb[3] = p.blue;
            break;
        }
    }
}

// Buffer rows are packed with no padding, so row y starts y * width * pixelBytes bytes in.
void rawPixel(const PixelBuffer& b, int x, int y, double argb[4]) {
    const std::size_t rowBytes = static_cast<std::size_t>(b.width) * pixelBytes(b.depth);
    rowPixel(b.depth, b.bytes.data() + static_cast<std::size_t>(y) * rowBytes, x, argb);
}

std::size_t FrameView::rowSize() const {
    return static_cast<std::size_t>(width) * pixelBytes(depth);
}

// Bytes left of held.left, right of held.right, and every row outside held.top..held.bottom come
// out as zeros (transparent). Held row y is read from `pixels`, counting rows from held.top. With
// 4-byte pixels, width 10 and held columns 2..5, the row gets 8 zero bytes, then 12 copied bytes,
// then 20 zero bytes.
void FrameView::readRow(int y, unsigned char* row) const {
    const std::size_t px = pixelBytes(depth);
    // An empty held rectangle (left >= right) zeroes every row. An empty view from viewOf relies
    // on this.
    if (y < held.top || y >= held.bottom || held.left >= held.right) {
        std::memset(row, 0, rowSize());
        return;
    }
    const auto left = static_cast<std::size_t>(held.left) * px;
    const auto right = static_cast<std::size_t>(held.right) * px;
    std::memset(row, 0, left);
    std::memcpy(row + left, pixels + static_cast<std::size_t>(y - held.top) * rowBytes,
                right - left);
    std::memset(row + right, 0, rowSize() - right);
}

// The buffer has no padding, so rowBytes equals rowSize() and held covers the whole buffer.
FrameView viewOf(const PixelBuffer& buffer) {
    FrameView v;
    v.depth = buffer.depth;
    v.width = v.frameWidth = buffer.width;
    v.height = v.frameHeight = buffer.height;
    v.pixels = buffer.bytes.data();
    v.rowBytes = v.rowSize();
    v.held = PF_LRect{0, 0, buffer.width, buffer.height};
    return v;
}

FrameView viewOf(const World& world) {
    return viewOf(world, 0, 0, PF_LRect{0, 0, world.width(), world.height()});
}

// The world covers (left, top)..(left + width, top + height) in layer coordinates, and it is
// clipped to `frame`. For example, a 100x50 world at (20, 10) in frame {0, 0, 64, 64} gives r =
// {20, 10, 64, 60}. `pixels` then starts at world row 0, column 0, and held = {20, 10, 64, 60}.
FrameView viewOf(const World& world, A_long left, A_long top, const PF_LRect& frame) {
    FrameView v;
    v.depth = world.depth();
    v.width = v.frameWidth = frame.right - frame.left;
    v.height = v.frameHeight = frame.bottom - frame.top;
    const PF_LRect r = clipRect({left, top, left + world.width(), top + world.height()}, frame);
    // Nothing of the world lies in the frame: pixels stays null and held stays empty, so readRow
    // writes only zeros.
    if (isEmptyRect(r))
        return v;
    // The world's own row stride, which may include padding that readRow skips.
    v.rowBytes = static_cast<std::size_t>(world.effectWorld()->rowbytes);
    v.pixels = static_cast<const unsigned char*>(world.row(r.top - top)) +
               static_cast<std::size_t>(r.left - left) * pixelBytes(v.depth);
    v.held = PF_LRect{r.left - frame.left, r.top - frame.top, r.right - frame.left,
                      r.bottom - frame.top};
    return v;
}

namespace {

// Only the name's side is lowered, so `ext` must be given in lower case to match.
bool endsWith(const std::string& name, const char* ext) {
    const std::size_t n = std::strlen(ext);
    if (name.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != ext[i])
            return false;
    return true;
}

}  // namespace

// The bytes start as zeros: every pixel is transparent black.
PixelBuffer::PixelBuffer(Depth d, int w, int h)
    : depth(d),
      width(w),
      height(h),
      bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * pixelBytes(d), 0) {}

// Converts the stored alpha-first order to red, green, blue, alpha and scales each channel by
// whiteOf.
void PixelBuffer::get(int x, int y, float rgba[4]) const {
    double argb[4] = {0, 0, 0, 0};
    rawPixel(*this, x, y, argb);
    const double white = whiteOf(depth);
    for (int c = 0; c < 3; ++c)
        rgba[c] = static_cast<float>(argb[c + 1] / white);
    rgba[3] = static_cast<float>(argb[0] / white);
}

void PixelBuffer::set(int x, int y, const float rgba[4]) {
    const std::size_t i =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    // Clamps to 0..1 and rounds to nearest: 0.5 becomes lround(127.5) = 128 at 8 bits and 16384 at
    // 16 bits.
    auto to8 = [](float v) {
        return static_cast<A_u_char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    auto to16 = [](float v) {
        return static_cast<A_u_short>(std::lround(std::clamp(v, 0.0f, 1.0f) * 32768.0f));
    };
    switch (depth) {
        case Depth::Bits8: {
            const PF_Pixel p{to8(rgba[3]), to8(rgba[0]), to8(rgba[1]), to8(rgba[2])};
            std::memcpy(bytes.data() + i * sizeof(p), &p, sizeof(p));
            break;
        }
        case Depth::Bits16: {
            const PF_Pixel16 p{to16(rgba[3]), to16(rgba[0]), to16(rgba[1]), to16(rgba[2])};
            std::memcpy(bytes.data() + i * sizeof(p), &p, sizeof(p));
            break;
        }
        case Depth::Float32: {
            // Float channels are stored unclamped.
            const PF_PixelFloat p{rgba[3], rgba[0], rgba[1], rgba[2]};
            std::memcpy(bytes.data() + i * sizeof(p), &p, sizeof(p));
            break;
        }
    }
}

// Each row is rowSize() bytes apart. This matches the buffer's packed layout because the buffer
// takes the frame's width and depth.
PixelBuffer copyFrame(const FrameView& frame) {
    PixelBuffer b(frame.depth, frame.width, frame.height);
    for (int y = 0; y < frame.height; ++y)
        frame.readRow(y, b.bytes.data() + static_cast<std::size_t>(y) * frame.rowSize());
    return b;
}

PixelBuffer copyWorld(const World& world) {
    return copyFrame(viewOf(world));
}

std::uint64_t digest(const FrameView& frame) {
    // Streamed, it gives the digest of the rows laid end to end
    XXH3_state_t state;
    // The state lives on the stack, so it is initialized before reset.
    XXH3_INITSTATE(&state);
    XXH3_64bits_reset(&state);
    std::vector<unsigned char> row(frame.rowSize());
    // Rows come through readRow. The digest therefore depends only on the frame's pixels, not on
    // the source's padding or where its held part sits.
    for (int y = 0; y < frame.height; ++y) {
        frame.readRow(y, row.data());
        XXH3_64bits_update(&state, row.data(), row.size());
    }
    return XXH3_64bits_digest(&state);
}

std::uint64_t digest(const PixelBuffer& buffer) {
    return digest(viewOf(buffer));
}

void writePng(const std::string& path, const PixelBuffer& buffer) {
    writePng(path, viewOf(buffer));
}

void writeExr(const std::string& path, const PixelBuffer& buffer, ExrValues values) {
    writeExr(path, viewOf(buffer), values);
}

void writeImage(const std::string& path, const PixelBuffer& buffer, ExrValues values) {
    writeImage(path, viewOf(buffer), values);
}

// Negative values are mirrored: -0.5 maps to -srgbToLinear(0.5). At or below 0.04045 the curve is
// linear, so 0.04 gives 0.04 / 12.92 ≈ 0.0031.
double srgbToLinear(double encoded) {
    if (encoded < 0)
        return -srgbToLinear(-encoded);
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

// The inverse of srgbToLinear. The linear segment ends at 0.0031308, which 12.92 maps to about
// 0.04045.
double linearToSrgb(double linear) {
    if (linear < 0)
        return -linearToSrgb(-linear);
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

bool isPngName(const std::string& path) {
    return endsWith(path, ".png");
}

bool isExrName(const std::string& path) {
    return endsWith(path, ".exr");
}

std::string frameFileName(const std::string& pattern, int frame) {
    // Folder names keep their '#'s; only the name after the last separator
    // takes the number.
    const std::size_t slash = pattern.find_last_of(kPathSeparators);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string number = std::to_string(frame);
    std::string out = pattern.substr(0, nameStart);
    // Each run of '#' is replaced as a whole by the number, left-padded with zeros to the run's
    // length. A number longer than the run is kept whole: "out/a##.png" with frame 7 gives
    // "out/a07.png", and with frame 123 gives "out/a123.png".
    for (std::size_t i = nameStart; i < pattern.size();) {
        if (pattern[i] != '#') {
            out += pattern[i++];
            continue;
        }
        std::size_t run = 0;
        while (i < pattern.size() && pattern[i] == '#')
            ++run, ++i;
        if (number.size() < run)
            out.append(run - number.size(), '0');
        out += number;
    }
    return out;
}

bool hasFrameNumber(const std::string& pattern) {
    const std::size_t slash = pattern.find_last_of(kPathSeparators);
    // The search for '#' starts after the last separator, so a '#' in a folder name does not
    // count.
    return pattern.find('#', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

}  // namespace host::cli
