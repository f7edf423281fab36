#pragma once
// The sell page of the order entry: the stock, price type, cash or credit (with the loan date and
// the repayment type), quantity and price with their pickers and arrows, over an information area
// with the holding and its strategy lines. "매도" goes through SellOnOrder and, when SELLCF asks,
// the sell confirmation, then to the engine link. The holding is a copy of the one the main view
// chose (or of another loan of the same stock chosen in the loan-date list). GUI thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/packet/Packet.h"
#include "platform/window/WidgetWindow.h"
#include "ui/trading/OrderEntryHosts.h"
#include "ui/trading/SellOrder.h"

namespace ov {
namespace picker {
class CStkWnd;
}
class COVEdit;
class COVComboBox;
class COVCheckbox;
class CRoundButton;
}  // namespace ov

namespace ovui {

class SpinArrows;

class COrderSell : public ovp::WidgetWindow {
public:
    enum Id {
        kQtyPicker = 101,
        kAllQty = 102,
        kPricePicker = 103,
        kOrder = 105,
        kStrategy = 106,
        kAutoTrade = 107,
        kCloseTrade = 108,
        kCode = 109,
        kName = 110,
        kQty = 111,
        kPriceType = 112,
        kPrice = 113,
        kMarketBox = 114,
        kCash = 115,
        kCredit = 116,
        kLoanDate = 117,
        kRepay = 126,
        kMargin = 127,
    };

    COrderSell(const OrderPanelHosts& hosts, QWidget* parent);

    // The container's stock; reload fills the form anew from the view's holding.
    void SetData(std::shared_ptr<const ov::Packet> stock, bool reload);
    // The information area drawn again from the link's records and quote (the entry's pacing).
    void RefreshHoldInfo();
    void SetStockTexts(const std::u16string& code, const std::u16string& name);
    // The stock pickers' lists: the master by name, the recent stocks.
    void SetPickerLists(std::vector<std::shared_ptr<const ov::Packet>> byName,
                        std::vector<std::shared_ptr<const ov::Packet>> recent);
    void SetPrice(int price);
    void OnOrder();
    const std::optional<CJanData>& Holding() const { return holding_; }
    const std::shared_ptr<const ov::Packet>& Stock() const { return stock_; }

    // Controls by id (tests).
    ov::picker::CStkWnd* Picker(int id) const;  // 109, 110
    ov::COVEdit* Field(int id) const;
    ov::COVComboBox* List(int id) const;
    ov::COVCheckbox* Box(int id) const;
    ov::CRoundButton* Button(int id) const;
    SpinArrows* Spin(int id) const;  // 121, 122
    void Command(int id) { OnCommand(id); }
    void ChooseLoanDate(int row);
    void ChoosePriceType(int row);

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;

private:
    // The pickers show the panel's stock; otherwise the user is told (an unknown code clears the
    // panel) and false.
    bool StockShown();
    void ClearStock();
    SellInputs Inputs() const;
    SellContext Context() const;
    void OnCommand(int id);
    void OnMarketBox();
    void SelectCash(bool cash);
    void StepSpin(int id, int direction);
    void RunQuantityPicker();
    void RunPricePicker();
    void DrawHoldInfo(class QPainter& p);
    std::int64_t QuotePrice() const;

    OrderStocksHost& stocks_;
    OrderAccountHost& account_;
    OrderScreenHost& screen_;
    OrderPopupsHost& popups_;
    std::shared_ptr<const ov::Packet> stock_;
    std::optional<CJanData> holding_;
    // The stock's automatic-trading and close-price-trading records as the last SetData read them.
    std::optional<CMMData> autoRecord_, closeRecord_;
    ov::picker::CStkWnd *codePicker_, *namePicker_;
    ov::COVEdit *qty_, *price_;
    ov::COVComboBox *priceType_, *loanDate_, *repay_;
    ov::COVCheckbox *cash_, *credit_, *market_;
    ov::CRoundButton *margin_, *orderButton_, *qtyPicker_, *allQty_, *pricePicker_;
    ov::CRoundButton *strategy_, *autoTrade_, *closeTrade_;
    SpinArrows *qtySpin_, *priceSpin_;
};

}  // namespace ovui
