// The text the SVG reader parses: files in the encodings the system
// converts read as their UTF-8 copies, with positions that count the
// characters as written, and the limits, checked before parsing, that keep
// what a hostile file costs in step with its size.
#include "CliTestSupport.h"
#include "host/cli/SvgDocument.h"
#include "host/cli/XmlText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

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

// The scan counts the nodes the parser makes with the options the reader
// parses with: the same elements, attributes and runs of text, and no other
// node, in every way a file writes them. A parser option that makes more
// nodes (comments, whitespace text) fails here until the scan counts them.
TEST(XmlText, TheScanCountsTheNodesTheParserMakes) {
    const std::string doctype =
        "<!DOCTYPE svg [<!ENTITY g '<g a=\"1\">t</g>'><!ENTITY t 'text'><!ENTITY e ''>]>";
    const std::string files[] = {
        kOpen + "<path d='M 0 0'/></svg>",
        kOpen + "x<!---->y<?pi?>z<g/> w <g>\n\t</g>  </svg>",
        kOpen + "<![CDATA[]]><![CDATA[a]]>b<![CDATA[c]]></svg>",
        "<?xml version='1.0'?>\n<!-- c --><?pi?>" + kOpen + "a&amp;b&#65;c</svg>\n<!-- d -->",
        doctype + kOpen + "&g;&g;x&t;<g b='&t;' c=\"&e;\"/>&e; &e;</svg>",
        doctype + kOpen + "<title>&e;</title><desc> &t; </desc>&g;</svg>",
    };
    for (const std::string& file : files) {
        const xml::Text text = xml::prepare(file, "t.svg");
        const svg::NodeCounts parsed = svg::parsedNodes(text.text.empty() ? file : text.text);
        EXPECT_EQ(text.elements, parsed.elements) << file;
        EXPECT_EQ(text.attributes, parsed.attributes) << file;
        EXPECT_EQ(text.texts, parsed.texts) << file;
        EXPECT_EQ(parsed.other, 0u) << file;
    }
}

// Entity declarations are counted as the DOCTYPE is read, general and
// parameter, the second of a name too, and a DOCTYPE of more is refused
// where the first beyond the limit stands.
TEST(XmlText, EntityDeclarationsAreLimited) {
    const auto declarations = [](std::size_t n) {
        std::string text = "<!DOCTYPE svg [<!ENTITY % p ''><!ENTITY d ''>";
        text.reserve(n * 24);
        for (std::size_t k = 2; k < n; ++k)
            text += "<!ENTITY e" + std::to_string(k) + " ''>";
        return text + "]>" + kOpen + "&d;</svg>";
    };
    const std::string atLimit = declarations(xml::kMaxEntityDeclarations);
    EXPECT_EQ(refusal(atLimit), "accepted");
    const std::string beyond = atLimit.substr(0, atLimit.rfind("]>")) + "<!ENTITY d 'x'>]>";
    EXPECT_EQ(refusal(beyond), "cannot read t.svg: it declares more than " +
                                   std::to_string(xml::kMaxEntityDeclarations) +
                                   " entities at character " +
                                   std::to_string(atLimit.rfind("]>") + 1));
}

