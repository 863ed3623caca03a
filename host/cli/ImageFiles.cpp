#include "host/cli/Images.h"
#include "host/cli/TempFile.h"

#include <IexThrowErrnoExc.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfRgbaFile.h>
#include <ImfStandardAttributes.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace host::cli {

namespace {

// The largest side of an image this command reads.
constexpr int kMaxSide = 30000;

// PNG --------------------------------------------------------------------

[[noreturn]] void pngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    if (text)
        *text = message;
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// libpng's writes into the FILE it holds; a failed one ends the writing
// with the system's reason.
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    if (std::fwrite(data, 1, length, static_cast<FILE*>(png_get_io_ptr(png))) != length)
        png_error(png, std::strerror(errno));
}

void pngFlush(png_structp png) {
    if (std::fflush(static_cast<FILE*>(png_get_io_ptr(png))) != 0)
        png_error(png, std::strerror(errno));
}

// The straight-alpha samples of a PNG row (red, green, blue, alpha) from a
// row of the frame, into `row`, which holds width * 4 samples of bitDepth
// bits.
void straightRow(const FrameView& frame, const unsigned char* pixels, int bitDepth,
                 unsigned char* row) {
    const double white = whiteOf(frame.depth);
    const double top = bitDepth == 8 ? 255.0 : 65535.0;
    const std::size_t bytesPerSample = bitDepth == 8 ? 1 : 2;
    for (int x = 0; x < frame.width; ++x) {
        double argb[4] = {0, 0, 0, 0};
        rowPixel(frame.depth, pixels, x, argb);
        const double a = std::clamp(argb[0] / white, 0.0, 1.0);
        double samples[4] = {0, 0, 0, a};
        if (argb[0] > 0)
            for (int c = 0; c < 3; ++c)
                samples[c] = std::clamp(argb[c + 1] / argb[0], 0.0, 1.0);
        for (int c = 0; c < 4; ++c) {
            const auto v = static_cast<unsigned>(std::lround(samples[c] * top));
            unsigned char* out =
                row +
                (static_cast<std::size_t>(x) * 4 + static_cast<std::size_t>(c)) * bytesPerSample;
            if (bytesPerSample == 1) {
                out[0] = static_cast<unsigned char>(v);
            } else {
                out[0] = static_cast<unsigned char>(v >> 8);
                out[1] = static_cast<unsigned char>(v & 0xff);
            }
        }
    }
}

// A row of the host's pixels as an EXR file's premultiplied red, green,
// blue and alpha floats: in linear light, the sRGB transfer removed from the
// straight colour before it is premultiplied again; or as they are.
void exrRow(Depth depth, const unsigned char* pixels, int width, ExrValues values, float* rgba) {
    const double white = whiteOf(depth);
    for (int x = 0; x < width; ++x) {
        double argb[4] = {0, 0, 0, 0};
        rowPixel(depth, pixels, x, argb);
        const double a = argb[0] / white;
        float* out = rgba + static_cast<std::size_t>(x) * 4;
        for (int c = 0; c < 3; ++c) {
            const double v = argb[c + 1] / white;
            const double linear = a > 0 ? srgbToLinear(v / a) * a : srgbToLinear(v);
            out[c] = static_cast<float>(values == ExrValues::Linear ? linear : v);
        }
        out[3] = static_cast<float>(a);
    }
}

// The host's premultiplied working value of a channel from a file's
// premultiplied value in linear light.
float workingValue(float linear, float alpha) {
    return static_cast<float>(alpha > 0 ? linearToSrgb(double(linear) / alpha) * alpha
                                        : linearToSrgb(linear));
}

// The libpng steps. An error of libpng jumps back to the setjmp of the step
// that is running, which then returns false; the steps own nothing that
// needs destroying, and their callers own the buffers.

