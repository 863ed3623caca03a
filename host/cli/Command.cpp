/*
 * Turns a command line into a render and runs it. parseOptions reads the arguments into Options as
 * raw text, planJob checks and converts that text into a Plan (the RenderJob plus notes, warnings,
 * output name and path name), and addParamKeys adds the --set keys once the started plug-in has
 * given its parameter definitions. runSteps drives the run in order: parse, plan, start the
 * plug-in, list parameters or build the project, check memory, then render each frame, reporting
 * blank frames and far paths through BlankFrames and writing files, digests and progress.
 * runCommand wraps it so running out of memory ends in one line naming the step kept in RunState.
 * Exit codes are 2 for usage errors, 1 for other failures and 0 for success.
 */
#include "host/cli/Command.h"

#include "host/cli/BlankFrames.h"
#include "host/cli/System.h"
#include "host/cli/Text.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <ostream>
#include <utility>

#ifndef GLUVANE_PLUGIN_FILE_NAME
// The plug-in file name used when the build gives none; defaultPluginPath joins it to the
// program's folder.
#define GLUVANE_PLUGIN_FILE_NAME "Gluvane.so"
#endif

namespace host::cli {

namespace {

constexpr char kProgram[] = "gluvane-render";
// Upper bound of each side for --size and for the size an --svg file asks for.
constexpr int kMaxSide = 30000;
// Upper bound of any frame number, for --frames and for the @FRAME of --path and --set keys; it
// keeps frames within int.
constexpr long kMaxFrame = 10000000;

// Plain values ---------------------------------------------------------------

bool allDigits(const std::string& s) {
    // An empty string is not all digits, and only ASCII 0-9 count, so signs, blanks, points and
    // exponents are all refused here.
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number of at most 9 digits, blanks around it ignored, or -1.
long wholeNumber(const std::string& text) {
    // Blanks are trimmed first, so " 25 " reads as 25, while "2 5" fails allDigits.
    const std::string s = trimmed(text);
    // Nine digits stay below 2147483647, so std::stol cannot overflow even where long is 32 bits;
    // -1 for any refusal works because every caller's minimum is 0 or 1.
    if (!allDigits(s) || s.size() > 9)
        return -1;
    return std::stol(s);
}

// Text after the last '@' when it is a frame number; `data` keeps the rest.
bool splitFrame(const std::string& text, std::string& data, int& frame) {
    // The last '@' is taken, so an earlier '@' stays in the data: "M0 0L10 0@12" gives data "M0
    // 0L10 0" and frame 12.
    const std::size_t at = text.rfind('@');
    // Without an '@', `data` and `frame` are left as the caller set them, which is why callers
    // preset them and may ignore the result.
    if (at == std::string::npos)
        return false;
    const long f = wholeNumber(text.substr(at + 1));
    // Once an '@' is there, the text after it must be a frame; it is never taken back as part of
    // the data.
    if (f < 0 || f > kMaxFrame)
        throw UsageError("bad frame in '" + text + "': a frame is a whole number in 0.." +
                         std::to_string(kMaxFrame));
    data = text.substr(0, at);
    frame = static_cast<int>(f);
    return true;
}

void parseSize(const std::string& text, RenderJob& job) {
    // The first 'x' or 'X' splits the sides: "1920x1080" gives 1920 and 1080, while "x100" gives
    // an empty width (-1), and text with no 'x' sets both to -1, so it is refused.
    const std::size_t x = text.find_first_of("xX");
    const long w = x == std::string::npos ? -1 : wholeNumber(text.substr(0, x));
    const long h = x == std::string::npos ? -1 : wholeNumber(text.substr(x + 1));
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        throw UsageError("bad --size '" + text + "': give WxH, each 1.." +
                         std::to_string(kMaxSide));
    job.width = static_cast<int>(w);
    job.height = static_cast<int>(h);
}

Rational reduced(long num, long den) {
    // Callers pass num and den of at least 1, so the gcd is at least 1 and never divides by zero;
    // 50/2 becomes 25/1.
    const long g = std::gcd(num, den);
    return {num / g, den / g};
}

// "25", "29.97" or "30000/1001"
void parseFps(const std::string& text, RenderJob& job) {
    // Split on '/' for the ratio form; a single part means the decimal or whole forms below.
    const std::vector<std::string> ratio = splitTrimmed(text, '/');
    // A decimal point is no list separator: no blanks beside it
    const std::string plain = trimmed(text);
    const std::size_t point = plain.find('.');
    const std::string whole = plain.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : plain.substr(point + 1);
    long num = -1, den = 1;
    if (ratio.size() == 2) {
        num = wholeNumber(ratio[0]);
        den = wholeNumber(ratio[1]);
    } else if (point != std::string::npos && allDigits(whole) && allDigits(fraction) &&
               fraction.size() <= 3) {
        // The count of fraction digits picks the denominator: "29.97" gives whole "29", fraction
        // "97", den 100 and num 2997. "25." and ".5" fail allDigits on an empty part and keep num
        // at -1.
        den = fraction.size() == 1 ? 10 : fraction.size() == 2 ? 100 : 1000;
        num = wholeNumber(whole + fraction);
    } else if (point == std::string::npos) {
        // Reached only without a point; text like "1/2/3" lands here and fails as a whole number.
        num = wholeNumber(plain);
    }
    // A denominator above 1001 is refused while 30000/1001 passes; num > 1000 * den means a rate
    // above 1000 frames per second, and num < 1 refuses a zero rate.
    if (num < 1 || den < 1 || den > 1001 || num > 1000 * den)
        throw UsageError("bad --fps '" + text +
                         "': give a rate above 0 and up to 1000, as 25, 29.97 or 30000/1001");
    job.fps = reduced(num, den);
}

void parseFrames(const std::string& text, RenderJob& job) {
    // With no dash, A and B are the same frame; "-3" leaves A empty, which reads as -1 and is
    // refused.
    const std::size_t dash = text.find('-');
    const long a = wholeNumber(dash == std::string::npos ? text : text.substr(0, dash));
    const long b = dash == std::string::npos ? a : wholeNumber(text.substr(dash + 1));
    if (a < 0 || b < a || b > kMaxFrame)
        throw UsageError("bad --frames '" + text +
                         "': give N or A-B with 0 <= A <= B <= " + std::to_string(kMaxFrame));
    job.firstFrame = static_cast<int>(a);
    job.lastFrame = static_cast<int>(b);
    // Composition times are 32-bit counts of 1 / fps.num seconds.
    if ((job.lastFrame + 1L) * job.fps.den > INT_MAX)
        throw UsageError("bad --frames '" + text + "': too far out at this frame rate");
}

void parseScale(const std::string& text, RenderJob& job) {
    const std::vector<std::string> parts = splitTrimmed(text, '/');
    const long n = wholeNumber(parts[0]);
    // One part means N/1; more than two parts set d to -1.
    const long d = parts.size() == 1 ? 1 : parts.size() == 2 ? wholeNumber(parts[1]) : -1;
    // N may not exceed D, so the scale only ever shrinks: "2/4" passes and is reduced to 1/2.
    if (n < 1 || d < 1 || n > d || d > 1000)
        throw UsageError("bad --scale '" + text + "': give N/D with 1 <= N <= D <= 1000");
    job.scale = reduced(n, d);
}

void parseRegion(const std::string& text, RenderJob& job) {
    const std::vector<std::string> parts = splitTrimmed(text, ',');
    // The -1 defaults make any count of parts other than four fail the check below.
    long v[4] = {-1, -1, -1, -1};
    if (parts.size() == 4)
        for (int i = 0; i < 4; ++i)
            v[i] = wholeNumber(parts[std::size_t(i)]);
    // The region is checked against the scaled output size, so parseScale must run first, as
    // planJob does.
    const int w = scaledSize(job.width, job.scale);
    const int h = scaledSize(job.height, job.scale);
    if (v[0] < 0 || v[1] < 0 || v[2] < 1 || v[3] < 1)
        throw UsageError("bad --region '" + text + "': give X,Y,W,H in output pixels");
    // Each value has at most nine digits, so these long sums cannot overflow.
    if (v[0] + v[2] > w || v[1] + v[3] > h)
        throw UsageError("bad --region '" + text + "': it reaches outside the " +
                         std::to_string(w) + "x" + std::to_string(h) + " output frame");
    job.region = Region{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
}

void parseThreads(const std::string& text, RenderJob& job) {
    const long n = wholeNumber(text);
    if (n < 1 || n > 1024)
        throw UsageError("bad --threads '" + text + "': give 1..1024");
    job.threads = static_cast<unsigned>(n);
}

// The value of one of a few words, in any case; none when the text is none
// of them.
template <typename Value>
std::optional<Value> choiceOf(const std::string& text, const std::map<std::string, Value>& words) {
    // Each character is lowered through unsigned char, since std::tolower on a negative char is
    // undefined; "PAPER" and " Duct " both match.
    std::string key = trimmed(text);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto it = words.find(key);
    return it == words.end() ? std::nullopt : std::optional<Value>(it->second);
}

void parseMaterial(const std::string& text, RenderJob& job) {
    // The material numbers are 1 to 3; addParamKeys treats a job.material of 0 as no material
    // picked yet.
    const auto material = choiceOf<int>(text, {{"paper", 1}, {"plastic", 2}, {"duct", 3}});
    if (!material)
        throw UsageError("bad --material '" + text + "': give paper, plastic or duct");
    job.material = *material;
}

void parseExrValues(const std::string& text, Plan& plan) {
    const auto values =
        choiceOf<ExrValues>(text, {{"linear", ExrValues::Linear}, {"host", ExrValues::Host}});
    if (!values)
        throw UsageError("bad --exr-values '" + text + "': give linear or host");
    plan.exrValues = *values;
}

// The refusal of a second key at a frame, of a path or a parameter.
std::string twoKeys(const std::string& what, int frame) {
    return "two " + what + " for frame " + std::to_string(frame) + ": give each frame one";
}

// Paths --------------------------------------------------------------------

PathData parsePath(const std::string& data, const Affine2& toLayer = Affine2{},
                   const std::string& where = "", PathErrors errors = PathErrors::Refuse) {
    // The parser reports bad data as std::invalid_argument; it becomes a usage error, prefixed
    // with `where` when one is given.
    try {
        return parsePathData(data, toLayer, errors);
    } catch (const std::invalid_argument& e) {
        throw UsageError(where.empty() ? e.what() : where + ": " + e.what());
    }
}

// The shape layer's path from the path data keys: of each, the subpath
// that the effect draws.
void setPaths(const std::map<int, PathData>& keys, Plan& plan) {
    // Each call adds one new path to the job; `keys` is a std::map, so its keys come in rising
    // frame order.
    std::vector<PathKey>& path = plan.job.paths.emplace_back();
    // `previous` points into `keys`, whose elements stay in place while the loop reads them.
    const PathData* previous = nullptr;
    int previousFrame = 0;
    bool holdTold = false;
    for (const auto& [frame, data] : keys) {
        path.push_back({frame, data.path});
        if (data.subpaths > 1)
            plan.notes.push_back(
                "the path" + (keys.size() > 1 ? " at frame " + std::to_string(frame) : "") +
                " has " + std::to_string(data.subpaths) +
                " subpaths; the effect draws one, the first with a segment: subpath " +
                std::to_string(data.drawn + 1));
        // Only the first adjacent pair of keys with differing vertex counts is warned of, once per
        // path.
        if (previous && !holdTold && previous->path.vertices.size() != data.path.vertices.size()) {
            plan.warnings.push_back(
                "the path's keys at frames " + std::to_string(previousFrame) + " and " +
                std::to_string(frame) + " have " + std::to_string(previous->path.vertices.size()) +
                " and " + std::to_string(data.path.vertices.size()) +
                " vertices: the path cannot move between keys of different vertex counts, "
                "so it holds each such key until the next");
            holdTold = true;
        }
        previous = &data;
        previousFrame = frame;
    }
}

// The --svg file, read before the layer size is known: without --size the
// file gives it.
void planSvg(const Options& o, Plan& plan, std::map<int, PathData>& keys) {
    RenderJob& job = plan.job;
    SvgPath svg;
    try {
        // The third field says whether --size was given; planJob parses --size before this, so
        // job.width and job.height already hold it then.
        svg = readSvgPath(o.svg, LayerSize{job.width, job.height, !o.size.empty()});
    } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
    }
    if (svg.width < 1 || svg.height < 1 || svg.width > kMaxSide || svg.height > kMaxSide)
        throw UsageError("SVG file " + o.svg + " asks for a " + std::to_string(svg.width) + "x" +
                         std::to_string(svg.height) + " layer: give --size WxH, each 1.." +
                         std::to_string(kMaxSide));
    job.width = svg.width;
    job.height = svg.height;
    // An SVG path is read with DrawUpTo, where --path data uses the default Refuse; its warning,
    // if any, is passed on with the element's location.
    keys[0] = parsePath(svg.data, svg.toLayer, svg.where, PathErrors::DrawUpTo);
    plan.pathName = svg.element + " of " + svg.file;
    plan.warnings.insert(plan.warnings.end(), svg.warnings.begin(), svg.warnings.end());
    if (!keys[0].warning.empty())
        plan.warnings.push_back(svg.where + ": " + keys[0].warning);
}

void planPaths(const Options& o, Plan& plan) {
    std::map<int, PathData> keys;
    // The parser lets --svg and --path not both be given, so keys come from one source; the sample
    // path fills the layer's size only when neither is given.
    if (!o.svg.empty()) {
        planSvg(o, plan, keys);
    } else if (o.paths.empty()) {
        PathData sample;
        sample.path = samplePath(plan.job.width, plan.job.height);
        sample.subpaths = 1;
        keys[0] = sample;
    }
    for (const std::string& text : o.paths) {
        std::string data = text;
        int frame = 0;
        // Preset data and frame 0 stand when the value has no '@'.
        splitFrame(text, data, frame);
        // A --path without '@' is a key at frame 0, so two such values are refused as two keys for
        // frame 0.
        if (keys.count(frame))
            throw UsageError(twoKeys("--path values", frame));
        keys[frame] = parsePath(data);
    }
    setPaths(keys, plan);
}

// Outputs ------------------------------------------------------------------

void planOutput(const Options& o, Plan& plan) {
    RenderJob& job = plan.job;
    // --list-params never reaches here: runSteps skips planJob for it.
    if (o.output.empty() && !o.digest)
        throw UsageError("nothing to do: give -o FILE, --digest or --list-params");
    if (!o.output.empty())
        requireImageFiles();
    if (!o.output.empty() && !isPngName(o.output) && !isExrName(o.output))
        throw UsageError("bad output name '" + o.output + "': it must end in .png or .exr");
    // A range of frames needs a '#' in the name, or every frame would write the same file.
    if (!o.output.empty() && job.firstFrame != job.lastFrame && !hasFrameNumber(o.output))
        throw UsageError("output name '" + o.output +
                         "' has no '#' for the frame number, and --frames is a range");
    plan.output = o.output;

    // Depth: 8 for PNG, 32 for EXR unless asked
    const auto depth = choiceOf<Depth>(
        o.depth, {{"8", Depth::Bits8}, {"16", Depth::Bits16}, {"32", Depth::Float32}});
    // The depth is settled even without an output file; the output's extension picks the default.
    if (o.depth.empty())
        job.depth = isExrName(o.output) ? Depth::Float32 : Depth::Bits8;
    else if (depth)
        job.depth = *depth;
    else
        throw UsageError("bad --depth '" + o.depth + "': give 8, 16 or 32");

    // A --digest run without -o checks no files.
    if (plan.output.empty())
        return;
    // Every file of the range, before the first frame
    try {
        // Every file of the range is checked before the first frame renders, so a bad name fails
        // up front rather than midway through.
        checkFrameFiles(plan.output, job.firstFrame, job.lastFrame);
    } catch (const std::runtime_error& e) {
        throw UsageError(e.what());
    }
}

// Memory -------------------------------------------------------------------

// How a size in a message is rounded to its last digit.
enum class Rounding {
    Nearest,
    Up,
    Down
};

// A size in kB, MB or GB to a tenth: the bytes it shows, and its text.
std::pair<double, std::string> shownSize(std::uint64_t bytes,
                                         Rounding rounding = Rounding::Nearest) {
    // The unit follows the size: 1234567890 bytes gives unit 1e9 and 12.35 tenths, shown as "1.2
    // GB"; anything under a million bytes is shown in kB.
    const double unit = bytes >= 1000000000 ? 1e9 : bytes >= 1000000 ? 1e6 : 1e3;
    const double tenths = double(bytes) / unit * 10;
    const double shown = (rounding == Rounding::Up     ? std::ceil(tenths)
                          : rounding == Rounding::Down ? std::floor(tenths)
                                                       : std::round(tenths)) /
                         10;
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f %s", shown,
                  unit == 1e9   ? "GB"
                  : unit == 1e6 ? "MB"
                                : "kB");
    // The first value is the size as shown, in bytes, so requireMemory can compare what two
    // messages would print.
    return {shown * unit, text};
}

std::string sizeText(std::uint64_t bytes) {
    return shownSize(bytes).second;
}

// Refuses `bytes` for `what` when the machine has less, with the headroom,
// than they need. The need, headroom included, shows above the memory
// available: rounded up and down where the nearest tenths would not.
void requireMemory(std::uint64_t bytes, const std::string& what, const std::string& remedy,
                   const MemoryProbe& memory) {
    // With no probe, or a probe that cannot tell, nothing is refused.
    const std::optional<std::uint64_t> available = memory ? memory() : std::nullopt;
    if (!available || bytes + kMemoryHeadroom <= *available)
        return;
    auto need = shownSize(bytes + kMemoryHeadroom), have = shownSize(*available);
    // When the nearest tenths would show a need no larger than what is available, the need is
    // rounded up and the available memory down: a need of 1000000000 bytes and 999999999 available
    // both round to 1.0 GB and 1000.0 MB, so they are shown as 1.0 GB and 999.9 MB.
    if (!(need.first > have.first)) {
        need = shownSize(bytes + kMemoryHeadroom, Rounding::Up);
        have = shownSize(*available, Rounding::Down);
    }
    throw ResourceError(what + " needs " + need.second + ": " + sizeText(bytes) +
                        " for itself and " + sizeText(kMemoryHeadroom) +
                        " kept free for the rest of the run; this machine has " + have.second +
                        " available" + remedy);
}

// Progress -----------------------------------------------------------------

void progressLine(std::ostream& err, int frame, int done, int total, double seconds) {
    // `done` is at least 1, as this is called after each rendered frame; the time left is the
    // average time per frame times the frames still to do.
    const double perFrame = seconds / done;
    char line[160];
    // '\r' redraws the same terminal line, and the trailing blanks wipe what a longer earlier line
    // left behind.
    std::snprintf(line, sizeof(line), "\rframe %d  %3d%%  %.2f s/frame  %.0f s left   ", frame,
                  done * 100 / total, perFrame, perFrame * (total - done));
    err << line << std::flush;
}

// Text for one line of the terminal: control characters escaped.
std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above pass unchanged, so UTF-8 text survives; control characters and
        // DEL become "\x0a" and the like, keeping each message on one line.
        if (u >= 0x20 && u != 0x7f) {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", u);
            out += escaped;
        }
    }
    return out;
}

