#pragma once

// Files written whole or not at all: each is written under a temporary name
// beside its target and renamed onto it when complete. A signal that ends
// the program meanwhile (an interrupt, a file-size limit, a timer, a broken
// pipe, any whose default action ends it) removes the temporary file first.
// POSIX only, as the image files it serves.

#include <string>

namespace host::cli {

// "cannot <what> <path>: " and the system's reason for the last error.
[[nodiscard]] std::string systemError(const std::string& what, const std::string& path);

// The file that writing to `path` replaces or makes: `path` itself, or,
// where it is a symbolic link, the file the links lead to in the end (made
// where a dangling link points). Writers write there, through a temporary
// file in that file's folder. Links are followed only as the kernel follows
// them where it protects shared folders, whatever the system's setting: a
// link in a sticky folder that every user may write to (such as /tmp) only
// when it belongs to the user running the command or to the folder's owner;
// this holds for every link on the way, those in folder names included.
// Throws std::runtime_error naming `path` when it, or the file its links
// lead to, is a folder or anything else but a regular file, when the links
// lead nowhere, or when a link is not followed (naming the link).
[[nodiscard]] std::string outputTarget(const std::string& path);

// A temporary file beside the target of `path` (outputTarget), removed
// unless it was committed. Its name is the target's with ".tmp-" and six
// characters added, the target's name shortened first where the whole would
// pass the longest name its folder takes. While it exists, a signal that
// ends the program removes it and then ends the program as the signal's
// default action does; the handlers are installed when the first one is
// made, for each of these signals that is not ignored or handled already.
// One exists at a time.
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
