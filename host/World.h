#pragma once

// A block of pixels owned by the host: 8-bit, 16-bit or 32-bit float ARGB,
// handed to the plug-in as a PF_EffectWorld. The record's host_refcon points
// back at the World.

#include "PF_Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

enum class Depth {
    Bits8,
    Bits16,
    Float32
};

// Size in bytes of one pixel of the given depth.
std::size_t pixelBytes(Depth depth);
// The bytes a world of the given depth and size holds, as the host
// allocates it (width pixels and rowPadding bytes per row).
[[nodiscard]] std::uint64_t worldBytes(Depth depth, A_long width, A_long height,
                                       A_long rowPadding = 0);
PF_PixelFormat pixelFormat(Depth depth);

// A length in pixels at the downsample, rounded up; an unusable scale leaves
// it whole.
[[nodiscard]] A_long scaledLength(A_long n, PF_RationalScale ds);

[[nodiscard]] bool isEmptyRect(const PF_LRect& r);

// The part of `a` inside `b`; all zero when they do not overlap.
[[nodiscard]] PF_LRect clipRect(const PF_LRect& a, const PF_LRect& b);

class World {
public:
    // A world of width x height pixels, all channels zero. Each row carries
    // rowPadding extra bytes, as host worlds often do, so that code walking
    // rows by width instead of rowbytes shows up in tests.
    World(Depth depth, A_long width, A_long height, A_long rowPadding = 0);

    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Depth depth() const { return depth_; }
    PF_PixelFormat format() const { return pixelFormat(depth_); }
    A_long width() const { return def_.width; }
    A_long height() const { return def_.height; }

    // The record handed to the plug-in; it stays valid as long as the World.
    PF_EffectWorld* effectWorld() { return &def_; }
    const PF_EffectWorld* effectWorld() const { return &def_; }

    void* row(A_long y);
    const void* row(A_long y) const;

    template <typename Pixel>
    Pixel& at(A_long x, A_long y) {
        return static_cast<Pixel*>(row(y))[x];
    }
    template <typename Pixel>
    const Pixel& at(A_long x, A_long y) const {
        return static_cast<const Pixel*>(row(y))[x];
    }

    // Every channel of every pixel set to zero, padding included.
    void clear();

private:
    Depth depth_;
    std::vector<unsigned char> bytes_;
    PF_EffectWorld def_{};
};

}  // namespace host
