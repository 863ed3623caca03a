/*
 * Reads the small grammars of SVG attributes (numbers, number lists, lengths, font sizes, viewBox,
 * preserveAspectRatio, transform lists and path data) and writes path data for basic shapes. The
 * readers share scanners that advance an index through the text: numberEnd fixes where a number
 * ends, readNumber converts exactly that span, and skipCommaSpace passes separators. Most readers
 * write their out parameter only when the whole text reads; number lists and path data instead
 * hand over what they read and report the offset where reading stopped. PathWriter writes each
 * number in its shortest round-trip form, and viewBoxTransform maps a viewBox into a viewport.
 */
#include "host/cli/SvgSyntax.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace host::cli::svg {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Could a number start here?
bool startsNumber(char c) {
    // A sign or a dot only may start a number; numberEnd decides whether one really follows. Path
    // data uses this to tell whether another argument group follows.
    return isDigit(c) || c == '.' || c == '+' || c == '-';
}

void skipSpace(const std::string& s, std::size_t& i) {
    while (i < s.size() && isSpace(s[i]))
        ++i;
}

// comma-wsp, where it may stand: whitespace, at most one comma, whitespace.
// Answers whether a comma was passed.
bool skipCommaSpace(const std::string& s, std::size_t& i) {
    skipSpace(s, i);
    if (i < s.size() && s[i] == ',') {
        ++i;
        skipSpace(s, i);
        return true;
    }
    return false;
}

// The end of the number at s[i], or i when no number starts there. `bad`
// tells that an exponent without digits follows it (as the "e" of "1em").
std::size_t numberEnd(const std::string& s, std::size_t i, bool& bad) {
    bad = false;
    const std::size_t n = s.size();
    std::size_t j = i;
    if (j < n && (s[j] == '+' || s[j] == '-'))
        ++j;
    std::size_t digits = 0;
    while (j < n && isDigit(s[j])) {
        ++j;
        ++digits;
    }
    // A dot joins the number after digits ("5." reads as 5) or before one (".5"); a lone "." or
    // "-." starts no number and gives back i.
    if (j < n && s[j] == '.' && (digits > 0 || (j + 1 < n && isDigit(s[j + 1])))) {
        ++j;
        while (j < n && isDigit(s[j])) {
            ++j;
            ++digits;
        }
    }
    if (digits == 0)
        return i;
    // An "e" with no digits after it is left out of the number and flagged: "1em" ends after "1",
    // so a length reader goes on to its unit while path data rejects it.
    if (j < n && (s[j] == 'e' || s[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < n && (s[k] == '+' || s[k] == '-'))
            ++k;
        std::size_t exponent = 0;
        while (k < n && isDigit(s[k])) {
            ++k;
            ++exponent;
        }
        if (exponent == 0) {
            bad = true;
            return j;
        }
        j = k;
    }
    return j;
}

// Arguments of one group of a path command; -1 for a letter that is none.
int argumentCount(char c) {
    switch (c) {
        case 'M':
        case 'm':
        case 'L':
        case 'l':
        case 'T':
        case 't':
            return 2;
        case 'H':
        case 'h':
        case 'V':
        case 'v':
            return 1;
        case 'C':
        case 'c':
            return 6;
        case 'S':
        case 's':
        case 'Q':
        case 'q':
            return 4;
        case 'A':
        case 'a':
            return 7;
        case 'Z':
        case 'z':
            return 0;
        default:
            return -1;
    }
}

// word must be lower case, and at must not exceed s.size(), as the size check subtracts unsigned
// values. Letters of s compare ASCII case-insensitively, so "PX" matches "px".
bool lowerEquals(const std::string& s, std::size_t at, const char* word) {
    const std::size_t n = std::strlen(word);
    if (s.size() - at < n)
        return false;
    for (std::size_t k = 0; k < n; ++k) {
        char c = s[at + k];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[k])
            return false;
    }
    return true;
}

constexpr double kPi = 3.14159265358979323846;

// An angle in degrees in radians, first taken modulo `turn` degrees into
// (-turn/2, turn/2]: fmod is exact and so is the one subtraction after it
// (of numbers within a factor of 2), so every finite angle reads as the
// angle it is, however large, and angles a whole number of turns apart
// read the same.
double radians(double degrees, double turn) {
    // E.g. with turn 360, 370 reads as 10 and 270 as -90, while -180 becomes 180, the closed end
    // of the range. With turn 180, 135 becomes -45, whose tangent is the same -1.
    double d = std::fmod(degrees, turn);
    if (d > turn / 2)
        d -= turn;
    else if (d <= -turn / 2)
        d += turn;
    return d * (kPi / 180.0);
}

