/*
 * Shows a news panel in a frameless top-level window that does its own caption, frame, sizing and
 * moving. Caption buttons arrive as WM_COMMAND in WindowProc and go to Command, while presses on
 * the bare window are hit-tested and handed to the window system as a resize or a move. A newly
 * selected stock arrives as a posted message and is passed on to the panel. Closing takes the
 * window off the pop-out list first and then tells the owner, so the owner's callback finds it no
 * longer registered.
 */
#include "ui/popups/CPopNewsWnd.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "common/ui/CBitButton.h"
#include "common/ui/CommonResources.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/grid/GridActions.h"
#include "ui/popups/PopupResources.h"

namespace ovui {
namespace {

const QColor kFloatBack(238, 227, 197);
const QColor kFloatDark(64, 64, 64);
constexpr int kFloatWidth = 974;
constexpr int kFloatHeight = 720;

}  // namespace

CPopNewsWnd::CPopNewsWnd(NewsHost link, PopoutList* popouts, std::function<void(CPopNewsWnd*)> closed)
    : ovp::WidgetWindow("OV뉴스", kPopoutNewsClass, nullptr), closed_(std::move(closed))
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setMouseTracking(true);
    // A non-zero `second` makes a two-state button with that bitmap for its toggled face; zero
    // leaves a plain push button.
    auto button = [this](int id, int face, bool hover, int second) {
        auto* b = new ov::CBitButton(this, handle(), id);
        b->hoverImage = hover;
        if (second) {
            b->mode = 1;
            b->toggledBitmapId = second;
        }
        b->LoadFaceBitmap(face);
        b->setObjectName(QString::number(id));
        return b;
    };
    pin_ = button(kPin, ov::IDB_TITLE_PIN, false, ov::IDB_TITLE_PINNED);
    maximise_ = button(kMaximise, ov::IDB_TITLE_MAX, true, ov::IDB_TITLE_RESTORE);
    minimise_ = button(kMinimise, ov::IDB_TITLE_MIN, true, 0);
    close_ = button(kClose, ov::IDB_TITLE_EXIT, true, 0);
    panel_ = new CNewsWnd(std::move(link), this);
    panel_->setObjectName(QString::number(kPanel));
    panel_->SetPopupMode();
    // Registered after the panel exists, because a stock message forwarded by WindowProc needs the
    // panel's handle.
    if (popouts)
        registration_.emplace(*popouts, std::make_shared<Popout>(handle(), kPopoutNewsClass));
    resize(kFloatWidth, kFloatHeight);
    // Qt holds back the resize event of a hidden window until it is shown, so the first layout is
    // done directly.
    Layout();
}

CPopNewsWnd::~CPopNewsWnd() = default;

QRect CPopNewsWnd::Placement(const QRect& desktop)
{
    QRect r(0, 0, kFloatWidth, kFloatHeight);
    r.moveCenter(desktop.center());
    // On an 800 x 600 desktop at 0, 0 the result is 800 x 550 at 0, 0. setLeft moves one edge and
    // so alters the width, which is why setWidth has to follow it.
    if (desktop.width() < kFloatWidth) {
        r.setLeft(desktop.left());
        r.setWidth(desktop.width());
    }
    if (desktop.height() < kFloatHeight) {
        r.moveTop(desktop.top());
        r.setHeight(desktop.height() - 50);
    }
    return r;
}

ov::CBitButton* CPopNewsWnd::Button(int id) const
{
    switch (id) {
    case kClose:
        return close_;
    case kMaximise:
        return maximise_;
    case kMinimise:
        return minimise_;
    case kPin:
        return pin_;
    default:
        return nullptr;
    }
}

bool CPopNewsWnd::Pinned() const
{
    return pin_->toggleState != 0;
}

void CPopNewsWnd::Command(int id)
{
    switch (id) {
    case kClose:
        // Posted rather than closed directly, so the close starts after the button's command has
        // returned.
        ovp::PostMessage(handle(), ovp::WM_CLOSE, 0, 0);
        break;
    case kMaximise:
        // The toggle state is read as the state wanted now: non-zero maximises, zero restores.
        if (maximise_->toggleState)
            showMaximized();
        else
            showNormal();
        break;
    case kMinimise:
        showMinimized();
        break;
    case kPin: {
        // Pinned, it stays above the other windows.
        const bool shown = isVisible();
        // Qt hides a window whose flags change, so one that was visible has to be shown again; one
        // not yet shown stays hidden.
        setWindowFlag(Qt::WindowStaysOnTopHint, Pinned());
        if (shown)
            show();
        break;
    }
    default:
        break;
    }
}

