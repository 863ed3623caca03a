// libFuzzer target: SVG files, as --svg reads them. The first byte picks
// the layer size (given or the file's) and whether an id is asked for; the
// rest is the file. A file gives a path that parses or is refused with
// std::invalid_argument; nothing else may happen.
#include "host/cli/PathData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t mode = bytes[0];
    std::string text(reinterpret_cast<const char*>(bytes + 1), size - 1);
    host::cli::LayerSize layer;
    layer.given = (mode & 1) != 0;
    const std::string id = (mode & 2) ? "p" : "";
    try {
        const host::cli::SvgPath svg = host::cli::readSvgText(std::move(text), "f.svg", id, layer);
        if (svg.element.empty() || svg.where.empty())
            std::abort();
        (void)host::cli::parsePathData(svg.data, svg.toLayer, host::cli::PathErrors::DrawUpTo);
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
