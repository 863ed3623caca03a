#include "host/cli/SvgFileBytes.h"

#include "host/cli/PathData.h"
#include "host/cli/SvgDocument.h"
#include "host/cli/System.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <utility>
#include <vector>
#include <zlib.h>

namespace host::cli::svg {

namespace {

// Bytes that come in pieces up to a cap, of a total not known before:
// kept in blocks and joined once, so that what has come is not copied each
// time the whole grows.
class Gathered {
public:
    explicit Gathered(std::size_t cap) : cap_(cap) {}

    // Room for more bytes, at most one past the cap.
    std::pair<char*, std::size_t> room() {
        if (blocks_.empty() || used_ == kBlock) {
            blocks_.emplace_back(new char[kBlock]);
            used_ = 0;
        }
        return {blocks_.back().get() + used_, std::min(kBlock - used_, cap_ + 1 - size_)};
    }
    // `n` bytes written into the room.
    void add(std::size_t n) {
        used_ += n;
        size_ += n;
    }
    bool full() const { return size_ > cap_; }

    // `head` and the bytes after it.
    std::string join(std::string head) const {
        const std::size_t start = head.size();
        head.resize(start + size_);
        for (std::size_t k = 0; k < blocks_.size(); ++k)
            std::memcpy(&head[start + k * kBlock], blocks_[k].get(),
                        k + 1 < blocks_.size() ? kBlock : used_);
        return head;
    }

private:
    static constexpr std::size_t kBlock = std::size_t(1) << 20;
    std::size_t cap_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0, size_ = 0;
};

}  // namespace

std::string readFileBytes(const std::string& file, std::vector<std::string>& warnings) {
    const auto cannot = [&](const std::string& why) {
        fail("cannot read SVG file " + file + ": " + why);
    };
    const auto tooLarge = [&](const char* what) {
        cannot(std::string(what) + " more than " + std::to_string(kMaxSvgFileBytes >> 20) +
               " MiB, beyond any drawing this reader takes");
    };
    struct stat st {};
    if (stat(file.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        cannot(unreadableReason(file));
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kMaxSvgFileBytes)
        tooLarge("it holds");
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        cannot(unreadableReason(file));
    std::string text(S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), in));
    // What a stream holds, or a file that grew
    Gathered rest(kMaxSvgFileBytes - text.size());
    while (!std::ferror(in) && !std::feof(in) && !rest.full()) {
        const auto [at, n] = rest.room();
        rest.add(std::fread(at, 1, n, in));
    }
    const bool readError = std::ferror(in) != 0;
    const int error = errno;
    std::fclose(in);
    if (readError)
        cannot(std::strerror(error));
    if (rest.full())
        tooLarge("it holds");
    text = rest.join(std::move(text));
    if (text.size() < 2 || static_cast<unsigned char>(text[0]) != 0x1f ||
        static_cast<unsigned char>(text[1]) != 0x8b)
        return text;

    // gzip, inflated up to the cap, member after member as gzip reads a
    // file of several. Its trailer's size is not trusted: it is checked
    // once the data before it has been inflated.
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        cannot("zlib cannot start");
    Gathered plain(kMaxSvgFileBytes);
    z.next_in = reinterpret_cast<Bytef*>(text.data());
    z.avail_in = static_cast<uInt>(text.size());
    int code = Z_OK;
    while (!plain.full()) {
        const auto [at, n] = plain.room();
        z.next_out = reinterpret_cast<Bytef*>(at);
        z.avail_out = static_cast<uInt>(n);
        code = inflate(&z, Z_NO_FLUSH);
        plain.add(n - z.avail_out);
        if (code == Z_STREAM_END && z.avail_in >= 2 && z.next_in[0] == 0x1f &&
            z.next_in[1] == 0x8b) {
            code = inflateReset(&z);
            continue;
        }
        // With room for more, Z_BUF_ERROR is input ended before the data
        if (code != Z_OK)
            break;
    }
    const std::string why = z.msg ? z.msg : "";
    const std::size_t after = z.avail_in;
    inflateEnd(&z);
    if (plain.full())
        tooLarge("it inflates to");
    if (code == Z_BUF_ERROR)
        cannot("it is truncated: its gzip data ends part way");
    if (code != Z_STREAM_END)
        cannot("bad gzip data" + (why.empty() ? "" : " (" + why + ")"));
    // Bytes after the last member that start no other, as gzip and zlib
    // read them
    if (after > 0)
        warnings.push_back("SVG file " + file + ": the " + std::to_string(after) +
                           " bytes after its gzip data are ignored, as gzip ignores them");
    text = std::string();
    return plain.join(std::move(text));
}

}  // namespace host::cli::svg
