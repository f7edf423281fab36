#pragma once
// The main view's O-chart tab (chart id 2): the O chart of the stock's days under a 40-px header
// with the target and stop edits, the hit counts and the recommended values, a vertical slider for
// the percent range, a scroll bar and a zoom slider. A load puts the lines on the recommended
// values. A press above 0 % in the plot places the target line there and turns the target trial on
// or off (below 0 %: the stop); while a trial is on, the cells, counts and edit follow the
// percentage under the mouse and the line stays. Typing a value and pressing Enter or leaving the
// edit places that line (target 0..30, stop -30..0) and ends its trial. GUI thread, apart from the
// model (see COVChartWnd).
#include <memory>

#include "common/ui/CMyLine.h"
#include "common/ui/COVEdit.h"
#include "common/ui/COVScrollBar.h"
#include "common/ui/COVSliderCtrl.h"
#include "common/ui/tiles/CTipWnd.h"
#include "platform/window/WidgetWindow.h"
#include "ui/charts/COVChartOV.h"
#include "ui/charts/ChartModel.h"
#include "ui/core/app/FramePacer.h"

namespace ovui::charts {

class CCTOChart : public ovp::WidgetWindow {
public:
    static constexpr int kChartId = 2;
    static constexpr int kHeader = 40;

    // On `model` when given (CCTChart::NewModel's, which the worker may have loaded before the
    // window was made), else on a new one.
    explicit CCTOChart(ChartHost& host, QWidget* parent = nullptr, std::shared_ptr<ChartModel> model = nullptr);
    ~CCTOChart() override;

    const std::shared_ptr<ChartModel>& Model() const { return model_; }
    // The edits: 0 the lines' values, > 0 a trial target, < 0 a trial stop (shown without sign).
    void SetLineEdits(double p);
    void CommitTarget();
    void CommitStop();
    // The percent range of the axis (the vertical slider's 1..30).
    void SetRange(int range);
    // Cursor tracking in tab coordinates (timer 1411 reads the cursor while the tab is active).
    void TrackCursor(QPoint at);
    // A press in tab coordinates: places the target or stop line when it lies in the plot.
    void PressAt(QPoint at);
    // Timer 1411 runs while the cursor is over the tab; true while it runs.
    bool Tracking() const { return tracking_; }

    COVChartOV* oChart = nullptr;
    ov::COVEdit* targetEdit = nullptr;
    ov::COVEdit* stopEdit = nullptr;
    ov::COVScrollBar* scrollBar = nullptr;
    ov::COVSliderCtrl* zoomSlider = nullptr;
    ov::COVSliderCtrl* rangeSlider = nullptr;
    ov::CMyLine* crossV = nullptr;
    ov::CMyLine* crossH = nullptr;
    ov::tiles::CTipWnd* dateTip = nullptr;
    ov::tiles::CTipWnd* percentTip = nullptr;
    int targetTrial = 0;
    int stopTrial = 0;
    double lastPercent = -1.0;
    int pctRange = 7;
    int scrollPos = 0;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    // Starts timer 1411 unless it runs; it stops once a tick finds the cursor off the tab (a tab
    // nobody points at costs no wake-ups).
    void KeepTracking();
    // Another stock's bars: the cross-hair and tips of the last one go.
    void ClearCursorMarks();
    void RecalcLayout();
    void OnDataLoaded();
    void ApplyView(int end, int start);
    // The O chart's plot in tab coordinates.
    QRect Plot() const;

    std::shared_ptr<ChartModel> model_;
    bool tracking_ = false;
    std::u16string shownCode_;  // the stock whose bars were loaded last
    // Quotes repaint the O chart and the header at most once a frame.
    FramePacer quotePaints_;
};

}  // namespace ovui::charts
