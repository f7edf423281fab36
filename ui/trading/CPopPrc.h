#pragma once
// The price picker: a small modal popup listing every order price of one stock between its limits
// (PriceLadder), the current price's row selected; a double click on a row ends it with result 1
// and VV = that price in the caller's packet, ESC or the caption's close button with 2. The buy
// panel titles it "매수가선택", the sell panel "매도가선택", the alarm-price command "알람가선택".
// Built on the caller's stack and run with DoModalPacket; GUI thread only.
#include "common/ui/CBasePopWnd.h"
#include "ui/trading/PriceLadder.h"

class QTableWidget;

namespace ovui {

class CPopPrc : public ov::CBasePopWnd {
public:
    static constexpr int kListId = 101;

    CPopPrc();

    void ApplyPacket(const ov::Packet& p) override;

    // The list (tests): its rows are the ladder's, top first.
    QTableWidget* List() const { return list_; }
    const PriceLadder& Ladder() const { return ladder_; }
    // A double click on row `row` (-1: beside the rows).
    void OnDoubleClick(int row);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTableWidget* list_;
    PriceLadder ladder_;
    QString title_;
};

}  // namespace ovui