bool pngWriteAll(png_structp png, png_infop info, FILE* file, const FrameView& frame, int bitDepth,
                 unsigned char* pixels, unsigned char* row) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, file, pngWrite, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
                 static_cast<png_uint_32>(frame.height), bitDepth, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The host's values are sRGB-encoded; gAMA and cHRM say the same to
    // readers that know no sRGB chunk
    png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
        frame.readRow(y, pixels);
        straightRow(frame, pixels, bitDepth, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

// Reads the header and sets the transforms to 8 or 16-bit RGBA.
bool pngReadHeader(png_structp png, png_infop info, FILE* file) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
        png_error(png, "image size out of range");
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    const bool wide = png_get_bit_depth(png, info) == 16;
    png_set_add_alpha(png, wide ? 0xffff : 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool pngReadRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    return true;
}

// Writes the PNG to an open file; returns an error text, empty on success.
std::string writePngStream(FILE* file, const FrameView& frame) {
    std::string error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return "out of memory";
    }
    const int bitDepth = frame.depth == Depth::Bits8 ? 8 : 16;
    std::vector<unsigned char> pixels(frame.rowSize());
    std::vector<unsigned char> row(static_cast<std::size_t>(frame.width) * 4 *
                                   static_cast<std::size_t>(bitDepth / 8));
    if (!pngWriteAll(png, info, file, frame, bitDepth, pixels.data(), row.data()) && error.empty())
        error = "PNG error";
    png_destroy_write_struct(&png, &info);
    return error;
}

// A temporary file written through a FILE, for a writer of `path`.
// Messages name `path`, never the temporary name.
class TempStream {
public:
    explicit TempStream(const std::string& path) : path_(path), temp_(path) {
        const int fd = temp_.writeFd();
        file_ = fd >= 0 ? fdopen(fd, "wb") : nullptr;
        if (!file_) {
            const std::string why = systemError("write", path);
            if (fd >= 0)
                close(fd);
            throw std::runtime_error(why);
        }
    }
    ~TempStream() {
        if (file_)
            std::fclose(file_);
    }
    TempStream(const TempStream&) = delete;
    TempStream& operator=(const TempStream&) = delete;

    FILE* file() const { return file_; }
    // Closes the file and renames it onto its target; throws
    // std::runtime_error naming the path with `error`, where the writer
    // failed, or with the system's reason where closing fails.
    void commit(std::string error) {
        if (std::fclose(std::exchange(file_, nullptr)) != 0 && error.empty())
            error = std::strerror(errno);
        if (!error.empty())
            throw std::runtime_error("cannot write " + path_ + ": " + error);
        temp_.commit();
    }

private:
    std::string path_;
    TempFile temp_;
    FILE* file_ = nullptr;
};

// OpenEXR's output into a FILE, under the name of the file asked for, which
// OpenEXR's messages then give. The first failure is kept: OpenEXR swallows
// those of the writes it makes as the file is closed.
class ExrStream : public Imf::OStream {
public:
    ExrStream(const std::string& path, FILE* file) : Imf::OStream(path.c_str()), file_(file) {}

    void write(const char c[], int n) override {
        errno = 0;
        if (std::fwrite(c, 1, std::size_t(n), file_) != std::size_t(n))
            fail("a write to the file failed");
    }
    std::uint64_t tellp() override {
        errno = 0;
        const off_t at = ftello(file_);
        if (at < 0)
            fail("the place in the file cannot be told");
        return std::uint64_t(at);
    }
    void seekp(std::uint64_t at) override {
        errno = 0;
        if (fseeko(file_, off_t(at), SEEK_SET) != 0)
            fail("a seek in the file failed");
    }
    // The first failure: the system's reason, or what failed where the
    // system gave none; empty where nothing failed.
    const std::string& error() const { return error_; }

private:
    [[noreturn]] void fail(const char* what) {
        const int reason = errno;
        if (error_.empty())
            error_ = reason ? std::strerror(reason) : what;
        if (reason)
            IEX_NAMESPACE::throwErrnoExc();
        throw std::runtime_error(what);
    }

    FILE* file_;
    std::string error_;
};

// A float world of width x height for an artwork file, once `reserve` has
// let its bytes pass.
std::unique_ptr<World> artworkWorld(int width, int height,
                                    const std::function<void(std::uint64_t)>& reserve) {
    if (reserve)
        reserve(worldBytes(Depth::Float32, width, height));
    return std::make_unique<World>(Depth::Float32, width, height);
}

// The channels of an EXR header, as a list for a message.
std::string channelList(const Imf::ChannelList& channels) {
    constexpr int kShown = 12;
    std::string list;
    int count = 0;
    for (auto it = channels.begin(); it != channels.end(); ++it, ++count)
        if (count < kShown)
            list += (count ? ", " : "") + std::string(it.name());
    if (count == 0)
        return "it has no channels";
    if (count > kShown)
        list += ", and " + std::to_string(count - kShown) + " more";
    return "its channels are " + list;
}

