#pragma once
// The rules of a holding's sell-strategy popup (CPopSTG) on its fields: target and stop as prices
// on the tick grid and as percentages over the buy price, kept in step; the hold line by type; the
// first sell weight and split selling; the hold-line-only state while the engine acts on a hold
// line; OK's checks against the target and the main view's current price.
#include "common/packet/PacketTags.h"
#include "ui/popups/StrategyForm.h"

namespace ovui {

class HoldingStrategyForm : public StrategyForm {
public:
    enum Id {
        kTargetPrice = 101,
        kTargetPct = 102,
        kHoldList = 103,
        kHold = 104,
        kStopPrice = 105,
        kStopPct = 106,
        kWeight = 107,
        kFirstQty = 108,
        kSellSplits = 109,
        kSellSec = 110,
        kPerSplit = 111,
        kCancel = 117,
        kDelete = 118,
        kOk = 119,
    };

    using StrategyForm::StrategyForm;

    void Load();

    // Enter or Tab pressed in the percentage edits: the price follows, or text that is not a
    // number is refused.
    FormOutcome EnterOrTab(int id);
    void Arrow(int arrow, int delta) override;
    void SelectHoldEntry(int entry) override;
    FormOutcome Ok() override;
    std::u16string DeleteQuestion() const override;
    std::u16string DeleteTitle() const override { return u"전략삭제확인"; }

    // The engine acts on a hold line: only the hold type and value are editable.
    bool HoldLineActive() const { return p_.GetTagInt64(ov::tag::HOLDPRC, 0) > 0; }

    // 0: target % from its price; 1: stop % from its price; 2: target price from its %; 3: stop.
    void RecalcPrices(int mode);

protected:
    void OnKeyUp(int id) override;
    void OnFocusLost(int id) override;
    std::optional<NumberField> NumberFieldOf(int id) const override;

private:
    // What OK reads, wholly numbers within what the market allows: the refusal, or nothing.
    std::optional<FormOutcome> RefuseNumbers(int holdType) const;
    std::int64_t Quantity() const;
    std::int64_t PriceAt(std::int64_t base, double percent) const;
    static std::u16string Percent(std::int64_t price, std::int64_t base);
    void UpdateFirstQty();
    void UpdatePerSplit();
};

}  // namespace ovui
