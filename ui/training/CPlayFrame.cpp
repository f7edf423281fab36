/*
 * Hosts the player in a frameless window that has to supply its own border, resizing and title
 * bar. Messages with a stock, a packet or a seek time are passed to the player, and resizeEvent
 * tiles title bar and player inside the sizing border, so the mouse handlers here serve just that
 * border. Closing posts a notice to the view and then destroys the frame.
 */
#include "ui/training/CPlayFrame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "common/ui/CBasePopWnd.h"
#include "common/ui/CMyTitleBar.h"
#include "common/ui/FrameBorder.h"
#include "ui/training/ReplayMessages.h"

namespace ovui::training {

CPlayFrame::CPlayFrame(PlayerHost& host, ovp::Hwnd view, QWidget* parent)
    : WidgetWindow("역상플레이", {}, parent), view_(view)
{
    setWindowFlag(Qt::Window);
    setWindowFlag(Qt::FramelessWindowHint);
    // Closing deletes the frame and, as its child, the player, so pointers to either end with the
    // window.
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    titleBar_ = std::make_unique<ov::CMyTitleBar>();
    titleBar_->title = QStringLiteral("역상플레이");
    titleBar_->Create(this, handle(), 103, kTitleBarId);
    player_ = new CPlayerWnd(host, this);
    QRect area(0, 0, 1920, 1080);
    // The fixed 1920 x 1080 area serves when there is no primary screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    setGeometry(ov::ReplayFrameCreationRect(area));
}

CPlayFrame::~CPlayFrame() = default;

ovp::LRESULT CPlayFrame::WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l)
{
    return ovp::MessageRouter(msg, w, l)
        .On<replaymsg::SelectStock>([this](ovp::WPARAM, const ov::Packet& p) {
            // The player is given the new stock before the frame comes to the front.
            player_->SelectStock(p);
            show();
            raise();
            activateWindow();
        })
        .On<replaymsg::Packet>([this](ovp::WPARAM kind, const ov::Packet& p) { player_->OnPacket(int(kind), p); })
        .On<replaymsg::Seek>([this](ovp::WPARAM t, ovp::LPARAM) { player_->Seek(int(t)); })
        .Or([&] { return WidgetWindow::WindowProc(msg, w, l); });
}

void CPlayFrame::resizeEvent(QResizeEvent*)
{
    const QRect inner = rect().adjusted(ov::kSizingFrameX, ov::kSizingFrameY, -ov::kSizingFrameX, -ov::kSizingFrameY);
    titleBar_->setGeometry(inner.left(), inner.top(), inner.width(), ov::CMyTitleBar::kHeight);
    player_->setGeometry(inner.adjusted(0, ov::CMyTitleBar::kHeight, 0, 0));
    // Of the sizing border only the inner 3 pixels stay part of the window.
    ov::ApplySizableFrameRegion(*this);
}

void CPlayFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    ov::DrawFrameBorder(p, rect());
}

int CPlayFrame::HitTestBorder(const QPoint& p) const
{
    return ov::CBasePopWnd::HitTestResizeBorder(rect(), p, ov::kSizingFrameX, ov::kSizingFrameY);
}

void CPlayFrame::mouseMoveEvent(QMouseEvent* e)
{
    // Only the border bands are the frame's own: the title bar and the player cover the rest.
    setCursor(ov::SizingCursor(HitTestBorder(e->position().toPoint())));
    WidgetWindow::mouseMoveEvent(e);
}

void CPlayFrame::mousePressEvent(QMouseEvent* e)
{
    const Qt::Edges edges = ov::CBasePopWnd::EdgesOfHitCode(HitTestBorder(e->position().toPoint()));
    // Off the border the edges are empty, and windowHandle() is null until a native window exists;
    // in both cases the press goes to the base class.
    if (e->button() == Qt::LeftButton && edges && windowHandle()) {
        windowHandle()->startSystemResize(edges);
        return;
    }
    WidgetWindow::mousePressEvent(e);
}

void CPlayFrame::closeEvent(QCloseEvent* e)
{
    // The view may have gone first, hence the check. The notice is posted, so closing does not
    // wait for the view to handle it.
    if (view_ && ovp::IsWindow(view_))
        ovp::Post<replaymsg::PlayerClosed>(view_, 0, 0);
    e->accept();
}

}  // namespace ovui::training