// A rotation about (cx, cy), its translation written so that it leaves the
// range of a double only where the map does.
Affine2 rotation(double degrees, double cx, double cy) {
    const double r = radians(degrees, 360);
    const double c = std::cos(r), s = std::sin(r);
    // 2 sin²(r/2) equals 1 - cos r without the cancellation of subtracting two nearly equal
    // numbers, so a small rotation keeps its small translation.
    const double versine = 2 * std::sin(r / 2) * std::sin(r / 2);  // 1 - c
    // The entries follow matrix(a b c d e f). E.g. rotate(90, 10, 0) has s 1, c about 0 and
    // versine 1, so translation (10, -10), which keeps (10, 0) fixed.
    return {c, s, -s, c, versine * cx + s * cy, versine * cy - s * cx};
}

}  // namespace

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool readNumber(const std::string& text, std::size_t& i, double& value) {
    bool bad = false;
    const std::size_t end = numberEnd(text, i, bad);
    if (end == i)
        return false;
    // The number is copied out so strtod sees only the span numberEnd accepted; on the whole text
    // it could also read forms SVG lacks, such as "inf", "nan" or hex. Beyond the double range
    // strtod gives an infinity, which callers check for.
    const std::string token = text.substr(i, end - i);
    value = std::strtod(token.c_str(), nullptr);
    i = end;
    return true;
}

