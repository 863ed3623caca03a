// The image files and path data in a build without libpng, OpenEXR, pugixml
// and zlib (the Windows build): each of these refuses with a one-line
// usage error, and the command renders the built-in sample path to --digest.
// host/cli/CMakeLists.txt compiles this file in place of ImageFiles.cpp,
// PathParser.cpp and the SVG reader (the Svg*.cpp files).
#include "host/cli/Command.h"
#include "host/cli/Images.h"
#include "host/cli/PathData.h"

namespace host::cli {

namespace {

[[noreturn]] void noOutput() {
    throw UsageError("PNG and EXR output (-o) is not available in this build: use --digest");
}

[[noreturn]] void noInput() {
    throw UsageError("image files (--artwork) are not available in this build");
}

}  // namespace

void requireImageFiles() {
    noOutput();
}

void writePng(const std::string&, const FrameView&) {
    noOutput();
}

void writeExr(const std::string&, const FrameView&, ExrValues) {
    noOutput();
}

void writeImage(const std::string&, const FrameView&, ExrValues) {
    noOutput();
}

void checkWritable(const std::string&) {
    noOutput();
}

void checkFrameFiles(const std::string&, int, int) {
    noOutput();
}

PngImage readPng(const std::string&) {
    noInput();
}

ExrImage readExr(const std::string&) {
    noInput();
}

std::unique_ptr<World> readArtwork(const std::string&, ExrValues,
                                   const std::function<void(std::uint64_t)>&) {
    noInput();
}

PathData parsePathData(const std::string&, const Affine2&, PathErrors) {
    throw UsageError(
        "SVG path data (--path) is not available in this build: without it the built-in "
        "sample path is drawn");
}

[[noreturn]] void noSvg() {
    throw UsageError("SVG files (--svg) are not available in this build");
}

SvgPath readSvgPath(const std::string&, const LayerSize&) {
    noSvg();
}

SvgPath readSvgText(std::string, const std::string&, const std::string&, const LayerSize&) {
    noSvg();
}

}  // namespace host::cli
