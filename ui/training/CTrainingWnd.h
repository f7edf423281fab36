#pragma once
// The training window, the body of the training frame: the stock's day chart (candle and volume
// zones, a scroll bar and a zoom slider), the day view, the account box, five buttons, the
// summary of finished trainings and the log. It asks the relay for a day list (6501), walks the
// days one at a time, downloads the ticks of each day that matters from the training-data server
// and runs the back-test rules over them.
//
// Threads: the load of a day list and the replay of a day run on a worker thread each, holding
// the window's mutex over the rules, the days and the series; the GUI thread takes what they
// produced (log rows, the ladder's lines, a copy of the account) as a whole when they post it, so
// no zone ever reads the account or a line list the worker changes. The window is busy while a
// load runs and from a day's download to the end of its replay; a day list that arrives then
// waits until it ends, and every download carries the load it was made for: a completion of an
// earlier load is dropped. Everything else runs on the GUI thread. The chart area's handling is
// in CTrainingWnd/Chart.cpp, the zones' places and states in CTrainingWnd/Zones.cpp.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QUrl>

#include "common/charts/CChartSeries.h"
#include "common/packet/Packet.h"
#include "stand-ins/OVZone/CBaseWnd.h"
#include "stand-ins/OVZone/CButtonObj.h"
#include "ui/training/COVChartCandleObj.h"
#include "ui/training/COVChartVolumeObj.h"
#include "ui/training/CTrainingJanObj.h"
#include "ui/training/CTrainingLogGridObj.h"
#include "ui/training/CTrainingSummaryObj.h"
#include "ui/training/CTrainingTickViewObj.h"
#include "ui/training/TrainingAccountView.h"
#include "ui/training/TrainingBody.h"
#include "ui/training/TrainingChartTools.h"
#include "ui/training/TrainingHost.h"
#include "ui/training/TrainingRules.h"

class QScrollBar;
class QSlider;

namespace ovp {
class HttpClient;
}

namespace ovui::training {

class CTrainingWnd final : public ovzone::CBaseWnd, public TrainingBody {
public:
    static constexpr int kCloseBuy = 101, kPass = 102, kCloseSell = 103, kStrategy = 104, kAutoRun = 105;
    static constexpr int kTimerLayout = 5545, kTimerAutoStep = 5546, kTimerNextDay = 5547, kTimerScroll = 5548,
                         kTimerTooltip = 5549;
    static constexpr int kScrollBarId = 103, kSliderId = 104;

    // Runs the strategy popup on the packet: 1 after OK.
    using StrategyPopup = std::function<int(ov::Packet& strategy, QWidget* parent)>;

    CTrainingWnd(QWidget* parent, TrainingHost& link);
    ~CTrainingWnd() override;

    // The training frame's body.
    QWidget* Widget() override { return this; }
    void OnDayListReply(std::u16string_view replyText) override;
    bool IsBusy() const override;
    void AddLog(int ymd, int hms, const QString& text, const QColor& color) override;
    ov::CChartSeries* Series() override { return &series_; }
    void SetTool(int tool) override;
    void Repaint() override;
    void SetRelaySender(std::function<void(const ov::Packet&)> send) override { send_ = std::move(send); }

    // A zone button's click (UM_ZONE_BUTTON).
    void OnZoneButton(int id);
    ovzone::CButtonObj& Button(int id);
    bool AutoRun() const { return autoRun_; }
    // The log rows and summary rows the grids show (GUI thread).
    const std::vector<ov::Packet>& LogRows() const { return logRows_; }
    const std::vector<ov::Packet>& SummaryRows() const { return summaryRows_; }
    // The account as the zones show it, and the back-test's own (under the window's mutex).
    const TrainingAccountView& AccountView() const { return accountView_; }
    TRAINACCT Account() const;
    const ov::Packet& Strategy() const { return strategy_; }
    // The current day's date (0: none) and the days stepped since the last load.
    int CurrentDate() const;
    int DaysPlayed() const;
    // Downloads whose completion came after a newer load and was dropped.
    int StaleDownloads() const { return staleDownloads_; }
    COVChartCandleObj& Candle() { return candle_; }
    QScrollBar& ScrollBar() const { return *scroll_; }
    QSlider& Slider() const { return *slider_; }

