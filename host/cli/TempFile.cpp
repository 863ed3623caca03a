#include "host/cli/TempFile.h"

#include "host/cli/Images.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <set>
#include <stdexcept>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace host::cli {

namespace {

// Signals ------------------------------------------------------------------

// The signals whose default action ends the program (all but SIGKILL can
// be caught), beside the real-time ones: each removes the temporary files
// before it ends the program.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

// The temporary files a signal removes: each one's name in its folder and
// that folder, open, marked set while the file exists. They change only
// while held (RecordsHeld), and the handler holds them before it reads
// them.
constexpr std::size_t kNameRoom = 4096;  // a name any folder takes, and more
constexpr int kSlots = 4;
struct Record {
    volatile std::sig_atomic_t set;
    int folder;
    char name[kNameRoom];
};
Record g_records[kSlots];

// Held by the thread that changes the records (g_holder), and for good by
// the handler of the signal that ends the program, so that no file is made
// or renamed after it has removed them.
std::atomic<bool> g_recordsHeld{false};
std::atomic<pthread_t> g_holder{};
// Set by the first ending signal, on whichever thread it comes.
std::atomic<bool> g_ending{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<pthread_t>::is_always_lock_free,
              "the handler reads these");

std::atomic<TempFileHook> g_hook{nullptr};

void onEndingSignal(int signal) {
    // A signal after the first, on another thread (this one holds them off
    // while it handles one), waits here for the first to end the program:
    // it never takes its default action before the files are removed
    if (g_ending.exchange(true)) {
        for (;;)
            pause();
    }
    // The records, once the thread that changes them has done so (unless it
    // is this one, met by a fault meanwhile); held from here on
    if (!(g_recordsHeld.load() && pthread_equal(g_holder.load(), pthread_self())))
        while (g_recordsHeld.exchange(true))
            poll(nullptr, 0, 1);
    for (const Record& record : g_records)
        if (record.set)
            unlinkat(record.folder, record.name, 0);
    // The signal is held while its handler runs: raised again with its
    // default action, it ends the program as soon as the handler returns
    struct sigaction act {};
    act.sa_handler = SIG_DFL;
    sigemptyset(&act.sa_mask);
    sigaction(signal, &act, nullptr);
    raise(signal);
}

// The signals that end the program, the real-time ones included.
sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals)
        sigaddset(&set, signal);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&set, signal);
#endif
    return set;
}

// Those of them that may be held off: all but the faults of an instruction,
// which end the program at once when they come while held.
sigset_t heldSignals() {
    sigset_t set = endingSignals();
    for (const int fault : {SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV, SIGSYS})
        sigdelset(&set, fault);
    return set;
}

// Installs the handler for each signal that ends the program and whose
// action is the default one; one that is ignored (as nohup ignores SIGHUP),
// or handled by the program already, is left alone. The handler stays
// installed for every thread and any number of signals; it holds off the
// others while it runs on its thread.
void installHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        const sigset_t ending = endingSignals();
        for (int signal = 1; signal < NSIG; ++signal) {
            struct sigaction old {};
            if (sigismember(&ending, signal) != 1 || sigaction(signal, nullptr, &old) != 0 ||
                (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL)
                continue;
            struct sigaction act {};
            act.sa_handler = onEndingSignal;
            act.sa_mask = heldSignals();
            sigaction(signal, &act, nullptr);
        }
    });
}

// The records held by this thread, with the signals that end the program
// held off on it meanwhile (one that comes is handled after). Another
// thread's handler waits for them; once a handler holds them for good, this
// waits until the program ends.
class RecordsHeld {
public:
    RecordsHeld() {
        const sigset_t held = heldSignals();
        pthread_sigmask(SIG_BLOCK, &held, &old_);
        while (g_recordsHeld.exchange(true))
            sched_yield();
        g_holder.store(pthread_self());
    }
    ~RecordsHeld() {
        g_holder.store(pthread_t{});
        g_recordsHeld.store(false);
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    RecordsHeld(const RecordsHeld&) = delete;
    RecordsHeld& operator=(const RecordsHeld&) = delete;

private:
    sigset_t old_;
};

// Forgets the record of a file (records held).
void forget(int& slot) {
    if (slot >= 0)
        g_records[slot].set = 0;
    slot = -1;
}

void callHook(TempFileStep step, const std::string& target) noexcept {
    if (const TempFileHook hook = g_hook.load())
        hook(step, target);
}

// Folders ------------------------------------------------------------------

// A descriptor, closed with its holder.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0)
                close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// A folder opened on the way to a file: never through a link, which is
// read and followed apart (walk); only a name for the calls relative to it
// where the system has such descriptors.
constexpr int kFolderFlags =
#ifdef O_PATH
    O_PATH |
#else
    O_RDONLY |
#endif
    O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct Folder {
    Fd fd;
    std::string shown;  // its path as given and followed: "" or ending in '/'
    struct stat st {};  // of the folder opened
};

// Opens the folder `name` in `at` as `out`; false (errno set) where it is
// no folder, a link, or cannot be opened.
bool openFolder(int at, const std::string& name, std::string shown, Folder& out) {
    Fd fd(openat(at, name.c_str(), kFolderFlags));
    struct stat st {};
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0)
        return false;
    out.fd = std::move(fd);
    out.shown = std::move(shown);
    out.st = st;
    return true;
}

