#pragma once
// The buy page of the order entry: the stock, price type, cash or credit, quantity and price with
// their pickers and arrows, the sell strategy of the bought shares and the order button, over an
// information area with the account's holding of the stock. The container feeds it the stock
// (SetData) and the engine's orderable-quantity answers; "매수" goes through BuyOrder and, when the
// settings ask, the buy confirmation, then to the engine link. GUI thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/packet/Packet.h"
#include "platform/window/WidgetWindow.h"
#include "ui/core/slots/PaneSlots.h"
#include "ui/trading/BuyOrder.h"
#include "ui/trading/OrderEntryHosts.h"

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

class COrderBuy : public ovp::WidgetWindow {
public:
    enum Id {
        kQtyPicker = 101,
        kOrderable = 102,
        kPricePicker = 103,
        kAutoBuy = 104,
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
        kTarget = 117,
        kStop = 118,
        kHoldType = 119,
        kHoldValue = 120,
        kUnpaid = 125,
        kMargin = 127,
        kAddAmount = 129,
    };

    COrderBuy(const OrderPanelHosts& hosts, QWidget* parent);

    // The container's stock (its master entry); reload fills the fields anew.
    void SetData(std::shared_ptr<const ov::Packet> stock, bool reload);
    // The information area drawn again from the link's records and quote (the entry's pacing).
    void RefreshHoldInfo();
    void SetStockTexts(const std::u16string& code, const std::u16string& name);
    // The pickers' lists: the stock master by name (both), the recent stocks (the code picker).
    void SetPickerLists(std::vector<std::shared_ptr<const ov::Packet>> byName,
                        std::vector<std::shared_ptr<const ov::Packet>> recent);
    void SetPrice(int price);
    std::u16string GetCode() const;
    // The engine's 1006 IDX 8 answer, forwarded by the container.
    void OnOrderableAnswer(const ov::Packet& answer);
    void OnOrder();
    void QueryOrderableQty();
    BuyPanelInputs Snapshot() const;
    const std::shared_ptr<const ov::Packet>& Stock() const { return stock_; }

    // Controls by id (tests).
    ov::picker::CStkWnd* Picker(int id) const;  // 109, 110
    ov::COVEdit* Field(int id) const;
    ov::COVComboBox* List(int id) const;
    ov::COVCheckbox* Box(int id) const;
    ov::CRoundButton* Button(int id) const;
    SpinArrows* Spin(int id) const;  // 121-124, 128

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;

private:
    // The pickers show the panel's stock; otherwise the user is told (an unknown code clears the
    // panel) and false.
    bool StockShown();
    void ClearStock();
    BuyInputs Inputs() const;
    BuyContext Context() const;
    void Carry(const BuyStep& step);
    void OnCommand(int id);
    void SelectCash(bool cash);
    void OnPriceTypeChange();
    void OnHoldTypeChange();
    void OnMarketBox();
    void StepSpin(int id, int direction);
    void RunQuantityPicker();
    void RunPricePicker();
    std::int64_t DefaultAmount() const;
    void DrawHoldInfo(class QPainter& p);
    // The next price on the stock's grid above (direction > 0) or below `price`.
    std::int64_t StepPrice(std::int64_t price, int direction) const;

    OrderStocksHost& stocks_;
    OrderAccountHost& account_;
    OrderScreenHost& screen_;
    OrderPopupsHost& popups_;
    std::shared_ptr<const ov::Packet> stock_;
    ov::Packet settings_{ov::kind::kPlain};
    BuyOrder order_;
    // The stock's automatic-trading and close-price-trading records as the last SetData read them.
    std::optional<CMMData> autoRecord_, closeRecord_;
    ov::picker::CStkWnd *codePicker_, *namePicker_;
    ov::COVEdit *qty_, *price_, *target_, *stop_, *hold_;
    ov::COVComboBox *priceType_, *holdType_;
    ov::COVCheckbox *cash_, *credit_, *market_;
    ov::CRoundButton *margin_, *orderButton_, *qtyPicker_, *orderable_, *pricePicker_, *addAmount_;
    ov::CRoundButton *autoBuy_, *strategy_, *autoTrade_, *closeTrade_;
    SpinArrows *qtySpin_, *priceSpin_, *targetSpin_, *stopSpin_, *holdSpin_;
};

}  // namespace ovui
