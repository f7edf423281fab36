/*
 * Fills the balance, order book, chart and order entry slots with simple objects that record what
 * they are given, so that tests can read it back. The recorded values sit behind each pane's own
 * mutex and the getters return copies. The order book replaces its state as a whole. The order
 * entry does more than record: while a socket exists, a new stock leads to a snapshot request and
 * an entry in the hub's recent list, and InitPanels posts the default stock to the main view
 * instead of setting it itself.
 */
#include "ui/app/tests/PendingPanes.h"

#include "common/records/CPKT.h"
#include "common/ui/grid/GridActions.h"
#include "ui/core/hub/PaneData.h"

namespace ovui {

PendingBalance::PendingBalance(QWidget* parent) : PaneFrame(QStringLiteral("잔고"), "CJANWnd", parent) {}

void PendingBalance::SetChartData(int chartId, const std::u16string& data, const std::u16string& quote)
{
    std::lock_guard l(lock_);
    last_ = {chartId, data, quote};
}

PendingBalance::ChartData PendingBalance::LastChartData() const
{
    std::lock_guard l(lock_);
    return last_;
}

PendingOrderBook::PendingOrderBook(FindStock findStock, QWidget* parent)
    : PaneFrame(QStringLiteral("호가"), "CHogaWnd", parent), findStock_(std::move(findStock)),
      state_(std::make_shared<OrderBookState>())
{}

void PendingOrderBook::OnPacket(const ov::Packet& packet)
{
    {
        // Each packet is counted, whatever its kind. This lock ends with its block because Change
        // locks the same mutex, which is not recursive.
        std::lock_guard l(lock_);
        ++packets_;
    }
    if (packet.GetGBN() == ov::kind::kStockSnapshot) {
        const std::u16string code = packet.GetTag("SHCODE");
        ov::CPKT quote;
        quote.ParseFields(packet.GetTag("CPKT"), u'|');
        // Looked up before Change, so that findStock_ runs without lock_ held; without a finder
        // the master is null.
        auto master = findStock_ ? findStock_(code) : nullptr;
        Change([&](OrderBookState& s) {
            s.code = code;
            s.price = quote.price;
            s.master = std::move(master);
            s.clickedPrice = 0;
        });
    } else if (packet.GetGBN() == ov::kind::kQuote && packet.GetTag("RES") == u"CPRC") {
        ov::CPKT quote;
        quote.Parse(&packet);
        Change([&](OrderBookState& s) { s.price = quote.price; });
    }
}

void PendingOrderBook::SetHolding(std::optional<CJanData> holding)
{
    Change([&](OrderBookState& s) { s.holding = std::move(holding); });
}

std::shared_ptr<const OrderBookState> PendingOrderBook::State() const
{
    std::lock_guard l(lock_);
    return state_;
}

// Copies the state, lets the callback alter the copy and swaps it in, so a state already returned
// by State() stays as it was for its reader. The callback runs under lock_ and must not call
// State() or Packets(), which would lock the mutex again.
void PendingOrderBook::Change(const std::function<void(OrderBookState&)>& change)
{
    std::lock_guard l(lock_);
    auto next = std::make_shared<OrderBookState>(*state_);
    change(*next);
    state_ = std::move(next);
}

std::int64_t PendingOrderBook::Packets() const
{
    std::lock_guard l(lock_);
    return packets_;
}

PendingChart::PendingChart(QWidget* parent) : PaneFrame(QStringLiteral("차트"), "CCTWnd", parent) {}

void PendingChart::OnChartPacket(const ov::Packet& packet)
{
    std::lock_guard l(lock_);
    lastChartId_ = static_cast<int>(packet.GetTagInt64("CHART_ID", 0));
}

void PendingChart::OnQuote(const ov::Packet&)
{
    std::lock_guard l(lock_);
    ++quotes_;
}

void PendingChart::SetPageSink(PageSink sink)
{
    sink_ = std::move(sink);
    // A new sink is told the current page at once, which is 1 if ShowPage has not run; an empty
    // sink just ends the reports.
    if (sink_)
        sink_(Page());
}

void PendingChart::SetTileRecord(std::shared_ptr<const ov::tiles::TileData>)
{
    std::lock_guard l(lock_);
    ++tileRecords_;
}

std::int64_t PendingChart::TileRecords() const
{
    std::lock_guard l(lock_);
    return tileRecords_;
}

void PendingChart::ShowPage(int page)
{
    {
        // The lock ends before the sink is called, so a sink may call Page() without deadlock.
        std::lock_guard l(lock_);
        page_ = page;
    }
    if (sink_)
        sink_(page);
}

int PendingChart::Page() const
{
    std::lock_guard l(lock_);
    return page_;
}

int PendingChart::LastChartId() const
{
    std::lock_guard l(lock_);
    return lastChartId_;
}

std::int64_t PendingChart::Quotes() const
{
    std::lock_guard l(lock_);
    return quotes_;
}

PendingOrderEntry::PendingOrderEntry(PaneHost link, ovp::Hwnd mainView, QWidget* parent)
    : PaneFrame(QStringLiteral("주문"), "COrderWnd", parent), link_(std::move(link)), mainView_(mainView)
{}

void PendingOrderEntry::SetStock(std::shared_ptr<const ov::Packet> stock, bool refresh)
{
    if (!stock)
        return;
    std::unique_lock l(lock_);
    // Compares pointers, not codes. Once a short record has been replaced, stock_ is the master
    // entry: passing that same master again sends nothing, while the short record counts as new
    // and is requested again.
    if (stock != stock_) {
        const std::u16string old = code_;
        // A short record (a recent-list entry) stands for its master entry.
        stock_ = stock;
        if (!stock->Has("UPLMTPRICE"))
            if (auto master = link_.hub.FindStock(stock->GetTag("SHCODE")))
                stock_ = std::move(master);
        code_ = stock->GetTag("SHCODE");
        // Released before the link and hub calls, and in both branches before RefreshPanels, which
        // takes lock_ itself.
        l.unlock();
        if (link_.HasSocket()) {
            ov::Packet request(ov::kind::kStockSnapshot);
            request.AddTag("SHCODE", stock->GetTag("SHCODE"));
            // The code held before this call, empty for the first stock.
            request.AddTag("P_SHOCODE", old);
            request.AddTag("MARKET", stock->GetTag("MARKET"));
            request.AddTagInt64("SOC", 1);
            request.AddTagInt64("PXR", 1);
            link_.Send(request);
            link_.hub.AddRecentStock(*stock);
        }
    } else {
        l.unlock();
    }
    if (refresh)
        RefreshPanels(*stock);
}

void PendingOrderEntry::RefreshPanels(const ov::Packet& stock)
{
    std::lock_guard l(lock_);
    refreshed_ = stock.GetTag("SHCODE");
}

void PendingOrderEntry::SelectTab(int tab)
{
    std::lock_guard l(lock_);
    tab_ = tab;
}

void PendingOrderEntry::InitPanels()
{
    if (!Code().empty())
        return;
    // The most recently used stock, else 삼성전자; the main view makes it current.
    const auto recent = link_.hub.Recent();
    const std::u16string code = recent.empty() ? u"005930" : recent.back()->GetTag("SHCODE");
    // Only a message is posted and code_ is untouched, so a second call before SetStock posts
    // again. A code the hub does not find posts nothing.
    if (auto master = link_.hub.FindStock(code))
        ovp::Post<ov::grid::UmSelectStock>(
            mainView_, 0,
            std::make_unique<ov::grid::GridMessage>(ov::grid::GridMessage{std::move(master), nullptr, 0}));
}

void PendingOrderEntry::OnBalanceChanged()
{
    std::lock_guard l(lock_);
    ++balanceChanges_;
}

void PendingOrderEntry::ShowSelectedOrder(std::optional<ov::grid::AccountRow> order)
{
    std::lock_guard l(lock_);
    order_ = std::move(order);
}

void PendingOrderEntry::SetPrice(int price)
{
    std::lock_guard l(lock_);
    price_ = price;
}

int PendingOrderEntry::Price() const
{
    std::lock_guard l(lock_);
    return price_;
}

std::optional<ov::grid::AccountRow> PendingOrderEntry::SelectedOrder() const
{
    std::lock_guard l(lock_);
    return order_;
}

std::u16string PendingOrderEntry::Code() const
{
    std::lock_guard l(lock_);
    return code_;
}

int PendingOrderEntry::Tab() const
{
    std::lock_guard l(lock_);
    return tab_;
}

std::u16string PendingOrderEntry::RefreshedCode() const
{
    std::lock_guard l(lock_);
    return refreshed_;
}

int PendingOrderEntry::BalanceChanges() const
{
    std::lock_guard l(lock_);
    return balanceChanges_;
}

}  // namespace ovui