// The rows and columns where two boxes meet (empty when min > max).
Imath::Box2i overlap(const Imath::Box2i& a, const Imath::Box2i& b) {
    return Imath::Box2i(Imath::V2i(std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)),
                        Imath::V2i(std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)));
}

// Row y of the EXR file's data window as straight RGBA floats in `rgba`
// (the data window's width x 4): R, G and B, or Y as all three; A, or 1.
void readExrRow(Imf::InputFile& file, const Imath::Box2i& data, int y, bool luminance,
                std::vector<float>& rgba) {
    const int width = data.max.x - data.min.x + 1;
    const char* names[4] = {"R", "G", "B", "A"};
    Imf::FrameBuffer row;
    for (int c = 0; c < 4; ++c) {
        if (luminance && (c == 1 || c == 2))
            continue;
        row.insert(luminance && c == 0 ? "Y" : names[c],
                   Imf::Slice::Make(Imf::FLOAT, rgba.data() + c, Imath::V2i(data.min.x, y), width,
                                    1, 4 * sizeof(float), rgba.size() * sizeof(float), 1, 1,
                                    c == 3 ? 1.0 : 0.0));
    }
    file.setFrameBuffer(row);
    file.readPixels(y);
    if (luminance)
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            rgba[i + 1] = rgba[i + 2] = rgba[i];
}

// The same for a file of luminance and chroma (Y, RY, BY), turned into RGB
// by the library as it reads them.
void readYcaRow(Imf::RgbaInputFile& file, const Imath::Box2i& data, int y,
                std::vector<Imf::Rgba>& pixels, std::vector<float>& rgba) {
    // The frame buffer's base is where pixel (0, y) would be: one row, read
    // row after row into the same memory
    const auto base =
        reinterpret_cast<std::uintptr_t>(pixels.data()) -
        static_cast<std::uintptr_t>(static_cast<std::intptr_t>(data.min.x)) * sizeof(Imf::Rgba);
    file.setFrameBuffer(reinterpret_cast<Imf::Rgba*>(base), 1, 0);
    file.readPixels(y);
    for (std::size_t x = 0; x < pixels.size(); ++x) {
        rgba[4 * x] = pixels[x].r;
        rgba[4 * x + 1] = pixels[x].g;
        rgba[4 * x + 2] = pixels[x].b;
        rgba[4 * x + 3] = pixels[x].a;
    }
}

// The EXR file's picture: its display window, with the pixels of its data
// window placed inside (those outside the display window left out) and
// transparent elsewhere; colour from the R, G and B channels, else from
// luminance (Y, with RY and BY when there are). Read row by row, then
// turned into working values.
std::unique_ptr<World> readExrArtwork(const std::string& path, ExrValues values,
                                      const std::function<void(std::uint64_t)>& reserve) {
    auto fail = [&](const std::exception& e) {
        return std::runtime_error("cannot read " + path + ": " + e.what());
    };
    std::unique_ptr<Imf::InputFile> file;
    Imath::Box2i display, data;
    bool rgb = false, luminance = false, chroma = false;
    try {
        file = std::make_unique<Imf::InputFile>(path.c_str());
        display = file->header().displayWindow();
        data = file->header().dataWindow();
        const Imf::ChannelList& channels = file->header().channels();
        for (const char* name : {"R", "G", "B"})
            rgb = rgb || channels.findChannel(name);
        luminance = !rgb && channels.findChannel("Y");
        chroma = luminance && (channels.findChannel("RY") || channels.findChannel("BY"));
        if (!rgb && !luminance)
            throw std::runtime_error("it has no R, G, B or Y channel to read as colour; " +
                                     channelList(channels));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw fail(e);
    }
    // The picture, and the rows of the data window read one at a time
    const long w = long(display.max.x) - display.min.x + 1;
    const long h = long(display.max.y) - display.min.y + 1;
    const long dataWidth = long(data.max.x) - data.min.x + 1;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || dataWidth <= 0 || dataWidth > kMaxSide)
        throw std::runtime_error("cannot read " + path + ": image size out of range");
    auto world = artworkWorld(int(w), int(h), reserve);
    const Imath::Box2i shown = overlap(data, display);
    if (!shown.isEmpty()) {
        try {
            std::unique_ptr<Imf::RgbaInputFile> yca;
            std::vector<Imf::Rgba> ycaRow;
            if (chroma) {
                file.reset();
                yca = std::make_unique<Imf::RgbaInputFile>(path.c_str());
                ycaRow.resize(std::size_t(dataWidth));
            }
            std::vector<float> rgba(std::size_t(dataWidth) * 4);
            for (int y = shown.min.y; y <= shown.max.y; ++y) {
                if (yca)
                    readYcaRow(*yca, data, y, ycaRow, rgba);
                else
                    readExrRow(*file, data, y, luminance, rgba);
                auto* out = static_cast<PF_PixelFloat*>(world->row(y - display.min.y));
                for (int x = shown.min.x; x <= shown.max.x; ++x) {
                    const float* p = &rgba[std::size_t(x - data.min.x) * 4];
                    out[x - display.min.x] = PF_PixelFloat{p[3], p[0], p[1], p[2]};
                }
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            throw fail(e);
        }
    }
    if (values == ExrValues::Linear)
        for (A_long y = 0; y < world->height(); ++y)
            for (A_long x = 0; x < world->width(); ++x) {
                PF_PixelFloat& p = world->at<PF_PixelFloat>(x, y);
                p.red = workingValue(p.red, p.alpha);
                p.green = workingValue(p.green, p.alpha);
                p.blue = workingValue(p.blue, p.alpha);
            }
    return world;
}

