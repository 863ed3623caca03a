// Small readers for the plug-in's binaries: the exports, imports and resources
// of a 64-bit Windows library (PE32+) and the exported symbols of an ELF64
// shared object. Every read is bounds-checked; a malformed file throws
// std::runtime_error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace binimage {

std::vector<uint8_t> ReadFile(const std::string& path);

class PeImage {
public:
    explicit PeImage(std::vector<uint8_t> bytes);

    uint16_t Machine() const { return machine_; }
    bool IsDll() const { return (characteristics_ & 0x2000) != 0; }
    bool IsPe32Plus() const { return magic_ == 0x20b; }

    // Names in the export name table, in table order.
    std::vector<std::string> ExportNames() const;
    // Number of entries in the export address table (named or not).
    uint32_t ExportFunctionCount() const;
    // Library names of the import directory, in order.
    std::vector<std::string> ImportLibraries() const;
    // Size of the delay-load import directory (0 when there is none).
    uint32_t DelayImportSize() const { return Directory(13).size; }

    // The data of resource type `type` (a name), id `id`, language `lang`.
    std::optional<std::vector<uint8_t>> Resource(const std::string& type, uint32_t id,
                                                 uint32_t lang) const;

private:
    struct DataDir {
        uint32_t rva = 0, size = 0;
    };
    struct Section {
        uint32_t va, vsize, rawOffset, rawSize;
    };

    DataDir Directory(uint32_t index) const;
    size_t Offset(uint32_t rva) const;
    uint16_t U16(size_t off) const;
    uint32_t U32(size_t off) const;
    std::string CString(uint32_t rva) const;

    // Finds the entry of a resource directory (offset relative to the resource
    // section) by name (when `name` is set) or by id; returns its raw target.
    std::optional<uint32_t> ResourceEntry(uint32_t dirOffset, const std::string* name,
                                          uint32_t id) const;

    std::vector<uint8_t> bytes_;
    uint16_t machine_ = 0, characteristics_ = 0, magic_ = 0;
    uint32_t dirCount_ = 0;
    size_t dirTable_ = 0;
    std::vector<Section> sections_;
};

// Defined global or weak symbols with default or protected visibility in an
// ELF64 little-endian file's dynamic symbol table: what the object exports.
std::vector<std::string> ElfExportedSymbols(const std::vector<uint8_t>& bytes);

}  // namespace binimage
