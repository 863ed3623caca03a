#pragma once

// A loaded plug-in file: the library opened by path and its exported
// symbols looked up by name. dlopen on POSIX systems, LoadLibrary on Windows.

#include <string>

namespace host {

class PluginLibrary {
public:
    PluginLibrary() = default;
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();

    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;
    PluginLibrary(PluginLibrary&& other) noexcept;
    PluginLibrary& operator=(PluginLibrary&& other) noexcept;

    // Opens the file at path, closing whatever was open. False on failure;
    // error() then tells why.
    bool open(const std::string& path);
    void close();

    bool isOpen() const { return handle_ != nullptr; }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

    // Address of an exported symbol, or null when the library has none.
    void* symbol(const char* name) const;

    // Whether address lies in the library's own image (its code or data).
    // knownSymbol names any symbol that the library exports.
    bool owns(const void* address, const char* knownSymbol) const;

    // The exported function `name` as a pointer of type Fn, or null.
    template <typename Fn>
    Fn function(const char* name) const {
        return reinterpret_cast<Fn>(symbol(name));
    }

private:
    void* handle_ = nullptr;
    std::string path_;
    std::string error_;
};

}  // namespace host
