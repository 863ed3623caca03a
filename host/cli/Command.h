#pragma once

// gluvane-render's command line: the options, the job they describe, and
// the whole run (checks, the plug-in, the frames, the files).

#include "host/cli/RenderJob.h"
#include "host/cli/System.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace host::cli {

// A command line that asks for something this command cannot do; the
// message names the bad value.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A job this machine cannot hold in memory; the message says what it needs.
struct ResourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The memory this process can still take (System.h's availableMemory), or
// a stand-in for it.
using MemoryProbe = std::function<std::optional<std::uint64_t>()>;

// Memory a run keeps free beside the worlds it counts: the plug-in's own
// data, the render threads' stacks, the file writers' rows.
constexpr std::uint64_t kMemoryHeadroom = std::uint64_t(128) << 20;

// The options as given.
struct Options {
    std::vector<std::string> paths;  // DATA or DATA@FRAME
    std::string svg;
    std::string size;  // empty: the SVG file's size, else 1920x1080
    std::string fps = "25";
    std::string frames = "0";
    std::string material;
    std::vector<std::string> sets;  // NAME=VALUE or NAME=VALUE@FRAME
    bool listParams = false;
    std::string depth;
    std::string scale = "1/1";
    std::string region;
    std::string threads;
    std::string artwork;
    std::string output;
    std::string exrValues = "linear";
    bool digest = false;
    bool quiet = false;
    std::string plugin;
};

// What the run will do, checked as far as it can be without the plug-in.
struct Plan {
    RenderJob job;
    std::string output;                       // the file name pattern; empty with --digest alone
    ExrValues exrValues = ExrValues::Linear;  // of the output and artwork EXR files
    // Warnings about the job, printed before the render (with --quiet too).
    std::vector<std::string> notes;
    std::vector<std::string> warnings;  // shown even with -q
    std::string pathName;               // the SVG element drawn and its file, or empty
};

// Parses the arguments (without the program name). Throws UsageError; a
// request for help returns with `help` set to the text.
[[nodiscard]] Options parseOptions(const std::vector<std::string>& args, std::string* help);

// Checks the options and builds the job (paths, size, rate, frames, scale,
// region, depth, threads, material, artwork) and checks that the outputs
// can be written. Throws UsageError, and ResourceError for an artwork layer
// whose world `memory` cannot hold.
[[nodiscard]] Plan planJob(const Options& options, const MemoryProbe& memory = availableMemory);

// Adds the --set keys, by the parameters the plug-in declared; a material
// is picked for the whole render, as --material picks it. Throws
// UsageError.
void addParamKeys(RenderJob& job, const std::deque<PF_ParamDef>& defs,
                  const std::vector<std::string>& sets);

// The plug-in file beside the running program.
[[nodiscard]] std::string defaultPluginPath();

// The whole command. Returns the exit code: 0 done, 1 the plug-in, the
// render or a file failed, a digest could not be written to `out` (standard
// output), or memory ran out or would (the frame's worlds are weighed
// against `memory` before the first frame), 2 bad input.
// `terminal` tells whether `err` is a terminal that shows the progress line.
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               bool terminal, const MemoryProbe& memory = availableMemory);

}  // namespace host::cli
