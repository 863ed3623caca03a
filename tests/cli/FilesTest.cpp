// Where frames are written and what is left when a write fails: through a
// symbolic link onto the file it leads to, never onto a folder, a FIFO or a
// device; no temporary file after an interrupt, which ends the program as
// the signal does; the system's reason when the disk refuses.
#include "CliTestSupport.h"
#include "host/cli/Images.h"
#include "host/cli/TempFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace host::cli;
using host::Depth;
namespace fs = std::filesystem;

namespace {

PixelBuffer tiny() {
    PixelBuffer b(Depth::Bits8, 3, 2);
    const float red[4] = {1, 0, 0, 1};
    b.set(1, 1, red);
    return b;
}

// The names in a folder and its subfolders, relative to it, sorted.
std::vector<std::string> tree(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().string().substr(folder.size() + 1));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Files, WritesGoThroughSymbolicLinksOntoTheFileTheyLeadTo) {
    cli_test::ScratchDir dir;
    fs::create_directory(dir.file("real"));
    std::ofstream(dir.file("real/a.png")) << "old";
    fs::create_symlink("real/a.png", dir.file("link.png"));           // relative, into a folder
    fs::create_symlink(dir.file("link.png"), dir.file("chain.png"));  // a link to the link
    fs::create_symlink("made.png", dir.file("dangling.png"));         // to a file not yet there
    for (const char* name : {"link.png", "chain.png", "dangling.png"}) {
        EXPECT_NO_THROW(checkWritable(dir.file(name))) << name;
        writeImage(dir.file(name), tiny());
        EXPECT_TRUE(fs::is_symlink(dir.file(name))) << name;
    }
    EXPECT_EQ(outputTarget(dir.file("chain.png")), dir.file("real/a.png"));
    EXPECT_EQ(readPng(dir.file("real/a.png")).width, 3);
    EXPECT_EQ(readPng(dir.file("made.png")).width, 3);
    // The temporary files were made beside the targets and are gone
    EXPECT_EQ(tree(dir.path()), (std::vector<std::string>{"chain.png", "dangling.png", "link.png",
                                                          "made.png", "real", "real/a.png"}));
}

TEST(Files, OnlyRegularFilesAreReplaced) {
    cli_test::ScratchDir dir;
    fs::create_directory(dir.file("folder.png"));
    ASSERT_EQ(mkfifo(dir.file("fifo.png").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", dir.file("null.png"));
    fs::create_symlink("folder.png", dir.file("to-folder.png"));
    fs::create_symlink("loop.png", dir.file("loop.png"));
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"folder.png", ": it is a folder"},
        {"fifo.png", ": it is a FIFO, not a regular file"},
        {"null.png", ": it links to /dev/null, a character device, not a regular file"},
        {"to-folder.png", ": it links to " + dir.file("folder.png") + ", a folder"},
        {"loop.png", ": its symbolic links do not lead to a file"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        const std::string message = "cannot write " + path + c.message;
        for (const auto& attempt : {std::function<void()>([&] { checkWritable(path); }),
                                    std::function<void()>([&] { writeImage(path, tiny()); })}) {
            try {
                attempt();
                ADD_FAILURE() << "wrote " << c.name;
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(e.what(), message);
            }
        }
    }
    EXPECT_TRUE(fs::is_fifo(dir.file("fifo.png")));
    EXPECT_EQ(tree(dir.path()), (std::vector<std::string>{"fifo.png", "folder.png", "loop.png",
                                                          "null.png", "to-folder.png"}));
}

TEST(Files, EveryFrameOfARangeIsCheckedByItsName) {
    // What lies in the folder under a frame's name, for frames 0..20
    const struct {
        const char* pattern;
        const char* folder;  // a folder of this name
        const char* link;    // or a link of this name into a missing folder
        bool refused;
    } cases[] = {
        {"f##.png", "f07.png", nullptr, true},
        {"f##.png", "f7.png", nullptr, false},  // no frame's name
        {"f#.png", "f12.png", nullptr, true},   // longer than its run
        {"f#.png", "f21.png", nullptr, false},  // after the range
        {"f#.png", "f012.png", nullptr, false},
        {"a#b#.png", "a3b3.png", nullptr, true},
        {"a#b#.png", "a3b4.png", nullptr, false},
        {"##.png", "20.png", nullptr, true},
        {"f##.png", nullptr, "f19.png", true},
        {"f##.png", nullptr, "f21.png", false},
    };
    for (const auto& c : cases) {
        cli_test::ScratchDir dir;
        const std::string bad = dir.file(c.folder ? c.folder : c.link);
        if (c.folder)
            fs::create_directory(bad);
        else
            fs::create_symlink("missing/f.png", bad);
        std::ofstream(dir.file("f00.png")) << "old";  // a file is no obstacle
        try {
            checkFrameFiles(dir.file(c.pattern), 0, 20);
            EXPECT_FALSE(c.refused) << c.pattern << " " << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(c.refused) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("cannot write " + bad + ": ", 0), 0u) << e.what();
        }
        EXPECT_EQ(dir.files().size(), 2u) << c.pattern;
    }
}

