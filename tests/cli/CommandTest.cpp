// gluvane-render as a whole: options into a job, bad input refused before
// any file is written, and the project the job builds in the stand-in host.
#include "CliTestSupport.h"
#include "Gluvane/Params.h"
#include "host/FrameHost.h"
#include "host/cli/Command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace host::cli;
using host::Depth;

namespace {

struct RunResult {
    int code = 0;
    std::string out;
    std::string err;
};

RunResult run(std::vector<std::string> args) {
    if (std::none_of(args.begin(), args.end(),
                     [](const std::string& a) { return a.rfind("--plugin", 0) == 0; }))
        args.insert(args.begin(), {"--plugin", GLUVANE_PLUGIN_PATH});
    std::ostringstream out, err;
    RunResult r;
    r.code = runCommand(args, out, err, false);
    r.out = out.str();
    r.err = err.str();
    return r;
}

Plan plan(const std::vector<std::string>& args) {
    return planJob(parseOptions(args, nullptr));
}

TEST(Command, OptionsBecomeTheJob) {
    cli_test::ScratchDir dir;
    const std::string png = dir.file("f####.png");
    const std::string exr = dir.file("f.exr");

    const Plan defaults = plan({"--digest"});
    EXPECT_EQ(defaults.job.width, 1920);
    EXPECT_EQ(defaults.job.height, 1080);
    EXPECT_EQ(defaults.job.fps.num, 25);
    EXPECT_EQ(defaults.job.fps.den, 1);
    EXPECT_EQ(defaults.job.firstFrame, 0);
    EXPECT_EQ(defaults.job.lastFrame, 0);
    EXPECT_EQ(defaults.job.depth, Depth::Bits8);
    EXPECT_EQ(defaults.job.scale.num, 1);
    EXPECT_EQ(defaults.job.threads, 0u);
    EXPECT_EQ(defaults.job.material, 0);
    EXPECT_FALSE(defaults.job.region);
    ASSERT_EQ(defaults.job.paths.size(), 1u);  // the sample path
    EXPECT_GE(defaults.job.paths[0][0].path.vertices.size(), 2u);

    const Plan p = plan({"--size", "640x360", "--fps", "29.97", "--frames", "3-12", "--scale",
                         "2/4", "--region", "10,20,300,150", "--threads", "3", "--material", "Duct",
                         "-o", png, "--depth", "16"});
    EXPECT_EQ(p.job.width, 640);
    EXPECT_EQ(p.job.height, 360);
    EXPECT_EQ(p.job.fps.num, 2997);
    EXPECT_EQ(p.job.fps.den, 100);
    EXPECT_EQ(p.job.firstFrame, 3);
    EXPECT_EQ(p.job.lastFrame, 12);
    EXPECT_EQ(p.job.scale.num, 1);
    EXPECT_EQ(p.job.scale.den, 2);
    ASSERT_TRUE(p.job.region);
    EXPECT_EQ(p.job.region->x + p.job.region->width, 310);
    EXPECT_EQ(p.job.region->y + p.job.region->height, 170);
    EXPECT_EQ(p.job.threads, 3u);
    EXPECT_EQ(p.job.material, 3);
    EXPECT_EQ(p.job.depth, Depth::Bits16);
    EXPECT_EQ(p.output, png);

    EXPECT_EQ(plan({"-o", exr}).job.depth, Depth::Float32);
    EXPECT_EQ(plan({"--fps", "30000/1001", "--digest"}).job.fps.den, 1001);

    // Path keys by frame, each the subpath the effect draws, with a note
    const Plan keyed =
        plan({"--path", "M0 0 L10 0@10", "--path", "M0 0 M5 5 L20 0 M5 5 L6 6", "--digest"});
    ASSERT_EQ(keyed.job.paths.size(), 1u);
    ASSERT_EQ(keyed.job.paths[0].size(), 2u);
    EXPECT_EQ(keyed.job.paths[0][0].frame, 0);
    EXPECT_EQ(keyed.job.paths[0][0].path.vertices[1].x, 20);
    EXPECT_EQ(keyed.job.paths[0][1].frame, 10);
    EXPECT_EQ(keyed.notes, (std::vector<std::string>{
                               "the path at frame 0 has 3 subpaths; the effect draws one, the "
                               "first with a segment: subpath 2"}));
}

// The job's plain settings as text, to compare two plans.
std::string settings(const RenderJob& j) {
    std::ostringstream t;
    t << j.width << "x" << j.height << " " << j.fps.num << "/" << j.fps.den << " " << j.firstFrame
      << "-" << j.lastFrame << " " << j.scale.num << "/" << j.scale.den << " " << j.threads << " "
      << j.material << " " << int(j.depth);
    if (j.region)
        t << " " << j.region->x << "," << j.region->y << "," << j.region->width << ","
          << j.region->height;
    return t.str();
}

TEST(Command, BlanksAroundValuesAndTheirPartsAreIgnored) {
    const struct {
        const char* option;
        const char* spaced;
        const char* plain;
    } cases[] = {
        {"--size", " 640 x 360 ", "640x360"},
        {"--fps", "\t29.97 ", "29.97"},
        {"--fps", " 30000 / 1001", "30000/1001"},
        {"--frames", " 3 - 12 ", "3-12"},
        {"--scale", " 1 / 2 ", "1/2"},
        {"--region", " 10, 20 ,300 , 150", "10,20,300,150"},
        {"--threads", " 3", "3"},
        {"--material", " duct ", "duct"},
        {"--depth", " 16 ", "16"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> common = {"--digest"};
        std::vector<std::string> spaced = common, plain = common;
        spaced.insert(spaced.end(), {c.option, c.spaced});
        plain.insert(plain.end(), {c.option, c.plain});
        EXPECT_EQ(settings(plan(spaced).job), settings(plan(plain).job)) << c.option;
    }
}

TEST(Command, BadInputIsRefusedBeforeAnyFileIsWritten) {
    cli_test::ScratchDir dir;
    const std::string out = dir.file("tape.png");
    std::ofstream(dir.file("junk.exr")) << "junk";
    std::ofstream(dir.file("empty.svg")) << "<svg/>";
    std::ofstream(dir.file("bad.svg")) << "<svg><path id='p' d='M 0 0 Qx'/></svg>";
    std::ofstream(dir.file("huge.svg"))
        << "<svg width='40000' height='10'><path d='M0 0 L1 1'/></svg>";
    std::filesystem::create_directory(dir.file("x_1.png"));
    ASSERT_EQ(mkfifo(dir.file("fifo.png").c_str(), 0644), 0);
    // Names of the longest length the folder takes up to frame 9
    const long longest = pathconf(dir.path().c_str(), _PC_NAME_MAX);
    const std::string longNames(std::size_t(longest > 0 ? longest : 255) - 5, 'a');
    const struct {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{"--path", "M 0 0 L x", "-o", out},
         2,
         "path data does not parse at character 9: 'M 0 0 L x'"},
        {{"--path", "M 0 0 L 1e400 30", "-o", out},
         2,
         "path data has a number beyond the range of a double at character 9"},
        {{"--svg", dir.file("bad.svg"), "-o", out},
         2,
         "bad.svg, <path id=\"p\">: path data does not parse at character 8: 'M 0 0 Qx'"},
        {{"--svg", dir.file("huge.svg"), "-o", out},
         2,
         "huge.svg asks for a 40000x10 layer: give --size WxH, each 1..30000"},
        {{"--path", "M0 0 L1 1@-3", "-o", out}, 2, "bad frame in 'M0 0 L1 1@-3'"},
        {{"--path", "M0 0 L1 1", "--path", "M0 0 L2 2@0", "-o", out},
         2,
         "two --path values for frame 0: give each frame one"},
        {{"--set", "width=40@5", "--set", "Width=80@ 5", "-o", out},
         2,
         "two --set values of WIDTH for frame 5: give each frame one"},
        {{"--svg", dir.file("empty.svg"), "-o", out}, 2, "has no rendered <path>"},
        {{"--svg", dir.file("none.svg"), "-o", out},
         2,
         "cannot read SVG file " + dir.file("none.svg") + ": no such file"},
        {{"--svg", "a.svg", "--path", "M0 0 L1 1", "-o", out}, 2, "excludes"},
        {{"--set", "wdith=3", "-o", out}, 2, "unknown parameter 'wdith'"},
        {{"--set", "Roughness=3", "-o", out}, 2, "CARRIER_ROUGHNESS, CARRIER_SIDE_ROUGHNESS"},
        {{"--set", "width=20000", "-o", out},
         2,
         "bad value '20000' for WIDTH: outside the range 0.1..10000"},
        {{"--set", "width=5@x", "-o", out}, 2, "bad frame in '5@x'"},
        // The material is picked once, as --material picks it
        {{"--set", "material=2@0", "--set", "material=3@5", "-o", out},
         2,
         "bad --set 'material=3@5': the material is picked once for the whole render, as "
         "--material picks it"},
        {{"--material", "plastic", "--set", "material=3", "-o", out},
         2,
         "bad --set 'material=3': the material is picked once"},
        // A flag given a value, named as written
        {{"-q=yes", "-o", out}, 2, "bad option '-q=yes': -q takes no value"},
        {{"-qx", "-o", out}, 2, "bad option '-qx': -q takes no value"},
        {{"--quiet=", "-o", out}, 2, "bad option '--quiet=': --quiet takes no value"},
        {{"--set", "width", "-o", out}, 2, "bad --set 'width'"},
        {{"--set", "tape_color=red", "-o", out}, 2, "bad value 'red' for TAPE_COLOR"},
        {{"--size", "1920", "-o", out}, 2, "bad --size '1920'"},
        {{"--size", "19 20x1080", "-o", out}, 2, "bad --size '19 20x1080'"},
        {{"--fps", "29 .97", "-o", out}, 2, "bad --fps '29 .97'"},
        {{"--region", "0,0,1 0,10", "-o", out}, 2, "bad --region '0,0,1 0,10'"},
        {{"--svg", dir.path(), "-o", out},
         2,
         "cannot read SVG file " + dir.path() + ": it is a folder"},
        {{"--artwork", dir.path(), "-o", out},
         2,
         "bad --artwork: cannot read " + dir.path() + ": it is a folder"},
        {{"--size", "0x10", "-o", out}, 2, "bad --size '0x10'"},
        {{"--size", "40000x10", "-o", out}, 2, "bad --size '40000x10'"},
        {{"--fps", "0", "-o", out}, 2, "bad --fps '0'"},
        {{"--fps", "fast", "-o", out}, 2, "bad --fps 'fast'"},
        {{"--frames", "5-2", "-o", out}, 2, "bad --frames '5-2'"},
        {{"--frames", "-2", "-o", out}, 2, "bad --frames '-2'"},
        {{"--frames", "1-x", "-o", out}, 2, "bad --frames '1-x'"},
        {{"--frames", "0-3", "-o", out}, 2, "has no '#' for the frame number"},
        {{"--frames", "0-3", "-o", dir.file("f#/tape.png")}, 2, "has no '#' for the frame number"},
        {{"--scale", "2/1", "-o", out}, 2, "bad --scale '2/1'"},
        {{"--scale", "1/0", "-o", out}, 2, "bad --scale '1/0'"},
        {{"--scale", "half", "-o", out}, 2, "bad --scale 'half'"},
        {{"--region", "0,0,10", "-o", out}, 2, "bad --region '0,0,10'"},
        {{"--region", "0,0,0,10", "-o", out}, 2, "bad --region '0,0,0,10'"},
        {{"--region", "1000,0,1000,10", "-o", out}, 2, "outside the 1920x1080 output frame"},
        {{"--scale", "1/2", "--region", "0,0,961,10", "-o", out}, 2, "outside the 960x540"},
        {{"--depth", "12", "-o", out}, 2, "bad --depth '12'"},
        {{"--exr-values", "log", "-o", out}, 2, "bad --exr-values 'log': give linear or host"},
        {{"--threads", "0", "-o", out}, 2, "bad --threads '0'"},
        {{"--material", "wood", "-o", out}, 2, "bad --material 'wood'"},
        {{"--artwork", dir.file("junk.exr"), "-o", out}, 2, "bad --artwork: cannot read"},
        {{"--artwork", dir.file("none.png"), "-o", out}, 2, "bad --artwork: cannot read"},
        {{"-o", dir.file("tape.jpg")}, 2, "must end in .png or .exr"},
        {{"-o", dir.file("missing/tape.png")}, 2, "cannot write"},
        // Every file of the range is checked before the first frame
        {{"--frames", "0-1", "-o", dir.file("x_#.png")},
         2,
         "cannot write " + dir.file("x_1.png") + ": it is a folder"},
        {{"--frames", "8-10", "-o", dir.file(longNames + "#.png")},
         2,
         "cannot write " + dir.file(longNames + "10.png") + ": File name too long"},
        {{"-o", dir.file("fifo.png")},
         2,
         "cannot write " + dir.file("fifo.png") + ": it is a FIFO, not a regular file"},
        {{}, 2, "nothing to do"},
        {{"--bogus", "-o", out}, 2, "--bogus"},
        {{"--plugin", dir.file("none.so"), "-o", out}, 1, "cannot load the plug-in"},
    };
    for (const auto& c : cases) {
        const RunResult r = run(c.args);
        std::string args;
        for (const std::string& a : c.args)
            args += a + " ";
        EXPECT_EQ(r.code, c.code) << args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << args << "\n" << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
        EXPECT_TRUE(r.out.empty()) << args;
    }
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"bad.svg", "empty.svg", "fifo.png", "huge.svg",
                                                     "junk.exr", "x_1.png"}));
}