const char* depthText(Depth d) {
    return d == Depth::Bits8 ? "8-bit" : d == Depth::Bits16 ? "16-bit" : "32-bit float";
}

// The help's layout: every option's names and value in a column of their
// own, its description beside them; what an option excludes is said in its
// description.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_option_opts(const CLI::Option* option) const override {
        const std::string opts = CLI::Formatter::make_option_opts(option);
        // Cuts the "Excludes:" list that the base formatter appends to the names; make_option_desc
        // says it in words instead.
        return opts.substr(0, opts.find(" " + get_label("Excludes") + ":"));
    }

    std::string make_option_desc(const CLI::Option* option) const override {
        std::string excluded;
        for (const CLI::Option* other : option->get_excludes())
            excluded += (excluded.empty() ? "" : ", ") + other->get_name();
        const std::string desc = CLI::Formatter::make_option_desc(option);
        // An option that excludes --path gets "(not with --path)" after its description.
        return excluded.empty() ? desc : desc + " (not with " + excluded + ")";
    }

    std::string make_option(const CLI::Option* option, bool positional) const override {
        std::string left = "  " + make_option_name(option, positional) + make_option_opts(option);
        const std::size_t column = get_column_width();
        // Names too wide for the column end their line, and the description then starts at the
        // column on the next one.
        if (left.size() + 2 > column)
            left += "\n";
        // After a line break the condition still holds, since the text only grew, so `column`
        // blanks follow the break; otherwise the names are padded out to the column.
        left.resize(left.size() + 2 > column ? left.size() + column : column, ' ');
        return left + make_option_desc(option) + "\n";
    }
};

