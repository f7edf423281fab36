/*
 * Holds the buy, sell and modify panels under a strip of three tabs and keeps them on one stock. A
 * stock enters through SetStock, which remembers it, asks the relay for its snapshot and, on
 * request, goes to Reload to fill all three panels. The buy panel exists from the start; the other
 * two are made together by MakeHiddenPanels when first needed. Everything runs on the GUI thread
 * except RefreshPanels, which leaves a code under a lock and posts a message that WindowProc turns
 * into a Reload.
 */
#include "ui/trading/COrderWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "common/link/WindowMessages.h"
#include "common/numbers/NumberText.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/ui/grid/GridActions.h"
#include "common/ui/picker/CStkWnd.h"
#include "ui/core/relay/RelayRoute.h"
#include "ui/trading/COrderBuy.h"
#include "ui/trading/COrderModify.h"
#include "ui/trading/COrderSell.h"

namespace ovui {
namespace {

// The engine's packets for the container (the orderable-quantity answer), handed over.
using UmEnginePacket = ovp::OwnedMessage<ov::link::UM_PACKET, ov::Packet>;
// The worker's reload, carried out on the GUI thread.
constexpr ovp::UINT kUmReload = ovp::WM_USER + 0x3A1;
// How often the shown panel's information area is drawn again.
constexpr int kHoldInfoPacingMs = 1000;

struct Tab {
    const char* text;
    QColor fill;
};
// Tabs are numbered from 1 elsewhere, so entry i belongs to tab i + 1.
const Tab kTabs[3] = {
    {"매수", QColor(246, 214, 209)},
    {"매도", QColor(196, 211, 227)},
    {"정정/취소", QColor(216, 224, 195)},
};

}  // namespace

// The buy panel is built from hosts_, so hosts_ has to stay declared ahead of buy_ in the class.
COrderWnd::COrderWnd(const OrderPanelHosts& hosts, OrderRelayHost& relay, QWidget* parent)
    : ovp::WidgetWindow({}, "COrderWnd", parent), hosts_(hosts), relay_(relay), buy_(new COrderBuy(hosts_, this))
{
    // The strip's font: the program's Gulim at 10 points, bold.
    tabFont_ = hosts_.screen.Gulim9();
    tabFont_.setPointSize(10);
    tabFont_.setWeight(QFont::Bold);
    buy_->setGeometry(0, kStripHeight, width(), std::max(0, height() - kStripHeight));
    // The shown panel's information area follows its data within a second: the rate moves with
    // every quote and the trading records with every fill, and neither asks for a repaint.
    auto* pacing = new QTimer(this);
    // The timer is a child of this window and ends with it. Hidden panels are skipped, and sell_
    // may still be null.
    pacing->setInterval(kHoldInfoPacingMs);
    QObject::connect(pacing, &QTimer::timeout, this, [this] {
        if (buy_->isVisible())
            buy_->RefreshHoldInfo();
        if (sell_ && sell_->isVisible())
            sell_->RefreshHoldInfo();
    });
    pacing->start();
}

COrderWnd::~COrderWnd() = default;

// Both panels are made together, so testing sell_ covers modify_ too. The explicit hide matters
// when this window is not shown yet: its children would otherwise appear along with it.
void COrderWnd::MakeHiddenPanels()
{
    if (sell_)
        return;
    sell_ = new COrderSell(hosts_, this);
    modify_ = new COrderModify(hosts_, this);
    sell_->hide();
    modify_->hide();
}

COrderSell* COrderWnd::Sell()
{
    MakeHiddenPanels();
    return sell_;
}

COrderModify* COrderWnd::Modify()
{
    MakeHiddenPanels();
    return modify_;
}

// Any number other than 1 or 2 gives the modify panel, so callers check the range first.
QWidget* COrderWnd::Panel(int tab)
{
    MakeHiddenPanels();
    return tab == 1 ? static_cast<QWidget*>(buy_) : tab == 2 ? static_cast<QWidget*>(sell_) : modify_;
}

// Splits the width in thirds: at 300 wide, x 99 is tab 1, 100 is tab 2 and 200 is tab 3.
int COrderWnd::TabAt(double x, double w)
{
    return x < w / 3.0 ? 1 : x < 2.0 * w / 3.0 ? 2 : 3;
}

// The current tab and numbers outside 1 to 3 are ignored. The panel gets its size here because
// resizeEvent sizes only the shown one, so a hidden panel may have missed a resize.
void COrderWnd::SelectTab(int tab)
{
    if (tab == curTab_ || tab < 1 || tab > 3)
        return;
    curTab_ = tab;
    for (int t = 1; t <= 3; ++t)
        if (t != tab)
            Panel(t)->hide();
    QWidget* shown = Panel(tab);
    shown->setGeometry(0, kStripHeight, width(), std::max(0, height() - kStripHeight));
    shown->raise();
    shown->show();
    repaint(0, 0, width(), kStripHeight);
}

void COrderWnd::resizeEvent(QResizeEvent*)
{
    // Tab 1 is handled apart so that a resize does not create the other two panels, which Panel
    // would do.
    if (curTab_ == 1)
        buy_->setGeometry(0, kStripHeight, width(), std::max(0, height() - kStripHeight));
    else if (QWidget* shown = Panel(curTab_); shown->isVisible())
        shown->setGeometry(0, kStripHeight, width(), std::max(0, height() - kStripHeight));
}

void COrderWnd::mousePressEvent(QMouseEvent* e)
{
    const QPointF at = e->position();
    if (e->button() == Qt::LeftButton && at.y() < kStripHeight)
        SelectTab(TabAt(at.x(), width()));
    // Right clicks on the strip are swallowed.
}

void COrderWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    // The last tab takes what rounding leaves: at 300 wide the first two are 99 each and the third
    // is 102.
    const int r1 = static_cast<int>(w / 3.0) - 1;
    const QRect tabs[3] = {QRect(0, 0, r1, kStripHeight), QRect(r1, 0, r1, kStripHeight),
                           QRect(2 * r1, 0, w - 2 * r1, kStripHeight)};
    p.setFont(tabFont_);
    for (int i = 0; i < 3; ++i) {
        p.fillRect(tabs[i], kTabs[i].fill);
        p.setPen(QColor(50, 50, 50));
        p.drawText(tabs[i], Qt::AlignCenter, QString::fromUtf8(kTabs[i].text));
    }
    p.setPen(QColor(115, 115, 115));
    p.drawLine(r1, 0, r1, 24);
    p.drawLine(2 * r1, 0, 2 * r1, 24);
    // The bottom line is left out under the current tab, so that tab runs into its panel.
    switch (curTab_) {
    case 1:
        p.drawLine(r1, 24, w, 24);
        break;
    case 2:
        p.drawLine(0, 24, r1, 24);
        p.drawLine(2 * r1, 24, w, 24);
        break;
    default:
        p.drawLine(0, 24, 2 * r1, 24);
        break;
    }
}

