/*
 * Shows one of four tab windows under a hand-drawn strip and feeds them from two threads. The
 * constructor makes the three models, so loaded bars have a place before a window exists;
 * PlaceCurrent makes a chart tab's window when that tab becomes current. SelectTab stores the new
 * tab, places its window, requests its bars, tells the sink and repaints the strip, in that order.
 * A tile record takes another path: it waits under a lock, one posted message wakes the GUI
 * thread, and the frame pacer then hands the newest record to the tile.
 */
#include "ui/charts/CCTWnd.h"

#include <chrono>
#include <thread>

#include <QMouseEvent>
#include <QPainter>

#include "common/link/WindowMessages.h"
#include "common/packet/PacketTags.h"
#include "common/records/CPKT.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/window/TypedMessage.h"
#include "ui/charts/ChartRequest.h"

namespace ovui::charts {
namespace {

const QColor kCurrent{255, 248, 222};
const QColor kOther{239, 230, 214};
const QColor kBase{156, 156, 132};
const QColor kTopLine{115, 115, 115};
const char16_t* const kLabels[3] = {u"종목차트", u"O차트", u"역상차트"};
// The tile's record is waiting (wParam 2002, as the tile's redraw).
using UmPacket = ovp::ValueMessage<ov::link::UM_PACKET>;

}  // namespace

CCTWnd::CCTWnd(ChartHost& host, ov::tiles::CSTKItem* tileWindow, QWidget* parent)
    : ovp::WidgetWindow({}, "CCTWnd", parent), tile(tileWindow), host_(host), tilePaints_([this] {
          std::shared_ptr<const ov::tiles::TileData> record;
          {
              // The lock covers only the copy of the pointer. SetStock runs outside it, so the
              // worker does not wait on the tile's work.
              std::lock_guard l(tileLock_);
              record = tileRecord_;
          }
          if (tile && record)
              tile->SetStock(std::move(record));
      })
{
    // The models must exist before PlaceCurrent, which without a tile makes the stock tab's window
    // at once and passes it models_[0].
    models_[0] = CCTChart::NewModel(host);
    models_[1] = CCTChart::NewModel(host, CCTOChart::kChartId);
    models_[2] = CCTChart::NewModel(host, CCTRChart::kChartId);
    if (tile)
        tile->setParent(this);
    // Without a tile to show, the pane opens on the stock chart.
    tab_ = tile ? 4 : 1;
    // paintEvent fills the whole window, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    PlaceCurrent();
}

// Uses the same edges as paintEvent, so the two must change together. At width 332, b is 302 / 3 =
// 100: x below 30 is the tile, 30 to 129 tab 1, 130 to 229 tab 2, and the rest tab 3, which also
// gets the 2 px left over by the division.
int CCTWnd::TabAtX(int x, int width)
{
    // The tile's tab is drawn 30 px wide: a click right of it is on tab 1.
    if (x < kTileTabWidth)
        return 4;
    const int b = (width - kTileTabWidth) / 3;
    if (x < b + kTileTabWidth)
        return 1;
    if (x < 2 * b + kTileTabWidth)
        return 2;
    return 3;
}

CCTChart* CCTWnd::StockTab()
{
    // The window takes the model made in the constructor, so bars loaded earlier are not lost. It
    // starts hidden because PlaceCurrent decides what shows.
    if (!stockTab_) {
        stockTab_ = new CCTChart(host_, this, models_[0]);
        stockTab_->hide();
    }
    return stockTab_;
}

CCTOChart* CCTWnd::OTab()
{
    if (!oTab_) {
        oTab_ = new CCTOChart(host_, this, models_[1]);
        oTab_->hide();
    }
    return oTab_;
}

CCTRChart* CCTWnd::ReverseTab()
{
    if (!reverseTab_) {
        reverseTab_ = new CCTRChart(host_, this, models_[2]);
        reverseTab_->hide();
    }
    return reverseTab_;
}

QWidget* CCTWnd::TabWindow(int tab, bool make)
{
    switch (tab) {
    case 1:
        return make ? StockTab() : stockTab_;
    case 2:
        return make ? static_cast<QWidget*>(OTab()) : oTab_;
    case 3:
        return make ? ReverseTab() : reverseTab_;
    default:
        return tile;
    }
}

ChartModel* CCTWnd::ModelOf(int chartId) const
{
    // Chart ids are not tab numbers (tab 3 has id 7), so they are matched here and not used as an
    // index.
    switch (chartId) {
    case CCTChart::kChartId:
        return models_[0].get();
    case CCTOChart::kChartId:
        return models_[1].get();
    case CCTRChart::kChartId:
        return models_[2].get();
    default:
        return nullptr;
    }
}

void CCTWnd::PlaceCurrent()
{
    const int tab = tab_.load();
    const QRect area(0, kStripHeight, width(), std::max(0, height() - kStripHeight));
    for (int t = 1; t <= 4; ++t) {
        // Only the current tab is made on demand. Null means a chart window not made yet, or no
        // tile.
        QWidget* w = TabWindow(t, t == tab);
        if (!w)
            continue;
        if (t != tab) {
            w->hide();
            continue;
        }
        // The tile is inset by 2 px on each side: in a 300 x 225 pane it gets 296 x 196 at (2,
        // 27).
        w->setGeometry(t == 4 ? area.adjusted(2, 2, -2, -2) : area);
        w->show();
        w->raise();
    }
}

void CCTWnd::SelectTab(int tab)
{
    if (tab < 1 || tab > 4 || tab == tab_.load())
        return;
    // Stored first, because PlaceCurrent reads it and OnQuote picks the model by it.
    tab_ = tab;
    PlaceCurrent();
    // The tile's tab has no bars to request, but the sink and the strip still follow the change.
    if (tab != 4) {
        static const int kIds[3] = {CCTChart::kChartId, CCTOChart::kChartId, CCTRChart::kChartId};
        ov::Packet request(ov::kind::kChartData);
        request.AddTag(ov::tag::STKCD, host_.CurrentCode());
        request.AddTag(ov::tag::TM, tab == 3 ? u"PXR" : u"D");
        request.AddTagInt64(ov::tag::CHART_ID, kIds[tab - 1]);
        if (tab != 3)
            request.AddTagInt64(ov::tag::CNT, 400);
        host_.SendToRelay(request);
    }
    if (sink_)
        sink_(tab);
    update(0, 0, width(), kStripHeight);
}

void CCTWnd::SetPageSink(PageSink sink)
{
    sink_ = std::move(sink);
    // A new sink hears the current page at once, since SelectTab calls it only on a change.
    if (sink_)
        sink_(tab_.load());
}

void CCTWnd::OnChartPacket(const ov::Packet& packet)
{
    if (packet.GetGBN() != ov::kind::kChartData)
        return;
    ChartModel* model = ModelOf(static_cast<int>(packet.GetTagInt64(ov::tag::CHART_ID, 0)));
    // An id that belongs to none of the three tabs is dropped before its data is decoded.
    if (!model)
        return;
    const std::u16string data = host_.DecodeData(packet.GetTag(ov::tag::DATA));
    // The GUI thread gets its turn between two chart loads.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The code goes in before the bars, so the model already names their stock when they load.
    model->SetCode(packet.GetTag(ov::tag::STKCD));
    model->SetChartData(data, packet.GetTag(ov::tag::CPKT));
}

void CCTWnd::OnQuote(const ov::Packet& trade)
{
    // Read once, so the range check and the index use the same value even if the GUI thread
    // switches tabs in between. On the tile's tab the trade is dropped.
    const int tab = tab_.load();
    if (tab < 1 || tab > 3)
        return;
    ChartModel* model = models_[tab - 1].get();
    model->OnQuote(ov::CPKT(&trade));
    model->ApplyQuote(true);
}

void CCTWnd::SetTileRecord(std::shared_ptr<const ov::tiles::TileData> record)
{
    {
        // Three records that arrive before the GUI thread handles the message cost one post, and
        // the tile gets the third.
        std::lock_guard l(tileLock_);
        tileRecord_ = std::move(record);
        // One post on its way is enough: it takes the newest record when it arrives.
        if (tilePosted_)
            return;
        tilePosted_ = true;
    }
    ovp::Post<UmPacket>(handle(), 2002, 0);
}

ovp::LRESULT CCTWnd::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .On<UmPacket>([this](ovp::WPARAM, ovp::LPARAM) {
            {
                std::lock_guard l(tileLock_);
                // Cleared before the record is read: a record stored from here on posts again, so
                // none is left waiting without a message.
                tilePosted_ = false;
            }
            tilePaints_.Request();
        })
        .Or([&] { return ovp::WidgetWindow::WindowProc(msg, wParam, lParam); });
}

