#pragma once
// Scrolls the content of a window that is larger than its client area: keeps the page and
// content sizes and the scroll positions, sets up both scroll bars, and turns scroll-bar, page
// and wheel requests into scrolling of the window's content in steps of 60 pixels. The window is
// reached through a small interface (ScrollWindow), so the arithmetic runs without one in tests;
// WidgetScrollWindow serves a widget with two scroll bars. GUI thread only.
#include <QSize>

class QScrollBar;
class QWidget;

namespace ov {

// A scroll bar's range, page and position, as the system's SCROLLINFO holds them.
struct ScrollBarInfo {
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
};

class ScrollWindow {
public:
    virtual ~ScrollWindow() = default;
    // The client area as it would be without scroll bars.
    virtual QSize AvailableArea() const = 0;
    virtual ScrollBarInfo Bar(Qt::Orientation which) const = 0;
    // Sets range, page and position in one go, a bar that cannot scroll shown disabled.
    virtual void SetBar(Qt::Orientation which, const ScrollBarInfo& info) = 0;
    // Moves the content by dx, dy pixels (negative: left or up).
    virtual void ScrollContent(int dx, int dy) = 0;
    // The desktop's wheel setting: lines per notch, or a page per notch.
    virtual int WheelLines() const { return 3; }
    virtual bool WheelScrollsPages() const { return false; }
};

class CContentScroller {
public:
    static constexpr int kLine = 60;
    // The bars' request codes (the system's SB_ values).
    enum Code {
        SB_LINEUP = 0,
        SB_LINEDOWN = 1,
        SB_PAGEUP = 2,
        SB_PAGEDOWN = 3,
        SB_THUMBPOSITION = 4,
        SB_THUMBTRACK = 5,
        SB_TOP = 6,
        SB_BOTTOM = 7,
        SB_ENDSCROLL = 8
    };

    ScrollWindow* window = nullptr;
    int pageWidth = 0;
    int pageHeight = 0;
    int contentWidth = 0;
    int contentHeight = 0;
    int xPos = 0;
    int yPos = 0;

    void Clear() { *this = CContentScroller{}; }
    // After the window or the content changed size.
    void Update();
    // A request of one bar; trackPos is the thumb's position for the thumb codes.
    void Scroll(Qt::Orientation which, int code, int trackPos = 0);
    // The wheel's delta (120 a notch): 0 when the vertical bar cannot scroll, else 1.
    int Wheel(int delta);
    // Both positions back to 0.
    void Reset();
};

// A widget whose content is scrolled with QWidget::scroll, and the two bars beside it.
class WidgetScrollWindow final : public ScrollWindow {
public:
    WidgetScrollWindow(QWidget& widget, QScrollBar& horizontal, QScrollBar& vertical);
    QSize AvailableArea() const override;
    ScrollBarInfo Bar(Qt::Orientation which) const override;
    void SetBar(Qt::Orientation which, const ScrollBarInfo& info) override;
    void ScrollContent(int dx, int dy) override;
    int WheelLines() const override;

private:
    QWidget& widget_;
    QScrollBar& horizontal_;
    QScrollBar& vertical_;
};

}  // namespace ov
