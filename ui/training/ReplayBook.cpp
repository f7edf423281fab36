/*
 * Holds the order book of a replayed stock and works out the texts and colours it is drawn with.
 * Changes to the state go through Change, which edits it and gathers dirty flags under mutex_,
 * then calls the listener after unlocking. The listener is called only when the flags go from
 * clean to dirty, so a reader must call TakeDirty to be told again, and then Snapshot for a copy
 * to draw from. The free functions at the end use only their arguments.
 */
#include "ui/training/ReplayBook.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "common/numbers/DecimalParse.h"
#include "common/numbers/NumberText.h"
#include "common/numbers/TickSize.h"
#include "common/packet/PacketTags.h"
#include "common/records/RecordLine.h"
#include "common/ui/MarketColors.h"

namespace ovui::training {

namespace {

constexpr QRgb kDark = qRgb(50, 50, 50);
constexpr QRgb kWhite = qRgb(255, 255, 255);

// One bit a row: bids from bit 0, asks from bit kReplayLevels. With 3 levels a side this would be
// 63, six bits set. Both sides together must stay below 64 bits for the shift to be defined.
constexpr std::uint64_t kAllRows = (std::uint64_t{1} << (2 * kReplayLevels)) - 1;

std::u16string Digits06(int value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", value);
    return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

// "%06d" shown as HH:MM:SS.
std::u16string ClockText(int hhmmss)
{
    const std::u16string d = Digits06(hhmmss);
    // 90512 is padded to 090512 and shown as 09:05:12. A value that does not fit six characters is
    // returned uncut.
    if (d.size() != 6)
        return d;
    return d.substr(0, 2) + u":" + d.substr(2, 2) + u":" + d.substr(4, 2);
}

// A bid keeps its quantity in qty and an ask in qty2, so only the side's own field is compared.
bool SameRow(const ov::HOGA& a, const ov::HOGA& b, bool ask)
{
    return a.price == b.price && (ask ? a.qty2 == b.qty2 : a.qty == b.qty) && a.qtyChange == b.qtyChange;
}

}  // namespace

void ReplayBook::SetChangeListener(std::function<void()> listener)
{
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

// Merges the flags and returns true only for the step from clean to dirty, which limits the
// listener to one call per TakeDirty. The caller holds mutex_.
bool ReplayBook::Mark(const ReplayBookDirty& d)
{
    const bool was = dirty_.Any();
    dirty_.rows |= d.rows;
    dirty_.totals |= d.totals;
    dirty_.panel |= d.panel;
    dirty_.trades |= d.trades;
    dirty_.memo |= d.memo;
    return !was && dirty_.Any();
}

// Runs the edit under the lock but calls a copy of the listener after releasing it, so the
// listener may itself call TakeDirty or Snapshot. A listener replaced at that moment can still get
// one last call.
template <class F>
void ReplayBook::Change(F&& change)
{
    std::function<void()> listener;
    {
        std::lock_guard lock(mutex_);
        if (Mark(change(state_)))
            listener = listener_;
    }
    if (listener)
        listener();
}

// Reads state_.info, so the caller holds mutex_. An ETFGUBUN above 0 means a flat tick of 5 at
// every price.
int ReplayBook::TickAt(int price) const
{
    if (state_.info.GetTagInt64(ov::tag::ETFGUBUN, 0) > 0)
        return 5;
    return ov::GetTickSize(price, static_cast<int>(state_.info.GetTagInt64(ov::tag::MARKET, 0)));
}

// Rebuilds both sides from one tick inside a single Change, so a reader never sees a half-filled
// book. The old rows are kept as prevBids and prevAsks, against which changes in quantity and the
// rows to redraw are measured.
void ReplayBook::ApplyTick(const PLAYTICK& tick)
{
    Change([&](ReplayBookState& s) {
        s.timeText = Digits06(tick.time);
        s.prevBids = s.bids;
        s.prevAsks = s.asks;
        // Rows this tick does not reach stay at price 0, which marks an empty level. The copies
        // above must be taken before this.
        for (ov::HOGA& r : s.bids)
            r.price = r.qty = r.qtyChange = 0;
        for (ov::HOGA& r : s.asks)
            r.price = r.qty2 = r.qtyChange = 0;
        const int oldScale = s.scale;
        // The scale is the largest counted quantity of either side, and never less than 1, even
        // for an empty book.
        s.scale = 1;
        std::int64_t askSum = 0, bidSum = 0;
        // In 64 bits: a tick at the end of the int range must not wrap its side's bound.
        const std::int64_t askBound =
            tick.bestAsk != 0 ? tick.bestAsk : std::int64_t(tick.bestBid) + TickAt(tick.bestBid);
        // A side without a best price is bounded one tick from the other side's best: a best ask
        // of 10,010 with a tick of 10 gives a bid bound of 10,000.
        const std::int64_t bidBound =
            tick.bestBid != 0 ? tick.bestBid : std::int64_t(tick.bestAsk) - TickAt(tick.bestAsk);

        int asks = 0, bids = 0;
        // Each side's entries come best first; one stands on a side when its price is on that
        // side of the bound and it has a quantity there.
        auto place = [&](ov::HOGA& row, const ov::HOGA& prev, std::u16string_view stamp, int price, int qty, bool ask,
                         std::int64_t& sum) {
            row.price = price;
            (ask ? row.qty2 : row.qty) = qty;
            row.time.assign(stamp);
            // Longer stamps belong to another day's resting orders: shown, not counted.
            if (stamp.size() < 10) {
                // Compared with the earlier row at the same position, so a change shows only if
                // that row kept its price: 50 becoming 80 at 10,000 gives 30. When the levels
                // shift by a row, the change stays 0.
                if (prev.price == price)
                    row.qtyChange = qty - (ask ? prev.qty2 : prev.qty);
                sum += qty;
                s.scale = std::max(s.scale, qty);
            }
        };
        std::u16string_view rest = tick.levels;
        while (!rest.empty()) {
            // For the last entry find returns npos: substr then takes all that is left, and rest
            // becomes empty and ends the loop.
            const std::size_t comma = rest.find(u',');
            std::u16string_view entry = rest.substr(0, comma);
            rest = comma == std::u16string_view::npos ? std::u16string_view{} : rest.substr(comma + 1);
            // Pieces 0 to 3 of an entry are its stamp, price, ask quantity and bid quantity.
            const auto f = [pieces = ov::RecordLine::Split(entry, false)](std::size_t i) {
                return ov::RecordLine::Piece(pieces, i);
            };
            const int price = ov::ParseDecimalInt32(f(1));
            const int askQty = ov::ParseDecimalInt32(f(2));
            const int bidQty = ov::ParseDecimalInt32(f(3));
            // Entries beyond kReplayLevels are dropped and so are missing from the sums too. The
            // two tests are independent: an entry that meets both bounds and has both quantities
            // stands on both sides.
            if (price > 0 && price >= askBound && askQty > 0 && asks < kReplayLevels) {
                place(s.asks[asks], s.prevAsks[asks], f(0), price, askQty, true, askSum);
                ++asks;
            }
            if (price > 0 && price <= bidBound && bidQty > 0 && bids < kReplayLevels) {
                place(s.bids[bids], s.prevBids[bids], f(0), price, bidQty, false, bidSum);
                ++bids;
            }
        }

        ReplayBookDirty d;
        // A new scale changes the proportion of every quantity to it, so rows whose own values
        // stayed the same are marked as well.
        if (s.scale != oldScale) {
            d.rows = kAllRows;
        } else {
            for (int k = 0; k < kReplayLevels; ++k) {
                if (!SameRow(s.bids[k], s.prevBids[k], false))
                    d.rows |= std::uint64_t{1} << k;
                if (!SameRow(s.asks[k], s.prevAsks[k], true))
                    d.rows |= std::uint64_t{1} << (kReplayLevels + k);
            }
        }
        // The tick's totals are used as a pair when its bid total is not 0. Otherwise the sums of
        // the rows placed above stand in, without the long-stamped ones.
        if (tick.totalBid != 0) {
            s.quote.btot = tick.totalBid;
            s.quote.stot = tick.totalAsk;
        } else {
            s.quote.btot = bidSum;
            s.quote.stot = askSum;
        }
        d.totals = true;
        return d;
    });
}

void ReplayBook::ApplySnapshot(const ov::CPKT& snapshot)
{
    Change([&](ReplayBookState& s) {
        ov::CPKT& q = s.quote;
        // Saved before CopyValues overwrites the quote: the totals to be put back, the high and
        // low to see whether they moved.
        const std::int64_t btot = q.btot, stot = q.stot;
        const int high = q.high, low = q.low;
        q.CopyValues(snapshot);
        // The totals are the book's own, not the snapshot's.
        q.btot = btot;
        q.stot = stot;
        s.trades.push_front(MakeTradeRow(snapshot));
        // Newest first; each call adds one row, so dropping one is enough to keep the limit.
        if (s.trades.size() > kReplayTradeRows)
            s.trades.pop_back();
        ReplayBookDirty d;
        d.panel = d.trades = true;
        // Levels at the day's high or low are drawn on their own cells.
        if (q.high != high || q.low != low)
            d.rows = kAllRows;
        return d;
    });
}

// Marks all rows because the price colours depend on the base price. The packet also supplies the
// tick size for later calls of ApplyTick, while rows already placed are not rebuilt.
void ReplayBook::SetInfo(const ov::Packet& info)
{
    Change([&](ReplayBookState& s) {
        s.info = info;
        s.basePrice = BasePriceOf(info);
        return ReplayBookDirty{.rows = kAllRows, .panel = true};
    });
}

void ReplayBook::SetCode(std::u16string code)
{
    Change([&](ReplayBookState& s) {
        s.code = std::move(code);
        return ReplayBookDirty{.panel = true};
    });
}

void ReplayBook::SetMemo(std::u16string memo)
{
    Change([&](ReplayBookState& s) {
        s.memo = std::move(memo);
        return ReplayBookDirty{.memo = true};
    });
}

// Keeps the info packet, the base price, the code and the memo, which have setters of their own.
void ReplayBook::Reset()
{
    Change([](ReplayBookState& s) {
        // Nothing of another stock, day or time stays: not a level (nor the change measured
        // against it), not the day's open, high and low, not a trade.
        for (auto* side : {&s.bids, &s.asks, &s.prevBids, &s.prevAsks})
            side->fill(ov::HOGA());
        s.scale = 1;
        s.quote = ov::CPKT();
        s.timeText.clear();
        s.trades.clear();
        return ReplayBookDirty{.rows = kAllRows, .totals = true, .panel = true, .trades = true};
    });
}

void ReplayBook::ClearTrades()
{
    Change([](ReplayBookState& s) {
        s.trades.clear();
        return ReplayBookDirty{.trades = true};
    });
}

std::shared_ptr<const ReplayBookState> ReplayBook::Snapshot() const
{
    std::lock_guard lock(mutex_);
    return std::make_shared<const ReplayBookState>(state_);
}

// Take the flags before the snapshot. A change between the two calls is then in the snapshot and
// flagged again; in the other order its flags would be cleared although the copy lacks it.
ReplayBookDirty ReplayBook::TakeDirty()
{
    std::lock_guard lock(mutex_);
    return std::exchange(dirty_, ReplayBookDirty{});
}

// Gives 0 for a missing, negative or too large price. Callers read 0 as no base price, as LevelTip
// does.
int BasePriceOf(const ov::Packet& info)
{
    const std::int64_t kprc = info.GetTagInt64(ov::tag::KPRC, 0);
    return kprc > 0 && kprc < ov::kPriceLimit ? static_cast<int>(kprc) : 0;
}

ReplayLevelColours ColoursForLevel(bool ask, int level, int price, const ov::CPKT& quote, int basePrice)
{
    const bool near = level <= 10;
    ReplayLevelColours c;
    if (ask) {
        c.column = near ? qRgb(238, 249, 255) : qRgb(243, 247, 250);
        c.cell = near ? qRgb(215, 235, 246) : qRgb(224, 232, 235);
        c.bar = qRgb(204, 216, 232);
    } else {
        c.column = near ? qRgb(255, 236, 230) : qRgb(248, 240, 237);
        c.cell = near ? qRgb(253, 216, 207) : qRgb(239, 224, 221);
        c.bar = qRgb(235, 213, 215);
    }
    // The high is tested first, so it wins when high and low are equal. The test for 0 keeps empty
    // levels from matching a quote that has no high or low yet.
    if (price != 0 && price == quote.high) {
        c.cell = ov::colors::ToQRgb(ov::colors::kRiseRgb);
        c.price = kWhite;
    } else if (price != 0 && price == quote.low) {
        c.cell = ov::colors::ToQRgb(ov::colors::kFallRgb);
        c.price = kWhite;
    } else if (price > basePrice) {
        c.price = qRgb(207, 0, 0);
    } else if (price < basePrice) {
        c.price = qRgb(0, 0, 184);
    } else {
        c.price = kDark;
    }
    return c;
}

QRgb ChangeColour(int change)
{
    return ov::colors::ToQRgb(
        ov::colors::SignRgb(ov::colors::MoveOf(change), {ov::colors::kRiseRgb, 0x808080, ov::colors::kFallRgb}));
}

// Shows the change without its sign, or the row's time when nothing changed. The widening to 64
// bits matters for the lowest int, whose absolute value does not fit an int.
std::u16string LevelSideText(const ov::HOGA& row, int level)
{
    if (row.qtyChange != 0)
        return ov::FormatNumberWithCommas(std::abs(static_cast<std::int64_t>(row.qtyChange)), true);
    // Works on a copy, so that the level number can be set without touching the caller's row.
    ov::HOGA shown = row;
    shown.row = level;
    return shown.FormatTime(u"");
}

ReplayTradeRow MakeTradeRow(const ov::CPKT& snapshot)
{
    ReplayTradeRow r;
    r.time = ClockText(snapshot.time);
    r.price = ov::FormatNumberWithCommas(snapshot.price, false);
    r.quantity = ov::FormatNumberWithCommas(snapshot.tradeVolume, false);
    const QRgb red = qRgb(244, 35, 6), blue = qRgb(18, 73, 192);
    r.priceColour = (snapshot.sign == 1 || snapshot.sign == 2)   ? red
                    : (snapshot.sign == 4 || snapshot.sign == 5) ? blue
                                                                 : kDark;
    // Any side other than "+", an empty one included, is shown in blue.
    r.quantityColour = snapshot.tradeSide == "+" ? red : blue;
    return r;
}

std::u16string LevelTip(const ReplayBookState& state, int designY)
{
    // Needed before the division, which rounds towards zero: -5 / 18 is 0 and would pick the top
    // row.
    if (designY < 0)
        return {};
    const int row = designY / 18;
    const ov::HOGA* level = nullptr;
    // Asks are drawn upside down: the top row is the last ask and the row just above the middle is
    // asks[0]. The bids follow from bids[0] downwards.
    if (row < kReplayLevels)
        level = &state.asks[kReplayLevels - 1 - row];
    else if (row < 2 * kReplayLevels)
        level = &state.bids[row - kReplayLevels];
    // Without a base price there is no distance to show (and nothing to divide by).
    if (level == nullptr || level->price == 0 || state.basePrice <= 0)
        return {};
    // A price of 10,300 on a base of 10,000 gives 3.0. The factor 100.0 makes the whole
    // calculation floating-point, so the fraction is kept.
    const double rate = (level->price - state.basePrice) * 100.0 / state.basePrice;
    return ov::FormatFixed2(rate, false) + u"％";
}

}  // namespace ovui::training
