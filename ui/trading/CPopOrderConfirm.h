#pragma once
// The confirmations of a sell, a modification and a cancellation: one small popup that shows the
// order packet a panel built as a five-row table with a sentence under it, and two buttons. The
// confirm button ends the run with 1; "취소", the close button and ESC with 2. The packet is the
// caller's, read only; the panel sends or drops it. Run on the caller's stack with DoModalPacket
// (WW 510, HH 330, centred on the parent). GUI thread only.
#include <array>
#include <string>

#include "common/ui/CBasePopWnd.h"

namespace ov {
class CRoundButton;
}

namespace ovui {

enum class OrderConfirmKind { Sell, Modify, Cancel };

// The table's value cells, rows 2 to 5 (row 1 is the name and the code), as the popup shows them.
std::array<std::u16string, 4> OrderConfirmValues(OrderConfirmKind kind, const ov::Packet& order);

class CPopOrderConfirm : public ov::CBasePopWnd {
public:
    explicit CPopOrderConfirm(OrderConfirmKind kind);

    void ApplyPacket(const ov::Packet& p) override;
    ov::CRoundButton* ConfirmButton() const { return confirm_; }
    ov::CRoundButton* CancelButton() const { return cancel_; }
    int ConfirmId() const;
    int CancelId() const;
    QString Caption() const;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    OrderConfirmKind kind_;
    ov::CRoundButton* confirm_;
    ov::CRoundButton* cancel_;
};

// The sell panel's "매도주문확인".
class CPopSellConfirm final : public CPopOrderConfirm {
public:
    CPopSellConfirm() : CPopOrderConfirm(OrderConfirmKind::Sell) {}
};

// The modify / cancel panel's "주문정정확인".
class CPopModifyConfirm final : public CPopOrderConfirm {
public:
    CPopModifyConfirm() : CPopOrderConfirm(OrderConfirmKind::Modify) {}
};

// The modify / cancel panel's "주문취소확인".
class CPopCancleConfirm final : public CPopOrderConfirm {
public:
    CPopCancleConfirm() : CPopOrderConfirm(OrderConfirmKind::Cancel) {}
};

}  // namespace ovui
