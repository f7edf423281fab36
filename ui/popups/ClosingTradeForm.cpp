#include "ui/popups/ClosingTradeForm.h"

#include <algorithm>
#include <chrono>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/records/HoldKind.h"
#include "ui/trading/OrderLimits.h"

namespace ovui {
namespace {

// The hold kinds the list offers, in its order: every kind but the fixed-price ones.
constexpr int kOffered[] = {ov::ToInt(ov::HoldKind::kStepped),
                            ov::ToInt(ov::HoldKind::kOnePercent),
                            ov::ToInt(ov::HoldKind::kPercent),
                            ov::ToInt(ov::HoldKind::kSteppedAfterTarget),
                            ov::ToInt(ov::HoldKind::kOnePercentAfterTarget),
                            ov::ToInt(ov::HoldKind::kPercentAfterTarget)};

}  // namespace

int ClosingTradeForm::EntryOfHoldType(std::int64_t holdType)
{
    // The fixed-price kinds are not offered here: their percent kinds stand for them.
    if (ov::IsFixedPriceHold(holdType))
        holdType -= ov::ToInt(ov::HoldKind::kFixedPrice) - ov::ToInt(ov::HoldKind::kPercent);
    for (int e = 0; e < static_cast<int>(std::size(kOffered)); ++e)
        if (kOffered[e] == holdType)
            return e;
    return 2;
}

int ClosingTradeForm::HoldTypeOfEntry(int entry)
{
    return entry >= 0 && entry < static_cast<int>(std::size(kOffered)) ? kOffered[entry]
                                                                       : ov::ToInt(ov::HoldKind::kPercent);
}

int ClosingTradeForm::HoldType() const
{
    return HoldTypeOfEntry(holdEntry_);
}

int ClosingTradeForm::ValidDate(std::u16string_view text)
{
    if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    const auto v = static_cast<int>(ov::ParseInt64(text));
    const std::chrono::year_month_day day{std::chrono::year(v / 10000), std::chrono::month(unsigned(v / 100 % 100)),
                                          std::chrono::day(unsigned(v % 100))};
    return day.ok() ? v : 0;
}

void ClosingTradeForm::Load()
{
    const std::int64_t upper = p_.GetTagInt64(ov::tag::UPLMTPRICE, 0);
    if (ov::ProcOf(p_) == ov::Proc::kAdd) {
        // Without the day's upper limit there is no price to divide by: 0 shares, which OK refuses.
        SetCommas(kQty, upper > 0 ? Amount() / upper : 0);
        deleteShown_ = false;
    } else {
        SetCommas(kQty, p_.GetTagInt64(ov::tag::QTY, 0));
    }
    SetCommas(kAmount, SaturatingProduct(Int(kQty), upper));

    // Both days default to the server's date: the engine buys on the server's days, and a default
    // end of the machine's own date (behind Korea's for hours in zones west of it) would end the
    // period before it starts.
    start_ = end_ = ctx_.serverDate;
    const std::int64_t st = p_.GetTagInt64(ov::tag::ST, ctx_.serverDate);
    if (st >= 0 && st <= 99999999) {
        char16_t digits[9];
        for (int i = 7, v = static_cast<int>(st); i >= 0; --i, v /= 10)
            digits[i] = static_cast<char16_t>(u'0' + v % 10);
        if (const int d = ValidDate(std::u16string_view(digits, 8)))
            start_ = d;
    }
    if (const int d = ValidDate(p_.GetTag(ov::tag::ED)))
        end_ = d;

    SetText(kTarget, Pick(ov::tag::TARGET, u"3.0"));
    SetText(kStop, Pick(ov::tag::CUT, u"-3.0"));
    holdEntries_ = {kHoldTypeNames[0], kHoldTypeNames[1], kHoldTypeNames[2],
                    kHoldTypeNames[4], kHoldTypeNames[5], kHoldTypeNames[6]};
    holdEntry_ = EntryOfHoldType(PickHoldKind(ov::HoldKind::kPercent));
    SignRules(kTarget, kStop);

    SetText(kFirstSell, Pick(ov::tag::TARGETBJ, u"50"));
    SetText(kSellSplits, Pick(ov::tag::SCNT, u"10"));
    SetText(kSellSec, Pick(ov::tag::SSEC, u"30"));
    Recompute(2);
    Field(kFirstQty).enabled = false;
    SelectHoldEntry(holdEntry_);
}

void ClosingTradeForm::Recompute(int kind)
{
    const std::int64_t q = Int(kQty);
    if (kind == 0)
        SetCommas(kAmount, SaturatingProduct(q, p_.GetTagInt64(ov::tag::UPLMTPRICE, 0)));
    if (kind == 0 || kind == 2)
        SetCommas(kFirstQty, FirstSellQty());
}

void ClosingTradeForm::Arrow(int arrow, int delta)
{
    if (arrow != 142) {
        RegistrationForm::Arrow(arrow, delta);
        return;
    }
    if (ov::IsPercentHold(HoldType()))
        StepHoldPercent(kHold, delta);
}

void ClosingTradeForm::SelectHoldEntry(int entry)
{
    // The kinds offered here never hold at a fixed price.
    ShowHoldEntry(entry, kHold, 142, Pick(ov::tag::HOLDV, u"-3.00"));
}

void ClosingTradeForm::PickedQuantity(const ov::Packet& answer)
{
    const std::int64_t price = p_.GetTagInt64(ov::tag::CPRC, 0);
    if (answer.GetTag(ov::tag::EA) != u"JU" && price <= 0)
        return;
    ApplyPickedQuantity(answer, price);
    Recompute(0);
}

FormOutcome ClosingTradeForm::Ok()
{
    if (auto refused = RefuseNumbers(HoldType()))
        return *refused;
    // A period that ends before it starts has no day to buy on: the engine would never buy.
    if (end_ < start_)
        return {u"매수기간의 종료일이 시작일보다 앞설 수 없습니다. 기간을 다시 선택해 주세요.", 0, 0};
    p_.SetTagInt64(ov::tag::QTY, Int(kQty));
    p_.SetTagInt64(ov::tag::ST, start_);
    p_.SetTagInt64(ov::tag::ED, end_);
    const int h = HoldType();
    if (ov::StartsAfterTarget(h) && Int(kFirstQty) == 0)
        return {u"완매도 환경설정에서는 1차 목표 수량이 1주라도 설정되어야 합니다.", 0, 0};
    WriteSellSide(h, false);
    if (p_.GetTagInt64(ov::tag::QTY, 0) == 0)
        return {u"수량을 입력해 주세요", kQty, 0};
    return {{}, 0, 1};
}

std::u16string ClosingTradeForm::DeleteQuestion() const
{
    return p_.GetTag(ov::tag::HNAME) + u"의 종가매수를 삭제하시겠습니까?";
}

}  // namespace ovui
