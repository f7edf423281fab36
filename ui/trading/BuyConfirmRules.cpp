/*
 * Works out what the buy confirmation shows and decides whether what the user typed may go back
 * into the order. FillValues turns the order's tags, with the settings behind them, into the texts
 * of the fields; HoldFieldFor does the same for the hold value when its row changes. AcceptConfirm
 * takes the edited texts, checks them and writes them as numbers into the same order, ending with
 * CheckLines, which the direct buy without a confirmation uses too.
 */
#include "ui/trading/BuyConfirmRules.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "common/numbers/NumberText.h"
#include "common/numbers/TickSize.h"
#include "common/packet/PacketTags.h"
#include "common/records/HoldKind.h"
#include "ui/trading/BuyOrder.h"
#include "ui/trading/OrderLimits.h"

namespace ovui {
namespace {

std::u16string Fallback(const ov::Packet& order, const ov::Packet& settings, const char* key, const char16_t* def)
{
    // A marker text that no real value is expected to equal tells a missing tag from an empty one:
    // an empty tag in the order wins over the settings and the default.
    constexpr char16_t kAbsent[] = u"\x1";
    std::u16string v = order.GetTag(key, kAbsent);
    if (v == kAbsent)
        v = settings.GetTag(key, kAbsent);
    return v == kAbsent ? std::u16string(def) : v;
}

std::int64_t Clamp(std::int64_t v, std::int64_t lo, std::int64_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

}  // namespace

int ConfirmTick(const ov::Packet& order, std::int64_t price)
{
    if (order.GetTagInt64(ov::tag::ETFGUBUN, 0) >= 1)
        return 5;
    // The tick function takes an int, so the price is brought into that range before the cast
    // rather than wrapped by it.
    return ov::GetTickSize(static_cast<int>(Clamp(price, INT32_MIN, INT32_MAX)),
                           static_cast<int>(order.GetTagInt64(ov::tag::MARKET, 0)));
}

std::int64_t ConfirmBase(const ov::Packet& order)
{
    const std::int64_t prc = order.GetTagInt64(ov::tag::PRC, 0);
    return prc != 0 ? prc : order.GetTagInt64(ov::tag::HOPRC, 0);
}

std::int64_t PriceAtPercent(const ov::Packet& order, double pct)
{
    // A percentage past what OK accepts is drawn at its bound: the price must stay a number.
    const double b = static_cast<double>(Clamp(ConfirmBase(order), 0, kMaxOrderPrice));
    // NaN passes through std::clamp unchanged, and casting it to an integer is undefined, so
    // anything not finite becomes 0 first. The lower bound of -100 keeps the price from going
    // negative.
    const double p = std::isfinite(pct) ? std::clamp(pct, -100.0, kMaxTargetPercent) : 0.0;
    auto d = static_cast<std::int64_t>(b + b * p / 100.0);
    // The tick is that of the price reached, not of the base, since the two can lie in different
    // price bands.
    const int tick = ConfirmTick(order, d);
    // An ETF bought at 10,105 with 3 % gives 10,408.15, cut to 10,408. The tick is 5 and the
    // remainder 3, so the tick above is nearer and the price becomes 10,410.
    if (const std::int64_t r = d % tick; r != 0)
        d = (tick - r < r) ? d - r + tick : d - r;
    return d;
}

std::u16string PercentOf(const ov::Packet& order, std::int64_t price)
{
    const std::int64_t b = ConfirmBase(order);
    if (b <= 0)
        return {};
    return ov::FormatFixed2(static_cast<double>(price - b) * 100.0 / static_cast<double>(b), false);
}

std::u16string FirstTargetQty(std::int64_t qty, std::int64_t share)
{
    // Rounds down: 15 shares at 50 % give 7. The product saturates, so a huge quantity cannot
    // overflow before the division.
    return ov::FormatNumberWithCommas(SaturatingProduct(qty, Clamp(share, 0, 100)) / 100, false);
}

std::u16string QtyPerSplit(std::int64_t qty, std::int64_t count)
{
    // At least one share a split: 5 shares in 10 splits give 1, not 0. A count of 0 is taken as 1
    // to avoid dividing by zero.
    return ov::FormatNumberWithCommas(std::max<std::int64_t>(1, qty / (count == 0 ? 1 : count)), false);
}

std::u16string SplitSellNote(std::int64_t qty, std::int64_t count)
{
    if (qty <= 0 || qty >= count)
        return {};
    return u"1주씩 " + ov::FormatNumberWithCommas(qty, false) + u"회 매도";
}

ConfirmValues FillValues(const ov::Packet& order, const ov::Packet& settings)
{
    ConfirmValues v;
    const std::int64_t target =
        PriceAtPercent(order, ov::ParseDouble(Fallback(order, settings, ov::tag::TARGET, u"3.0")));
    v.targetPrice = ov::FormatNumberWithCommas(target, false);
    // The percentage is measured again from the rounded price, so the two fields agree: the ETF
    // target of 10,410 on 10,105 shows 3.02, not the 3.0 asked for.
    v.targetPct = PercentOf(order, target);
    const std::int64_t holdType = ov::ParseInt64(Fallback(order, settings, ov::tag::HOLDTP, u"3"));
    // Hold types count from 1 and rows from 0. A type outside 1 to 8 is moved to the nearer end,
    // so the row always exists.
    v.holdRow = static_cast<int>(Clamp(holdType, 1, 8)) - 1;
    const std::int64_t stop = PriceAtPercent(order, ov::ParseDouble(Fallback(order, settings, ov::tag::CUT, u"-3.0")));
    v.stopPrice = ov::FormatNumberWithCommas(stop, false);
    v.stopPct = PercentOf(order, stop);
    v.targetShare = Fallback(order, settings, ov::tag::TARGETBJ, u"50");
    v.splitCount = Fallback(order, settings, ov::tag::SCNT, u"10");
    v.splitSeconds = Fallback(order, settings, ov::tag::SSEC, u"30");
    const std::int64_t qty = order.GetTagInt64(ov::tag::QTY, 0);
    v.firstQty = FirstTargetQty(qty, ov::ParseInt64(v.targetShare));
    v.perSplit = QtyPerSplit(qty, ov::ParseInt64(v.splitCount));
    v.held = order.GetTagInt64(ov::tag::ISJAN, 0) == 1;
    return v;
}

HoldField HoldFieldFor(const ov::Packet& order, const ov::Packet& settings, int holdRow)
{
    const int type = holdRow + 1;
    if (ov::IsPercentHold(type))
        return {true, Fallback(order, settings, ov::tag::HOLDV, u"-3.00")};
    if (ov::IsFixedPriceHold(type)) {
        std::int64_t v = order.GetTagInt64(ov::tag::HOLDV_PRC, 0);
        // Without a hold price of its own the order offers HOPRC as the starting value.
        if (v == 0)
            v = order.GetTagInt64(ov::tag::HOPRC, 0);
        return {true, ov::FormatNumberWithCommas(v, false)};
    }
    return {};
}

// No tag is written until each typed field that applies has passed its own check, so a field
// refused for its form or range leaves the order as it was.
ConfirmCheck AcceptConfirm(ov::Packet& order, const ConfirmInputs& in)
{
    ConfirmCheck c;
    if (order.GetTagInt64(ov::tag::ISJAN, 0) == 1) {
        c.accepted = true;
        return c;
    }
    if (ov::StartsAfterTarget(in.holdRow + 1) && ov::ParseInt64(in.firstQty) == 0) {
        c.message = u"완매도 환경설정에서는 1차 목표 수량이 1주라도 설정되어야 합니다.";
        return c;
    }
    // Only numbers within what the market allows go back into the order.
    const int holdType = in.holdRow + 1;
    const struct {
        const std::u16string& text;
        const char16_t* what;
        double lowest, highest;
        ConfirmCheck::Focus focus;
    } percents[] = {
        {in.targetPct, u"목표가", -kMaxTargetPercent, kMaxTargetPercent, ConfirmCheck::Focus::TargetPct},
        {in.stopPct, u"손절가", kMinLossPercent, -kMinLossPercent, ConfirmCheck::Focus::StopPct},
    };
    // These bounds concern size only and let either sign through; CheckLines judges afterwards on
    // which side of the buy price a line lies.
    for (const auto& p : percents) {
        if (const PercentValue v = ReadPercent(p.text, p.what, p.lowest, p.highest); !v.refusal.empty()) {
            c.message = v.refusal;
            c.focus = p.focus;
            return c;
        }
    }
    if (ov::IsPercentHold(holdType)) {
        if (const PercentValue v = ReadPercent(in.holdValue, u"보유선", kMinLossPercent, -kMinLossPercent);
            !v.refusal.empty()) {
            c.message = v.refusal;
            return c;
        }
    } else if (ov::IsFixedPriceHold(holdType)) {
        if (const FieldValue v = ReadPrice(in.holdValue); !v.refusal.empty()) {
            c.message = u"보유선: " + v.refusal;
            return c;
        }
    }
    // The first entry spells out the tuple type so that the others can be plain braces. The texts
    // are held by reference to the caller's inputs.
    for (const auto& [text, what, highest] :
         {std::tuple<const std::u16string&, const char16_t*, std::int64_t>{in.targetShare, u"1차 매도수량", 100},
          {in.splitCount, u"분할매도 횟수", 999},
          {in.splitSeconds, u"분할매도 간격", 999}}) {
        const auto v = ov::ReadWholeNumber(text);
        if (!v || *v < 0 || *v > highest) {
            c.message = std::u16string(what) + u": 0 ~ " + ov::FormatNumberWithCommas(highest, false) +
                        u" 사이의 숫자로 입력하세요.";
            return c;
        }
    }
    // The values go back as numbers in the packet's form, never as typed text.
    const double target = ov::ParseDouble(in.targetPct);
    const double stop = ov::ParseDouble(in.stopPct);
    order.SetTag(ov::tag::TARGET, ov::FormatFixed2(target, false));
    order.SetTag(ov::tag::CUT, ov::FormatFixed2(stop, false));
    const int type = in.holdRow + 1;
    order.SetTagInt64(ov::tag::HOLDTP, type);
    if (ov::IsPercentHold(type)) {
        const double v = ov::ParseDouble(in.holdValue);
        // A hold percentage typed without its minus is taken as a loss: 3 is stored as -3.00.
        order.SetTag(ov::tag::HOLDV, ov::FormatFixed2(v > 0 ? -v : v, false));
    } else if (ov::IsFixedPriceHold(type)) {
        order.SetTagInt64(ov::tag::HOLDV_PRC, ov::ParseInt64(in.holdValue));
    }
    order.SetTagInt64(ov::tag::TARGETBJ, ov::ParseInt64(in.targetShare));
    order.SetTagInt64(ov::tag::SCNT, ov::ParseInt64(in.splitCount));
    order.SetTagInt64(ov::tag::SSEC, ov::ParseInt64(in.splitSeconds));
    return CheckLines(target, stop);
}

ConfirmCheck CheckLines(double targetPct, double stopPct)
{
    ConfirmCheck c;
    // Rounding comes first, so the verdict fits the two decimals shown: 0.098 counts as 0.10 and
    // passes, 0.09 is refused. The stop mirrors this, with -0.10 as the nearest line accepted.
    if (Round2(targetPct) < 0.1) {
        c.message = u"목표선은 0% 초과이어야 합니다.";
        c.focus = ConfirmCheck::Focus::TargetPct;
        return c;
    }
    if (Round2(stopPct) > -0.1) {
        c.message = u"손절선은 0% 미만이어야 합니다.";
        c.focus = ConfirmCheck::Focus::StopPct;
        return c;
    }
    c.accepted = true;
    return c;
}

}  // namespace ovui
