/*
 * Joins the title bar, the top bar and the training body in one window and stands between them and
 * the relay link. A request from the top bar passes OnSendServer and SendRequest, which notes it
 * in pending_ before sending; the reply returns through WindowProc and is held against pending_ in
 * OnDayListReply. Commands from the top bar never reach the relay: OnCommand applies them to the
 * body or to its chart series.
 */
#include "ui/training/CTrainingFrame.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "common/charts/CChartSeries.h"
#include "common/link/WindowMessages.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CMyTitleBar.h"
#include "ui/training/CTrainingTopBar.h"
#include "ui/training/CTrainingWnd.h"
#include "ui/training/FramePlacement.h"
#include "ui/training/TrainingFrameMessages.h"

namespace ovui::training {

CTrainingFrame::CTrainingFrame(TrainingHost& link, const BodyFactory& makeBody)
    : ovp::WidgetWindow("O-트레이닝", {}, nullptr), link_(link)
{
    setWindowFlag(Qt::FramelessWindowHint);
    titleBar_ = std::make_unique<ov::CMyTitleBar>();
    titleBar_->title = QStringLiteral("O 트레이닝");
    titleBar_->Create(this, handle(), 103, kTitleBarId);
    topBar_ = std::make_unique<CTrainingTopBar>(this, handle(), link.MainView());
    topBar_->SetStockLists(link.SortedStocks(), link.RecentStocks());
    // An empty factory and one that returns null both end in the default body, so body_ is set
    // from here on.
    body_ = makeBody ? makeBody(this) : nullptr;
    if (!body_)
        body_ = std::make_unique<CTrainingWnd>(this, link_);
    // The body's own requests go straight to SendRequest: they skip the busy check of OnSendServer
    // but still replace pending_.
    body_->SetRelaySender([this](const ov::Packet& p) { SendRequest(p); });
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Comes after the three children are made, because resizeEvent uses each of them without a
    // null check.
    setGeometry(FrameRect(screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080)));
}

CTrainingFrame::~CTrainingFrame() = default;

CTrainingFrame* CTrainingFrame::Open(TrainingHost& link, const BodyFactory& makeBody)
{
    // The window owns itself after this; the returned pointer dangles once the frame is closed.
    auto* frame = new CTrainingFrame(link, makeBody);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    return frame;
}

QRect CTrainingFrame::FrameRect(const QRect& desktop)
{
    return PlaceFrame(desktop, kClientWidth, kClientHeight, kBorder);
}

void CTrainingFrame::resizeEvent(QResizeEvent* e)
{
    WidgetWindow::resizeEvent(e);
    const QRect inner = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
    titleBar_->setGeometry(inner.left(), inner.top(), inner.width(), ov::CMyTitleBar::kHeight);
    topBar_->setGeometry(inner.left(), titleBar_->geometry().bottom() + 1, inner.width(), CTrainingTopBar::kHeight);
    // QRect::bottom() is the last row inside, so + 1 gives the first free one. In a frame 708 high
    // the inner rows are 4 to 703; if the bars end at row 59, top is 60 and the body gets 703 + 1
    // - 60 = 644 rows.
    const int top = topBar_->geometry().bottom() + 1;
    body_->Widget()->setGeometry(inner.left(), top, inner.width(), inner.bottom() + 1 - top);
}

void CTrainingFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(75, 75, 75));  // the sizing frame around the bars and the body
}

ovp::LRESULT CTrainingFrame::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .On<FramePacket>([this](ovp::WPARAM kind, const ov::Packet& p) {
            if (kind == kFrameDayList)
                OnDayListReply(p);
            else if (kind == kFrameCommand)
                OnCommand(p);
        })
        .On<FrameSendServer>([this](ovp::WPARAM, const ov::Packet& p) { OnSendServer(p); })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

void CTrainingFrame::SendRequest(const ov::Packet& p)
{
    Pending pending;
    pending.random = p.GetTagInt64(ov::tag::TP, 0) == 1;
    pending.code = p.GetTag(ov::tag::SHCODE);
    // Set before the send, so a reply handled during that call would already find it. A newer
    // request overwrites the older one.
    pending_ = pending;
    link_.SendToRelay(p);
}

void CTrainingFrame::OnDayListReply(const ov::Packet& reply)
{
    // Only the answer to the request made: a random pick takes any stock, a chosen one its own.
    if (!pending_ || (!pending_->random && reply.GetTag(ov::tag::SHCODE) != pending_->code))
        return;
    // Cleared before the body runs, since the body may send its next request from there and a
    // later reset would forget it.
    pending_.reset();
    body_->OnDayListReply(reply.GetText());
    topBar_->SetFromReply(reply);
}

void CTrainingFrame::OnCommand(const ov::Packet& p)
{
    const std::int64_t cmd = p.GetTagInt64(ov::tag::CMD, 0);
    if (cmd == kCmdTool) {
        body_->SetTool(static_cast<int>(p.GetTagInt64(ov::tag::TOOL, 0)));
        return;
    }
    if (cmd != kCmdAverages)
        return;
    if (ov::CChartSeries* series = body_->Series()) {
        const auto on = topBar_->Averages();
        // Held while the switches, averages and view range change together, and released before
        // Repaint, as drawing code such as CTrainingTickViewObj::Rows locks its series too.
        std::scoped_lock hold(*series);
        series->showMa5 = on[0];
        series->showMa10 = on[1];
        series->showMa20 = on[2];
        series->showMa60 = on[3];
        series->showMa120 = on[4];
        series->CalcMovingAverages();
        // Keeps the view inside the data: with 50 bars a viewEnd of 60 becomes 50.
        series->viewEnd = std::min(series->viewEnd, series->GetTickCount());
        series->SetViewRange(series->viewEnd, series->viewStart);
    }
    body_->Repaint();
}

void CTrainingFrame::OnSendServer(const ov::Packet& p)
{
    // A refused request is dropped, not queued, and pending_ stays as it was, so the reply still
    // awaited is accepted.
    if (body_->IsBusy()) {
        body_->AddLog(0, 0, QStringLiteral("아직 처리 중입니다."), QColor(207, 0, 0));
        return;
    }
    SendRequest(p);
}

void CTrainingFrame::closeEvent(QCloseEvent* e)
{
    if (!closedSent_) {
        // Set before the message goes out, so a further close event, even one raised while the
        // main view handles it, sends no second notice.
        closedSent_ = true;
        const ovp::Hwnd view = link_.MainView();
        if (view && ovp::IsWindow(view))
            ovp::SendMessage(view, ov::link::UM_TRAINING_CLOSED, 0, 0);
    }
    e->accept();
}

}  // namespace ovui::training
