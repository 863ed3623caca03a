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

bool stderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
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
