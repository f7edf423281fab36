#include "common/ui/CImageList.h"

#include <QPainter>
#include <QPixmap>

#include "common/ui/CommonResources.h"

namespace ov {

bool CImageList::Create(const QPixmap& strip, int cx, int cy, std::optional<QColor> mask)
{
    images_.clear();
    overlays_.fill(0);
    size_ = QSize();
    if (strip.isNull() || cx <= 0 || cy <= 0)
        return false;
    size_ = QSize(cx, cy);
    QImage all = strip.toImage().convertToFormat(QImage::Format_ARGB32);
    if (mask) {
        const QRgb key = mask->rgb() & 0xFFFFFF;
        for (int y = 0; y < all.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(all.scanLine(y));
            for (int x = 0; x < all.width(); ++x)
                if ((line[x] & 0xFFFFFF) == key)
                    line[x] = 0;
        }
    }
    for (int x = 0; x + cx <= all.width(); x += cx) {
        QImage image(cx, cy, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.drawImage(QPoint(0, 0), all, QRect(x, 0, cx, std::min(cy, all.height())));
        p.end();
        images_.push_back(std::move(image));
    }
    return !images_.empty();
}

bool CImageList::Create(int bitmapId, int cx, int cy, std::optional<QColor> mask)
{
    return Create(CommonResources().Bitmap(bitmapId), cx, cy, mask);
}

bool CImageList::SetOverlayImage(int image, int overlay)
{
    if (overlay < 1 || overlay > kMaxOverlay || image < 0 || image >= GetImageCount())
        return false;
    overlays_[static_cast<std::size_t>(overlay)] = image + 1;
    return true;
}

int CImageList::OverlayImage(int overlay) const
{
    if (overlay < 1 || overlay > kMaxOverlay)
        return -1;
    return overlays_[static_cast<std::size_t>(overlay)] - 1;
}

QImage CImageList::Blended(const QImage& src, unsigned style) const
{
    const double share = (style & ILD_BLEND50) ? 0.5 : (style & ILD_BLEND25) ? 0.25 : 0.0;
    if (share <= 0.0)
        return src;
    // The colour goes only where the image has pixels: the mask stays transparent.
    QImage out = src;
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.setOpacity(share);
    p.fillRect(out.rect(), blendColor);
    return out;
}

QImage CImageList::Rendered(int image, unsigned style) const
{
    if (image < 0 || image >= GetImageCount())
        return {};
    QImage out(size_, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    Draw(p, image, QPoint(0, 0), style);
    return out;
}

bool CImageList::Draw(QPainter& p, int image, QPoint at, unsigned style) const
{
    if (image < 0 || image >= GetImageCount())
        return false;
    if (!(style & ILD_TRANSPARENT) && backColor)
        p.fillRect(QRect(at, size_), *backColor);
    p.drawImage(at, Blended(images_[static_cast<std::size_t>(image)], style));
    const int overlay = OverlayImage(static_cast<int>((style & ILD_OVERLAYMASK) >> 8));
    if (overlay >= 0)
        p.drawImage(at, Blended(images_[static_cast<std::size_t>(overlay)], style));
    return true;
}

}  // namespace ov
