/*
 * Runs the practice window as a frameless top-level widget: caption bar on top, view below, a
 * painted border round both. A two-second timer asks the engine link for the registration list;
 * the answer reaches OnQLMResult, either as a UM_PACKET message through WindowProc or by a direct
 * call, and a list packet makes the view rebuild its rows. On close the timer stops and the main
 * view is told once.
 */
#include "ui/training/COV3Frame.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "common/link/WindowMessages.h"
#include "common/packet/PacketKind.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CMyTitleBar.h"
#include "platform/window/TypedMessage.h"
#include "ui/training/COV3ChildView.h"
#include "ui/training/FramePlacement.h"

namespace ovui::training {

namespace {
using FramePacket = ovp::BorrowedMessage<ov::link::UM_PACKET, const ov::Packet>;
const char kTitle[] = "오르반트레이더3 QLM - Quick Lesson Mode";
}  // namespace

COV3Frame::COV3Frame(PracticeHost& link) : ovp::WidgetWindow(kTitle, {}, nullptr), link_(link)
{
    setWindowFlag(Qt::FramelessWindowHint);
    titleBar_ = std::make_unique<ov::CMyTitleBar>();
    titleBar_->title = QString::fromUtf8(kTitle);
    titleBar_->Create(this, handle(), 103, kTitleBarId);
    view_ = std::make_unique<COV3ChildView>(link, this);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // resizeEvent uses titleBar_ and view_ without a null check, so both are made before the frame
    // gets its size. With no screen, a 1920 x 1080 desktop is assumed.
    setGeometry(FrameRect(screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080)));
    listRefresh_.setInterval(kListRefreshMs);
    connect(&listRefresh_, &QTimer::timeout, this, [this] { link_.RequestList(); });
    listRefresh_.start();
}

// Defined here, where both classes are complete: the header only forward-declares what the two
// unique_ptrs delete.
COV3Frame::~COV3Frame() = default;

COV3Frame* COV3Frame::Open(PracticeHost& link)
{
    auto* frame = new COV3Frame(link);
    // Qt deletes the frame after an accepted close, so a caller must drop the returned pointer by
    // then.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    // The engine keeps the registrations: the list shows what it holds, not only this session's.
    link.RequestList();
    return frame;
}

QRect COV3Frame::FrameRect(const QRect& desktop)
{
    return PlaceFrame(desktop, kClientWidth, kClientHeight, kBorder);
}

void COV3Frame::OnQLMResult(const ov::Packet& p)
{
    if (p.GetGBN() == ov::kind::kPractice && p.GetTagInt64(ov::tag::IDX, 0) == ov::practice::kList)
        view_->Refresh();
}

ovp::LRESULT COV3Frame::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .On<FramePacket>([this](ovp::WPARAM, const ov::Packet& p) { OnQLMResult(p); })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

void COV3Frame::resizeEvent(QResizeEvent* e)
{
    WidgetWindow::resizeEvent(e);
    const QRect inner = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
    titleBar_->setGeometry(inner.left(), inner.top(), inner.width(), ov::CMyTitleBar::kHeight);
    const int top = titleBar_->geometry().bottom() + 1;
    // QRect::bottom() is the last row inside the rectangle, hence the two + 1. With inner rows 4
    // to 823 and the bar ending at row 33, the view starts at 34 and is 790 high.
    view_->setGeometry(inner.left(), top, inner.width(), inner.bottom() + 1 - top);
}

void COV3Frame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(75, 75, 75));  // the sizing frame around the bar and the view
}

void COV3Frame::closeEvent(QCloseEvent* e)
{
    listRefresh_.stop();
    // The flag is set before the send, so neither a second close event nor a close raised during
    // the send tells the main view twice.
    if (!closedSent_) {
        closedSent_ = true;
        const ovp::Hwnd view = link_.MainView();
        if (view && ovp::IsWindow(view))
            ovp::SendMessage(view, ov::link::UM_QLM_CLOSED, 0, 0);
    }
    e->accept();
}

}  // namespace ovui::training
