/*
 * Keeps a chart's bars in step with loaded replies and with quotes. A load replaces the bars and
 * averages, applies the view and, for a market reply, folds in the quote that came with it;
 * afterwards OnQuote stores each quote and ApplyQuote folds the stored one into the newest bars.
 * All of this state shares the series' lock, which has to be recursive because methods holding it
 * call others that take it again. Window messages and log lines go out after the lock is released,
 * using values copied under it.
 */
#include "ui/charts/ChartModel.h"

#include <algorithm>
#include <mutex>

#include "common/link/WindowMessages.h"
#include "common/packet/PacketTags.h"
#include "platform/clock/Clock.h"
#include "platform/window/TypedMessage.h"
#include "ui/charts/ChartRequest.h"

namespace ovui::charts {
namespace {

using Lock = std::scoped_lock<const ov::CChartSeries>;

// Monday-based week number of a date (1970-01-01 was a Thursday).
std::int64_t WeekOf(int yyyymmdd)
{
    const std::int64_t days = MakeTime(yyyymmdd, 0) / 86400;
    // Adding 3 puts Mondays on multiples of 7: Thursday 1970-01-01 is day 0 and falls in week 0,
    // Monday 1970-01-05 is day 4 and starts week 1. The double remainder stays non-negative for
    // earlier dates, so the division rounds down there too.
    return (days + 3 - ((days + 3) % 7 + 7) % 7) / 7;
}

bool LaterPeriod(int newestDate, int tradingDate, std::string_view period)
{
    // Months compare as YYYYMM: 202412 is before 202501. Weeks compare by number, so 20241230 and
    // 20250102 count as the same week across the year's end.
    if (period == "M")
        return newestDate / 100 < tradingDate / 100;
    return WeekOf(newestDate) < WeekOf(tradingDate);
}

// The day's percentages of a bar against its previous close; 0 without one.
void SetPercentages(ov::TICK& bar)
{
    bar.highPct = bar.lowPct = 0.0;
    // A previous close of 10000 with a high of 10500 and a low of 9800 gives 5.0 and -2.0.
    if (bar.prevClose > 0) {
        bar.highPct = (bar.high - bar.prevClose) * 100.0 / bar.prevClose;
        bar.lowPct = (bar.low - bar.prevClose) * 100.0 / bar.prevClose;
    }
}

// The moving averages of the `newest` newest bars only, by CalcMovingAverages' rule (a bar gets
// its n-bar average once n older bars exist): a quote changes the newest bar and what it adds
// are new newest bars, so a tick costs the same however long the series is.
void RefreshNewestAverages(ov::CChartSeries& s, int newest)
{
    static constexpr int kPeriods[5] = {5, 10, 20, 60, 120};
    const int count = s.GetTickCount();
    for (int i = 0; i < std::min(newest, count); ++i) {
        ov::TICK& b = *s.GetTickAt(i);
        double* averages[5] = {&b.ma5, &b.ma10, &b.ma20, &b.ma60, &b.ma120};
        std::int64_t sum = 0;
        // The periods ascend, so the sum carries over: the 10-bar average adds five closes to the
        // 5-bar sum. A bar costs at most 120 reads.
        int summed = 0;
        for (int k = 0; k < 5; ++k) {
            const int n = kPeriods[k];
            *averages[k] = 0.0;
            // Six bars are needed for the newest bar's 5-bar average. The test also keeps the
            // reads below within the series.
            if (count - i <= n)
                continue;
            for (; summed < n; ++summed)
                sum += s.GetTickAt(i + summed)->close;
            *averages[k] = static_cast<double>(sum) / n;
        }
    }
}

// A view that held every bar keeps holding every bar as bars arrive: taken for a zoom, the few bars
// of a new minute chart would stretch across the plot at its next minute.
void Rescale(ov::CChartSeries& s, bool wholeSeries)
{
    // A view of 3 out of 3 bars becomes 4 out of 4. Otherwise the end index stays, and since
    // indexes count from the newest bar, the new one enters and the oldest shown drops out.
    s.viewEnd = wholeSeries ? s.GetTickCount() : std::min(s.viewEnd, s.GetTickCount());
    s.SetViewRange(s.viewEnd, s.viewStart);
}

}  // namespace

QuoteEffect ApplyQuoteToSeries(ov::CChartSeries& s, const ov::CPKT& q, std::string_view period, bool live,
                               int tradingDate, bool marketOpen, int& lastPrice)
{
    Lock hold(s);
    QuoteEffect e;
    ov::TICK* n = s.GetTickAt(0);
    // Without bars there is nothing to fold into; the last price is left as it was.
    if (!n)
        return e;
    // Must be read before a bar is added, since the larger count would make a full view look like
    // a zoomed one.
    const bool whole = s.viewStart <= 0 && s.viewEnd >= s.GetTickCount();
    const int price = q.price;
    if (period == "D") {
        if (n->date == tradingDate) {
            n->open = q.open;
            n->high = q.high;
            n->low = q.low;
            n->close = price;
            n->volume = q.volume;
            // The change is applied as an amount whose direction comes from the sign: 10500 with
            // sign 2 and change 500 gives 10000, as does 9500 with sign 5 and change 500.
            n->prevClose = q.sign <= 3 ? price - q.change : price + q.change;
            // A quote without an opening price makes a flat bar at its price. This comes after the
            // assignments above because it overrides them.
            if (q.open == 0) {
                n->open = n->high = n->low = price;
                n->volume = 1;
            }
            SetPercentages(*n);
            RefreshNewestAverages(s, 1);
            // At an unchanged price the bar's fields are still updated, but no repaint is asked
            // for. The scales are recomputed once the bar leaves their range.
            if (price != lastPrice) {
                e.changed = true;
                if (n->high > s.maxPrice || n->low < s.minPrice) {
                    Rescale(s, whole);
                    e.rescaled = true;
                }
            }
        } else if (n->date < tradingDate) {
            // A bar for an older or a non-trading date would break the newest-first order.
            auto bar = std::make_unique<ov::TICK>();
            bar->date = tradingDate;
            bar->time = q.time;
            bar->close = price;
            bar->open = q.open ? q.open : price;
            bar->high = q.open ? q.high : price;
            bar->low = q.open ? q.low : price;
            bar->volume = q.volume;
            bar->prevClose = q.sign <= 3 ? price - q.change : price + q.change;
            SetPercentages(*bar);
            s.AddNewestTick(std::move(bar));
            RefreshNewestAverages(s, 1);
            Rescale(s, whole);
            e.barAdded = e.rescaled = e.changed = true;
        }
    } else if (period == "J" || period == "M") {
        const int o = q.open ? q.open : price, h = q.open ? q.high : price, l = q.open ? q.low : price;
        // A month bar dated 20240329 gives way to a new one on 20240401; a week bar dated Monday
        // 20240311 takes in the quote of 20240313.
        if (n->date < tradingDate && LaterPeriod(n->date, tradingDate, period)) {
            // The first trade of a new week or month opens its bar.
            auto bar = std::make_unique<ov::TICK>();
            bar->date = tradingDate;
            bar->open = o;
            bar->high = h;
            bar->low = l;
            bar->close = price;
            bar->volume = q.volume;
            // The base is the last close of the previous week or month, not the previous day's, so
            // the percentages cover the bar's own period.
            bar->prevClose = n->close;
            SetPercentages(*bar);
            s.AddNewestTick(std::move(bar));
            RefreshNewestAverages(s, 1);
            Rescale(s, whole);
            e.barAdded = e.rescaled = e.changed = true;
        } else {
            if (n->open == 0)
                n->open = o;
            n->high = std::max(n->high, h);
            // A low of 0 means not yet set; without the test it would stay the minimum for good.
            if (n->low == 0 || l < n->low)
                n->low = l;
            n->close = price;
            // At a load the day's volume joins a bar that closed before today; a bar dated today
            // already counts it.
            if (live)
                n->volume += q.tradeVolume;
            else if (n->date < tradingDate)
                n->volume += q.volume;
            e.changed = price != lastPrice;
        }
    } else if (!period.empty() && period[0] == 'm' && marketOpen) {
        // Bars of another day cannot be carried forward on the time grid, so the caller is told to
        // ask again. The last price stays untouched on this path.
        if (n->date != tradingDate) {
            e.result = 0;
            return e;
        }
        const int span = MinuteSpan(period);
        std::int64_t t = MakeTime(n->date, n->time);
        const std::int64_t now = MakeTime(tradingDate, q.time);
        int added = 0;
        // A quote at or before the newest bar's own time belongs to it.
        while (true) {
            // A bar is stamped with its start. With a span of 300 and a newest bar at 09:05, a
            // quote at 09:07 moves t to 09:10 and joins that bar, as does one at exactly 09:10. A
            // quote at 09:23 first adds bars at 09:10, 09:15 and 09:20, then joins the last.
            if (t < now)
                t += span;
            if (t < now) {
                auto bar = std::make_unique<ov::TICK>();
                // 33000 seconds into the day become 91000, that is 09:10:00.
                const int secs = static_cast<int>(((t % 86400) + 86400) % 86400);
                bar->date = n->date;
                bar->time = secs / 3600 * 10000 + secs % 3600 / 60 * 100;
                // A new bar starts flat at the previous close, so minutes without trades show as
                // level bars and the quote then stretches the last one.
                bar->open = bar->high = bar->low = bar->close = bar->prevClose = n->close;
                s.AddNewestTick(std::move(bar));
                // The next pass must copy from, or fold into, the bar just added.
                n = s.GetTickAt(0);
                e.barAdded = true;
                ++added;
                continue;
            }
            if (n->open == 0)
                n->open = price;
            n->high = std::max(n->high, price);
            if (n->low == 0 || price < n->low)
                n->low = price;
            n->close = price;
            // The bars of a reply already count the trade of the snapshot that comes with it.
            if (live)
                n->volume += q.tradeVolume;
            break;
        }
        if (e.barAdded || price != lastPrice) {
            // Covers the added bars and the one that was newest before them; with none added, just
            // the newest.
            RefreshNewestAverages(s, added + 1);
            Rescale(s, whole);
            e.rescaled = e.changed = true;
        }
    }
    lastPrice = price;
    return e;
}

ChartModel::ChartModel(ChartHost& host, int chartId) : host_(host), chartId_(chartId), series_(u"000000") {}

std::u16string ChartModel::Code() const
{
    Lock hold(series_);
    return code_;
}

void ChartModel::SetCode(const std::u16string& code)
{
    // The code changes at once, but the bars of the former stock stay until the next load.
    Lock hold(series_);
    code_ = code;
    series_.code = code;  // its own reports name the stock
}

std::string ChartModel::Period() const
{
    Lock hold(series_);
    return period_;
}

void ChartModel::SetPeriod(std::string_view period)
{
    // SetChartData calls this with the lock already held.
    Lock hold(series_);
    period_ = std::string(period);
    series_.period = period_;
    viewEndSetting = !period.empty() && period[0] == 'm' ? 400 : 60;
}

std::shared_ptr<const ov::Packet> ChartModel::StockRecord() const
{
    Lock hold(series_);
    return stock_;
}

ov::CPKT ChartModel::Quote() const
{
    Lock hold(series_);
    return quote_;
}

int ChartModel::LastPrice() const
{
    Lock hold(series_);
    return lastPrice_;
}

void ChartModel::ReportDropped(int dropped) const
{
    if (dropped <= 0)
        return;
    // Code takes the lock itself. A stock the master does not know is named by its bare code.
    const auto stock = host_.FindStock(Code());
    const std::u16string name = stock ? stock->GetTag(ov::tag::HNAME) + u"(" + Code() + u")" : Code();
    const std::string count = std::to_string(dropped);
    host_.Log(3, u"[차트오류] " + name + u" 차트 자료 중 손상된 " + std::u16string(count.begin(), count.end()) +
                     u"줄은 빼고 그렸습니다.");
}

void ChartModel::LoadRowsLocked(std::u16string_view rows)
{
    // An arrived reply ends the wait for one; the minimum interval between requests still counts
    // from the last request.
    reloadPending_ = false;
    loaded_ = true;
    series_.ParseChartData(rows);
    series_.CalcMovingAverages();
    stock_ = host_.FindStock(code_);
    if (stock_) {
        series_.market = static_cast<int>(stock_->GetTagInt64(ov::tag::MARKET, 1));
        series_.etfGubun = static_cast<int>(stock_->GetTagInt64(ov::tag::ETFGUBUN, 0));
    }
    // The old quote may belong to another stock or day. SetChartData fills it again from the
    // reply, while ShowRows leaves it empty.
    quote_ = ov::CPKT();
}

void ChartModel::SetChartData(std::u16string_view data, std::u16string_view cpkt, std::string_view replyPeriod)
{
    ovp::Hwnd window;
    int dropped = 0;
    {
        Lock hold(series_);
        window = window_;
        // The reply says what its bars are: the window, its panes and the series follow it.
        if (!replyPeriod.empty() && replyPeriod != period_)
            SetPeriod(replyPeriod);
        LoadRowsLocked(data);
        dropped = series_.droppedRows;
        quote_.ParseFields(cpkt, u'|');
        // Set after the parsing so that the model's own code stands, whatever the fields held.
        quote_.stkcd = std::string(code_.begin(), code_.end());
        // The view comes before the quote: folding reads the view's range to tell whether every
        // bar is shown, and the day rule compares against the scales.
        series_.SetViewRange(viewEndSetting, viewStartSetting);
        // Not live, so the snapshot's trade is not added a second time to minute bars. The result
        // is dropped: a reply of another day starts no new request from here.
        ApplyQuoteToSeries(series_, quote_, period_, false, host_.TradingDate(), host_.MarketOpen(), lastPrice_);
    }
    ReportDropped(dropped);
    Notify(window, ov::kind::kChartData);
}

void ChartModel::ShowRows(std::u16string_view rows)
{
    ovp::Hwnd window;
    int dropped = 0;
    {
        Lock hold(series_);
        window = window_;
        LoadRowsLocked(rows);
        dropped = series_.droppedRows;
        // With the last price at 0, the next non-zero price counts as a change.
        lastPrice_ = 0;
        series_.SetViewRange(viewEndSetting, viewStartSetting);
    }
    ReportDropped(dropped);
    Notify(window, ov::kind::kChartData);
}

void ChartModel::OnQuote(const ov::CPKT& quote)
{
    Lock hold(series_);
    quote_ = quote;
    // The day's bar may change here without a message to the window; ApplyQuote sends that.
    series_.UpdateFromQuote(&quote_, host_.TradingDate(), period_, host_.ServerHour());
}

int ChartModel::ApplyQuote(bool live)
{
    QuoteEffect e;
    ovp::Hwnd window;
    {
        Lock hold(series_);
        window = window_;
        e = ApplyQuoteToSeries(series_, quote_, period_, live, host_.TradingDate(), host_.MarketOpen(), lastPrice_);
        if (e.result == 0) {
            const std::int64_t now = ovp::TickMs();
            // Asked at 0 ms with no reply, the next request is let through at 15000. If a reply
            // comes at 2000 and still does not fit, the next one is let through at 5000.
            const bool lost = reloadPending_ && now - reloadAskedMs_ >= kReloadLostMs;
            // The separate flag marks that a request was made at all; a start time of 0 alone
            // would hold back the first one while the tick count is below 5000.
            const bool tooSoon = reloadAsked_ && now - reloadAskedMs_ < kReloadIntervalMs;
            if ((reloadPending_ && !lost) || tooSoon) {
                // The caller sees a normal result and sends nothing.
                e.result = 1;
            } else {
                reloadPending_ = reloadAsked_ = true;
                reloadAskedMs_ = now;
            }
        }
    }
    if (e.changed)
        Notify(window, ov::kind::kQuote);
    return e.result;
}

void ChartModel::SetWindow(ovp::Hwnd window)
{
    bool loaded = false;
    {
        Lock hold(series_);
        // The window is stored and the loaded flag read under one lock. A load that finished
        // earlier is announced below, and a later one finds the new window and announces itself,
        // so none is missed or told twice.
        window_ = window;
        loaded = loaded_;
    }
    if (loaded)
        Notify(window, ov::kind::kChartData);
}

void ChartModel::Notify(ovp::Hwnd window, ov::PacketKind kind)
{
    // The message carries just the kind of change; the data stays in the model.
    if (window)
        ovp::Post<ovp::ValueMessage<ov::link::UM_PACKET>>(window, static_cast<ovp::WPARAM>(ov::ToInt(kind)), 0);
}

}  // namespace ovui::charts
