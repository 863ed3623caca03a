// Writes the Windows registration resource ("PIPL") of the plug-in from the
// registration values that the code itself reports, so the two cannot drift.
// Runs on the build machine: GenPiPL <output file>.
//
// Layout: a 10-byte header (16-bit version 1, 32-bit reserved 0, 32-bit
// property count), then property records packed one after the other: vendor
// '8BIM', key, 32-bit id 0, 32-bit data length, the data, zero bytes up to the
// next multiple of 4. Integers are little-endian.
#include "Gluvane/Registration.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void PutU32(Bytes& b, uint32_t v) {
    PutU16(b, v & 0xffffu);
    PutU16(b, v >> 16);
}

void PadTo4(Bytes& b) {
    while (b.size() % 4 != 0)
        b.push_back(0);
}

// Text with a leading length byte, padded to 4 bytes within the data.
Bytes Pascal(const char* s) {
    const size_t n = std::strlen(s);
    if (n > 255)
        throw std::string("text too long for a length byte: ") + s;
    Bytes b{uint8_t(n)};
    b.insert(b.end(), s, s + n);
    PadTo4(b);
    return b;
}

// Zero-terminated text, padded to 4 bytes within the data.
Bytes CText(const char* s) {
    Bytes b(s, s + std::strlen(s) + 1);
    PadTo4(b);
    return b;
}

Bytes U32Data(uint32_t v) {
    Bytes b;
    PutU32(b, v);
    return b;
}

Bytes U16Pair(uint32_t first, uint32_t second) {
    Bytes b;
    PutU16(b, first);
    PutU16(b, second);
    return b;
}

struct Property {
    uint32_t key;
    Bytes data;
};

Bytes BuildPipl() {
    using namespace gluvane;
    Bytes info;
    PutU16(info, kResourceInfoFlags);

    const std::vector<Property> props = {
        {FourCC("kind"), U32Data(kEffectKind)},
        {FourCC("name"), Pascal(kDisplayName)},
        {FourCC("catg"), Pascal(kCategory)},
        {FourCC("8664"), CText(kEntryPointName)},
        {FourCC("ePVR"), U16Pair(kResourceFormatMajor, kResourceFormatMinor)},
        {FourCC("eSVR"), U16Pair(uint32_t(kApiMajorVersion), uint32_t(kApiMinorVersion))},
        {FourCC("eVER"), U32Data(kVersionWord)},
        {FourCC("eINF"), info},
        {FourCC("eGLO"), U32Data(uint32_t(kOutFlags))},
        {FourCC("eGL2"), U32Data(uint32_t(kOutFlags2))},
        {FourCC("eMNA"), Pascal(kMatchName)},
        {FourCC("aeFL"), U32Data(uint32_t(kReservedInfoResource))},
        {FourCC("eURL"), CText(kSupportURL)},
    };

    Bytes out;
    PutU16(out, 1);  // resource version
    PutU32(out, 0);  // reserved
    PutU32(out, uint32_t(props.size()));
    for (const Property& p : props) {
        const size_t start = out.size();
        PutU32(out, FourCC("8BIM"));
        PutU32(out, p.key);
        PutU32(out, 0);  // property id
        PutU32(out, uint32_t(p.data.size()));
        out.insert(out.end(), p.data.begin(), p.data.end());
        // Records start 4-aligned relative to the first one.
        while ((out.size() - start) % 4 != 0)
            out.push_back(0);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    Bytes pipl;
    try {
        pipl = BuildPipl();
    } catch (const std::string& e) {
        std::fprintf(stderr, "GenPiPL: %s\n", e.c_str());
        return 1;
    }
    if (pipl.size() != gluvane::kResourceSize) {
        std::fprintf(stderr, "GenPiPL: resource is %zu bytes, expected %u\n", pipl.size(),
                     unsigned(gluvane::kResourceSize));
        return 1;
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(pipl.data(), 1, pipl.size(), f) == pipl.size();
    if (std::fclose(f) != 0 || !ok) {
        std::perror(argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
