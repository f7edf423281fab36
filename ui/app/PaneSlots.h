#pragma once
// What the main view asks of the order book and the order entry, whose own windows are not built
// yet. Those windows implement these interfaces when they land; until then their slots hold
// stand-ins that keep what the rest of the screen relies on: the order entry asks the relay
// server for a chosen stock's snapshot (3003), puts it in the recent list and picks the default
// stock once the engine is ready; the order book keeps the current stock's code and holding.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/packet/Packet.h"
#include "common/ui/grid/GridRecords.h"
#include "ui/app/PaneFrame.h"
#include "ui/core/records/CJanData.h"
#include "ui/panes/PaneLink.h"

namespace ovui {

class OrderBookSlot {
public:
    virtual ~OrderBookSlot() = default;
    // A snapshot (3003), a feed packet of the current stock (2002) or order-book data (3015), on
    // the view's worker; the book guards what it shares with the GUI thread itself.
    virtual void OnPacket(const ov::Packet& packet) = 0;
    // The current stock's holding, or none (GUI thread).
    virtual void SetHolding(std::optional<CJanData> holding) = 0;
};

class OrderEntrySlot {
public:
    virtual ~OrderEntrySlot() = default;
    // Makes a stock (its master entry, or a shorter record) the entry's stock (GUI thread).
    virtual void SetStock(std::shared_ptr<const ov::Packet> stock, bool refresh) = 0;
    // Reloads the panels from the engine link's records of the stock's SHCODE (any thread).
    virtual void RefreshPanels(const ov::Packet& stock) = 0;
    // 1 buy, 2 sell, 3 modify / cancel (GUI thread).
    virtual void SelectTab(int tab) = 0;
    // The engine is ready: the panels take their lists and the default stock is chosen.
    virtual void InitPanels() = 0;
    // The balance or a strategy list changed (GUI thread).
    virtual void OnBalanceChanged() = 0;
    // The modify / cancel panel's order (an open-order row), or none (GUI thread).
    virtual void ShowSelectedOrder(std::optional<ov::grid::AccountRow> order) = 0;
};

class BalanceSlot {
public:
    virtual ~BalanceSlot() = default;
    // A chart answer for the balance pane's stock chart (CHART_ID 5) or its O chart (6): the
    // decoded DATA and the CPKT text, on the view's worker.
    virtual void SetChartData(int chartId, const std::u16string& data, const std::u16string& quote) = 0;
    // The period text (TM) the chart asks its data in.
    virtual std::u16string ChartPeriod(int chartId) const = 0;
    // A trade of the chart's stock (2002 CPRC) on its newest bar; false when it does not fit the
    // loaded bars, and the view asks for them again.
    virtual bool ApplyQuote(int chartId, const ov::Packet& trade) = 0;
};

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

// The order book's slot until its window exists.
class PendingOrderBook final : public PaneFrame, public OrderBookSlot {
public:
    explicit PendingOrderBook(QWidget* parent);
    void OnPacket(const ov::Packet& packet) override;
    void SetHolding(std::optional<CJanData> holding) override;

    // What it took (tests).
    std::u16string Code() const;
    std::optional<CJanData> Holding() const;
    std::int64_t Packets() const;

private:
    mutable std::mutex lock_;
    std::u16string code_;
    std::optional<CJanData> holding_;
    std::int64_t packets_ = 0;
};

// The order entry's slot until its window exists.
class PendingOrderEntry final : public PaneFrame, public OrderEntrySlot {
public:
    PendingOrderEntry(PaneLink link, ovp::Hwnd mainView, QWidget* parent);
    void SetStock(std::shared_ptr<const ov::Packet> stock, bool refresh) override;
    void RefreshPanels(const ov::Packet& stock) override;
    void SelectTab(int tab) override;
    void InitPanels() override;
    void OnBalanceChanged() override;
    void ShowSelectedOrder(std::optional<ov::grid::AccountRow> order) override;

    // What it holds (tests).
    std::u16string Code() const;
    int Tab() const;
    std::u16string RefreshedCode() const;
    int BalanceChanges() const;
    std::optional<ov::grid::AccountRow> SelectedOrder() const;

private:
    PaneLink link_;
    ovp::Hwnd mainView_;
    mutable std::mutex lock_;
    std::shared_ptr<const ov::Packet> stock_;  // the hub's master entry when it has one
    std::u16string code_;                      // the code the pickers would show
    int tab_ = 1;
    std::u16string refreshed_;
    int balanceChanges_ = 0;
    std::optional<ov::grid::AccountRow> order_;
};

}  // namespace ovui
