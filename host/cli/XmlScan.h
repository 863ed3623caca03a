#pragma once

// The one pass over the file's UTF-8 text before it is parsed.

#include "host/cli/XmlText.h"

#include <string>

namespace host::cli::xml {

// The DOCTYPE's entities declared, their references expanded, the parsed
// tree's nodes counted against their limits and the faults the parser would
// let through refused, in a message that names `file`. `text` is empty
// where nothing was expanded: the parser reads `doc` as it is.
[[nodiscard]] Text scan(const std::string& doc, const std::string& file);

}  // namespace host::cli::xml
