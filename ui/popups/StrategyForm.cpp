/*
 * Holds a strategy popup's fields as text and supplies the parsing, stepping and refusing from
 * which derived popups build their events. Key releases and focus losses pass through NotANumber
 * first, and the derived handler runs only if it refuses nothing. Helpers parse a field, change
 * the number and format it back, so the text is the only copy of a value. Stored values come from
 * the caller's packet, in Pick with the settings as fallback.
 */
#include "ui/popups/StrategyForm.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "common/numbers/NumberText.h"
#include "common/numbers/TickSize.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/records/HoldKind.h"
#include "ui/trading/OrderLimits.h"

namespace ovui {

// The order is fixed: moving or inserting a name shifts the code HoldType derives from the
// position.
const std::vector<std::u16string> kHoldTypeNames = {
    u"자동설정",     u"목표가보유선",     u"최고가대비",     u"고정보유선",
    u"(완)자동설정", u"(완)목표가보유선", u"(완)최고가대비", u"(완)고정보유선",
};

StrategyForm::StrategyForm(ov::Packet& packet, StrategyContext context) : p_(packet), ctx_(std::move(context)) {}

std::u16string StrategyForm::Text(int id) const
{
    // Uses find because Field would insert an entry for an unknown id; here such an id reads as
    // empty text.
    const auto it = fields_.find(id);
    return it == fields_.end() ? std::u16string() : it->second.text;
}

std::int64_t StrategyForm::Int(int id) const
{
    return ov::ParseInt64(Text(id));
}

double StrategyForm::Decimal(int id) const
{
    return ov::ParseDouble(Text(id));
}

std::u16string StrategyForm::Pick(std::string_view key, std::u16string_view def) const
{
    if (p_.Has(key))
        return p_.GetTag(key);
    if (ctx_.settings.Has(key))
        return ctx_.settings.GetTag(key);
    return std::u16string(def);
}

std::int64_t StrategyForm::PickHoldKind(ov::HoldKind def) const
{
    // The default is turned into text so that all three sources of Pick go through the same parse.
    return ov::ParseInt64(Pick(ov::tag::HOLDTP, ov::FormatNumberWithCommas(ov::ToInt(def), true)));
}

void StrategyForm::SetCommas(int id, std::int64_t value, bool noSign)
{
    SetText(id, ov::FormatNumberWithCommas(value, noSign));
}

void StrategyForm::SetFixed2(int id, double value, bool absolute)
{
    SetText(id, ov::FormatFixed2(value, absolute));
}

int StrategyForm::Market() const
{
    return static_cast<int>(p_.GetTagInt64(ov::tag::MARKET, 0));
}

int StrategyForm::Etf() const
{
    return static_cast<int>(p_.GetTagInt64(ov::tag::ETFGUBUN, 0));
}

std::int64_t StrategyForm::StepPrice(std::int64_t price, int delta) const
{
    // The clamp comes before the narrowing, so a typed 5,000,000,000 becomes 2,147,483,647 and
    // does not wrap.
    const int at = static_cast<int>(std::clamp<std::int64_t>(price, 0, INT32_MAX));
    return delta <= 0 ? ov::NextPriceUp(at, Market(), Etf()) : ov::NextPriceDown(at, Market(), Etf());
}

void StrategyForm::ShowHoldEntry(int entry, int field, int arrow, const std::u16string& percent)
{
    // Must be set before HoldType is called, since the base version computes the type from it.
    holdEntry_ = entry;
    const int h = HoldType();
    FormField& hold = Field(field);
    hold.enabled = ov::IsPercentHold(h) || ov::IsFixedPriceHold(h);
    if (ov::IsPercentHold(h)) {
        hold.text = percent;
    } else if (ov::IsFixedPriceHold(h)) {
        std::int64_t fixed = p_.GetTagInt64(ov::tag::HOLDV_PRC, 0);
        // A stored price of 0 counts the same as an absent one.
        if (fixed == 0)
            fixed = OnGrid(p_.GetTagInt64(ov::tag::BPRC, 0));
        hold.text = ov::FormatNumberWithCommas(fixed, true);
    } else {
        hold.text = u"-";
    }
    // The arrow is hidden, not disabled: its enabled flag stays true and its shown flag follows
    // the hold field.
    SetArrow(arrow, true, hold.enabled);
}

std::int64_t StrategyForm::OnGrid(std::int64_t price) const
{
    return ov::RoundToTick(static_cast<int>(std::clamp<std::int64_t>(price, 0, INT32_MAX)), Market(), Etf());
}

void StrategyForm::ClampCount(int id, bool zeroToOne)
{
    // A negative count goes to 1, not to 0: 1200 becomes 999, -4 becomes 1, and 0 stays 0 unless
    // `zeroToOne` is set.
    std::int64_t v = Int(id);
    if (v > 999)
        v = 999;
    else if (v < 0 || (zeroToOne && v == 0))
        v = 1;
    SetCommas(id, v);
}

void StrategyForm::StepCount(int id, int delta)
{
    // Held within what any count or quantity may be, so no typed number wraps.
    std::int64_t v =
        std::min(std::clamp<std::int64_t>(Int(id), 0, kMaxOrderQty) + StepOf<std::int64_t>(delta, 1), kMaxOrderQty);
    // Stepping down from 1 gives 0, which is raised back to 1, so the arrows never produce the 0
    // that ClampCount may keep.
    if (v <= 0)
        v = 1;
    SetCommas(id, v);
}

void StrategyForm::StepPercent(int id, int delta, double step)
{
    // A delta of 0 or less adds the step: 3.00 with a step of 0.5 becomes 3.50. No limit is
    // applied here.
    SetFixed2(id, Decimal(id) + StepOf(delta, step));
}

void StrategyForm::StepHoldPercent(int id, int delta)
{
    double v = Decimal(id) + StepOf(delta, 0.1);
    // Stepping up from -0.10 reaches 0 and is put back to -0.10, so the hold line stays below
    // zero.
    if (v >= 0)
        v = -0.1;
    SetFixed2(id, v);
}

void StrategyForm::SignRules(int target, int stop)
{
    if (ov::ReadDecimalNumber(Text(target)))
        SetFixed2(target, Decimal(target), true);
    // Taking the absolute value first makes 3 and -3 both end as -3.00, so repeating the rule
    // changes nothing.
    if (ov::ReadDecimalNumber(Text(stop)))
        SetFixed2(stop, -std::fabs(Decimal(stop)));
}

std::optional<FormOutcome> StrategyForm::NotANumber(int id) const
{
    const std::optional<NumberField> f = NumberFieldOf(id);
    const auto it = fields_.find(id);
    // A disabled field passes, so the "-" shown for a hold type without a value is not refused.
    if (!f || it == fields_.end() || !it->second.enabled)
        return std::nullopt;
    const std::u16string& text = it->second.text;
    if (text.find_first_not_of(u" \t") == std::u16string::npos)
        return std::nullopt;
    // Quantities, prices and plain counts all have to be whole numbers; only the decimal kind
    // accepts a fraction.
    const bool number = f->kind == NumberKind::kDecimal ? ov::ReadDecimalNumber(text).has_value()
                                                        : ov::ReadWholeNumber(text).has_value();
    if (number)
        return std::nullopt;
    // The text is already known to be bad; ReadQuantity and ReadPrice are called here only for the
    // wording of their refusals.
    switch (f->kind) {
    case NumberKind::kQuantity:
        return FormOutcome{ReadQuantity(text).refusal, id, 0};
    case NumberKind::kPrice:
        return FormOutcome{std::u16string(f->what) + u": " + ReadPrice(text).refusal, id, 0};
    default:
        return FormOutcome{std::u16string(f->what) + u": 숫자로만 입력하세요.", id, 0};
    }
}

std::optional<StrategyForm::NumberField> StrategyForm::SellSideField(int id, int hold, int firstSell, int splits,
                                                                     int seconds) const
{
    if (id == hold) {
        // The kind is worked out on each call because the user may have chosen another hold type
        // since. Types without a value also get the decimal kind, but ShowHoldEntry disables their
        // field, so NotANumber passes it unread.
        const int h = HoldType();
        return NumberField{u"보유선", ov::IsFixedPriceHold(h) ? NumberKind::kPrice : NumberKind::kDecimal};
    }
    if (id == firstSell)
        return NumberField{u"1차 매도수량", NumberKind::kWhole};
    if (id == splits)
        return NumberField{u"분할매도 횟수", NumberKind::kWhole};
    if (id == seconds)
        return NumberField{u"분할매도 간격", NumberKind::kWhole};
    return std::nullopt;
}

void StrategyForm::KeyUp(int id)
{
    if (!NotANumber(id))
        OnKeyUp(id);
}

FormOutcome StrategyForm::FocusLost(int id)
{
    // A refusal returns before the popup's own rule, so the text to be corrected is not rewritten.
    if (auto refused = NotANumber(id))
        return *refused;
    OnFocusLost(id);
    // The empty outcome has no message and a result of 0, so the popup stays open.
    return {};
}

std::int64_t StrategyForm::Amount() const
{
    if (ctx_.settings.GetTagInt64(ov::tag::WP, 0) == 1) {
        // A missing BJ counts as 10 percent: with assets of 10,000,000 the amount is 1,000,000.
        // The cast drops any fraction.
        const double bj = static_cast<double>(ctx_.settings.GetTagInt64(ov::tag::BJ, 10));
        return static_cast<std::int64_t>(static_cast<double>(ctx_.estimatedAssets) * (bj / 100.0));
    }
    return ctx_.settings.GetTagInt64(ov::tag::WON, 100000);
}

void StrategyForm::ApplyPickedQuantity(const ov::Packet& answer, std::int64_t price)
{
    const std::u16string unit = answer.GetTag(ov::tag::EA);
    // JU answers already hold the quantity, so the text goes in unchanged and the price is not
    // needed.
    if (unit == u"JU") {
        SetText(101, answer.GetTag(ov::tag::VV));
        return;
    }
    std::int64_t amount = answer.GetTagInt64(ov::tag::VV, 0);
    // BJ answers hold a percentage of the estimated assets; for any other unit VV is used as the
    // amount itself.
    if (unit == u"BJ")
        amount = static_cast<std::int64_t>(static_cast<double>(ctx_.estimatedAssets) *
                                           static_cast<double>(answer.GetTagInt64(ov::tag::VV, 0)) / 100.0);
    // Integer division gives whole shares: 1,000,000 at 30,000 is 33. A price of 0 or less leaves
    // the edit as it was and avoids dividing by zero.
    if (price > 0)
        SetCommas(101, std::min<std::int64_t>(amount / price, INT32_MAX), true);
}

void StrategyForm::SetArrow(int arrow, bool enabled, bool shown)
{
    arrows_[arrow] = {enabled, shown};
}

bool StrategyForm::ArrowEnabled(int arrow) const
{
    const auto it = arrows_.find(arrow);
    // An arrow that was never set counts as enabled, and ArrowShown treats it as shown, so popups
    // need to record only the exceptions.
    return it == arrows_.end() || it->second.first;
}

bool StrategyForm::ArrowShown(int arrow) const
{
    const auto it = arrows_.find(arrow);
    return it == arrows_.end() || it->second.second;
}

std::optional<FormOutcome> StrategyForm::RefuseWhole(int id, std::u16string_view what, std::int64_t lowest,
                                                     std::int64_t highest) const
{
    const auto v = ov::ReadWholeNumber(Text(id));
    if (!v)
        return FormOutcome{std::u16string(what) + u": 숫자로만 입력하세요.", id, 0};
    // Both ends are allowed, so with bounds 0 and 100 only values such as -1 or 101 are refused.
    if (*v < lowest || *v > highest)
        return FormOutcome{std::u16string(what) + u": " + ov::FormatNumberWithCommas(lowest, false) + u" ~ " +
                               ov::FormatNumberWithCommas(highest, false) + u" 사이로 입력하세요.",
                           id, 0};
    return std::nullopt;
}

FormOutcome StrategyForm::ConfirmDelete()
{
    // No field is read or checked here, so a popup with unfinished numbers can still delete.
    ov::SetProc(p_, ov::Proc::kDelete);
    return {{}, 0, 1};
}

}  // namespace ovui