// The buy panel's code, which can differ from ChosenCode: that one comes from curStock_ and is
// empty until a stock is set.
std::u16string COrderWnd::GetCurrentCode() const
{
    return buy_->GetCode();
}

void COrderWnd::SetStock(std::shared_ptr<const ov::Packet> stock, bool refresh)
{
    if (!stock)
        return;
    MakeHiddenPanels();
    // The same stock again, whether as the record passed last time or as the master entry that
    // stood in for it, asks the relay server nothing.
    if (stock != curStock_ && stock != lastPassed_) {
        // Read before ShowStockTexts changes the panels, because the relay request names the
        // previous stock as well as the new one.
        const std::u16string old = GetCurrentCode();
        curStock_ = stock;
        lastPassed_ = stock;
        // A short record (a recent-list entry) stands for its master entry.
        if (!stock->Has(ov::tag::UPLMTPRICE))
            if (auto master = hosts_.stocks.FindStock(stock->GetTag(ov::tag::SHCODE)))
                curStock_ = std::move(master);
        if (relay_.HasRelay()) {
            relay_.SendRelay(StockSnapshotRequest(*stock, old));
            hosts_.stocks.AddRecent(*stock);
        }
        ShowStockTexts(*stock);
    } else if (curStock_ && (!buy_->Stock() || !sell_->Stock() || !modify_->Stock())) {
        // The shown stock chosen again after a panel let it go for an unknown code typed into it:
        // every panel shows it again, as when it was first chosen.
        ShowStockTexts(*curStock_);
        refresh = true;
    }
    // A stock set without refresh is remembered and named, but the panels keep their data until a
    // later Reload.
    if (refresh)
        Reload(stock->GetTag(ov::tag::SHCODE));
}

