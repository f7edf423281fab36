// PNGs decoded by libpng directly give the pixels Qt's own reader gives, in every form a PNG
// takes (grey of 1 to 16 bits, palettes with and without transparency, colour of 8 and 16 bits,
// alpha, interlaced); a palette index past the palette's colours is black, as libpng expands it;
// the forms left to Qt's reader and damaged data give a null image.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <png.h>

#include "platform/resources/PngImage.h"

namespace {

struct Form {
    const char* what;
    int color;  // PNG_COLOR_TYPE_*
    int depth;
    bool interlaced = false;
    bool transparentEntries = false;  // a palette's tRNS
    bool colourKey = false;           // a grey or colour file's tRNS
    int colours = 0;                  // a palette's colours written when fewer than its indexes reach
};

// Sample s of pixel (x, y): every value of the depth occurs in a 64 x 64 image, with its
// neighbours differing (a 16-bit sample's low byte as well as its high one).
unsigned Sample(int x, int y, int channel, int depth)
{
    const unsigned max = (1u << depth) - 1;
    return (unsigned(x) * 1031u + unsigned(y) * 64u * 1031u + unsigned(channel) * 7919u) % (max + 1);
}

void WriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

// A 64 x 64 PNG of the form, written by libpng.
std::string Encode(const Form& f)
{
    constexpr int kSide = 64;
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, WriteToVector, NoFlush);
    png_set_IHDR(png, info, kSide, kSide, f.depth, f.color, f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const int entries = f.colours > 0 ? f.colours : 1 << std::min(f.depth, 8);
    if (f.colours > 0)
        png_set_check_for_invalid_index(png, -1);  // indexes past the colours are written as they are
    std::vector<png_color> palette(static_cast<std::size_t>(entries), png_color{});
    std::vector<png_byte> alphas(static_cast<std::size_t>(entries));
    if (f.color == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < entries; ++i) {
            palette[std::size_t(i)] = {png_byte(i * 37), png_byte(255 - i), png_byte(i * 11 + 3)};
            alphas[std::size_t(i)] = png_byte(i * 53);
        }
        png_set_PLTE(png, info, palette.data(), entries);
        if (f.transparentEntries)
            png_set_tRNS(png, info, alphas.data(), entries / 2, nullptr);
    }
    if (f.colourKey) {
        png_color_16 key{};
        key.gray = png_uint_16(Sample(3, 0, 0, f.depth));
        key.red = png_uint_16(Sample(3, 0, 0, f.depth));
        key.green = png_uint_16(Sample(3, 0, 1, f.depth));
        key.blue = png_uint_16(Sample(3, 0, 2, f.depth));
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    const int bits = channels * f.depth;
    std::vector<std::vector<png_byte>> rows(kSide, std::vector<png_byte>(std::size_t((kSide * bits + 7) / 8)));
    for (int y = 0; y < kSide; ++y) {
        auto& row = rows[std::size_t(y)];
        for (int x = 0; x < kSide; ++x)
            for (int c = 0; c < channels; ++c) {
                const unsigned v = Sample(x, y, c, f.depth);
                const int bit = (x * channels + c) * f.depth;
                if (f.depth == 16) {
                    row[std::size_t(bit / 8)] = png_byte(v >> 8);
                    row[std::size_t(bit / 8 + 1)] = png_byte(v & 0xff);
                } else {
                    row[std::size_t(bit / 8)] |= png_byte(v << (8 - f.depth - bit % 8));
                }
            }
    }
    std::vector<png_bytep> pointers;
    for (auto& r : rows)
        pointers.push_back(r.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

QImage ReadByQt(const std::string& bytes)
{
    QByteArray data(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

QImage Decode(const std::string& bytes)
{
    return ovp::DecodePng(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

struct Source {
    const std::string* bytes;
    std::size_t at;
};

void ReadFromString(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->bytes->size() - source->at)
        png_error(png, "cut short");
    std::memcpy(out, source->bytes->data() + source->at, length);
    source->at += length;
}

// libpng's own expansion of a palette into Qt's 32-bit pixels on this byte order, into the
// caller's `image` and `rows` (an error jumps back here).
bool ExpandInto(png_structp png, png_infop info, QImage& image, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    const bool alpha = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_bgr(png);
    if (!alpha)
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const int width = int(png_get_image_width(png, info)), height = int(png_get_image_height(png, info));
    image = QImage(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    rows.resize(std::size_t(height));
    for (int y = 0; y < height; ++y)
        rows[std::size_t(y)] = image.scanLine(y);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}

// The reference for a palette whose indexes run past its colours, which Qt's reader draws its
// own way: what libpng's expansion gives.
QImage ExpandedByLibpng(const std::string& bytes)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Source source{&bytes, 0};
    png_set_read_fn(png, &source, ReadFromString);
    QImage image;
    std::vector<png_bytep> rows;
    const bool read = ExpandInto(png, info, image, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return read ? image : QImage();
}

// What a painter draws of an image: its premultiplied pixels (a transparent pixel's colour is
// never drawn, and Qt's reader keeps some of them as black, some in their colour).
QImage Drawn(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

TEST(PngImage, EveryFormGivesQtsPixels)
{
    const Form forms[] = {
        {"grey 1 bit", PNG_COLOR_TYPE_GRAY, 1},
        {"grey 2 bits", PNG_COLOR_TYPE_GRAY, 2},
        {"grey 4 bits", PNG_COLOR_TYPE_GRAY, 4},
        {"grey 8 bits", PNG_COLOR_TYPE_GRAY, 8},
        {"grey 16 bits", PNG_COLOR_TYPE_GRAY, 16},
        {"grey and alpha 8 bits", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"palette 1 bit", PNG_COLOR_TYPE_PALETTE, 1},
        {"palette 4 bits", PNG_COLOR_TYPE_PALETTE, 4},
        {"palette 8 bits", PNG_COLOR_TYPE_PALETTE, 8},
        {"palette 8 bits, half its entries transparent", PNG_COLOR_TYPE_PALETTE, 8, false, true},
        {"palette 2 bits, transparent entries", PNG_COLOR_TYPE_PALETTE, 2, false, true},
        {"colour 8 bits", PNG_COLOR_TYPE_RGB, 8},
        {"colour 16 bits", PNG_COLOR_TYPE_RGB, 16},
        {"colour and alpha 8 bits", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"colour 8 bits, interlaced", PNG_COLOR_TYPE_RGB, 8, true},
        {"palette 8 bits, interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, true},
        {"grey 16 bits, interlaced", PNG_COLOR_TYPE_GRAY, 16, true},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.what);
        const std::string bytes = Encode(f);
        ASSERT_FALSE(bytes.empty());
        const QImage qt = ReadByQt(bytes);
        const QImage ours = Decode(bytes);
        ASSERT_FALSE(qt.isNull());
        ASSERT_FALSE(ours.isNull());
        EXPECT_EQ(ours.size(), qt.size());
        EXPECT_EQ(ours.hasAlphaChannel(), qt.hasAlphaChannel());
        EXPECT_EQ(Drawn(ours), Drawn(qt));
    }
}

TEST(PngImage, APaletteIndexPastItsColoursIsBlackAsLibpngExpandsIt)
{
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
        GTEST_SKIP() << "the reference expands for a little-endian machine";
    const Form forms[] = {
        {"palette 8 bits, 100 colours", PNG_COLOR_TYPE_PALETTE, 8, false, false, false, 100},
        {"palette 8 bits, 100 colours, half of them transparent", PNG_COLOR_TYPE_PALETTE, 8, false, true, false, 100},
        {"palette 4 bits, 5 colours", PNG_COLOR_TYPE_PALETTE, 4, false, false, false, 5},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.what);
        const std::string bytes = Encode(f);
        ASSERT_FALSE(bytes.empty());
        const QImage want = ExpandedByLibpng(bytes);
        ASSERT_FALSE(want.isNull());
        EXPECT_EQ(Decode(bytes), want);
        // The indexes past the colours are there: black, opaque.
        EXPECT_EQ(Decode(bytes).pixel(63, 63), qRgb(0, 0, 0));
    }
}

TEST(PngImage, FormsLeftToQtAndDamagedDataGiveNothing)
{
    const Form left[] = {
        {"grey with a colour key", PNG_COLOR_TYPE_GRAY, 8, false, false, true},
        {"colour with a colour key", PNG_COLOR_TYPE_RGB, 8, false, false, true},
        {"colour and alpha 16 bits", PNG_COLOR_TYPE_RGB_ALPHA, 16},
        {"grey and alpha 16 bits", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
    };
    for (const Form& f : left) {
        SCOPED_TRACE(f.what);
        const std::string bytes = Encode(f);
        EXPECT_TRUE(Decode(bytes).isNull());
        EXPECT_FALSE(ReadByQt(bytes).isNull());
    }
    const std::string sound = Encode({"colour 8 bits", PNG_COLOR_TYPE_RGB, 8});
    std::string flipped = sound;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x5a);  // a CRC no longer fits
    const std::string damaged[] = {
        {}, "GIF89a", sound.substr(0, 8), sound.substr(0, 40), sound.substr(0, sound.size() / 2), flipped,
    };
    for (const std::string& bytes : damaged)
        EXPECT_TRUE(Decode(bytes).isNull()) << bytes.size() << " bytes";
    EXPECT_TRUE(ovp::DecodePng(nullptr, 0).isNull());
}
