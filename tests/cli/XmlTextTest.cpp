// The text the SVG reader parses: files in the encodings the system
// converts read as their UTF-8 copies, with positions that count the
// characters as written, and the limits, checked before parsing, that keep
// what a hostile file costs in step with its size.
#include "CliTestSupport.h"
#include "host/cli/XmlText.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace host::cli;

namespace {

const std::string kOpen = "<svg xmlns='http://www.w3.org/2000/svg'>";

using cli_test::repeated;
using cli_test::svgRefusal;

// What preparing the text says when it refuses, or "accepted".
std::string refusal(const std::string& text) {
    try {
        (void)xml::prepare(text, "t.svg");
        return "accepted";
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
}

// Entities e0 (`first`) to eN, each level ten references to the one before,
// and the body referring to the last.
std::string nestedEntities(int levels, const std::string& first) {
    std::string text = "<!DOCTYPE svg [<!ENTITY e0 '" + first + "'>";
    for (int k = 1; k <= levels; ++k)
        text += "<!ENTITY e" + std::to_string(k) + " '" +
                repeated("&e" + std::to_string(k - 1) + ";", 10) + "'>";
    return text + "]>" + kOpen + "<title>&e" + std::to_string(levels) +
           ";</title><path d='M 0 0 L 1 1'/></svg>";
}

// A file in an encoding the system converts reads as its UTF-8 copy: the
// same element by the same id (non-ASCII in the file's encoding), the same
// path, and the same positions in messages.
TEST(XmlText, EncodingsTheSystemConvertsReadAsTheirUtf8Copy) {
    const struct {
        std::string name;
        std::string bytes;  // `utf8` in that encoding
        std::string utf8;
    } cases[] = {
        // Where ISO-8859-1 has the currency sign, the euro sign
        {"ISO-8859-15", "\xa4\xa6\xb8", "\u20ac\u0160\u017e"},
        {"windows-1251", "\xcf\xf0\xe8\xe2\xe5\xf2", "\u041f\u0440\u0438\u0432\u0435\u0442"},
        {"KOI8-R", "\xf0\xd2\xc9\xd7\xc5\xd4", "\u041f\u0440\u0438\u0432\u0435\u0442"},
        // Two bytes a character, the second of the last a backslash
        {"Shift_JIS", "\x93\xfa\x96\x7b\x95\x5c", "\u65e5\u672c\u8868"},
        {"EUC-KR", "\xc7\xd1\xb1\xdb", "\ud55c\uae00"},
    };
    for (const auto& c : cases) {
        // The copy's declaration as long as the file's
        const auto declaration = [&](const std::string& declared) {
            return "<?xml version='1.0' encoding='" + declared + "'" +
                   std::string(c.name.size() - declared.size(), ' ') + "?>";
        };
        const auto file = [&](const std::string& text, const std::string& declared) {
            return declaration(declared) + kOpen + "<title>" + text +
                   "</title><path d='M 3 3 L 4 4'/><path id='" + text +
                   "' transform='translate(5 6)' d='M 1 1 L 2 2'/></svg>";
        };
        const std::string copy = file(c.utf8, "UTF-8");
        const SvgPath want = readSvgText(copy, "t.svg", c.utf8, {});
        const SvgPath got = readSvgText(file(c.bytes, c.name), "t.svg", c.utf8, {});
        EXPECT_EQ(got.element, "<path id=\"" + c.utf8 + "\">") << c.name;
        EXPECT_EQ(got.data, want.data) << c.name;
        EXPECT_EQ(got.toLayer.e, want.toLayer.e) << c.name;
        EXPECT_EQ(got.toLayer.f, want.toLayer.f) << c.name;

        // A fault after the non-ASCII text, at the same character
        const auto faulty = [&](const std::string& text, const std::string& declared) {
            return declaration(declared) + kOpen + "<title>" + text +
                   "</title><path d='M 1 1' d='M 2 2'/></svg>";
        };
        const std::string said = svgRefusal(faulty(c.bytes, c.name));
        EXPECT_NE(said.find("a second attribute 'd'"), std::string::npos) << said;
        EXPECT_EQ(said, svgRefusal(faulty(c.utf8, "UTF-8"))) << c.name;
    }
}

// What the system cannot convert is refused in one line that names the
// encoding, and where the text goes wrong; a name no converter knows is
// read only when every byte is ASCII.
TEST(XmlText, EncodingsNotConvertedAreRefusedInOneLine) {
    const std::string title = kOpen + "<title>";
    const std::string path = "</title><path d='M 0 0 L 1 1'/></svg>";
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        // A lead byte without its second byte, after two characters
        {"<?xml version='1.0' encoding='Shift_JIS'?>" + title + "\x82\xa0\x82'" + path,
         "cannot read t.svg: it is not valid shift_jis at character " +
             std::to_string(42 + title.size() + 2)},
        {"<?xml version='1.0' encoding='x-made-up'?>" + title + "\xe9" + path,
         "cannot read t.svg: it is in the encoding 'x-made-up', which this system does not "
         "convert: save it as UTF-8"},
        // Not a name as XML writes one: never handed to the converter
        {"<?xml version='1.0' encoding='UTF-8//TRANSLIT'?>" + title + "\xe9" + path,
         "cannot read t.svg: it is in the encoding 'utf-8//translit', which this system does "
         "not convert"},
        {"<?xml version='1.0' encoding='x-made-up'?>" + title + "plain" + path, "accepted"},
    };
    for (const auto& c : cases) {
        const std::string said = refusal(c.text);
        EXPECT_EQ(said.rfind(c.message, 0), 0u) << said;
        EXPECT_EQ(said.find('\n'), std::string::npos) << said;
    }
}

// Every reference to an entity counts against the expansion limit, so
// levels of references to nothing are refused at once; files that refer to
// entities as drawings do are read.
TEST(XmlText, EntityReferencesCountAgainstTheLimit) {
    const std::string limit = "cannot read t.svg: its entity references expand to more than 16 MiB";
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {nestedEntities(10, ""), limit},
        {nestedEntities(12, ""), limit},
        {nestedEntities(9, "<g/>"), limit},
        {nestedEntities(5, ""), "accepted"},
        {nestedEntities(4, "x"), "accepted"},
        // In the file itself
        {"<!DOCTYPE svg [<!ENTITY e ''>]>" + kOpen + "<title>" + repeated("&e;", 1100000) +
             "</title></svg>",
         limit},
    };
    for (const auto& c : cases) {
        const std::string said = refusal(c.text);
        EXPECT_EQ(said.rfind(c.message, 0), 0u) << said.substr(0, 200);
    }
}