// Each group becomes a step handed to steps as soon as it is read, so the steps before a fault are
// already given when badAt or outOfRangeAt is set; a false return from steps.step ends the reading
// with stopped. Blank data gives no steps and no fault.
PathDataRead readPathData(const std::string& s, PathSteps& steps) {
    PathDataRead r;
    const std::size_t n = s.size();
    std::size_t i = 0;
    Point current, start;       // the current point and the subpath's start
    Point lastCubic, lastQuad;  // the previous group's last control point, for S and T
    char previous = 0;          // the previous group's command, in upper case
    const auto fail = [&](std::size_t at) {
        r.badAt = at;
        return r;
    };
    // A relative point made absolute
    const auto absolute = [&](bool relative, double x, double y) {
        return relative ? Point{current.x + x, current.y + y} : Point{x, y};
    };
    // The reflection of `p` about the current point
    const auto reflected = [&](const Point& p) {
        return Point{current.x + (current.x - p.x), current.y + (current.y - p.y)};
    };
    skipSpace(s, i);
    if (i == n)
        return r;
    // Path data must begin with a moveto; anything else fails at its first non-space byte.
    if (s[i] != 'M' && s[i] != 'm')
        return fail(i);
    for (;;) {
        const char command = s[i];
        const std::size_t commandAt = i;
        const int args = argumentCount(command);
        if (args < 0)
            return fail(commandAt);
        const bool relative = command >= 'a';
        const char upper = relative ? static_cast<char>(command - 'a' + 'A') : command;
        ++i;
        // Z takes no arguments: it closes at once and moves the current point back to the
        // subpath's start, and the group loop below does not run.
        if (args == 0) {
            PathStep step;
            step.kind = PathStep::Kind::Close;
            step.at = commandAt;
            current = start;
            previous = 'Z';
            if (!steps.step(step)) {
                r.stopped = true;
                return r;
            }
        }
        skipSpace(s, i);
        // One pass per argument group: a command letter may be followed by several groups, each a
        // step of the same command.
        for (bool first = true; args > 0; first = false) {
            const std::size_t groupStart = i;
            double v[7] = {};
            for (int k = 0; k < args; ++k) {
                if (k > 0)
                    skipCommaSpace(s, i);
                // The large-arc and sweep flags are one character each, 0 or 1, and need no
                // separator after them: "a5 5 0 0110 10" reads flags 0 and 1, then the end point
                // (10, 10).
                if (upper == 'A' && (k == 3 || k == 4)) {
                    if (i < n && (s[i] == '0' || s[i] == '1'))
                        v[k] = s[i++] - '0';
                    else
                        return fail(i);
                    continue;
                }
                const std::size_t at = i;
                bool bad = false;
                // A number cut short by a digitless exponent is a fault here, at the number's
                // start.
                if (numberEnd(s, i, bad) == i || bad)
                    return fail(at);
                (void)readNumber(s, i, v[k]);
                // A number beyond the double range stops the reading with outOfRangeAt rather than
                // badAt.
                if (!std::isfinite(v[k])) {
                    r.outOfRangeAt = at;
                    return r;
                }
            }
            PathStep step;
            step.at = groupStart;
            step.kind = PathStep::Kind::Line;
            step.count = 1;
            Point* p = step.points;
            switch (upper) {
                case 'M':
                case 'L':
                    // Only M's first group moves; the groups after it are implicit lines, as in "M
                    // 0 0 10 10".
                    if (upper == 'M' && first)
                        step.kind = PathStep::Kind::Move;
                    p[0] = absolute(relative, v[0], v[1]);
                    break;
                case 'H':
                    p[0] = {relative ? current.x + v[0] : v[0], current.y};
                    break;
                case 'V':
                    p[0] = {current.x, relative ? current.y + v[0] : v[0]};
                    break;
                case 'C':
                case 'S': {
                    const bool smooth = upper == 'S';
                    // S has no first control point among its arguments: shifting by -2 reads the
                    // second control point and the end point from v[0] to v[3].
                    const int from = smooth ? -2 : 0;
                    step.kind = PathStep::Kind::Cubic;
                    step.count = 3;
                    // The first control point mirrors the previous cubic's second about the
                    // current point, or is the current point itself when the previous group was
                    // not C or S.
                    if (smooth)
                        p[0] = previous == 'C' || previous == 'S' ? reflected(lastCubic) : current;
                    else
                        p[0] = absolute(relative, v[0], v[1]);
                    p[1] = absolute(relative, v[from + 2], v[from + 3]);
                    p[2] = absolute(relative, v[from + 4], v[from + 5]);
                    lastCubic = p[1];
                    break;
                }
                case 'Q':
                case 'T': {
                    const bool smooth = upper == 'T';
                    step.kind = PathStep::Kind::Quad;
                    step.count = 2;
                    if (smooth)
                        p[0] = previous == 'Q' || previous == 'T' ? reflected(lastQuad) : current;
                    else
                        p[0] = absolute(relative, v[0], v[1]);
                    p[1] = smooth ? absolute(relative, v[0], v[1]) : absolute(relative, v[2], v[3]);
                    // For T this keeps the reflected control point, so a chain of T groups goes on
                    // reflecting.
                    lastQuad = p[0];
                    break;
                }
                default:  // 'A'
                    step.kind = PathStep::Kind::Arc;
                    step.rx = v[0];
                    step.ry = v[1];
                    step.angle = v[2];
                    step.large = v[3] != 0;
                    step.sweep = v[4] != 0;
                    p[0] = absolute(relative, v[5], v[6]);
                    break;
            }
            // current moves to the group's end only after the step is built, since the group's
            // relative coordinates are taken from the point before it.
            current = step.end();
            if (step.kind == PathStep::Kind::Move)
                start = current;
            previous = upper;
            if (!steps.step(step)) {
                r.stopped = true;
                return r;
            }
            // Another number after the group starts a new group of the same command; a comma with
            // no number after it fails.
            const bool comma = skipCommaSpace(s, i);
            if (i < n && startsNumber(s[i]))
                continue;
            if (comma)
                return fail(i);
            break;
        }
        skipSpace(s, i);
        if (i == n)
            return r;
        // After a command's groups only another command letter may follow.
        if (argumentCount(s[i]) < 0)
            return fail(i);
    }
}

std::size_t characterPosition(const std::string& text, std::size_t at) {
    std::size_t chars = 0;
    // Counts the bytes before at that are not UTF-8 continuation bytes (10xxxxxx), plus one: in
    // "é1,x", byte 4 is 'x', at character position 4.
    for (std::size_t k = 0; k < at && k < text.size(); ++k)
        if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80)
            ++chars;
    return chars + 1;
}

std::string excerpt(const std::string& text, std::size_t at) {
    constexpr std::size_t kWhole = 60, kBefore = 25, kAfter = 30;
    // Texts of up to 60 bytes are shown whole; longer ones from 25 bytes before at to 30 after,
    // with "..." where cut: for 100 bytes and at 50, bytes 25 to 79 with both marks.
    if (text.size() <= kWhole)
        return text;
    at = std::min(at, text.size());
    const std::size_t from = at > kBefore ? at - kBefore : 0;
    const std::size_t to = std::min(text.size(), at + kAfter);
    return (from > 0 ? "..." : "") + text.substr(from, to - from) + (to < text.size() ? "..." : "");
}

