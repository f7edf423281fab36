/*
 * Checks, edits and writes out the quantity and sell-side fields that the registration popups
 * share. Key releases and arrow clicks rewrite one field as text and, for the quantity and the
 * first sell percent, call Recompute so that the popup refreshes what depends on them.
 * RefuseNumbers has to pass before WriteSellSide runs, because the writer parses the same texts
 * again without checking them.
 */
#include "ui/popups/RegistrationForm.h"

#include <algorithm>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketTags.h"
#include "common/records/HoldKind.h"
#include "ui/trading/OrderLimits.h"

namespace ovui {

std::int32_t RegistrationForm::FirstSellQty() const
{
    // Read within their bounds, whatever was typed: OK refuses what lies beyond them.
    const std::int64_t share = std::clamp<std::int64_t>(Int(kFirstSell), 0, 100);
    const std::int64_t qty = std::clamp<std::int64_t>(Int(kQty), 0, kMaxOrderQty);
    // The product is divided once and the cast drops the fraction: 50 percent of 7 is 350 / 100 =
    // 3.5, which gives 3.
    return static_cast<std::int32_t>(static_cast<double>(share * qty) / 100.0);
}

std::optional<FormOutcome> RegistrationForm::RefuseNumbers(int holdType)
{
    // The checks stop at the first refusal, so their order decides which field gets the message
    // and the focus.
    if (const FieldValue q = ReadQuantity(Text(kQty)); !q.refusal.empty())
        return FormOutcome{q.refusal, kQty, 0};
    const struct {
        int id;
        const char16_t* what;
    } percents[] = {{kTarget, u"목표가"}, {kStop, u"손절가"}};
    for (const auto& f : percents)
        if (!ov::ReadDecimalNumber(Text(f.id)))
            return FormOutcome{std::u16string(f.what) + u": 숫자로만 입력하세요.", f.id, 0};
    // Runs before the range checks because it rewrites the texts: a stop typed as 3 becomes -3.00,
    // and ReadPercent then sees the negative value.
    SignRules(kTarget, kStop);
    if (const PercentValue t = ReadPercent(Text(kTarget), u"목표가", 0, kMaxTargetPercent); !t.refusal.empty())
        return FormOutcome{t.refusal, kTarget, 0};
    if (const PercentValue t = ReadPercent(Text(kStop), u"손절가", kMinLossPercent, 0); !t.refusal.empty())
        return FormOutcome{t.refusal, kStop, 0};
    // Parses the texts SignRules has just rounded to two decimals, so a typed 0.001 arrives here
    // as 0.00.
    for (const auto& f : percents)
        if (std::u16string zero = ZeroLineRefusal(Decimal(f.id), f.what); !zero.empty())
            return FormOutcome{std::move(zero), f.id, 0};
    // Hold types that take neither a percentage nor a price show "-" in this field, so its text is
    // not read for them.
    if (ov::IsPercentHold(holdType)) {
        if (const PercentValue h = ReadPercent(Text(kHold), u"보유선", kMinLossPercent, 0); !h.refusal.empty())
            return FormOutcome{h.refusal, kHold, 0};
    } else if (ov::IsFixedPriceHold(holdType)) {
        if (const FieldValue h = ReadPrice(Text(kHold)); !h.refusal.empty())
            return FormOutcome{u"보유선: " + h.refusal, kHold, 0};
    }
    if (auto r = RefuseWhole(kFirstSell, u"1차 매도수량", 0, 100))
        return r;
    if (auto r = RefuseWhole(kSellSplits, u"분할매도 횟수", 0, 999))
        return r;
    if (auto r = RefuseWhole(kSellSec, u"분할매도 간격", 0, 999))
        return r;
    return std::nullopt;
}

void RegistrationForm::OnKeyUp(int id)
{
    switch (id) {
    case kQty:
        SetCommas(kQty, Int(kQty));
        Recompute(0);
        break;
    case kFirstSell:
        SetCommas(id, std::clamp<std::int64_t>(Int(id), 0, 100));
        Recompute(2);
        break;
    case kSellSplits:
    case kSellSec:
        // Passing false lets a typed 0 stand, which matches the lower bound of 0 that
        // RefuseNumbers accepts for both fields.
        ClampCount(id, false);
        break;
    default:
        break;
    }
}

void RegistrationForm::Arrow(int arrow, int delta)
{
    switch (arrow) {
    case 132:
        StepCount(kQty, delta);
        Recompute(0);
        break;
    case 137:
        StepPercent(kTarget, delta, 0.5);
        break;
    case 138:
        StepPercent(kStop, delta, 0.5);
        break;
    case 139:
        // The clamp follows the step: 98 with the upper arrow becomes 103 and is held at 100.
        SetCommas(kFirstSell, std::clamp<std::int64_t>(Int(kFirstSell) + StepOf<std::int64_t>(delta, 5), 0, 100));
        Recompute(2);
        break;
    case 140:
        StepCount(kSellSplits, delta);
        break;
    case 141:
        StepCount(kSellSec, delta);
        break;
    default:
        break;
    }
}

std::optional<StrategyForm::NumberField> RegistrationForm::NumberFieldOf(int id) const
{
    switch (id) {
    case kQty:
        return NumberField{u"수량", NumberKind::kQuantity};
    case kTarget:
        return NumberField{u"목표가", NumberKind::kDecimal};
    case kStop:
        return NumberField{u"손절가", NumberKind::kDecimal};
    default:
        return SellSideField(id, kHold, kFirstSell, kSellSplits, kSellSec);
    }
}

void RegistrationForm::OnFocusLost(int id)
{
    if (id == kTarget || id == kStop)
        SignRules(kTarget, kStop);
}

void RegistrationForm::WriteSellSide(int holdType, bool fixedHold)
{
    p_.SetTagInt64(ov::tag::HOLDTP, holdType);
    // A fixed-price type with `fixedHold` false, like a type without a value, leaves the HOLDV
    // already in the packet untouched.
    if (ov::IsPercentHold(holdType))
        p_.SetTag(ov::tag::HOLDV, ov::FormatFixed2(Decimal(kHold), false));
    else if (fixedHold && ov::IsFixedPriceHold(holdType))
        p_.SetTagInt64(ov::tag::HOLDV, Int(kHold));
    // Formatted with the sign kept, since SignRules has already made the stop negative.
    p_.SetTag(ov::tag::CUT, ov::FormatFixed2(Decimal(kStop), false));
    p_.SetTag(ov::tag::TARGET, ov::FormatFixed2(Decimal(kTarget), false));
    p_.SetTagInt64(ov::tag::TARGETBJ, Int(kFirstSell));
    p_.SetTagInt64(ov::tag::SCNT, Int(kSellSplits));
    p_.SetTagInt64(ov::tag::SSEC, Int(kSellSec));
}

}  // namespace ovui
