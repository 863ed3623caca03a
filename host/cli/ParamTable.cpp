/*
 * Connects command-line parameter names and text values to the effect's parameter definitions.
 * kParamIdentifiers gives each definition index its identifier, and findParam resolves a name
 * given by the user to an index, first by identifier and then by display name. parseParamValue
 * turns text into a ParamValue according to the definition's type, checking ranges.
 * currentParamValue reads a definition's value into the same form. listParams prints every
 * definition with its group path, kind, range and default. findParam and listParams both start at
 * index 1 and stop at the smaller of kParamCount and the number of definitions.
 */
#include "host/cli/ParamTable.h"

#include "host/cli/Text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace host::cli {

// Entry i names definition i: findParam, shortIdentifier and listParams pair them by position.
const char* const kParamIdentifiers[kParamCount] = {
    "PARAM_INPUT",
    "PARAM_GROUP_BASIC_SETTINGS_START",
    "PARAM_WIDTH",
    "PARAM_MATERIAL",
    "PARAM_RANDOM_SEED",
    "PARAM_MASTER_SCALE",
    "PARAM_LIGHT_ANGLE",
    "PARAM_DEBUG_VIEW",
    "PARAM_GROUP_BASIC_SETTINGS_END",
    "PARAM_GROUP_MATERIAL_AND_SHAPE_START",
    "PARAM_GROUP_SURFACE_START",
    "PARAM_TAPE_COLOR",
    "PARAM_SHEEN_AMOUNT",
    "PARAM_TRANSLUCENCY",
    "PARAM_EDGE_LIGHT",
    "PARAM_SHEEN_WIDTH",
    "PARAM_BROAD_SHEEN",
    "PARAM_SHEEN_HARDNESS",
    "PARAM_SLOPE_SHADING",
    "PARAM_EDGE_LIGHT_WIDTH",
    "PARAM_EDGE_LIGHT_ON_TEARS",
    "PARAM_EDGE_LIGHT_WRAP",
    "PARAM_CUT_LIP",
    "PARAM_CUT_LIP_WIDTH",
    "PARAM_GROUP_SURFACE_END",
    "PARAM_GROUP_EDGES_START",
    "PARAM_GROUP_CARRIER_EDGE_START",
    "PARAM_CARRIER_ROUGHNESS",
    "PARAM_CARRIER_ROUGHNESS_SCALE",
    "PARAM_SAWTOOTH",
    "PARAM_CARRIER_JAGGEDNESS",
    "PARAM_CARRIER_NOTCH_DEPTH",
    "PARAM_CARRIER_EXPANSION",
    "PARAM_TEAR_ANGULARITY",
    "PARAM_SAW_PITCH",
    "PARAM_SAW_COVERAGE",
    "PARAM_CARRIER_SIDE_ROUGHNESS",
    "PARAM_CARRIER_SIDE_ROUGHNESS_SCALE",
    "PARAM_GROUP_CARRIER_EDGE_END",
    "PARAM_GROUP_ADHESIVE_EDGE_START",
    "PARAM_ADHESIVE_EXPANSION",
    "PARAM_ADHESIVE_OPACITY",
    "PARAM_ADHESIVE_COLOR",
    "PARAM_ADHESIVE_ROUGHNESS",
    "PARAM_ADHESIVE_ROUGHNESS_SCALE",
    "PARAM_ADHESIVE_JAGGEDNESS",
    "PARAM_ADHESIVE_NOTCH_DEPTH",
    "PARAM_GROUP_ADHESIVE_EDGE_END",
    "PARAM_GROUP_EDGES_END",
    "PARAM_GROUP_FIBERS_START",
    "PARAM_FIBERS",
    "PARAM_FIBER_DENSITY",
    "PARAM_FIBER_CLUMPING",
    "PARAM_FIBER_CLUMP_SCALE",
    "PARAM_FIBER_LENGTH",
    "PARAM_FIBER_OPACITY",
    "PARAM_FIBER_COLOR",
    "PARAM_FIBER_THICKNESS",
    "PARAM_FIBER_SOFTNESS",
    "PARAM_FIBER_SPREAD",
    "PARAM_FIBER_CURL",
    "PARAM_FIBER_SHADOW",
    "PARAM_GROUP_FIBERS_END",
    "PARAM_GROUP_FOLDS_START",
    "PARAM_WRINKLES",
    "PARAM_WRINKLE_SCALE",
    "PARAM_FOLD_COVERAGE",
    "PARAM_WRINKLE_DETAIL",
    "PARAM_WRINKLE_DETAIL_SCALE",
    "PARAM_FOLD_SHARPNESS",
    "PARAM_FOLD_SIZE_VARIATION",
    "PARAM_DOUBLE_CREASE",
    "PARAM_CREASE_WANDER",
    "PARAM_CREASE_SWELL",
    "PARAM_CREASE_EVENNESS",
    "PARAM_GROUP_CORNERS_START",
    "PARAM_CORNER_SHEAR",
    "PARAM_CORNER_FOLD",
    "PARAM_CORNER_FOLD_WIDTH",
    "PARAM_CORNER_FOLD_COUNT",
    "PARAM_CORNER_FOLD_AT_SEAM",
    "PARAM_CORNER_TUCK_LENGTH",
    "PARAM_CORNER_FILLET",
    "PARAM_CORNER_RADIUS",
    "PARAM_GROUP_CORNERS_END",
    "PARAM_GROUP_FOLDS_END",
    "PARAM_GROUP_MATERIAL_AND_SHAPE_END",
    "PARAM_GROUP_TEXTURE_START",
    "PARAM_GRAIN_AMOUNT",
    "PARAM_GRAIN_SCALE",
    "PARAM_GRAIN_COLOR",
    "PARAM_WEAVE_AMOUNT",
    "PARAM_WEAVE_SCALE",
    "PARAM_EMBOSS_PATTERN",
    "PARAM_AIR_BUBBLES",
    "PARAM_SPECKS",
    "PARAM_LINT",
    "PARAM_ADHESIVE_SMEAR",
    "PARAM_DIRT",
    "PARAM_DIRT_COLOR",
    "PARAM_DIRT_SIZE",
    "PARAM_DIRT_OPACITY",
    "PARAM_DIRT_SEED",
    "PARAM_SCUFF",
    "PARAM_SCUFF_SIZE",
    "PARAM_SCUFF_OPACITY",
    "PARAM_SCUFF_SEED",
    "PARAM_SCUFF_COLOR",
    "PARAM_GROUP_TEXTURE_END",
    "PARAM_GROUP_LIGHT_AND_SHADOW_START",
    "PARAM_SHADOW_AMOUNT",
    "PARAM_SHADOW_WIDTH",
    "PARAM_CONTENT_SHADOW_AMOUNT",
    "PARAM_CONTENT_SHADOW_WIDTH",
    "PARAM_GROUP_LIGHT_AND_SHADOW_END",
    "PARAM_GROUP_PIECES_START",
    "PARAM_SPLIT",
    "PARAM_PIECE_COUNT",
    "PARAM_PIECE_SPACING",
    "PARAM_CORNER_ANGLE",
    "PARAM_PIECE_LENGTH_VARIANCE",
    "PARAM_PIECE_SLOPPINESS",
    "PARAM_PIECE_OFFSET_JITTER",
    "PARAM_JOINT_ROUGHNESS",
    "PARAM_GROUP_PIECE_COLORS_START",
    "PARAM_COLORED_PIECES",
    "PARAM_PIECE_COLOR_COUNT",
    "PARAM_PIECE_COLOR_INTERPOLATE",
    "PARAM_PIECE_COLOR_1",
    "PARAM_GROUP_MORE_COLORS_START",
    "PARAM_PIECE_COLOR_2",
    "PARAM_PIECE_COLOR_3",
    "PARAM_PIECE_COLOR_4",
    "PARAM_PIECE_COLOR_5",
    "PARAM_PIECE_COLOR_6",
    "PARAM_PIECE_COLOR_7",
    "PARAM_PIECE_COLOR_8",
    "PARAM_PIECE_COLOR_9",
    "PARAM_PIECE_COLOR_10",
    "PARAM_GROUP_MORE_COLORS_END",
    "PARAM_TONE_VARIATION",
    "PARAM_GROUP_PIECE_COLORS_END",
    "PARAM_GROUP_PIECES_END",
    "PARAM_GROUP_ARTWORK_START",
    "PARAM_ARTWORK_COMP",
    "PARAM_ARTWORK_LAYER",
    "PARAM_ARTWORK_AMOUNT",
    "PARAM_ARTWORK_BLEND_MODE",
    "PARAM_ARTWORK_SCALE",
    "PARAM_ARTWORK_OFFSET",
    "PARAM_ARTWORK_OFFSET_PHASE",
    "PARAM_ARTWORK_ANGLE",
    "PARAM_ARTWORK_FIT_TO_WIDTH",
    "PARAM_GROUP_ARTWORK_END",
    "PARAM_GROUP_ANIMATION_START",
    "PARAM_PEEL_START",
    "PARAM_PEEL_END",
    "PARAM_PEEL_MODE",
    "PARAM_HOLD_FRAMES",
    "PARAM_WOBBLE",
    "PARAM_WOBBLE_RATE",
    "PARAM_GROUP_ANIMATION_END",
};

