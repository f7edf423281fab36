#pragma once
// What the order-entry container and its panels need of the program, handed in by the program
// when it builds them, one interface a role: the stock master and recent list of the data hub, the
// relay socket, the engine link's account (send, amounts, holdings), the screen (the current quote
// and holding, the settings, the main windows), and the popups a lower library cannot build itself
// (message box, stock search).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QFont>

#include "common/packet/Packet.h"
#include "common/ui/grid/GridRecords.h"
#include "platform/window/Hwnd.h"
#include "ui/core/records/AccountRecords.h"

class QWidget;

namespace ovui {

struct OrderEntryQuote {
    std::int64_t price = 0;      // the current price of the book's stock
    std::int64_t bestOffer = 0;  // its best offer (quote field 21); 0 when unknown
    std::optional<CJanData> holding;
    std::int64_t bestBid = 0;  // its best bid (quote field 22); 0 when unknown
};

struct OrderEntryAmounts {
    std::int64_t buyable = 0;
    std::int64_t estimatedAssets = 0;
    int tradeDate = 0;  // yyyymmdd
};

// What the container and its panels may call, one interface a role, implemented where the program
// wires them. Every call is made on the GUI thread.

// The data hub's stocks: the master, the recent list, the markets' status.
class OrderStocksHost {
public:
    virtual ~OrderStocksHost() = default;

    virtual std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) = 0;
    virtual std::vector<std::shared_ptr<const ov::Packet>> Recent() = 0;
    // The stock master sorted by name, for the stock pickers' lists.
    virtual std::vector<std::shared_ptr<const ov::Packet>> StocksByName() = 0;
    // Whether the data hub holds a status of the market a stock names (its MARKET).
    virtual bool MarketHasStatus(int market) = 0;
    virtual void AddRecent(const ov::Packet& stock) = 0;
};

// The relay socket: the container's requests for the chosen stock.
class OrderRelayHost {
public:
    virtual ~OrderRelayHost() = default;

    // Whether there is a relay socket object to send to (none: no request goes out).
    virtual bool HasRelay() = 0;
    virtual int SendRelay(const ov::Packet& p) = 0;
};

// The engine link's account: the orders sent, the amounts, the holdings, the strategies' records,
// the open orders.
class OrderAccountHost {
public:
    virtual ~OrderAccountHost() = default;

    virtual int SendEngine(const ov::Packet& p) = 0;  // CEngineLink::SendPacket
    virtual OrderEntryAmounts Amounts() = 0;
    virtual bool Holds(std::u16string_view code, bool credit) = 0;  // CEngineLink::HasBalance
    // The stock's automatic-trading and close-price-trading records (copies), when it has them.
    virtual std::optional<CMMData> AutoTrade(std::u16string_view code) = 0;
    virtual std::optional<CMMData> CloseTrade(std::u16string_view code) = 0;
    // Copies of the engine link's balances (by "%s_%08d" key) and of its open orders as list rows.
    virtual std::map<std::u16string, CJanData> Balances() = 0;
    virtual std::vector<ov::grid::AccountRow> OpenOrders() = 0;
    // Whether the data hub's and the engine link's workers run (panels reload only then).
    virtual bool Running() = 0;
};

// The screen around the panels: the book's quote and the view's holding, the settings, the main
// view and frame, the drop lists, the font.
class OrderScreenHost {
public:
    virtual ~OrderScreenHost() = default;

    virtual OrderEntryQuote Quote() = 0;
    virtual ov::Packet Settings() = 0;
    virtual ovp::Hwnd MainView() = 0;
    // The main frame: it closes an open drop list of a stock picker on a click elsewhere.
    virtual ovp::Hwnd MainFrame() = 0;
    // Adds a window to those the main view tells to close their drop lists.
    virtual void AddDropdownOwner(ovp::Hwnd owner) = 0;
    // The program's 9-point Gulim (fontGulim9).
    virtual QFont Gulim9() = 0;
};

// The popups a lower library cannot build itself.
class OrderPopupsHost {
public:
    virtual ~OrderPopupsHost() = default;

    // The program's message box on `packet` (GBN 1: "확인" only, else both buttons; MSG, TIT).
    virtual int Message(ov::Packet& packet, QWidget* parent) = 0;
    // The stock search popup (SHCODE on result 1).
    virtual int StockSearch(ov::Packet& packet, QWidget* parent) = 0;
};

// The roles a panel is given; the container hands its own on.
struct OrderPanelHosts {
    OrderStocksHost& stocks;
    OrderAccountHost& account;
    OrderScreenHost& screen;
    OrderPopupsHost& popups;
};

}  // namespace ovui
