#pragma once
// The tests' stand-ins of the panes, for a view tested without their real windows. Each fills its
// slot (the interfaces in ui/core/slots/PaneSlots.h) and keeps what the rest of the screen relies on: the
// order entry asks the relay server for a chosen stock's snapshot (3003), puts it in the recent
// list and picks the default stock once the engine is ready; the order book keeps the current
// stock's code, price, master entry and holding; the chart pane tells the page it shows.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/packet/Packet.h"
#include "common/ui/grid/GridRecords.h"
#include "ui/app/PaneFrame.h"
#include "ui/core/records/AccountRecords.h"
#include "ui/core/slots/PaneSlots.h"
#include "ui/panes/PaneHost.h"

namespace ovui {

// The balance pane's slot until its window exists: it keeps the last chart data (tests).
class PendingBalance final : public PaneFrame, public BalanceSlot {
public:
    explicit PendingBalance(QWidget* parent);
    void SetChartData(int chartId, const std::u16string& data, const std::u16string& quote) override;
    // Both charts ask in one-minute bars; with no bars kept, every trade fits.
    std::u16string ChartPeriod(int) const override { return u"m1"; }
    bool ApplyQuote(int, const ov::Packet&) override { return true; }
    struct ChartData {
        int chartId = 0;
        std::u16string data, quote;
    };
    ChartData LastChartData() const;

private:
    mutable std::mutex lock_;
    ChartData last_;
};

// The order book's slot until its window exists: a snapshot makes its stock the book's (its
// master entry looked up), the stock's trades its price.
class PendingOrderBook final : public PaneFrame, public OrderBookSlot {
public:
    using FindStock = std::function<std::shared_ptr<const ov::Packet>(const std::u16string& code)>;
    PendingOrderBook(FindStock findStock, QWidget* parent);
    void OnPacket(const ov::Packet& packet) override;
    void SetHolding(std::optional<CJanData> holding) override;
    std::shared_ptr<const OrderBookState> State() const override;

    // What it took (tests).
    std::u16string Code() const { return State()->code; }
    std::optional<CJanData> Holding() const { return State()->holding; }
    std::int64_t Packets() const;

private:
    // Publishes a changed copy of the state.
    void Change(const std::function<void(OrderBookState&)>& change);

    FindStock findStock_;
    mutable std::mutex lock_;
    std::shared_ptr<const OrderBookState> state_;
    std::int64_t packets_ = 0;
};

// The chart pane's slot until its window exists: it shows page 1 and keeps what it was given.
class PendingChart final : public PaneFrame, public ChartSlot {
public:
    explicit PendingChart(QWidget* parent);
    void OnChartPacket(const ov::Packet& packet) override;
    void OnQuote(const ov::Packet& trade) override;
    void SetPageSink(PageSink sink) override;
    void SetTileRecord(std::shared_ptr<const ov::tiles::TileData> record) override;
    // As a click on a page's tab (GUI thread).
    void ShowPage(int page);

    // What it took (tests).
    int Page() const;
    int LastChartId() const;
    std::int64_t Quotes() const;
    std::int64_t TileRecords() const;

private:
    mutable std::mutex lock_;
    PageSink sink_;
    std::int64_t tileRecords_ = 0;
    int page_ = 1;
    int lastChartId_ = 0;
    std::int64_t quotes_ = 0;
};

// The order entry's slot until its window exists.
class PendingOrderEntry final : public PaneFrame, public OrderEntrySlot {
public:
    PendingOrderEntry(PaneHost link, ovp::Hwnd mainView, QWidget* parent);
    void SetStock(std::shared_ptr<const ov::Packet> stock, bool refresh) override;
    void RefreshPanels(const ov::Packet& stock) override;
    void SelectTab(int tab) override;
    void InitPanels() override;
    void OnBalanceChanged() override;
    void ShowSelectedOrder(std::optional<ov::grid::AccountRow> order) override;
    void SetPrice(int price) override;
    // No panel is shown: nothing to take over.
    BuyPanelInputs BuyInputs() const override { return {}; }
    std::u16string ChosenCode() const override { return {}; }

    // What it holds (tests).
    std::u16string Code() const;
    int Tab() const;
    std::u16string RefreshedCode() const;
    int BalanceChanges() const;
    std::optional<ov::grid::AccountRow> SelectedOrder() const;
    int Price() const;

private:
    PaneHost link_;
    ovp::Hwnd mainView_;
    mutable std::mutex lock_;
    std::shared_ptr<const ov::Packet> stock_;  // the hub's master entry when it has one
    std::u16string code_;                      // the code the pickers would show
    int tab_ = 1;
    std::u16string refreshed_;
    int balanceChanges_ = 0;
    std::optional<ov::grid::AccountRow> order_;
    int price_ = 0;
};

}  // namespace ovui