// A second descriptor of a folder.
Folder copyOf(const Folder& folder, const std::string& path) {
    Folder copy;
    copy.fd = Fd(fcntl(folder.fd.get(), F_DUPFD_CLOEXEC, 0));
    if (copy.fd.get() < 0)
        throw std::runtime_error(systemError("write", path));
    copy.shown = folder.shown;
    copy.st = folder.st;
    return copy;
}

// Words for what a file is, when it is no regular file.
std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a special file";
}

// The text of the symbolic link `name` in `folder`, or none.
bool linkText(int folder, const std::string& name, std::string& text) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (std::size_t(n) < buffer.size()) {
            text = buffer.substr(0, std::size_t(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// A path's folder, up to and with its last '/', and the name after it.
std::pair<std::string, std::string> splitName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return {path.substr(0, start), path.substr(start)};
}

// The links the system follows in one name, at most (its ELOOP limit).
constexpr int kMaxLinks = 40;

[[noreturn]] void noFile(const std::string& path) {
    throw std::runtime_error("cannot write " + path + ": its symbolic links do not lead to a file");
}

// The text of the link `name` in `folder` (lstat gives `link`) where it is
// followed: refused where the kernel's protection of shared folders would
// not follow it (linkFollowed), as another user could point it anywhere
// and the rename here would replace what it leads to with that user's
// choice. `links` counts the links followed.
std::string followedLink(const Folder& folder, const std::string& name, const struct stat& link,
                         const std::string& path, int& links) {
    std::string text;
    if (++links > kMaxLinks || !linkText(folder.fd.get(), name, text) || text.empty())
        noFile(path);
    if (!linkFollowed(link.st_uid, geteuid(), folder.st.st_mode, folder.st.st_uid))
        throw std::runtime_error("cannot write " + path + ": the symbolic link " + folder.shown +
                                 name +
                                 " belongs to another user in a sticky folder open to all users, "
                                 "and is not followed");
    return text;
}

// Opens the folders of `text` from `at` (from the root where it starts with
// '/') one by one, `at` becoming the last: a link among them is followed
// where followedLink lets it. Throws naming `path` where a folder cannot be
// opened.
void walk(Folder& at, const std::string& text, const std::string& path, int& links) {
    if (!text.empty() && text[0] == '/' && !openFolder(AT_FDCWD, "/", "/", at))
        throw std::runtime_error(systemError("write", path));
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        const std::string part = text.substr(start, end - start);
        start = end + 1;
        if (part.empty() || openFolder(at.fd.get(), part, at.shown + part + "/", at))
            continue;
        const int error = errno;
        struct stat st {};
        if (fstatat(at.fd.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(st.st_mode)) {
            errno = error;
            throw std::runtime_error(systemError("write", path));
        }
        walk(at, followedLink(at, part, st, path, links), path, links);
    }
}

// Whether this process may act as the owner of any file (CAP_FOWNER, that
// of root), as the kernel lets it replace any file in a sticky folder.
bool actsAsAnyOwner() {
#ifdef __linux__
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 7, "CapEff:") == 0)
            return (std::strtoull(line.c_str() + 7, nullptr, 16) >> 3 & 1) != 0;
#endif
    return geteuid() == 0;
}

// The file that writing a path replaces or makes.
struct Target {
    Folder folder;
    std::string name;   // in the folder
    std::string shown;  // its path as given and followed
    bool exists = false;
    struct stat st {};  // of the regular file there, where it exists
};

// Throws where the regular file `st` (`shown`, reached through links where
// `linked`) may not be replaced in `folder` (replaceAllowed).
void requireReplaceable(const std::string& path, const std::string& shown, bool linked,
                        const struct stat& st, const Folder& folder) {
    if (replaceAllowed(st.st_uid, geteuid(), folder.st.st_mode, folder.st.st_uid, false) ||
        actsAsAnyOwner())
        return;
    throw std::runtime_error("cannot write " + path + ": " +
                             (linked ? "it links to " + shown + ", which belongs" : "it belongs") +
                             " to another user in a sticky folder, where only its owner or the "
                             "folder's owner may replace it");
}

