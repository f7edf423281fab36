#pragma once
// The modify / cancel page of the order entry ("정정/취소"): the account's open orders in a list
// (every stock), and a small form for the chosen one (order number, quantity, price, "전량",
// "시장가") with "정정" and "취소". A click on a row goes through the main view, which makes the
// order's stock current and hands the row back (ShowSelectedOrder). The chosen order is a copy of
// its row; every rebuild of the list drops it. "정정" and "취소" go through ModifyOnOrder /
// CancelOnOrder and, when MODIFYCF / CANCLECF ask, their confirmations. GUI thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/packet/Packet.h"
#include "common/ui/grid/GridRecords.h"
#include "platform/window/WidgetWindow.h"
#include "ui/trading/OrderEntryHosts.h"
#include "ui/trading/SellOrder.h"

namespace ov {
namespace picker {
class CStkWnd;
}
class COVEdit;
class COVCheckbox;
class CRoundButton;
namespace grid {
class COVListCtrl;
}
}  // namespace ov

namespace ovui {

class SpinArrows;

class COrderModify : public ovp::WidgetWindow {
public:
    enum Id {
        kQtyPicker = 101,
        kCancel = 104,
        kModify = 105,
        kOrderNo = 108,
        kCode = 109,
        kName = 110,
        kQty = 111,
        kPrice = 113,
        kAllQty = 114,
        kOrderList = 123,
        kMargin = 127,
        kMarketBox = 128,
    };

    COrderModify(const OrderPanelHosts& hosts, QWidget* parent);
    ~COrderModify() override;

    // The engine link's open orders anew; no order stays chosen.
    void FillOrderList();
    // The container's stock; with refresh the form is reset and the chosen order shown again.
    void SetStockInfo(std::shared_ptr<const ov::Packet> stock, bool refresh);
    const std::shared_ptr<const ov::Packet>& Stock() const { return stock_; }
    void SetStockTexts(const std::u16string& code, const std::u16string& name);
    // The stock pickers' lists: the master by name, the recent stocks.
    void SetPickerLists(std::vector<std::shared_ptr<const ov::Packet>> byName,
                        std::vector<std::shared_ptr<const ov::Packet>> recent);
    void SetPrice(int price);
    // The order the main view chose (a row of an open-order list), or none.
    void ShowSelectedOrder(std::optional<ov::grid::AccountRow> order);
    void OnModifyOrder();
    void OnCancelOrder();

    const std::optional<ov::grid::AccountRow>& SelectedOrder() const { return selected_; }
    ov::picker::CStkWnd* Picker(int id) const;  // 109, 110
    ov::COVEdit* Field(int id) const;
    ov::COVCheckbox* Box(int id) const;
    ov::CRoundButton* Button(int id) const;
    SpinArrows* Spin(int id) const;  // 121, 122
    ov::grid::COVListCtrl* OrderList() const { return list_; }
    void Command(int id) { OnCommand(id); }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // The pickers show the panel's stock; otherwise the user is told (an unknown code clears the
    // panel) and false.
    bool StockShown();
    void ClearStock();
    class Hub;
    ModifyInputs Inputs() const;
    ModifyContext Context(const ov::Packet& settings) const;
    void Carry(const OrderStep& step, bool modify);
    void OnCommand(int id);
    void ShowOrder();
    void ClearOrder();
    // A press of 정정 or 취소 with no order chosen: why nothing is sent.
    void SayNoOrderChosen();
    void StepSpin(int id, int direction);
    std::int64_t QuotePrice() const;

    OrderStocksHost& stocks_;
    OrderAccountHost& account_;
    OrderScreenHost& screen_;
    OrderPopupsHost& popups_;
    std::unique_ptr<Hub> hub_;
    std::shared_ptr<const ov::Packet> stock_;
    std::optional<ov::grid::AccountRow> selected_;
    // The order a rebuild of the open-order list took from the panel, and whether it left the list
    // (filled or cancelled meanwhile): a later 정정 or 취소 says so instead of doing nothing.
    std::int64_t droppedOrderNo_ = 0;
    bool droppedGone_ = false;
    ov::picker::CStkWnd *codePicker_, *namePicker_;
    ov::COVEdit *orderNo_, *qty_, *price_;
    ov::COVCheckbox *allQty_, *market_;
    ov::CRoundButton *modify_, *cancel_, *qtyPicker_, *margin_;
    SpinArrows *qtySpin_, *priceSpin_;
    ov::grid::COVListCtrl* list_;
};

}  // namespace ovui
