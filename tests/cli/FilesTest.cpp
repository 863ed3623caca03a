// Where frames are written and what is left when a write fails: through a
// symbolic link onto the file it leads to, never onto a folder, a FIFO or a
// device, nor through another user's link in a shared sticky folder; under
// any name the folder takes; no temporary file after a signal that ends the
// program, which ends it as the signal does; the system's reason when the
// disk refuses, naming the file asked for.
#include "CliTestSupport.h"
#include "host/cli/Command.h"
#include "host/cli/Images.h"
#include "host/cli/TempFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace host::cli;
using host::Depth;
namespace fs = std::filesystem;

namespace {

// A 16-bit frame of 32 KB of samples that compress badly.
PixelBuffer noise() {
    PixelBuffer b(Depth::Bits16, 64, 64);
    for (std::size_t i = 0; i < b.bytes.size(); ++i)
        b.bytes[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    return b;
}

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

// The user that tests run as another user become (nobody), and the
// preparation of a child process that becomes them: false where it cannot.
constexpr uid_t kOther = 65534;
bool becomeOther() {
    return setgroups(0, nullptr) == 0 && setgid(kOther) == 0 && setuid(kOther) == 0;
}

// What a file holds.
std::string contents(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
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

TEST(Files, LinksAreFollowedAndFilesReplacedAsTheKernelDecides) {
    // The decisions themselves, for any users: a link in a sticky folder
    // open to all, and the replacing of a file in a sticky folder
    constexpr uid_t me = 1000, other = 1001, root = 0;
    const struct {
        uid_t owner;  // of the link or the file
        mode_t folderMode;
        uid_t folderOwner;
        bool followed;  // the link
        bool replaced;  // the file, without privilege
    } cases[] = {
        {other, 01777, root, false, false},  // another's, in /tmp
        {me, 01777, root, true, true},       // mine
        {root, 01777, root, true, false},    // the folder owner's
        {other, 01777, me, false, true},     // in my sticky folder
        {other, 01777, other, true, false},  // the folder owner's, in theirs
        {other, 0777, root, true, true},     // not sticky
        {other, 01775, root, true, false},   // sticky, not open to all
        {other, 01773, root, false, false},  // open to all, though not readable
        {other, 01757, root, false, false},  // open to all, though not to the group
        {other, 01755, other, true, false},  // sticky, closed
        {other, 0755, root, true, true},     // plain
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.owner) + " in " + std::to_string(c.folderMode) + " of " +
                     std::to_string(c.folderOwner));
        EXPECT_EQ(linkFollowed(c.owner, me, c.folderMode, c.folderOwner), c.followed);
        EXPECT_EQ(replaceAllowed(c.owner, me, c.folderMode, c.folderOwner, false), c.replaced);
        EXPECT_TRUE(replaceAllowed(c.owner, me, c.folderMode, c.folderOwner, true));
    }
}

TEST(Files, AnotherUsersLinkInASharedStickyFolderIsNotFollowed) {
    // Folders like /tmp: sticky, and open to every user. A link there leads
    // on only where it belongs to the user writing or to the folder's owner,
    // as the kernel has it where it protects such folders, whatever its
    // setting
    cli_test::ScratchDir dir;
    const uid_t other = geteuid() == 65534 ? 65533 : 65534;
    fs::create_symlink("probe", dir.file("probe"));
    if (lchown(dir.file("probe").c_str(), other, gid_t(-1)) != 0)
        GTEST_SKIP() << "links cannot be given to another user here";
    fs::remove(dir.file("probe"));
    const auto sharedFolder = [&](const char* name, uid_t owner) {
        fs::create_directory(dir.file(name));
        EXPECT_EQ(chown(dir.file(name).c_str(), owner, gid_t(-1)), 0);
        EXPECT_EQ(chmod(dir.file(name).c_str(), 01777), 0);
    };
    sharedFolder("shared", geteuid());
    sharedFolder("theirs", other);
    fs::create_directory(dir.file("private"));
    std::ofstream(dir.file("private/secret.png")) << "secret";
    ASSERT_EQ(chmod(dir.file("private/secret.png").c_str(), 0600), 0);
    const struct {
        const char* name;
        const char* text;
        bool others;  // the link belongs to the other user
    } links[] = {
        {"shared/their.png", "../private/secret.png", true},
        {"shared/their-folder", "../private", true},
        {"shared/mine.png", "../private/mine.png", false},
        {"shared/my-folder", "../private", false},
        {"shared/to-their.png", "their.png", false},
        {"theirs/owners.png", "../private/owners.png", true},
    };
    for (const auto& link : links) {
        fs::create_symlink(link.text, dir.file(link.name));
        if (link.others) {
            ASSERT_EQ(lchown(dir.file(link.name).c_str(), other, gid_t(-1)), 0) << link.name;
        }
    }
    const struct {
        const char* name;
        const char* refused;  // the link named, or none where it is written through
    } cases[] = {
        {"shared/their.png", "shared/their.png"},
        {"shared/to-their.png", "shared/their.png"},  // every link on the way
        {"shared/their-folder/secret.png", "shared/their-folder"},
        {"shared/mine.png", nullptr},
        {"shared/my-folder/mine-too.png", nullptr},
        {"theirs/owners.png", nullptr},  // the folder's owner's
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        const std::string message =
            c.refused ? "cannot write " + path + ": the symbolic link " + dir.file(c.refused) +
                            " belongs to another user in a sticky folder open to all users, and "
                            "is not followed"
                      : "";
        for (const auto& attempt : {std::function<void()>([&] { checkWritable(path); }),
                                    std::function<void()>([&] { writeImage(path, tiny()); })}) {
            try {
                attempt();
                EXPECT_EQ(c.refused, nullptr) << "wrote " << c.name;
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(e.what(), message);
            }
        }
    }
    std::ifstream secret(dir.file("private/secret.png"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(secret), {}), "secret");
    EXPECT_EQ(fs::status(dir.file("private/secret.png")).permissions(), fs::perms(0600));
    for (const char* written : {"mine.png", "mine-too.png", "owners.png"})
        EXPECT_EQ(readPng(dir.file("private/") + written).width, 3) << written;
    EXPECT_EQ(tree(dir.path()),
              (std::vector<std::string>{"private", "private/mine-too.png", "private/mine.png",
                                        "private/owners.png", "private/secret.png", "shared",
                                        "shared/mine.png", "shared/my-folder",
                                        "shared/their-folder", "shared/their.png",
                                        "shared/to-their.png", "theirs", "theirs/owners.png"}));
}

TEST(Files, AnyNameTheFolderTakesIsWritten) {
    // The temporary name adds 11 bytes: where the whole would pass the
    // longest name the folder takes, the name is cut first, between
    // characters
    cli_test::ScratchDir dir;
    const long limit = pathconf(dir.path().c_str(), _PC_NAME_MAX);
    const std::size_t longest = limit > 0 ? std::size_t(limit) : 255;
    // Of the longest length, with the cut inside a two-byte character
    std::string accented = longest % 2 ? "a" : "";
    while (accented.size() + 6 <= longest)
        accented += "\xc3\xa9";  // "é" in UTF-8
    const struct {
        std::string name;
        std::size_t kept;  // bytes of it in the temporary name
    } cases[] = {
        {"short.png", 9},
        {std::string(longest - 15, 'a') + ".png", longest - 11},  // the longest kept whole
        {std::string(longest - 14, 'a') + ".png", longest - 11},
        {std::string(longest - 4, 'a') + ".png", longest - 11},
        {accented + ".png", longest - 12},
    };
    for (const auto& [name, kept] : cases) {
        ASSERT_LE(name.size(), longest);
        const std::string path = dir.file(name);
        {
            const TempFile temp(path);
            const std::string made = temp.name().substr(dir.path().size() + 1);
            EXPECT_EQ(made.substr(0, kept), name.substr(0, kept));
            EXPECT_EQ(made.size(), kept + 11) << made;
            EXPECT_EQ(made.compare(kept, 5, ".tmp-"), 0) << made;
        }
        writeImage(path, tiny());
        EXPECT_EQ(readPng(path).width, 3) << name;
        EXPECT_EQ(dir.files(), std::vector<std::string>{name});
        fs::remove(path);
    }
    // One the folder does not take is refused before anything is written
    const std::string tooLong = dir.file(std::string(longest - 3, 'a') + ".png");
    try {
        checkWritable(tooLong);
        ADD_FAILURE() << "took a name of " << longest + 1 << " bytes";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), "cannot write " + tooLong + ": File name too long");
    }
    EXPECT_TRUE(dir.files().empty());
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

