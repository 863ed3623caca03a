#pragma once

// Files written whole or not at all: each is written under a temporary name
// beside its target and renamed onto it when complete. An interrupt
// (SIGINT, SIGTERM or SIGHUP) that ends the program meanwhile removes the
// temporary file first. POSIX only, as the image files it serves.

#include <string>

namespace host::cli {

// "cannot <what> <path>: " and the system's reason for the last error.
[[nodiscard]] std::string systemError(const std::string& what, const std::string& path);

// A temporary file beside the target of `path` (Images.h's outputTarget), removed
// unless it was committed. While it exists, an interrupt removes it and
// then ends the program as the signal's default action does; the handlers
// are installed when the first one is made, for each of these signals that
// is not ignored. One exists at a time.
class TempFile {
public:
    // Throws std::runtime_error naming `path` when the file cannot be made.
    explicit TempFile(const std::string& path);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& name() const { return name_; }
    // Hands the open descriptor over (to a FILE), or closes it.
    int releaseFd();
    void closeFd();
    // Renames the file onto the target; throws std::runtime_error naming
    // the path when it cannot.
    void commit();

private:
    // Removes the file and forgets it, unless committed.
    void discard();

    std::string path_;    // as given, for messages
    std::string target_;  // the file it becomes
    std::string name_;
    int fd_ = -1;
    bool live_ = false;  // the file exists under name_
};

}  // namespace host::cli
