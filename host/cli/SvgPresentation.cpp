/*
 * Reads from an element what placing and choosing a drawing need: whether display is none, its
 * font size, and which conditional processing attribute fails. presentationOf takes the display
 * and font-size attributes, then lets the declarations of the style attribute override them.
 * failingCondition checks systemLanguage, requiredFeatures and requiredExtensions in that order.
 * words and trimmed are the small tokenizers both use, with whitespace as svg::isSpace defines it.
 */
#include "host/cli/SvgPresentation.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace host::cli::svg {

namespace {

// The words of a list attribute: separated by whitespace or commas.
std::vector<std::string> words(const char* text) {
    // "en, fr" gives "en" and "fr"; runs of separators make no empty words, so a list of only
    // separators is empty.
    std::vector<std::string> out;
    std::string word;
    // The loop ends only at the terminating NUL, which also flushes the last word.
    for (const char* p = text;; ++p) {
        if (*p == '\0' || *p == ',' || svg::isSpace(*p)) {
            if (!word.empty())
                out.push_back(std::move(word));
            word.clear();
            if (*p == '\0')
                return out;
        } else {
            word += *p;
        }
    }
}

}  // namespace

std::string_view trimmed(std::string_view v) {
    while (!v.empty() && svg::isSpace(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && svg::isSpace(v.back()))
        v.remove_suffix(1);
    return v;
}

Presentation presentationOf(const pugi::xml_node& node) {
    Presentation p;
    // Leading whitespace is skipped, and "none" must end the value or be followed by whitespace,
    // '!' or ';', so "nonessential" does not match; the match is case-sensitive.
    const auto isNone = [](std::string_view v) {
        while (!v.empty() && svg::isSpace(v.front()))
            v.remove_prefix(1);
        return v.compare(0, 4, "none") == 0 &&
               (v.size() == 4 || svg::isSpace(v[4]) || v[4] == '!' || v[4] == ';');
    };
    p.displayNone = isNone(node.attribute("display").value());
    // Read before the style, so that a valid declaration there replaces it.
    if (const pugi::xml_attribute a = node.attribute("font-size"))
        p.fontGiven = svg::parseFontSize(a.value(), p.font);

    // Declarations of font-size and of the font shorthand: the last valid
    // one counts, unless an earlier one is !important
    bool important = false;
    const auto fontSize = [&](std::string_view value, bool shorthand) {
        const std::size_t bang = value.find('!');
        const bool mark = bang != std::string_view::npos;
        // A '!' followed by anything but "important", after trimming, makes the whole declaration
        // ignored, as in "12px !bogus".
        if (mark && trimmed(value.substr(bang + 1)) != "important")
            return;
        // Once an !important size is taken, later plain declarations are skipped, though a later
        // !important one still replaces it.
        if (important && !mark)
            return;
        // With no '!', bang is npos and substr keeps the whole value.
        value = value.substr(0, bang);
        // The shorthand's size is its first word that is one (with a line
        // height after a slash), where a bare number is a weight
        for (std::size_t w = 0; w < value.size();) {
            while (w < value.size() && svg::isSpace(value[w]))
                ++w;
            std::size_t end = w;
            // For font-size the word runs to the end, so only the whole value is tried; for the
            // shorthand each whitespace-separated word is tried in turn.
            while (end < value.size() && (!shorthand || !svg::isSpace(value[end])))
                ++end;
            const std::string_view word = value.substr(w, end - w);
            svg::FontSize f;
            // "bold 12px/1.5 serif" tries "bold", then "12px", cut at the slash; the third
            // argument is true only for font-size itself. If no word parses, p and important stay
            // as they were.
            if (svg::parseFontSize(std::string(shorthand ? word.substr(0, word.find('/')) : word),
                                   f, !shorthand)) {
                p.font = f;
                p.fontGiven = true;
                important = mark;
                return;
            }
            w = end;
        }
    };
    const std::string_view style = node.attribute("style").value();
    for (std::size_t i = 0; i < style.size();) {
        // Declarations are split at every ';', the last needing none; pieces without ':' are
        // skipped.
        const std::size_t end = std::min(style.find(';', i), style.size());
        const std::string_view declaration = style.substr(i, end - i);
        const std::size_t colon = declaration.find(':');
        i = end + 1;
        if (colon == std::string_view::npos)
            continue;
        // Only the property is trimmed; leading space in the value is left to isNone and the
        // font-size scan.
        const std::string_view property = trimmed(declaration.substr(0, colon));
        const std::string_view value = declaration.substr(colon + 1);
        // A declaration here can only set none, never clear it.
        if (property == "display" && isNone(value))
            p.displayNone = true;
        else if (property == "font-size" || property == "font")
            fontSize(value, property == "font");
    }
    return p;
}

const char* failingCondition(const pugi::xml_node& node) {
    // Each condition returns its attribute's name on failure, so the first to fail in this order
    // is reported.
    if (const pugi::xml_attribute a = node.attribute("systemLanguage")) {
        const std::vector<std::string> tags = words(a.value());
        // Passes only if some tag is "en" or begins "en-", in any case; an empty list fails, since
        // none_of over nothing is true.
        if (std::none_of(tags.begin(), tags.end(), [](const std::string& tag) {
                return (tag.size() == 2 || (tag.size() > 2 && tag[2] == '-')) &&
                       std::tolower(static_cast<unsigned char>(tag[0])) == 'e' &&
                       std::tolower(static_cast<unsigned char>(tag[1])) == 'n';
            }))
            return "systemLanguage";
    }
    if (const pugi::xml_attribute a = node.attribute("requiredFeatures")) {
        const std::vector<std::string> features = words(a.value());
        // Fails when empty or when any feature does not begin with this prefix; rfind at position
        // 0 tests only the start.
        if (features.empty() ||
            std::any_of(features.begin(), features.end(), [](const std::string& f) {
                return f.rfind("http://www.w3.org/TR/SVG11/feature#", 0) != 0;
            }))
            return "requiredFeatures";
    }
    if (const pugi::xml_attribute a = node.attribute("requiredExtensions")) {
        const std::vector<std::string> extensions = words(a.value());
        // Likewise fails when empty or when any extension differs from the single string accepted.
        if (extensions.empty() ||
            std::any_of(extensions.begin(), extensions.end(),
                        [](const std::string& e) { return e != "http://www.w3.org/1999/xhtml"; }))
            return "requiredExtensions";
    }
    // Reached when every condition given passes, or none is given.
    return nullptr;
}

}  // namespace host::cli::svg
