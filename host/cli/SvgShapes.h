#pragma once

// Paths and basic shapes: their lengths, whether they draw something, and
// the path data SVG defines each basic shape to be.

#include "host/cli/PathData.h"
#include "host/cli/SvgDocument.h"

#include <pugixml.hpp>
#include <string>

namespace host::cli::svg {

// The length attribute `name` in px: a percentage of `whole`, em of
// `fontSize`; `fallback` when it is missing, invalid or beyond a double.
[[nodiscard]] double lengthOf(const pugi::xml_node& node, const char* name, double whole,
                              double fallback, double fontSize);

// A length of `sign` (1 positive, 0 zero, -1 not negative) at this font
// size, given and valid.
[[nodiscard]] bool lengthIs(const pugi::xml_node& node, const char* name, int sign,
                            double fontSize);

// A length attribute that is given, valid and positive.
[[nodiscard]] bool positive(const pugi::xml_node& node, const char* name, double fontSize);

// A radius attribute that is given and valid (a negative one is not).
[[nodiscard]] bool radiusGiven(const pugi::xml_node& node, const char* name, double fontSize);

// Does the path or shape draw something where it is rendered, at this
// font size?
[[nodiscard]] bool hasGeometry(const Element& e, double fontSize);

// The path data of a basic shape, as SVG defines it, its lengths in a
// viewport of `w` x `h` at this font size; what of its points SVG draws in
// part is said in `out`'s warnings.
[[nodiscard]] std::string shapeData(const Element& e, double w, double h, double font,
                                    SvgPath& out);

}  // namespace host::cli::svg
