// gluvane-render and memory: a frame whose worlds the machine cannot hold is
// refused before it is rendered, and memory that runs out anyway ends the
// command with one line and exit 1, never an abort.
#include "CliTestSupport.h"
#include "host/cli/Command.h"

#include <gtest/gtest.h>

#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <sstream>
#include <sys/resource.h>

using namespace host::cli;

namespace {

// A sanitizer's shadow memory needs far more address space than any limit
// these tests set.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct RunResult {
    int code = 0;
    std::string out;
    std::string err;
};

RunResult run(std::vector<std::string> args, const MemoryProbe& memory) {
    args.insert(args.begin(), {"--plugin", GLUVANE_PLUGIN_PATH});
    std::ostringstream out, err;
    RunResult r;
    r.code = runCommand(args, out, err, false, memory);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// A stand-in for the machine's memory: exactly `bytes` available.
MemoryProbe exactly(std::uint64_t bytes) {
    return [bytes] { return std::optional<std::uint64_t>(bytes); };
}

// Runs the command in a child process whose address space may grow by
// `room` bytes beyond what it holds now, so that larger allocations fail;
// answers its exit code and what it printed on stderr.
RunResult runWithRoom(const std::vector<std::string>& args, std::uint64_t room,
                      const MemoryProbe& memory) {
    const auto limit = [room] {
        std::ifstream status("/proc/self/status");
        std::string line;
        std::uint64_t used = 0;
        while (std::getline(status, line))
            if (line.rfind("VmSize:", 0) == 0)
                used = std::stoull(line.substr(7)) * 1024;
        const rlimit r{used + room, used + room};
        return used > 0 && setrlimit(RLIMIT_AS, &r) == 0;
    };
    const cli_test::ChildAnswer a = cli_test::inChild(limit, [&] {
        const RunResult r = run(args, memory);
        return cli_test::ChildAnswer{r.code, r.err};
    });
    return {a.code, "", a.text};
}

TEST(Memory, FramesThatTheMachineCannotHoldAreRefusedBeforeRendering) {
    // The worlds of a 64 x 36 frame, counted as the host allocates them:
    // input and output at the depth, and the artwork at the downsample
    cli_test::ScratchDir dir;
    const std::vector<std::string> common = {"--size", "64x36", "-o", dir.file("f.png")};
    const struct {
        std::vector<std::string> args;
        std::uint64_t worlds;
    } cases[] = {
        {{}, 2 * 64 * 36 * 4},
        {{"--depth", "32"}, 2 * 64 * 36 * 16},
        {{"--depth", "16", "--region", "10,5,20,7"}, 2 * 20 * 7 * 8},
        {{"--scale", "1/2"}, 2 * 32 * 18 * 4},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = common;
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(frameWorldBytes(planJob(parseOptions(args, nullptr)).job), c.worlds);

        const RunResult enough = run(args, exactly(c.worlds + kMemoryHeadroom));
        EXPECT_EQ(enough.code, 0) << enough.err;
        std::filesystem::remove(dir.file("f.png"));
        const RunResult less = run(args, exactly(c.worlds + kMemoryHeadroom - 1));
        EXPECT_EQ(less.code, 1);
        EXPECT_EQ(less.err.rfind("gluvane-render: a ", 0), 0u) << less.err;
        EXPECT_NE(less.err.find("(the host's input and output worlds) needs "), std::string::npos)
            << less.err;
        EXPECT_NE(less.err.find("give a smaller --size or --region"), std::string::npos);
        EXPECT_EQ(less.err.find('\n'), less.err.size() - 1) << "not one line: " << less.err;
        EXPECT_TRUE(dir.files().empty()) << "a frame was written";
    }

    // The artwork layer's world is weighed before it is made
    PixelBuffer art(host::Depth::Bits8, 50, 40);
    writePng(dir.file("art.png"), art);
    const RunResult artwork =
        run({"--artwork", dir.file("art.png"), "--digest"}, exactly(kMemoryHeadroom));
    EXPECT_EQ(artwork.code, 1);
    EXPECT_EQ(artwork.err, "gluvane-render: the artwork layer " + dir.file("art.png") +
                               " as a float world needs 134.3 MB: 32.0 kB for itself and 134.2 "
                               "MB kept free for the rest of the run; this machine has 134.2 MB "
                               "available\n");
    // With it, the frame counts the artwork's world at the downsample
    const Plan withArt = planJob(parseOptions(
        {"--size", "64x36", "--scale", "1/2", "--artwork", dir.file("art.png"), "--digest"},
        nullptr));
    EXPECT_EQ(frameWorldBytes(withArt.job), 2 * 32 * 18 * 4 + 25 * 20 * 16);
}

TEST(Memory, RunningOutEndsTheCommandWithOneLine) {
    if (kSanitized)
        GTEST_SKIP() << "address-space limits and sanitizers do not mix";
    // An EXR artwork header of 30000 x 30000 pixels (14.4 GB as a float
    // world) without its pixels
    cli_test::ScratchDir dir;
    {
        Imf::Header header(30000, 30000);
        header.channels().insert("Y", Imf::Channel(Imf::HALF));
        Imf::OutputFile file(dir.file("huge.exr").c_str(), header);
    }
    const MemoryProbe plenty = exactly(std::uint64_t(1) << 50);
    const std::uint64_t room = std::uint64_t(1) << 30;
    const struct {
        std::vector<std::string> args;
        MemoryProbe memory;
        const char* line;
    } cases[] = {
        // Memory said to be there, and then not: the host's world of the
        // input layer cannot be made, and the plug-in hears of it
        {{"--size", "30000x30000", "--digest"},
         plenty,
         "gluvane-render: frame 0: smart render failed with PF_Err_OUT_OF_MEMORY (4)\n"},
        // The artwork's world cannot be made
        {{"--artwork", dir.file("huge.exr"), "--digest"},
         plenty,
         "gluvane-render: out of memory while reading the options and files\n"},
        // The machine's own measure, under the limit, refuses the frame
        {{"--size", "30000x30000", "--digest"}, MemoryProbe(availableMemory), nullptr},
    };
    for (const auto& c : cases) {
        const RunResult r = runWithRoom(c.args, room, c.memory);
        EXPECT_EQ(r.code, 1) << r.err;
        if (c.line)
            EXPECT_EQ(r.err, c.line);
        else
            EXPECT_EQ(r.err.rfind("gluvane-render: a 30000x30000 8-bit frame (the host's input "
                                  "and output worlds) needs 7.3 GB: 7.2 GB for itself and "
                                  "134.2 MB kept free for the rest of the run; this machine has ",
                                  0),
                      0u)
                << r.err;
    }
}

}  // namespace