// Whether an option is a flag, which takes no value.
bool isFlag(const CLI::Option* option) {
    // A flag is an option that takes at most zero values.
    return option && option->get_expected_max() == 0;
}

// The refusal of a value given to a flag, named as written.
std::string flagValueText(const std::string& given, const std::string& flag) {
    return "bad option '" + given + "': " + flag + " takes no value";
}

// The message for arguments the parser did not expect: a short flag with
// more behind it ("-q=yes", "-qx") as written, else the parser's own.
std::string unexpectedText(const CLI::App& app, const std::vector<std::string>& args,
                           const std::string& message) {
    // Only the original arguments show "-qx" as written; "-ox" is not matched, since -o takes a
    // value.
    for (const std::string& a : args)
        if (a.size() > 2 && a[0] == '-' && a[1] != '-' &&
            isFlag(app.get_option_no_throw(a.substr(0, 2))))
            return flagValueText(a, a.substr(0, 2));
    return message;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args, std::string* help) {
    Options o;
    CLI::App app{"Renders Gluvane tape along a path through the stand-in host.", kProgram};
    app.formatter(std::make_shared<HelpFormatter>());
    app.add_option("--path", o.paths,
                   "SVG path data in layer pixels (origin top left, y down); DATA@FRAME gives "
                   "a key at that frame; may repeat. The effect draws one subpath: the first "
                   "that has a segment (a note names it when there are several)")
        ->allow_extra_args(false);
    app.add_option("--svg", o.svg,
                   "SVG file (or .svgz) whose first rendered <path> or basic shape is the path, "
                   "placed as SVG renders it (transforms, <use>, viewBox); FILE#ID takes the "
                   "one with that id")
        ->excludes("--path");
    app.add_option("--size", o.size,
                   "layer size WxH (the --svg file's width and height or viewBox, else "
                   "1920x1080)");
    app.add_option("--fps", o.fps, "frame rate: 25, 29.97 or 30000/1001 (25)");
    app.add_option("--frames", o.frames, "frame N or range A-B (0)");
    app.add_option("--material", o.material,
                   "paper, plastic or duct, picked before any --set keys apply");
    app.add_option("--set", o.sets,
                   "NAME=VALUE or NAME=VALUE@FRAME: a parameter by identifier (width, "
                   "carrier_roughness) or unique display name; may repeat. material=N picks the "
                   "material for the whole render, as --material does")
        ->allow_extra_args(false);
    app.add_flag("--list-params", o.listParams, "list every parameter and stop");
    app.add_option("--depth", o.depth,
                   "the render's bits per channel: 8, 16 or 32 (float); 8 for PNG and 32 for EXR "
                   "unless given. A PNG file holds 8 bits per channel from an 8-bit render and 16 "
                   "from a 16- or 32-bit one; an EXR file holds 32-bit float from any depth");
    app.add_option("--scale", o.scale, "the host's downsample N/D, e.g. 1/2 (1/1)");
    app.add_option("--region", o.region,
                   "render only X,Y,W,H of the output frame, in output pixels (after --scale)");
    app.add_option("--threads", o.threads, "render threads (every core)");
    app.add_option("--artwork", o.artwork, "PNG or EXR file for the artwork layer");
    app.add_option("-o,--output", o.output,
                   "output .png or .exr; each run of '#' in the file name becomes the frame "
                   "number, zero-padded to the run's length");
    app.add_option("--exr-values", o.exrValues,
                   "what EXR files hold, written and read as artwork: linear (linear light, "
                   "Rec. 709 primaries, as compositors read EXR) or host (the host's own "
                   "sRGB-encoded values) (linear)");
    app.add_flag("--digest", o.digest, "print each frame's number and pixel digest");
    app.add_flag("-q,--quiet", o.quiet,
                 "print only warnings and errors (no progress line, no summary)");
    app.add_option("--plugin", o.plugin,
                   "the plug-in file; a name without a folder is a file in the current folder "
                   "(the one beside this program)");

    // "--name=" gives the option an empty value, as "--name ''" does (the
    // parser would take the next argument as its value); a flag takes none
    std::vector<std::string> reversed;
    // The vector is built back to front, as this overload of CLI::App::parse takes its arguments.
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
        // Only arguments longer than three characters ending in '=' are looked up, by the name
        // before the '='; unknown names pass through as written.
        const CLI::Option* option = it->size() > 3 && it->back() == '='
                                        ? app.get_option_no_throw(it->substr(0, it->size() - 1))
                                        : nullptr;
        if (isFlag(option))
            throw UsageError(flagValueText(*it, option->get_name()));
        // "--size=" becomes "--size" then "" in forward order, so the option gets an empty value,
        // which the check below refuses, instead of taking the next argument.
        if (option && option->get_type_size_min() > 0)
            reversed.insert(reversed.end(), {"", it->substr(0, it->size() - 1)});
        else
            reversed.push_back(*it);
    }
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        if (help)
            *help = app.help();
        return o;
    } catch (const CLI::ExtrasError& e) {
        throw UsageError(unexpectedText(app, args, e.what()));
    } catch (const CLI::ParseError& e) {
        throw UsageError(e.what());
    }
    // An empty value is refused, whatever the option; it never stands for
    // one not given
    for (const CLI::Option* option : app.get_options())
        if (option->get_type_size_min() > 0)
            for (const std::string& value : option->results())
                if (value.empty())
                    throw UsageError("empty value for " + option->get_name() +
                                     ": give a value or leave the option out");
    return o;
}

