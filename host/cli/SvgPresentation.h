#pragma once

// What an element's presentation attributes and style attribute say of
// display and font-size, and its conditional processing attributes.

#include "host/cli/SvgSyntax.h"

#include <pugixml.hpp>
#include <string_view>

namespace host::cli::svg {

// The font size where no element gives one, in px.
constexpr double kInitialFontSize = 16;

// `v` without the whitespace around it.
[[nodiscard]] std::string_view trimmed(std::string_view v);

// What an element's attributes and style attribute say of display and
// font-size.
struct Presentation {
    bool displayNone = false;  // display:none anywhere
    bool fontGiven = false;
    svg::FontSize font;
};

[[nodiscard]] Presentation presentationOf(const pugi::xml_node& node);

// The conditional processing attribute that fails on this element, or
// nullptr. The reader's language is English; it has SVG 1.1's features and
// no extension but XHTML in <foreignObject>.
[[nodiscard]] const char* failingCondition(const pugi::xml_node& node);

}  // namespace host::cli::svg