// A libpng read struct and its info, destroyed with the holder.
struct PngReader {
    std::string error;
    png_structp png = nullptr;
    png_infop info = nullptr;

    PngReader() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, pngError, pngWarning);
        info = png ? png_create_info_struct(png) : nullptr;
    }
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // The error text of a failed step.
    std::string failure() const {
        return !error.empty() ? error : png && info ? "PNG error" : "out of memory";
    }
};

// A PNG file, opened at its start; throws when it cannot be read or is no PNG.
std::unique_ptr<FILE, int (*)(FILE*)> openPng(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        throw std::runtime_error(systemError("read", path));
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        throw std::runtime_error("cannot read " + path + ": not a PNG file");
    std::rewind(file.get());
    return file;
}

// The PNG file's rows decoded into the world's rows (each holds a decoded
// row twice over), then widened in place to premultiplied floats, from the
// last pixel of a row to the first, so that no sample is overwritten before
// it is read.
std::unique_ptr<World> readPngArtwork(const std::string& path,
                                      const std::function<void(std::uint64_t)>& reserve) {
    const auto file = openPng(path);
    PngReader reader;
    if (!reader.info || !pngReadHeader(reader.png, reader.info, file.get()))
        throw std::runtime_error("cannot read " + path + ": " + reader.failure());
    const auto w = static_cast<int>(png_get_image_width(reader.png, reader.info));
    const auto h = static_cast<int>(png_get_image_height(reader.png, reader.info));
    const bool wide = png_get_bit_depth(reader.png, reader.info) == 16;
    auto world = artworkWorld(w, h, reserve);
    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[std::size_t(y)] = static_cast<png_bytep>(world->row(y));
    if (!pngReadRows(reader.png, rows.data()))
        throw std::runtime_error("cannot read " + path + ": " + reader.failure());
    const float top = wide ? 65535.0f : 255.0f;
    for (const png_bytep row : rows)
        for (int x = w - 1; x >= 0; --x) {
            float s[4];
            for (std::size_t c = 0; c < 4; ++c) {
                const std::size_t i = std::size_t(x) * 4 + c;
                s[c] = (wide ? float(row[2 * i] << 8 | row[2 * i + 1]) : float(row[i])) / top;
            }
            const PF_PixelFloat p{s[3], s[0] * s[3], s[1] * s[3], s[2] * s[3]};
            std::memcpy(row + std::size_t(x) * sizeof(p), &p, sizeof(p));
        }
    return world;
}

// Reads a whole PNG as 8 or 16-bit RGBA.
PngImage readPngImage(const std::string& path) {
    const auto file = openPng(path);
    PngReader reader;
    if (!reader.info || !pngReadHeader(reader.png, reader.info, file.get()))
        throw std::runtime_error("cannot read " + path + ": " + reader.failure());
    const png_uint_32 w = png_get_image_width(reader.png, reader.info);
    const png_uint_32 h = png_get_image_height(reader.png, reader.info);
    const std::size_t rowBytes = png_get_rowbytes(reader.png, reader.info);
    std::vector<unsigned char> pixels(rowBytes * h);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = pixels.data() + y * rowBytes;
    if (!pngReadRows(reader.png, rows.data()))
        throw std::runtime_error("cannot read " + path + ": " + reader.failure());
    PngImage image;
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.bitDepth = png_get_bit_depth(reader.png, reader.info);
    image.samples.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < image.samples.size(); ++i)
        image.samples[i] = static_cast<std::uint16_t>(
            image.bitDepth == 16 ? pixels[2 * i] << 8 | pixels[2 * i + 1] : pixels[i]);
    return image;
}

}  // namespace

