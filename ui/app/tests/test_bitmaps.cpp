// Every bitmap compiled into the program (the resource tables of every window library) is decoded
// by libpng directly and draws the same pixels, as an image and as the pixmap a window draws, as
// when Qt's reader read it: the tables take no reader's detour for any of them.
#include <gtest/gtest.h>

#include <cstring>

#include <QDirIterator>
#include <QImageReader>
#include <QPixmap>
#include <QResource>

#include "platform/resources/PngImage.h"

namespace {

// Whether a painter draws the same pixels of both. Pixels only: Qt's reader also names the colour
// space of a file with gamma chunks, which painting does not convert by (and these images are
// never converted).
bool SamePixels(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (x.size() != y.size())
        return false;
    for (int row = 0; row < x.height(); ++row)
        if (std::memcmp(x.constScanLine(row), y.constScanLine(row), std::size_t(x.width()) * 4) != 0)
            return false;
    return true;
}

}  // namespace

TEST(ProgramBitmaps, DecodedDirectlyToQtsPixels)
{
    int bitmaps = 0;
    for (QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (path.startsWith(QStringLiteral(":/qt-project.org")))
            continue;  // Qt's own
        const QResource resource(path);
        const QByteArray bytes = resource.uncompressedData();
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
        if (!ovp::IsPng(data, std::size_t(bytes.size())))
            continue;
        SCOPED_TRACE(path.toStdString());
        ++bitmaps;
        const QImage ours = ovp::DecodePng(data, std::size_t(bytes.size()));
        const QImage qt = QImageReader(path).read();
        ASSERT_FALSE(ours.isNull());
        ASSERT_FALSE(qt.isNull());
        EXPECT_TRUE(SamePixels(ours, qt));
        const QPixmap ourPixmap = QPixmap::fromImage(ours), qtPixmap = QPixmap::fromImage(qt);
        EXPECT_EQ(ourPixmap.hasAlpha(), qtPixmap.hasAlpha());
        EXPECT_TRUE(SamePixels(ourPixmap.toImage(), qtPixmap.toImage()));
    }
    EXPECT_GE(bitmaps, 60);  // the tables' bitmaps, and not an empty walk
}
