/*
 * Trims blanks from values and splits lists, trimming each part.
 */
#include "host/cli/Text.h"

#include <cctype>

namespace host::cli {

namespace {

bool blank(char c) {
    // The cast keeps isspace defined for bytes above 127.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::string trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::vector<std::string> splitTrimmed(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        // With no separator left, npos as the length takes the rest, so "a,," gives the parts "a",
        // "" and "".
        parts.push_back(trimmed(text.substr(start, at == std::string::npos ? at : at - start)));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

}  // namespace host::cli
