#include "platform/resources/PngImage.h"

#include <array>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

namespace ovp {
namespace {

// Qt's reader refuses images over 256 MiB of pixels; so does this one (the caller's fallback
// then refuses them too).
constexpr std::size_t kMaxBytes = std::size_t(256) << 20;

struct Source {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->size - source->at)
        png_error(png, "PNG data cut short");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Whether libpng's rows of this form, as they are stored, are turned into Qt's pixels here (Turn):
// eight-bit grey, colour and alpha and palettes of any depth, not interlaced. libpng's own
// expansion of them passes over each pixel once for each step (palette, byte order, filler).
bool TurnedHere(int color, int depth, int interlace)
{
    if (interlace != PNG_INTERLACE_NONE)
        return false;
    if (color == PNG_COLOR_TYPE_PALETTE)
        return depth <= 8;
    return depth == 8;
}

// One row of libpng's samples (a palette's indexes one a byte) as Qt's 0xAARRGGBB words; a palette
// index goes through `palette`.
void Turn(int color, const png_byte* in, QRgb* out, png_uint_32 width, const std::array<QRgb, 256>& palette)
{
    switch (color) {
    case PNG_COLOR_TYPE_PALETTE:
        for (png_uint_32 x = 0; x < width; ++x)
            out[x] = palette[in[x]];
        break;
    case PNG_COLOR_TYPE_GRAY:
        for (png_uint_32 x = 0; x < width; ++x)
            out[x] = qRgb(in[x], in[x], in[x]);
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        for (png_uint_32 x = 0; x < width; ++x, in += 2)
            out[x] = qRgba(in[0], in[0], in[0], in[1]);
        break;
    case PNG_COLOR_TYPE_RGB:
        for (png_uint_32 x = 0; x < width; ++x, in += 3)
            out[x] = qRgb(in[0], in[1], in[2]);
        break;
    default:  // PNG_COLOR_TYPE_RGB_ALPHA
        for (png_uint_32 x = 0; x < width; ++x, in += 4)
            out[x] = qRgba(in[0], in[1], in[2], in[3]);
        break;
    }
}

// Decodes into `image` through `rows` and `line`, all the caller's: an error jumps back to the
// setjmp here and leaves nothing of this frame to destroy. False for an error or a form left to
// Qt's reader.
bool ReadInto(png_structp png, png_infop info, QImage& image, std::vector<png_bytep>& rows, std::vector<png_byte>& line)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, color = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &color, &interlace, nullptr, nullptr);
    const bool keyed = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Qt's reader draws a grey or colour key and sixteen-bit alpha its own way (a key's colour
    // kept or cut, alpha premultiplied at sixteen bits): those forms stay with it.
    if (keyed && color != PNG_COLOR_TYPE_PALETTE)
        return false;
    if (depth == 16 && (color & PNG_COLOR_MASK_ALPHA))
        return false;
    if (width == 0 || height == 0 || width > 32767 || height > 32767 || std::size_t(width) * height * 4 > kMaxBytes)
        return false;
    const bool alpha = (color & PNG_COLOR_MASK_ALPHA) || keyed;
    if (TurnedHere(color, depth, interlace)) {
        // A palette's entries as libpng expands them: past its colours (or its transparent
        // entries) an index is black (opaque).
        std::array<QRgb, 256> palette;
        palette.fill(qRgb(0, 0, 0));
        if (color == PNG_COLOR_TYPE_PALETTE) {
            png_colorp colours = nullptr;
            int count = 0;
            png_get_PLTE(png, info, &colours, &count);
            png_bytep opacity = nullptr;
            int opaqueFrom = 0;
            if (keyed)
                png_get_tRNS(png, info, &opacity, &opaqueFrom, nullptr);
            for (int i = 0; i < count && i < 256; ++i)
                palette[std::size_t(i)] = qRgba(colours[i].red, colours[i].green, colours[i].blue,
                                                i < opaqueFrom && opacity ? opacity[i] : 255);
            if (depth < 8)
                png_set_packing(png);  // one index a byte
        }
        png_read_update_info(png, info);
        const std::size_t channels = png_get_channels(png, info);
        if (png_get_rowbytes(png, info) != std::size_t(width) * channels)
            return false;
        image = QImage(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (image.isNull())
            return false;
        line.resize(std::size_t(width) * channels);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, line.data(), nullptr);
            Turn(color, line.data(), reinterpret_cast<QRgb*>(image.scanLine(int(y))), width, palette);
        }
        png_read_end(png, nullptr);
        return true;
    }
    if (depth == 16)
        png_set_scale_16(png);  // rounded, as Qt turns sixteen-bit pixels into eight-bit ones
    png_set_expand(png);        // a palette to colours (its alpha from tRNS), grey under 8 bits to 8
    if (!(color & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    // QImage's 32-bit pixels are 0xAARRGGBB words: B, G, R, A in memory on this byte order.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        png_set_bgr(png);
        if (!alpha)
            png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    } else {
        if (alpha)
            png_set_swap_alpha(png);
        else
            png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4)
        return false;
    image = QImage(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return false;
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image.scanLine(int(y));
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool IsPng(const unsigned char* data, std::size_t size)
{
    return data && size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

QSize PngSize(const unsigned char* data, std::size_t size)
{
    if (!IsPng(data, size) || size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return {};
    const auto word = [data](std::size_t at) {
        return (quint32(data[at]) << 24) | (quint32(data[at + 1]) << 16) | (quint32(data[at + 2]) << 8) | data[at + 3];
    };
    const quint32 width = word(16), height = word(20);
    if (width == 0 || height == 0 || width > 32767 || height > 32767)
        return {};
    return QSize(int(width), int(height));
}

QImage DecodePng(const unsigned char* data, std::size_t size)
{
    if (!IsPng(data, size))
        return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {};
    }
    Source source{data, size, 0};
    png_set_read_fn(png, &source, ReadFromMemory);
    QImage image;
    std::vector<png_bytep> rows;
    std::vector<png_byte> line;
    const bool read = ReadInto(png, info, image, rows, line);
    png_destroy_read_struct(&png, &info, nullptr);
    return read ? image : QImage();
}

}  // namespace ovp
