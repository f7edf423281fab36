#pragma once
// The chart window: a candle pane over a lower pane (volume here, the O chart in CJANOVChart) with
// a splitter between them, period buttons with the minute combo, moving-average switches, a scroll
// bar, a zoom slider, drag-to-zoom and an optional header with the stock's name and quote. It asks
// the relay server for its bars (3011) and shows what its ChartModel holds: the main view's worker
// loads replies and quotes into the model, which posts this window UM_PACKET (3011 loaded, 2002
// quote) to repaint. A period change sets the window, both panes and the series together.
// GUI thread, apart from the model.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ui/CMAButton.h"
#include "common/ui/CMyLine.h"
#include "common/ui/CMySplitter.h"
#include "common/ui/CMyZone.h"
#include "common/ui/COVComboBox.h"
#include "common/ui/COVScrollBar.h"
#include "common/ui/COVSliderCtrl.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/tiles/CTipWnd.h"
#include "platform/window/WidgetWindow.h"
#include "ui/charts/COVChartCandle.h"
#include "ui/charts/ChartModel.h"
#include "ui/core/app/FramePacer.h"

namespace ovui::charts {

// The texts of the header line after the name: price with the sign mark, change and rate; the
// volume; the volume against the previous day's, each with its colour.
struct HeaderPart {
    QString text;
    QColor color;
};
std::vector<HeaderPart> HeaderTexts(const ov::CPKT& quote, std::int64_t previousVolume);

// The scroll bar of a view: its limit (the last thumb position), page and thumb position.
struct ScrollState {
    int limit = 0;
    int page = 0;
    int pos = 0;
};
ScrollState ScrollFor(int count, int viewEnd, int viewStart, int viewStartSetting);
// The zoom slider (1..bar count at the visible count) and the scroll bar (ScrollFor) of a loaded
// series, set without their signals (series lock held); the thumb position.
int SyncViewControls(const ov::CChartSeries& s, int viewStartSetting, QSlider* zoom, QScrollBar* scroll);

class COVChartWnd : public ovp::WidgetWindow {
public:
    static constexpr int kScrollTimer = 1410;
    static constexpr int kTrackTimer = 1411;  // cursor tracking, every 5 ms while it has work
    static constexpr int kCandleId = 2014, kLowerId = 2015;

    COVChartWnd(ChartHost& host, int chartId, QWidget* parent = nullptr);
    ~COVChartWnd() override;

    // Shared with the main view's worker, which loads replies and quotes into it.
    const std::shared_ptr<ChartModel>& Model() const { return model_; }

    void SetCode(const std::u16string& code);
    // Sets the period of the window, its panes and its series.
    void SetPeriod(std::string_view period);
    std::string Period() const { return model_->Period(); }
    void SetHeaderVisible(bool visible);
    // Without the period buttons, the minute combo and the average switches (the main view's
    // chart tabs, which always show days), the charts start 3 px below the top.
    void SetControlsShown(bool shown);
    // Asks the relay server for the bars of the code in the period.
    void RequestData();
    // The buttons, the combo and the moving-average switches.
    void OnCommand(int id);
    virtual void RecalcLayout();
    void SyncPeriodButtons();
    void ZoomToDrag(int x);
    // The view {end, start} that a zoom drag over `span` px leaves, from the bar of index `from`
    // (where it started) to the bar of index `to` (where it ended; index 0 the newest) of `count`:
    // a drag towards newer bars shows the bars between its ends, any other the whole series.
    virtual std::pair<int, int> DragView(int from, int to, int span, int count) const;
    // The scroll bar's thumb moved (what timer 1410 applies).
    void ApplyScroll();
    // Cursor tracking (timer 1411): while the window's top-level window is active, follows the
    // mouse with the guides and tips (TrackCursor with the cursor in window coordinates).
    void UpdateTooltip();
    // Timer 1411 runs while the cursor is over the window or a drag lasts; true while it runs.
    bool Tracking() const { return tracking_; }
    virtual void TrackCursor(QPoint at);

