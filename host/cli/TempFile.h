#pragma once

// Files written whole or not at all: each is written under a temporary name
// in the folder of its target and renamed onto it there when complete. The
// folder is opened once, and the file is made and renamed in the folder
// that was opened, whatever its names lead to meanwhile. A signal that ends
// the program meanwhile (an interrupt, a file-size limit, a timer, a broken
// pipe, any whose default action ends it), on whichever thread and however
// many, removes the temporary file first. POSIX only, as the image files it
// serves.

#include <string>
#include <sys/types.h>

namespace host::cli {

// "cannot <what> <path>: " and the system's reason for the last error.
[[nodiscard]] std::string systemError(const std::string& what, const std::string& path);

// Whether a symbolic link of `linkOwner` in a folder of that mode and owner
// is followed for `user`, as the kernel follows links where it protects
// shared folders: always, unless the folder is sticky and every user may
// write to it (such as /tmp); there only a link of the user or of the
// folder's owner.
[[nodiscard]] bool linkFollowed(uid_t linkOwner, uid_t user, mode_t folderMode, uid_t folderOwner);

// Whether `user` may replace (rename another file onto) a file of
// `fileOwner` in a folder of that mode and owner, where it may write to the
// folder: always, unless the folder is sticky; there only a file of the
// user, in a folder of the user, or where the user is `privileged` (may act
// as the owner of any file).
[[nodiscard]] bool replaceAllowed(uid_t fileOwner, uid_t user, mode_t folderMode, uid_t folderOwner,
                                  bool privileged);

// The file that writing to `path` replaces or makes: `path` itself, or,
// where it is a symbolic link, the file the links lead to in the end (made
// where a dangling link points). Writers write there, through a temporary
// file in that file's folder. Links are followed only as linkFollowed says,
// whatever the system's setting; this holds for every link on the way,
// those in folder names included. Throws std::runtime_error naming `path`
// when it, or the file its links lead to, is a folder or anything else but
// a regular file, when the links lead nowhere, when a link is not followed
// (naming the link), when its folder cannot be opened, or when the file is
// one the user may not replace (replaceAllowed).
[[nodiscard]] std::string outputTarget(const std::string& path);

// A temporary file beside the target of `path` (outputTarget), removed
// unless it was committed. Its name is the target's with ".tmp-" and six
// characters added, the target's name shortened first where the whole would
// pass the longest name its folder takes. It is made with the permissions
// any new file of the user gets, or, where it replaces a file, no more than
// that file's. While it exists, a signal that ends the program removes it
// and then ends the program as the signal's default action does; the
// handlers are installed when the first one is made, for each of these
// signals that is not ignored or handled already. Four may exist at once
// for the signals to remove; any more are written all the same, but left
// to their owners' destructors.
class TempFile {
public:
    // Throws std::runtime_error naming `path` when the file cannot be made.
    explicit TempFile(const std::string& path);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // The temporary file's path, its folder as the target's is written.
    const std::string& name() const { return name_; }
    // An open descriptor of the file to write it through (to a FILE, which
    // closes it); the file keeps one of its own until it is committed.
    [[nodiscard]] int writeFd() const;
    // Gives the file the mode of the file it replaces, and its owner and
    // group where the user may set them (the set-user and set-group ID bits
    // only with their owner and group), then renames it onto the target
    // within the folder opened at the start; throws std::runtime_error
    // naming the path when it cannot.
    void commit();

private:
    // Removes the file and forgets it, unless committed.
    void discard();

    std::string path_;  // as given, for messages
    std::string name_;
    std::string leaf_;        // the temporary file's name in its folder
    std::string targetLeaf_;  // the target's name in its folder
    int folder_ = -1;         // the target's folder, open
    int fd_ = -1;
    int slot_ = -1;      // its record for the signals, or -1
    bool live_ = false;  // the file exists under leaf_
};

// For tests: the steps of making a temporary file at which the hook, where
// set, is called with the target's path (as outputTarget gives it), on the
// thread that makes the file.
enum class TempFileStep {
    FolderOpened,  // the target's folder is open; nothing is made yet
    FileMade,      // the file exists, while the signals' records of the
                   // files are held and before it is among them
};
using TempFileHook = void (*)(TempFileStep step, const std::string& target);
void setTempFileHook(TempFileHook hook);

}  // namespace host::cli
