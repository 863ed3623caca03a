#include "host/cli/TempFile.h"

#include "host/cli/Images.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace host::cli {

namespace {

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

// The temporary files a signal removes, each name written before its file
// is made and marked set while the file exists. The handler reads only
// these.
constexpr std::size_t kNameRoom = 4352;  // a path the system takes, and more
constexpr int kSlots = 4;
char g_names[kSlots][kNameRoom];
volatile std::sig_atomic_t g_set[kSlots];

void removeTempFiles(int signal) {
    for (int i = 0; i < kSlots; ++i)
        if (g_set[i])
            unlink(g_names[i]);
    // The handler was installed to reset: raised again, the signal ends the
    // program as it would have without it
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
// or handled by the program already, is left alone.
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
            act.sa_handler = removeTempFiles;
            act.sa_mask = heldSignals();
            act.sa_flags = SA_RESETHAND;
            sigaction(signal, &act, nullptr);
        }
    });
}

// Signals that end the program held off on this thread (the one that
// writes) while a file and its mark change together; one that comes
// meanwhile is handled after.
class SignalsHeld {
public:
    SignalsHeld() {
        const sigset_t held = heldSignals();
        pthread_sigmask(SIG_BLOCK, &held, &old_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

// Forgets the file of that name (signals held off).
void forget(const std::string& name) {
    for (int i = 0; i < kSlots; ++i)
        if (g_set[i] && name == g_names[i])
            g_set[i] = 0;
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

// The text of a symbolic link, or none.
bool linkText(const std::string& link, std::string& text) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (std::size_t(n) < buffer.size()) {
            text = buffer.substr(0, std::size_t(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The folder a name lies in, as a name ("." for none).
std::string folderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
}

// Where a link leads: its text, from the link's own folder when relative.
std::string linkedName(const std::string& link, const std::string& text) {
    const std::size_t slash = link.rfind('/');
    return text[0] == '/' || slash == std::string::npos ? text : link.substr(0, slash + 1) + text;
}

// The links the system follows in one name, at most (its ELOOP limit).
constexpr int kMaxLinks = 40;

[[noreturn]] void noFile(const std::string& path) {
    throw std::runtime_error("cannot write " + path + ": its symbolic links do not lead to a file");
}

// Refuses a link that the kernel's protection of shared folders would not
// follow: one in a sticky folder that every user may write to, belonging to
// neither the user running the command nor the folder's owner. Another user
// could point it anywhere, and the rename here would replace what it leads
// to with that user's choice.
void requireFollowable(const std::string& path, const std::string& link, uid_t owner) {
    struct stat folder {};
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    if (owner == geteuid() || stat(folderOf(link).c_str(), &folder) != 0 ||
        (folder.st_mode & kShared) != kShared || owner == folder.st_uid)
        return;
    throw std::runtime_error("cannot write " + path + ": the symbolic link " + link +
                             " belongs to another user in a sticky folder open to all users, "
                             "and is not followed");
}

// requireFollowable for every link the system follows on the way to `name`:
// those of its folder names, and, where `whole`, its last name too; each
// link's own text is checked in turn. `links` counts them.
void checkWay(const std::string& path, const std::string& name, bool whole, int& links) {
    for (std::size_t end = name.find('/', 1);; end = name.find('/', end + 1)) {
        const bool last = end == std::string::npos;
        if (last && !whole)
            return;
        const std::string part = last ? name : name.substr(0, end);
        struct stat st {};
        // A name ending in a slash is the one before it, checked already;
        // one that is missing is met by the attempt to write, which says so
        if (!part.empty() && part.back() != '/' && lstat(part.c_str(), &st) == 0 &&
            S_ISLNK(st.st_mode)) {
            std::string text;
            if (++links > kMaxLinks || !linkText(part, text))
                noFile(path);
            requireFollowable(path, part, st.st_uid);
            checkWay(path, linkedName(part, text), true, links);
        }
        if (last)
            return;
    }
}

// The pattern of a temporary file beside `target`: its name with
// ".tmp-XXXXXX" added, the name cut first (at a character of UTF-8) where
// the whole would be longer than the folder takes. None where the folder
// does not take the name itself, so that a file that could never be renamed
// into place is refused before it is written.
std::string tempPattern(const std::string& target) {
    static const std::string kSuffix = ".tmp-XXXXXX";
    const std::size_t slash = target.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const long limit = pathconf(folderOf(target).c_str(), _PC_NAME_MAX);
    const std::size_t longest = limit > 0 ? std::size_t(limit) : 255;
    std::size_t end = target.size();
    if (limit > 0 && end - start > longest)
        return "";
    if (end - start + kSuffix.size() > longest) {
        end = start + (longest > kSuffix.size() ? longest - kSuffix.size() : 0);
        while (end > start && (static_cast<unsigned char>(target[end]) & 0xc0) == 0x80)
            --end;
    }
    return target.substr(0, end) + kSuffix;
}

}  // namespace

std::string systemError(const std::string& what, const std::string& path) {
    return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

std::string outputTarget(const std::string& path) {
    std::string target = path;
    for (int links = 0;;) {
        int folderLinks = 0;
        checkWay(path, target, false, folderLinks);
        struct stat st {};
        // Nothing there (or no folder to hold it): the file is made here,
        // or the attempt says why not
        if (lstat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode))
            return target;
        if (S_ISLNK(st.st_mode)) {
            std::string text;
            if (++links > kMaxLinks || !linkText(target, text))
                noFile(path);
            requireFollowable(path, target, st.st_uid);
            target = linkedName(target, text);
            continue;
        }
        const std::string kind = kindOf(st.st_mode);
        const std::string notFile = S_ISDIR(st.st_mode) ? "" : ", not a regular file";
        throw std::runtime_error(
            "cannot write " + path + ": " +
            (links == 0 ? "it is " + kind : "it links to " + target + ", " + kind) + notFile);
    }
}

TempFile::TempFile(const std::string& path) : path_(path), target_(outputTarget(path)) {
    installHandlers();
    const std::string pattern = tempPattern(target_);
    int error = ENAMETOOLONG;
    if (!pattern.empty() && pattern.size() < kNameRoom) {
        SignalsHeld held;
        // The name goes where the handler finds it before the file exists;
        // a file made while every slot is taken is written all the same
        int slot = 0;
        while (slot < kSlots && g_set[slot])
            ++slot;
        char spare[kNameRoom];
        char* name = slot < kSlots ? g_names[slot] : spare;
        std::memcpy(name, pattern.c_str(), pattern.size() + 1);
        fd_ = mkstemp(name);
        error = errno;
        if (fd_ >= 0) {
            name_ = name;
            live_ = true;
            if (slot < kSlots)
                g_set[slot] = 1;
        }
    }
    if (fd_ < 0) {
        errno = error;
        throw std::runtime_error(systemError("write", path_));
    }
    // mkstemp makes the file private; the image gets the permissions any new
    // file of the user gets
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd_, 0666 & ~mask) != 0) {
        const std::string why = systemError("write", path_);
        discard();
        throw std::runtime_error(why);
    }
}

TempFile::~TempFile() {
    discard();
}

int TempFile::releaseFd() {
    return std::exchange(fd_, -1);
}

void TempFile::closeFd() {
    if (fd_ >= 0)
        close(std::exchange(fd_, -1));
}

void TempFile::commit() {
    closeFd();
    int result = 0, error = 0;
    {
        SignalsHeld held;
        result = std::rename(name_.c_str(), target_.c_str());
        error = errno;
        if (result == 0) {
            forget(name_);
            live_ = false;
        }
    }
    if (result != 0) {
        errno = error;
        throw std::runtime_error(systemError("write", path_));
    }
}

void TempFile::discard() {
    closeFd();
    if (!live_)
        return;
    SignalsHeld held;
    unlink(name_.c_str());
    forget(name_);
    live_ = false;
}

}  // namespace host::cli