    COVChartCandle* candlePane = nullptr;
    COVBaseChart* lowerPane = nullptr;
    ov::CMySplitter* splitter = nullptr;
    ov::CRoundButton* periodButtons[4] = {};
    ov::COVComboBox* minuteCombo = nullptr;
    ov::CMAButton* maButtons[5] = {};
    ov::COVScrollBar* scrollBar = nullptr;
    ov::COVSliderCtrl* zoomSlider = nullptr;
    ov::CMyZone* zoomZone = nullptr;
    ov::CMyLine* crossV = nullptr;
    ov::CMyLine* crossH = nullptr;
    ov::CMyLine* dragMarker = nullptr;
    ov::tiles::CTipWnd* dateTip = nullptr;   // id 113
    ov::tiles::CTipWnd* valueTip = nullptr;  // id 114
    ov::tiles::CTipWnd* barTip = nullptr;    // id 115
    QPoint lastCursor{-1, -1};
    int splitY = 0;
    int scrollPos = 0;
    int dragStartX = 0, dragStartY = 0;
    bool dragging = false;
    bool headerVisible = false;

protected:
    // A window whose lower pane is `lower` and whose splitter starts at `split` of the height, on
    // `model` when given (made before the window, of the same chart id), else on a new one.
    COVChartWnd(ChartHost& host, int chartId, COVBaseChart* lower, double split, QWidget* parent,
                std::string_view className = "COVChartWnd", std::shared_ptr<ChartModel> model = nullptr);
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;
    void changeEvent(QEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A left press on a pane: true starts a drag-to-zoom at the point (window coordinates).
    virtual bool PressOnPane(COVBaseChart* pane, QPoint windowPoint);
    virtual void MoveOnPane(COVBaseChart*, QPoint) {}
    // The cursor (window coordinates) over the lower pane's area with `bar` under it; the volume
    // chart shows the guides and the volume under the cursor.
    virtual void TrackLower(QPoint at, const ov::TICK& bar);
    // The candle and lower areas in window coordinates: each pane less its value axis.
    QRect CandleArea() const;
    QRect LowerArea() const;
    void HideGuides();
    void ClearTips();
    // The cross-hair, the date and value tips and the bar tooltip gone: what they read was the
    // pointer's on bars, a scale or a place that no longer hold (another stock or period, a new
    // size, the pointer off the plots).
    void ForgetCursor();
    // Both guides at the point, the bar's date under it and `value` beside the value axis.
    void ShowGuides(QPoint at, const ov::TICK& bar, const QRect& area, const QString& value);
    // Where the date under the vertical guide shows: in the candle pane's time strip.
    virtual int DateTipTop() const { return CandleArea().bottom() + 1 - 18; }
    // The data of the model changed (a load).
    void OnDataLoaded();
    // A quote moved the bars: the panes (and the header band) are drawn again, at most once a frame.
    void OnQuoteApplied();
    virtual void RepaintPanes();
    // Starts timer 1411 unless it runs: its next tick looks at the cursor, and it stops again once
    // the cursor is off the window with no drag (an idle chart costs no wake-ups).
    void KeepTracking();
    // The bars changed: the guides and tips follow them under a cursor at rest.
    void FollowBars();
    // The zoom slider changed the visible bars (the view range is already set).
    virtual void ViewZoomed() {}
    int ChartTop() const { return (headerVisible ? 20 : 0) + (controlsShown_ ? 30 : 3); }

    std::shared_ptr<ChartModel> model_;
    double defaultSplit_ = 0.8;
    bool controlsShown_ = true;
    int draggedSplit_ = -1;             // the bar's y after a drag, until the next resize
    COVBaseChart* dragPane_ = nullptr;  // where the zoom drag started
    FramePacer quotePaints_{[this] { OnQuoteApplied(); }};
    bool tracking_ = false;
    std::u16string shownCode_;  // the stock whose bars were loaded last
    std::string shownPeriod_;   // and their period
};

}  // namespace ovui::charts
