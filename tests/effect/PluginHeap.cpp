// The process's operator new and delete for the effect tests: plain malloc
// blocks with a word in front that says how far the block starts before the
// pointer handed out and whether it was counted for the plug-in's image.

#include "PluginHeap.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <new>

namespace {

// The plug-in's image while a count runs; empty otherwise.
std::atomic<std::uintptr_t> g_low{0};
// A caller counts only when g_low <= its address < g_high, so with both bounds at zero no address
// qualifies and nothing is counted.
std::atomic<std::uintptr_t> g_high{0};
// Rises on each counted take and falls on each give of a block whose word carries kCounted, so it
// still falls after the count has ended; g_taken only rises.
std::atomic<long> g_live{0};
std::atomic<long> g_taken{0};

// The word sits in the last bytes of the header, just before the pointer handed out, so that
// pointer keeps at least max_align_t alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);
// The header size is stored shifted left by one, which leaves the low bit free for this flag.
constexpr std::uintptr_t kCounted = 1;

// Example: a plain new of 24 bytes with a 16-byte kHeader mallocs 40, returns base + 16 and stores
// the word 32, or 33 if the caller is inside the image.
void* take(std::size_t size, std::size_t align, const void* caller) noexcept {
    const std::size_t header = align > kHeader ? align : kHeader;
    // Keeps header + size from wrapping; the null return becomes bad_alloc in takeOrThrow.
    if (size > SIZE_MAX - header)
        return nullptr;
    void* base = nullptr;
    // For a larger alignment the header equals it, so base + header keeps the alignment
    // posix_memalign gave base.
    if (align > kHeader) {
        if (posix_memalign(&base, align, header + size) != 0)
            base = nullptr;
    } else {
        base = std::malloc(header + size);
    }
    if (!base)
        return nullptr;
    // The return address of the replacing operator, that is, the code that asked for the block.
    const auto at = reinterpret_cast<std::uintptr_t>(caller);
    const bool counted =
        at >= g_low.load(std::memory_order_relaxed) && at < g_high.load(std::memory_order_relaxed);
    if (counted) {
        g_live.fetch_add(1, std::memory_order_relaxed);
        g_taken.fetch_add(1, std::memory_order_relaxed);
    }
    unsigned char* block = static_cast<unsigned char*>(base) + header;
    const std::uintptr_t word = (header << 1) | (counted ? kCounted : 0);
    // memcpy reads no alignment into the word's position.
    std::memcpy(block - sizeof(word), &word, sizeof(word));
    return block;
}

void* takeOrThrow(std::size_t size, std::size_t align, const void* caller) {
    void* p = take(size, align, caller);
    if (!p)
        throw std::bad_alloc();
    return p;
}

// Works for every block handed out by take, whatever form of delete is called: the word alone
// gives the flag and the distance back to the malloc block.
void give(void* p) noexcept {
    if (!p)
        return;
    unsigned char* block = static_cast<unsigned char*>(p);
    std::uintptr_t word = 0;
    std::memcpy(&word, block - sizeof(word), sizeof(word));
    if (word & kCounted)
        g_live.fetch_sub(1, std::memory_order_relaxed);
    // word >> 1 is the header size, so this frees the pointer malloc or posix_memalign returned.
    std::free(block - (word >> 1));
}

std::size_t alignOf(std::align_val_t a) {
    return static_cast<std::size_t>(a);
}

// The address range of the loaded object that holds `anchor`.
struct Image {
    std::uintptr_t anchor = 0, low = 0, high = 0;
};

// Spans all PT_LOAD segments of one object, from the lowest start to the highest end; returning 1
// stops dl_iterate_phdr, which then returns 1 too.
int findImage(dl_phdr_info* info, std::size_t, void* data) {
    Image& image = *static_cast<Image*>(data);
    std::uintptr_t low = UINTPTR_MAX, high = 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        low = start < low ? start : low;
        high = start + ph.p_memsz > high ? start + ph.p_memsz : high;
    }
    // An object with no PT_LOAD segment keeps low at UINTPTR_MAX and high at 0, so it never
    // matches.
    if (image.anchor < low || image.anchor >= high)
        return 0;
    image.low = low;
    image.high = high;
    return 1;
}

}  // namespace

namespace gluvane_test {

PluginHeapCount::PluginHeapCount(const char* pluginPath) {
    // RTLD_NOLOAD loads nothing: a plug-in not already loaded leaves watching_ false.
    void* handle = dlopen(pluginPath, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return;
    Image image;
    // The address of EffectMain serves as a point known to lie inside the plug-in's image.
    image.anchor = reinterpret_cast<std::uintptr_t>(dlsym(handle, "EffectMain"));
    dlclose(handle);
    if (!image.anchor || !dl_iterate_phdr(findImage, &image))
        return;
    // The counters are zeroed before the range is set, and g_high is set last, so no block counts
    // until the whole range is in place.
    g_live = 0;
    g_taken = 0;
    g_low = image.low;
    g_high = image.high;
    watching_ = true;
}

// Only stops new blocks from being counted; blocks already flagged still lower g_live when given
// back.
PluginHeapCount::~PluginHeapCount() {
    g_low = 0;
    g_high = 0;
}

long PluginHeapCount::live() const {
    return g_live.load();
}

long PluginHeapCount::taken() const {
    return g_taken.load();
}

}  // namespace gluvane_test

// Replacements of the global allocation functions. Each notes its own caller.

void* operator new(std::size_t size) {
    // Every form passes its own return address, so blocks are charged to the code that wrote new;
    // alignment 0 means the default header.
    return takeOrThrow(size, 0, __builtin_return_address(0));
}
void* operator new[](std::size_t size) {
    return takeOrThrow(size, 0, __builtin_return_address(0));
}
// The nothrow forms hand take's null straight back.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return take(size, 0, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return take(size, 0, __builtin_return_address(0));
}
void* operator new(std::size_t size, std::align_val_t align) {
    return takeOrThrow(size, alignOf(align), __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return takeOrThrow(size, alignOf(align), __builtin_return_address(0));
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return take(size, alignOf(align), __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return take(size, alignOf(align), __builtin_return_address(0));
}

// No form of delete needs its size or alignment argument, since the word before each block records
// everything give needs.
void operator delete(void* p) noexcept {
    give(p);
}
void operator delete[](void* p) noexcept {
    give(p);
}
void operator delete(void* p, std::size_t) noexcept {
    give(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    give(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    give(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    give(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    give(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    give(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    give(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    give(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    give(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    give(p);
}
