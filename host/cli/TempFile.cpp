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

// The signals that end a run early and remove its temporary files.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary files an interrupt removes, each name written before its
// file is made and marked set while the file exists. The handler reads only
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

// Installs the handler for each interrupt whose action is the default one;
// one that is ignored, or handled by the program already, is left alone.
void installHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : kInterrupts) {
            struct sigaction old {};
            if (sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
                old.sa_handler != SIG_DFL)
                continue;
            struct sigaction act {};
            act.sa_handler = removeTempFiles;
            sigemptyset(&act.sa_mask);
            for (const int other : kInterrupts)
                sigaddset(&act.sa_mask, other);
            act.sa_flags = SA_RESETHAND;
            sigaction(signal, &act, nullptr);
        }
    });
}

// Interrupts held off on this thread (the one that writes) while a file and
// its mark change together; one that comes meanwhile is handled after.
class InterruptsHeld {
public:
    InterruptsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : kInterrupts)
            sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t old_;
};

// Forgets the file of that name (interrupts held off).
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

}  // namespace

std::string systemError(const std::string& what, const std::string& path) {
    return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

std::string outputTarget(const std::string& path) {
    constexpr int kMaxLinks = 40;
    std::string target = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        // Nothing there (or no folder to hold it): the file is made here,
        // or the attempt says why not
        if (lstat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode))
            return target;
        if (S_ISLNK(st.st_mode)) {
            std::string text;
            if (links == kMaxLinks || !linkText(target, text))
                throw std::runtime_error("cannot write " + path +
                                         ": its symbolic links do not lead to a file");
            // A relative link leads on from the link's own folder
            const std::size_t slash = target.rfind('/');
            target = text[0] == '/' || slash == std::string::npos
                         ? text
                         : target.substr(0, slash + 1) + text;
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
    const std::string pattern = target_ + ".tmp-XXXXXX";
    int error = ENAMETOOLONG;
    if (pattern.size() < kNameRoom) {
        InterruptsHeld held;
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
        InterruptsHeld held;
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
    InterruptsHeld held;
    unlink(name_.c_str());
    forget(name_);
    live_ = false;
}

}  // namespace host::cli