// The order of the steps matters: --size before the paths (the SVG and the sample path read it),
// --fps before --frames, and --scale before --region.
Plan planJob(const Options& o, const MemoryProbe& memory) {
    Plan plan;
    RenderJob& job = plan.job;
    if (!o.size.empty())
        parseSize(o.size, job);
    planPaths(o, plan);
    parseFps(o.fps, job);
    parseFrames(o.frames, job);
    parseScale(o.scale, job);
    if (!o.region.empty())
        parseRegion(o.region, job);
    if (!o.threads.empty())
        parseThreads(o.threads, job);
    if (!o.material.empty())
        parseMaterial(o.material, job);
    parseExrValues(o.exrValues, plan);
    if (!o.artwork.empty()) {
        // Lets readArtwork have its byte counts checked with requireMemory, which throws a
        // ResourceError when the machine lacks them.
        const auto reserve = [&](std::uint64_t bytes) {
            requireMemory(bytes, "the artwork layer " + o.artwork + " as a float world", "",
                          memory);
        };
        try {
            job.artwork = readArtwork(o.artwork, plan.exrValues, reserve);
        } catch (const UsageError&) {
            throw;
        } catch (const ResourceError&) {
            throw;
        } catch (const std::runtime_error& e) {
            const std::string why = unreadableReason(o.artwork);
            throw UsageError("bad --artwork: " +
                             (why.empty() ? e.what() : "cannot read " + o.artwork + ": " + why));
        }
        // artworkName keeps only the file name, after the last path separator.
        const std::size_t slash = o.artwork.find_last_of(kPathSeparators);
        job.artworkName = slash == std::string::npos ? o.artwork : o.artwork.substr(slash + 1);
    }
    planOutput(o, plan);
    return plan;
}

