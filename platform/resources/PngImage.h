#pragma once
// PNG bytes decoded by libpng (the library Qt's own PNG reader is built on, already mapped with
// Qt Gui) into the pixels Qt's reader gives for them. Reading a bitmap through QImageReader makes
// Qt list every image-format plugin first (it opens the plugin folder and each plugin's file to
// learn whether one of them overrides the built-in reader); these bitmaps never need a plugin.
// Any thread.
#include <cstddef>

#include <QImage>
#include <QSize>

namespace ovp {

// The image, as Format_RGB32 when the file has no transparency and Format_ARGB32 when it has.
// A null image for data that is not a PNG, a damaged one, and the rare forms left to Qt's reader
// (a grey or colour file with a transparent colour key, sixteen bits with an alpha channel), so
// that the caller reads those the general way and draws the same pixels.
QImage DecodePng(const unsigned char* data, std::size_t size);

// Whether the data start with the PNG signature.
bool IsPng(const unsigned char* data, std::size_t size);

// A PNG's size from its header (the first chunk, IHDR, holds it), without decoding it; an
// empty size for other data.
QSize PngSize(const unsigned char* data, std::size_t size);

}  // namespace ovp