bool parseTransformList(const std::string& s, Affine2& out) {
    static const struct {
        const char* name;
        int minArgs, maxArgs;
    } kKinds[] = {{"matrix", 6, 6}, {"translate", 1, 2}, {"scale", 1, 2},
                  {"rotate", 1, 3}, {"skewX", 1, 1},     {"skewY", 1, 1}};
    Affine2 m;
    std::size_t i = 0;
    skipSpace(s, i);
    while (i < s.size()) {
        int kind = -1;
        // Names are matched by prefix in table order, case-sensitively; none of them is a prefix
        // of another.
        for (int k = 0; k < 6 && kind < 0; ++k)
            if (s.compare(i, std::strlen(kKinds[k].name), kKinds[k].name) == 0) {
                kind = k;
                i += std::strlen(kKinds[k].name);
            }
        if (kind < 0)
            return false;
        skipSpace(s, i);
        if (i >= s.size() || s[i] != '(')
            return false;
        ++i;
        skipSpace(s, i);
        double v[6] = {};
        int count = 0;
        while (i < s.size() && s[i] != ')') {
            if (count > 0)
                skipCommaSpace(s, i);
            // More than six numbers, or a number beyond the double range, fails the whole list.
            if (count == 6 || !readNumber(s, i, v[count]) || !std::isfinite(v[count]))
                return false;
            ++count;
            skipSpace(s, i);
        }
        // The ')' must come, with the count in the kind's range; rotate takes one argument or
        // three, never a center without its other coordinate.
        if (i >= s.size() || count < kKinds[kind].minArgs || count > kKinds[kind].maxArgs ||
            (kind == 3 && count == 2))
            return false;
        ++i;  // ')'
        Affine2 t;
        switch (kind) {
            case 0:
                t = {v[0], v[1], v[2], v[3], v[4], v[5]};
                break;
            case 1:
                t = {1, 0, 0, 1, v[0], count == 2 ? v[1] : 0};
                break;
            case 2:
                t = {v[0], 0, 0, count == 2 ? v[1] : v[0], 0, 0};
                break;
            case 3:
                t = rotation(v[0], v[1], v[2]);
                break;
            case 4:
                t = {1, 0, std::tan(radians(v[0], 180)), 1, 0, 0};
                break;
            default:
                t = {1, std::tan(radians(v[0], 180)), 0, 1, 0, 0};
                break;
        }
        // Each transform is multiplied onto the right of those before it. A blank list gives the
        // identity, and out is written only once the whole list reads.
        m = m * t;
        // Transforms may be separated by whitespace, one comma, or nothing.
        skipCommaSpace(s, i);
    }
    out = m;
    return true;
}

bool parseAspectRatio(const std::string& text, AspectRatio& out) {
    std::size_t i = 0;
    skipSpace(text, i);
    if (text.compare(i, 5, "defer") == 0) {
        i += 5;
        skipSpace(text, i);
    }
    AspectRatio a;
    if (text.compare(i, 4, "none") == 0) {
        // -1 stands for none: each axis scaled on its own, with no alignment; -2 marks an
        // alignment not yet found.
        a.alignX = a.alignY = -1;
        i += 4;
    } else {
        static const char* const kAxis[] = {"Min", "Mid", "Max"};
        a.alignX = a.alignY = -2;
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y)
                if (text.compare(i, 8, std::string("x") + kAxis[x] + "Y" + kAxis[y]) == 0) {
                    a.alignX = x;
                    a.alignY = y;
                }
        if (a.alignX == -2)
            return false;
        i += 8;
    }
    const std::size_t afterAlign = i;
    skipSpace(text, i);
    // meet or slice counts only after whitespace following the alignment, so "xMidYMidslice"
    // fails; with neither, slice stays false, as for meet.
    if (i > afterAlign && text.compare(i, 4, "meet") == 0) {
        i += 4;
    } else if (i > afterAlign && text.compare(i, 5, "slice") == 0) {
        a.slice = true;
        i += 5;
    }
    skipSpace(text, i);
    if (i != text.size())
        return false;
    out = a;
    return true;
}

