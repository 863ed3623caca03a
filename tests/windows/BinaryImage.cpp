/*
 * Reads a whole executable into memory and answers questions about it by parsing its headers in
 * place. PE32+ images give their exports, imported libraries and resources, and ELF64 files give
 * their exported dynamic symbols. PeImage's constructor checks the signatures and records the data
 * directory table and one entry per section header. Every later query maps relative addresses to
 * file offsets through those sections. All reads go through the bounds-checked helpers, so a
 * truncated or inconsistent file ends in std::runtime_error.
 */
#include "BinaryImage.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace binimage {

namespace {

// Little-endian integer at `off`, bounds-checked.
uint64_t ReadLE(const std::vector<uint8_t>& b, size_t off, size_t width) {
    // Checking off first and then width against size - off keeps off + width from wrapping; size
    // 10, off 8, width 4 gives 4 > 2 and throws.
    if (off > b.size() || width > b.size() - off)
        throw std::runtime_error("read past end of file");
    uint64_t v = 0;
    // Byte i fills bits 8i to 8i+7, so bytes 34 12 read with width 2 give 0x1234.
    for (size_t i = 0; i < width; ++i)
        v |= uint64_t(b[off + i]) << (8 * i);
    return v;
}

// Zero-terminated text at `off`, bounds-checked.
std::string ReadCString(const std::vector<uint8_t>& b, size_t off) {
    std::string s;
    for (;; ++off) {
        // Text that runs to the end of the buffer without a zero byte throws rather than being
        // returned cut short.
        if (off >= b.size())
            throw std::runtime_error("unterminated string");
        if (b[off] == 0)
            return s;
        s.push_back(char(b[off]));
    }
}

}  // namespace

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    // istreambuf_iterator copies raw characters without skipping whitespace, so the vector holds
    // the file byte for byte.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// PE32+ ----------------------------------------------------------------------

PeImage::PeImage(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
    if (bytes_.size() < 0x40 || bytes_[0] != 'M' || bytes_[1] != 'Z')
        throw std::runtime_error("no MZ header");
    const size_t pe = U32(0x3c);
    if (U32(pe) != 0x00004550)
        throw std::runtime_error("no PE signature");
    const size_t coff = pe + 4;
    machine_ = U16(coff + 0);
    const uint16_t sectionCount = U16(coff + 2);
    const uint16_t optSize = U16(coff + 16);
    characteristics_ = U16(coff + 18);
    // The COFF header is 20 bytes long, so the optional header starts right after it; its magic
    // decides the PE32+ layout the later offsets assume.
    const size_t opt = coff + 20;
    magic_ = U16(opt);
    if (!IsPe32Plus())
        throw std::runtime_error("not a PE32+ image");
    dirCount_ = U32(opt + 108);
    dirTable_ = opt + 112;
    // Section headers follow the optional header, whose size comes from the COFF header, and each
    // is 40 bytes long.
    const size_t table = opt + optSize;
    for (size_t i = 0; i < sectionCount; ++i) {
        const size_t s = table + 40 * i;
        sections_.push_back({U32(s + 12), U32(s + 8), U32(s + 20), U32(s + 16)});
    }
}

uint16_t PeImage::U16(size_t off) const {
    return uint16_t(ReadLE(bytes_, off, 2));
}
uint32_t PeImage::U32(size_t off) const {
    return uint32_t(ReadLE(bytes_, off, 4));
}

PeImage::DataDir PeImage::Directory(uint32_t index) const {
    // An index past the image's own count returns an empty entry, and callers treat its zero size
    // as an absent directory.
    if (index >= dirCount_)
        return {};
    return {U32(dirTable_ + 8 * index), U32(dirTable_ + 8 * index + 4)};
}

size_t PeImage::Offset(uint32_t rva) const {
    for (const Section& s : sections_) {
        // Only raw file data counts: with va 0x1000, raw offset 0x400 and raw size 0x200, rva
        // 0x1010 maps to 0x410 and rva 0x1200 throws.
        if (rva >= s.va && rva - s.va < s.rawSize)
            return size_t(s.rawOffset) + (rva - s.va);
    }
    throw std::runtime_error("address outside the file's sections");
}

std::string PeImage::CString(uint32_t rva) const {
    return ReadCString(bytes_, Offset(rva));
}

uint32_t PeImage::ExportFunctionCount() const {
    const DataDir d = Directory(0);
    // This is the count of function addresses, which can differ from the count of names that
    // ExportNames reads at offset 24.
    return d.size == 0 ? 0 : U32(Offset(d.rva) + 20);
}

std::vector<std::string> PeImage::ExportNames() const {
    std::vector<std::string> names;
    const DataDir d = Directory(0);
    if (d.size == 0)
        return names;
    const size_t dir = Offset(d.rva);
    const uint32_t count = U32(dir + 24);
    const size_t table = Offset(U32(dir + 32));
    for (uint32_t i = 0; i < count; ++i)
        names.push_back(CString(U32(table + 4 * size_t(i))));
    return names;
}

