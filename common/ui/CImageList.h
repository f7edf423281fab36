#pragma once
// An image list: equal images cut from a strip bitmap, left to right, with one colour of the
// strip made transparent (the mask). Drawing takes the list's styles: transparent through the
// mask or on the list's background colour, blended with the selection colour (half for a
// selected item, a quarter for a focused one), and with an overlay image on top (overlay images
// are images of the same list, numbered 1 to 15). The strip is cut (and a strip named by its
// bitmap id decoded) when an image is first drawn: a list made for a grid without rows costs
// nothing more. Copies share the pixels. GUI thread only.
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>

class QPainter;
class QPixmap;

namespace ov {

class CImageList {
public:
    // Drawing styles (the system's ILD_ values and overlay index).
    enum Style : unsigned {
        ILD_NORMAL = 0x0,
        ILD_TRANSPARENT = 0x1,
        ILD_BLEND25 = 0x2,  // focused
        ILD_FOCUS = ILD_BLEND25,
        ILD_BLEND50 = 0x4,  // selected
        ILD_SELECTED = ILD_BLEND50,
        ILD_OVERLAYMASK = 0xF00,
    };
    static constexpr unsigned IndexToOverlayMask(int overlay) { return static_cast<unsigned>(overlay) << 8; }
    static constexpr int kMaxOverlay = 15;

    CImageList() = default;
    // Images `cx` x `cy` from `strip`; an image taller than the strip is transparent below it.
    // `mask`: the strip's transparent colour. False (an empty list) for a null strip or size.
    bool Create(const QPixmap& strip, int cx, int cy, std::optional<QColor> mask);
    // The common library's bitmap `id`, cut the same way.
    bool Create(int bitmapId, int cx, int cy, std::optional<QColor> mask);

    int GetImageCount() const { return count_; }
    QSize ImageSize() const { return size_; }
    bool IsEmpty() const { return count_ == 0; }

    // Overlay `overlay` (1..15) is image `image`.
    bool SetOverlayImage(int image, int overlay);
    int OverlayImage(int overlay) const;
    // The colour drawn behind the images when not drawn transparent; none (the default) keeps
    // them transparent.
    std::optional<QColor> backColor;
    // What the blend styles mix in: the system's highlight colour by default.
    QColor blendColor = QColor(0, 120, 215);

    // Draws image `image` at `at` with `style`; false for an image the list does not have.
    bool Draw(QPainter& p, int image, QPoint at, unsigned style = ILD_TRANSPARENT) const;
    // The image as `Draw` would put it over a transparent background.
    QImage Rendered(int image, unsigned style = ILD_TRANSPARENT) const;

private:
    struct Strip;
    bool Start(std::shared_ptr<Strip> strip, QSize stripSize, int cx, int cy);
    const QImage& Image(int image) const;
    QImage Blended(const QImage& src, unsigned style) const;

    QSize size_;
    int count_ = 0;
    std::shared_ptr<Strip> strip_;                 // shared by copies; cut on the first draw
    std::array<int, kMaxOverlay + 1> overlays_{};  // 0: none; else image + 1
};

}  // namespace ov
