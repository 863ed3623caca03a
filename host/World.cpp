/*
 * Gives the size and format helpers for host pixel worlds, and a World that owns zeroed pixel
 * storage described by a PF_EffectWorld record. The free helpers clamp negative sizes to zero. The
 * constructor instead throws on them, then sizes its storage with worldBytes and sets rowbytes to
 * the same row size, so row() and at() step by rowbytes and skip the padding.
 */
#include "host/World.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace host {

std::size_t pixelBytes(Depth depth) {
    switch (depth) {
        case Depth::Bits8:
            return sizeof(PF_Pixel);
        case Depth::Bits16:
            return sizeof(PF_Pixel16);
        case Depth::Float32:
            return sizeof(PF_PixelFloat);
    }
    // Reached only for a value outside the three enumerators.
    return 0;
}

// The sum is taken in 64 bits, so large worlds do not overflow. For example, with 4-byte pixels,
// width 10, padding 4 and height 3, each row is 44 bytes and the world is 132.
std::uint64_t worldBytes(Depth depth, A_long width, A_long height, A_long rowPadding) {
    const std::uint64_t rowBytes =
        static_cast<std::uint64_t>(std::max<A_long>(width, 0)) * pixelBytes(depth) +
        static_cast<std::uint64_t>(std::max<A_long>(rowPadding, 0));
    return rowBytes * static_cast<std::uint64_t>(std::max<A_long>(height, 0));
}

PF_PixelFormat pixelFormat(Depth depth) {
    switch (depth) {
        case Depth::Bits8:
            return PF_PixelFormat_ARGB32;
        case Depth::Bits16:
            return PF_PixelFormat_ARGB64;
        case Depth::Float32:
            return PF_PixelFormat_ARGB128;
    }
    return PF_PixelFormat_INVALID;
}

A_long scaledLength(A_long n, PF_RationalScale ds) {
    if (ds.den == 0 || ds.num <= 0)
        return n;
    // Ceiling division, for example n 5 at 1/2 gives (5 + 2 - 1) / 2 = 3. The result is capped at
    // INT32_MAX.
    const int64_t v = (static_cast<int64_t>(n) * ds.num + ds.den - 1) / ds.den;
    return static_cast<A_long>(std::min<int64_t>(v, INT32_MAX));
}

bool isEmptyRect(const PF_LRect& r) {
    // Right and bottom are exclusive, so a rect of zero width or height counts as empty.
    return r.left >= r.right || r.top >= r.bottom;
}

PF_LRect clipRect(const PF_LRect& a, const PF_LRect& b) {
    const PF_LRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
    // An empty overlap is normalized, so callers can compare against all zero.
    return isEmptyRect(r) ? PF_LRect{0, 0, 0, 0} : r;
}

World::World(Depth depth, A_long width, A_long height, A_long rowPadding) : depth_(depth) {
    if (width < 0 || height < 0 || rowPadding < 0)
        throw std::invalid_argument("world size must not be negative");
    const std::size_t rowBytes =
        static_cast<std::size_t>(width) * pixelBytes(depth) + static_cast<std::size_t>(rowPadding);
    bytes_.assign(static_cast<std::size_t>(worldBytes(depth, width, height, rowPadding)), 0);
    def_.width = width;
    def_.height = height;
    def_.rowbytes = static_cast<A_long>(rowBytes);
    // A zero width or height gives no storage, and the record then carries a null data pointer.
    def_.data = bytes_.empty() ? nullptr : bytes_.data();
    // Code holding only the record can find its World through host_refcon.
    def_.host_refcon = this;
}

void* World::row(A_long y) {
    // y must lie within 0 to height - 1, since the offset is not checked.
    return bytes_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(def_.rowbytes);
}

const void* World::row(A_long y) const {
    return bytes_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(def_.rowbytes);
}

void World::clear() {
    std::fill(bytes_.begin(), bytes_.end(), static_cast<unsigned char>(0));
}

}  // namespace host
