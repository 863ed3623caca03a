#pragma once

// The effect's parameters as the command line names them: each parameter's
// identifier (by its index in the host's parameter array), the lookup of a
// name given by the user, the values it accepts, and the listing. Kinds,
// names, ranges and defaults come from the definitions the plug-in handed
// to the host at parameter set-up.

#include "PF_Param.h"

#include <deque>
#include <iosfwd>
#include <string>

namespace host::cli {

constexpr int kParamCount = 162;

// The identifier of the parameter at each index of the parameter array.
extern const char* const kParamIdentifiers[kParamCount];

// The index of a full identifier ("PARAM_MATERIAL"), or -1.
[[nodiscard]] int paramIndexOf(const std::string& identifier);

// The identifier at `index` without its "PARAM_" prefix ("MATERIAL").
[[nodiscard]] std::string shortIdentifier(int index);

// A value of one parameter: `number` for every kind but colours (degrees
// for angles, the choice for popups, 0 or 1 for checkboxes), the three
// bytes for colours.
struct ParamValue {
    double number = 0;
    unsigned char red = 0, green = 0, blue = 0;
};

// The index of the parameter that `name` stands for: its identifier without
// the "PARAM_" prefix (any case; the prefix may be given too), else its
// display name (any case) where no other settable parameter has it. Throws
// std::invalid_argument for an unknown name, and for an ambiguous display
// name with the identifiers it could mean.
[[nodiscard]] int findParam(const std::deque<PF_ParamDef>& defs, const std::string& name);

// The value `text` for the parameter `def` (at `index`): numbers for
// sliders and angles, "#rrggbb" or "r,g,b" for colours, on/off for
// checkboxes, the choice text or number for popups. Throws
// std::invalid_argument naming the value, and the range when it lies
// outside.
[[nodiscard]] ParamValue parseParamValue(const PF_ParamDef& def, int index,
                                         const std::string& text);

// The parameter's value as its record holds it now.
[[nodiscard]] ParamValue currentParamValue(const PF_ParamDef& def);

// One line per parameter: identifier, group, kind, range and default, and
// the display name.
void listParams(const std::deque<PF_ParamDef>& defs, std::ostream& out);

}  // namespace host::cli
