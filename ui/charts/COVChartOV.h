#pragma once
// The O chart: for every day, how far the high went above and the low below the previous close,
// as bars from a 0 % line on a symmetric percent axis; a row of cells above marks the days whose
// high passed the target percentage, a row below those whose low went under the stop, and two lines
// show the target and the stop. With a header strip it also shows the series' recommended target
// and stop, two edit fields for trial percentages and the hit counts. RecountHits marks the cells
// for a trial value without moving the lines. GUI thread.
#include <optional>
#include <utility>

#include "common/ui/COVEdit.h"
#include "ui/charts/COVBaseChart.h"

namespace ovui::charts {

class COVChartOV : public COVBaseChart {
public:
    explicit COVChartOV(QWidget* parent = nullptr);

    void CalcLayout() override;
    void Draw(ChartCanvas& canvas) override;
    void DrawSeries(ChartCanvas& canvas) override;
    void DrawValueAxis(ChartCanvas& canvas) override;

    // The percentage at a point in screen coordinates (client coordinates: PercentAtClient).
    double PercentAtPoint(int screenX, int screenY) const;
    double PercentAtClient(int y) const;
    // Marks the cells and counts the hits for a trial target (value > 0) or stop (value < 0);
    // targetPct and stopPct stay. ClearTrial returns to them.
    void RecountHits(double value);
    void ClearTrial();
    // The visible days whose high passed the target and whose low went under the stop (a trial
    // value in place of its own line), as the cells mark them.
    std::pair<int, int> CountHits() const;
    void DrawHitStats(ChartCanvas& canvas);
    // Shows the edit fields with the target and stop, or the trial value in place of one of them.
    void SetLineEdits(double value);
    // A percentage typed into an edit; what is not a number reads 0.
    static double TypedPercent(const ov::COVEdit* edit);

    int pctRange = 7;
    int hitCellHeight = 4;
    int headerHeight = 0;
    int hitsTarget = 0;
    int hitsStop = 0;
    double targetPct = 3.0;
    double stopPct = -3.0;
    static constexpr int kTargetEditId = 101, kStopEditId = 102;
    ov::COVEdit* targetEdit = nullptr;  // control id 101
    ov::COVEdit* stopEdit = nullptr;    // control id 102
    // Hears WM_COMMAND with the edit's id when the user finishes typing in one (Enter or leaving
    // it); the owner takes the value.
    ovp::Hwnd owner;

    static inline const QColor kNeutral{210, 210, 210};
    static inline const QColor kAxisPen{50, 50, 50};
    static inline const QColor kTarget{207, 0, 0};
    static inline const QColor kStop{0, 0, 184};
    static inline const QColor kTargetCell{226, 216, 214};
    static inline const QColor kStopCell{214, 221, 231};

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    std::optional<double> trial_;
};

}  // namespace ovui::charts
