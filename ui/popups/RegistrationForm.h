#pragma once
// What the automatic-trading and close-price popups share: the quantity and the sell side (target,
// hold line, stop, first sell, split sells) with the same edits, keys, arrows and sign rules, and
// the order in which OK writes the sell side.
#include "ui/popups/StrategyForm.h"

namespace ovui {

class RegistrationForm : public StrategyForm {
public:
    enum SharedId {
        kQty = 101,
        kAmount = 102,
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

    void Arrow(int arrow, int delta) override;

    // Recomputation after a change: 0 the quantity, 2 the first sell percent, and the popup's own.
    virtual void Recompute(int kind) = 0;

protected:
    void OnKeyUp(int id) override;
    void OnFocusLost(int id) override;
    std::optional<NumberField> NumberFieldOf(int id) const override;
    // What OK reads, before it writes anything: every field wholly a number within what the market
    // allows, and the sign rules applied as on focus loss (Enter confirms without a focus loss, and
    // must confirm what the fields would then show). The refusal, or nothing.
    std::optional<FormOutcome> RefuseNumbers(int holdType);
    // The first sell quantity: that percent of the quantity, truncated.
    std::int32_t FirstSellQty() const;
    // HOLDTP, HOLDV (percent for 3 and 7; the price for 4 and 8 when `fixedHold`), CUT, TARGET,
    // TARGETBJ, SCNT, SSEC, each moved to the end.
    void WriteSellSide(int holdType, bool fixedHold);
};

}  // namespace ovui
