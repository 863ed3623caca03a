#pragma once

// The one spacing rule of the command line's values: blanks around a value,
// and around each part of a list (a colour's channels, WxH, X,Y,W,H, N/D,
// A-B), are ignored; a blank inside a number makes it no number.

#include <string>
#include <vector>

namespace host::cli {

// The text without the blanks (spaces, tabs, line ends) at either end.
[[nodiscard]] std::string trimmed(const std::string& text);

// The parts of `text` between the separators, each trimmed; one part when
// there is no separator.
[[nodiscard]] std::vector<std::string> splitTrimmed(const std::string& text, char separator);

}  // namespace host::cli