// The file `name` in `folder` leads to (the name itself, else the file its
// links lead to), for writing `path`. `links` counts the links followed.
Target resolveIn(Folder folder, std::string name, const std::string& path, int& links) {
    for (bool linked = false;; linked = true) {
        // A name that ends in '/' is its folder
        const std::string shown = name.empty() && folder.shown.size() > 1
                                      ? folder.shown.substr(0, folder.shown.size() - 1)
                                      : folder.shown + name;
        if (name.empty())
            name = ".";
        struct stat st {};
        if (fstatat(folder.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Nothing there: the file is made here
            if (errno != ENOENT)
                throw std::runtime_error(systemError("write", path));
            return {std::move(folder), name, shown, false, {}};
        }
        if (S_ISREG(st.st_mode)) {
            requireReplaceable(path, shown, linked, st, folder);
            return {std::move(folder), name, shown, true, st};
        }
        if (!S_ISLNK(st.st_mode)) {
            const std::string kind = kindOf(st.st_mode);
            const std::string notFile = S_ISDIR(st.st_mode) ? "" : ", not a regular file";
            throw std::runtime_error(
                "cannot write " + path + ": " +
                (linked ? "it links to " + shown + ", " + kind : "it is " + kind) + notFile);
        }
        auto [folderText, next] = splitName(followedLink(folder, name, st, path, links));
        walk(folder, folderText, path, links);
        name = std::move(next);
    }
}

// The folder a path's name lies in, opened: the current folder, from where
// its own folders are walked.
Folder folderOf(const std::string& folderText, const std::string& path, int& links) {
    Folder folder;
    if (folderText.empty() || folderText[0] != '/') {
        if (!openFolder(AT_FDCWD, ".", "", folder))
            throw std::runtime_error(systemError("write", path));
    }
    walk(folder, folderText, path, links);
    return folder;
}

Target resolve(const std::string& path) {
    auto [folderText, name] = splitName(path);
    int links = 0;
    Folder folder = folderOf(folderText, path, links);
    return resolveIn(std::move(folder), std::move(name), path, links);
}

// Temporary names ------------------------------------------------------------

constexpr char kTempMark[] = ".tmp-";
constexpr std::size_t kRandomChars = 6;

// The start of a temporary name beside the file `name` in a folder that
// takes names of `limit` bytes (none where unknown): the name with ".tmp-"
// added, the name cut first (at a character of UTF-8) where the whole,
// random characters included, would be longer. None where the folder does
// not take the name itself, so that a file that could never be renamed
// into place is refused before it is written.
std::string tempStem(const std::string& name, long limit) {
    const std::size_t longest = limit > 0 ? std::size_t(limit) : 255;
    const std::size_t added = sizeof(kTempMark) - 1 + kRandomChars;
    std::size_t end = name.size();
    if (limit > 0 && end > longest)
        return "";
    if (end + added > longest) {
        end = longest > added ? longest - added : 0;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xc0) == 0x80)
            --end;
    }
    return name.substr(0, end) + kTempMark;
}

// Random letters and digits for a temporary name.
std::string randomChars() {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kRandomChars] = {};
    if (getentropy(bytes, sizeof(bytes)) != 0) {
        // No entropy to be had: the clock, the process and a count
        static std::atomic<unsigned> count{0};
        const auto mixed = static_cast<unsigned long long>(
                               std::chrono::steady_clock::now().time_since_epoch().count()) ^
                           static_cast<unsigned long long>(getpid()) << 24 ^
                           (count.fetch_add(1) + 1ULL) * 0x9e3779b97f4a7c15ULL;
        for (std::size_t i = 0; i < kRandomChars; ++i)
            bytes[i] = static_cast<unsigned char>(mixed >> (8 * i + 3));
    }
    std::string chars;
    for (const unsigned char byte : bytes)
        chars += kChars[byte % (sizeof(kChars) - 1)];
    return chars;
}

// Frame ranges -----------------------------------------------------------------

// The smallest number of more digits than `frame`.
long firstOfMoreDigits(long frame) {
    long next = 1;
    while (next <= frame)
        next *= 10;
    return next;
}

// The names of frames in a folder, by frame.
using FrameNames = std::map<int, std::string>;

