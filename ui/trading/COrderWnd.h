#pragma once
// The order-entry area of the main view: a 25-pixel tab strip ("매수", "매도", "정정/취소") over
// the three panels, one shown. It keeps the entry's stock for the panels, tells the relay server
// which stock the user looks at (3003), feeds the buy panel, takes the order book's price clicks
// and the engine's orderable-quantity answers (UM_PACKET with 1006 IDX 8), and hands the sell panel
// the view's holding and the modify / cancel panel the open orders and the order chosen.
//
// The sell and the modify / cancel panels are made when the entry is first handed anything (a
// stock, the picker lists, a balance, an order) or their tab is first chosen: a start shows the
// buy panel, and until then the hidden two would hold only what they are made with.
//
// GUI thread, except RefreshPanels, which the view's worker may call: it hands the code over and
// the panels reload on the GUI thread.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QFont>

#include "common/packet/Packet.h"
#include "platform/window/WidgetWindow.h"
#include "ui/core/slots/PaneSlots.h"
#include "ui/trading/OrderEntryHosts.h"

namespace ovui {

class COrderBuy;
class COrderSell;
class COrderModify;

class COrderWnd : public ovp::WidgetWindow, public OrderEntrySlot {
public:
    static constexpr int kStripHeight = 25;

    // The panels' roles, handed on to them; the relay for the stock's snapshot requests.
    COrderWnd(const OrderPanelHosts& hosts, OrderRelayHost& relay, QWidget* parent);
    ~COrderWnd() override;

    void SetStock(std::shared_ptr<const ov::Packet> stock, bool refresh) override;
    void RefreshPanels(const ov::Packet& stock) override;
    void SelectTab(int tab) override;
    void InitPanels() override;
    void OnBalanceChanged() override;
    void ShowSelectedOrder(std::optional<ov::grid::AccountRow> order) override;
    void SetPrice(int price) override;
    BuyPanelInputs BuyInputs() const override;
    std::u16string ChosenCode() const override;

    std::u16string GetCurrentCode() const;
    int Tab() const { return curTab_; }
    COrderBuy* Buy() const { return buy_; }
    COrderSell* Sell();
    COrderModify* Modify();
    // The engine link's open orders changed: the modify / cancel panel's list is rebuilt.
    void OnOpenOrdersChanged();
    const std::shared_ptr<const ov::Packet>& CurrentStock() const { return curStock_; }
    // The tab a click at x of the strip chooses (W the client width).
    static int TabAt(double x, double w);

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void Reload(const std::u16string& code);
    // Makes the sell and the modify / cancel panels, hidden, unless they are made.
    void MakeHiddenPanels();
    // The stock's code and name in every panel's pickers.
    void ShowStockTexts(const ov::Packet& stock);
    QWidget* Panel(int tab);

    const OrderPanelHosts hosts_;
    OrderRelayHost& relay_;
    COrderBuy* buy_;
    COrderSell* sell_ = nullptr;
    COrderModify* modify_ = nullptr;
    int curTab_ = 1;
    std::shared_ptr<const ov::Packet> curStock_;
    std::shared_ptr<const ov::Packet> lastPassed_;  // what SetStock was given, when curStock_ is its master
    std::optional<ov::grid::AccountRow> selectedOrder_;
    std::mutex refreshLock_;
    std::u16string refreshCode_;  // handed from the worker
    QFont tabFont_;
};

}  // namespace ovui