TEST(Files, EveryNameOfARangeIsCheckedBeforeAnyIsWritten) {
    // Names of the longest length the folder takes up to frame 9, one byte
    // longer from frame 10
    cli_test::ScratchDir dir;
    const long limit = pathconf(dir.path().c_str(), _PC_NAME_MAX);
    const std::string stem = dir.file(std::string(std::size_t(limit > 0 ? limit : 255) - 5, 'a'));
    EXPECT_NO_THROW(checkFrameFiles(stem + "#.png", 8, 9));
    try {
        checkFrameFiles(stem + "#.png", 8, 10);
        ADD_FAILURE() << "took the name of frame 10";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), "cannot write " + stem + "10.png: File name too long");
    }
    EXPECT_TRUE(dir.files().empty());

    // A file of another user in a sticky folder, which only its owner, the
    // folder's owner or a privileged user may replace: root's file, and
    // another user writing
    if (geteuid() != 0)
        GTEST_SKIP() << "files of another user need root";
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    fs::create_directory(dir.file("sticky"));
    ASSERT_EQ(chmod(dir.file("sticky").c_str(), 01777), 0);
    std::ofstream(dir.file("sticky/rf2.png")) << "root's";
    fs::create_symlink("rf2.png", dir.file("sticky/rf3.png"));  // the folder owner's link
    // A folder the other user may write to but not read: its names are
    // looked up one by one
    fs::create_directories(dir.file("unread/u1.png"));
    ASSERT_EQ(chmod(dir.file("unread").c_str(), 0333), 0);
    const std::string pattern = dir.file("sticky/rf#.png");
    const std::string notOurs =
        " to another user in a sticky folder, where only its owner or the folder's owner may "
        "replace it";
    const struct {
        std::string pattern;
        int first, last;
        std::string refusal;  // none where the range is written
    } cases[] = {
        {pattern, 0, 3, "cannot write " + dir.file("sticky/rf2.png") + ": it belongs" + notOurs},
        {pattern, 3, 3,
         "cannot write " + dir.file("sticky/rf3.png") + ": it links to " +
             dir.file("sticky/rf2.png") + ", which belongs" + notOurs},
        {pattern, 0, 1, ""},
        {dir.file("unread/u#.png"), 0, 3,
         "cannot write " + dir.file("unread/u1.png") + ": it is a folder"},
        {dir.file("unread/u#.png"), 2, 3, ""},
    };
    for (const auto& c : cases) {
        const cli_test::ChildAnswer a = cli_test::inChild(becomeOther, [&] {
            try {
                checkFrameFiles(c.pattern, c.first, c.last);
                if (c.first == c.last)
                    writeImage(frameFileName(c.pattern, c.first), tiny());
            } catch (const std::runtime_error& e) {
                return cli_test::ChildAnswer{1, e.what()};
            }
            return cli_test::ChildAnswer{0, ""};
        });
        EXPECT_EQ(a.code, c.refusal.empty() ? 0 : 1) << a.text;
        EXPECT_EQ(a.text, c.refusal);
    }
    // Root may
    EXPECT_NO_THROW(checkFrameFiles(pattern, 0, 3));
    EXPECT_EQ(contents(dir.file("sticky/rf2.png")), "root's");
    ASSERT_EQ(chmod(dir.file("unread").c_str(), 0755), 0);
    EXPECT_EQ(tree(dir.path()),
              (std::vector<std::string>{"sticky", "sticky/rf2.png", "sticky/rf3.png", "unread",
                                        "unread/u1.png"}));
}