std::vector<std::string> PeImage::ImportLibraries() const {
    std::vector<std::string> libs;
    const DataDir d = Directory(1);
    if (d.size == 0)
        return libs;
    // Descriptors of 20 bytes, ended by an all-zero one.
    for (size_t desc = Offset(d.rva);; desc += 20) {
        const uint32_t name = U32(desc + 12);
        if (name == 0 && U32(desc) == 0 && U32(desc + 16) == 0)
            break;
        libs.push_back(CString(name));
    }
    return libs;
}

std::optional<uint32_t> PeImage::ResourceEntry(uint32_t dirOffset, const std::string* name,
                                               uint32_t id) const {
    const size_t base = Offset(Directory(2).rva);
    const size_t dir = base + dirOffset;
    // A directory's 16-byte header ends with the named and id entry counts, and its 8-byte entries
    // follow.
    const size_t entries = size_t(U16(dir + 12)) + U16(dir + 14);
    for (size_t i = 0; i < entries; ++i) {
        const size_t e = dir + 16 + 8 * i;
        const uint32_t key = U32(e);
        const bool named = (key & 0x80000000u) != 0;
        // Named entries are only matched when a name is given, and id entries only when it is not.
        if (named != (name != nullptr))
            continue;
        if (!named) {
            if (key == id)
                return U32(e + 4);
            continue;
        }
        // Names are a 16-bit length and that many UTF-16 units.
        const size_t str = base + (key & 0x7fffffffu);
        const uint16_t len = U16(str);
        bool same = len == name->size();
        for (size_t k = 0; same && k < len; ++k)
            same = U16(str + 2 + 2 * k) == uint8_t((*name)[k]);
        if (same)
            return U32(e + 4);
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> PeImage::Resource(const std::string& type, uint32_t id,
                                                      uint32_t lang) const {
    if (Directory(2).size == 0)
        return std::nullopt;
    // The high bit of an entry's value marks a subdirectory; otherwise the value is the offset of
    // a data entry.
    constexpr uint32_t kSubdir = 0x80000000u;
    // Three levels: type, id, language; the last one points at a data entry.
    const auto byType = ResourceEntry(0, &type, 0);
    if (!byType || !(*byType & kSubdir))
        return std::nullopt;
    const auto byId = ResourceEntry(*byType & ~kSubdir, nullptr, id);
    if (!byId || !(*byId & kSubdir))
        return std::nullopt;
    const auto byLang = ResourceEntry(*byId & ~kSubdir, nullptr, lang);
    if (!byLang || (*byLang & kSubdir))
        return std::nullopt;
    // Like the subdirectory offsets, the data entry's offset is relative to the resource
    // directory, and the entry holds the data's address and then its size.
    const size_t entry = Offset(Directory(2).rva) + *byLang;
    const uint32_t size = U32(entry + 4);
    const size_t data = Offset(U32(entry));
    if (data > bytes_.size() || size > bytes_.size() - data)
        throw std::runtime_error("resource past end of file");
    return std::vector<uint8_t>(bytes_.begin() + long(data), bytes_.begin() + long(data + size));
}

// ELF64 ----------------------------------------------------------------------

std::vector<std::string> ElfExportedSymbols(const std::vector<uint8_t>& b) {
    if (b.size() < 64 || b[0] != 0x7f || b[1] != 'E' || b[2] != 'L' || b[3] != 'F')
        throw std::runtime_error("no ELF header");
    if (b[4] != 2 || b[5] != 1)
        throw std::runtime_error("not a little-endian ELF64 file");
    const uint64_t shoff = ReadLE(b, 0x28, 8);
    const uint64_t shentsize = ReadLE(b, 0x3a, 2);
    const uint64_t shnum = ReadLE(b, 0x3c, 2);
    auto section = [&](uint64_t i) { return size_t(shoff + i * shentsize); };

    std::vector<std::string> names;
    for (uint64_t i = 0; i < shnum; ++i) {
        const size_t sh = section(i);
        if (ReadLE(b, sh + 4, 4) != 11)
            continue;  // SHT_DYNSYM
        const uint64_t off = ReadLE(b, sh + 24, 8), size = ReadLE(b, sh + 32, 8);
        const uint64_t entsize = ReadLE(b, sh + 56, 8);
        // The linked string section's file offset is the base that each symbol's name offset is
        // added to.
        const size_t strtab = size_t(ReadLE(b, section(ReadLE(b, sh + 40, 4)) + 24, 8));
        if (entsize < 24)
            throw std::runtime_error("bad symbol size");
        // Entries are read every entsize bytes, and a trailing partial entry is skipped.
        for (uint64_t s = off; s + entsize <= off + size; s += entsize) {
            const uint64_t info = ReadLE(b, s + 4, 1), other = ReadLE(b, s + 5, 1);
            const uint64_t bind = info >> 4, type = info & 0xf, vis = other & 3;
            const bool global = bind == 1 || bind == 2 || bind == 10;  // global, weak, unique
            const bool visible = vis == 0 || vis == 3;                 // default, protected
            const bool defined = ReadLE(b, s + 6, 2) != 0;
            // Section (3) and file (4) symbols are left out, and a nonzero section index means the
            // symbol is defined in this file.
            if (global && visible && defined && type != 3 && type != 4)
                names.push_back(ReadCString(b, strtab + size_t(ReadLE(b, s, 4))));
        }
    }
    return names;
}

}  // namespace binimage
