#pragma once
// The bars of one stock for one chart period (index 0 the newest) and what the chart panes need to
// draw them: the visible range, price and volume scales with grid steps, moving averages, the O
// chart's recommended target and stop, and the live update of today's bar from a quote. Filled by
// worker threads and drawn on the UI thread: every operation takes the series' recursive lock, and
// a pane that reads bars or scale fields holds it too (lock()/unlock(), e.g. std::scoped_lock).
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/charts/TICK.h"

namespace ov {

class CPKT;

class CChartSeries {
public:
    // A daily series ("D") for the code: no bars, market 1, MA5 and MA20 shown.
    explicit CChartSeries(std::u16string_view code);
    CChartSeries(const CChartSeries&) = delete;
    CChartSeries& operator=(const CChartSeries&) = delete;
    ~CChartSeries();

    void lock() const { mutex_.lock(); }
    void unlock() const { mutex_.unlock(); }

    int GetTickCount() const;
    // The bar at the index, null outside 0..count-1.
    TICK* GetTickAt(int index) const;
    // Adds a bar at the oldest end.
    void AppendTick(std::unique_ptr<TICK> bar);
    // Inserts a bar at index 0 and widens maxPrice, minPrice and maxVolume by it.
    void AddNewestTick(std::unique_ptr<TICK> bar);
    void RemoveAll();

    // Replaces the bars by a chart reply's DATA: lines "date|time|open|high|low|close|volume",
    // newest first; blank lines and lines whose first field is a number not above 1000 are
    // skipped. A row that is not wholly sane (a field where a number belongs that is not wholly a
    // number, a price of 0 beside others, a low above the high, a price beyond the exchange's) is
    // left out and counted in droppedRows: a damaged row is never drawn.
    void ParseChartData(std::u16string_view text);
    // Replaces the bars by day candles "date|open|high|low|close|volume" (lines of 5 characters or
    // less skipped; damaged ones left out and counted likewise), shows the newest 20 and computes
    // the moving averages.
    void LoadCandles(std::u16string_view text);

    // Shows bars [start, end) and recomputes the scales. A reversed pair is stored swapped and the
    // scales stay. An end beyond the bars is clamped; a start that would then lie beyond it moves
    // back to keep the width.
    void SetViewRange(int end, int start);
    // The bar just older than the oldest shown one (index viewEnd), or the oldest bar when there is
    // none; null for an empty series.
    TICK* GetTickBeforeView() const;

    // Day bars only ("D"): today's bar follows the quote from 09:00 (`serverHour` is the hour of
    // the relay server's clock); a newer trading date adds a bar; an older one changes nothing.
    void UpdateFromQuote(const CPKT* quote, int date, std::string_view period, int serverHour);

    void CalcMovingAverages();
    void CalcRecommendedLines();

    std::u16string code;
    int market = 1;
    int etfGubun = 0;
    int lastPrice = 0;
    int viewEnd = 0;
    int viewStart = 0;
    int maxPrice = 0;
    int minPrice = 0;
    std::int64_t maxVolume = 0;
    int priceStep = 0;
    std::int64_t volumeStep = 0;
    double recTargetPct = 0.0;
    double recStopPct = 0.0;
    int droppedRows = 0;  // damaged rows the last ParseChartData or LoadCandles left out
    std::string period = "D";
    bool showMa5 = true;
    bool showMa10 = false;
    bool showMa20 = true;
    bool showMa60 = false;
    bool showMa120 = false;

private:
    void ComputeScales();

    mutable std::recursive_mutex mutex_;
    std::deque<std::unique_ptr<TICK>> bars_;
};

}  // namespace ov
