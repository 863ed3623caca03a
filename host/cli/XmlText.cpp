#include "host/cli/XmlText.h"

#include "host/cli/XmlEncodings.h"
#include "host/cli/XmlScan.h"

#include <algorithm>

namespace host::cli::xml {

std::size_t Text::position(std::size_t at) const {
    // The characters of the file before `at`: those of `text` outside the
    // expansions, and the references they stand for
    std::size_t chars = 0, from = 0;
    const auto count = [&](std::size_t to) {
        return characters(text.data() + from, text.data() + to);
    };
    for (const Expansion& e : expansions) {
        if (at < e.at)
            break;
        chars += count(e.at);
        if (at < e.end)
            return chars + 1;
        chars += e.chars;
        from = e.end;
    }
    return chars + count(std::max(from, std::min(at, text.size()))) + 1;
}

Text prepare(std::string bytes, const std::string& file) {
    std::string utf8 = toUtf8(std::move(bytes), file);
    checkCharacters(utf8, file);
    Text text = scan(utf8, file);
    if (text.expansions.empty())
        text.text = std::move(utf8);
    return text;
}

}  // namespace host::cli::xml