namespace {

// identifierKey adds this prefix when it is missing, and shortIdentifier strips it by length.
constexpr char kPrefix[] = "PARAM_";

// The character is cast to unsigned char first, because std::toupper is undefined for negative
// char values.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Identifiers compare in upper case, with '-' standing for '_'.
std::string identifierKey(const std::string& name) {
    // For example, "sheen-amount" becomes "PARAM_SHEEN_AMOUNT", and "param_width" becomes
    // "PARAM_WIDTH" without a second prefix.
    std::string key = upper(name);
    std::replace(key.begin(), key.end(), '-', '_');
    if (key.rfind(kPrefix, 0) != 0)
        key = kPrefix + key;
    return key;
}

// These six types are the ones parseParamValue accepts. Display-name lookup skips every other
// type, so group and layer names never match.
bool settable(const PF_ParamDef& def) {
    switch (def.param_type) {
        case PF_Param_SLIDER:
        case PF_Param_FLOAT_SLIDER:
        case PF_Param_ANGLE:
        case PF_Param_CHECKBOX:
        case PF_Param_COLOR:
        case PF_Param_POPUP:
            return true;
        default:
            return false;
    }
}

const char* kindName(PF_ParamType type) {
    switch (type) {
        case PF_Param_LAYER:
            return "layer";
        case PF_Param_SLIDER:
            return "integer";
        case PF_Param_FLOAT_SLIDER:
            return "float";
        case PF_Param_ANGLE:
            return "angle";
        case PF_Param_CHECKBOX:
            return "checkbox";
        case PF_Param_COLOR:
            return "colour";
        case PF_Param_POPUP:
            return "popup";
        case PF_Param_BUTTON:
            return "button";
        case PF_Param_GROUP_START:
            return "group start";
        case PF_Param_GROUP_END:
            return "group end";
        default:
            return "unknown";
    }
}

// The shortest decimal text that reads back as the same float.
std::string floatText(float v) {
    char buffer[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof(buffer), "%.*g", digits, double(v));
        if (std::strtof(buffer, nullptr) == v && !std::strchr(buffer, 'e'))
            break;
    }
    return buffer;
}

