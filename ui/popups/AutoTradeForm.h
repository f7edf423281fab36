#pragma once
// The rules of the automatic-trading popup (CPopAuto) on its fields: the buy range from the price
// and the range percent on the tick grid, the quantity from the amount, split buying, the sell
// side (target, hold line, stop, first sell, split sells) and the credit box; OK writes the chosen
// values into the caller's packet in a fixed order for the engine.
#include "common/ui/MarketColors.h"
#include "ui/popups/RegistrationForm.h"

namespace ovui {

class AutoTradeForm : public RegistrationForm {
public:
    enum Id { kHigh = 103, kLow = 104, kSplits = 105, kSplitSec = 106, kPerSplit = 107, kCredit = 142, kRange = 145 };

    using RegistrationForm::RegistrationForm;

    // False when no price is known (the popup then ends with 2 before it is shown).
    bool Load();

    void Arrow(int arrow, int delta) override;
    void SelectHoldEntry(int entry) override;
    FormOutcome Ok() override;
    std::u16string DeleteQuestion() const override;
    std::u16string DeleteTitle() const override { return u"자동매수삭제확인"; }
    void PickedQuantity(const ov::Packet& answer) override;

    void SetCredit(bool checked) { credit_ = checked; }
    bool Credit() const { return credit_; }
    bool CreditShown() const { return creditShown_; }
    // The OK button as the credit box makes it: label, back and border colours (0xRRGGBB).
    std::u16string OkLabel() const { return credit_ ? u"신용자동매수" : u"자동매수"; }
    unsigned OkBack() const { return credit_ ? ov::colors::kFallRgb : 0x8544F4; }
    unsigned OkBorder() const { return credit_ ? ov::colors::kFallTextRgb : 0x535353; }

    // Recomputation after a change: 0 quantity, 1 split count, 2 first sell percent, 4 range.
    void Recompute(int kind) override;

protected:
    void OnKeyUp(int id) override;
    std::optional<NumberField> NumberFieldOf(int id) const override;

private:
    std::int64_t RangeLow(std::int64_t high) const;

    bool credit_ = false;
    bool creditShown_ = true;
};

}  // namespace ovui