void COrderWnd::ShowStockTexts(const ov::Packet& stock)
{
    const std::u16string code = stock.GetTag(ov::tag::SHCODE), name = stock.GetTag(ov::tag::HNAME);
    buy_->SetStockTexts(code, name);
    sell_->SetStockTexts(code, name);
    modify_->SetStockTexts(code, name);
}

// Does not touch the panels. If two codes come before the message is handled, the later one wins:
// the first message takes it and the second finds nothing to do.
void COrderWnd::RefreshPanels(const ov::Packet& stock)
{
    {
        std::lock_guard l(refreshLock_);
        refreshCode_ = stock.GetTag(ov::tag::SHCODE);
    }
    ovp::PostMessage(handle(), kUmReload, 0, 0);
}

void COrderWnd::Reload(const std::u16string& code)
{
    if (!hosts_.account.Running())
        return;
    // A reload that arrives after the user has moved to another stock is dropped.
    if (!curStock_ || curStock_->GetTag(ov::tag::SHCODE) != code)
        return;
    MakeHiddenPanels();
    buy_->SetData(curStock_, true);
    sell_->SetData(curStock_, true);
    modify_->SetStockInfo(curStock_, true);
}

// Modify() comes first and creates the hidden panels, which is why sell_ and modify_ can be used
// below without a check.
void COrderWnd::InitPanels()
{
    Modify()->FillOrderList();
    const auto recent = hosts_.stocks.Recent();
    const auto byName = hosts_.stocks.StocksByName();
    buy_->SetPickerLists(byName, recent);
    sell_->SetPickerLists(byName, recent);
    modify_->SetPickerLists(byName, recent);
    if (!GetCurrentCode().empty())
        return;
    const std::u16string code = recent.empty() ? u"005930" : recent.back()->GetTag(ov::tag::SHCODE);
    // Posted to the buy panel as a picker selection, with the message owning the picked stock. An
    // unknown code posts nothing.
    if (auto master = hosts_.stocks.FindStock(code))
        ovp::Post<ov::picker::UmPickerSelect>(
            buy_->handle(), 0, std::make_unique<ov::picker::PickedStock>(ov::picker::PickedStock{master}));
}

// Passes reload as false, so the sell panel keeps what the user has entered. The modify panel is
// left out, as its list follows open orders.
void COrderWnd::OnBalanceChanged()
{
    if (curStock_) {
        MakeHiddenPanels();
        buy_->SetData(curStock_, false);
        sell_->SetData(curStock_, false);
    }
}

void COrderWnd::OnOpenOrdersChanged()
{
    Modify()->FillOrderList();
}

void COrderWnd::ShowSelectedOrder(std::optional<ov::grid::AccountRow> order)
{
    selectedOrder_ = order;
    Modify()->ShowSelectedOrder(std::move(order));
}

// Only the panel on screen takes the price; the others keep theirs.
void COrderWnd::SetPrice(int price)
{
    if (curTab_ == 1 && buy_->isVisible())
        buy_->SetPrice(price);
    else if (curTab_ == 2 && sell_ && sell_->isVisible())
        sell_->SetPrice(price);
    else if (curTab_ == 3 && modify_ && modify_->isVisible())
        modify_->SetPrice(price);
}

BuyPanelInputs COrderWnd::BuyInputs() const
{
    return buy_->Snapshot();
}

std::u16string COrderWnd::ChosenCode() const
{
    return curStock_ ? curStock_->GetTag(ov::tag::SHCODE) : std::u16string();
}

ovp::LRESULT COrderWnd::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == kUmReload) {
        std::u16string code;
        {
            std::lock_guard l(refreshLock_);
            // The swap empties refreshCode_ under the lock, and Reload runs after the lock is
            // released, so a worker is not held up while the panels fill.
            code.swap(refreshCode_);
        }
        if (!code.empty())
            Reload(code);
        return 0;
    }
    // The handler owns the packet, so one it does not use is freed on return. A missing BS tag
    // reads as 0 and is accepted.
    return ovp::MessageRouter(msg, wParam, lParam)
        .On<UmEnginePacket>([this](ovp::WPARAM, std::unique_ptr<ov::Packet> p) {
            // Only the buy side's orderable-quantity answer; anything else is dropped unread.
            if (p->GetGBN() == ov::kind::kOrderCommand &&
                p->GetTagInt64(ov::tag::IDX, 0) == ov::command::kOrderableQty && p->GetTagInt64(ov::tag::BS, 0) != 1)
                buy_->OnOrderableAnswer(*p);
        })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

}  // namespace ovui
