#include "host/cli/XmlText.h"

#include "host/cli/SvgSyntax.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace host::cli::xml {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The characters of UTF-8 text in [from, to).
std::size_t characters(const char* from, const char* to) {
    return static_cast<std::size_t>(std::count_if(
        from, to, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Encodings ----------------------------------------------------------------

// The encoding the XML declaration at the start names, lower case; empty
// without one.
std::string declaredEncoding(const std::string& text) {
    if (text.compare(0, 5, "<?xml") != 0 || text.size() < 6 || !isSpace(text[5]))
        return "";
    const std::size_t end = text.find("?>");
    const std::size_t at = text.find("encoding", 5);
    if (at == std::string::npos || at > end)
        return "";
    std::size_t i = at + 8;
    while (i < end && isSpace(text[i]))
        ++i;
    if (i >= end || text[i] != '=')
        return "";
    ++i;
    while (i < end && isSpace(text[i]))
        ++i;
    if (i >= end || (text[i] != '"' && text[i] != '\''))
        return "";
    const std::size_t close = text.find(text[i], i + 1);
    if (close == std::string::npos || close > end)
        return "";
    return lowered(text.substr(i + 1, close - i - 1));
}

// windows-1252's characters at 0x80..0x9F; where it has none, the C1
// control of that number, as browsers read it.
constexpr std::uint16_t kCp1252[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Refuses the file at the character after the text `read` so far.
[[noreturn]] void notValid(const std::string& file, const std::string& name,
                           const std::string& read) {
    throw std::invalid_argument("cannot read " + file + ": it is not valid " + name +
                                " at character " +
                                std::to_string(svg::characterPosition(read, read.size())));
}

// UTF-16 (unit 2) or UTF-32 (unit 4) from byte `from`, big- or
// little-endian, as UTF-8.
std::string fromWide(const std::string& in, std::size_t from, std::size_t unit, bool big,
                     const char* name, const std::string& file) {
    std::string out;
    out.reserve((in.size() - from) / unit * 3 / 2);
    const auto read = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < unit; ++k) {
            const std::uint32_t b = static_cast<unsigned char>(in[at + k]);
            v |= b << (8 * (big ? unit - 1 - k : k));
        }
        return v;
    };
    const auto bad = [&]() { notValid(file, name, out); };
    for (std::size_t at = from; at < in.size();) {
        if (in.size() - at < unit)
            bad();
        std::uint32_t cp = read(at);
        at += unit;
        if (unit == 2 && cp >= 0xD800 && cp < 0xDC00) {
            if (in.size() - at < unit)
                bad();
            const std::uint32_t low = read(at);
            if (low < 0xDC00 || low >= 0xE000)
                bad();
            at += unit;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if ((cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) {
            bad();
        }
        appendUtf8(out, cp);
    }
    return out;
}

[[noreturn]] void notKnown(const std::string& file, const std::string& name) {
    throw std::invalid_argument("cannot read " + file + ": it is in the encoding '" + name +
                                "', which this system does not convert: save it as UTF-8");
}

// A name as XML writes encodings: a letter, then letters, digits and ._-
// (nothing a converter could take as a path or an option).
bool isEncodingName(const std::string& name) {
    return !name.empty() && name[0] >= 'a' && name[0] <= 'z' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                      c == '-';
           });
}

// Encodings whose text may be all ASCII bytes and still mean other
// characters.
bool isSevenBit(const std::string& name) {
    return name.rfind("iso-2022", 0) == 0 || name == "utf-7" || name == "hz-gb-2312";
}

#ifdef _WIN32

// The Windows code page of an encoding name, or 0.
unsigned codePage(const std::string& name) {
    static const struct {
        const char* name;
        unsigned page;
    } kNames[] = {{"shift_jis", 932},     {"sjis", 932},          {"ms_kanji", 932},
                  {"csshiftjis", 932},    {"windows-31j", 932},   {"euc-jp", 20932},
                  {"iso-2022-jp", 50220}, {"euc-kr", 949},        {"ks_c_5601-1987", 949},
                  {"gb2312", 936},        {"gbk", 936},           {"gb18030", 54936},
                  {"big5", 950},          {"koi8-r", 20866},      {"koi8-u", 21866},
                  {"macintosh", 10000},   {"x-mac-roman", 10000}, {"utf-7", 65000},
                  {"iso-8859-2", 28592},  {"iso-8859-3", 28593},  {"iso-8859-4", 28594},
                  {"iso-8859-5", 28595},  {"iso-8859-6", 28596},  {"iso-8859-7", 28597},
                  {"iso-8859-8", 28598},  {"iso-8859-9", 28599},  {"iso-8859-13", 28603},
                  {"iso-8859-15", 28605}, {"tis-620", 874}};
    std::string key = name;
    // iso8859-15 and iso_8859-15 as iso-8859-15
    if (key.rfind("iso8859-", 0) == 0 || key.rfind("iso_8859-", 0) == 0)
        key = "iso-8859-" + key.substr(key.find('-') + 1);
    for (const auto& n : kNames)
        if (key == n.name)
            return n.page;
    // windows-1251, cp1251, ibm866: the number is the code page
    for (const char* prefix : {"windows-", "cp", "ibm"})
        if (key.rfind(prefix, 0) == 0) {
            const std::string digits = key.substr(std::strlen(prefix));
            if (!digits.empty() && digits.size() <= 5 &&
                std::all_of(digits.begin(), digits.end(),
                            [](char c) { return c >= '0' && c <= '9'; }))
                return static_cast<unsigned>(std::stoul(digits));
        }
    return 0;
}

// The text in a Windows code page as UTF-8.
std::string fromNamed(const std::string& in, const std::string& name, const std::string& file) {
    const unsigned page = codePage(name);
    CPINFO info{};
    if (page == 0 || !IsValidCodePage(page) || !GetCPInfo(page, &info) ||
        in.size() > static_cast<std::size_t>(INT32_MAX))
        notKnown(file, name);
    // These code pages take no flags
    const bool strict = !(page == 42 || (page >= 50220 && page <= 50229) ||
                          (page >= 57002 && page <= 57011) || page == 65000);
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    const auto convert = [&](const char* from, std::size_t n, wchar_t* to, int room) {
        return MultiByteToWideChar(page, flags, from, static_cast<int>(n), to, room);
    };
    const int units = convert(in.data(), in.size(), nullptr, 0);
    if (units <= 0) {
        // Where it goes wrong: character by character where a character is
        // one byte or two; in the code pages of longer ones, at the start
        std::string read;
        std::size_t at = 0;
        while (at < in.size() && info.MaxCharSize <= 2) {
            const std::size_t n =
                info.MaxCharSize == 2 && IsDBCSLeadByteEx(page, static_cast<BYTE>(in[at])) ? 2 : 1;
            wchar_t one[2];
            const int got = convert(in.data() + at, std::min(n, in.size() - at), one, 2);
            if (got <= 0)
                break;
            for (int k = 0; k < got; ++k)
                appendUtf8(read, one[k]);
            at += n;
        }
        notValid(file, name, read);
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    convert(in.data(), in.size(), &wide[0], units);
    std::string utf16(wide.size() * 2, '\0');
    for (std::size_t k = 0; k < wide.size(); ++k) {
        utf16[2 * k] = static_cast<char>(wide[k] & 0xFF);
        utf16[2 * k + 1] = static_cast<char>((wide[k] >> 8) & 0xFF);
    }
    return fromWide(utf16, 0, 2, false, "UTF-16", file);
}

#else

// The name glibc's converter reads an encoding by: where browsers read a
// name as a wider code page, that code page.
std::string converterName(const std::string& name) {
    if (name == "shift_jis" || name == "sjis" || name == "ms_kanji" || name == "csshiftjis")
        return "CP932";
    if (name == "euc-kr" || name == "ks_c_5601-1987")
        return "CP949";
    if (name == "gb2312")
        return "GBK";
    return name;
}

// The text in the encoding the system's iconv knows by `name`, as UTF-8.
std::string fromNamed(const std::string& in, const std::string& name, const std::string& file) {
    struct Converter {
        iconv_t cd;
        ~Converter() {
            if (cd != reinterpret_cast<iconv_t>(-1))
                iconv_close(cd);
        }
    } converter{iconv_open("UTF-8", converterName(name).c_str())};
    if (converter.cd == reinterpret_cast<iconv_t>(-1))
        notKnown(file, name);
    // Room for two bytes a byte, as the single-byte encodings of other
    // scripts need; more only for rarer ones
    std::string out(2 * in.size() + 16, '\0');
    char* from = const_cast<char*>(in.data());
    std::size_t left = in.size();
    std::size_t done = 0;
    // The text, then the converter's state shifted back to its first
    for (bool flush = false;;) {
        char* to = &out[done];
        std::size_t room = out.size() - done;
        const std::size_t r = flush ? iconv(converter.cd, nullptr, nullptr, &to, &room)
                                    : iconv(converter.cd, &from, &left, &to, &room);
        const int error = errno;
        done = static_cast<std::size_t>(to - out.data());
        if (r != static_cast<std::size_t>(-1)) {
            if (flush)
                break;
            flush = true;
        } else if (error == E2BIG) {
            out.resize(out.size() + out.size() / 2);
        } else {
            out.resize(done);
            notValid(file, name, out);
        }
    }
    out.resize(done);
    return out;
}

#endif

// The text as UTF-8.
std::string toUtf8(std::string&& in, const std::string& file) {
    const auto byte = [&](std::size_t k) {
        return k < in.size() ? static_cast<unsigned char>(in[k]) : 0x100u;
    };
    const unsigned b0 = byte(0), b1 = byte(1), b2 = byte(2), b3 = byte(3);
    // Byte order marks, then "<?" in the wide encodings
    const struct {
        unsigned b[4];
        std::size_t from, unit;
        bool big;
    } kWide[] = {{{0, 0, 0xFE, 0xFF}, 4, 4, true},     {{0xFF, 0xFE, 0, 0}, 4, 4, false},
                 {{0xFE, 0xFF, 256, 256}, 2, 2, true}, {{0xFF, 0xFE, 256, 256}, 2, 2, false},
                 {{0, 0, 0, '<'}, 0, 4, true},         {{'<', 0, 0, 0}, 0, 4, false},
                 {{0, '<', 0, '?'}, 0, 2, true},       {{'<', 0, '?', 0}, 0, 2, false}};
    for (const auto& w : kWide) {
        const unsigned got[4] = {b0, b1, b2, b3};
        if (std::equal(w.b, w.b + 4, got,
                       [](unsigned want, unsigned b) { return want == 256 || want == b; }))
            return fromWide(in, w.from, w.unit, w.big, w.unit == 2 ? "UTF-16" : "UTF-32", file);
    }
    if (b0 == 0xEF && b1 == 0xBB && b2 == 0xBF) {
        in.erase(0, 3);
        return std::move(in);
    }
    // Without a byte order mark or "<?" in a wide form, UTF-16 or UTF-32
    // declared is UTF-8 mislabelled, as the parser reads it
    const std::string name = declaredEncoding(in);
    if (name.empty() || name == "utf-8" || name == "utf8" || name == "us-ascii" ||
        name == "ascii" || name.rfind("utf-16", 0) == 0 || name.rfind("utf-32", 0) == 0)
        return std::move(in);
    const bool latin1 = name == "iso-8859-1" || name == "iso8859-1" || name == "iso_8859-1" ||
                        name == "latin1" || name == "latin-1" || name == "l1";
    const bool cp1252 = name == "windows-1252" || name == "cp1252";
    const std::size_t high = static_cast<std::size_t>(
        std::find_if(in.begin(), in.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) -
        in.begin());
    if (high == in.size() && !isSevenBit(name))
        return std::move(in);
    if (!latin1 && !cp1252) {
        if (!isEncodingName(name))
            notKnown(file, name);
        return fromNamed(in, name, file);
    }
    std::string out(in, 0, high);
    out.reserve(in.size() + (in.size() - high) / 2);
    for (std::size_t k = high; k < in.size(); ++k) {
        const auto u = static_cast<unsigned char>(in[k]);
        appendUtf8(out, cp1252 && u >= 0x80 && u < 0xA0 ? kCp1252[u - 0x80] : u);
    }
    return out;
}

// Entities -----------------------------------------------------------------

struct Entity {
    std::string value;      // the replacement text, its character references resolved
    bool external = false;  // SYSTEM or PUBLIC, parsed or not
    bool plain = false;     // no reference, markup or quote in it
    bool active = false;    // being expanded
};

// The text of a declaration, read forward.
struct Cursor {
    const char* p;
    const char* end;

    bool atEnd() const { return p >= end; }
    bool space() {
        const char* from = p;
        while (p < end && isSpace(*p))
            ++p;
        return p > from;
    }
    bool take(const char* word) {
        const std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(end - p) < n || std::memcmp(p, word, n) != 0)
            return false;
        p += n;
        return true;
    }
    bool skipPast(const char* word) {
        const std::string_view rest(p, static_cast<std::size_t>(end - p));
        const std::size_t at = rest.find(word);
        if (at == std::string_view::npos)
            return false;
        p += at + std::strlen(word);
        return true;
    }
    std::string name() {
        const char* from = p;
        while (p < end && !isSpace(*p) && std::strchr("[]<>\"'%;&", *p) == nullptr)
            ++p;
        return std::string(from, p);
    }
    // A quoted literal; its text into `text` when given.
    bool quoted(std::string* text = nullptr) {
        if (p >= end || (*p != '"' && *p != '\''))
            return false;
        const char* close = static_cast<const char*>(std::memchr(p + 1, *p, end - p - 1));
        if (!close)
            return false;
        if (text)
            text->assign(p + 1, close);
        p = close + 1;
        return true;
    }
    // SYSTEM "uri" or PUBLIC "id" "uri", where it stands: 1 read, 0 none,
    // -1 bad.
    int externalId() {
        const bool system = take("SYSTEM");
        if (!system && !take("PUBLIC"))
            return 0;
        if (!space() || !quoted() || (!system && (!space() || !quoted())))
            return -1;
        return 1;
    }
};

// An entity's literal value as its replacement text: character references
// are replaced now, entity references when it is used. False for a bad
// character reference.
bool resolveCharacterReferences(const std::string& literal, std::string& out) {
    out.reserve(literal.size());
    for (std::size_t i = 0; i < literal.size();) {
        if (literal.compare(i, 2, "&#") != 0) {
            out += literal[i++];
            continue;
        }
        std::size_t j = i + 2;
        const bool hex = j < literal.size() && literal[j] == 'x';
        j += hex ? 1 : 0;
        std::uint32_t cp = 0;
        const std::size_t digits = j;
        for (; j < literal.size() && literal[j] != ';'; ++j) {
            const char d = literal[j];
            int v = -1;
            if (d >= '0' && d <= '9')
                v = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                v = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                v = d - 'A' + 10;
            if (v < 0 || cp > 0x10FFFF)
                return false;
            cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
        }
        if (j == digits || j >= literal.size() || cp == 0 || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp < 0xE000))
            return false;
        appendUtf8(out, cp);
        i = j + 1;
    }
    return true;
}

// One pass over the file's text: the DOCTYPE's entities declared, their
// references expanded (into a new text, from the first expansion on), and
// the faults the parser would let through refused. The text an entity
// brings in is scanned as the file is, from a stack of inputs, so nothing
// here recurses, and each byte is looked at a bounded number of times.
class Expander {
public:
    Expander(const std::string& doc, const std::string& file) : doc_(doc), file_(file) {}

    Text run() {
        inputs_.push_back({doc_.data(), doc_.data() + doc_.size(), doc_.data(), doc_.data()});
        while (!inputs_.empty()) {
            Input& in = inputs_.back();
            if (in.pos == in.end) {
                endInput();
                continue;
            }
            switch (state_) {
                case State::Content:
                    content(in);
                    break;
                case State::Tag:
                    tag(in);
                    break;
                case State::Value:
                    value(in);
                    break;
                default:
                    skipPast(in, endOf(state_));
                    break;
            }
        }
        Text result;
        result.expansions = std::move(expansions_);
        result.elements = elements_;
        if (expanding_)
            result.text = std::move(out_);
        return result;
    }

private:
    enum class State {
        Content,
        Tag,
        Value,
        EndTag,
        Comment,
        CData,
        Instruction
    };

    struct Input {
        const char* begin;
        const char* end;
        const char* pos;
        const char* copied;  // what is before it is in out_ when expanding
        Entity* entity = nullptr;
        const char* ampersand = nullptr;  // the next '&' at or after pos, or end
        const char* lessThan = nullptr;   // the next '<' at or after pos, or end
    };

    [[noreturn]] void refuse(const std::string& what) const {
        throw std::invalid_argument("cannot read " + file_ + ": " + what + " at character " +
                                    std::to_string(position()));
    }

    // Where the scan is in the file: in an entity's text, at the reference
    // that brought it in.
    std::size_t position() const {
        const char* at = inputs_.size() > 1 ? topReference_ : inputs_[0].pos;
        return svg::characterPosition(doc_, static_cast<std::size_t>(at - doc_.data()));
    }

    // Copies what the current input has scanned, up to `to`.
    void copyTo(const char* to) {
        Input& in = inputs_.back();
        if (expanding_ && to > in.copied) {
            out_.append(in.copied, to);
            if (inputs_.size() > 1)
                addEntityBytes(static_cast<std::size_t>(to - in.copied));
        }
        in.copied = to;
    }

    void addEntityBytes(std::size_t n) {
        entityBytes_ += n;
        if (entityBytes_ > kMaxEntityBytes)
            refuse("its entity references expand to more than " +
                   std::to_string(kMaxEntityBytes >> 20) + " MiB (each counts at least " +
                   std::to_string(kReferenceCost) + " bytes)");
    }

    void endInput() {
        copyTo(inputs_.back().end);
        Entity* entity = inputs_.back().entity;
        inputs_.pop_back();
        if (!entity)
            return;
        entity->active = false;
        if (inputs_.size() == 1)
            expansions_.back().end = out_.size();
    }

    // The next `c` at or after the input's position, or its end: found
    // once and kept in `cached` until the scan passes it, so that text of
    // many references is searched once.
    static const char* next(Input& in, const char*& cached, char c) {
        if (!cached || cached < in.pos) {
            cached = static_cast<const char*>(std::memchr(in.pos, c, in.end - in.pos));
            if (!cached)
                cached = in.end;
        }
        return cached;
    }

    const char* nextAmpersand(Input& in) { return next(in, in.ampersand, '&'); }

    void content(Input& in) {
        const char* stop = next(in, in.lessThan, '<');
        if (depth_ == 0) {
            // Outside the root element, only markup and whitespace
            const char* text = std::find_if(in.pos, stop, [](char c) { return !isSpace(c); });
            if (text != stop) {
                in.pos = text;
                refuse(rootSeen_ ? "text after the root element" : "text before the root element");
            }
        } else {
            // A run of text that is not all whitespace becomes a node of
            // the parsed tree
            if (!inText_ && std::find_if(in.pos, stop, [](char c) { return !isSpace(c); }) != stop)
                countText();
            if (const char* amp = nextAmpersand(in); amp < stop) {
                in.pos = amp;
                reference(in);
                return;
            }
        }
        in.pos = stop;
        if (stop < in.end)
            markup(in);
    }

    void countText() {
        inText_ = true;
        if (++texts_ > kMaxTexts)
            refuse("it has more than " + std::to_string(kMaxTexts) + " runs of text");
    }

    // At '<' in content.
    void markup(Input& in) {
        Cursor c{in.pos, in.end};
        inText_ = false;
        if (c.take("<!--")) {
            state_ = State::Comment;
        } else if (c.take("<![CDATA[")) {
            countText();
            inText_ = false;
            state_ = State::CData;
        } else if (c.take("<?")) {
            state_ = State::Instruction;
        } else if (c.take("</")) {
            state_ = State::EndTag;
        } else if (c.take("<!DOCTYPE")) {
            if (rootSeen_ || doctypeSeen_ || inputs_.size() > 1)
                refuse(rootSeen_ ? "a DOCTYPE after the root element"
                                 : "a DOCTYPE where none may stand");
            doctypeSeen_ = true;
            c.p = in.pos;
            doctype(c);
        } else {
            if (depth_ == 0 && rootSeen_)
                refuse("a second root element");
            rootSeen_ = true;
            if (++elements_ > kMaxElements)
                refuse("it has more than " + std::to_string(kMaxElements) + " elements");
            ++c.p;
            slash_ = false;
            state_ = State::Tag;
        }
        in.pos = c.p;
    }

    void tag(Input& in) {
        for (; in.pos < in.end; ++in.pos) {
            const char c = *in.pos;
            if (c == '"' || c == '\'') {
                if (++attributes_ > kMaxAttributes)
                    refuse("it has more than " + std::to_string(kMaxAttributes) + " attributes");
                ++in.pos;
                valueInput_ = inputs_.size();
                valueEnd_ = static_cast<const char*>(std::memchr(in.pos, c, in.end - in.pos));
                if (!valueEnd_)
                    refuse("an attribute value without its closing quote");
                if (const void* lt = std::memchr(in.pos, '<', valueEnd_ - in.pos)) {
                    in.pos = static_cast<const char*>(lt);
                    refuse("a '<' in an attribute value");
                }
                state_ = State::Value;
                return;
            }
            if (c == '>') {
                ++in.pos;
                if (!slash_)
                    ++depth_;
                state_ = State::Content;
                return;
            }
            if (!isSpace(c))
                slash_ = c == '/';
        }
    }

    void value(Input& in) {
        if (inputs_.size() == valueInput_) {
            if (const char* amp = nextAmpersand(in); amp < valueEnd_) {
                in.pos = amp;
                reference(in);
                return;
            }
            in.pos = valueEnd_ + 1;
            slash_ = false;
            state_ = State::Tag;
            return;
        }
        // An entity's text inside a value: its quotes are data
        for (; in.pos < in.end; ++in.pos) {
            const char c = *in.pos;
            if (c == '<')
                refuse("a '<' in an attribute value");  // at the reference
            if (c == '&') {
                reference(in);
                return;
            }
            if (c == '"' || c == '\'') {
                copyTo(in.pos);
                out_ += c == '"' ? "&quot;" : "&apos;";
                addEntityBytes(6);
                in.copied = in.pos + 1;
            }
        }
    }

    // What ends an end tag, a comment, a CDATA section or an instruction.
    static const char* endOf(State s) {
        return s == State::EndTag    ? ">"
               : s == State::Comment ? "-->"
               : s == State::CData   ? "]]>"
                                     : "?>";
    }

    void skipPast(Input& in, const char* end) {
        Cursor c{in.pos, in.end};
        if (!c.skipPast(end)) {
            in.pos = in.end;
            return;
        }
        in.pos = c.p;
        if (state_ == State::EndTag && depth_ > 0)
            --depth_;
        state_ = State::Content;
    }

    // At '&' in content or in an attribute value.
    void reference(Input& in) {
        const char* p = in.pos + 1;
        if (p < in.end && *p == '#') {
            ++p;
            const bool hex = p < in.end && *p == 'x';
            p += hex ? 1 : 0;
            const char* digits = p;
            while (p < in.end && (hex ? std::isxdigit(static_cast<unsigned char>(*p)) != 0
                                      : (*p >= '0' && *p <= '9')))
                ++p;
            if (p == digits || p == in.end || *p != ';')
                refuse("a bad character reference");
            in.pos = p + 1;
            return;
        }
        const char* name = p;
        while (p < in.end && !isSpace(*p) && std::strchr(";&<>\"'=/", *p) == nullptr)
            ++p;
        if (p == name || p == in.end || *p != ';')
            refuse("an '&' that starts no entity or character reference");
        const std::string key(name, p);
        static const char* const kPredefined[] = {"lt", "gt", "amp", "apos", "quot"};
        if (std::any_of(std::begin(kPredefined), std::end(kPredefined),
                        [&](const char* n) { return key == n; })) {
            in.pos = p + 1;
            return;
        }
        if (inputs_.size() == 1)
            topReference_ = in.pos;
        const auto found = entities_.find(key);
        if (found == entities_.end())
            refuse("a reference to the undeclared entity '" + key + "'");
        Entity& entity = found->second;
        if (entity.external)
            throw std::invalid_argument(file_ + " refers to the external entity '" + key +
                                        "' at character " + std::to_string(position()) +
                                        ", which this reader does not read");
        if (entity.active)
            refuse("the entity '" + key + "' refers to itself");
        if (!expanding_) {
            expanding_ = true;
            out_.reserve(doc_.size() + doc_.size() / 8);
        }
        copyTo(in.pos);
        in.pos = in.copied = p + 1;
        const bool top = inputs_.size() == 1;
        if (top)
            expansions_.push_back({out_.size(), out_.size(), characters(topReference_, in.pos)});
        // Each reference counts for at least kReferenceCost bytes, even when
        // its entity is empty: references to nothing, nested or many in the
        // file, are not free
        if (entity.plain) {
            // Nothing in it to scan: its text as it is
            out_ += entity.value;
            addEntityBytes(std::max(entity.value.size(), kReferenceCost));
            if (top)
                expansions_.back().end = out_.size();
            return;
        }
        addEntityBytes(kReferenceCost);
        entity.active = true;
        const char* text = entity.value.data();
        inputs_.push_back({text, text + entity.value.size(), text, text, &entity});
    }

    // At "<!DOCTYPE": the internal subset's general entities are declared.
    void doctype(Cursor& c) {
        c.take("<!DOCTYPE");
        const auto bad = [&]() {
            inputs_[0].pos = c.p;
            refuse("a DOCTYPE that does not parse");
        };
        if (!c.space() || c.name().empty())
            bad();
        c.space();
        const int id = c.externalId();
        if (id < 0)
            bad();
        c.space();
        if (c.take("[")) {
            while (!c.take("]")) {
                if (c.atEnd())
                    bad();
                if (c.space())
                    continue;
                if (c.take("<!ENTITY")) {
                    if (!entityDeclaration(c))
                        bad();
                } else if (c.take("<!--")) {
                    if (!c.skipPast("-->"))
                        bad();
                } else if (c.take("<?")) {
                    if (!c.skipPast("?>"))
                        bad();
                } else if (c.take("<!")) {
                    // Another declaration: to its '>', past quoted text
                    while (!c.take(">")) {
                        if (c.atEnd())
                            bad();
                        if (*c.p != '"' && *c.p != '\'')
                            ++c.p;
                        else if (!c.quoted())
                            bad();
                    }
                } else if (c.take("%")) {
                    if (c.name().empty() || !c.take(";"))
                        bad();
                } else {
                    bad();
                }
            }
            c.space();
        }
        if (!c.take(">"))
            bad();
    }

    // After "<!ENTITY"; false when it does not parse.
    bool entityDeclaration(Cursor& c) {
        if (!c.space())
            return false;
        const bool parameter = c.take("%");
        if (parameter && !c.space())
            return false;
        const std::string name = c.name();
        if (name.empty() || !c.space())
            return false;
        Entity entity;
        const int id = c.externalId();
        if (id < 0)
            return false;
        if (id > 0) {
            entity.external = true;
            // An unparsed entity's notation
            if (c.space() && c.take("NDATA") && (!c.space() || c.name().empty()))
                return false;
        } else {
            std::string literal;
            if (!c.quoted(&literal) || !resolveCharacterReferences(literal, entity.value))
                return false;
            entity.plain = entity.value.find_first_of("&<\"'") == std::string::npos;
        }
        c.space();
        if (!c.take(">"))
            return false;
        // Parameter entities serve only the DTD; the first declaration of a
        // name binds it.
        if (!parameter)
            entities_.emplace(name, std::move(entity));
        return true;
    }

    const std::string& doc_;
    const std::string& file_;
    std::unordered_map<std::string, Entity> entities_;
    std::vector<Input> inputs_;
    State state_ = State::Content;
    std::size_t valueInput_ = 0;      // the input whose quote ends the value
    const char* valueEnd_ = nullptr;  // that quote
    bool slash_ = false;              // the tag's last mark so far is '/'
    std::size_t depth_ = 0;
    bool rootSeen_ = false;
    bool doctypeSeen_ = false;
    std::size_t elements_ = 0;
    std::size_t attributes_ = 0;
    std::size_t texts_ = 0;               // runs of text and CDATA sections in elements
    bool inText_ = false;                 // in a run of text already counted
    const char* topReference_ = nullptr;  // the file's reference being expanded

    bool expanding_ = false;
    std::string out_;
    std::size_t entityBytes_ = 0;
    std::vector<Text::Expansion> expansions_;
};

}  // namespace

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
    Text text = Expander(utf8, file).run();
    if (text.expansions.empty())
        text.text = std::move(utf8);
    return text;
}

}  // namespace host::cli::xml