void addParamKeys(RenderJob& job, const std::deque<PF_ParamDef>& defs,
                  const std::vector<std::string>& sets) {
    for (const std::string& text : sets) {
        // The first '=' splits name from value, so a value may contain '='; an empty name is
        // refused.
        const std::size_t eq = text.find('=');
        if (eq == std::string::npos || eq == 0)
            throw UsageError("bad --set '" + text + "': give NAME=VALUE or NAME=VALUE@FRAME");
        std::string value = text.substr(eq + 1);
        int frame = 0;
        // Only the value part is searched for '@': "width=5@10" gives value "5" at frame 10, and a
        // name is never cut.
        splitFrame(text.substr(eq + 1), value, frame);
        try {
            // Unknown names from findParam and bad values from parseParamValue arrive as
            // std::invalid_argument and become usage errors below.
            const int index = findParam(defs, trimmed(text.substr(0, eq)));
            const ParamValue v = parseParamValue(defs[std::size_t(index)], index, value);
            // The effect applies a material's presets when it is picked in
            // the popup, never from a key: a material set so is picked as
            // --material picks it, once for the whole render
            if (index == paramIndexOf("PARAM_MATERIAL")) {
                const int material = static_cast<int>(v.number);
                // job.material already holds --material when this runs, so a material picked by
                // --set that differs from it, or from an earlier --set, is refused; the same
                // material again passes.
                if (job.material != 0 && job.material != material)
                    throw UsageError("bad --set '" + text +
                                     "': the material is picked once for the whole render, as "
                                     "--material picks it (its presets apply when it is picked, "
                                     "not at a frame)");
                job.material = material;
                // No key is kept for the material: it is picked once for the whole render.
                continue;
            }
            std::vector<ParamKey>& keys = job.params[index];
            // Keys stay sorted by frame: the new key goes before the first key at or after its
            // frame, so keys at 0 and 20 take a new one at 10 between them, and an equal frame is
            // refused.
            auto it = std::find_if(keys.begin(), keys.end(),
                                   [&](const ParamKey& k) { return k.frame >= frame; });
            if (it != keys.end() && it->frame == frame)
                throw UsageError(twoKeys("--set values of " + shortIdentifier(index), frame));
            keys.insert(it, {frame, v});
        } catch (const std::invalid_argument& e) {
            throw UsageError(e.what());
        }
    }
}