    StrategyPopup strategyPopup;

    // The day's tick page: each query value percent-encoded.
    static QUrl DayTicksUrl(const QString& origin, std::u16string_view code, int ymd);

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    ovp::LRESULT DefWindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void OnDraw(QPainter& dc, const QRect& rect) override;
    void OnSize(int cx, int cy) override;
    void paintEvent(QPaintEvent*) override;

private:
    class Sink;
    // What the workers and the rules produced for the GUI, under the mutex.
    struct Pending {
        bool resetLog = false;
        std::vector<ov::Packet> rows;
        std::optional<std::vector<ChartLine>> lines;
        bool nextDay = false;
    };

    void OnTimer(int id);
    void Layout();
    void SendStartRequest();
    void ProcessReply(std::u16string text);
    void LoadDays(std::uint64_t generation);  // worker
    void OnLoaded();
    void NextDay();
    void AutoStep();
    void RequestDayTicks(int ymd);
    void OnDayTicks(std::uint64_t generation, std::uint64_t tag, bool ok, const QByteArray& body);
    void ReplayDay(std::uint64_t generation);  // worker
    void OnReplayed();
    void TakeDeferredReply();
    void StartWorker(std::function<void()> job);
    void RunStrategyPopup();
    // The strategy packet's rules for the back-test, and the number of buys the day view shows.
    void ApplyStrategy();
    // Takes what the rules and workers left in Pending and shows it.
    void Flush();
    // Asks the GUI thread to flush (any thread; once until it has).
    void RequestFlush();
    // Under the mutex: a log row for the GUI.
    void QueueLog(int ymd, int hms, std::u16string text, ColorRef colour);
    void EnableCloseBuy(bool on);
    void SetAutoRunCaption();
    // The series' view after a load or a new day, and the slider and scroll bar with it.
    void ApplyView(int end, int start);
    void SyncBars();
    void OnHScroll(int code, int pos, bool fromSlider);
    const ov::TICK* DayAt(int seriesIndex) const;  // under the mutex
    void DrawOverlay();
    void ToolEffect(const TrainingChartTools::Effect& e);
    void OnTooltipTimer();

    TrainingHost& link_;
    std::function<void(const ov::Packet&)> send_;
    const ovp::Hwnd self_;

    // The window's mutex: the rules, the days, the stock and data packets, Pending.
    mutable std::mutex mutex_;
    std::unique_ptr<Sink> sink_;
    TrainingRules rules_;
    ov::Packet stock_{ov::kind::kPlain};
    std::u16string data_;
    std::vector<ov::TICK> days_;
    int current_ = -1;
    int daysPlayed_ = 0;
    Pending pending_;
    std::atomic<bool> flushPosted_{false};

    ov::Packet strategy_{ov::kind::kPlain};  // GUI thread
    ov::CChartSeries series_{u"000000"};
    std::thread worker_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> loading_{false};
    std::atomic<bool> closing_{false};
    std::optional<std::u16string> deferredReply_;
    std::uint64_t generation_ = 0;
    std::uint64_t downloadTag_ = 0;
    int staleDownloads_ = 0;
    bool autoRun_ = false;
    bool laidOut_ = false;
    ovp::HttpClient* http_ = nullptr;

    COVChartCandleObj candle_;
    COVChartVolumeObj volume_;
    CTrainingTickViewObj tickView_;
    CTrainingJanObj jan_;
    CTrainingSummaryObj summary_;
    CTrainingLogGridObj log_;
    ovzone::CButtonObj buttons_[5];
    QScrollBar* scroll_ = nullptr;
    QSlider* slider_ = nullptr;
    QRect scrollRect_, sliderRect_;
    std::vector<ov::Packet> logRows_;
    std::vector<ov::Packet> summaryRows_;
    // The last summary row is the stock under training, kept up to date as it is played; the next
    // day list makes it final.
    bool liveSummaryRow_ = false;
    TrainingAccountView accountView_;
    int limit_ = 4;

    TrainingChartTools tools_;
    ScrollApply scrollApply_;
    int viewEnd_ = 270, viewStart_ = 0;
    QImage background_;
    bool copyBackground_ = false;
    QPoint tipPoint_{-1, -1};
    QRect tipRect_;
};

}  // namespace ovui::training
