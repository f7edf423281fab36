#include "ui/popups/AutoTradeForm.h"

#include <algorithm>
#include <cmath>

#include "common/numbers/NumberText.h"

namespace ovui {

std::int64_t AutoTradeForm::RangeLow(std::int64_t high) const
{
    const double range = Decimal(kRange);
    const auto low = static_cast<std::int32_t>(static_cast<double>(high) - static_cast<double>(high) * range / 100.0);
    return OnGrid(low);
}

bool AutoTradeForm::Load()
{
    std::int64_t price = p_.GetTagInt64("BPRC", 0);
    if (price == 0)
        price = p_.GetTagInt64("CPRC", 0);
    const std::int64_t amount = Amount();
    if (price == 0)
        price = ctx_.currentPrice.value_or(0);
    if (price == 0)
        return false;
    const std::int64_t qty = Has("QTY") ? p_.GetTagInt64("QTY", 0) : amount / price;
    SetCommas(kQty, qty);
    SetCommas(kHigh, price);
    SetCommas(kAmount, price * qty);

    std::int64_t low = 0;
    if (Has("APRC")) {
        low = p_.GetTagInt64("APRC", 0);
    } else {
        const double range = ov::ParseDouble(HasTag(ctx_.settings, "RNG") ? ctx_.settings.GetTag("RNG") : u"1");
        low = static_cast<std::int64_t>(static_cast<double>(price) - static_cast<double>(price) * range / 100.0);
    }
    SetCommas(kLow, OnGrid(low));

    SetText(kSplits, Pick("CNT", u"10"));
    SetText(kSplitSec, Pick("SEC", u"30"));
    if (const std::int64_t count = Int(kSplits); count > 0)
        SetCommas(kPerSplit, std::max<std::int64_t>(1, qty / count));
    else
        SetText(kPerSplit, {});
    p_.SetTagInt64("BPRC", price);

    SetText(kRange, Pick("RNG", u"1"));
    SetText(kTarget, Pick("TARGET", u"3.00"));
    SetText(kStop, Pick("CUT", u"-3.00"));
    SignRules(kTarget, kStop);

    holdEntries_ = kHoldTypeNames;
    const std::int64_t hold = ov::ParseInt64(Pick("HOLDTP", u"3"));
    holdEntry_ = hold >= 1 && hold <= 8 ? static_cast<int>(hold - 1) : -1;

    SetText(kFirstSell, Pick("TARGETBJ", u"50"));
    SetCommas(kFirstQty, static_cast<std::int32_t>(static_cast<double>(Int(kQty) * Int(kFirstSell)) / 100.0));
    SetText(kSellSplits, Pick("SCNT", u"10"));
    SetText(kSellSec, Pick("SSEC", u"30"));

    creditShown_ = p_.GetTagInt64("ET_SJKRATE", 0) != 100;
    const std::u16string sin = p_.GetTag("SINCODE_S");
    credit_ = !sin.empty() && sin != u"0" && sin != u"00";
    deleteShown_ = p_.GetTagInt64("SEQNO", 0) != 0;
    for (int id : {kAmount, kPerSplit, kFirstQty})
        Field(id).enabled = false;
    SelectHoldEntry(holdEntry_);
    return true;
}

void AutoTradeForm::Recompute(int kind)
{
    const std::int64_t q = Int(kQty);
    const std::int64_t top = std::max(Int(kHigh), Int(kLow));
    const auto firstSell = [&] { return static_cast<std::int32_t>(static_cast<double>(Int(kFirstSell) * q) / 100.0); };
    switch (kind) {
    case 0:
        SetCommas(kAmount, top * q);
        Recompute(1);
        SetCommas(kFirstQty, firstSell());
        break;
    case 1: {
        std::int64_t c = Int(kSplits);
        if (c == 0)
            c = 1;
        auto per = static_cast<std::int32_t>(static_cast<double>(q) / static_cast<double>(c));
        SetCommas(kPerSplit, per == 0 ? 1 : per);
        break;
    }
    case 2:
        SetCommas(kFirstQty, firstSell());
        break;
    case 4:
        SetCommas(kLow, RangeLow(Int(kHigh)));
        break;
    default:
        break;
    }
}

void AutoTradeForm::KeyUp(int id)
{
    switch (id) {
    case kQty:
        SetCommas(kQty, Int(kQty));
        Recompute(0);
        break;
    case kHigh:
    case kLow:
        SetCommas(id, Int(id));
        break;
    case kSplits:
        ClampCount(id, false);
        Recompute(1);
        break;
    case kSplitSec:
    case kSellSplits:
    case kSellSec:
        ClampCount(id, false);
        break;
    case kFirstSell:
        SetCommas(id, std::clamp<std::int64_t>(Int(id), 0, 100));
        Recompute(2);
        break;
    case kRange:
        if (Int(kRange) <= 0)
            SetText(kRange, u"0");
        Recompute(4);
        break;
    default:
        break;
    }
}

void AutoTradeForm::Arrow(int arrow, int delta)
{
    switch (arrow) {
    case 132:
        StepCount(kQty, delta);
        Recompute(0);
        break;
    case 135:
        StepCount(kSplits, delta);
        Recompute(1);
        break;
    case 136:
        StepCount(kSplitSec, delta);
        break;
    case 140:
        StepCount(kSellSplits, delta);
        break;
    case 141:
        StepCount(kSellSec, delta);
        break;
    case 139:
        SetCommas(kFirstSell, std::clamp<std::int64_t>(Int(kFirstSell) + StepOf<std::int64_t>(delta, 5), 0, 100));
        Recompute(2);
        break;
    case 137:
        StepPercent(kTarget, delta, 0.5);
        break;
    case 138:
        StepPercent(kStop, delta, 0.5);
        break;
    case 146:
        SetFixed2(kRange, std::clamp(Decimal(kRange) + StepOf(delta, 0.5), 0.0, 100.0), true);
        Recompute(4);
        break;
    case 133: {
        const std::int64_t high = Int(kHigh);
        const std::int64_t v = high + StepOf<std::int64_t>(delta, Tick(high));
        if (Int(kLow) > v)
            SetCommas(kLow, RangeLow(v));
        SetCommas(kHigh, v);
        p_.SetTagInt64("BPRC", v);
        SignRules(kTarget, kStop);
        break;
    }
    case 134: {
        const std::int64_t low = Int(kLow);
        const std::int64_t v = std::max<std::int64_t>(0, low + StepOf<std::int64_t>(delta, Tick(low)));
        if (v > Int(kHigh)) {
            const double range = Decimal(kRange);
            SetCommas(kHigh, OnGrid(static_cast<std::int32_t>(static_cast<double>(v) +
                                                              static_cast<double>(v) * range / 100.0)));
        }
        SetCommas(kLow, v);
        break;
    }
    case 144: {
        const int h = HoldType();
        if (h == 3 || h == 7) {
            StepHoldPercent(kHold, delta);
        } else if (h == 4 || h == 8) {
            const std::int64_t v = Int(kHold);
            SetCommas(kHold, std::max<std::int64_t>(0, v + StepOf<std::int64_t>(delta, Tick(v))));
        }
        break;
    }
    default:
        break;
    }
}

void AutoTradeForm::FocusLost(int id)
{
    if (id == kTarget || id == kStop)
        SignRules(kTarget, kStop);
}

void AutoTradeForm::SelectHoldEntry(int entry)
{
    holdEntry_ = entry;
    const int h = HoldType();
    FormField& hold = Field(kHold);
    if (h == 3 || h == 7) {
        hold.enabled = true;
        hold.text = Has("HOLDV") ? p_.GetTag("HOLDV")
                                 : (HasTag(ctx_.settings, "HOLDV") ? ctx_.settings.GetTag("HOLDV") : u"-3.00");
    } else if (h == 4 || h == 8) {
        hold.enabled = true;
        std::int64_t fixed = p_.GetTagInt64("HOLDV_PRC", 0);
        if (fixed == 0)
            fixed = OnGrid(p_.GetTagInt64("BPRC", 0));
        hold.text = ov::FormatNumberWithCommas(fixed, true);
    } else {
        hold.enabled = false;
        hold.text = u"-";
    }
    SetArrow(144, true, hold.enabled);
}

void AutoTradeForm::PickedQuantity(const ov::Packet& answer)
{
    ApplyPickedQuantity(answer, Int(kHigh));
    Recompute(0);
}

FormOutcome AutoTradeForm::Ok()
{
    const int h = HoldType();
    if (h >= 5 && h <= 8 && Int(kFirstQty) == 0)
        return {u"완매도 환경설정에서는 1차 목표 수량이 1주라도 설정되어야 합니다.", 0, 0};
    p_.SetTagInt64("QTY", Int(kQty));
    p_.SetTagInt64("BPRC", Int(kHigh));
    p_.SetTagInt64("APRC", Int(kLow));
    p_.SetTagInt64("CNT", Int(kSplits));
    p_.SetTagInt64("SEC", Int(kSplitSec));
    p_.SetTagInt64("HOLDTP", h);
    if (h == 3 || h == 7)
        p_.SetTag("HOLDV", ov::FormatFixed2(Decimal(kHold), false));
    else if (h == 4 || h == 8)
        p_.SetTagInt64("HOLDV", Int(kHold));
    p_.SetTag("CUT", ov::FormatFixed2(Decimal(kStop), false));
    p_.SetTag("TARGET", ov::FormatFixed2(Decimal(kTarget), false));
    p_.SetTagInt64("TARGETBJ", Int(kFirstSell));
    p_.SetTagInt64("SCNT", Int(kSellSplits));
    p_.SetTagInt64("SSEC", Int(kSellSec));
    p_.SetTag("SINCODE_S", credit_ ? u"01" : u"00");
    if (p_.GetTagInt64("QTY", 0) == 0)
        return {u"수량을 입력하세요", kQty, 0};
    return {{}, 0, 1};
}

std::u16string AutoTradeForm::DeleteQuestion() const
{
    return p_.GetTag("HNAME") + u"의 자동매수를 삭제하시겠습니까?";
}

}  // namespace ovui