std::string defaultPluginPath() {
    return programFolder() + "/" + GLUVANE_PLUGIN_FILE_NAME;
}

namespace {

// Where a run is, for the line that ends it when memory runs out.
struct RunState {
    // The text reported if memory runs out before any later step is set.
    std::string step = "reading the options and files";
    bool midLine = false;  // the progress line shows, without its line end
};

int runSteps(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             bool terminal, const MemoryProbe& memory, RunState& state) {
    // Ends a showing progress line first, so the message starts on its own line; returns `code` as
    // the run's exit code.
    auto fail = [&](const std::string& message, int code) {
        if (std::exchange(state.midLine, false))
            err << "\n";
        err << kProgram << ": " << printable(message) << "\n";
        return code;
    };
    auto warn = [&](const std::string& message) {
        if (std::exchange(state.midLine, false))
            err << "\n";
        err << kProgram << ": warning: " << printable(message) << "\n";
    };
    // What goes to standard output and cannot be written there is lost: an
    // error (1), with the system's reason where it gave one (errno is
    // cleared before the writing starts)
    auto delivered = [&](std::ostream& stream, const std::string& what) {
        if (stream << std::flush)
            return 0;
        const int error = errno;
        return fail("cannot write " + what + " to standard output" +
                        (error ? std::string(": ") + std::strerror(error) : ""),
                    1);
    };
    Options options;
    Plan plan;
    try {
        std::string help;
        options = parseOptions(args, &help);
        if (!help.empty()) {
            errno = 0;
            // Help goes to standard output and exits 0 unless it cannot be written.
            return delivered(out << help, "the help");
        }
        // --list-params skips planning, so the other options are not checked in that case.
        if (!options.listParams)
            plan = planJob(options, memory);
    } catch (const UsageError& e) {
        return fail(e.what(), 2);
    } catch (const ResourceError& e) {
        return fail(e.what(), 1);
    }

    // The plug-in, set up as the host does before a project opens
    state.step = "setting up the plug-in";
    const std::string plugin =
        options.plugin.empty() ? defaultPluginPath() : libraryPath(options.plugin);
    Host host(plugin);
    // A Failure that tests true carries the message of a failed step.
    if (const Failure f = StartPlugin(host))
        return fail(f.message, 1);
    if (options.listParams) {
        errno = 0;
        listParams(host.params(), out);
        return delivered(out, "the parameter list");
    }
    try {
        // --set keys need the plug-in's parameter definitions, known only once it has started;
        // their errors still exit with 2.
        addParamKeys(plan.job, host.params(), options.sets);
    } catch (const UsageError& e) {
        return fail(e.what(), 2);
    }
    // --quiet drops the notes but never the warnings.
    if (!options.quiet)
        for (const std::string& note : plan.notes)
            err << kProgram << ": " << printable(note) << "\n";
    for (const std::string& warning : plan.warnings)
        warn(warning);

    state.step = "building the project";
    const RenderJob& job = plan.job;
    if (const Failure f = BuildProject(host, job))
        return fail(f.message, 1);

    // Worlds this machine cannot hold are refused before any frame
    try {
        // Checked after the project is built and before any frame, so too large a world fails
        // before a long run starts.
        const Region r = outputRegion(job);
        requireMemory(frameWorldBytes(job),
                      "a " + std::to_string(r.width) + "x" + std::to_string(r.height) + " " +
                          depthText(job.depth) + " frame" +
                          (job.artwork ? " (the host's input, output and artwork worlds)"
                                       : " (the host's input and output worlds)"),
                      ": give a smaller --size or --region, a --scale, or a lower --depth", memory);
    } catch (const ResourceError& e) {
        return fail(e.what(), 1);
    }

    // The frames
    const auto start = std::chrono::steady_clock::now();
    const int total = job.lastFrame - job.firstFrame + 1;
    const bool progress = terminal && !options.quiet;
    RenderedFrame rendered;
    // Watches every render of the loop until it goes out of scope at the end of runSteps.
    BlankFrames blank(job, host);
    for (int frame = job.firstFrame; frame <= job.lastFrame; ++frame) {
        state.step = "rendering frame " + std::to_string(frame);
        if (const Failure f = RenderFrame(host, job, frame, rendered))
            return fail("frame " + std::to_string(frame) + ": " + f.message, 1);
        // A blank frame, named at the first of its cause and counted after
        bool explained = false;
        if (isBlank(rendered.view)) {
            const BlankCause cause = blank.causeOf(host, frame);
            // A frame whose cause is known is not warned of again as a far path.
            explained = cause.known;
            const std::string told = blank.add(frame, cause);
            if (!told.empty())
                warn(told);
        }
        // Else a path that doubles cannot place on the pixels, named at its
        // first frame and counted after
        const std::string far = blank.farPath(frame, explained);
        if (!far.empty())
            warn(far);
        // The file and the digest come from the output world itself
        if (!plan.output.empty()) {
            const std::string file = frameFileName(plan.output, frame);
            state.step = "writing " + file;
            try {
                writeImage(file, rendered.view, plan.exrValues);
            } catch (const std::runtime_error& e) {
                return fail(e.what(), 1);
            }
        }
        if (options.digest) {
            char line[64];
            // Each digest line is the frame number and 16 hex digits of the output world's digest.
            std::snprintf(line, sizeof(line), "%d %016llx\n", frame,
                          static_cast<unsigned long long>(digest(rendered.view)));
            // A digest that cannot be written is lost: an error
            errno = 0;
            if (const int code =
                    delivered(out << line, "the digest of frame " + std::to_string(frame)))
                return code;
        }
        if (progress) {
            progressLine(
                err, frame, frame - job.firstFrame + 1, total,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            state.midLine = true;
        }
    }
    // The counts of frames after each kind's first come after the loop, once every frame is known.
    for (const std::string& line : blank.rest())
        warn(line);
    // Closes the progress line so the summary or the shell prompt starts fresh.
    if (std::exchange(state.midLine, false))
        err << "\n";
    if (options.quiet)
        return 0;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char summary[160];
    // The size is that of the last rendered frame's view: the output region, after --scale and
    // --region.
    std::snprintf(summary, sizeof(summary), "%s: %d frame%s, %dx%d, %s, ", kProgram, total,
                  total == 1 ? "" : "s", rendered.view.width, rendered.view.height,
                  depthText(job.depth));
    char time[32];
    std::snprintf(time, sizeof(time), "%.2f s\n", seconds);
    err << summary << (plan.pathName.empty() ? "" : printable(plan.pathName) + ", ") << time;
    return 0;
}

}  // namespace

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               bool terminal, const MemoryProbe& memory) {
    RunState state;
    try {
        // `state` lives here, so the step it names survives the unwinding of runSteps.
        return runSteps(args, out, err, terminal, memory, state);
    } catch (const std::bad_alloc&) {
        // Out of memory anywhere in the command: one line, never an abort
        if (state.midLine)
            err << "\n";
        err << kProgram << ": out of memory while " << state.step << "\n";
        return 1;
    }
}

}  // namespace host::cli