// Ten significant digits in %g form; used for angle defaults in degrees.
std::string numberText(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.10g", v);
    return buffer;
}

// Lower-case hex; alpha is left out.
std::string colorText(const PF_Pixel& p) {
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "#%02x%02x%02x", p.red, p.green, p.blue);
    return buffer;
}

// The popup's choices, split at '|'.
std::vector<std::string> choices(const PF_ParamDef& def) {
    std::vector<std::string> out;
    const char* text = def.u.pd.u.namesptr ? def.u.pd.u.namesptr : "";
    std::string current;
    for (const char* c = text;; ++c) {
        if (*c == '|' || *c == '\0') {
            out.push_back(current);
            current.clear();
            if (*c == '\0')
                break;
        } else {
            current += *c;
        }
    }
    // num_choices is A_short; negative counts become 0 before the size_t cast.
    out.resize(static_cast<std::size_t>(std::max<A_short>(def.u.pd.num_choices, 0)));
    return out;
}

std::string rangeText(const PF_ParamDef& def) {
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER:
            return floatText(def.u.fs_d.valid_min) + ".." + floatText(def.u.fs_d.valid_max);
        case PF_Param_SLIDER:
            return std::to_string(def.u.sd.valid_min) + ".." + std::to_string(def.u.sd.valid_max);
        case PF_Param_POPUP: {
            std::string text = "1.." + std::to_string(def.u.pd.num_choices) + " (";
            const std::vector<std::string> names = choices(def);
            for (std::size_t i = 0; i < names.size(); ++i)
                text += (i ? "|" : "") + names[i];
            return text + ")";
        }
        case PF_Param_CHECKBOX:
            return "on|off";
        case PF_Param_COLOR:
            return "#rrggbb";
        case PF_Param_ANGLE:
            return "degrees";
        default:
            return "";
    }
}

