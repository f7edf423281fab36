#include "common/ui/CBasePopWnd.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "common/link/WindowMessages.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CBitButton.h"
#include "common/ui/CommonResources.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/FrameBorder.h"
#include "platform/fonts/FontSubstitutes.h"

namespace ov {
namespace {
const QColor kDarkGrey(64, 64, 64);
}

CBasePopWnd::CBasePopWnd(ovp::Hwnd mainWnd) : ovp::WidgetWindow({}, "OV-POPUP"), mainWnd_(mainWnd)
{
    QFont base = ovp::FaceFont(QStringLiteral("굴림"), 9);
    titleFont = base;
    titleFont.setPointSize(10);
    titleFont.setWeight(QFont::Bold);
    bigTitleFont = titleFont;
    bigTitleFont.setPointSize(12);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    exitButton = new CBitButton(this, handle(), kExitButtonId);
    exitButton->hoverImage = true;
    exitButton->LoadFaceBitmap(IDB_POPUP_EXIT);
    LayoutCaption();
}

CBasePopWnd::~CBasePopWnd() = default;

bool CBasePopWnd::CreatePopup(const QRect& rect, QWidget* parent, std::string_view name)
{
    parentWindow = parent;
    if (parent) {
        // Owned by the parent's window, not its child: disabling the owner while a modal popup
        // runs must not disable the popup (as with an owned window on Windows).
        winId();
        if (QWindow* owner = parent->window()->windowHandle())
            windowHandle()->setTransientParent(owner);
    }
    SetWindowText(name);
    setGeometry(rect);
    if (!modal && !openedPosted_ && mainWnd_) {
        openedPosted_ = true;
        ovp::PostMessage(mainWnd_, link::UM_POPUP_OPENED, handle().value, 0);
    }
    LayoutCaption();
    return true;
}

void CBasePopWnd::LayoutCaption()
{
    const QRect client = rect();
    captionRect = QRect(QPoint(client.left(), client.top()), QPoint(client.right(), kCaptionHeight - 1));
    bodyRect = QRect(QPoint(client.left(), kCaptionHeight), client.bottomRight());
    footerRect = QRect(client.left(), client.bottom() + 1, client.width(), 0);
    if (exitButton)
        exitButton->move(captionRect.right() + 1 - exitButton->width(), captionRect.top());
}

void CBasePopWnd::ApplyPacket(const Packet& p)
{
    if (!modal) {
        if (!ownPacket_)
            ownPacket_ = std::make_unique<Packet>(ov::kind::kPlain);
        ownPacket_->SetText(p.GetText());
        packet = ownPacket_.get();
    }
    const Packet& cfg = packet ? *packet : p;
    const int w = static_cast<int>(cfg.GetTagInt64(ov::tag::WW, 500));
    const int h = static_cast<int>(cfg.GetTagInt64(ov::tag::HH, 500));
    resizable = cfg.GetTagInt64(ov::tag::RESIZABLE, 0) != 0;
    const int x = static_cast<int>(cfg.GetTagInt64(ov::tag::XX, 0));
    const int y = static_cast<int>(cfg.GetTagInt64(ov::tag::YY, 0));
    setGeometry(x, y, w, h);
    show();
    raise();
    if (x == 0 && y == 0) {
        const QRect over =
            parentWindow ? parentWindow->window()->geometry() : (screen() ? screen()->geometry() : QRect(0, 0, w, h));
        move(over.center() - QPoint(w / 2, h / 2));
    }
    setFocus();
    activateWindow();
    const auto seconds = cfg.GetTagInt64(ov::tag::AUTOEXIT, 0);
    if (seconds > 0)
        SetTimer(kAutoExitTimer, static_cast<ovp::UINT>(seconds * 1000));
}

int CBasePopWnd::DoModalPacket(Packet& p, QWidget* parent, bool keepParentEnabled)
{
    modal = true;
    packet = &p;
    // A modal popup always shows the arrow, whatever cursor its owner showed; a modeless one keeps
    // the default (the cursor of what lies under the pointer).
    setCursor(Qt::ArrowCursor);
    CreatePopup(QRect(0, 0, static_cast<int>(p.GetTagInt64(ov::tag::WW, 500)),
                      static_cast<int>(p.GetTagInt64(ov::tag::HH, 500))),
                parent, "OV-POPUP");
    // Disabling the parent moves the focus of its window on to the next control outside it (the
    // main view's exit button, for one); when the popup ends the focus goes back where the user
    // left it, or a later Enter or Space would press that control.
    const QPointer<QWidget> hadFocus = QApplication::focusWidget();
    ApplyPacket(p);
    if (parent && !keepParentEnabled)
        parent->setEnabled(false);
    QEventLoop loop;
    loop_ = &loop;
    const int result = loop.exec();
    loop_ = nullptr;
    if (parent && !keepParentEnabled)
        parent->setEnabled(true);
    if (parent)
        parent->activateWindow();
    if (hadFocus && hadFocus != this && !isAncestorOf(hadFocus) && hadFocus->isEnabled() && hadFocus->isVisible())
        hadFocus->setFocus(Qt::ActiveWindowFocusReason);
    return result;
}

void CBasePopWnd::End(int result)
{
    KillTimer(kAutoExitTimer);
    if (loop_)
        loop_->exit(result);
    hide();
}

void CBasePopWnd::EndOK()
{
    End(1);
}
void CBasePopWnd::EndCancel()
{
    End(2);
}

void CBasePopWnd::ClosePopup()
{
    if (modal)
        EndCancel();
    else
        ovp::PostMessage(handle(), ovp::WM_CLOSE);
}

void CBasePopWnd::DrawCaptionBack(QPainter& painter)
{
    if (captionRect.height() > 0)
        painter.fillRect(captionRect, kDarkGrey);
}

void CBasePopWnd::DrawCaption(QPainter& painter, const QString& title)
{
    painter.fillRect(captionRect, kDarkGrey);
    painter.save();
    painter.setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
    painter.setPen(Qt::white);
    painter.drawText(captionRect.adjusted(5, 5, 0, 0), Qt::AlignLeft | Qt::AlignTop, title);
    painter.restore();
}

int CBasePopWnd::HitTestResizeBorder(const QRect& r, const QPoint& p, int bx, int by)
{
    const QRect inner = r.adjusted(bx, by, -bx, -by);
    if (inner.isValid() && inner.contains(p))
        return HTCLIENT;
    if (!r.contains(p))
        return HTNOWHERE;
    const bool top = p.y() < r.top() + by;
    const bool bottom = p.y() > r.bottom() - by;
    const bool left = p.x() < r.left() + bx;
    const bool right = p.x() > r.right() - bx;
    if (top && bottom)
        return HTNOWHERE;
    if (top)
        return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (bottom)
        return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (left)
        return right ? HTNOWHERE : HTLEFT;
    return right ? HTRIGHT : HTNOWHERE;
}

ovp::LRESULT CBasePopWnd::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == WM_COMMAND && (wParam & 0xFFFF) == static_cast<ovp::WPARAM>(kExitCommand)) {
        ClosePopup();
        return 0;
    }
    if (msg == ovp::WM_TIMER && wParam == kAutoExitTimer) {
        OnAutoExit();
        return 0;
    }
    return WidgetWindow::WindowProc(msg, wParam, lParam);
}

void CBasePopWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), backColor);
    DrawCaptionBack(p);
    // The one-pixel frame, dark grey.
    p.setPen(kDarkGrey);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CBasePopWnd::resizeEvent(QResizeEvent*)
{
    if (!isMinimized())
        LayoutCaption();
}

void CBasePopWnd::keyPressEvent(QKeyEvent* e)
{
    // ESC ends a modal popup wherever its focus is: an edit leaves the key unhandled and it comes
    // up here (a control that uses ESC itself, an open drop list, keeps it).
    if (modal && e->key() == Qt::Key_Escape) {
        EndCancel();
        return;
    }
    if (defaultCommand != 0 && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && isVisible()) {
        ovp::SendMessage(handle(), WM_COMMAND, static_cast<ovp::WPARAM>(defaultCommand), 0);
        return;
    }
    WidgetWindow::keyPressEvent(e);
}

Qt::Edges CBasePopWnd::EdgesOfHitCode(int code)
{
    switch (code) {
    case HTLEFT:
        return Qt::LeftEdge;
    case HTRIGHT:
        return Qt::RightEdge;
    case HTTOP:
        return Qt::TopEdge;
    case HTBOTTOM:
        return Qt::BottomEdge;
    case HTTOPLEFT:
        return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT:
        return Qt::TopEdge | Qt::RightEdge;
    case HTBOTTOMLEFT:
        return Qt::BottomEdge | Qt::LeftEdge;
    case HTBOTTOMRIGHT:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return {};
    }
}

void CBasePopWnd::mouseMoveEvent(QMouseEvent* e)
{
    // A resizable popup shows the sizing cursor over its border bands; a modal one keeps the arrow
    // elsewhere, a modeless one the default.
    if (resizable) {
        const int code = HitTestResizeBorder(rect(), e->position().toPoint());
        if (EdgesOfHitCode(code))
            setCursor(SizingCursor(code));
        else if (modal)
            setCursor(Qt::ArrowCursor);
        else
            unsetCursor();
    }
    WidgetWindow::mouseMoveEvent(e);
}

void CBasePopWnd::mousePressEvent(QMouseEvent* e)
{
    // A press on a resizable popup's border bands sizes it.
    if (resizable && e->button() == Qt::LeftButton) {
        const Qt::Edges edges = EdgesOfHitCode(HitTestResizeBorder(rect(), e->position().toPoint()));
        if (edges && windowHandle()) {
            windowHandle()->startSystemResize(edges);
            return;
        }
    }
    // Dragged by its caption, or anywhere when it has none.
    if (captionRect.height() <= 10 || captionRect.contains(e->position().toPoint())) {
        if (windowHandle())
            windowHandle()->startSystemMove();
    }
    WidgetWindow::mousePressEvent(e);
}

void CBasePopWnd::childEvent(QChildEvent* e)
{
    if (e->added() && e->child()->isWidgetType())
        e->child()->installEventFilter(this);
    WidgetWindow::childEvent(e);
}

bool CBasePopWnd::eventFilter(QObject* watched, QEvent* event)
{
    return WidgetWindow::eventFilter(watched, event);
}

void CBasePopWnd::closeEvent(QCloseEvent* e)
{
    // A modal popup closed as a window (by the window manager, or WM_CLOSE from another thread or
    // program) ends its loop as Cancel; otherwise its caller would stay in the loop with the owner
    // disabled and the popup hidden.
    if (modal && loop_)
        End(2);
    if (!modal && mainWnd_)
        ovp::PostMessage(mainWnd_, link::UM_POPUP_CLOSED, handle().value, 0);
    WidgetWindow::closeEvent(e);
}

}  // namespace ov
