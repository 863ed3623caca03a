#pragma once

// The heap blocks that the loaded plug-in holds. The effect tests replace
// the process's operator new and delete (PluginHeap.cpp); while a count is
// running, every block asked for by code inside the plug-in's image is
// counted until it is given back. A render that cleans up after itself,
// on every way out, ends with the count where it started.

namespace gluvane_test {

class PluginHeapCount {
public:
    // Starts counting the blocks of the plug-in at `pluginPath`, which must
    // be loaded; only one count runs at a time.
    explicit PluginHeapCount(const char* pluginPath);
    ~PluginHeapCount();
    PluginHeapCount(const PluginHeapCount&) = delete;
    PluginHeapCount& operator=(const PluginHeapCount&) = delete;

    // Whether the plug-in's image was found (nothing is counted otherwise).
    bool watching() const { return watching_; }
    // Blocks asked for since the count started and not yet given back.
    long live() const;
    // Blocks asked for since the count started.
    long taken() const;

private:
    bool watching_ = false;
};

}  // namespace gluvane_test