std::string defaultText(const PF_ParamDef& def) {
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER:
            return floatText(def.u.fs_d.dephault);
        case PF_Param_SLIDER:
            return std::to_string(def.u.sd.dephault);
        case PF_Param_POPUP: {
            const std::vector<std::string> names = choices(def);
            const int d = def.u.pd.dephault;
            // The stored default is 1-based. A valid index shows the choice's name, and any other
            // value shows the number itself.
            return d >= 1 && d <= int(names.size()) ? names[std::size_t(d - 1)] : std::to_string(d);
        }
        case PF_Param_CHECKBOX:
            return def.u.bd.dephault ? "on" : "off";
        case PF_Param_COLOR:
            return colorText(def.u.cd.dephault);
        case PF_Param_ANGLE:
            // Angles are 16.16 fixed-point degrees: a stored 2949120 shows as 45.
            return numberText(def.u.ad.dephault / 65536.0);
        case PF_Param_LAYER:
            return "none";
        default:
            return "";
    }
}

// Quotes the text exactly as the user gave it, blanks included, together with the parameter's
// short identifier.
[[noreturn]] void badValue(int index, const std::string& text, const std::string& why) {
    throw std::invalid_argument("bad value '" + text + "' for " + shortIdentifier(index) + ": " +
                                why);
}

// What reading a number gave.
enum class Reading {
    Number,
    NoNumber,    // not a number of the kind asked
    OutOfRange,  // a number, beyond what a long or a finite double holds
};

// A whole decimal number. Blanks are trimmed before: one left at the start
// is refused here as it is inside a number.
Reading parseInteger(const std::string& text, long& out) {
    // strtol would skip a leading blank by itself, so it is refused here. Trailing characters are
    // refused through `end`. errno is cleared first so that ERANGE comes from this call. On
    // overflow strtol returns the long limits, and the caller refuses those as OutOfRange.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return Reading::NoNumber;
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0')
        return Reading::NoNumber;
    return errno == ERANGE ? Reading::OutOfRange : Reading::Number;
}

// Takes anything strtod reads, in full. NaN counts as no number. An infinity, whether written as
// "inf" or from overflow, counts as OutOfRange.
Reading parseNumber(const std::string& text, double& out) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return Reading::NoNumber;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || std::isnan(out))
        return Reading::NoNumber;
    return std::isfinite(out) ? Reading::Number : Reading::OutOfRange;
}