TEST(Files, WriteFailuresGiveTheSystemsReason) {
    // A process that may write files of 1000 bytes at most: larger writes
    // fail with EFBIG ("File too large") instead of a signal
    cli_test::ScratchDir dir;
    PixelBuffer noise(Depth::Bits16, 64, 64);
    for (std::size_t i = 0; i < noise.bytes.size(); ++i)
        noise.bytes[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    const auto small = [] {
        const rlimit limit{1000, 1000};
        return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    };
    for (const char* name : {"big.png", "big.exr"}) {
        const std::string path = dir.file(name);
        const cli_test::ChildAnswer a = cli_test::inChild(small, [&] {
            try {
                writeImage(path, noise);
            } catch (const std::runtime_error& e) {
                return cli_test::ChildAnswer{1, e.what()};
            }
            return cli_test::ChildAnswer{0, ""};
        });
        EXPECT_EQ(a.code, 1) << name;
        EXPECT_EQ(a.text.rfind("cannot write " + path + ": ", 0), 0u) << a.text;
        EXPECT_NE(a.text.find("File too large"), std::string::npos) << a.text;
    }
    EXPECT_TRUE(dir.files().empty());
}

// How a child process ended: the signal that ended it, else 1000 + its
// exit code.
int ending(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 1000 + WEXITSTATUS(status);
}

TEST(Files, AnInterruptRemovesTheFileBeingWrittenAndEndsAsTheSignalDoes) {
    cli_test::ScratchDir dir;
    const std::string path = dir.file("frame.png");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const pid_t child = fork();
        if (child == 0) {
            const TempFile temp(path);
            raise(signal);
            _exit(3);
        }
        EXPECT_EQ(ending(child), signal);
        EXPECT_TRUE(dir.files().empty()) << strsignal(signal);
    }
    // An interrupt the program ignores stays ignored
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGHUP, SIG_IGN);
        {
            const TempFile temp(path);
            raise(SIGHUP);
        }
        _exit(3);
    }
    EXPECT_EQ(ending(child), 1003);
    EXPECT_TRUE(dir.files().empty());
}

TEST(Files, AnInterruptedRenderLeavesOnlyWholeFrames) {
    // The command itself, interrupted while a frame's temporary file exists
    cli_test::ScratchDir dir;
    const pid_t child = fork();
    if (child == 0) {
        execl(GLUVANE_RENDER_PATH, GLUVANE_RENDER_PATH, "--plugin", GLUVANE_PLUGIN_PATH, "-q",
              "--size", "1200x800", "--depth", "16", "--frames", "0-99", "-o",
              dir.file("f##.png").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    bool seen = false;
    for (int i = 0; i < 600000 && !seen; ++i) {
        for (const std::string& name : dir.files())
            seen = seen || name.find(".tmp-") != std::string::npos;
        if (!seen)
            usleep(100);
    }
    EXPECT_TRUE(seen) << "no temporary file appeared";
    kill(child, SIGINT);
    EXPECT_EQ(ending(child), SIGINT);
    for (const std::string& name : dir.files()) {
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
        EXPECT_EQ(readPng(dir.file(name)).width, 1200) << name;
    }
}

}  // namespace
