/*
 * Runs a back-test of one laddered position tick by tick and keeps its money in account_.
 * ParseDayTicks turns a day's text into ticks; ReplayTicks jumps over those that change nothing
 * with SkipQuiet and hands the rest to OnEventTick, which buys, trails the hold line, sells slices
 * or settles. A step above 0 marks an open cycle, and a hold above 0 marks its selling phase. The
 * strategy has to be set before ResetForLoad, which takes the seed from it, and the stock before
 * StartCycle, which reads its market and names.
 */
#include "ui/training/TrainingRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "common/numbers/DayTime.h"
#include "common/numbers/DecimalParse.h"
#include "common/numbers/NumberText.h"
#include "common/numbers/TickSize.h"
#include "common/packet/PacketTags.h"
#include "common/ui/MarketColors.h"
#include "ui/training/TrainingStrategyForm.h"

namespace ovui::training {

namespace {

using ovui::charts::ChartLine;

constexpr ColorRef kBuyColour = Rgb(1, 159, 66);
constexpr ColorRef kFailColour = ToColorRef(ov::colors::kRiseRgb);
constexpr ColorRef kSliceColour = Rgb(245, 176, 0);
constexpr ColorRef kGreyColour = Rgb(128, 128, 128);
constexpr ColorRef kBreakColour = ToColorRef(ov::colors::kRiseTextRgb);
constexpr ColorRef kTargetColour = Rgb(206, 32, 183);
constexpr ColorRef kHoldColour = ToColorRef(ov::colors::kEvenRgb);
constexpr ColorRef kStopColour = ToColorRef(ov::colors::kFallTextRgb);
// Log time 15:30:00 for a cycle's first buy, because StartCycle is given a price but no time.
constexpr int kFirstBuyTime = 153000;

// Amounts with separators, no sign.
std::u16string N(std::int64_t v)
{
    return ov::FormatNumberWithCommas(v, true);
}

std::u16string D(std::int64_t v)
{
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    return std::u16string(buf, buf + n);
}

// Fees and taxes are each floored on their own: per mille of a non-negative amount.
std::int64_t PerMille(std::int64_t amount, int perMille)
{
    // Integer division floors: 12345 at 1 per mille is 12, and 999 at 1 per mille is 0.
    return amount > 0 ? amount * perMille / 1000 : 0;
}

}  // namespace

ChartLine LadderLine(char16_t type, std::int64_t price, int date)
{
    ChartLine l;
    l.type = type;
    l.x = u"D";
    l.price1 = price;
    l.date1 = date;
    return l;
}

TrainingStrategy TrainingStrategy::FromPacket(const ov::Packet& p)
{
    TrainingStrategy s;
    // The upper bound matches the size of targets, so a step up to the limit has an entry there.
    s.limit = static_cast<int>(std::clamp<std::int64_t>(p.GetTagInt64(ov::tag::LIMIT, 4), 1, kMaxBuys));
    // MULTI + 1 divides the deposit: a hand-edited negative value must not make it 0.
    s.multi = static_cast<int>(std::clamp<std::int64_t>(p.GetTagInt64(ov::tag::MULTI, 4), 0, 1000));
    for (int k = 1; k <= kMaxBuys; ++k) {
        char tag[24];  // room for any int
        std::snprintf(tag, sizeof tag, "TARGET%d", k);
        s.targets[k - 1] = ov::ParseDecimalDouble(p.GetTagView(tag));
    }
    // A count of 0 (a hand-edited setting) would divide by zero: at least one slice.
    const std::u16string_view scnt = p.GetTagView(ov::tag::SCNT, u"10");
    s.sliceCount = std::max(1.0, ov::ParseDecimalDouble(scnt));
    s.firstSliceCount = std::max<std::int64_t>(1, p.GetTagInt64(ov::tag::SCNT, 10));
    // Held to one day either way, so that lastSell + sliceSeconds stays well inside an int.
    s.sliceSeconds = static_cast<int>(std::clamp<std::int64_t>(p.GetTagInt64(ov::tag::SSEC, 0), -86400, 86400));
    s.cut = ov::ParseDecimalDouble(p.GetTagView(ov::tag::CUT));
    s.seed = p.GetTagInt64(ov::tag::SEED, 0);
    s.recursive = p.GetTagInt64(ov::tag::RECURSIVE, 0);
    return s;
}

double TrainingStrategy::Target(int step) const
{
    // Steps count from 1, the array from 0. A step outside 1..20 gives 0 percent, which puts the
    // target at the average.
    return step >= 1 && step <= kMaxBuys ? targets[step - 1] : 0.0;
}

namespace {

// The prices a day can have: the close and every trade lie within ±30 % of the day's base price,
// so no price is below close x 7/13 or above close x 13/7.
struct PriceBand {
    // Without a close the band is the whole range of valid prices.
    std::int64_t low = 1, high = ov::kPriceLimit - 1;
    explicit PriceBand(int close)
    {
        if (close > 0) {
            // The low end rounds down and the high end rounds up, so a price on the edge is not
            // lost: a close of 13000 gives 7000 to 24143. The 64-bit product keeps a large close
            // from overflowing.
            low = std::int64_t(close) * 7 / 13;
            high = (std::int64_t(close) * 13 + 6) / 7;
        }
    }
    bool Holds(std::int64_t price) const { return price >= low && price <= high; }
};

// One record's tick, none when a field the rules read is not wholly sane.
std::optional<DayTick> ReadDayTick(const std::array<std::u16string_view, 24>& f, const PriceBand& band)
{
    const auto time = ov::ParseWholeInt64(f[0], 0, 235959);
    const auto price = ov::ParseWholeInt64(f[4], 1, ov::kPriceLimit - 1);
    const auto ask = ov::ParseWholeInt64(f[21], 0, ov::kPriceLimit - 1);
    const auto bid = ov::ParseWholeInt64(f[22], 0, ov::kPriceLimit - 1);
    // The numeric range alone would let through a time such as 126199, hence the extra time check.
    // An ask or bid of 0 means no quote and is exempt from the band.
    if (!time || !ov::IsTimeOfDay(*time) || !price || !ask || !bid || !band.Holds(*price) ||
        (*ask != 0 && !band.Holds(*ask)) || (*bid != 0 && !band.Holds(*bid)))
        return std::nullopt;
    return DayTick{int(*time), int(*price), int(*ask), int(*bid)};
}

}  // namespace

DayTicks ParseDayTicks(std::u16string_view text, int dayClose)
{
    DayTicks out;
    const PriceBand band(dayClose);
    std::size_t pos = 0;
    // With <=, text ending in a line break gets one more pass over an empty line, which is
    // skipped; after the last line, pos is size + 2 and the loop ends.
    while (pos <= text.size()) {
        std::size_t end = text.find(u"\r\n", pos);
        if (end == std::u16string_view::npos)
            end = text.size();
        std::u16string_view line = text.substr(pos, end - pos);
        pos = end + 2;
        if (line.find_first_not_of(u" \t") == std::u16string_view::npos)
            continue;
        // front() needs a non-empty line, which the blank check above ensures.
        if (line.front() == u'^')
            line.remove_prefix(1);
        std::array<std::u16string_view, 24> f{};
        // Once the line is used up, the remaining fields stay empty. A line with fewer than 24
        // fields therefore has an empty f[23] and is skipped below without counting as damaged.
        // Anything after the 24th field is ignored.
        for (std::u16string_view& field : f) {
            const std::size_t cut = line.find(u'^');
            field = line.substr(0, cut);
            line = cut == std::u16string_view::npos ? std::u16string_view() : line.substr(cut + 1);
        }
        if (f[23] != u"00" && f[23] != u"03")
            continue;
        if (const auto tick = ReadDayTick(f, band))
            out.ticks.push_back(*tick);
        else
            ++out.damaged;
    }
    return out;
}

int HhmmssToSeconds(int hhmmss)
{
    // "%06d" of 0..999999 is its six digits: read them without formatting (every tick of the
    // holding rules asks); other values go through the text as the format gives it.
    if (hhmmss >= 0 && hhmmss <= 999999)
        return (hhmmss / 10000 * 60 + hhmmss / 100 % 100) * 60 + hhmmss % 100;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", hhmmss);
    auto two = [&](int at) {
        const char part[3] = {buf[at], buf[at + 1], 0};
        return std::atoi(part);
    };
    return (two(0) * 60 + two(2)) * 60 + two(4);
}

std::u16string LogDateText(int ymd)
{
    if (ymd <= 0)
        return u"-";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08d", ymd);
    const std::string t = std::string(buf, 4) + "." + std::string(buf + 4, 2) + "." + std::string(buf + 6, 2);
    return std::u16string(t.begin(), t.end());
}

std::u16string LogTimeText(int hms)
{
    // 0 stands for no time, so midnight also comes out as a dash.
    if (hms <= 0)
        return u"-";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", hms);
    const std::string t = std::string(buf, 2) + ":" + std::string(buf + 2, 2) + ":" + std::string(buf + 4, 2);
    return std::u16string(t.begin(), t.end());
}

int TrainingRules::RoundPrice(std::int64_t price) const
{
    // Clamped before narrowing to int: a ladder price that falls below zero goes in as 0.
    const int p = static_cast<int>(std::clamp<std::int64_t>(price, 0, 2'000'000'000));
    return ov::RoundToTick(p, stock_.market, stock_.etf);
}

void TrainingRules::ResetForLoad()
{
    // totalFee and totalTax are not cleared here; ZeroAccount does that. A step of 0 is what lets
    // StartCycle open a new cycle.
    account_.initialDeposit = account_.deposit = account_.cash = strategy_.seed;
    account_.bought = account_.sold = account_.held = account_.totalQty = account_.soldQty = 0;
    account_.step = 0;
}

void TrainingRules::SetLadderPrices()
{
    // Callers must have updated average and step first, since all three prices derive from them.
    TRAINACCT& a = account_;
    const std::int64_t avg = a.average;
    if (a.step < strategy_.limit) {
        // The next buy lies multi + 1 percent below the average, rounded half up: an average of
        // 10000 with multi 4 gives a fall of 500 and a trigger of 9500 before tick rounding.
        const std::int64_t fall = (static_cast<std::int64_t>(strategy_.multi + 1) * avg + 50) / 100;
        a.trigger = RoundPrice(avg - fall);
    } else {
        // After the last buy there is no further trigger and the stop takes over: an average of
        // 9000 with a cut of 3 gives 8730 before tick rounding. With no cut the stop is left as it
        // was.
        a.trigger = 0;
        if (strategy_.cut > 0)
            a.stop = RoundPrice(avg - static_cast<std::int64_t>(std::floor(avg * strategy_.cut / 100 + 0.5)));
    }
    a.target = RoundPrice(avg + static_cast<std::int64_t>(std::floor(strategy_.Target(a.step) * avg / 100 + 0.5)));
}

void TrainingRules::PublishLines(bool firstBuy, int firstPrice)
{
    const TRAINACCT& a = account_;
    // Four is the most that can be needed: the day, the buy or average, either the next buy or the
    // stop, and the target.
    std::array<ChartLine, 4> lines;
    std::size_t n = 0;
    lines[n++] = LadderLine(u'v', 0, stock_.st);
    lines[n++] = firstBuy ? LadderLine(u'b', firstPrice, 1) : LadderLine(u'b', a.average, 0);
    if (a.step < strategy_.limit)
        lines[n++] = LadderLine(u'b', a.trigger, a.step + 1);
    else if (a.stop > 0)
        lines[n++] = LadderLine(u'c', a.stop, 0);
    lines[n++] = LadderLine(u't', a.target, 0);
    sink_.ReplaceLadderLines(std::span<const ChartLine>(lines.data(), n));
}

bool TrainingRules::StartCycle(int price, bool nextDay)
{
    bool bought = false;
    TRAINACCT& a = account_;
    // A tick may carry an ask of 0, and the price is a divisor below, so this returns before
    // anything changes, the next-day request included.
    if (price <= 0) {
        sink_.AddLog(0, 0, u"매수가 확인 실패 다시 시도 해 주세요", kFailColour);
        return false;
    }
    if (a.step <= 0) {
        // (MULTI + 1)^(LIMIT - 1) passes 64 bits for the largest settings: a power past the
        // deposit leaves no unit amount (the buy still takes one share).
        const std::optional<std::int64_t> power = LadderPower(strategy_.limit, strategy_.multi);
        // With limit 4 and multi 4 the power is 125, so a deposit of 10000000 gives a unit of
        // 80000; at a price of 7000 that buys 11 shares for 77000, with a fee of 77.
        a.unitAmount = power ? a.deposit / *power : 0;
        a.average = price;
        a.firstQty = a.totalQty = a.held = std::max<std::int64_t>(1, a.unitAmount / price);
        a.bought = a.totalQty * price;
        a.cash -= a.bought + PerMille(a.bought, 1);
        a.sold = a.soldQty = 0;
        a.hold = a.peak = a.lastSell = 0;
        // Step and average must be in place before SetLadderPrices, which picks the target
        // percentage by step.
        a.step = 1;
        a.market = stock_.market;
        a.etf = stock_.etf;
        SetLadderPrices();
        sink_.AddLog(currentDate_, kFirstBuyTime,
                     stock_.hname + u"(" + stock_.shcode + u") " + D(a.step) + u"차 매수 : " + N(price) + u" , 수량 " +
                         N(a.totalQty) + u" 주 ",
                     kBuyColour);
        PublishLines(true, price);
        bought = true;
    }
    if (nextDay)
        sink_.ArmNextDay();
    return bought;
}

void TrainingRules::SellSlice(int price, std::int64_t unit, int now, int hms)
{
    TRAINACCT& a = account_;
    // totalQty stays as it is while held shrinks, so slice sizes derived from totalQty do not
    // shrink as the position is sold.
    a.soldQty += unit;
    a.sold += static_cast<std::int64_t>(price) * unit;
    a.held -= unit;
    a.lastSell = now;
    const std::int64_t amount = static_cast<std::int64_t>(price) * unit;
    // Fee and tax are taken together here as 4 per mille, a running figure only. Settle floors
    // them separately, so 999 costs 3 here but 2 + 0 there, and then overwrites cash with the
    // deposit.
    a.cash += amount - PerMille(amount, 4);
    Log(hms, u"분할매도 " + N(price) + u"원 " + N(unit) + u"주 ", kSliceColour);
}

void TrainingRules::Settle(SettlePath path, int hms)
{
    TRAINACCT& a = account_;
    // The final sale must already be in sold, since the result comes from the cycle's sums: bought
    // 77000 and sold 80000 give tax 240, fees 77 + 80 = 157 and a profit of 2603.
    const std::int64_t tax = PerMille(a.sold, 3);
    const std::int64_t fee = PerMille(a.bought, 1) + PerMille(a.sold, 1);
    const std::int64_t profit = a.sold - a.bought - fee - tax;
    a.deposit += profit;
    a.totalTax += tax;
    a.totalFee += fee;
    a.cash = a.deposit;
    const std::u16string figures = u"세금 : " + N(tax) + u", 수수료 : " + N(fee);
    const std::u16string signedProfit = ov::FormatNumberWithCommas(profit, false);
    switch (path) {
    case SettlePath::SoldOut:
        Log(hms, u"매도 완료 " + figures + u" 매매수익 : " + signedProfit, kFailColour);
        break;
    case SettlePath::StopLoss:
        Log(hms, u"손절 " + figures + u" 매매손실 : " + signedProfit, kStopColour);
        break;
    case SettlePath::Close:
        Log(0, u"종가청산 " + figures + u" 매매손익 : " + signedProfit, profit > 0 ? kBreakColour : kStopColour);
        break;
    }
    // Step 0 closes the cycle and hold 0 ends the selling phase. sold, soldQty and totalQty keep
    // their values until StartCycle sets them again.
    a.hold = a.lastSell = a.average = a.stop = a.peak = a.step = 0;
    a.bought = 0;
}

void TrainingRules::TrailHoldLine(const DayTick& tick)
{
    TRAINACCT& a = account_;
    const int c = tick.price;
    // Only a new high can move the line, and the line never moves down.
    if (c <= a.peak)
        return;
    a.peak = c;
    // One percent of the price, rounded half up: a new high of 10000 proposes a line at 9900.
    const std::int64_t x = static_cast<std::int64_t>(std::floor(c * 0.01 + 0.5));
    if (c - x > a.hold) {
        const int n = RoundPrice(c - x);
        // Tick rounding can bring the proposal back to the present line or below it, so it is
        // compared again.
        if (n > a.hold) {
            a.hold = n;
            Log(tick.time, u"보유가 설정 " + N(n), kHoldColour);
        }
    }
}

bool TrainingRules::FurtherBuy(int ask, int hms)
{
    TRAINACCT& a = account_;
    // Spends multi times what the cycle has spent so far, which makes the total grow about (multi
    // + 1)-fold with each buy and so fit the power that divided the deposit. With 77000 bought,
    // multi 4 and an ask of 6650 this is 308000 / 6650 = 46 shares. The caller guarantees an ask
    // above 0.
    std::int64_t qty = static_cast<std::int64_t>(strategy_.multi) * a.bought / ask;
    std::int64_t amount = qty * ask;
    if (amount > a.cash) {
        // Cash can stand below zero after a first buy of one share above the deposit: never a
        // negative quantity.
        qty = std::max<std::int64_t>(0, a.cash / ask);
        amount = qty * ask;
    }
    a.totalQty += qty;
    a.bought += amount;
    a.held += qty;
    a.cash -= amount + PerMille(amount, 1);
    if (a.totalQty > 0)
        a.average = static_cast<std::int32_t>(a.bought / a.totalQty);
    // A buy cut to 0 shares for lack of cash still counts as a step, so the ladder goes on to its
    // last step, where the stop is set.
    a.step += 1;
    SetLadderPrices();
    PublishLines(false, 0);
    Log(hms,
        D(a.step) + u"차 매수 : " + N(ask) + u" , 수량 " + N(qty) + u" 주 => 평단 : " + N(a.average) + u" 보유수량 : " +
            N(a.held) + u" 목표가 " + N(a.target),
        kBuyColour);
    return true;
}

TrainingRules::TickOutcome TrainingRules::OnEventTick(const DayTick& tick)
{
    TRAINACCT& a = account_;
    const bool recurse = strategy_.recursive != 0;
    if (a.hold > 0) {
        // The price a sale would get: the bid, or the current price when there is no bid.
        const int p = tick.bid != 0 ? tick.bid : tick.price;
        if (a.hold < p) {
            TrailHoldLine(tick);
            return TickOutcome::Next;
        }
        const int now = HhmmssToSeconds(tick.time);
        // The bid has come down to the line but the last trade has not broken it: sell in slices,
        // at least sliceSeconds apart. A slice at 34215 with 30 seconds allows the next from
        // 34245.
        if (a.hold <= tick.price) {
            if (now >= a.lastSell + strategy_.sliceSeconds) {
                // At least one share and at most what is held: 57 shares over a count of 10 go in
                // slices of 5, with 2 left for the last.
                std::int64_t unit = static_cast<std::int64_t>(std::floor(a.totalQty / strategy_.sliceCount));
                unit = std::min(std::max<std::int64_t>(unit, 1), a.held);
                // unit is 0 when the slice sold on reaching the target already took the last
                // share; the settlement below then closes the cycle.
                if (unit > 0)
                    SellSlice(p, unit, now, tick.time);
            }
        } else {
            // A bid two or more ticks under the last trade does not trigger the full sale: with a
            // tick size of 10, a price of 9980 and a bid of 9960 are skipped.
            const int t = a.etf > 0 ? 5 : ov::GetTickSize(tick.price, stock_.market);
            if (static_cast<std::int64_t>(tick.price) - tick.bid >= 2LL * t) {
                Log(tick.time,
                    u"매수호가 갭과 현재가 차이가 많아 SKIP 보유선 이탈 SKIP " + N(tick.price) + u", " + N(tick.bid),
                    kGreyColour);
            } else {
                // cash is not touched, because held drops to 0 and Settle sets it from the
                // deposit.
                const std::int64_t qty = a.held;
                a.soldQty += qty;
                a.sold += static_cast<std::int64_t>(p) * qty;
                a.lastSell = now;
                Log(tick.time,
                    u"보유선이탈 " + N(p) + u"원 " + N(qty) + u"주 (현재가 : " + N(tick.price) + u", 매수호가 : " +
                        N(tick.bid) + u")",
                    kBreakColour);
                a.held = 0;
            }
        }
        if (a.held == 0) {
            Settle(SettlePath::SoldOut, tick.time);
            // A nonzero recursive keeps the day's replay going, but only the value 1 buys again
            // below.
            return recurse ? TickOutcome::Next : TickOutcome::EndDay;
        }
        return TickOutcome::Next;
    }
    if (a.held <= 0) {
        if (strategy_.recursive == 1 && StartCycle(tick.ask, false))
            return TickOutcome::Rebought;
        return TickOutcome::Next;
    }
    // The order matters when one tick meets several conditions: stop first, then target, then next
    // buy. A stop of 0 cannot match, as the bid must be above 0.
    if (tick.bid > 0 && tick.bid <= a.stop) {
        a.soldQty += a.held;
        a.sold += static_cast<std::int64_t>(tick.bid) * a.held;
        a.held = 0;
        Settle(SettlePath::StopLoss, tick.time);
        return recurse ? TickOutcome::Next : TickOutcome::EndDay;
    }
    if (tick.price >= a.target) {
        // Reaching the target starts the selling phase with the target as its line. The first
        // slice goes out at once only if the bid has reached the line too.
        a.hold = a.target;
        a.lastSell = 0;
        Log(tick.time, D(a.step) + u"차 목표가 도달 :  " + N(a.target) + u" 보유선 설정 ", kTargetColour);
        if (tick.bid >= a.hold) {
            // The first slice sells at least one share as the later ones do, so that a position
            // smaller than the slice count is not logged as a slice of 0 shares.
            const std::int64_t unit =
                std::min(std::max<std::int64_t>(1, a.totalQty / strategy_.firstSliceCount), a.held);
            SellSlice(tick.bid, unit, HhmmssToSeconds(tick.time), tick.time);
        }
        return TickOutcome::Next;
    }
    if (tick.ask > 0 && tick.ask <= a.trigger && a.step < strategy_.limit)
        FurtherBuy(tick.ask, tick.time);
    return TickOutcome::Next;
}

bool TrainingRules::LiquidateAtClose(const ov::TICK* day, bool nextDay)
{
    TRAINACCT& a = account_;
    // Without a day or an open cycle nothing is sold, and the next day is not requested either.
    if (!day || a.step <= 0)
        return false;
    a.soldQty += a.held;
    a.sold += static_cast<std::int64_t>(day->close) * a.held;
    a.held = 0;
    Settle(SettlePath::Close, 0);
    if (nextDay)
        sink_.ArmNextDay();
    return true;
}

std::size_t TrainingRules::SkipQuiet(std::span<const DayTick> ticks, std::size_t from) const
{
    // These conditions must stay in step with Quiet and OnEventTick: a tick skipped here never
    // reaches the rules, so a new rule there needs its counterpart here.
    const TRAINACCT& a = account_;
    const std::size_t n = ticks.size();
    std::size_t i = from;
    if (a.hold > 0) {
        const int hold = a.hold, peak = a.peak;
        for (; i < n; ++i) {
            const DayTick& t = ticks[i];
            const int p = t.bid != 0 ? t.bid : t.price;
            // The single & evaluates both comparisons without a short-circuit, leaving one branch
            // per tick.
            if (!((hold < p) & (t.price <= peak)))
                break;
        }
    } else if (a.held <= 0) {
        if (strategy_.recursive != 1)
            i = n;
    } else {
        // 0 < x <= limit as one unsigned comparison: x - 1 < limit (a limit of 0 admits nothing). No
        // further buy after the last one: a trigger of 0.
        const unsigned stop = static_cast<unsigned>(std::max(a.stop, 0));
        const unsigned trigger = a.step < strategy_.limit ? static_cast<unsigned>(std::max(a.trigger, 0)) : 0u;
        const int target = a.target;
        for (; i < n; ++i) {
            const DayTick& t = ticks[i];
            // A bid of 0 wraps to the largest unsigned value and never matches, while a bid equal
            // to a stop of 9000 gives 8999 < 9000 and does.
            const bool stopped = static_cast<unsigned>(t.bid) - 1u < stop;
            const bool buy = static_cast<unsigned>(t.ask) - 1u < trigger;
            if (stopped | (t.price >= target) | buy)
                break;
        }
    }
    return i;
}

std::size_t TrainingRules::ReplayTicks(std::span<const DayTick> ticks, const std::function<void()>& pause,
                                       const std::function<bool()>& stop)
{
    std::size_t i = 0;
    while (i < ticks.size()) {
        // Runs again after each event, since the event may have changed the prices or the phase
        // that decide what is quiet.
        i = SkipQuiet(ticks, i);
        if (i == ticks.size() || (stop && stop()))
            break;
        // i moves on before the outcome is looked at, so a tick that ends the day is counted; one
        // refused by stop is not.
        const TickOutcome outcome = OnEventTick(ticks[i++]);
        if (outcome == TickOutcome::EndDay)
            break;
        if (outcome == TickOutcome::Rebought && pause)
            pause();
    }
    return i;
}

TrainingRules::NextDayOutcome TrainingRules::TakeNextDay(const ov::TICK& day, const ov::TICK* previous)
{
    const TRAINACCT& a = account_;
    if (a.step <= 0)
        return NextDayOutcome::NoCycle;
    // A move beyond 10 in either direction closes the cycle at the previous day's close instead of
    // replaying the day; exactly 10 does not.
    if (std::fabs(day.rate) > 10) {
        Log(0, u"락발생 전일종가로 청산 합니다.", kGreyColour);
        LiquidateAtClose(previous, false);
        return NextDayOutcome::Liquidated;
    }
    // The hold line is not looked at: a day wholly below it but above a trigger is skipped.
    if (day.high >= a.target || (a.trigger != 0 && day.low <= a.trigger) || (a.trigger == 0 && day.low <= a.stop))
        return NextDayOutcome::Replay;
    Log(0, u"가격범위에 전략 해당 없음.", kGreyColour);
    return NextDayOutcome::Skipped;
}

}  // namespace ovui::training
