#pragma once
// What the order-entry container and its panels need of the program, handed in by the program
// when it builds them: the stock master and recent list of the data hub, the relay socket, the
// engine link (send, amounts, holdings), the settings, the current quote and holding, and the
// popups a lower library cannot build itself (message box, stock search). Every member is called
// on the GUI thread; an empty one means "not there" (no relay socket, no popup).
#include <cstdint>
#include <functional>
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

struct OrderEntryLink {
    std::function<std::shared_ptr<const ov::Packet>(std::u16string_view code)> findStock;
    std::function<std::vector<std::shared_ptr<const ov::Packet>>()> recent;
    // The stock master sorted by name, for the stock pickers' lists.
    std::function<std::vector<std::shared_ptr<const ov::Packet>>()> stocksByName;
    // Whether the data hub holds a status of the market a stock names (its MARKET).
    std::function<bool(int market)> marketHasStatus;
    std::function<void(const ov::Packet&)> addRecent;
    std::function<int(const ov::Packet&)> sendRelay;   // empty: no relay socket object
    std::function<int(const ov::Packet&)> sendEngine;  // CEngineLink::SendPacket
    std::function<OrderEntryAmounts()> amounts;
    std::function<bool(std::u16string_view code, bool credit)> holds;  // CEngineLink::HasBalance
    // The stock's automatic-trading and close-price-trading records (copies), when it has them.
    std::function<std::optional<CMMData>(std::u16string_view code)> autoTrade;
    std::function<std::optional<CMMData>(std::u16string_view code)> closeTrade;
    std::function<OrderEntryQuote()> quote;
    // Copies of the engine link's balances (by "%s_%08d" key) and of its open orders as list rows.
    std::function<std::map<std::u16string, CJanData>()> balances;
    std::function<std::vector<ov::grid::AccountRow>()> openOrders;
    std::function<ov::Packet()> settings;
    // The program's message box on `packet` (GBN 1: "확인" only, else both buttons; MSG, TIT).
    std::function<int(ov::Packet& packet, QWidget* parent)> message;
    // The stock search popup (SHCODE on result 1); empty until it is built.
    std::function<int(ov::Packet& packet, QWidget* parent)> stockSearch;
    ovp::Hwnd mainView;
    // The main frame: it closes an open drop list of a stock picker on a click elsewhere.
    ovp::Hwnd mainFrame;
    // Adds a window to those the main view tells to close their drop lists.
    std::function<void(ovp::Hwnd)> addDropdownOwner;
    // The program's 9-point Gulim (fontGulim9).
    QFont gulim9{QStringLiteral("굴림"), 9};
    // Whether the data hub's and the engine link's workers run (panels reload only then).
    std::function<bool()> running;
};

}  // namespace ovui
