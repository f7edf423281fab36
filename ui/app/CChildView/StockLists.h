#pragma once
// The member's own stock lists changed from the main view: the band's "관", "알" and "종" act on
// the order book's stock, the stock lists' context menus on the stock right-clicked, the order
// book's menu sets an alarm price. Every change goes to the relay server at once and into the
// hub's copy of the list (under the hub's lock; the server's next list replaces it). The band's
// check buttons follow the current stock's place in the lists; the band's menu button opens the
// category menu's choices and its scroll buttons move the category strip. GUI thread.
#include <QPoint>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet/Packet.h"
#include "platform/window/Hwnd.h"
#include "ui/core/slots/PaneSlots.h"

class QWidget;
namespace ov::grid {
struct MenuItem;
}

namespace ovui {

class StockLists {
public:
    // What the lists may call of the hub, implemented outside the view (ui/app/AppViewHosts.h);
    // any thread (the hub locks itself).
    class HubHost {
    public:
        virtual ~HubHost() = default;
        virtual std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const = 0;
        virtual bool IsFavorite(std::u16string_view code) const = 0;
        virtual bool HasAlarmPrice(std::u16string_view code) const = 0;
        virtual bool IsClosePriceStock(std::u16string_view code) const = 0;
        // The stock right-clicked in a list, the category on show and the server's time.
        virtual std::u16string ContextCode() const = 0;
        virtual ov::Category Category() const = 0;
        virtual std::u16string ServerTimeText() const = 0;
        virtual void FillAlarmRequest(ov::Packet& request) = 0;
        // The hub's copies changed ahead of the server (see CDataHub).
        virtual std::optional<ov::Packet> ChangeGroupCodes(const ov::Packet& selected,
                                                           const std::function<bool(std::u16string&)>& edit) = 0;
        virtual std::optional<ov::Packet> AppendClosePrice(std::u16string_view code) = 0;
        virtual bool RemoveAlarm(std::u16string_view code) = 0;
        virtual void RemoveClosePriceStock(std::u16string_view code) = 0;
    };
    // What the lists may call of the view, implemented outside it (ui/app/AppViewHosts.h).
    class Host {
    public:
        virtual ~Host() = default;
        virtual ovp::Hwnd ViewHandle() = 0;
        virtual bool SendToRelay(const ov::Packet& p) = 0;
        // The order book's state (null without a book) and stock (else the view's); the band's
        // control of that id (null when none).
        virtual std::shared_ptr<const OrderBookState> Book() = 0;
        virtual std::u16string BookCode() = 0;
        virtual QWidget* Control(int id) = 0;
        // The stock-list pane's chosen watch-list group (none without one) and its window; the
        // category menu's window; the category strip moved one button.
        virtual std::optional<ov::Packet> SelectedGroup() = 0;
        virtual ovp::Hwnd StockList() = 0;
        virtual ovp::Hwnd CategoryMenu() = 0;
        virtual void ScrollCategories(bool left) = 0;
        // The price picker over the view (1: a price chosen, in VV) and the log line.
        virtual int PickPrice(ov::Packet& p) = 0;
        virtual void Log(const std::u16string& text) = 0;
    };
    enum Command {
        kFavorite = 111,
        kAlarm = 112,
        kClosePrice = 113,
        kScrollLeft = 114,
        kScrollRight = 115,
        kMenuButton = 124,
    };

    StockLists(HubHost& hub, Host& host) : hub_(hub), host_(host) {}

    // True when the command was the lists'.
    bool OnCommand(int id);
    // The band's check button of that list for the current stock `code`, after the list changed.
    void ShowCheck(ovp::WPARAM list, const std::u16string& code);
    // An alarm at that price of the stock.
    void SetAlarmPrice(const std::u16string& code, int price);

    // The band menu's choices: the categories, then the training and practice windows.
    static const std::vector<ov::grid::MenuItem>& CategoryMenuItems();
    // Runs the band's category menu at a screen point and returns the chosen command, 0 for none;
    // a plain Qt menu unless a test sets another.
    std::function<int(const std::vector<ov::grid::MenuItem>&, QPoint)> menuRunner;

private:
    void SetBandCheck(int id, bool on);
    void LogChange(const char* format, const std::u16string& code, const std::u16string& group);
    bool SendGroupChange(const std::u16string& code, bool add);
    void OnAlarmToggle();
    void OnRemoveAlarm();
    bool AddToClosePriceList(const std::u16string& code);
    void OnRemoveClosePrice();

    HubHost& hub_;
    Host& host_;
};

}  // namespace ovui