TEST(Command, EmptyValuesAreRefusedNamingTheOption) {
    const char* options[] = {"--path",     "--svg",     "--size",   "--fps",        "--frames",
                             "--material", "--set",     "--depth",  "--scale",      "--region",
                             "--threads",  "--artwork", "--output", "--exr-values", "--plugin"};
    for (const char* option : options)
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{option, "", "--digest"},
              std::vector<std::string>{option + std::string("="), "--digest"}}) {
            const RunResult r = run(args);
            EXPECT_EQ(r.code, 2) << args[0];
            EXPECT_EQ(r.err, "gluvane-render: empty value for " + std::string(option) +
                                 ": give a value or leave the option out\n")
                << args[0];
            EXPECT_EQ(r.out, "") << args[0];
        }
    // -o is --output
    EXPECT_EQ(run({"-o", "", "--digest"}).err,
              "gluvane-render: empty value for --output: give a value or leave the option out\n");
}

// Runs the command as a user without root's right to read every file: in a
// child process that gives that right up when the test runs as root.
RunResult runWithoutRoot(const std::vector<std::string>& args) {
    if (geteuid() != 0)
        return run(args);
    const cli_test::ChildAnswer a =
        cli_test::inChild([] { return setgid(65534) == 0 && setuid(65534) == 0; },
                          [&] {
                              const RunResult r = run(args);
                              return cli_test::ChildAnswer{r.code, r.err};
                          });
    return {a.code, "", a.text};
}

