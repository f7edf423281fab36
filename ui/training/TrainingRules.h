#pragma once
// The training's back-test of one multiple-buy ladder on one stock: the account, the first buy of
// a cycle, the rules every replayed tick goes through, the rules of a new day and the settlement
// with fees and tax. Pure: no window, no clock, no thread. What the rules produce (log rows, the
// ladder's chart lines, the wish for the next day) goes to a sink the owner supplies. A tick that
// changes nothing allocates nothing.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/charts/TICK.h"
#include "common/packet/Packet.h"
#include "ui/charts/ChartLines.h"

namespace ovui::training {

// A colour as the log rows store it: red in the low byte, then green, then blue.
using ColorRef = std::uint32_t;
constexpr ColorRef Rgb(int r, int g, int b)
{
    return ColorRef(r) | (ColorRef(g) << 8) | (ColorRef(b) << 16);
}

// A colour written 0xRRGGBB (the market's colours) as a log row stores it.
constexpr ColorRef ToColorRef(std::uint32_t rgb)
{
    return Rgb(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// The account of the training, shared with the zones that show it (copied as a whole).
struct TRAINACCT {
    std::int32_t market = 0;
    std::int32_t etf = 0;
    std::int32_t step = 0;  // buys in the open cycle; 0: none open
    std::int32_t average = 0;
    std::int32_t hold = 0;      // hold line; 0: none
    std::int32_t lastSell = 0;  // seconds of the day of the last slice
    std::int32_t target = 0;
    std::int32_t stop = 0;     // 0: no stop
    std::int32_t trigger = 0;  // next buy at or below; 0 after the last buy
    std::int32_t peak = 0;
    std::int64_t initialDeposit = 0;
    std::int64_t cash = 0;
    std::int64_t deposit = 0;  // changes only by settlements
    std::int64_t bought = 0;
    std::int64_t totalQty = 0;
    std::int64_t sold = 0;
    std::int64_t soldQty = 0;
    std::int64_t held = 0;
    std::int64_t firstQty = 0;
    std::int64_t unitAmount = 0;
    std::int64_t totalFee = 0;
    std::int64_t totalTax = 0;
};

inline constexpr int kMaxBuys = 20;

// The strategy's values, read from the strategy packet whenever it changes.
struct TrainingStrategy {
    int limit = 4;                           // LIMIT, 1..20
    int multi = 4;                           // MULTI, at least 0
    std::array<double, kMaxBuys> targets{};  // TARGET1..TARGET20, percent
    double sliceCount = 10;                  // SCNT as a decimal (later slices); at least 1
    std::int64_t firstSliceCount = 10;       // SCNT as an integer (the first slice); at least 1
    int sliceSeconds = 0;                    // SSEC
    double cut = 0;                          // CUT, percent; 0 or less: no stop
    std::int64_t seed = 0;                   // SEED
    std::int64_t recursive = 0;              // RECURSIVE

    static TrainingStrategy FromPacket(const ov::Packet& strategy);
    double Target(int step) const;
};

// What the rules need of the trained stock (the day-list reply).
struct TrainingStock {
    int market = 0;
    int etf = 0;
    std::u16string shcode;
    std::u16string hname;
    int st = 0;  // YYYYMMDD, the first training day
};

// One replayed record of a day: time HHMMSS, current price, best ask, best bid. Only the records
// the rules evaluate (types "00" and "03") are kept.
struct DayTick {
    int time = 0;
    int price = 0;
    int ask = 0;
    int bid = 0;
};

// The records of one day's decoded tick text: lines at "\r\n", blank lines skipped, fields at '^'
// (one leading '^' skipped). A record of type "00" or "03" becomes a tick only when it is wholly
// sane: its time a time of the day, its price a price above 0 and its ask and bid 0 or a price,
// each wholly a number below the exchange's limit; with the day's close given (above 0), every
// price within the band the exchange's daily limit of ±30 % leaves around it. Any other record of
// those types is damaged: left out and counted, never traded on.
struct DayTicks {
    std::vector<DayTick> ticks;
    std::size_t damaged = 0;
};
DayTicks ParseDayTicks(std::u16string_view text, int dayClose = 0);

// (hours x 60 + minutes) x 60 + seconds of "%06d" of the value's characters 0-1, 2-3 and 4-5.
int HhmmssToSeconds(int hhmmss);
// "YYYY.MM.DD" of the day, "-" when it is 0 or less; "HH:MM:SS" of the time, likewise.
std::u16string LogDateText(int ymd);
std::u16string LogTimeText(int hms);

// A line of the ladder on the candle zone: its kind ('v' the day under test, 'b' a buy, 't' the
// target, 'c' the stop), the price, and in DATE1 the date ('v') or the buy step ('b'), period "D".
ovui::charts::ChartLine LadderLine(char16_t type, std::int64_t price, int date);

class TrainingSink {
public:
    virtual ~TrainingSink() = default;
    // A log row: the day (0: "-"), the time (0: "-"), the text and its colour.
    virtual void AddLog(int ymd, int hms, std::u16string text, ColorRef colour) = 0;
    // The candle zone's lines become these.
    virtual void ReplaceLadderLines(std::span<const ovui::charts::ChartLine> lines) = 0;
    // The next day is to be taken once the current work is done.
    virtual void ArmNextDay() = 0;
};

class TrainingRules {
public:
    enum class TickOutcome {
        Next,      // go on with the next tick
        Rebought,  // a new cycle began at this tick's ask: the replay pauses briefly
        EndDay,    // a settlement ended the day's replay
    };
    enum class NextDayOutcome {
        NoCycle,     // nothing open: nothing to do
        Liquidated,  // a price-limit day: sold at the previous close
        Skipped,     // the day's range touches no price of the strategy
        Replay,      // the day's ticks are to be replayed
    };

    explicit TrainingRules(TrainingSink& sink) : sink_(sink) {}

    void SetStrategy(const TrainingStrategy& strategy) { strategy_ = strategy; }
    const TrainingStrategy& Strategy() const { return strategy_; }
    void SetStock(const TrainingStock& stock) { stock_ = stock; }
    const TrainingStock& Stock() const { return stock_; }
    // The day the log rows carry (the current day of the series).
    void SetCurrentDate(int ymd) { currentDate_ = ymd; }

    const TRAINACCT& Account() const { return account_; }
    // The whole account zeroed (the window's layout).
    void ZeroAccount() { account_ = {}; }
    // A new day list: the deposits from the seed, the cycle's figures cleared.
    void ResetForLoad();

    // The first buy of a cycle at `price`; with nextDay the next day is wished for afterwards
    // (also when a cycle was already open). False when nothing was bought.
    bool StartCycle(int price, bool nextDay);
    // Most ticks change nothing; they are told apart here without a call, the others go through
    // the whole rules out of line.
    TickOutcome OnTick(const DayTick& tick) { return Quiet(tick) ? TickOutcome::Next : OnEventTick(tick); }
    void TrailHoldLine(const DayTick& tick);
    // Sells everything at the close of `day` (null: no such day). With nextDay (the current day's
    // close) the next day is wished for after the sale.
    bool LiquidateAtClose(const ov::TICK* day, bool nextDay);
    // The rules of a new day, `day` now the current one and `previous` the day before it.
    NextDayOutcome TakeNextDay(const ov::TICK& day, const ov::TICK* previous);
    // A day's ticks in order until a settlement ends the day; `pause` (may be empty) runs after a
    // new cycle began at a tick, and `stop` (may be empty) is asked before each tick that would
    // change the account: true ends the replay there. The number of ticks evaluated.
    std::size_t ReplayTicks(std::span<const DayTick> ticks, const std::function<void()>& pause = {},
                            const std::function<bool()>& stop = {});

    // R(x): the price on its tick (tick 5 for ETFs), an exact half rounding down.
    int RoundPrice(std::int64_t price) const;

private:
    enum class SettlePath { SoldOut, StopLoss, Close };
    // True when the rules would leave the account as it is: holding above the hold line below the
    // peak; nothing held and no re-buy; buying with no stop, target or next buy reached.
    bool Quiet(const DayTick& t) const
    {
        const TRAINACCT& a = account_;
        if (a.hold > 0)
            return a.hold < (t.bid != 0 ? t.bid : t.price) && t.price <= a.peak;
        if (a.held <= 0)
            return strategy_.recursive != 1;
        return !(t.bid > 0 && t.bid <= a.stop) && t.price < a.target &&
               !(t.ask > 0 && t.ask <= a.trigger && a.step < strategy_.limit);
    }
    TickOutcome OnEventTick(const DayTick& tick);
    // The first tick from `from` on that is not quiet (ticks.size() when none): the state's
    // prices held in registers, one branch a tick.
    std::size_t SkipQuiet(std::span<const DayTick> ticks, std::size_t from) const;
    void SetLadderPrices();
    void Settle(SettlePath path, int hms);
    void SellSlice(int price, std::int64_t unit, int now, int hms);
    bool FurtherBuy(int ask, int hms);
    void PublishLines(bool firstBuy, int firstPrice);
    void Log(int hms, std::u16string text, ColorRef colour)
    {
        sink_.AddLog(currentDate_, hms, std::move(text), colour);
    }

    TrainingSink& sink_;
    TrainingStrategy strategy_;
    TrainingStock stock_;
    TRAINACCT account_;
    int currentDate_ = 0;
};

}  // namespace ovui::training