TEST(Files, AReplacedFileKeepsItsModeAndItsOwnerWhereTheUserMaySetIt) {
    cli_test::ScratchDir dir;
    // While it is written, the file is no more open than the one it replaces
    const std::string path = dir.file("m.png");
    for (const mode_t mode : {0600, 0640, 0755, 0444, 0606}) {
        std::ofstream(path) << "old";
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        {
            const TempFile temp(path);
            struct stat st {};
            ASSERT_EQ(stat(temp.name().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777 & ~mode, 0u) << std::oct << mode << " " << st.st_mode;
        }
        writeImage(path, tiny());
        EXPECT_EQ(fs::status(path).permissions(), fs::perms(mode)) << std::oct << mode;
        EXPECT_EQ(readPng(path).width, 3);
    }
    // Through a link, the file it leads to
    std::ofstream(dir.file("real.png")) << "old";
    ASSERT_EQ(chmod(dir.file("real.png").c_str(), 0600), 0);
    fs::create_symlink("real.png", dir.file("link.png"));
    writeImage(dir.file("link.png"), tiny());
    EXPECT_EQ(fs::status(dir.file("real.png")).permissions(), fs::perms(0600));
    EXPECT_EQ(readPng(dir.file("real.png")).width, 3);

    if (geteuid() != 0)
        GTEST_SKIP() << "files of another user need root";
    // Owners: root keeps any; another user keeps none but their own, and
    // the set-user and set-group ID bits go with the owner and group not kept
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const struct {
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool byOther;  // else written by root
        uid_t ownerAfter;
        gid_t groupAfter;
        mode_t modeAfter;
    } cases[] = {
        {kOther, kOther, 0600, false, kOther, kOther, 0600},
        {kOther, kOther, 06755, false, kOther, kOther, 06755},
        {0, 0, 06755, true, kOther, kOther, 0755},
        {0, 0, 0640, true, kOther, kOther, 0640},
        {kOther, 0, 02750, true, kOther, kOther, 0750},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.owner) + ":" + std::to_string(c.group) + " " +
                     std::to_string(c.mode));
        fs::remove(path);
        std::ofstream(path) << "old";
        ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        const cli_test::ChildAnswer a = cli_test::inChild(
            c.byOther ? becomeOther : [] { return true; },
            [&] {
                try {
                    writeImage(path, tiny());
                } catch (const std::runtime_error& e) {
                    return cli_test::ChildAnswer{1, e.what()};
                }
                return cli_test::ChildAnswer{0, ""};
            });
        EXPECT_EQ(a.code, 0) << a.text;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.ownerAfter);
        EXPECT_EQ(st.st_gid, c.groupAfter);
        EXPECT_EQ(st.st_mode & 07777, c.modeAfter);
        EXPECT_EQ(readPng(path).width, 3);
    }
}