void CPopNewsWnd::Layout()
{
    panel_->setGeometry(ContentRect());
    // The buttons are packed leftwards from the right edge by their own widths. If each were 20
    // wide, a 974 wide window would put close at 954, maximise at 934 and minimise at 914.
    int x = width();
    for (auto* b : {close_, maximise_, minimise_}) {
        x -= b->width();
        b->move(x, 0);
    }
    x -= pin_->width();
    pin_->move(x, 1);
}

void CPopNewsWnd::resizeEvent(QResizeEvent*)
{
    // Minimised, nothing moves.
    if (isMinimized() || width() < 1 || height() < 1)
        return;
    Layout();
}

void CPopNewsWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kFloatBack);
    p.fillRect(CaptionRect(), kFloatDark);
    // The frame band around the client area.
    p.setPen(kFloatDark);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawPixmap(GripRect(), PopupResources().Bitmap(IDB_NEWS_GRIP));
    p.drawPixmap(QRect(0, 0, 94, 18), PopupResources().Bitmap(IDB_NEWS_LOGO));
}

Qt::Edges CPopNewsWnd::EdgesAt(const QPoint& p) const
{
    // A corner yields two flags, so 1, 1 is both left and top. At width 974 the right band covers
    // x 971 to 973.
    Qt::Edges e;
    if (p.x() < kBand)
        e |= Qt::LeftEdge;
    if (p.x() >= width() - kBand)
        e |= Qt::RightEdge;
    if (p.y() < kBand)
        e |= Qt::TopEdge;
    if (p.y() >= height() - kBand)
        e |= Qt::BottomEdge;
    return e;
}

void CPopNewsWnd::mouseMoveEvent(QMouseEvent* e)
{
    // Corners are tested before single edges, since a corner point also satisfies the edge tests.
    // Mouse tracking, set in the constructor, brings these events without a button held down.
    const Qt::Edges edges = EdgesAt(e->position().toPoint());
    const bool left = edges & Qt::LeftEdge, right = edges & Qt::RightEdge;
    const bool top = edges & Qt::TopEdge, bottom = edges & Qt::BottomEdge;
    if ((top && left) || (bottom && right))
        setCursor(Qt::SizeFDiagCursor);
    else if ((top && right) || (bottom && left))
        setCursor(Qt::SizeBDiagCursor);
    else if (left || right)
        setCursor(Qt::SizeHorCursor);
    else if (top || bottom)
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void CPopNewsWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !windowHandle())
        return;
    const QPoint p = e->position().toPoint();
    // The order matters: the top band lies inside the caption, so edges are tested first or the
    // window could not be sized from its top. The grip reaches further in than the band and sizes
    // the bottom right corner.
    if (const Qt::Edges edges = EdgesAt(p))
        windowHandle()->startSystemResize(edges);
    else if (GripRect().contains(p))
        windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    else if (CaptionRect().contains(p))
        windowHandle()->startSystemMove();
}

void CPopNewsWnd::closeEvent(QCloseEvent* e)
{
    hide();
    e->accept();
    // Out of the view's list at once; the owner destroys the window after this event.
    registration_.reset();
    // The callback is taken out before it runs, so a second close event finds it empty and does
    // not tell the owner again.
    if (auto closed = std::exchange(closed_, nullptr))
        closed(this);
}

ovp::LRESULT CPopNewsWnd::WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l)
{
    return ovp::MessageRouter(msg, w, l)
        .On<ov::grid::UmSelectStock>([this](ovp::WPARAM wParam, std::unique_ptr<ov::grid::GridMessage> m) {
            // Ownership of the message moves on to the panel with the post, so it must not be
            // touched here afterwards.
            ovp::Post<ov::grid::UmSelectStock>(panel_->handle(), wParam, std::move(m));
        })
        .OnValue(ov::WM_COMMAND,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     // The control's id is in the low 16 bits of wParam; the high word is masked
                     // off.
                     Command(static_cast<int>(id & 0xFFFF));
                     return 0;
                 })
        .Or([&] { return WidgetWindow::WindowProc(msg, w, l); });
}

}  // namespace ovui
