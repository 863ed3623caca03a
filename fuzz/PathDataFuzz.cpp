// libFuzzer target: SVG path data, as --path gives it. Any input either
// parses into a drawn subpath of finite points, or is refused with
// std::invalid_argument; nothing else may happen.
#include "host/cli/PathData.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string data(reinterpret_cast<const char*>(bytes), size);
    // Odd sizes also run through a map into the layer, as --svg does
    const host::cli::Affine2 map =
        size % 2 ? host::cli::Affine2{67.5, 0, 0, 67.5, 420, -44000} : host::cli::Affine2{};
    try {
        const host::cli::PathData p = host::cli::parsePathData(data, map);
        if (p.subpaths == 0 || p.drawn >= p.subpaths || p.path.vertices.empty() ||
            p.path.vertices.size() > host::cli::kMaxPathPoints)
            std::abort();
        for (const host::cli::BezierVertex& v : p.path.vertices)
            for (const double c : {v.x, v.y, v.inX, v.inY, v.outX, v.outY})
                if (!std::isfinite(c))
                    std::abort();
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
