#pragma once
// The rules of the close-price trading popup (CPopJonga) on its fields: the quantity against the
// day's upper limit price, the buy period of two dates, the sell side as in automatic trading
// with six hold types (the fixed hold lines are not offered); OK writes the chosen values into
// the caller's packet in a fixed order for the engine.
#include "ui/popups/StrategyForm.h"

namespace ovui {

class ClosingTradeForm : public StrategyForm {
public:
    enum Id {
        kQty = 101,
        kAmount = 102,
        kStart = 103,
        kEnd = 104,
        kTarget = 109,
        kHoldList = 110,
        kHold = 111,
        kStop = 113,
        kFirstSell = 114,
        kFirstQty = 115,
        kSellSplits = 116,
        kSellSec = 117,
        kCancel = 119,
        kOk = 120,
        kPicker = 131,
        kDelete = 143,
    };

    using StrategyForm::StrategyForm;

    void Load();

    void KeyUp(int id) override;
    void Arrow(int arrow, int delta) override;
    void FocusLost(int id) override;
    void SelectHoldEntry(int entry) override;
    int HoldType() const override;
    FormOutcome Ok() override;
    std::u16string DeleteQuestion() const override;
    std::u16string DeleteTitle() const override { return u"종가매수삭제확인"; }
    void PickedQuantity(const ov::Packet& answer) override;

    // The list entry that shows a hold type. The fixed hold lines 4 and 8 are not offered here:
    // they show as their percentage twins 3 and 7, and any other unknown type as the default 3.
    static int EntryOfHoldType(std::int64_t holdType);
    static int HoldTypeOfEntry(int entry);

    // The buy period, yyyymmdd (the pickers' dates).
    int StartDate() const { return start_; }
    int EndDate() const { return end_; }
    void SetDates(int start, int end)
    {
        start_ = start;
        end_ = end;
    }
    // A date of eight digits that is a day of the calendar, else 0.
    static int ValidDate(std::u16string_view yyyymmdd);

    void Recompute(int kind);

private:
    int start_ = 0;
    int end_ = 0;
};

}  // namespace ovui
