#pragma once
// The alarm-price bar of the stock-list pane: the current stock's name and its two alarm prices
// from the hub; each price may be typed or stepped by one tick, and "+등록" sends the
// registration (3010) to the relay server with both prices on the tick grid. The stored prices
// change only when the server's answer reaches the hub. The bar keeps its own copy of the stock
// (looked up by code in the hub's master). GUI thread.
#include <functional>
#include <memory>
#include <optional>

#include "common/packet/Packet.h"
#include "platform/window/WidgetWindow.h"
#include "ui/panes/PaneHost.h"

namespace ov {
class CBitButton;
class COVEdit;
}  // namespace ov

namespace ovui {

class CAlarmTopReg : public ovp::WidgetWindow {
public:
    enum Id {
        kTitle = 101,
        kName = 102,
        kFirst = 103,
        kSecond = 104,
        kRegister = 105,
        kFirstSpin = 106,
        kSecondSpin = 107,
        kHelp = 108
    };

    explicit CAlarmTopReg(PaneHost link, QWidget* parent = nullptr);
    ~CAlarmTopReg() override;

    // The current stock by code; a code the stock master does not know forgets the kept stock
    // and leaves the name and prices on screen (stepping and registering then do nothing).
    void SelectStock(std::u16string_view code);
    // The same from the stock's master packet, as UM_SELECT_STOCK brings it (null: forget).
    void SelectMaster(const std::shared_ptr<const ov::Packet>& master);
    // Shows the name again and refills both prices from the hub (UM_LIST_CHANGED).
    void Refill();
    // One tick up or down on a price box (first: 0, second: 1); a step below 0 or past the
    // largest price is refused with a log line.
    void StepPrice(int box, bool up);
    // A typed price past the largest (2,147,483,647) is refused with a log line, nothing sent.
    void Register();
    // A price clicked on the stock's tile: an empty box takes it, else the box nearer to it.
    void TakePrice(int price, std::u16string_view code);

    // The controls, built on first use unless they are built.
    ov::COVEdit* PriceBox(int box);
    ov::COVEdit* NameBox();
    QWidget* RegisterButton();
    std::optional<ov::Packet> Stock() const { return stock_; }

    // Where the registration's log line goes (the application's log).
    std::function<void(int level, const std::u16string& text)> log;
    // The help button: the main view shows the service's alarm-registration help page.
    std::function<void()> openHelp;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the name and price boxes and the buttons, once.
    void BuildControls();
    enum class RefusedPrice { Negative, TooLarge };
    // Tells the user why a price was not taken; the box keeps what it showed.
    void Refuse(RefusedPrice why);
    int Market() const;
    int EtfFlag() const;

    PaneHost link_;
    ov::COVEdit* name_ = nullptr;
    ov::COVEdit* first_ = nullptr;
    ov::COVEdit* second_ = nullptr;
    ov::CBitButton* register_ = nullptr;
    std::optional<ov::Packet> stock_;
};

}  // namespace ovui