// A colour from text without blanks around it.
ParamValue parseColor(int index, const std::string& text) {
    ParamValue v;
    unsigned char* bytes[3] = {&v.red, &v.green, &v.blue};
    if (text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        })) {
        for (int c = 0; c < 3; ++c)
            *bytes[c] = static_cast<unsigned char>(
                std::strtol(text.substr(std::size_t(1 + 2 * c), 2).c_str(), nullptr, 16));
        return v;
    }
    const std::vector<std::string> parts = splitTrimmed(text, ',');
    if (parts.size() != 3)
        badValue(index, text, "a colour is #rrggbb or r,g,b");
    for (int c = 0; c < 3; ++c) {
        long n = 0;
        if (parseInteger(parts[std::size_t(c)], n) != Reading::Number || n < 0 || n > 255)
            badValue(index, text, "colour channels are whole numbers in 0..255");
        *bytes[c] = static_cast<unsigned char>(n);
    }
    return v;
}

}  // namespace

// An exact, case-sensitive match of the full identifier, prefix included. Returns -1 when nothing
// matches.
int paramIndexOf(const std::string& identifier) {
    for (int i = 0; i < kParamCount; ++i)
        if (identifier == kParamIdentifiers[i])
            return i;
    return -1;
}

// `index` must lie in 0..kParamCount-1; no check is made here.
std::string shortIdentifier(int index) {
    return kParamIdentifiers[index] + std::strlen(kPrefix);
}

// Index 0 is never a candidate. A display-name match ignores case and must be unique. Two or more
// matches throw, listing every match by short identifier so the user can pick one.
int findParam(const std::deque<PF_ParamDef>& defs, const std::string& name) {
    const int count = std::min<int>(kParamCount, int(defs.size()));
    // Identifiers first: they are unique.
    const std::string key = identifierKey(name);
    for (int i = 1; i < count; ++i)
        if (key == kParamIdentifiers[i])
            return i;
    // Then display names, among the parameters that hold a value.
    const std::string wanted = upper(name);
    std::vector<int> matches;
    for (int i = 1; i < count; ++i) {
        const PF_ParamDef& def = defs[std::size_t(i)];
        if (settable(def) && upper(def.name) == wanted)
            matches.push_back(i);
    }
    if (matches.size() == 1)
        return matches.front();
    if (matches.empty())
        throw std::invalid_argument("unknown parameter '" + name +
                                    "' (--list-params shows every parameter)");
    std::string list;
    for (int i : matches)
        list += (list.empty() ? "" : ", ") + shortIdentifier(i);
    throw std::invalid_argument("parameter name '" + name + "' is ambiguous: it may be " + list);
}