// Text of references is expanded in one pass, as written: the predefined
// and character references left to the parser, an entity's text and
// markup brought in where it is referred to, and positions after it
// counted in the file.
TEST(XmlText, TextOfReferencesExpandsAsWritten) {
    const std::string doctype = "<!DOCTYPE svg [<!ENTITY t 'a&amp;<g/>b&#65;'>]>";
    const std::string body = "<title>x&amp;y&t;&t;z&lt;&#x42;</title><desc>&amp;&t;</desc>";
    const xml::Text text = xml::prepare(doctype + kOpen + body + "<path/></svg>", "t.svg");
    EXPECT_EQ(text.text, doctype + kOpen +
                             "<title>x&amp;ya&amp;<g/>bAa&amp;<g/>bAz&lt;&#x42;</title>"
                             "<desc>&amp;a&amp;<g/>bA</desc><path/></svg>");
    EXPECT_EQ(text.elements, 7u);
    const std::size_t path = text.text.find("<path");
    EXPECT_EQ(text.position(path), doctype.size() + kOpen.size() + body.size() + 1);

    // A long text of references, then markup
    const std::string many = kOpen + "<desc>" + repeated("&amp;", 200000) + "</desc><path/></svg>";
    const xml::Text long_ = xml::prepare(many, "t.svg");
    EXPECT_EQ(long_.elements, 3u);
    EXPECT_TRUE(long_.expansions.empty());
}

// The parsed tree's nodes are counted before parsing, and a file of more
// than the limits is refused in one line that names the limit: attributes,
// and runs of text and CDATA sections in elements (text of whitespace alone
// makes no node).
TEST(XmlText, NodesOfTheParsedTreeAreLimited) {
    // The root's xmlns and n - 1 more
    const auto attributes = [](std::size_t n) {
        return kOpen + repeated("<g a='' b=\"\" c='' d=''/>", (n - 1) / 4) +
               repeated("<g a=''/>", (n - 1) % 4) + "</svg>";
    };
    const std::string atTexts = std::to_string(xml::kMaxTexts);
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {attributes(xml::kMaxAttributes), "accepted"},
        {attributes(xml::kMaxAttributes + 1), "cannot read t.svg: it has more than " +
                                                  std::to_string(xml::kMaxAttributes) +
                                                  " attributes at character"},
        {kOpen + repeated("x<!---->", xml::kMaxTexts) + "</svg>", "accepted"},
        {kOpen + repeated("x<!---->", xml::kMaxTexts) + "y</svg>",
         "cannot read t.svg: it has more than " + atTexts + " runs of text at character"},
        {kOpen + repeated("x<![CDATA[ ]]>", xml::kMaxTexts / 2) + "<![CDATA[]]></svg>",
         "cannot read t.svg: it has more than " + atTexts + " runs of text"},
        {kOpen + repeated(" <?pi?>\n", xml::kMaxTexts + 1) + "</svg>", "accepted"},
    };
    for (const auto& c : cases) {
        const std::string said = refusal(c.text);
        EXPECT_EQ(said.rfind(c.message, 0), 0u) << said.substr(0, 200);
        EXPECT_EQ(said.find('\n'), std::string::npos) << said.substr(0, 200);
    }
}

}  // namespace
