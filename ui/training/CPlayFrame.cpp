#include "ui/training/CPlayFrame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "ui/training/ReplayMessages.h"

namespace ovui::training {

CPlayFrame::CPlayFrame(PlayerHost& host, ovp::Hwnd view, QWidget* parent)
    : WidgetWindow("역상플레이", {}, parent), view_(view)
{
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    player_ = new CPlayerWnd(host, this);
    QRect area(0, 0, 1920, 1080);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.width() >= kClientWidth && area.height() >= kClientHeight) {
        resize(kClientWidth, kClientHeight);
        move(area.x() + (area.width() - kClientWidth) / 2, area.y() + (area.height() - kClientHeight) / 2);
    } else {
        resize(area.width(), area.height() - 50);
        move(0, 0);
    }
}

ovp::LRESULT CPlayFrame::WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l)
{
    return ovp::MessageRouter(msg, w, l)
        .On<replaymsg::SelectStock>([this](ovp::WPARAM, const ov::Packet& p) {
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
    player_->setGeometry(rect());
}

void CPlayFrame::closeEvent(QCloseEvent* e)
{
    if (view_ && ovp::IsWindow(view_))
        ovp::Post<replaymsg::PlayerClosed>(view_, 0, 0);
    e->accept();
}

}  // namespace ovui::training