// One rule for the characters of every encoding, XML's: text that is not
// well-formed in its encoding, and characters XML does not allow, written
// or by a character reference, are refused where they stand, the same in
// UTF-8 and in UTF-16.
TEST(XmlText, CharactersXmlDoesNotAllowAreRefusedInEveryEncoding) {
    const std::string title = kOpen + "<title>\u00e9";
    const std::string at = " at character " + std::to_string(title.size());  // é is 2 bytes
    const std::string notUtf8 = "cannot read t.svg: it is not valid UTF-8" + at;
    const auto control = [&](const std::string& code) {
        return "cannot read t.svg: a character XML does not allow (" + code + ")" + at;
    };
    const auto reference = [&](const std::string& code) {
        return "cannot read t.svg: a character reference to a character XML does not allow (" +
               code + ")" + at;
    };
    const struct {
        std::string text;     // after the title's first character
        std::string message;  // "" for UTF-8 bytes that are not characters
        bool wide;            // the same text in UTF-16 says the same
    } cases[] = {
        // Latin-1 bytes under no declaration, and UTF-8 that is not
        // well-formed: stray or missing continuation bytes, overlong
        // forms, encoded surrogates, beyond U+10FFFF, a sequence cut short
        {"\xe9t\xe9", notUtf8, false},
        {"\x80", notUtf8, false},
        {"\xc3(", notUtf8, false},
        {"\xc0\xaf", notUtf8, false},
        {"\xe0\x80\xaf", notUtf8, false},
        {"\xf0\x80\x80\xaf", notUtf8, false},
        {"\xed\xa0\x80", notUtf8, false},
        {"\xf4\x90\x80\x80", notUtf8, false},
        {"\xf8\x88\x80\x80\x80", notUtf8, false},
        // Characters XML does not allow, in any encoding
        {std::string(1, '\0'), control("U+0000"), true},
        {"\x01", control("U+0001"), true},
        {"\x1f", control("U+001F"), true},
        {"\uffff", control("U+FFFF"), true},
        {"&#0;", reference("U+0000"), true},
        {"&#x1;", reference("U+0001"), true},
        {"&#xD800;", reference("U+D800"), true},
        {"&#xFFFE;", reference("U+FFFE"), true},
        {"&#x110000;", reference("beyond U+10FFFF"), true},
        {"&#99999999999999999999;", reference("beyond U+10FFFF"), true},
        // What XML allows
        {"\t\r\n\u0085\u00a0\ud7ff\ue000\ufffd\U00010000\U0010ffff", "accepted", true},
        {"&#9;&#xA;&#xd;&#x85;&#xD7FF;&#xE000;&#xFFFD;&#x10000;&#x10FFFF;&#00065;", "accepted",
         true},
    };
    for (const auto& c : cases) {
        const std::string file = title + c.text + "</title></svg>";
        EXPECT_EQ(refusal(file), c.message) << c.text;
        if (c.wide) {
            // Written in UTF-16 (little-endian, with its byte order mark)
            std::string wide = "\xff\xfe";
            for (std::size_t i = 0; i < file.size();) {
                const auto b = static_cast<unsigned char>(file[i]);
                const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                std::uint32_t cp = n == 1 ? b : b & (0x7F >> n);
                for (int k = 1; k < n; ++k)
                    cp = (cp << 6) | (static_cast<unsigned char>(file[i + k]) & 0x3F);
                i += static_cast<std::size_t>(n);
                std::vector<std::uint32_t> units{cp};
                if (cp >= 0x10000)
                    units = {0xD800 + ((cp - 0x10000) >> 10), 0xDC00 + ((cp - 0x10000) & 0x3FF)};
                for (const std::uint32_t u : units) {
                    wide += static_cast<char>(u & 0xFF);
                    wide += static_cast<char>(u >> 8);
                }
            }
            EXPECT_EQ(refusal(wide), c.message) << "UTF-16: " << c.text;
        }
    }

    // In an entity's literal, where the reference stands
    const std::string declared = "<!DOCTYPE svg [<!ENTITY e 'ab&#0;'>]>";
    EXPECT_EQ(refusal(declared + kOpen + "&e;</svg>"),
              "cannot read t.svg: a character reference to a character XML does not allow "
              "(U+0000) at character " +
                  std::to_string(declared.find("&#0;") + 1));
}

// Faults the parser would name as something else are named for what they
// are: a DOCTYPE whose entities a parameter entity may declare, and a file
// in EBCDIC.
TEST(XmlText, FaultsAreNamedForWhatTheyAre) {
    const std::string body = kOpen + "<title>&x;</title></svg>";
    const std::string pe = "<!DOCTYPE svg [<!ENTITY % pe '<!ENTITY x \"y\">'> %pe;]>";
    EXPECT_EQ(refusal(pe + body),
              "cannot read t.svg: a reference to the entity 'x' at character " +
                  std::to_string(pe.size() + body.find('&') + 1) +
                  ", which the DOCTYPE does not declare but may through its parameter entity "
                  "reference '%pe;': this reader does not expand parameter entities");
    EXPECT_EQ(refusal(body).rfind("cannot read t.svg: a reference to the undeclared entity 'x'", 0),
              0u);
    // "<?xml version='1.0'?><svg/>" in EBCDIC (code page 037)
    EXPECT_EQ(refusal("\x4c\x6f\xa7\x94\x93\x40\xa5\x85\x99\xa2\x89\x96\x95\x7e\x7d"
                      "\xf1\x4b\xf0\x7d\x6f\x6e\x4c\xa2\xa5\x87\x61\x6e"),
              "cannot read t.svg: it is in EBCDIC, which this reader does not read: save it as "
              "UTF-8");
}

}  // namespace