// Each type's branch either returns a value or throws std::invalid_argument; no partial value
// leaks out. v.number keeps the full double, and only the range check uses single precision.
ParamValue parseParamValue(const PF_ParamDef& def, int index, const std::string& text) {
    // Read without the blanks around it; messages quote it as given
    const std::string value = trimmed(text);
    ParamValue v;
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER: {
            const Reading r = parseNumber(value, v.number);
            if (r == Reading::NoNumber)
                badValue(index, text, "not a number");
            // The host keeps the range in single precision: "0.1" is inside 0.1..10000.
            const auto single = static_cast<float>(
                std::clamp(v.number, double(std::numeric_limits<float>::lowest()),
                           double(std::numeric_limits<float>::max())));
            if (r == Reading::OutOfRange || single < def.u.fs_d.valid_min ||
                single > def.u.fs_d.valid_max)
                badValue(index, text, "outside the range " + rangeText(def));
            return v;
        }
        case PF_Param_SLIDER: {
            long n = 0;
            const Reading r = parseInteger(value, n);
            if (r == Reading::NoNumber)
                badValue(index, text, "not a whole number");
            if (r == Reading::OutOfRange || n < def.u.sd.valid_min || n > def.u.sd.valid_max)
                badValue(index, text, "outside the range " + rangeText(def));
            v.number = double(n);
            return v;
        }
        case PF_Param_ANGLE: {
            // 16.16 fixed-point degrees hold less than 32768 either way.
            const Reading r = parseNumber(value, v.number);
            if (r == Reading::NoNumber)
                badValue(index, text, "not a number of degrees");
            // Both infinities and values of magnitude 32767 or more are refused, which keeps the
            // degrees within what 16.16 fixed point can hold.
            if (r == Reading::OutOfRange || std::fabs(v.number) >= 32767.0)
                badValue(index, text,
                         "outside the range of angles: give degrees above -32767 and below 32767");
            return v;
        }
        case PF_Param_CHECKBOX: {
            // Accepts on, 1, true, off, 0 and false, in any case.
            const std::string t = upper(value);
            if (t == "ON" || t == "1" || t == "TRUE")
                v.number = 1;
            else if (t == "OFF" || t == "0" || t == "FALSE")
                v.number = 0;
            else
                badValue(index, text, "a checkbox is on or off");
            return v;
        }
        case PF_Param_COLOR:
            return parseColor(index, value);
        case PF_Param_POPUP: {
            // Choice names are matched first, ignoring case. Only after that is the text read as a
            // 1-based number, so a choice named like a number wins over the position it spells.
            const std::vector<std::string> names = choices(def);
            for (std::size_t i = 0; i < names.size(); ++i)
                if (upper(names[i]) == upper(value)) {
                    v.number = double(i + 1);
                    return v;
                }
            long n = 0;
            if (parseInteger(value, n) != Reading::Number || n < 1 || n > long(names.size()))
                badValue(index, text, "the choices are " + rangeText(def));
            v.number = double(n);
            return v;
        }
        // Layer, button, group and unknown types take no value.
        default:
            throw std::invalid_argument(shortIdentifier(index) + " is a " +
                                        kindName(def.param_type) + " and takes no value");
    }
}

// Gives the value in parseParamValue's form: angles in degrees, popups 1-based, checkboxes as 0 or
// 1. Only red, green and blue are set for colours. Other types return a default ParamValue.
ParamValue currentParamValue(const PF_ParamDef& def) {
    ParamValue v;
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER:
            v.number = def.u.fs_d.value;
            break;
        case PF_Param_SLIDER:
            v.number = def.u.sd.value;
            break;
        case PF_Param_ANGLE:
            v.number = def.u.ad.value / 65536.0;
            break;
        case PF_Param_CHECKBOX:
            v.number = def.u.bd.value;
            break;
        case PF_Param_COLOR:
            v.red = def.u.cd.value.red, v.green = def.u.cd.value.green,
            v.blue = def.u.cd.value.blue;
            break;
        case PF_Param_POPUP:
            v.number = def.u.pd.value;
            break;
        default:
            break;
    }
    return v;
}

void listParams(const std::deque<PF_ParamDef>& defs, std::ostream& out) {
    std::vector<std::string> groups;
    char line[512];
    std::snprintf(line, sizeof(line), "%-36s %-40s %-12s %-48s %-16s %s\n", "IDENTIFIER", "GROUP",
                  "KIND", "RANGE", "DEFAULT", "NAME");
    out << line;
    const int count = std::min<int>(kParamCount, int(defs.size()));
    for (int i = 1; i < count; ++i) {
        const PF_ParamDef& def = defs[std::size_t(i)];
        // A group end is popped before its row is printed, so the end marker sits at its parent's
        // level, like its start.
        if (def.param_type == PF_Param_GROUP_END && !groups.empty())
            groups.pop_back();
        std::string group;
        for (const std::string& g : groups)
            group += (group.empty() ? "" : " / ") + g;
        std::snprintf(line, sizeof(line), "%-36s %-40s %-12s %-48s %-16s %s\n",
                      shortIdentifier(i).c_str(), group.empty() ? "-" : group.c_str(),
                      kindName(def.param_type), rangeText(def).c_str(), defaultText(def).c_str(),
                      def.name[0] ? ("\"" + std::string(def.name) + "\"").c_str() : "");
        out << line;
        // A group start is pushed after its row is printed, so only the members that follow show
        // it in their group path.
        if (def.param_type == PF_Param_GROUP_START)
            groups.emplace_back(def.name);
    }
}

}  // namespace host::cli