// What the hook below does when the target's folder is open: that folder
// moved away, and a link to another folder planted in its place (as
// another user's where it may be).
struct Planting {
    std::string folder, movedTo, linkTo;
    bool others = false;
} g_planting;

void plantLink(TempFileStep step, const std::string&) {
    if (step != TempFileStep::FolderOpened)
        return;
    fs::rename(g_planting.folder, g_planting.movedTo);
    fs::create_symlink(g_planting.linkTo, g_planting.folder);
    if (g_planting.others && lchown(g_planting.folder.c_str(), kOther, gid_t(-1)) != 0)
        ADD_FAILURE() << "the link stays root's";
}

TEST(Files, TheFolderCheckedIsTheFolderWrittenIn) {
    // A scratch folder shared as /tmp is, where the kernel's own protection
    // of links may be off
    cli_test::ScratchDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
    fs::create_directory(dir.file("out"));
    fs::create_directory(dir.file("elsewhere"));

    // A link planted in place of a folder of the path once it is checked
    // and opened, another user's where the test runs as root, which is
    // refused when checked
    g_planting = {dir.file("out"), dir.file("moved"), dir.file("elsewhere"), geteuid() == 0};
    setTempFileHook(plantLink);
    writeImage(dir.file("out/f.png"), tiny());
    setTempFileHook(nullptr);
    EXPECT_EQ(readPng(dir.file("moved/f.png")).width, 3);
    if (g_planting.others) {
        EXPECT_THROW(checkWritable(dir.file("out/f.png")), std::runtime_error);
    }
    fs::remove(dir.file("out"));

    // The folder moved and a link planted after the file is made: it is
    // renamed in the folder it was made in
    fs::rename(dir.file("moved"), dir.file("out"));
    {
        TempFile temp(dir.file("out/g.png"));
        fs::rename(dir.file("out"), dir.file("moved"));
        fs::create_symlink("elsewhere", dir.file("out"));
        temp.commit();
    }
    EXPECT_TRUE(fs::is_regular_file(dir.file("moved/g.png")));

    // The target itself made a link after the file is made: the link is
    // replaced, never followed
    std::ofstream(dir.file("secret.png")) << "secret";
    {
        TempFile temp(dir.file("moved/h.png"));
        fs::create_symlink("../secret.png", dir.file("moved/h.png"));
        temp.commit();
    }
    EXPECT_FALSE(fs::is_symlink(dir.file("moved/h.png")));
    EXPECT_EQ(contents(dir.file("secret.png")), "secret");
    EXPECT_EQ(tree(dir.path()),
              (std::vector<std::string>{"elsewhere", "moved", "moved/f.png", "moved/g.png",
                                        "moved/h.png", "out", "secret.png"}));
}

