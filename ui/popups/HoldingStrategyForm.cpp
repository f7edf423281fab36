/*
 * Fills a sell-strategy form from the caller's packet, keeps its linked fields in step while the
 * user edits, and writes the accepted values back. Load comes first and sets every field the other
 * methods read. Key, arrow and focus events then change one field each and recompute what hangs on
 * it: prices and percentages through RecalcPrices, share counts through UpdateFirstQty and
 * UpdatePerSplit. Ok runs RefuseNumbers before it reads fields as numbers, and returns either a
 * message with the field it concerns and 0, or an empty message and 1. The packet's HOLDPRC
 * decides throughout how much of the form counts.
 */
#include "ui/popups/HoldingStrategyForm.h"

#include <algorithm>
#include <cmath>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/records/HoldKind.h"
#include "ui/trading/OrderLimits.h"

namespace ovui {

// MQTY wins whenever it is not 0, otherwise QTY counts: MQTY 0 with QTY 120 gives 120. Both the
// first sell quantity and the shares per split start from this number.
std::int64_t HoldingStrategyForm::Quantity() const
{
    const std::int64_t managed = p_.GetTagInt64(ov::tag::MQTY, 0);
    return managed != 0 ? managed : p_.GetTagInt64(ov::tag::QTY, 0);
}

// Adds the percentage to the base, drops the fraction and puts the result on the price grid: base
// 10000 at -3 gives 9700 before OnGrid. A percentage that is not finite counts as 0, so the base
// itself is used.
std::int64_t HoldingStrategyForm::PriceAt(std::int64_t base, double percent) const
{
    // Within the bounds OK holds the fields to, so that no typed number overflows the price.
    const double b = static_cast<double>(std::clamp<std::int64_t>(base, 0, kMaxOrderPrice));
    const double p = std::isfinite(percent) ? std::clamp(percent, -100.0, kMaxTargetPercent) : 0.0;
    return OnGrid(static_cast<std::int64_t>(b * p / 100.0 + b));
}

// The change from base to price with two decimals: 10300 over 10000 gives 3.00, and 9700 gives
// -3.00.
std::u16string HoldingStrategyForm::Percent(std::int64_t price, std::int64_t base)
{
    // Without a buy price there is no percentage to show.
    if (base <= 0)
        return u"0.00";
    return ov::FormatFixed2(static_cast<double>(price - base) * 100.0 / static_cast<double>(base), false);
}

// The fraction of a share is dropped: 7 shares at 50 percent give 3, and 1 share gives 0, which Ok
// refuses for the kinds that start after the target.
void HoldingStrategyForm::UpdateFirstQty()
{
    SetCommas(kFirstQty, static_cast<std::int64_t>(static_cast<double>(Quantity()) * Decimal(kWeight) / 100.0));
}

// A split count of 0 divides as 1, and the result is at least one share: 35 shares in 10 splits
// show 3, while 5 shares in 10 splits show 1 instead of 0.
void HoldingStrategyForm::UpdatePerSplit()
{
    std::int64_t count = Int(kSellSplits);
    if (count == 0)
        count = 1;
    SetCommas(kPerSplit, std::max<std::int64_t>(1, Quantity() / count));
}

void HoldingStrategyForm::Load()
{
    // HOCODE "03" takes the base from HOPRC instead of BPRC. The base matters only for the prices
    // and percentages the packet does not bring itself.
    const std::int64_t base =
        p_.GetTag(ov::tag::HOCODE) == u"03" ? p_.GetTagInt64(ov::tag::HOPRC, 0) : p_.GetTagInt64(ov::tag::BPRC, 0);
    const double target = ov::ParseDouble(Pick(ov::tag::TARGET, u"3.0"));
    const std::int64_t targetPrice = PriceAt(base, target);
    SetCommas(kTargetPrice, p_.Has(ov::tag::TARGETPRC) ? p_.GetTagInt64(ov::tag::TARGETPRC, 0) : targetPrice);
    // Without a TARGET in the packet the percentage is worked back from the price after OnGrid, so
    // the two fields agree even where the grid moved the price.
    SetText(kTargetPct, p_.Has(ov::tag::TARGET) ? p_.GetTag(ov::tag::TARGET) : Percent(targetPrice, base));

    holdEntries_ = kHoldTypeNames;
    const std::int64_t hold = PickHoldKind(ov::HoldKind::kStepped);
    // Hold kinds count from 1 and list entries from 0, so kind 3 is entry 2. A value that is no
    // hold kind gives -1, no entry, and Ok then writes an empty HOLDTP_NM.
    holdEntry_ = ov::IsHoldKind(hold) ? static_cast<int>(hold - 1) : -1;

    const double stop = ov::ParseDouble(Pick(ov::tag::CUT, u"-3.0"));
    const std::int64_t stopPrice = PriceAt(base, stop);
    SetCommas(kStopPrice, p_.Has(ov::tag::CUTPRC) ? p_.GetTagInt64(ov::tag::CUTPRC, 0) : stopPrice);
    SetText(kStopPct, p_.Has(ov::tag::CUT) ? p_.GetTag(ov::tag::CUT) : Percent(stopPrice, base));

    SetText(kWeight, Pick(ov::tag::TARGETBJ, u"50"));
    SetText(kSellSplits, Pick(ov::tag::SCNT, u"10"));
    SetText(kSellSec, Pick(ov::tag::SSEC, u"30"));
    UpdateFirstQty();
    UpdatePerSplit();
    Field(kFirstQty).enabled = false;
    Field(kPerSplit).enabled = false;
    Field(kPerSplit).shown = false;
    SelectHoldEntry(holdEntry_);
    deleteShown_ = p_.GetTagInt64(ov::tag::SEQNO, 0) != 0;
    // The hold arrow 120 and the hold field are left out of these lists, because the hold line is
    // what the user may still change.
    if (HoldLineActive()) {
        for (int id : {kTargetPrice, kTargetPct, kStopPrice, kStopPct, kWeight, kSellSplits, kSellSec})
            Field(id).enabled = false;
        for (int arrow : {112, 113, 114, 115, 116})
            SetArrow(arrow, false, true);
    }
}

// Modes 0 and 1 write only a percentage and leave the price as typed. Modes 2 and 3 set the price
// first and then call 0 or 1, so the percentage is rewritten to match the price on the grid. A
// packet without BPRC uses base 1.
void HoldingStrategyForm::RecalcPrices(int mode)
{
    const std::int64_t base = p_.GetTagInt64(ov::tag::BPRC, 1);
    switch (mode) {
    case 0:
        SetText(kTargetPct, Percent(Int(kTargetPrice), base));
        break;
    case 1:
        SetText(kStopPct, Percent(Int(kStopPrice), base));
        break;
    case 2:
        SetCommas(kTargetPrice, PriceAt(base, Decimal(kTargetPct)));
        RecalcPrices(0);
        break;
    case 3:
        SetCommas(kStopPrice, PriceAt(base, Decimal(kStopPct)));
        RecalcPrices(1);
        break;
    default:
        break;
    }
}

std::optional<StrategyForm::NumberField> HoldingStrategyForm::NumberFieldOf(int id) const
{
    switch (id) {
    case kTargetPrice:
        return NumberField{u"목표가", NumberKind::kPrice};
    case kTargetPct:
        return NumberField{u"목표가", NumberKind::kDecimal};
    case kStopPrice:
        return NumberField{u"손절가", NumberKind::kPrice};
    case kStopPct:
        return NumberField{u"손절가", NumberKind::kDecimal};
    default:
        return SellSideField(id, kHold, kWeight, kSellSplits, kSellSec);
    }
}

// The typed field is normalised before anything is derived from it: a weight of 250 becomes 100,
// and the first quantity is then taken from 100. The percentage fields are absent here, as their
// recalculation rewrites the text being typed; it waits for OnFocusLost.
void HoldingStrategyForm::OnKeyUp(int id)
{
    switch (id) {
    case kTargetPrice:
        SetCommas(id, Int(id));
        RecalcPrices(0);
        break;
    case kStopPrice:
        SetCommas(id, Int(id));
        RecalcPrices(1);
        break;
    case kWeight:
        SetCommas(id, std::clamp<std::int64_t>(Int(id), 0, 100));
        UpdateFirstQty();
        break;
    case kSellSplits:
        ClampCount(id, true);
        UpdatePerSplit();
        break;
    case kSellSec:
        ClampCount(id, true);
        break;
    case kHold:
        // Only a fixed-price hold is reformatted as a whole number; a percentage such as -2.5
        // stays as typed.
        if (const int h = HoldType(); ov::IsFixedPriceHold(h))
            SetCommas(id, Int(id), true);
        break;
    default:
        break;
    }
}

// Enter and Tab take the same path as leaving the field, and the caller gets that path's outcome.
FormOutcome HoldingStrategyForm::EnterOrTab(int id)
{
    return FocusLost(id);
}

void HoldingStrategyForm::OnFocusLost(int id)
{
    if (id == kTargetPct)
        RecalcPrices(2);
    else if (id == kStopPct)
        RecalcPrices(3);
}

void HoldingStrategyForm::Arrow(int arrow, int delta)
{
    if (!ArrowEnabled(arrow))
        return;
    const auto stepPrice = [&](int id) {
        // Brought into the order price range first, so the step starts from a valid price whatever
        // was typed.
        const std::int64_t v = std::clamp<std::int64_t>(Int(id), 0, kMaxOrderPrice);
        SetCommas(id, StepPrice(v, delta));
    };
    switch (arrow) {
    case 112:
        stepPrice(kTargetPrice);
        RecalcPrices(0);
        break;
    case 113:
        stepPrice(kStopPrice);
        RecalcPrices(1);
        break;
    case 120: {
        const int h = HoldType();
        if (ov::IsPercentHold(h)) {
            StepHoldPercent(kHold, delta);
            // An arrow step on the hold line goes into the packet at once, without waiting for Ok:
            // a percentage into HOLDV, a fixed price into HOLDPRCF.
            p_.SetTag(ov::tag::HOLDV, Text(kHold));
        } else if (ov::IsFixedPriceHold(h)) {
            stepPrice(kHold);
            p_.SetTagInt64(ov::tag::HOLDPRCF, Int(kHold));
        }
        break;
    }
    case 114:
        // The arrows stop at 1, although 0 can be typed and is accepted by RefuseNumbers.
        SetCommas(kWeight, std::clamp<std::int64_t>(Int(kWeight) + StepOf<std::int64_t>(delta, 1), 1, 100));
        UpdateFirstQty();
        break;
    case 115:
        // The count is cut to 998 before the step, so stepping up from 999 gives 999 again, the
        // largest count RefuseNumbers accepts. The sell interval below works the same way.
        SetCommas(kSellSplits, std::max<std::int64_t>(1, std::clamp<std::int64_t>(Int(kSellSplits), 0, 998) +
                                                             StepOf<std::int64_t>(delta, 1)));
        UpdatePerSplit();
        break;
    case 116:
        SetCommas(kSellSec, std::max<std::int64_t>(1, std::clamp<std::int64_t>(Int(kSellSec), 0, 998) +
                                                          StepOf<std::int64_t>(delta, 1)));
        break;
    default:
        break;
    }
}

void HoldingStrategyForm::SelectHoldEntry(int entry)
{
    // The caller's percentage counts only when the rule it came from holds by a percentage.
    const bool givenPercent = ov::IsPercentHold(p_.GetTagInt64(ov::tag::HOLDTP, 0)) && p_.Has(ov::tag::HOLDV);
    // For a fixed-price kind Ok stores a price in HOLDV, so a stored 9700 must not come back as a
    // percentage. The settings' value stands in then, and -3.00 without one.
    ShowHoldEntry(entry, kHold, 120,
                  givenPercent ? p_.GetTag(ov::tag::HOLDV)
                               : (ctx_.settings.Has(ov::tag::HOLDV) ? ctx_.settings.GetTag(ov::tag::HOLDV) : u"-3.00"));
}

// Stops at the first refusal and names its field. The hold value comes first because it is checked
// even when the other fields are not taken.
std::optional<FormOutcome> HoldingStrategyForm::RefuseNumbers(int holdType) const
{
    if (ov::IsPercentHold(holdType)) {
        // The range is the same on both sides of zero because Ok drops the sign: 3 and -3 both
        // become -3.00.
        if (const PercentValue v = ReadPercent(Text(kHold), u"보유선", kMinLossPercent, -kMinLossPercent);
            !v.refusal.empty())
            return FormOutcome{v.refusal, kHold, 0};
    } else if (ov::IsFixedPriceHold(holdType)) {
        if (const FieldValue v = ReadPrice(Text(kHold)); !v.refusal.empty())
            return FormOutcome{u"보유선: " + v.refusal, kHold, 0};
    }
    if (HoldLineActive() || p_.GetTagInt64(ov::tag::HOLDPRC, 0) >= 2)
        return std::nullopt;  // the other fields are shown, not taken
    for (const auto& [id, what] : {std::pair<int, const char16_t*>{kTargetPrice, u"목표가"}, {kStopPrice, u"손절가"}})
        if (const FieldValue v = ReadPrice(Text(id)); !v.refusal.empty())
            return FormOutcome{std::u16string(what) + u": " + v.refusal, id, 0};
    for (const auto& [id, what] : {std::pair<int, const char16_t*>{kTargetPct, u"목표가"}, {kStopPct, u"손절가"}}) {
        const PercentValue v = ReadPercent(Text(id), what, -100, kMaxTargetPercent);
        if (!v.refusal.empty())
            return FormOutcome{v.refusal, id, 0};
        if (std::u16string zero = ZeroLineRefusal(v.value, what); !zero.empty())
            return FormOutcome{std::move(zero), id, 0};
    }
    if (auto r = RefuseWhole(kWeight, u"1차 매도수량", 0, 100))
        return r;
    if (auto r = RefuseWhole(kSellSplits, u"분할매도 횟수", 0, 999))
        return r;
    return RefuseWhole(kSellSec, u"분할매도 간격", 0, 999);
}

FormOutcome HoldingStrategyForm::Ok()
{
    const int h = HoldType();
    const bool fixed = ov::IsFixedPriceHold(h);
    const bool percent = ov::IsPercentHold(h);
    // With HOLDPRC at 2 or more only the hold line is taken, and the target, stop and sell tags
    // stay as they came. HOLDPRC itself becomes 1 for a percentage and the price for a fixed hold.
    if (p_.GetTagInt64(ov::tag::HOLDPRC, 0) >= 2) {
        if (auto refused = RefuseNumbers(h))
            return *refused;
        p_.SetTagInt64(ov::tag::HOLDTP, h);
        // Without a current price this comparison is skipped; a hold equal to the current price
        // passes.
        if (fixed && ctx_.currentPrice && Int(kHold) > *ctx_.currentPrice)
            return {u"보유가가 현재가 보다 높습니다.", kHold, 0};
        if (percent) {
            p_.SetTag(ov::tag::HOLDV, ov::FormatFixed2(-std::fabs(Decimal(kHold)), false));
            p_.SetTagInt64(ov::tag::HOLDPRC, 1);
        } else if (fixed) {
            p_.SetTagInt64(ov::tag::HOLDV, Int(kHold));
            p_.SetTagInt64(ov::tag::HOLDPRC, Int(kHold));
        }
        return {{}, 0, 1};
    }
    p_.SetTag(ov::tag::TARGET, Text(kTargetPct));
    p_.SetTag(ov::tag::CUT, Text(kStopPct));
    p_.SetTagInt64(ov::tag::HOLDTP, h);
    p_.SetTag(ov::tag::HOLDTP_NM, holdEntry_ >= 0 ? kHoldTypeNames[static_cast<std::size_t>(holdEntry_)] : u"");
    // Must stay ahead of the number reads below, which rely on whole numbers within their ranges.
    if (auto refused = RefuseNumbers(h))
        return *refused;
    if (percent)
        p_.SetTag(ov::tag::HOLDV, ov::FormatFixed2(-std::fabs(Decimal(kHold)), false));
    if (fixed) {
        p_.SetTagInt64(ov::tag::HOLDV, Int(kHold));
        if (Int(kHold) > Int(kTargetPrice))
            return {u"보유가가 목표가보다 높습니다.", kHold, 0};
    }
    // While a hold line is active the target, stop and sell fields are shown but not editable:
    // checks of what the user cannot change would leave only cancel.
    const bool editable = !HoldLineActive();
    // The message points to the weight, since the first quantity is disabled and follows from it.
    if (editable && ov::StartsAfterTarget(h) && Int(kFirstQty) == 0)
        return {u"완매도 환경설정에서는 1차 목표 수량이 1주라도 설정되어야 합니다.", kWeight, 0};
    p_.SetTagInt64(ov::tag::TARGETBJ, Int(kWeight));
    p_.SetTagInt64(ov::tag::SCNT, Int(kSellSplits));
    p_.SetTagInt64(ov::tag::SSEC, Int(kSellSec));
    // At a current price of 10000 a stop of 10100 or a target of 9900 is refused, while 10000
    // passes for either. Delete and any later Proc value skip this.
    if (editable && ctx_.currentPrice && ov::ProcOf(p_) < ov::Proc::kDelete) {
        if (Int(kStopPrice) > *ctx_.currentPrice)
            return {u"손절가가 현재가보다 높습니다.", kStopPrice, 0};
        if (Int(kTargetPrice) < *ctx_.currentPrice)
            return {u"목표가가 현재가보다 낮습니다.", kTargetPrice, 0};
    }
    return {{}, 0, 1};
}

std::u16string HoldingStrategyForm::DeleteQuestion() const
{
    return p_.GetTag(ov::tag::HNAME) + u"의 전략을 삭제하시겠습니까?";
}

}  // namespace ovui
