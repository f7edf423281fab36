/*
 * Cuts a strip bitmap into equal images and paints them with blending and overlays. Create only
 * records the source and works out the count; the first Image call decodes, masks and cuts, and
 * keeps the result in the Strip that copies of the list share. Draw checks the index, then lays
 * down background, image and overlay in that order, and Rendered runs Draw on a transparent
 * canvas.
 */
#include "common/ui/CImageList.h"

#include <QPainter>
#include <QPixmap>

#include "common/ui/CommonResources.h"

namespace ov {

// The strip and, once cut, its images (premultiplied ARGB, transparent where the mask is).
struct CImageList::Strip {
    QPixmap pixmap;
    int bitmapId = 0;  // the common library's bitmap, decoded at the cut, when no pixmap was given
    std::optional<QColor> mask;
    std::vector<QImage> images;
    bool cut = false;
};

bool CImageList::Start(std::shared_ptr<Strip> strip, QSize stripSize, int cx, int cy)
{
    // Everything from an earlier Create is dropped before the checks, so a failed call leaves no
    // old images or overlays behind. backColor and blendColor are kept.
    overlays_.fill(0);
    size_ = QSize();
    count_ = 0;
    strip_.reset();
    if (stripSize.isEmpty() || cx <= 0 || cy <= 0)
        return false;
    size_ = QSize(cx, cy);
    // Whole images only: a strip 100 wide with cx 16 gives 6 images, and its last 4 pixels are
    // unused. A strip narrower than cx gives 0 and so false.
    count_ = stripSize.width() / cx;
    strip_ = std::move(strip);
    return count_ > 0;
}

bool CImageList::Create(const QPixmap& strip, int cx, int cy, std::optional<QColor> mask)
{
    auto s = std::make_shared<Strip>();
    s->pixmap = strip;
    s->mask = mask;
    return Start(std::move(s), strip.size(), cx, cy);
}

bool CImageList::Create(int bitmapId, int cx, int cy, std::optional<QColor> mask)
{
    auto s = std::make_shared<Strip>();
    s->bitmapId = bitmapId;
    s->mask = mask;
    return Start(std::move(s), CommonResources().BitmapSize(bitmapId), cx, cy);
}

const QImage& CImageList::Image(int image) const
{
    // Needs a strip, so callers check the index against the count first. The Strip is reached
    // through a pointer, which lets this const method fill it for every copy at once.
    Strip& s = *strip_;
    if (!s.cut) {
        // Set before the work, so a bitmap that yields nothing is not decoded again on each draw.
        s.cut = true;
        const QPixmap pixmap = s.bitmapId ? CommonResources().Bitmap(s.bitmapId) : s.pixmap;
        // Not premultiplied yet: premultiplying changes the colours of translucent pixels, and the
        // mask has to match them exactly. Alpha is left out of the comparison.
        QImage all = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        if (s.mask) {
            const QRgb key = s.mask->rgb() & 0xFFFFFF;
            for (int y = 0; y < all.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(all.scanLine(y));
                for (int x = 0; x < all.width(); ++x)
                    if ((line[x] & 0xFFFFFF) == key)
                        line[x] = 0;
            }
        }
        // A copy reaching past the strip's bottom is transparent (zero) there.
        all.convertTo(QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < count_; ++i)
            s.images.push_back(all.copy(i * size_.width(), 0, size_.width(), size_.height()));
    }
    static const QImage none;
    // A negative index turns into a huge unsigned value and ends up at the null image too.
    return static_cast<std::size_t>(image) < s.images.size() ? s.images[static_cast<std::size_t>(image)] : none;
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
    // Half wins when both blend bits are set.
    const double share = (style & ILD_BLEND50) ? 0.5 : (style & ILD_BLEND25) ? 0.25 : 0.0;
    if (share <= 0.0)
        return src;
    // The colour goes only where the image has pixels: the mask stays transparent.
    QImage out = src;
    // Painting detaches this copy, so the cached image keeps its own pixels.
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // White at half with the default blendColor (0, 120, 215) comes out near (128, 188, 235).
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
    p.drawImage(at, Blended(Image(image), style));
    // Style 0x200 gives overlay 2. Without overlay bits the number is 0, which OverlayImage
    // answers with -1, and nothing is put on top.
    const int overlay = OverlayImage(static_cast<int>((style & ILD_OVERLAYMASK) >> 8));
    if (overlay >= 0)
        p.drawImage(at, Blended(Image(overlay), style));
    return true;
}

}  // namespace ov
