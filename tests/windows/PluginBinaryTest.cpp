// The shipped plug-in binaries: what the host sees before it calls any code.
// The Windows library exports the two entry points, imports only the system
// runtime, and carries the "PIPL" registration resource; the Linux module
// exports the same two entry points and nothing else.
#include "BinaryImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using binimage::PeImage;

const std::vector<std::string> kEntryPoints = {"EffectMain", "PluginDataEntryFunction2"};

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Registration resource as the host reads it: a 10-byte header, then 13
// records (vendor '8BIM', key, id 0, data length, data padded to 4 bytes).
// Four-character codes are little-endian 32-bit numbers, so they appear with
// their characters reversed.
const char kPiplBytes[] =
    "\x01\x00"
    "\x00\x00\x00\x00"
    "\x0d\x00\x00\x00"
    // kind: 'eFKT'
    "MIB8"
    "dnik"
    "\0\0\0\0"
    "\x04\0\0\0"
    "TKFe"
    // name: "Gluvane"
    "MIB8"
    "eman"
    "\0\0\0\0"
    "\x08\0\0\0"
    "\x07"
    "Gluvane"
    // catg: "Gluvane"
    "MIB8"
    "gtac"
    "\0\0\0\0"
    "\x08\0\0\0"
    "\x07"
    "Gluvane"
    // 8664: "EffectMain", terminator and one byte of padding
    "MIB8"
    "4668"
    "\0\0\0\0"
    "\x0c\0\0\0"
    "EffectMain"
    "\0\0"
    // ePVR: 2.0
    "MIB8"
    "RVPe"
    "\0\0\0\0"
    "\x04\0\0\0"
    "\x02\0"
    "\0\0"
    // eSVR: 13.29
    "MIB8"
    "RVSe"
    "\0\0\0\0"
    "\x04\0\0\0"
    "\x0d\0"
    "\x1d\0"
    // eVER: 0x00080601
    "MIB8"
    "REVe"
    "\0\0\0\0"
    "\x04\0\0\0"
    "\x01\x06\x08\0"
    // eINF: 0, two padding bytes outside the length
    "MIB8"
    "FNIe"
    "\0\0\0\0"
    "\x02\0\0\0"
    "\0\0"
    "\0\0"
    // eGLO: 0x06000204
    "MIB8"
    "OLGe"
    "\0\0\0\0"
    "\x04\0\0\0"
    "\x04\x02\0\x06"
    // eGL2: 0x08001408
    "MIB8"
    "2LGe"
    "\0\0\0\0"
    "\x04\0\0\0"
    "\x08\x14\0\x08"
    // eMNA: "Quenlatch Gluvane", two bytes of padding
    "MIB8"
    "ANMe"
    "\0\0\0\0"
    "\x14\0\0\0"
    "\x11"
    "Quenlatch Gluvane"
    "\0\0"
    // aeFL: 0
    "MIB8"
    "LFea"
    "\0\0\0\0"
    "\x04\0\0\0"
    "\0\0\0\0"
    // eURL: empty
    "MIB8"
    "LRUe"
    "\0\0\0\0"
    "\x04\0\0\0"
    "\0\0\0\0";
static_assert(sizeof(kPiplBytes) - 1 == 302, "registration resource is 302 bytes");

std::string Hex(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    std::string s;
    char buf[4];
    for (size_t i = from; i < std::min(bytes.size(), from + count); ++i) {
        std::snprintf(buf, sizeof buf, "%02x ", bytes[i]);
        s += buf;
    }
    return s;
}

class WindowsPlugin : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef GLUVANE_WINDOWS_PLUGIN_FILE
        image_.emplace(binimage::ReadFile(GLUVANE_WINDOWS_PLUGIN_FILE));
#else
        GTEST_SKIP() << "no Windows plug-in configured (GLUVANE_WINDOWS_PLUGIN)";
#endif
    }
    const PeImage& Image() const {
        return *image_;
    }

private:
    std::optional<PeImage> image_;
};

TEST_F(WindowsPlugin, IsA64BitLibrary) {
    EXPECT_EQ(Image().Machine(), 0x8664);
    EXPECT_TRUE(Image().IsDll());
}

TEST_F(WindowsPlugin, ExportsExactlyTheEntryPoints) {
    EXPECT_EQ(Sorted(Image().ExportNames()), kEntryPoints);
    EXPECT_EQ(Image().ExportFunctionCount(), 2u) << "no exports by ordinal only";
}

TEST_F(WindowsPlugin, ImportsOnlyTheSystemRuntime) {
    std::vector<std::string> libs = Image().ImportLibraries();
    for (std::string& lib : libs)
        std::transform(lib.begin(), lib.end(), lib.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
    EXPECT_EQ(Sorted(libs), (std::vector<std::string>{"kernel32.dll", "msvcrt.dll"}));
    EXPECT_EQ(Image().DelayImportSize(), 0u);
}

TEST_F(WindowsPlugin, CarriesTheRegistrationResource) {
    const auto pipl = Image().Resource("PIPL", 16000, 1033);
    ASSERT_TRUE(pipl.has_value()) << "no PIPL resource 16000 in language 1033";
    const std::vector<uint8_t> expected(kPiplBytes, kPiplBytes + sizeof(kPiplBytes) - 1);
    ASSERT_EQ(pipl->size(), expected.size());
    const auto diff = std::mismatch(pipl->begin(), pipl->end(), expected.begin());
    const size_t at = size_t(diff.first - pipl->begin());
    EXPECT_EQ(at, expected.size())
        << "first difference at byte " << at << "\n  got:      " << Hex(*pipl, at, 16)
        << "\n  expected: " << Hex(expected, at, 16);
}

TEST(LinuxPlugin, ExportsExactlyTheEntryPoints) {
#ifdef GLUVANE_LINUX_PLUGIN_FILE
    EXPECT_EQ(Sorted(binimage::ElfExportedSymbols(binimage::ReadFile(GLUVANE_LINUX_PLUGIN_FILE))),
              kEntryPoints);
#else
    GTEST_SKIP() << "the Linux plug-in is not built";
#endif
}

}  // namespace
