#include "host/cli/XmlEncodings.h"

#include "host/cli/SvgSyntax.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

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

std::size_t characters(const char* from, const char* to) {
    return static_cast<std::size_t>(std::count_if(
        from, to, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string codePointName(std::uint32_t cp) {
    if (cp > 0x10FFFF)
        return "beyond U+10FFFF";
    static const char kHex[] = "0123456789ABCDEF";
    std::string digits;
    for (; cp > 0 || digits.size() < 4; cp >>= 4)
        digits.insert(digits.begin(), kHex[cp & 0xF]);
    return "U+" + digits;
}

void checkCharacters(const std::string& text, const std::string& file) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const auto refuse = [&](std::size_t at, const std::string& what) {
        throw std::invalid_argument("cannot read " + file + ": " + what + " at character " +
                                    std::to_string(characters(text.data(), text.data() + at) + 1));
    };
    const auto notUtf8 = [&](std::size_t at) { refuse(at, "it is not valid UTF-8"); };
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    for (std::size_t i = 0; i < n;) {
        // Eight bytes at a time while none is a control or beyond ASCII
        std::uint64_t w = 0;
        if (n - i >= 8) {
            std::memcpy(&w, s + i, 8);
            if (((w | ((w - 0x20 * kOnes) & ~w)) & kHigh) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned b = s[i];
        if (b < 0x80) {
            if (!isXmlChar(b))
                refuse(i, "a character XML does not allow (" + codePointName(b) + ")");
            ++i;
            continue;
        }
        // The lead byte gives the length, and the least code point of
        // that length (a smaller one is an overlong form)
        std::size_t length = 0;
        std::uint32_t cp = 0, least = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2, cp = b & 0x1F, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3, cp = b & 0x0F, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, cp = b & 0x07, least = 0x10000;
        } else {
            notUtf8(i);
        }
        if (n - i < length)
            notUtf8(i);
        for (std::size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                notUtf8(i);
            cp = (cp << 6) | (s[i + k] & 0x3Fu);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
            notUtf8(i);
        if (!isXmlChar(cp))
            refuse(i, "a character XML does not allow (" + codePointName(cp) + ")");
        i += length;
    }
}

namespace {

std::string lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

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

}  // namespace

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
    // "<?xm" in EBCDIC, as XML's rules for finding the encoding name it
    if (b0 == 0x4C && b1 == 0x6F && b2 == 0xA7 && b3 == 0x94)
        throw std::invalid_argument("cannot read " + file +
                                    ": it is in EBCDIC, which this reader does not read: save it "
                                    "as UTF-8");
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

}  // namespace host::cli::xml
