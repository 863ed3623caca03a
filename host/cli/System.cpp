#include "host/cli/System.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace host::cli {

std::string programFolder() {
    // The program's own file, then its folder
#ifdef _WIN32
    char self[MAX_PATH];
    const DWORD got = GetModuleFileNameA(nullptr, self, MAX_PATH);
    const long n = got < MAX_PATH ? static_cast<long>(got) : 0;
#else
    char self[4096];
    const long n = static_cast<long>(readlink("/proc/self/exe", self, sizeof(self) - 1));
#endif
    if (n <= 0)
        return ".";
    const std::string exe(self, static_cast<std::size_t>(n));
    const std::size_t slash = exe.find_last_of(kPathSeparators);
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

std::string libraryPath(const std::string& name) {
#ifdef _WIN32
    // The loader searches for any relative name: the full path it stands for
    const DWORD size = GetFullPathNameA(name.c_str(), 0, nullptr, nullptr);
    std::string full(size, '\0');
    if (size == 0 || GetFullPathNameA(name.c_str(), size, full.data(), nullptr) + 1 != size)
        return name;
    full.pop_back();
    return full;
#else
    // A name with a slash is a path to the loader; one without is searched
    return name.find('/') == std::string::npos ? "./" + name : name;
#endif
}

void holdStandardDescriptors() {
#ifndef _WIN32
    // Each open takes the lowest free descriptor: the closed one
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int null = open("/dev/null", O_RDONLY);
            if (null >= 0 && null != fd)
                close(null);
        }
#endif
}

bool stderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

namespace {

// The smaller of a measure and another one, where either may be missing.
void lower(std::optional<std::uint64_t>& least, std::optional<std::uint64_t> measure) {
    if (measure && (!least || *measure < *least))
        least = measure;
}

#ifndef _WIN32
// A "Name: value kB" line of a /proc file, in bytes.
std::optional<std::uint64_t> procValue(const char* file, const std::string& name) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, name.size() + 1, name + ":") == 0) {
            std::istringstream fields(line.substr(name.size() + 1));
            std::uint64_t kb = 0;
            if (fields >> kb)
                return kb * 1024;
        }
    return std::nullopt;
}

// A number in a file of its own ("max" and absurd values are no limit).
std::optional<std::uint64_t> fileNumber(const char* file) {
    std::ifstream in(file);
    std::uint64_t n = 0;
    if (in >> n && n < (std::uint64_t(1) << 60))
        return n;
    return std::nullopt;
}

// What is left under a limit on this process's use.
std::optional<std::uint64_t> leftUnder(int resource, const char* usedField) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    const std::uint64_t used = procValue("/proc/self/status", usedField).value_or(0);
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

// What is left under the memory limit of the control group (v2, then v1).
std::optional<std::uint64_t> leftInGroup() {
    const std::pair<const char*, const char*> files[] = {
        {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory.current"},
        {"/sys/fs/cgroup/memory/memory.limit_in_bytes",
         "/sys/fs/cgroup/memory/memory.usage_in_bytes"}};
    for (const auto& [maxFile, usedFile] : files)
        if (const auto max = fileNumber(maxFile)) {
            const std::uint64_t used = fileNumber(usedFile).value_or(0);
            return *max > used ? *max - used : 0;
        }
    return std::nullopt;
}
#endif

}  // namespace

std::optional<std::uint64_t> availableMemory() {
    std::optional<std::uint64_t> least;
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status)) {
        lower(least, status.ullAvailPageFile);
        lower(least, status.ullAvailVirtual);
    }
#else
    const auto available = procValue("/proc/meminfo", "MemAvailable");
    if (available)
        lower(least, *available + procValue("/proc/meminfo", "SwapFree").value_or(0));
    lower(least, leftUnder(RLIMIT_AS, "VmSize"));
    lower(least, leftUnder(RLIMIT_DATA, "VmData"));
    lower(least, leftInGroup());
#endif
    return least;
}

std::string unreadableReason(const std::string& path) {
    // A folder opens on some systems and fails only when read
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return "it is a folder";
    errno = 0;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        std::fclose(file);
        return "";
    }
    const int error = errno;
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return "no such file";
        case EACCES:
        case EPERM:
            return "permission denied";
        default: {
            std::string words = error ? std::strerror(error) : "it cannot be opened";
            words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
            return words;
        }
    }
}

}  // namespace host::cli
