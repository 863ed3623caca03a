// ReachMask: a per-render table of the output's 16 x 16 pixel tiles that the
// tape can reach. A pixel of a tile outside it gets no strip, no grid sample
// and no shadow sample, so the pixel callbacks write it transparent at once
// instead of searching the distance field for nothing.
#pragma once

#include "Gluvane/RenderContext.h"

#include <cstdint>
#include <vector>

namespace gluvane {

class ReachMask {
public:
    static constexpr int32_t kTileShift = 4;  // tiles of 16 x 16 pixels

    // Marks, for an output of width x height pixels at the context's output
    // origin, every tile that a strip box, a grid sample or a drop-shadow
    // sample may reach. Conservative: an unmarked tile is transparent.
    void Build(const BandContext& ctx, int32_t width, int32_t height);

    // Whether output pixel (x, y) may be covered; pixels outside the output
    // are treated as reachable.
    [[nodiscard]] bool MayReach(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return true;
        const auto i = static_cast<std::size_t>(y >> kTileShift) * static_cast<std::size_t>(cols_) +
                       static_cast<std::size_t>(x >> kTileShift);
        return tiles_[i] != 0;
    }

private:
    // Marks the tiles under the box [lo, hi] of the path's frame.
    void Mark(Vec2 lo, Vec2 hi, Vec2 origin);
    // Marks the tiles that the convex polygon p[0..n) touches.
    void MarkPolygon(const Vec2* p, int n, Vec2 origin);

    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t cols_ = 0;
    int32_t rows_ = 0;
    std::vector<uint8_t> tiles_;
};

}  // namespace gluvane