bool parseViewBox(const std::string& text, ViewBox& out) {
    double v[4];
    std::size_t i = 0;
    skipSpace(text, i);
    for (int k = 0; k < 4; ++k) {
        if (k > 0)
            skipCommaSpace(text, i);
        // Four finite numbers separated by comma-wsp; signs and zero sizes are left to callers.
        if (!readNumber(text, i, v[k]) || !std::isfinite(v[k]))
            return false;
    }
    skipSpace(text, i);
    if (i != text.size())
        return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

double Length::px(double whole, double fontSize) const {
    // E.g. 50% of 200 is 100 and 2em at font size 16 is 32; other lengths are already in px from
    // parseLength.
    return percent ? value / 100.0 * whole : em ? value * fontSize : value;
}

bool parseLength(const std::string& text, Length& out) {
    static const struct {
        const char* name;
        double factor;
        bool em;
    } kUnits[] = {{"px", 1, false},         {"in", 96, false},        {"cm", 96 / 2.54, false},
                  {"mm", 96 / 25.4, false}, {"pt", 96.0 / 72, false}, {"pc", 16.0, false},
                  {"em", 1, true},          {"ex", 0.5, true}};
    std::size_t i = 0;
    skipSpace(text, i);
    double v = 0;
    if (!readNumber(text, i, v))
        return false;
    Length length{v, false, false};
    if (i < text.size() && text[i] == '%') {
        length.percent = true;
        ++i;
    } else {
        // Units are matched case-insensitively and converted to px at 96 per inch; em and ex set
        // em, ex as half an em. E.g. "2in" is 192 px and "10ex" is 5 em. A bare number is px; any
        // other suffix fails below.
        for (const auto& unit : kUnits)
            if (lowerEquals(text, i, unit.name)) {
                length.value = v * unit.factor;
                length.em = unit.em;
                i += 2;
                break;
            }
    }
    skipSpace(text, i);
    // Checked after scaling, so a number that overflows only with its unit, as "1e308in", fails.
    if (i != text.size() || !std::isfinite(length.value))
        return false;
    out = length;
    return true;
}

double FontSize::of(double inherited) const {
    // scale 0 marks an absolute size; otherwise the size is relative to the inherited one, capped
    // at the largest double so that repeated "larger" never reaches infinity. E.g. "larger" under
    // 16 gives 19.2.
    if (scale == 0)
        return px;
    const double size = scale * inherited;
    return size < std::numeric_limits<double>::max() ? size : std::numeric_limits<double>::max();
}

bool parseFontSize(const std::string& text, FontSize& out, bool bareNumbers) {
    static const struct {
        const char* name;
        double px, scale;
    } kKeywords[] = {{"xx-small", 9, 0},      {"x-small", 10, 0},   {"small", 13, 0},
                     {"medium", 16, 0},       {"large", 18, 0},     {"x-large", 24, 0},
                     {"xx-large", 32, 0},     {"xxx-large", 48, 0}, {"larger", 0, 1.2},
                     {"smaller", 0, 1 / 1.2}, {"inherit", 0, 1},    {"initial", 16, 0}};
    std::size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    // A keyword must make up the whole trimmed text, in any case.
    for (const auto& k : kKeywords)
        if (end - begin == std::strlen(k.name) && lowerEquals(text, begin, k.name)) {
            out = {k.px, k.scale};
            return true;
        }
    Length length;
    if (!parseLength(text, length) || length.value < 0)
        return false;
    // last is in range: blank text has already failed parseLength, so end is at least 1. A bare
    // number ends in a digit or a dot, as "12" or "1e5" but not "12px" or "50%".
    const std::size_t last = end - 1;
    const bool bare = !length.percent && (isDigit(text[last]) || text[last] == '.');
    // A unitless non-zero size is refused unless bareNumbers allows it; "0" is accepted either
    // way.
    if (bare && !bareNumbers && length.value != 0)
        return false;
    // Percentages and em scale the inherited size: "150%" gives scale 1.5 and "1ex" 0.5; other
    // lengths are absolute px, "12pt" giving 16.
    if (length.percent)
        out = {0, length.value / 100};
    else if (length.em)
        out = {0, length.value};
    else
        out = {length.value, 0};
    return true;
}

std::size_t readNumberList(const std::string& text, std::vector<double>& out) {
    std::size_t i = 0;
    skipSpace(text, i);
    while (i < text.size()) {
        if (!out.empty())
            skipCommaSpace(text, i);
        double v = 0;
        // Stops at the first text that is not a number or is out of range, returning where reading
        // stopped; the numbers before it stay in out.
        if (!readNumber(text, i, v) || !std::isfinite(v))
            return i;
        out.push_back(v);
        skipSpace(text, i);
    }
    return kNone;
}

namespace {

// Path data written command by command, each number as the shortest text
// that reads back as the same double.
class PathWriter {
public:
    PathWriter& command(char c) {
        if (!data_.empty())
            data_ += ' ';
        data_ += c;
        return *this;
    }
    PathWriter& operator<<(double v) {
        char text[32];
        // 32 bytes hold the longest shortest form of a double, which is 24 characters.
        const auto [end, error] = std::to_chars(text, text + sizeof(text), v);
        data_ += ' ';
        data_.append(text, error == std::errc() ? end : text);
        return *this;
    }
    // A quarter of an ellipse (or any arc under half a turn), clockwise on
    // the screen, to (x, y).
    PathWriter& arc(double rx, double ry, double x, double y) {
        // Rotation 0, large-arc 0 and sweep 1: with y pointing down, sweep 1 turns clockwise on
        // the screen.
        return command('A') << rx << ry << 0.0 << 0.0 << 1.0 << x << y;
    }
    std::string take() { return std::move(data_); }

private:
    std::string data_;
};

}  // namespace

std::string rectPathData(double x, double y, double width, double height, double rx, double ry) {
    PathWriter p;
    const double right = x + width, bottom = y + height;
    const bool round = rx > 0 && ry > 0;
    // The straight parts only where the corners leave some
    const bool across = !round || 2 * rx < width, down = !round || 2 * ry < height;
    // E.g. 10 x 4 at the origin with radii 2: M 2 0, H 8, an arc to 10 2, no V as 2ry equals the
    // height, an arc to 8 4, H 2, arcs to 0 2 and 2 0, then Z.
    p.command('M') << x + (round ? rx : 0) << y;
    if (across)
        p.command('H') << right - (round ? rx : 0);
    if (round)
        p.arc(rx, ry, right, y + ry);
    if (down)
        p.command('V') << bottom - (round ? ry : 0);
    if (round)
        p.arc(rx, ry, right - rx, bottom);
    if (across)
        p.command('H') << x + (round ? rx : 0);
    if (round)
        p.arc(rx, ry, x, bottom - ry);
    if (down)
        p.command('V') << y + (round ? ry : 0);
    if (round)
        p.arc(rx, ry, x + rx, y);
    p.command('Z');
    return p.take();
}

std::string ellipsePathData(double cx, double cy, double rx, double ry) {
    PathWriter p;
    p.command('M') << cx + rx << cy;
    // From the rightmost point through the bottom, left and top points back to it: four quarter
    // arcs, clockwise on the screen.
    p.arc(rx, ry, cx, cy + ry).arc(rx, ry, cx - rx, cy).arc(rx, ry, cx, cy - ry);
    p.arc(rx, ry, cx + rx, cy).command('Z');
    return p.take();
}

std::string polylinePathData(const std::vector<double>& xy, bool closed) {
    PathWriter p;
    // A trailing odd coordinate is never written: k + 1 must be in range.
    for (std::size_t k = 0; k + 1 < xy.size(); k += 2)
        p.command(k == 0 ? 'M' : 'L') << xy[k] << xy[k + 1];
    if (closed)
        p.command('Z');
    return p.take();
}

Affine2 viewBoxTransform(const ViewBox& box, const AspectRatio& aspect, double x, double y,
                         double width, double height) {
    double sx = width / box.width;
    double sy = height / box.height;
    // alignX below 0 is none, where each axis keeps its own scale; otherwise both take the smaller
    // (meet) or the larger (slice).
    if (aspect.alignX >= 0)
        sx = sy = aspect.slice ? std::max(sx, sy) : std::min(sx, sy);
    double tx = x - box.x * sx;
    double ty = y - box.y * sy;
    // Mid adds half the room left on an axis, Max all of it. E.g. viewBox 0 0 100 50 into 200 x
    // 200 with xMidYMid meet: scale 2, height left 100, so ty gains 50.
    if (aspect.alignX > 0)
        tx += (width - box.width * sx) * (aspect.alignX == 1 ? 0.5 : 1.0);
    if (aspect.alignY > 0)
        ty += (height - box.height * sy) * (aspect.alignY == 1 ? 0.5 : 1.0);
    return {sx, 0, 0, sy, tx, ty};
}

}  // namespace host::cli::svg
