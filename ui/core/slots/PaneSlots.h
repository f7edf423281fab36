#pragma once
// What the main view and the windows around it call on the panes of the trading screen, whatever
// window fills them: the order book, the order entry, the chart pane and the balance pane
// implement these interfaces in their own libraries, and the program puts them in the view's
// slots before the view's worker starts. Each call says its thread; what the panes share with
// another thread they hand over whole (a snapshot) or guard with their own lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/link/WindowMessages.h"
#include "common/packet/Packet.h"
#include "common/ui/grid/GridRecords.h"
#include "platform/window/TypedMessage.h"
#include "ui/core/records/AccountRecords.h"

namespace ov::tiles {
struct TileData;
}

namespace ovui {

// The order book's stock as the main view's commands read it: the book replaces the whole copy
// after every change and never changes one it gave out.
struct OrderBookState {
    std::u16string code;                       // the stock shown; empty before the first snapshot
    int price = 0;                             // the quote's current price
    int bestOffer = 0;                         // the quote's best offer (its field 21), 0 unknown
    int bestBid = 0;                           // the quote's best bid (its field 22), 0 unknown
    std::shared_ptr<const ov::Packet> master;  // the stock's entry of the stock master, or null
    int clickedPrice = 0;                      // the price of the ladder row last right-clicked
    std::optional<CJanData> holding;           // the copy the view gave with SetHolding
};

class OrderBookSlot {
public:
    virtual ~OrderBookSlot() = default;
    // A snapshot (3003), a feed packet of the current stock (2002) or order-book data (3015), on
    // the view's worker; the book keeps no reference to the packet.
    virtual void OnPacket(const ov::Packet& packet) = 0;
    // The current stock's holding, or none (GUI thread). The book keeps this copy.
    virtual void SetHolding(std::optional<CJanData> holding) = 0;
    // The latest state; never null (any thread).
    virtual std::shared_ptr<const OrderBookState> State() const = 0;
};

// The buy panel's inputs as the user left them, read by the automatic-trading registration. The
// values belong to `code` only: another stock's registration takes none of them.
struct BuyPanelInputs {
    bool visible = false;
    std::u16string code;
    std::u16string price, quantity, target, stop, holdValue;  // the fields' texts
    bool credit = false;
    int holdType = 0;  // the hold-type list's index (HOLDTP is one more)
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
    // A price clicked in the order book: written into the price field of the visible panel (GUI
    // thread).
    virtual void SetPrice(int price) = 0;
    // The buy panel's inputs now (GUI thread).
    virtual BuyPanelInputs BuyInputs() const = 0;
    // The code of the stock the entry was last given, shown yet or not (its snapshot asked of a
    // relay that went away before answering); empty before any (GUI thread).
    virtual std::u16string ChosenCode() const = 0;
};

// The chart pane: four pages (1 stock chart, 2 O chart, 3 PXR chart, 4 stock tile).
class ChartSlot {
public:
    using PageSink = std::function<void(int page)>;
    virtual ~ChartSlot() = default;
    // Chart data of the pane's own charts: 3011 or 8102 with CHART_ID 1, 2 or 7 (view's worker).
    virtual void OnChartPacket(const ov::Packet& packet) = 0;
    // A trade of the current stock (2002 CPRC) for the page on show: a chart applies it to its
    // newest bar, the tile redraws (view's worker).
    virtual void OnQuote(const ov::Packet& trade) = 0;
    // Where the pane tells the page it shows, at once and whenever the user turns it (GUI
    // thread); the view asks each snapshot's chart data for that page.
    virtual void SetPageSink(PageSink sink) = 0;
    // The current stock's record for the stock tile (page 4), copied whole: after each snapshot
    // and, while the tile is on show, after each trade (view's worker).
    virtual void SetTileRecord(std::shared_ptr<const ov::tiles::TileData> record) = 0;
};

// To the balance pane: one record of its shown list changed (wParam 1002 a sell rule's prices,
// 2002 a quote), with the record's key, by which the pane redraws that row alone.
using UmBalanceRecord = ovp::OwnedMessage<ov::link::UM_PACKET, std::u16string>;
// To the balance pane: records of its shown list changed; their keys wait in the program's
// ChangedRecords (BalanceListsHost::TakeChanged). Posted once until the pane took them.
inline constexpr ovp::UINT UM_BALANCE_RECORDS = ovp::WM_APP + 0x3A2;
using UmBalanceRecords = ovp::ValueMessage<UM_BALANCE_RECORDS>;
// To the stock-list pane: quotes or strips of its stocks changed; their codes wait in the
// program's ChangedRecords (COVWnd::takeQuotes). Posted once until the pane took them.
inline constexpr ovp::UINT UM_STOCK_LIST_QUOTES = ovp::WM_APP + 0x3A3;
using UmStockListQuotes = ovp::ValueMessage<UM_STOCK_LIST_QUOTES>;

class BalanceSlot {
public:
    virtual ~BalanceSlot() = default;
    // A chart answer for the balance pane's stock chart (CHART_ID 5) or its O chart (6): the
    // decoded DATA and the CPKT text, on the view's worker.
    virtual void SetChartData(int chartId, const std::u16string& data, const std::u16string& quote) = 0;
    // The period text (TM) the chart asks its data in.
    virtual std::u16string ChartPeriod(int chartId) const = 0;
    // The stock whose bars the chart asked last (empty: none), and the view's ask for a stock's
    // bars: the view hands the chart only the answer of its own period and stock.
    virtual std::u16string ChartCode(int) const { return {}; }
    virtual void SetChartCode(int, const std::u16string&) {}
    // A trade of the chart's stock (2002 CPRC) on its newest bar; false when it does not fit the
    // loaded bars, and the view asks for them again.
    virtual bool ApplyQuote(int chartId, const ov::Packet& trade) = 0;
    // The news panel asks for the newest page of the current stock's news, its list emptied first
    // (any thread: the pane posts it on).
    virtual void RequestNews() {}
};

}  // namespace ovui
