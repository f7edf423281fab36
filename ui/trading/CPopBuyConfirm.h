#pragma once
// The buy confirmation "매수주문확인": the order (stock, price type, quantity, price, amount) and
// the sell strategy that travels with it, which the user may adjust: target and stop as a price or
// a percentage of the buy price, hold type and value, the share sold at the first target, the count
// and interval of split sells. "매수" (or Enter) checks the strategy and writes it into the order
// packet (result 1); "취소", the close button and ESC end with 2 and leave the packet as it was.
// A stock already held keeps its strategy: only the order and a notice show. Run on the caller's
// stack with DoModalPacket; GUI thread only.
#include <functional>
#include <string>

#include "common/ui/CBasePopWnd.h"
#include "ui/trading/BuyConfirmRules.h"

namespace ov {
class COVEdit;
class COVComboBox;
class CRoundButton;
}  // namespace ov

namespace ovui {

class SpinArrows;

class CPopBuyConfirm : public ov::CBasePopWnd {
public:
    static constexpr int kCancelId = 119;
    static constexpr int kBuyId = 120;

    // `settings` gives the fall-backs of tags the order lacks; `message` shows a refusal (the
    // program's message popup, titled "오르반트레이더V2").
    CPopBuyConfirm(const ov::Packet& settings, std::function<void(const std::u16string&)> message);

    void ApplyPacket(const ov::Packet& p) override;
    void OnOK();
    void OnHoldTypeChange();

    // The controls by their ids (108-118), the list (110) and the buttons (tests).
    ov::COVEdit* Edit(int id) const;
    ov::COVComboBox* HoldList() const { return holdList_; }
    ov::CRoundButton* BuyButton() const { return buy_; }
    SpinArrows* Spin(int id) const;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillValues();
    void StepPrice(int priceId, int pctId, int direction);
    void RecalcQuantities(int which);
    void KeyUp(int id);
    ov::COVEdit* MakeEdit(int id, const QRect& r, const QColor& text);

    const ov::Packet& settings_;
    std::function<void(const std::u16string&)> message_;
    ov::COVEdit* edits_[11] = {};  // 108-118; none at 110 (the hold-type list)
    SpinArrows* spins_[5] = {};    // 137-141
    ov::COVComboBox* holdList_;
    ov::CRoundButton* cancel_;
    ov::CRoundButton* buy_;
    bool held_ = false;
};

}  // namespace ovui