// The frame of first..end-1 whose file name (frameFileName of `pattern`,
// whose folder's text is folderSize long) is `found`, or -1.
int frameNamed(const std::string& pattern, std::size_t folderSize, const std::string& found,
               int first, int end) {
    const std::string name = pattern.substr(folderSize);
    const std::size_t run = name.find('#');
    if (run == std::string::npos || found.compare(0, run, name, 0, run) != 0)
        return -1;
    // The number in place of the first run of '#', of the run's length or
    // longer
    const std::size_t width = std::min(name.find_first_not_of('#', run), name.size()) - run;
    for (std::size_t digits = width; run + digits <= found.size(); ++digits) {
        const std::string number = found.substr(run, digits);
        const std::size_t lead = number.find_first_not_of('0');
        if (!std::all_of(number.begin(), number.end(),
                         [](char c) { return c >= '0' && c <= '9'; }) ||
            (lead != std::string::npos && number.size() - lead > 9))
            break;
        const long frame = std::stol(number);
        if (frame >= first && frame < end &&
            frameFileName(pattern, int(frame)) == pattern.substr(0, folderSize) + found)
            return int(frame);
    }
    return -1;
}

// The frames of first..end-1 whose names are in `folder` as anything but a
// regular file (or as anything, where `regularToo`), by one reading of the
// folder; false where it cannot be read.
bool listFrames(const Folder& folder, const std::string& pattern, std::size_t folderSize, int first,
                int end, bool regularToo, FrameNames& frames) {
    const int fd = openat(folder.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> list(dir, &closedir);
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        const int frame = entry->d_type == DT_REG && !regularToo
                              ? -1
                              : frameNamed(pattern, folderSize, entry->d_name, first, end);
        if (frame >= 0)
            frames.emplace(frame, entry->d_name);
        errno = 0;
    }
    if (errno != 0)
        frames.clear();
    return errno == 0;
}

// The same by a look at each name, for a folder that cannot be read.
void lookUpFrames(const Folder& folder, const std::string& pattern, std::size_t folderSize,
                  int first, int end, bool regularToo, FrameNames& frames) {
    for (int frame = first; frame < end; ++frame) {
        std::string name = frameFileName(pattern, frame).substr(folderSize);
        struct stat st {};
        if (fstatat(folder.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            (regularToo || !S_ISREG(st.st_mode)))
            frames.emplace(frame, std::move(name));
    }
}

}  // namespace

std::string systemError(const std::string& what, const std::string& path) {
    return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

bool linkFollowed(uid_t linkOwner, uid_t user, mode_t folderMode, uid_t folderOwner) {
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    return linkOwner == user || (folderMode & kShared) != kShared || linkOwner == folderOwner;
}

bool replaceAllowed(uid_t fileOwner, uid_t user, mode_t folderMode, uid_t folderOwner,
                    bool privileged) {
    return (folderMode & S_ISVTX) == 0 || fileOwner == user || folderOwner == user || privileged;
}

std::string outputTarget(const std::string& path) {
    return resolve(path).shown;
}

void setTempFileHook(TempFileHook hook) {
    g_hook.store(hook);
}

TempFile::TempFile(const std::string& path) : path_(path) {
    Target target = resolve(path);
    installHandlers();
    callHook(TempFileStep::FolderOpened, target.shown);
    const std::string stem = tempStem(target.name, fpathconf(target.folder.fd.get(), _PC_NAME_MAX));
    if (stem.empty() || stem.size() + kRandomChars >= kNameRoom) {
        errno = ENAMETOOLONG;
        throw std::runtime_error(systemError("write", path_));
    }
    // No more open to others than the file it replaces while it is written
    const mode_t mode = target.exists ? target.st.st_mode & 0666 : 0666;
    const int folder = target.folder.fd.get();
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && fd_ < 0 && error == EEXIST; ++attempt) {
        std::string leaf = stem + randomChars();
        std::string name = target.folder.shown + leaf;
        RecordsHeld held;
        fd_ = openat(folder, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                     mode);
        error = errno;
        if (fd_ < 0)
            continue;
        live_ = true;
        leaf_ = std::move(leaf);
        name_ = std::move(name);
        callHook(TempFileStep::FileMade, target.shown);
        // A file made while every record is taken is written all the same
        for (int i = 0; i < kSlots && slot_ < 0; ++i)
            if (!g_records[i].set)
                slot_ = i;
        if (slot_ >= 0) {
            Record& record = g_records[slot_];
            record.folder = folder;
            std::memcpy(record.name, leaf_.c_str(), leaf_.size() + 1);
            record.set = 1;
        }
    }
    if (fd_ < 0) {
        errno = error;
        throw std::runtime_error(systemError("write", path_));
    }
    folder_ = target.folder.fd.release();
    targetLeaf_ = std::move(target.name);
}

