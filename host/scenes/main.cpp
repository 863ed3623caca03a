// gluvane-scenes: renders the named scenes of host/scenes/Scenes.h through the
// stand-in host and prints one line per scene, its name and the digest of
// its frame's pixels. Built here and cross-built for Windows, where it runs
// under wine against the Windows plug-in; the Windows build writes no files.
// Usage: gluvane-scenes <plug-in> [--png DIR] [scene...]
//   --png DIR  also write each frame to DIR/<scene>.png (8-bit, straight alpha)
//   scene...   only these scenes, in the table's order (default: all)

#include "host/scenes/Scenes.h"

#ifdef GLUVANE_SCENES_PNG
#include "host/cli/Images.h"

#include <algorithm>
#include <stdexcept>
#endif

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: gluvane-scenes <plug-in> [--png DIR] [scene...]\n");
    return 2;
}

#ifdef GLUVANE_SCENES_PNG
// The frame as an 8-bit PNG: enough to look at; the digest pins the bytes.
bool writeScenePng(const std::string& dir, const std::string& name, const host::World& world) {
    const host::cli::PixelBuffer frame = host::cli::copyWorld(world);
    host::cli::PixelBuffer png(host::Depth::Bits8, frame.width, frame.height);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            float rgba[4];
            frame.get(x, y, rgba);
            for (float& c : rgba)
                c = std::clamp(c, 0.0f, 1.0f);
            png.set(x, y, rgba);
        }
    try {
        host::cli::writePng(dir + "/" + name + ".png", png);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
        return false;
    }
    return true;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-')
        return usage();
    const std::string plugin = argv[1];
    std::string pngDir;
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            pngDir = argv[++i];
        else if (argv[i][0] == '-')
            return usage();
        else
            names.emplace_back(argv[i]);
    }
#ifndef GLUVANE_SCENES_PNG
    if (!pngDir.empty()) {
        std::fprintf(stderr, "this build writes no images\n");
        return 2;
    }
#endif

    // The scenes asked for, in the table's order
    std::vector<const host::Scene*> chosen;
    for (const std::string& name : names) {
        const host::Scene* found = nullptr;
        for (const host::Scene& s : host::scenes())
            if (s.name == name)
                found = &s;
        if (!found) {
            std::fprintf(stderr, "no scene named %s\n", name.c_str());
            return 2;
        }
    }
    for (const host::Scene& s : host::scenes()) {
        bool wanted = names.empty();
        for (const std::string& name : names)
            wanted = wanted || s.name == name;
        if (wanted)
            chosen.push_back(&s);
    }

    int failures = 0;
    for (const host::Scene* s : chosen) {
        const host::SceneRender r = host::renderScene(plugin, *s);
        if (!r.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", s->name.c_str(), r.error.c_str());
            ++failures;
            continue;
        }
        std::printf("%s %016" PRIx64 "\n", s->name.c_str(), host::sceneDigest(*r.frame.output));
#ifdef GLUVANE_SCENES_PNG
        if (!pngDir.empty() && !writeScenePng(pngDir, s->name, *r.frame.output))
            ++failures;
#endif
    }
    return failures == 0 ? 0 : 1;
}