TEST(Command, UnreadableFilesSayPermissionIsDenied) {
    cli_test::ScratchDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    const std::string svg = dir.file("locked.svg");
    const std::string art = dir.file("locked.png");
    std::ofstream(svg) << "<svg><path d='M 0 0 L 10 10'/></svg>";
    std::ofstream(art) << "not read";
    std::filesystem::permissions(svg, std::filesystem::perms::none);
    std::filesystem::permissions(art, std::filesystem::perms::none);
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"--svg", svg, "--digest"},
         "gluvane-render: cannot read SVG file " + svg + ": permission denied\n"},
        {{"--artwork", art, "--digest"},
         "gluvane-render: bad --artwork: cannot read " + art + ": permission denied\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = runWithoutRoot(c.args);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_EQ(r.err, c.line);
    }
}

TEST(Command, ListsParametersAndRendersNumberedFrames) {
    const RunResult list = run({"--list-params"});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find("CARRIER_ROUGHNESS"), std::string::npos);

    // The numbers go into the file names, never into a folder's name
    cli_test::ScratchDir dir;
    std::filesystem::create_directory(dir.file("f#"));
    const RunResult r =
        run({"--size", "160x90", "--material", "plastic", "--set", "width=10@0", "--set",
             "width=20@4", "--frames", "2-4", "-o", dir.file("f#/t##.png")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.rfind("gluvane-render: 3 frames, 160x90, 8-bit, ", 0), 0u) << r.err;
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"f#"}));
    std::vector<std::string> frames;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("f#")))
        frames.push_back(entry.path().filename().string());
    std::sort(frames.begin(), frames.end());
    EXPECT_EQ(frames, (std::vector<std::string>{"t02.png", "t03.png", "t04.png"}));
}

