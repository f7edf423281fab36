#include "ui/app/PaneSlots.h"

#include "common/ui/grid/GridActions.h"
#include "ui/core/hub/CDataHub.h"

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

PendingOrderBook::PendingOrderBook(QWidget* parent) : PaneFrame(QStringLiteral("호가"), "CHogaWnd", parent) {}

void PendingOrderBook::OnPacket(const ov::Packet& packet)
{
    std::lock_guard l(lock_);
    ++packets_;
    // Every packet is counted, but only a snapshot changes the code; feed and order-book packets
    // leave it as it was.
    if (packet.GetGBN() == ov::kind::kStockSnapshot)
        code_ = packet.GetTag("SHCODE");
}

void PendingOrderBook::SetHolding(std::optional<CJanData> holding)
{
    std::lock_guard l(lock_);
    holding_ = std::move(holding);
}

std::u16string PendingOrderBook::Code() const
{
    std::lock_guard l(lock_);
    return code_;
}

std::optional<CJanData> PendingOrderBook::Holding() const
{
    std::lock_guard l(lock_);
    return holding_;
}

std::int64_t PendingOrderBook::Packets() const
{
    std::lock_guard l(lock_);
    return packets_;
}

PendingOrderEntry::PendingOrderEntry(PaneLink link, ovp::Hwnd mainView, QWidget* parent)
    : PaneFrame(QStringLiteral("주문"), "COrderWnd", parent), link_(std::move(link)), mainView_(mainView)
{}

void PendingOrderEntry::SetStock(std::shared_ptr<const ov::Packet> stock, bool refresh)
{
    if (!stock)
        return;
    std::unique_lock l(lock_);
    // Compares pointers, not codes: another packet object with the same SHCODE counts as a new
    // stock and goes through the request again.
    if (stock != stock_) {
        const std::u16string old = code_;
        // A short record (a recent-list entry) stands for its master entry.
        stock_ = stock;
        // A record without UPLMTPRICE is taken as a short one. If the hub has no master entry for
        // its code, the short record itself stays.
        if (stock->GetText().find(u"UPLMTPRICE") == std::u16string::npos)
            if (auto master = link_.hub.FindStock(stock->GetTag("SHCODE")))
                stock_ = std::move(master);
        code_ = stock->GetTag("SHCODE");
        // Released before the calls to the link, and on the other branch too, because
        // RefreshPanels below takes the same non-recursive mutex and would otherwise deadlock.
        l.unlock();
        if (link_.HasSocket()) {
            ov::Packet request(ov::kind::kStockSnapshot);
            request.AddTag("SHCODE", stock->GetTag("SHCODE"));
            // The code held before this change, empty on the first selection.
            request.AddTag("P_SHOCODE", old);
            request.AddTag("MARKET", stock->GetTag("MARKET"));
            request.AddTagInt64("SOC", 1);
            request.AddTagInt64("PXR", 1);
            link_.Send(request);
            // Reached only with a socket: without one the stock is still stored, but neither
            // requested nor added to the recent list.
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
    // A stock already chosen is kept, so a repeated call does not override it. Code() takes and
    // releases the mutex itself.
    if (!Code().empty())
        return;
    // The most recently used stock, else 삼성전자; the main view makes it current.
    const auto recent = link_.hub.Recent();
    const std::u16string code = recent.empty() ? u"005930" : recent.back()->GetTag("SHCODE");
    // If the hub does not know the code, nothing is posted and the entry stays without a stock.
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
