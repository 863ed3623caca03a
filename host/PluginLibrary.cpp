#include "host/PluginLibrary.h"

#include <utility>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// AddressSanitizer's leak check, which reports at exit (GCC's macro, Clang's
// feature test).
#if defined(__SANITIZE_ADDRESS__)
#define HOST_LEAK_CHECK_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOST_LEAK_CHECK_AT_EXIT 1
#endif
#endif

namespace host {

namespace {

#ifdef _WIN32
std::string lastSystemError() {
    DWORD code = GetLastError();
    char buffer[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, buffer, sizeof(buffer), nullptr);
    if (n == 0)
        return "error " + std::to_string(code);
    // The system's text ends with a line break
    while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n' || buffer[n - 1] == ' '))
        --n;
    return std::string(buffer, n);
}
#endif

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) {
    open(path);
}

PluginLibrary::~PluginLibrary() {
    close();
}

PluginLibrary::PluginLibrary(PluginLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      path_(std::move(other.path_)),
      error_(std::move(other.error_)) {}

PluginLibrary& PluginLibrary::operator=(PluginLibrary&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool PluginLibrary::open(const std::string& path) {
    close();
    path_ = path;
    error_.clear();
#ifdef _WIN32
    handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
    if (!handle_)
        error_ = path + ": " + lastSystemError();
#else
    // RTLD_LOCAL keeps the plug-in's symbols to itself, as a host loads it.
    int flags = RTLD_NOW | RTLD_LOCAL;
#ifdef HOST_LEAK_CHECK_AT_EXIT
    // The plug-in stays mapped after dlclose, so that a leak report can name
    // its functions.
    flags |= RTLD_NODELETE;
#endif
    handle_ = dlopen(path.c_str(), flags);
    if (!handle_) {
        const char* message = dlerror();
        error_ = message ? message : "dlopen failed";
    }
#endif
    return handle_ != nullptr;
}

void PluginLibrary::close() {
    if (!handle_)
        return;
#ifdef _WIN32
    FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
    handle_ = nullptr;
}

void* PluginLibrary::symbol(const char* name) const {
    if (!handle_)
        return nullptr;
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}

bool PluginLibrary::owns(const void* address, const char* knownSymbol) const {
    if (!handle_ || !address || !knownSymbol)
        return false;
#ifdef _WIN32
    (void)knownSymbol;
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCSTR>(address), &module))
        return false;
    return module == reinterpret_cast<HMODULE>(handle_);
#else
    // Compare the image that holds address with the one that holds a symbol
    // known to be the library's.
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fbase)
        return false;
    const void* base = info.dli_fbase;
    Dl_info own{};
    void* anchor = dlsym(handle_, knownSymbol);
    if (!anchor || !dladdr(anchor, &own))
        return false;
    return own.dli_fbase == base;
#endif
}

}  // namespace host