TempFile::~TempFile() {
    discard();
    if (folder_ >= 0)
        close(folder_);
}

int TempFile::writeFd() const {
    return fcntl(fd_, F_DUPFD_CLOEXEC, 0);
}

void TempFile::commit() {
    // The mode of the file it replaces, and its owner and group where they
    // can be set (the group alone where only that can)
    struct stat old {
    }, made{};
    if (fstatat(folder_, targetLeaf_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode) && fstat(fd_, &made) == 0) {
        if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
            fchown(fd_, old.st_uid, old.st_gid) != 0 && fchown(fd_, uid_t(-1), old.st_gid) != 0) {
            // Neither: the file stays the user's, in the user's group
        }
        mode_t mode = old.st_mode & 07777;
        if (fstat(fd_, &made) != 0 || made.st_uid != old.st_uid)
            mode &= ~mode_t(S_ISUID);
        if (made.st_gid != old.st_gid)
            mode &= ~mode_t(S_ISGID);
        if (fchmod(fd_, mode) != 0)
            throw std::runtime_error(systemError("write", path_));
    }
    if (close(std::exchange(fd_, -1)) != 0)
        throw std::runtime_error(systemError("write", path_));
    int result = 0, error = 0;
    {
        RecordsHeld held;
        result = renameat(folder_, leaf_.c_str(), folder_, targetLeaf_.c_str());
        error = errno;
        if (result == 0) {
            forget(slot_);
            live_ = false;
        }
    }
    if (result != 0) {
        errno = error;
        throw std::runtime_error(systemError("write", path_));
    }
}

void TempFile::discard() {
    if (fd_ >= 0)
        close(std::exchange(fd_, -1));
    if (!live_)
        return;
    RecordsHeld held;
    unlinkat(folder_, leaf_.c_str(), 0);
    forget(slot_);
    live_ = false;
}

// The image files' checks, as TempFile makes its files.

void checkWritable(const std::string& path) {
    TempFile probe(path);
}

void checkFrameFiles(const std::string& pattern, int first, int last) {
    const std::string firstPath = frameFileName(pattern, first);
    if (first == last) {
        checkWritable(firstPath);
        return;
    }
    // The names' folder, opened once
    const std::string folderText = splitName(pattern).first;
    int links = 0;
    const Folder folder = folderOf(folderText, firstPath, links);
    // Names grow with the frame number: the first too long for the folder,
    // if any, is the first of its count of digits
    int end = last + 1;
    const long limit = fpathconf(folder.fd.get(), _PC_NAME_MAX);
    for (long frame = first; limit > 0 && frame <= last; frame = firstOfMoreDigits(frame))
        if (frameFileName(pattern, int(frame)).size() - folderText.size() > std::size_t(limit)) {
            end = int(frame);
            break;
        }
    // What lies under the names before it, frame by frame, as TempFile
    // would find it; each folder they lead to is tried once with a file
    // that is made and removed. A regular file matters only in a sticky
    // folder, where it may be one the user may not replace
    const bool regularToo = (folder.st.st_mode & S_ISVTX) != 0;
    FrameNames present;
    if (!listFrames(folder, pattern, folderText.size(), first, end, regularToo, present))
        lookUpFrames(folder, pattern, folderText.size(), first, end, regularToo, present);
    std::set<std::pair<dev_t, ino_t>> tried;
    int here = -1;  // a frame whose file is made or replaced in this folder
    for (const auto& [frame, name] : present) {
        const std::string path = folderText + name;
        struct stat st {};
        if (fstatat(folder.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            S_ISREG(st.st_mode)) {
            if (S_ISREG(st.st_mode))
                requireReplaceable(path, path, false, st, folder);
            here = here < 0 ? frame : here;
            continue;
        }
        int followed = 0;
        const Target target = resolveIn(copyOf(folder, path), name, path, followed);
        if (tried.insert({target.folder.st.st_dev, target.folder.st.st_ino}).second)
            checkWritable(path);
    }
    // The names where nothing lies are made here
    for (int frame = first; here < 0 && frame < end; ++frame)
        if (present.count(frame) == 0)
            here = frame;
    if (here >= 0 && tried.insert({folder.st.st_dev, folder.st.st_ino}).second)
        checkWritable(frameFileName(pattern, here));
    if (end <= last) {
        errno = ENAMETOOLONG;
        throw std::runtime_error(systemError("write", frameFileName(pattern, end)));
    }
}

}  // namespace host::cli
