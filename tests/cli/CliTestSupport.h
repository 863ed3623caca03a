#pragma once

// Helpers of the gluvane-render tests: a scratch folder and the files in it,
// and what the headers of PNG and EXR files say, read with the libraries or
// byte by byte rather than through the command's own readers.

#include "host/cli/PathData.h"

#include <ImfChromaticities.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfStandardAttributes.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cli_test {

// `piece` n times over.
inline std::string repeated(const std::string& piece, std::size_t n) {
    std::string text;
    text.reserve(piece.size() * n);
    for (std::size_t k = 0; k < n; ++k)
        text += piece;
    return text;
}

// What reading an SVG text as t.svg says when it refuses, or "accepted".
inline std::string svgRefusal(const std::string& text, const std::string& id = "") {
    try {
        (void)host::cli::readSvgText(text, "t.svg", id, {});
        return "accepted";
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
}

// A fresh folder, removed with everything in it at the end of the test.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "gluvane-cli-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // The names of the files in the folder, sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

// What a child process answered: an exit code and a text; code -1 when the
// child itself failed, with why in the text.
struct ChildAnswer {
    int code = -1;
    std::string text;
};

// Everything that can be read from `fd` until its end; closes it.
inline std::string readAll(int fd) {
    std::string text;
    char chunk[256];
    for (ssize_t n; (n = read(fd, chunk, sizeof(chunk))) > 0;)
        text.append(chunk, std::size_t(n));
    close(fd);
    return text;
}

// Runs `body` in a child process, after `prepare` (the child ends there
// when it answers false), and answers what body answered. Whatever body
// does, the child ends without returning into the test.
inline ChildAnswer inChild(const std::function<bool()>& prepare,
                           const std::function<ChildAnswer()>& body) {
    int fds[2];
    if (pipe(fds) != 0)
        return {-1, "no pipe"};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (!prepare())
            _exit(99);
        try {
            const ChildAnswer a = body();
            const std::string text = std::to_string(a.code) + "\n" + a.text;
            const bool written = write(fds[1], text.data(), text.size()) == ssize_t(text.size());
            _exit(written ? 0 : 98);
        } catch (...) {
            _exit(97);
        }
    }
    close(fds[1]);
    const std::string text = readAll(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const std::size_t end = text.find('\n');
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || end == std::string::npos)
        return {-1, "the child ended with status " + std::to_string(status) + ": " + text};
    return {std::stoi(text.substr(0, end)), text.substr(end + 1)};
}

// An EXR file's windows and chromaticities, as OpenEXR reads them.
struct ExrHeader {
    Imath::Box2i display;
    Imath::Box2i data;
    std::optional<Imf::Chromaticities> chromaticities;
};

inline ExrHeader readExrHeader(const std::string& path) {
    Imf::InputFile file(path.c_str());
    ExrHeader h;
    h.display = file.header().displayWindow();
    h.data = file.header().dataWindow();
    if (Imf::hasChromaticities(file.header()))
        h.chromaticities = Imf::chromaticities(file.header());
    return h;
}

// The chunks of a PNG file ahead of its first image data, by type, each
// with its data bytes.
inline std::map<std::string, std::string> pngChunksBeforeData(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, std::string> chunks;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        std::size_t length = 0;
        for (std::size_t i = 0; i < 4; ++i)
            length = length << 8 | static_cast<unsigned char>(bytes[at + i]);
        const std::string type = bytes.substr(at + 4, 4);
        if (type == "IDAT")
            break;
        chunks[type] = bytes.substr(at + 8, length);
        at += 12 + length;
    }
    return chunks;
}

}  // namespace cli_test
