#pragma once
// The data behind a chart window: its series, the stock, the period, the last quote and the view
// to apply. The main view's worker loads chart replies and applies quotes here (SetChartData,
// OnQuote, ApplyQuote) under the series' lock and then posts the window a UM_PACKET (wParam 3011
// after a load, 2002 after a quote that changed the bars) addressed by its handle: a closed window
// drops it, and the worker never waits for the GUI thread. The window reads the same state under the
// same lock when it paints. Any thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/charts/CChartSeries.h"
#include "common/records/CPKT.h"
#include "platform/window/Hwnd.h"
#include "ui/charts/ChartHost.h"

namespace ovui::charts {

// What a quote did to the bars.
struct QuoteEffect {
    int result = 1;         // 0: the bars do not fit the quote's day, ask for them again
    bool barAdded = false;  // a new bar at the newest end
    bool rescaled = false;  // the view's scales were recomputed
    bool changed = false;   // anything to repaint
};

// Folds a quote into the newest bar of `series` (its lock taken here) by the period's rules: a day
// bar follows the quote (a new day's bar only when the newest is older than the trading date), a
// week or month bar takes the quote's extremes and volume and rolls over into a new bar in a later
// week or month, minute bars are extended on their time grid while the market is open. `lastPrice`
// is the price of the quote applied before; it is updated.
QuoteEffect ApplyQuoteToSeries(ov::CChartSeries& series, const ov::CPKT& quote, std::string_view period, bool live,
                               int tradingDate, bool marketOpen, int& lastPrice);

class ChartModel {
public:
    ChartModel(ChartHost& host, int chartId);

    // The window that hears of loads and quotes (GUI thread, at its creation; none at its end). A
    // window made after bars were loaded is told of them at once, as if it had been there.
    void SetWindow(ovp::Hwnd window);
    ov::CChartSeries& Series() { return series_; }
    const ov::CChartSeries& Series() const { return series_; }
    ChartHost& Host() const { return host_; }

    int ChartId() const { return chartId_; }
    std::u16string Code() const;
    void SetCode(const std::u16string& code);
    std::string Period() const;
    // The window's, its panes' and the series' period together; the view shows 400 minute bars or
    // 60 others when data comes.
    void SetPeriod(std::string_view period);
    // The stock-master record of the code, or null.
    std::shared_ptr<const ov::Packet> StockRecord() const;
    ov::CPKT Quote() const;
    int LastPrice() const;

    // A decoded reply: the bars, the quote, then the newest bar from the quote. `replyPeriod` (TM)
    // sets the period first when given.
    void SetChartData(std::u16string_view data, std::u16string_view cpkt, std::string_view replyPeriod = {});
    // Rows that tell the whole story (a replayed day, not the live market's): the bars shown as
    // they are, no quote folded into them.
    void ShowRows(std::u16string_view rows);
    // A live quote of the stock: today's day bar follows it.
    void OnQuote(const ov::CPKT& quote);
    // Folds the held quote into the newest bar; 0 asks the caller to request the data again. While
    // the bars do not fit, 0 comes at most once until the reply arrives (or kReloadLostMs pass), and
    // never sooner than kReloadIntervalMs after the last time, so a stream of quotes cannot flood
    // the relay server with requests.
    int ApplyQuote(bool live);
    static constexpr std::int64_t kReloadIntervalMs = 5000;
    static constexpr std::int64_t kReloadLostMs = 15000;

    // View to apply at the next load and by the scroll bar and slider.
    int viewEndSetting = 60;
    int viewStartSetting = 0;

private:
    // The rows loaded into the series, its averages and the stock's record; the quote emptied.
    // The series' lock is held.
    void LoadRowsLocked(std::u16string_view rows);
    // Tells the program's log of damaged rows the last load left out (none: nothing), outside the
    // series' lock.
    void ReportDropped(int dropped) const;
    // Tells the model's window (read under the series' lock by the caller) that `kind` changed.
    static void Notify(ovp::Hwnd window, ov::PacketKind kind);

    ChartHost& host_;
    const int chartId_;
    ov::CChartSeries series_;
    // Guarded by the series' lock.
    ovp::Hwnd window_;
    bool loaded_ = false;  // a reply was loaded
    std::u16string code_ = u"000000";
    std::string period_;
    std::shared_ptr<const ov::Packet> stock_;
    ov::CPKT quote_;
    int lastPrice_ = 0;
    bool reloadPending_ = false;
    std::int64_t reloadAskedMs_ = 0;
    bool reloadAsked_ = false;
};

}  // namespace ovui::charts
