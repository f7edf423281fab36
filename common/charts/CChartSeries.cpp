#include "common/charts/CChartSeries.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/numbers/DecimalParse.h"
#include "common/numbers/TickSize.h"
#include "common/records/CPKT.h"
#include "common/records/RecordLine.h"
#include "platform/log/Log.h"
#include "platform/text/Lines.h"

#include <QString>

namespace ov {
namespace {

using Lock = std::scoped_lock<std::recursive_mutex>;

constexpr ovp::log::Source kLog{"OV2"};

int PriceStepFor(long long diff)
{
    static constexpr struct {
        long long upTo;
        int step;
    } kSteps[] = {{50, 5},       {80, 10},       {160, 20},       {200, 25},       {400, 50},       {800, 100},
                  {1600, 200},   {2000, 250},    {4000, 500},     {8000, 1000},    {16000, 2000},   {20000, 2500},
                  {40000, 5000}, {80000, 10000}, {160000, 20000}, {200000, 25000}, {400000, 50000}, {800000, 100000}};
    for (const auto& s : kSteps) {
        if (diff <= s.upTo)
            return s.step;
    }
    return 200000;
}

std::int64_t VolumeStepFor(std::int64_t maxVolume)
{
    if (maxVolume < 10)
        return 2;
    std::int64_t lead = maxVolume;
    std::int64_t scale = 1;  // 10^(digits - 2)
    while (lead >= 100) {
        lead /= 10;
        scale *= 10;
    }
    const int base = lead >= 75   ? 25
                     : lead >= 60 ? 20
                     : lead >= 45 ? 15
                     : lead >= 30 ? 10
                     : lead >= 25 ? 8
                     : lead >= 11 ? 4
                                  : 5;
    return base * scale;
}

}  // namespace

CChartSeries::CChartSeries(std::u16string_view stockCode) : code(stockCode) {}

CChartSeries::~CChartSeries() = default;

int CChartSeries::GetTickCount() const
{
    Lock hold(mutex_);
    return static_cast<int>(bars_.size());
}

TICK* CChartSeries::GetTickAt(int index) const
{
    Lock hold(mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= bars_.size())
        return nullptr;
    return bars_[static_cast<std::size_t>(index)].get();
}

void CChartSeries::AppendTick(std::unique_ptr<TICK> bar)
{
    Lock hold(mutex_);
    if (bar)
        bars_.push_back(std::move(bar));
}

void CChartSeries::AddNewestTick(std::unique_ptr<TICK> bar)
{
    Lock hold(mutex_);
    if (!bar)
        return;
    maxPrice = std::max(maxPrice, bar->high);
    minPrice = std::min(minPrice, bar->low);
    maxVolume = std::max(maxVolume, bar->volume);
    bars_.push_front(std::move(bar));
}

void CChartSeries::RemoveAll()
{
    Lock hold(mutex_);
    bars_.clear();
}

namespace {

// A line without the blanks and carriage return around it (a "\r\n" text splits at '\n').
std::u16string_view Trimmed(std::u16string_view line)
{
    const std::size_t first = line.find_first_not_of(u" \t\r");
    if (first == line.npos)
        return {};
    return line.substr(first, line.find_last_not_of(u" \t\r") - first + 1);
}

// The prices of one bar, wholly sane: every one a whole number below the exchange's limit; either
// no price at all (rows that carry only a value, as the reverse chart's), a close above 0 alone (a
// day without trades), or four prices above 0 with the low not above the high.
bool ReadPrices(std::u16string_view open, std::u16string_view high, std::u16string_view low, std::u16string_view close,
                TICK& bar)
{
    const auto o = ParseWholeInt64(open, 0, kPriceLimit - 1), h = ParseWholeInt64(high, 0, kPriceLimit - 1),
               l = ParseWholeInt64(low, 0, kPriceLimit - 1), c = ParseWholeInt64(close, 0, kPriceLimit - 1);
    if (!o || !h || !l || !c)
        return false;
    bar.open = int(*o);
    bar.high = int(*h);
    bar.low = int(*l);
    bar.close = int(*c);
    if (bar.open == 0 && bar.high == 0 && bar.low == 0)
        return true;
    return bar.open > 0 && bar.close > 0 && bar.low > 0 && bar.low <= bar.high;
}

// One reply row "date|time|open|high|low|close|volume" (fields after the seventh ignored), every
// field where a number belongs wholly a number: the bar, or none when the row is damaged.
std::unique_ptr<TICK> ReadChartRow(const std::vector<std::u16string_view>& pieces)
{
    auto f = [&](std::size_t i) { return RecordLine::Piece(pieces, i); };
    auto bar = std::make_unique<TICK>();
    const auto date = ParseWholeInt64(f(0), 1001, INT32_MAX);
    const auto time = ParseWholeInt64(f(1), 0, INT32_MAX);  // a time, a value or a week's first day
    const auto volume = ParseWholeInt64(f(6), 0, INT64_MAX);
    if (!date || !time || !volume || !ReadPrices(f(2), f(3), f(4), f(5), *bar))
        return nullptr;
    bar->date = int(*date);
    bar->time = int(*time);
    bar->volume = *volume;
    return bar;
}

// One day candle "date|open|high|low|close|volume", likewise.
std::unique_ptr<TICK> ReadCandleRow(const std::vector<std::u16string_view>& pieces)
{
    auto f = [&](std::size_t i) { return RecordLine::Piece(pieces, i); };
    auto bar = std::make_unique<TICK>();
    const auto date = ParseWholeInt64(f(0), 1001, INT32_MAX);
    const auto volume = ParseWholeInt64(f(5), 0, INT64_MAX);
    if (!date || !volume || !ReadPrices(f(1), f(2), f(3), f(4), *bar) || bar->close == 0)
        return nullptr;
    bar->date = int(*date);
    bar->volume = *volume;
    if (bar->open == 0)
        bar->open = bar->high = bar->low = bar->close;
    return bar;
}

}  // namespace

void CChartSeries::ParseChartData(std::u16string_view text)
{
    Lock hold(mutex_);
    RemoveAll();
    droppedRows = 0;
    TICK* newer = nullptr;
    for (std::u16string_view line : ovp::SplitLines(text)) {
        line = Trimmed(line);
        if (line.empty())
            continue;
        const auto f = RecordLine::Split(line, false);
        // A row whose first field is a small number is not a bar (the reply's own lines).
        if (const auto first = ParseWholeInt64(f[0], INT64_MIN, INT64_MAX); first && *first <= 1000)
            continue;
        auto bar = ReadChartRow(f);
        if (!bar) {
            ++droppedRows;  // damaged: never drawn
            continue;
        }
        bar->prevClose = bar->close;
        if (newer) {
            const int close = bar->close;
            newer->prevClose = close;
            // An older close of 0 leaves the percentages at 0 instead of infinite.
            if (close != 0) {
                newer->highPct = (newer->high - close) * 100.0 / close;
                newer->lowPct = (newer->low - close) * 100.0 / close;
            }
        }
        newer = bar.get();
        bars_.push_back(std::move(bar));
    }
    if (droppedRows > 0)
        kLog.warn("chart %s: %d damaged rows left out", QString::fromStdU16String(code).toUtf8().constData(),
                  droppedRows);
}

void CChartSeries::LoadCandles(std::u16string_view text)
{
    Lock hold(mutex_);
    RemoveAll();
    droppedRows = 0;
    TICK* newer = nullptr;
    for (std::u16string_view line : ovp::SplitLines(text)) {
        line = Trimmed(line);
        if (line.size() <= 5)
            continue;
        auto bar = ReadCandleRow(RecordLine::Split(line, false));
        if (!bar) {
            ++droppedRows;
            continue;
        }
        if (newer)
            newer->prevClose = bar->close;
        newer = bar.get();
        bars_.push_back(std::move(bar));
    }
    viewStart = 0;
    viewEnd = std::min(static_cast<int>(bars_.size()), 20);
    CalcMovingAverages();
}

void CChartSeries::SetViewRange(int end, int start)
{
    Lock hold(mutex_);
    if (start > end) {
        viewStart = end;
        viewEnd = start;
        return;
    }
    viewEnd = end;
    viewStart = start;
    const int count = static_cast<int>(bars_.size());
    if (viewEnd > count) {
        // A range kept from a longer series: keep its width and move it to the oldest bars there
        // are, rather than leaving the start beyond the end.
        viewEnd = count;
        if (viewStart > viewEnd)
            viewStart = std::max(0, viewEnd - (end - start));
    }
    ComputeScales();
}

void CChartSeries::ComputeScales()
{
    maxPrice = 1;
    minPrice = 100000000;
    maxVolume = 1;
    auto widen = [this](int v) {
        maxPrice = std::max(maxPrice, v);
        minPrice = std::min(minPrice, v);
    };
    for (int i = std::max(viewStart, 0); i < viewEnd; ++i) {
        const TICK& b = *bars_[static_cast<std::size_t>(i)];
        maxPrice = std::max(maxPrice, b.high);
        minPrice = std::min(minPrice, b.low);
        const std::pair<bool, double> averages[] = {
            {showMa5, b.ma5}, {showMa10, b.ma10}, {showMa20, b.ma20}, {showMa60, b.ma60}, {showMa120, b.ma120}};
        for (const auto& [shown, value] : averages) {
            if (shown && value > 0)
                widen(static_cast<int>(value));
        }
        maxVolume = std::max(maxVolume, b.volume);
    }
    if (lastPrice > 0)
        widen(lastPrice);

    long long top = maxPrice + static_cast<long long>(maxPrice * 0.02);
    const long long unit = top >= 50000 ? 100 : top >= 10000 ? 50 : top >= 5000 ? 10 : top >= 1000 ? 5 : 1;
    const long long r = top % unit;
    if (r > unit - r)
        top += unit - r;
    else
        top -= r;
    priceStep = PriceStepFor(top - minPrice);
    minPrice = static_cast<int>(priceStep * (static_cast<long long>(minPrice) / priceStep - 1));
    maxPrice = static_cast<int>(priceStep * (top / priceStep + 1));
    volumeStep = VolumeStepFor(maxVolume);
}

TICK* CChartSeries::GetTickBeforeView() const
{
    Lock hold(mutex_);
    if (bars_.empty())
        return nullptr;
    // The bars shown are [viewStart, viewEnd), the oldest at viewEnd - 1: the one just older than
    // it is viewEnd.
    const int index = std::min(viewEnd, static_cast<int>(bars_.size()) - 1);
    if (index > 100000)
        return nullptr;
    return GetTickAt(index);
}

void CChartSeries::UpdateFromQuote(const CPKT* quote, int date, std::string_view quotePeriod, int serverHour)
{
    Lock hold(mutex_);
    if (!quote || quotePeriod != "D" || bars_.empty())
        return;
    TICK& newest = *bars_.front();
    const int count = static_cast<int>(bars_.size());
    const bool whole = viewStart <= 0 && viewEnd >= count;
    if (newest.date == date) {
        if (serverHour >= 9) {
            newest.open = quote->open;
            newest.high = quote->high;
            newest.low = quote->low;
            newest.close = quote->price;
            newest.volume = quote->volume;
        }
        if (newest.open == 0)
            newest.open = newest.high = newest.low = newest.close;
        if (newest.high > maxPrice || newest.low < minPrice || newest.volume > maxVolume) {
            viewEnd = std::min(viewEnd, count);
            SetViewRange(viewEnd, viewStart);
        }
        return;
    }
    if (newest.date > date)
        return;
    auto bar = std::make_unique<TICK>();
    bar->date = date;
    bar->close = quote->price;
    bar->open = quote->open ? quote->open : bar->close;
    bar->high = quote->high ? quote->high : bar->close;
    bar->low = quote->low ? quote->low : bar->close;
    bar->volume = quote->volume;
    bar->prevClose = newest.close;
    AddNewestTick(std::move(bar));
    // A view that held every bar holds the new one too; a zoom keeps its width.
    viewEnd = whole ? count + 1 : std::min(viewEnd, count);
    SetViewRange(viewEnd, viewStart);
}

void CChartSeries::CalcMovingAverages()
{
    Lock hold(mutex_);
    static constexpr int kPeriods[5] = {5, 10, 20, 60, 120};
    std::int64_t sums[5] = {};
    const int count = static_cast<int>(bars_.size());
    int seen = 0;
    for (int i = count - 1; i >= 0; --i) {
        TICK& b = *bars_[static_cast<std::size_t>(i)];
        ++seen;
        double* averages[5] = {&b.ma5, &b.ma10, &b.ma20, &b.ma60, &b.ma120};
        for (int k = 0; k < 5; ++k) {
            *averages[k] = 0.0;
            sums[k] += b.close;
        }
        // A bar gets its n-bar average once n older bars exist; the window is the bar and its n-1
        // older neighbours.
        for (int k = 0; k < 5; ++k) {
            const int n = kPeriods[k];
            if (seen > n) {
                sums[k] -= bars_[static_cast<std::size_t>(i + n)]->close;
                *averages[k] = static_cast<double>(sums[k]) / n;
            }
        }
    }
}

void CChartSeries::CalcRecommendedLines()
{
    Lock hold(mutex_);
    const int n = std::min(static_cast<int>(bars_.size()), 21);
    if (n < 5)
        return;
    const int m = n - 1;
    std::vector<double> highs, lows;
    highs.reserve(static_cast<std::size_t>(m));
    lows.reserve(static_cast<std::size_t>(m));
    for (int i = 1; i <= m; ++i) {
        const TICK& b = *bars_[static_cast<std::size_t>(i)];
        // A NaN would break the sort's ordering; a bar without a base counts as 0 %.
        highs.push_back(std::isnan(b.highPct) ? 0.0 : b.highPct);
        lows.push_back(std::isnan(b.lowPct) ? 0.0 : b.lowPct);
    }
    std::sort(highs.begin(), highs.end());
    std::sort(lows.begin(), lows.end());
    recTargetPct = highs[static_cast<std::size_t>(1 + (2 * m) / 10)] - 0.001;
    if (recTargetPct < 0)
        recTargetPct = 0.1;
    recStopPct = lows[static_cast<std::size_t>(std::max(1, m / 10) + 1)] - 0.001;
}

}  // namespace ov