void requireImageFiles() {}

void writePng(const std::string& path, const FrameView& frame) {
    TempStream out(path);
    out.commit(writePngStream(out.file(), frame));
}

void writeExr(const std::string& path, const FrameView& frame, ExrValues values) {
    TempStream out(path);
    std::string error;
    try {
        // The whole output frame is the display window; this frame's place
        // in it the data window
        const int wholeWidth = frame.frameWidth > 0 ? frame.frameWidth : frame.width;
        const int wholeHeight = frame.frameHeight > 0 ? frame.frameHeight : frame.height;
        const Imath::Box2i display(Imath::V2i(0, 0), Imath::V2i(wholeWidth - 1, wholeHeight - 1));
        const Imath::Box2i data(
            Imath::V2i(frame.frameX, frame.frameY),
            Imath::V2i(frame.frameX + frame.width - 1, frame.frameY + frame.height - 1));
        Imf::Header header(display, data);
        // Rec. 709 primaries and D65 white, those of sRGB
        Imf::addChromaticities(header, Imf::Chromaticities());
        const char* names[4] = {"R", "G", "B", "A"};
        for (const char* name : names)
            header.channels().insert(name, Imf::Channel(Imf::FLOAT));
        ExrStream stream(path, out.file());
        {
            Imf::OutputFile file(stream, header);
            // One row at a time: the frame's row, then its pixels as the
            // file takes them, which the file copies in
            std::vector<unsigned char> pixels(frame.rowSize());
            std::vector<float> rgba(static_cast<std::size_t>(frame.width) * 4);
            for (int y = 0; y < frame.height; ++y) {
                frame.readRow(y, pixels.data());
                exrRow(frame.depth, pixels.data(), frame.width, values, rgba.data());
                Imf::FrameBuffer row;
                for (int c = 0; c < 4; ++c)
                    row.insert(
                        names[c],
                        Imf::Slice::Make(Imf::FLOAT, rgba.data() + c,
                                         Imath::V2i(frame.frameX, frame.frameY + y), frame.width, 1,
                                         4 * sizeof(float), rgba.size() * sizeof(float)));
                file.setFrameBuffer(row);
                file.writePixels(1);
            }
        }
        error = stream.error();
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot write " + path + ": " + e.what());
    }
    out.commit(error);
}

void writeImage(const std::string& path, const FrameView& frame, ExrValues values) {
    if (isExrName(path))
        writeExr(path, frame, values);
    else
        writePng(path, frame);
}

PngImage readPng(const std::string& path) {
    return readPngImage(path);
}

ExrImage readExr(const std::string& path) {
    ExrImage image;
    try {
        Imf::InputFile file(path.c_str());
        const Imath::Box2i window = file.header().dataWindow();
        const long w = long(window.max.x) - window.min.x + 1;
        const long h = long(window.max.y) - window.min.y + 1;
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
            throw std::runtime_error("image size out of range");
        image.width = static_cast<int>(w);
        image.height = static_cast<int>(h);
        image.rgba.assign(static_cast<std::size_t>(w * h * 4), 0.0f);
        // The slices' base sits where pixel (0, 0) of the data window's
        // coordinates would be.
        const std::ptrdiff_t origin =
            -(std::ptrdiff_t(window.min.x) + std::ptrdiff_t(window.min.y) * std::ptrdiff_t(w)) * 4;
        const char* names[4] = {"R", "G", "B", "A"};
        Imf::FrameBuffer frame;
        for (int c = 0; c < 4; ++c)
            frame.insert(
                names[c],
                Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(image.rgba.data() + origin + c),
                           4 * sizeof(float), 4 * sizeof(float) * std::size_t(w), 1, 1,
                           c == 3 ? 1.0 : 0.0));
        file.setFrameBuffer(frame);
        file.readPixels(window.min.y, window.max.y);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot read " + path + ": " + e.what());
    }
    return image;
}

std::unique_ptr<World> readArtwork(const std::string& path, ExrValues values,
                                   const std::function<void(std::uint64_t)>& reserve) {
    if (isExrName(path))
        return readExrArtwork(path, values, reserve);
    return readPngArtwork(path, reserve);
}

}  // namespace host::cli
