#pragma once
// The main view's strategy commands: the registration popups of a holding's sell strategy, a
// stock's automatic trading and its close-price trading, their deletions, and the order book's
// menu at a right-clicked price (an alarm there; the target, hold and stop lines of the current
// holding's sell strategy set at it without the popup; the popup itself). The packets are built in
// StrategyPackets; here the records are looked up (copies, again after every modal loop, since the
// engine link replaces them meanwhile), the popups run and the results go to the engine. One
// registration popup at a time: a second request while one is open (a button clicked twice before
// the first popup showed) is dropped. GUI thread.
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/packet/Packet.h"
#include "platform/window/Hwnd.h"
#include "ui/core/records/AccountRecords.h"
#include "ui/core/slots/PaneSlots.h"
#include "ui/core/slots/WindowSeams.h"

namespace ovp {
class MessageRouter;
}

namespace ovui {

class StrategyCommands {
public:
    // A stock and a price: the one right-clicked in a list.
    struct StockAt {
        std::u16string code;
        int price = 0;
    };
    struct Link {
        // The engine link's records (copies, none when absent) and its sender.
        std::function<std::optional<CJanData>(const std::u16string& key)> findHolding;
        std::function<std::optional<CMMData>(std::u16string_view code)> findAutoTrade;
        std::function<std::optional<CMMData>(std::u16string_view code)> findCloseTrade;
        std::function<void(const ov::Packet&)> sendToEngine;
        // The hub's stock master, server date and right-clicked stock.
        std::function<std::shared_ptr<const ov::Packet>(std::u16string_view code)> findStock;
        std::function<int()> serverDate;
        std::function<StockAt()> contextStock;
        // The view's: the order book's state (null without a book), the buy panel's inputs, the
        // current holding, the settings (a hold line's defaults), an alarm price set at the book.
        std::function<std::shared_ptr<const OrderBookState>()> book;
        std::function<BuyPanelInputs()> buyInputs;
        std::function<std::optional<CJanData>()> holding;
        std::function<const ov::Packet&()> settings;
        std::function<void(const std::u16string& code, int price)> setAlarm;
        // The popups: a registration popup (1: confirmed), the yes/no question of a deletion (1:
        // yes) and a message (mode 1: one button; 0: yes/no, 1 yes), over `parent`.
        std::function<int(PopupKind, ov::Packet&)> runPopup;
        std::function<int(ov::Packet&)> ask;
        std::function<int(std::u16string_view text, std::u16string_view title, int mode)> message;
        // The view, which the book menu's strategy entry posts to.
        std::function<ovp::Hwnd()> view;
    };

    explicit StrategyCommands(Link link) : link_(std::move(link)) {}

    // True when the command was one of the strategy commands or the book menu's.
    bool OnCommand(int id);
    // The strategy popups asked for by message.
    void Route(ovp::MessageRouter& r);

    void OpenClosingTradePopup(const std::u16string& code, int price);

private:
    bool OnBookCommand(int id);
    void OpenCurrentStrategy();
    void OpenBookStockPopup(PopupKind kind);
    void OpenStrategyPopup(const std::u16string& code, int loanDate);
    void OpenAutoTradePopup(const std::u16string& code, int price);
    void DeleteStrategy(int command);

    Link link_;
    bool registrationOpen_ = false;  // a registration popup or deletion question is open
};

}  // namespace ovui