TEST(Files, WriteFailuresGiveTheSystemsReason) {
    // A process that may write files of 1000 bytes at most: larger writes
    // fail with EFBIG ("File too large") instead of a signal
    cli_test::ScratchDir dir;
    const PixelBuffer frame = noise();
    const auto small = [] {
        const rlimit limit{1000, 1000};
        return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    };
    for (const char* name : {"big.png", "big.exr"}) {
        const std::string path = dir.file(name);
        const cli_test::ChildAnswer a = cli_test::inChild(small, [&] {
            try {
                writeImage(path, frame);
            } catch (const std::runtime_error& e) {
                return cli_test::ChildAnswer{1, e.what()};
            }
            return cli_test::ChildAnswer{0, ""};
        });
        EXPECT_EQ(a.code, 1) << name;
        EXPECT_EQ(a.text.rfind("cannot write " + path + ": ", 0), 0u) << a.text;
        EXPECT_NE(a.text.find("File too large"), std::string::npos) << a.text;
        EXPECT_EQ(a.text.find(".tmp-"), std::string::npos) << a.text;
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

// In a child process: no core files from the signals that would leave one.
void noCoreFiles() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

TEST(Files, EverySignalThatEndsTheProgramRemovesTheFileBeingWrittenAndEndsAsItDoes) {
    cli_test::ScratchDir dir;
    const std::string path = dir.file("frame.png");
    for (const int signal :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM,
          SIGPROF, SIGXCPU, SIGXFSZ, SIGRTMIN + 1, SIGRTMAX}) {
        const pid_t child = fork();
        if (child == 0) {
            noCoreFiles();
            const TempFile temp(path);
            raise(signal);
            _exit(3);
        }
        EXPECT_EQ(ending(child), signal);
        EXPECT_TRUE(dir.files().empty()) << strsignal(signal);
    }
    // A write past the file-size limit, whose signal no one ignores
    for (const char* name : {"big.png", "big.exr"}) {
        const pid_t child = fork();
        if (child == 0) {
            noCoreFiles();
            const rlimit limit{1000, 1000};
            setrlimit(RLIMIT_FSIZE, &limit);
            writeImage(dir.file(name), noise());
            _exit(3);
        }
        EXPECT_EQ(ending(child), SIGXFSZ) << name;
        EXPECT_TRUE(dir.files().empty()) << name;
    }
    // A signal the program ignores stays ignored
    for (const int signal : {SIGHUP, SIGPIPE}) {
        const pid_t child = fork();
        if (child == 0) {
            std::signal(signal, SIG_IGN);
            {
                const TempFile temp(path);
                raise(signal);
            }
            _exit(3);
        }
        EXPECT_EQ(ending(child), 1003) << strsignal(signal);
        EXPECT_TRUE(dir.files().empty());
    }
}

// Signals sent to two threads of a child process that wait with every
// signal let through, one to each (none for 0), while the thread that
// writes goes on: at a step of making a file (of a target whose path ends
// in `target`, where given) or at once.
struct Sending {
    std::optional<TempFileStep> step;
    int signals[2];
    const char* target;
} g_sending;
pthread_t g_waiters[2];

void startWaiters() {
    for (pthread_t& thread : g_waiters)
        pthread_create(
            &thread, nullptr,
            [](void*) -> void* {
                sigset_t none;
                sigemptyset(&none);
                pthread_sigmask(SIG_SETMASK, &none, nullptr);
                for (;;)
                    pause();
            },
            nullptr);
}

void sendSignals() {
    for (int i = 0; i < 2; ++i)
        if (g_sending.signals[i])
            pthread_kill(g_waiters[i], g_sending.signals[i]);
    // Time for them to arrive while this thread holds on
    poll(nullptr, 0, 50);
}

void sendAtStep(TempFileStep step, const std::string& target) {
    const std::string end = g_sending.target ? g_sending.target : "";
    if (step == g_sending.step && target.size() >= end.size() &&
        target.compare(target.size() - end.size(), end.size(), end) == 0)
        sendSignals();
}

TEST(Files, SignalsOnAnyThreadAndHoweverManyRemoveTheFileBeingWritten) {
    // The program ends as the first signal handled would; a second one
    // meanwhile waits, whichever thread it lands on
    const Sending cases[] = {
        {TempFileStep::FileMade, {SIGTERM, SIGTERM}, nullptr},
        {TempFileStep::FileMade, {SIGINT, SIGHUP}, nullptr},
        {TempFileStep::FileMade, {SIGALRM, 0}, nullptr},
        {TempFileStep::FolderOpened, {SIGTERM, SIGTERM}, nullptr},
        {std::nullopt, {SIGTERM, SIGTERM}, nullptr},
        {std::nullopt, {SIGUSR1, SIGRTMIN + 1}, nullptr},
    };
    for (const Sending& c : cases) {
        SCOPED_TRACE(std::string(c.step ? "at a step " : "once made ") + strsignal(c.signals[0]) +
                     ", " + (c.signals[1] ? strsignal(c.signals[1]) : "none"));
        cli_test::ScratchDir dir;
        const pid_t child = fork();
        if (child == 0) {
            noCoreFiles();
            g_sending = c;
            startWaiters();
            setTempFileHook(sendAtStep);
            const TempFile temp(dir.file("frame.png"));
            if (!c.step)
                sendSignals();
            sleep(20);
            _exit(3);
        }
        const int end = ending(child);
        EXPECT_TRUE(end == c.signals[0] || end == c.signals[1]) << end;
        EXPECT_TRUE(dir.files().empty());
    }
}

TEST(Files, AnInterruptedRenderLeavesOnlyWholeFrames) {
    // The command itself, stopped as frame 1's temporary file is made by one
    // signal or two on other threads, or by a file-size limit (as `ulimit -f
    // 8` sets) as it writes
    const struct {
        int signals[2];
        bool sizeLimit;
    } cases[] = {{{SIGINT, 0}, false},        {{SIGUSR1, 0}, false},      {{SIGALRM, 0}, false},
                 {{SIGTERM, SIGTERM}, false}, {{SIGINT, SIGTERM}, false}, {{SIGXFSZ, 0}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signals[0]));
        cli_test::ScratchDir dir;
        const std::vector<std::string> args = {
            "--plugin", GLUVANE_PLUGIN_PATH, "-q",   "--size", "1200x800",         "--depth",
            "16",       "--frames",          "0-99", "-o",     dir.file("f##.png")};
        const pid_t child = fork();
        if (child == 0) {
            noCoreFiles();
            if (c.sizeLimit) {
                const rlimit limit{8192, 8192};
                setrlimit(RLIMIT_FSIZE, &limit);
                std::vector<char*> argv = {const_cast<char*>(GLUVANE_RENDER_PATH)};
                for (const std::string& arg : args)
                    argv.push_back(const_cast<char*>(arg.c_str()));
                argv.push_back(nullptr);
                execv(GLUVANE_RENDER_PATH, argv.data());
                _exit(127);
            }
            g_sending = {TempFileStep::FileMade, {c.signals[0], c.signals[1]}, "/f01.png"};
            startWaiters();
            setTempFileHook(sendAtStep);
            std::ostringstream out, err;
            _exit(3 + runCommand(args, out, err, false));
        }
        const int end = ending(child);
        EXPECT_TRUE(end == c.signals[0] || end == c.signals[1]) << end;
        const std::vector<std::string> files = dir.files();
        for (const std::string& name : files) {
            EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
            EXPECT_EQ(readPng(dir.file(name)).width, 1200) << name;
        }
        if (!c.sizeLimit) {
            ASSERT_FALSE(files.empty());
            EXPECT_EQ(files.front(), "f00.png");
        }
    }
}

}  // namespace