TEST(Command, QuietLeavesOnlyWarningsAndErrors) {
    // What each run prints on stderr: nothing, or one line that starts with
    // `line` and holds `holds`
    const struct {
        std::vector<std::string> args;
        int code;
        const char* line;
        const char* holds;
    } cases[] = {
        {{"--digest", "-q"}, 0, nullptr, nullptr},
        {{"--digest"}, 0, "gluvane-render: 1 frame, 64x36, 8-bit, ", ""},
        {{"--digest", "-q", "--path", "M 10 10"}, 0, "gluvane-render: warning: ", "no segment"},
        {{"--digest", "-q", "--depth", "12"}, 2, "gluvane-render: bad --depth '12'", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--size", "64x36"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = run(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out.empty(), c.code != 0) << r.out;
        if (!c.line) {
            EXPECT_EQ(r.err, "");
            continue;
        }
        EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.holds), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
    }
}

TEST(Command, ADigestThatCannotBeWrittenIsAnError) {
    // A stream that fails: one line, without a reason the system did not
    // give; the help and the parameter list are lost alike
    const struct {
        std::vector<std::string> args;
        const char* what;
    } lost[] = {{{"--size", "64x36", "--digest", "-q"}, "the digest of frame 0"},
                {{"--help"}, "the help"},
                {{"--list-params"}, "the parameter list"}};
    for (const auto& c : lost) {
        std::vector<std::string> args = {"--plugin", GLUVANE_PLUGIN_PATH};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::ostringstream out, err;
        out.setstate(std::ios::badbit);
        EXPECT_EQ(runCommand(args, out, err, false), 1) << c.what;
        EXPECT_EQ(err.str(),
                  std::string("gluvane-render: cannot write ") + c.what + " to standard output\n");
    }

    // The command with its standard output closed, and into a pipe that no
    // one reads with SIGPIPE ignored: each frame's file is written before
    // its digest, and the first lost digest ends the command
    const struct {
        bool closed;  // else the pipe
        const char* reason;
    } cases[] = {{true, "Bad file descriptor"}, {false, "Broken pipe"}};
    for (const auto& c : cases) {
        cli_test::ScratchDir dir;
        int errPipe[2], outPipe[2];
        ASSERT_EQ(pipe(errPipe), 0);
        ASSERT_EQ(pipe(outPipe), 0);
        close(outPipe[0]);
        const pid_t child = fork();
        if (child == 0) {
            dup2(errPipe[1], 2);
            if (c.closed) {
                close(1);
            } else {
                std::signal(SIGPIPE, SIG_IGN);
                dup2(outPipe[1], 1);
            }
            for (const int fd : {errPipe[0], errPipe[1], outPipe[1]})
                close(fd);
            execl(GLUVANE_RENDER_PATH, GLUVANE_RENDER_PATH, "--plugin", GLUVANE_PLUGIN_PATH, "-q",
                  "--size", "64x36", "--frames", "0-2", "--digest", "-o",
                  dir.file("f#.png").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(errPipe[1]);
        close(outPipe[1]);
        const std::string text = cli_test::readAll(errPipe[0]);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.reason << ": " << status;
        EXPECT_EQ(text,
                  std::string("gluvane-render: cannot write the digest of frame 0 to standard "
                              "output: ") +
                      c.reason + "\n");
        EXPECT_EQ(dir.files(), std::vector<std::string>{"f0.png"}) << c.reason;
    }
}

TEST(Command, HelpSaysWhatEachFileTypeHolds) {
    const RunResult r = run({"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* text :
         {"8 bits per channel from an 8-bit render and 16 from a 16- or 32-bit one",
          "an EXR file holds 32-bit float from any depth", "only warnings and errors",
          "'#' in the file name"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
}

TEST(Command, HelpHasOneLayoutForEveryOption) {
    const RunResult r = run({"--help"});
    EXPECT_EQ(r.code, 0);
    // Each option's line: names and value, then the description from one
    // column on, after a blank
    std::istringstream in(r.out);
    std::size_t column = 0;
    int options = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  -", 0) != 0)
            continue;
        ++options;
        const std::size_t gap = line.find("  ", 2);
        ASSERT_NE(gap, std::string::npos) << line;
        const std::size_t description = line.find_first_not_of(' ', gap);
        if (column == 0)
            column = description;
        EXPECT_EQ(description, column) << line;
        EXPECT_EQ(line.find("Excludes"), std::string::npos) << line;
    }
    EXPECT_EQ(options, 19);
    EXPECT_NE(r.out.find("(not with --path)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(not with --svg)"), std::string::npos) << r.out;
}

// A material set as a parameter is picked as --material picks it: its
// presets apply, at whatever frame it is given.
TEST(Command, ASetMaterialIsPickedAsMaterialPicksIt) {
    const auto digestOf = [](std::vector<std::string> args) {
        args.insert(args.end(), {"--size", "160x90", "--digest", "-q"});
        const RunResult r = run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    };
    const std::string duct = digestOf({"--material", "duct"});
    EXPECT_NE(duct, digestOf({}));
    EXPECT_EQ(digestOf({"--set", "material=3"}), duct);
    EXPECT_EQ(digestOf({"--set", "Material=Duct / Gaffer@4"}), duct);
    EXPECT_EQ(digestOf({"--material", "duct", "--set", "material=3"}), duct);
    // Keys over the preset, as with --material
    EXPECT_EQ(digestOf({"--set", "material=3", "--set", "carrier_roughness=5"}),
              digestOf({"--material", "duct", "--set", "carrier_roughness=5"}));
}

// Two large arcs that go out and back, each flattened to the depth limit.
const std::string kWideArcs = " A 1e12 1e12 0 1 1 61 18 A 1e12 1e12 0 1 1 60 18";

// Expects the lines the command prints on standard error for `args`, with
// the summary's time cut off; a 64x36 layer unless --svg or --size gives
// one, and --digest without -o.
void expectPathLines(const std::vector<std::string>& given,
                     const std::vector<std::string>& expected) {
    std::vector<std::string> args = given;
    if (std::find(args.begin(), args.end(), "-o") == args.end())
        args.push_back("--digest");
    if (given[0] != "--svg" && std::find(args.begin(), args.end(), "--size") == args.end())
        args.insert(args.begin(), {"--size", "64x36"});
    const RunResult r = run(args);
    std::string text;
    for (const std::string& a : given)
        text += a + " ";
    std::vector<std::string> lines;
    std::istringstream in(r.err);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    if (!lines.empty() && lines.back().rfind("gluvane-render: ", 0) == 0 &&
        lines.back().size() > 7 && lines.back().compare(lines.back().size() - 2, 2, " s") == 0)
        lines.back().erase(lines.back().rfind(", ") + 2);
    EXPECT_EQ(lines, expected) << text << "\n" << r.err;
}

// What the command says about the path on standard error: notes and the
// summary (not with -q) and warnings (always). Each case's lines, in order,
// with the summary's time cut off.
TEST(Command, SaysWhatBecameOfThePath) {
    cli_test::ScratchDir dir;
    std::ofstream(dir.file("icon.svg"))
        << "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
           "<g transform='translate(-641,-659)'><path id='tick' d='M 642,660 L 655,673'/></g>"
           "</svg>";
    // What SVG ignores, said: a transform that does not parse, data that
    // goes wrong part way
    std::ofstream(dir.file("part.svg"))
        << "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='36'>"
           "<g transform='skew(3)'><path id='p' d='M 5 5 L 50 30 L 9'/></g></svg>";
    // An icon's dot, at the default width
    std::ofstream(dir.file("dot.svg"))
        << "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'>"
           "<path d='M17 14h.01'/></svg>";
    const std::string summary = "gluvane-render: 1 frame, 64x36, 8-bit, ";
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> lines;
    } cases[] = {
        // The first subpath that has a segment is drawn, and named
        {{"--path", "M 10 10 M 20 20 L 50 30"},
         {"gluvane-render: the path has 2 subpaths; the effect draws one, the first with a "
          "segment: subpath 2",
          summary}},
        {{"--path", "M 10 10 M 20 20 L 50 30", "-q"}, {}},
        // Keys of different vertex counts hold, said once
        {{"--path", "M 0 0 L 60 30@0", "--path", "M 0 0 L 30 30 L 60 0@5", "--path",
          "M 0 0 L 60 30@9", "--frames", "0-1", "-o", dir.file("k#.png"), "-q"},
         {"gluvane-render: warning: the path's keys at frames 0 and 5 have 2 and 3 vertices: the "
          "path cannot move between keys of different vertex counts, so it holds each such key "
          "until the next"}},
        // Blank frames the path explains, once for each reason
        {{"--path", "M 10 10", "-q"},
         {"gluvane-render: warning: frame 0 is blank: the path has no segment to draw"}},
        {{"--path", "M 3 3 M 4 4 Z", "-q"},
         {"gluvane-render: warning: frame 0 is blank: the path has no segment to draw"}},
        {{"--path", "M 5000 5000 L 6000 6000", "--frames", "0-2", "-o", dir.file("b#.png"), "-q"},
         {"gluvane-render: warning: frame 0 is blank: the path (x 5000..6000, y 5000..6000) lies "
          "outside the 64x36 frame",
          "gluvane-render: warning: 2 more frames up to frame 2 are blank: the path lies outside "
          "the 64x36 frame"}},
        {{"--path", "M 0 30 L 10 36", "--region", "40,0,24,10", "--set", "width=1", "-q"},
         {"gluvane-render: warning: frame 0 is blank: the path (x 0..10, y 30..36) lies outside "
          "the region 40,0,24,10"}},
        // Placed as the effect places it: at a downsample, still named in
        // layer pixels
        {{"--path", "M 100 10 L 140 30", "--scale", "1/2", "-q"},
         {"gluvane-render: warning: frame 0 is blank: the path (x 100..140, y 10..30) lies "
          "outside the 64x36 frame"}},
        // Numbers of any size read right
        {{"--path", "M -1e30 0 L -1e30 10", "-q"},
         {"gluvane-render: warning: frame 0 is blank: the path (x -1e+30..-1e+30, y 0..10) lies "
          "outside the 64x36 frame"}},
        // Handles of no finite length between points far apart
        {{"--path", "M -1e308 0 C 1e308 0 1e308 10 -1e308 10", "-q"},
         {"gluvane-render: warning: frame 0 is blank: the path reaches beyond the range of a "
          "double in output pixels"}},
        // Points as the effect's polyline measures them: a step too long for
        // its square, or too close for any length
        {{"--path", "M -1e154 0 L 1e154 20", "-q"},
         {"gluvane-render: warning: frame 0 is blank: the path is too long for the effect to "
          "measure: it takes a step of 2e+154 output pixels, whose square, by which the effect "
          "measures it, is beyond the range of a double"}},
        {{"--path", "M 10 10 L 10.0000000001 10", "-q"},
         {"gluvane-render: warning: frame 0 is blank: the path has no length to draw at this "
          "scale"}},
        {{"--path", "M -1e153 0 L 1e153 20"},
         {"gluvane-render: warning: frame 0: the path reaches 2e+153 px (its length); doubles "
          "there lie 3.72e+137 px apart, so the tape's edges and pattern are placed no finer "
          "than that",
          summary}},
        // Drawn, but too long for doubles to place the tape on the pixels:
        // named at the first frame and counted after, whatever the magnitude
        // of each; a path whose length they resolve draws without a word
        {{"--path", "M -1e18 18 L 1e18 18@0", "--path", "M -1e18 18 L 1e18 18@2", "--frames", "0-2",
          "-o", dir.file("far#.png"), "-q"},
         {"gluvane-render: warning: frame 0: the path reaches 2e+18 px (its length); doubles "
          "there lie 256 px apart, so the tape's edges and pattern are placed no finer than "
          "that",
          "gluvane-render: warning: 2 more frames up to frame 2: the path reaches 2^44 px or more, "
          "where doubles place the tape's edges and pattern no finer than 1/256 px"}},
        {{"--path", "M -1e18 18 L 1e18 18@0", "--path", "M -4e18 18 L 4e18 18@3", "--frames", "0-3",
          "-q"},
         {"gluvane-render: warning: frame 0: the path reaches 2e+18 px (its length); doubles "
          "there lie 256 px apart, so the tape's edges and pattern are placed no finer than "
          "that",
          "gluvane-render: warning: 3 more frames up to frame 3: the path reaches 2^44 px or more, "
          "where doubles place the tape's edges and pattern no finer than 1/256 px"}},
        {{"--path", "M -8e12 18 L 8e12 18", "-q"}, {}},
        // The path as the plug-in read it: held frames read it at the hold's start
        {{"--path", "M 5000 5000 L 6000 6000@0", "--path", "M 10 10 L 50 30@2", "--set",
          "hold_frames=3", "--frames", "2", "-q"},
         {"gluvane-render: warning: frame 2 is blank: the path (x 5000..6000, y 5000..6000) lies "
          "outside the 64x36 frame"}},
        // Blank for the parameters: torn ends that meet, of a short path, a
        // dot, or the visible part of a path
        {{"--path", "M 4 21 L 4 14", "--set", "width=4", "-q"},
         {"gluvane-render: warning: frame 0 is blank: the path is 7 output pixels long, too short "
          "for its torn ends: they cut its whole tape away"}},
        {{"--path", "M 4 21 L 4 14", "--set", "width=4", "--set", "peel_start=10", "--set",
          "peel_end=90", "-q"},
         {"gluvane-render: warning: frame 0 is blank: the visible part of the path, from Peel "
          "Start 10 % to Peel End 90 %, is 5.6 output pixels long, too short for its torn ends: "
          "they cut its whole tape away"}},
        // Pieces shortened away, and a snapped peel with no whole piece
        {{"--path", "M 2 18 L 62 18", "--set", "width=8", "--set", "split=3", "--set",
          "piece_count=3", "-q"},
         {"gluvane-render: warning: frame 0 is blank: the path's pieces are too short for their "
          "Piece Spacing and torn ends, which leave nothing of them"}},
        {{"--path", "M 2 18 L 62 18",      "--set", "width=8",
          "--set",  "carrier_roughness=0", "--set", "adhesive_roughness=0",
          "--set",  "piece_spacing=0",     "--set", "split=3",
          "--set",  "piece_count=2",       "--set", "peel_mode=2",
          "--set",  "peel_start=40",       "--set", "peel_end=45",
          "-q"},
         {"gluvane-render: warning: frame 0 is blank: Peel Mode Snap To Pieces leaves no whole "
          "piece in the visible range, from Peel Start 40 % to Peel End 45 %"}},
        // Peeled away: the first frame named, the next counted
        {{"--set", "peel_end=0@0", "--set", "peel_end=0@1", "--set", "peel_end=100@2", "--frames",
          "0-2", "-q"},
         {"gluvane-render: warning: frame 0 is blank: the tape is peeled away: Peel Start and Peel "
          "End are both 0 %, so no part of the path is visible",
          "gluvane-render: warning: frame 1 is blank too: the tape is peeled away"}},
        // A long range: two lines, not one a frame
        {{"--set", "peel_start=50", "--set", "peel_end=50", "--frames", "0-499", "-q"},
         {"gluvane-render: warning: frame 0 is blank: the tape is peeled away: Peel Start and Peel "
          "End are both 50 %, so no part of the path is visible",
          "gluvane-render: warning: 499 more frames up to frame 499 are blank: the tape is peeled "
          "away"}},
        // The path's bounds meet the region, its tape does not
        {{"--path", "M 0 0 L 64 36", "--set", "width=2", "--region", "50,0,14,8", "-q"},
         {"gluvane-render: warning: frame 0 is blank: the tape lies outside the region 50,0,14,8, "
          "which only the path's bounds meet"}},
        // A closed outline around the frame, its tape outside it
        {{"--path", "M -100 -100 L 200 -100 L 200 200 L -100 200 Z", "--set", "width=4", "-q"},
         {"gluvane-render: warning: frame 0 is blank: the tape lies outside the 64x36 frame, "
          "which only the path's bounds meet"}},
        // A cause not known: a dot's tape, between its ends 0.01 px apart,
        // covers no pixel's centre, torn or not
        {{"--svg", dir.file("dot.svg"), "-q"},
         {"gluvane-render: warning: frame 0 is blank: the effect drew no tape, for a cause this "
          "command cannot tell"}},
        // Outside, but its tape reaches in: no word
        {{"--path", "M -20 -60 L 80 -60", "--set", "width=200"}, {summary}},
        // Control characters in a message are escaped
        {{"--path", "M 0 0 L\x01 5\x1b[2J", "-q"},
         {"gluvane-render: path data does not parse at character 8: 'M 0 0 L\\x01 5\\x1b[2J'"}},
        {{"--svg", dir.file("part.svg"), "-q"},
         {"gluvane-render: warning: " + dir.file("part.svg") +
              ", the 1st <g>: transform 'skew(3)' does not parse: ignored, as SVG ignores it",
          "gluvane-render: warning: " + dir.file("part.svg") +
              ", <path id=\"p\">: path data does not parse at its end: 'M 5 5 L 50 30 L 9': drawn "
              "up to there, as SVG draws it"}},
        // The SVG element drawn, in the summary
        {{"--svg", dir.file("icon.svg")},
         {"gluvane-render: 1 frame, 16x16, 8-bit, <path id=\"tick\"> of " + dir.file("icon.svg") +
          ", "}},
    };
    for (const auto& c : cases)
        expectPathLines(c.args, c.lines);
}

// Counted as the effect counts them: 8 sweeps of arcs with huge radii
// flatten into more points than it draws, 2 do not. (Left out under
// ThreadSanitizer: millions of points, on one thread.)
TEST(Command, NamesAPathOfMorePointsThanTheEffectDraws) {
    const std::string line = "M 10 18 L 60 18";
    expectPathLines({"--path", line + kWideArcs + kWideArcs + kWideArcs + kWideArcs, "-q"},
                    {"gluvane-render: warning: frame 0 is blank: the path flattens into more "
                     "than 2000000 points at this scale, and the effect draws at most 2000000"});
    expectPathLines({"--path", line + kWideArcs, "-q"}, {});
}

// A blank frame's cause is the first stage of the render, in the order the
// effect builds them, that leaves nothing: the path, the visible range, the
// pieces and their torn ends, then what remains as far as the tape reaches
// against the frame. Scenes whose earlier causes were guessed wrong.
TEST(Command, NamesTheFirstStageOfTheRenderThatLeavesNothing) {
    const struct {
        std::vector<std::string> args;
        std::string cause;  // of frame 0
    } cases[] = {
        // An open path around the outside of the frame: its bounds meet the
        // frame, its tape does not
        {{"--size", "640x360", "--path", "M -300 -300 L 940 -300 L 940 660"},
         "the tape lies outside the 640x360 frame, which only the path's bounds meet"},
        // The visible part of a path, peeled from inside the frame, outside it
        {{"--path", "M 10 18 L 1000 18", "--set", "peel_start=50"},
         "the visible part of the tape, from Peel Start 50 % to Peel End 100 %, lies outside the "
         "64x36 frame"},
        // Wide tape, whose path lies outside but whose tape reaches in,
        // peeled away
        {{"--size", "640x360", "--path", "M -100 -300 L 740 -300", "--set", "width=1000", "--set",
          "peel_start=50", "--set", "peel_end=50"},
         "the tape is peeled away: Peel Start and Peel End are both 50 %, so no part of the path "
         "is visible"},
        // Pieces of 280 and 330 px, a visible range of 30 px between them
        {{"--size", "640x360", "--path", "M 20 180 L 300 180 L 620 100", "--set", "width=60",
          "--set", "split=2", "--set", "peel_start=40", "--set", "peel_end=45"},
         "no piece reaches into the visible range, from Peel Start 40 % to Peel End 45 %: Piece "
         "Spacing leaves a gap there"},
        // A piece whose carrier with straight ends would cover the frame,
        // cut away by its torn ends; in a region, what lies beyond it is not
        // claimed
        {{"--path", "M 4 21 L 4 14", "--set", "width=4", "--set", "split=2"},
         "the path's pieces are too short for their torn ends: they cut their whole tape away"},
        {{"--path", "M 4 21 L 4 14", "--set", "width=4", "--set", "peel_start=10", "--set",
          "peel_end=90", "--region", "0,0,5,36"},
         "the visible part of the path, from Peel Start 10 % to Peel End 90 %, is 5.6 output "
         "pixels long, too short for its torn ends: they cut away all of its tape in the region "
         "0,0,5,36"},
        // Lengths beyond a double, and within it but not their squares
        {{"--size", "640x360", "--path", "M -1e308 180 L 1e308 180"},
         "the path is too long to measure: its length in output pixels is beyond the range of a "
         "double"},
        {{"--size", "640x360", "--path", "M 0 180 L 1.7e308 180"},
         "the path is too long for the effect to measure: it takes a step of 1.7e+308 output "
         "pixels, whose square, by which the effect measures it, is beyond the range of a double"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("-q");
        expectPathLines(args, {"gluvane-render: warning: frame 0 is blank: " + c.cause});
    }

    // A path sliding out into that shape over 100 frames: while the reach
    // of its tape meets the frame, the cause is not told; once it is out,
    // it is
    expectPathLines(
        {"--size", "160x90", "--frames", "0-99", "--path", "M 25 25 L 135 25 L 135 65@0", "--path",
         "M -75 -75 L 235 -75 L 235 165@99", "--set", "width=20", "-q"},
        {"gluvane-render: warning: frame 36 is blank: the effect drew no tape, for a cause this "
         "command cannot tell",
         "gluvane-render: warning: frame 40 is blank: the tape lies outside the 160x90 frame, "
         "which only the path's bounds meet",
         "gluvane-render: warning: 3 more frames up to frame 39 are blank: the effect drew no "
         "tape, for a cause this command cannot tell",
         "gluvane-render: warning: 59 more frames up to frame 99 are blank: the tape lies outside "
         "the 160x90 frame, which only the path's bounds meet"});
}

TEST(Command, APluginNameWithoutAFolderIsAFileInTheCurrentFolder) {
    // Run in a folder of its own, where the plug-in is there or not
    cli_test::ScratchDir dir;
    std::filesystem::create_symlink(GLUVANE_PLUGIN_PATH, dir.file("Gluvane.so"));
    const struct {
        const char* plugin;
        int code;
        std::string err;
    } cases[] = {
        {"Gluvane.so", 0, ""},
        // Not the system's libm from the library path
        {"libm.so.6", 1, "gluvane-render: cannot load the plug-in: ./libm.so.6: "},
        {"./Gluvane.so", 0, ""},
        {"missing.so", 1, "gluvane-render: cannot load the plug-in: ./missing.so: "},
    };
    for (const auto& c : cases) {
        const cli_test::ChildAnswer a = cli_test::inChild(
            [&] { return chdir(dir.path().c_str()) == 0; },
            [&] {
                const RunResult r =
                    run({"--plugin", c.plugin, "--size", "64x36", "--digest", "-q"});
                return cli_test::ChildAnswer{r.code, r.err};
            });
        EXPECT_EQ(a.code, c.code) << c.plugin << ": " << a.text;
        EXPECT_EQ(a.text.substr(0, c.err.size()), c.err) << c.plugin;
    }
}

TEST(Command, PluginErrorsAreReportedByNameAndNumber) {
    host::Host host(GLUVANE_PLUGIN_PATH);
    host.faults().failAddParamAt = 5;
    host.faults().addParamError = PF_Err_OUT_OF_MEMORY;
    EXPECT_EQ(StartPlugin(host).message, "parameter set-up failed with PF_Err_OUT_OF_MEMORY (4)");
    EXPECT_EQ(pluginErrorText(PF_Err_MISSING_SUITE), "PF_Err_MISSING_SUITE (516)");

    // A frame whose commands fail names the command and its error
    host::Host rendering(GLUVANE_PLUGIN_PATH);
    ASSERT_FALSE(StartPlugin(rendering));
    const Plan p = plan({"--size", "64x36", "--digest"});
    ASSERT_FALSE(BuildProject(rendering, p.job));
    RenderedFrame first;
    ASSERT_FALSE(RenderFrame(rendering, p.job, 0, first));
    const PixelBuffer clean = copyFrame(first.view);
    RenderedFrame out;
    rendering.injectFault("checkout_param", host::failingCall(1, PF_Err_OUT_OF_MEMORY));
    EXPECT_EQ(RenderFrame(rendering, p.job, 0, out).message,
              "smart pre-render failed with PF_Err_OUT_OF_MEMORY (4)");
    rendering.injectFault("checkout_param", host::failingCall(20, PF_Err_OUT_OF_MEMORY));
    EXPECT_EQ(RenderFrame(rendering, p.job, 0, out).message,
              "smart render failed with PF_Err_OUT_OF_MEMORY (4)");
    // Cleared, the fault leaves the host serving the true values again
    rendering.injectFault("checkout_param", host::CallFault{});
    EXPECT_FALSE(RenderFrame(rendering, p.job, 0, out));
    EXPECT_EQ(out.view.width, 64);
    EXPECT_EQ(copyFrame(out.view).bytes, clean.bytes);
    EXPECT_EQ(pluginErrorText(77), "unknown error (77)");
}

TEST(Command, ProjectHoldsPathsMaterialAndKeyedValues) {
    host::Host host(GLUVANE_PLUGIN_PATH);
    ASSERT_FALSE(StartPlugin(host));
    Plan p = plan({"--size", "200x100", "--frames", "0-2", "--path", "M0 0 L100 50@0", "--path",
                   "M0 0 L100 70@2", "--material", "duct", "--digest"});
    addParamKeys(
        p.job, host.params(),
        {"width=10@0", "width=20@2", "Corner Folds=1@0", "corner_fold_count=4@2", "split=Off@0",
         "split=At Path Points@2", "tape color=0,0,0@0", "tape color=255,255,255@2"});
    ASSERT_FALSE(BuildProject(host, p.job));

    // The shape layer: one path with its two keys, relative to the layer's
    // centre; the host moves the vertices between them
    const host::Project& project = host.project();
    ASSERT_TRUE(project.effectLayer);
    ASSERT_EQ(project.effectComposition->layers.size(), 1u);
    const host::Stream& contents = *project.effectLayer->root.children.at(1);
    const host::Stream& path = *contents.children.at(1)->children.at(1);
    EXPECT_EQ(path.matchName, "ADBE Vector Shape");
    ASSERT_EQ(path.outline.keys.size(), 2u);
    EXPECT_EQ(path.outline.keys[1].time, 2);
    const host::Outline middle = host::outlineAt(path.outline, 1);
    ASSERT_EQ(middle.vertices.size(), 2u);
    EXPECT_DOUBLE_EQ(middle.vertices[0].x, -100);
    EXPECT_DOUBLE_EQ(middle.vertices[1].y, 60 - 50);

    // The material went through the popup; the host's keys give each time
    // its value: float sliders and colours interpolated, the rest held
    const auto& params = host.params();
    EXPECT_EQ(params[gluvane::PARAM_MATERIAL].u.pd.value, 3);
    auto at = [&](int index, A_long time) { return host.paramValueAt(index, time); };
    const struct {
        int frame;
        double width;
        int folds;
        int split;
        int grey;
    } frames[] = {{0, 10, 1, 1, 0}, {1, 15, 1, 1, 128}, {2, 20, 4, 2, 255}};
    for (const auto& f : frames) {
        EXPECT_DOUBLE_EQ(at(gluvane::PARAM_WIDTH, f.frame).u.fs_d.value, f.width) << f.frame;
        EXPECT_EQ(at(gluvane::PARAM_CORNER_FOLD_COUNT, f.frame).u.sd.value, f.folds) << f.frame;
        EXPECT_EQ(at(gluvane::PARAM_SPLIT, f.frame).u.pd.value, f.split) << f.frame;
        EXPECT_EQ(at(gluvane::PARAM_TAPE_COLOR, f.frame).u.cd.value.green, f.grey) << f.frame;
    }
    // A preset value no key overrides stays the preset's
    EXPECT_DOUBLE_EQ(at(gluvane::PARAM_CARRIER_ROUGHNESS, 1).u.fs_d.value,
                     params[gluvane::PARAM_CARRIER_ROUGHNESS].u.fs_d.value);
    // Values read so are no checkouts of the plug-in's
    EXPECT_TRUE(host.paramCheckouts().empty());
    EXPECT_FALSE(host.lastParamCheckout(gluvane::PARAM_WIDTH));
}

}  // namespace
