#pragma once
// The floating news window "OV뉴스": a resizable top-level window of its own dark caption, frame
// and caption buttons (pin, maximise, minimise, close) around one news panel in pop-out mode, so
// the user reads the news of any stock beside the main window. While it exists it is in the main
// view's pop-out list, which posts it the view's new stocks (UM_SELECT_STOCK, passed on to its
// panel). The pin keeps it above other windows while pressed. A close hides it and tells its owner,
// which destroys it; the window never destroys itself. GUI thread only.
#include <functional>
#include <memory>
#include <optional>

#include "platform/window/WidgetWindow.h"
#include "ui/core/slots/PopoutList.h"
#include "ui/popups/CNewsWnd.h"

namespace ov {
class CBitButton;
}

namespace ovui {

class CPopNewsWnd : public ovp::WidgetWindow {
public:
    enum : int { kClose = 104, kMaximise = 105, kMinimise = 106, kPin = 107, kPanel = 101 };
    static constexpr int kCaption = 25;
    static constexpr int kFooter = 20;
    static constexpr int kGrip = 14;
    static constexpr int kBand = 3;  // the sizing band along the edges

    // `popouts` (may be null) is the main view's list it registers in; `closed` runs once after
    // the user closed it (its owner destroys it later, outside the window's own event).
    CPopNewsWnd(NewsHost link, PopoutList* popouts, std::function<void(CPopNewsWnd*)> closed);
    ~CPopNewsWnd() override;

    // 974 x 720 centred on `desktop`; as wide as a narrower desktop at x 0, and 50 px lower than a
    // lower one at y 0.
    static QRect Placement(const QRect& desktop);

    CNewsWnd& Panel() const { return *panel_; }
    ov::CBitButton* Button(int id) const;
    bool Pinned() const;
    void Command(int id);

    // The layout rectangles (client coordinates).
    QRect CaptionRect() const { return QRect(0, 0, width(), kCaption); }
    QRect ContentRect() const { return QRect(0, kCaption, width(), std::max(0, height() - kCaption - kFooter)); }
    QRect GripRect() const { return QRect(width() - kGrip, height() - kGrip, kGrip, kGrip); }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    Qt::Edges EdgesAt(const QPoint& p) const;
    void Layout();

    CNewsWnd* panel_ = nullptr;
    ov::CBitButton* close_ = nullptr;
    ov::CBitButton* maximise_ = nullptr;
    ov::CBitButton* minimise_ = nullptr;
    ov::CBitButton* pin_ = nullptr;
    std::function<void(CPopNewsWnd*)> closed_;
    std::optional<PopoutList::Registration> registration_;
};

}  // namespace ovui