void CCTWnd::resizeEvent(QResizeEvent* e)
{
    PlaceCurrent();
    ovp::WidgetWindow::resizeEvent(e);
}

void CCTWnd::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    if (e->button() == Qt::LeftButton && at.y() < kStripHeight)
        SelectTab(TabAtX(at.x(), width()));
    ovp::WidgetWindow::mousePressEvent(e);
}

void CCTWnd::paintEvent(QPaintEvent*)
{
    ++stripPaints;
    QPainter p(this);
    const int tab = tab_.load();
    const int L = 0, R = width(), b = (R - L - kTileTabWidth) / 3;
    // Tab t spans edges[t] to edges[t + 1]. The last edge is R itself, so tab 3 takes the
    // division's remainder.
    const int edges[5] = {L, L + kTileTabWidth, L + kTileTabWidth + b, L + kTileTabWidth + 2 * b, R};
    p.fillRect(QRect(0, 0, R, height()), kCurrent);
    if (tab == 4) {
        // The tile's tab current: the strip in its colour, the three chart tabs behind it.
        p.fillRect(QRect(0, 0, R, kStripHeight), kCurrent);
        p.fillRect(QRect(edges[1], 0, R - edges[1], kStripHeight), kOther);
    } else {
        p.fillRect(QRect(0, 0, R, kStripHeight), kOther);
        // The index of a tab's area in `edges`: the tile 0, tab t at t.
        p.fillRect(QRect(edges[tab], 0, edges[tab + 1] - edges[tab], kStripHeight), kCurrent);
    }
    p.setPen(kBase);
    // At width 332 with tab 2 current, the base line runs from 0 to 130 and from 230 to 332. The
    // tile has nothing to its left and tab 3 nothing to its right, so that part is skipped.
    const int current = tab == 4 ? 0 : tab;
    // The base line everywhere but under the current tab.
    if (edges[current] > L)
        p.drawLine(L, 24, edges[current], 24);
    if (edges[current + 1] < R)
        p.drawLine(edges[current + 1], 24, R, 24);
    for (int i = 1; i <= 3; ++i)
        p.drawLine(edges[i], 0, edges[i], 24);
    // The tile's icon: a ring when its tab is current, a plain disc otherwise.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kTopLine, 1.5));
    p.setBrush(tab == 4 ? Qt::NoBrush : QBrush(kBase));
    p.drawEllipse(QRectF(9.5, 7.5, 11, 11));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(kTopLine);
    p.drawLine(L, 0, R, 0);
    p.setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    p.setPen(Qt::black);
    for (int t = 1; t <= 3; ++t)
        p.drawText(QRect(edges[t], 0, edges[t + 1] - edges[t], kStripHeight), Qt::AlignCenter,
                   QString::fromStdU16String(kLabels[t - 1]));
}

}  // namespace ovui::charts
