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
    // What the commands may call, by role, each implemented outside the view
    // (ui/app/AppViewHosts.h).
    //
    // The program: the engine link's records (copies, none when absent) and its sender, the hub's
    // stock master, server date and right-clicked stock, and the settings (a hold line's defaults).
    class ProgramHost {
    public:
        virtual ~ProgramHost() = default;
        virtual std::optional<CJanData> FindHolding(const std::u16string& key) = 0;
        virtual std::optional<CMMData> FindAutoTrade(std::u16string_view code) = 0;
        virtual std::optional<CMMData> FindCloseTrade(std::u16string_view code) = 0;
        virtual void SendToEngine(const ov::Packet& p) = 0;
        virtual std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) = 0;
        virtual int ServerDate() = 0;
        virtual StockAt ContextStock() = 0;
        virtual const ov::Packet& Settings() = 0;
    };
    // The screen: the order book's state (null without a book), the buy panel's inputs, the
    // current holding, an alarm price set at the book.
    class ScreenHost {
    public:
        virtual ~ScreenHost() = default;
        virtual std::shared_ptr<const OrderBookState> Book() = 0;
        virtual BuyPanelInputs BuyInputs() = 0;
        virtual std::optional<CJanData> Holding() = 0;
        virtual void SetAlarm(const std::u16string& code, int price) = 0;
    };
    // The popups over the view: a registration popup (1: confirmed), the yes/no question of a
    // deletion (1: yes) and a message (mode 1: one button; 0: yes/no, 1 yes); and the view, which
    // the book menu's strategy entry posts to.
    class PopupHost {
    public:
        virtual ~PopupHost() = default;
        virtual int RunPopup(PopupKind kind, ov::Packet& p) = 0;
        virtual int Ask(ov::Packet& question) = 0;
        virtual int Message(std::u16string_view text, std::u16string_view title, int mode) = 0;
        virtual ovp::Hwnd View() = 0;
    };

    StrategyCommands(ProgramHost& program, ScreenHost& screen, PopupHost& popups)
        : program_(program), screen_(screen), popups_(popups)
    {}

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

    ProgramHost& program_;
    ScreenHost& screen_;
    PopupHost& popups_;
    bool registrationOpen_ = false;  // a registration popup or deletion question is open
};

}  // namespace ovui
