// libFuzzer target: SVG path data, as --path gives it and as an SVG file's.
// Any input either parses into a drawn subpath of finite points, or is
// refused with std::invalid_argument; nothing else may happen. Read as a
// file's, data given on the command line reads the same, without a
// warning, and data it refuses is refused the same or drawn up to the fault
// with a warning that names it.
#include "host/cli/PathData.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

void check(const host::cli::PathData& p) {
    if (p.subpaths == 0 || p.drawn >= p.subpaths || p.path.vertices.empty() ||
        p.path.vertices.size() > host::cli::kMaxPathPoints)
        std::abort();
    // Handles are differences of finite points: beyond a double only where
    // the points lie more than a double's range apart
    for (const host::cli::BezierVertex& v : p.path.vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || std::isnan(v.inX) || std::isnan(v.inY) ||
            std::isnan(v.outX) || std::isnan(v.outY))
            std::abort();
}

bool same(const host::cli::Subpath& a, const host::cli::Subpath& b) {
    if (a.closed != b.closed || a.vertices.size() != b.vertices.size())
        return false;
    for (std::size_t i = 0; i < a.vertices.size(); ++i) {
        const host::cli::BezierVertex &v = a.vertices[i], &w = b.vertices[i];
        if (v.x != w.x || v.y != w.y || v.inX != w.inX || v.inY != w.inY || v.outX != w.outX ||
            v.outY != w.outY)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string data(reinterpret_cast<const char*>(bytes), size);
    // Odd sizes also run through a map into the layer, as --svg does
    const host::cli::Affine2 map =
        size % 2 ? host::cli::Affine2{67.5, 0, 0, 67.5, 420, -44000} : host::cli::Affine2{};
    std::string refusal;
    host::cli::PathData given;
    try {
        given = host::cli::parsePathData(data, map);
        check(given);
    } catch (const std::invalid_argument& e) {
        refusal = e.what();
    }
    try {
        const host::cli::PathData file =
            host::cli::parsePathData(data, map, host::cli::PathErrors::DrawUpTo);
        check(file);
        if (refusal.empty() ? !file.warning.empty() || !same(file.path, given.path) ||
                                  file.subpaths != given.subpaths
                            : file.warning.rfind(refusal, 0) != 0)
            std::abort();
    } catch (const std::invalid_argument& e) {
        if (e.what() != refusal)
            std::abort();
    }
    return 0;
}
