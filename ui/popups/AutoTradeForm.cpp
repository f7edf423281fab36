/*
 * Fills the automatic-buy popup from a packet, keeps the dependent fields in step as the user
 * edits, and writes the accepted values back into the same packet. Load has to run first, since it
 * settles the price and fills the fields that the other methods read. Typing, arrow steps and a
 * picked quantity arrive through OnKeyUp, Arrow and PickedQuantity, which mostly hand the
 * follow-up work to Recompute. The field texts are the working state; Ok reads them again, stops
 * at the first refusal, and only then copies the buy side, sell side and credit choice into p_.
 */
#include "ui/popups/AutoTradeForm.h"

#include <algorithm>
#include <cmath>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketTags.h"
#include "common/records/HoldKind.h"
#include "ui/trading/OrderLimits.h"

namespace ovui {

std::int64_t AutoTradeForm::RangeLow(std::int64_t high) const
{
    // Within the bounds OK holds them to, so that no typed number makes the conversion overflow.
    const double range = std::clamp(Decimal(kRange), 0.0, 100.0);
    // With the price and the percent both bounded, the result stays between 0 and the high price.
    // A high of 10,000 with a range of 2.5 gives 9,750 before OnGrid.
    const double h = static_cast<double>(std::clamp<std::int64_t>(high, 0, kMaxOrderPrice));
    return OnGrid(static_cast<std::int64_t>(h - h * range / 100.0));
}

bool AutoTradeForm::Load()
{
    // 0 counts as no price at each step: BPRC first, then CPRC, then the context's current price.
    std::int64_t price = p_.GetTagInt64(ov::tag::BPRC, 0);
    if (price == 0)
        price = p_.GetTagInt64(ov::tag::CPRC, 0);
    const std::int64_t amount = Amount();
    if (price == 0)
        price = ctx_.currentPrice.value_or(0);
    // Leaves before any field is set, and keeps the division by price below from meeting a zero.
    if (price == 0)
        return false;
    // A QTY tag wins even when it holds 0. Otherwise whole shares are bought from the amount:
    // 1,000,000 at a price of 30,000 gives 33.
    const std::int64_t qty = p_.Has(ov::tag::QTY) ? p_.GetTagInt64(ov::tag::QTY, 0) : amount / price;
    SetCommas(kQty, qty);
    SetCommas(kHigh, price);
    // Worked out from the whole shares, so the example above shows 990,000 and not 1,000,000.
    SetCommas(kAmount, SaturatingProduct(price, qty));

    std::int64_t low = 0;
    if (p_.Has(ov::tag::APRC)) {
        low = p_.GetTagInt64(ov::tag::APRC, 0);
    } else {
        // kRange is filled further down, so RangeLow cannot serve here and the percent comes from
        // the settings, or is 1 without one. A price of 50,000 at 1 percent gives 49,500 before
        // OnGrid.
        const double range =
            ov::ParseDouble(ctx_.settings.Has(ov::tag::RNG) ? ctx_.settings.GetTag(ov::tag::RNG) : u"1");
        low = static_cast<std::int64_t>(static_cast<double>(price) - static_cast<double>(price) * range / 100.0);
    }
    SetCommas(kLow, OnGrid(low));

    SetText(kSplits, Pick(ov::tag::CNT, u"10"));
    SetText(kSplitSec, Pick(ov::tag::SEC, u"30"));
    // 33 shares in 10 splits show 3, and 5 shares in 10 splits show 1, the least allowed. A count
    // of 0 or less leaves the field blank instead of dividing by it.
    if (const std::int64_t count = Int(kSplits); count > 0)
        SetCommas(kPerSplit, std::max<std::int64_t>(1, qty / count));
    else
        SetText(kPerSplit, {});
    // Stores the settled price even when it came from CPRC or the context.
    p_.SetTagInt64(ov::tag::BPRC, price);

    SetText(kRange, Pick(ov::tag::RNG, u"1"));
    SetText(kTarget, Pick(ov::tag::TARGET, u"3.00"));
    SetText(kStop, Pick(ov::tag::CUT, u"-3.00"));
    SignRules(kTarget, kStop);

    holdEntries_ = kHoldTypeNames;
    const std::int64_t hold = PickHoldKind(ov::HoldKind::kPercent);
    // The entry is the kind less one; a number that is no hold kind gives -1.
    holdEntry_ = ov::IsHoldKind(hold) ? static_cast<int>(hold - 1) : -1;

    SetText(kFirstSell, Pick(ov::tag::TARGETBJ, u"50"));
    SetCommas(kFirstQty, FirstSellQty());
    SetText(kSellSplits, Pick(ov::tag::SCNT, u"10"));
    SetText(kSellSec, Pick(ov::tag::SSEC, u"30"));

    // Only a rate of exactly 100 hides the credit box; a packet without the tag reads as 0 and
    // shows it.
    creditShown_ = p_.GetTagInt64(ov::tag::ET_SJKRATE, 0) != 100;
    const std::u16string sin = p_.GetTag(ov::tag::SINCODE_S);
    credit_ = !sin.empty() && sin != u"0" && sin != u"00";
    deleteShown_ = p_.GetTagInt64(ov::tag::SEQNO, 0) != 0;
    for (int id : {int(kAmount), int(kPerSplit), int(kFirstQty)})
        Field(id).enabled = false;
    SelectHoldEntry(holdEntry_);
    return true;
}

void AutoTradeForm::Recompute(int kind)
{
    const std::int64_t q = Int(kQty);
    // The amount is reckoned at the dearer end of the range, even while the two prices are typed
    // in the wrong order.
    const std::int64_t top = std::max(Int(kHigh), Int(kLow));
    switch (kind) {
    case 0:
        SetCommas(kAmount, SaturatingProduct(top, q));
        // A new quantity also changes the shares per split and the first sell quantity, so kind 0
        // refreshes all three.
        Recompute(1);
        SetCommas(kFirstQty, FirstSellQty());
        break;
    case 1: {
        std::int64_t c = Int(kSplits);
        if (c == 0)
            c = 1;
        // The quantity is bounded before the division and the fraction is dropped: 33 over 10 is
        // 3. A result of 0 is shown as 1.
        const auto per = static_cast<std::int64_t>(static_cast<double>(std::clamp<std::int64_t>(q, 0, kMaxOrderQty)) /
                                                   static_cast<double>(c));
        SetCommas(kPerSplit, per == 0 ? 1 : per);
        break;
    }
    case 2:
        SetCommas(kFirstQty, FirstSellQty());
        break;
    case 4:
        SetCommas(kLow, RangeLow(Int(kHigh)));
        break;
    default:
        break;
    }
}

std::optional<StrategyForm::NumberField> AutoTradeForm::NumberFieldOf(int id) const
{
    switch (id) {
    case kHigh:
        return NumberField{u"매수범위 상단", NumberKind::kPrice};
    case kLow:
        return NumberField{u"매수범위 하단", NumberKind::kPrice};
    case kSplits:
        return NumberField{u"분할매수 횟수", NumberKind::kWhole};
    case kSplitSec:
        return NumberField{u"분할매수 간격", NumberKind::kWhole};
    case kRange:
        return NumberField{u"매수범위", NumberKind::kDecimal};
    default:
        return RegistrationForm::NumberFieldOf(id);
    }
}

void AutoTradeForm::OnKeyUp(int id)
{
    switch (id) {
    case kHigh:
    case kLow:
        SetCommas(id, Int(id));
        break;
    case kSplits:
        ClampCount(id, false);
        Recompute(1);
        break;
    case kSplitSec:
        ClampCount(id, false);
        break;
    case kRange:
        if (Int(kRange) <= 0)
            SetText(kRange, u"0");
        Recompute(4);
        break;
    default:
        RegistrationForm::OnKeyUp(id);
        break;
    }
}

void AutoTradeForm::Arrow(int arrow, int delta)
{
    switch (arrow) {
    case 135:
        StepCount(kSplits, delta);
        Recompute(1);
        break;
    case 136:
        StepCount(kSplitSec, delta);
        break;
    case 146:
        SetFixed2(kRange, std::clamp(Decimal(kRange) + StepOf(delta, 0.5), 0.0, 100.0), true);
        Recompute(4);
        break;
    case 133: {
        const std::int64_t high = std::clamp<std::int64_t>(Int(kHigh), 0, kMaxOrderPrice);
        const std::int64_t v = StepPrice(high, delta);
        // The low price moves only when it would end above the new high; otherwise it stays as the
        // user left it.
        if (Int(kLow) > v)
            SetCommas(kLow, RangeLow(v));
        SetCommas(kHigh, v);
        // BPRC follows each arrow step at once, without waiting for Ok, and is set before
        // SignRules runs.
        p_.SetTagInt64(ov::tag::BPRC, v);
        SignRules(kTarget, kStop);
        break;
    }
    case 134: {
        const std::int64_t low = std::clamp<std::int64_t>(Int(kLow), 0, kMaxOrderPrice);
        const std::int64_t v = StepPrice(low, delta);
        // The mirror case: a low price stepped past the high pushes the high up by the range
        // percent. A low of 10,000 at 2 percent gives 10,200 before OnGrid.
        if (v > Int(kHigh)) {
            const double range = std::clamp(Decimal(kRange), 0.0, 100.0);
            SetCommas(kHigh, OnGrid(static_cast<std::int64_t>(static_cast<double>(v) +
                                                              static_cast<double>(v) * range / 100.0)));
        }
        SetCommas(kLow, v);
        break;
    }
    case 144: {
        const int h = HoldType();
        // The hold field is a percent or a price depending on the hold type; for other types the
        // arrow does nothing.
        if (ov::IsPercentHold(h)) {
            StepHoldPercent(kHold, delta);
        } else if (ov::IsFixedPriceHold(h)) {
            const std::int64_t v = std::clamp<std::int64_t>(Int(kHold), 0, kMaxOrderPrice);
            SetCommas(kHold, StepPrice(v, delta));
        }
        break;
    }
    default:
        RegistrationForm::Arrow(arrow, delta);
        break;
    }
}

void AutoTradeForm::SelectHoldEntry(int entry)
{
    ShowHoldEntry(entry, kHold, 144, Pick(ov::tag::HOLDV, u"-3.00"));
}

void AutoTradeForm::PickedQuantity(const ov::Packet& answer)
{
    ApplyPickedQuantity(answer, Int(kHigh));
    // The new quantity must be in its field first, since the amount, split and first sell figures
    // are derived from it.
    Recompute(0);
}

FormOutcome AutoTradeForm::Ok()
{
    const int h = HoldType();
    // The first refusal ends the checks and names its field, so the tag writes below run only once
    // these checks have passed.
    if (auto refused = RefuseNumbers(h))
        return *refused;
    if (const PercentValue r = ReadPercent(Text(kRange), u"매수범위", 0, 100); !r.refusal.empty())
        return {r.refusal, kRange, 0};
    if (auto r = RefuseWhole(kSplits, u"분할매수 횟수", 0, 999))
        return *r;
    if (auto r = RefuseWhole(kSplitSec, u"분할매수 간격", 0, 999))
        return *r;
    // The buying range: prices the exchange takes for this stock (its tick; no price past the
    // bound), high above low.
    for (const auto& [id, what] :
         {std::pair<int, const char16_t*>{kHigh, u"매수범위 상단"}, {kLow, u"매수범위 하단"}}) {
        const FieldValue v = ReadPrice(Text(id));
        std::u16string why = v.refusal.empty() ? PriceRefusal(v.value, p_) : v.refusal;
        if (!why.empty())
            return {std::u16string(what) + u": " + why, id, 0};
    }
    // Equal prices pass, which makes a range of a single price valid.
    if (Int(kLow) > Int(kHigh))
        return {u"매수범위 하단은 상단보다 높을 수 없습니다.", kLow, 0};
    if (ov::StartsAfterTarget(h) && Int(kFirstQty) == 0)
        return {u"완매도 환경설정에서는 1차 목표 수량이 1주라도 설정되어야 합니다.", 0, 0};
    p_.SetTagInt64(ov::tag::QTY, Int(kQty));
    p_.SetTagInt64(ov::tag::BPRC, Int(kHigh));
    p_.SetTagInt64(ov::tag::APRC, Int(kLow));
    p_.SetTagInt64(ov::tag::CNT, Int(kSplits));
    p_.SetTagInt64(ov::tag::SEC, Int(kSplitSec));
    WriteSellSide(h, true);
    // Only two codes are written, so any other non-zero code that ticked the box in Load goes back
    // as 01.
    p_.SetTag(ov::tag::SINCODE_S, credit_ ? u"01" : u"00");
    if (p_.GetTagInt64(ov::tag::QTY, 0) == 0)
        return {u"수량을 입력하세요", kQty, 0};
    // The last value is 1 only here; the refusals built above carry 0.
    return {{}, 0, 1};
}

std::u16string AutoTradeForm::DeleteQuestion() const
{
    return p_.GetTag(ov::tag::HNAME) + u"의 자동매수를 삭제하시겠습니까?";
}

}  // namespace ovui
