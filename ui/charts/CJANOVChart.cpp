/*
 * Turns presses and cursor moves over the O chart into target and stop lines, hit counts and a
 * percentage tip. The handlers map the window point into the pane and test it against the plot.
 * TrackLower calls MoveOnPane itself, so tracking the cursor also recounts the hits.
 */
#include "ui/charts/CJANOVChart.h"

namespace ovui::charts {

CJANOVChart::CJANOVChart(ChartHost& host, QWidget* parent)
    : COVChartWnd(host, kChartId, new COVChartOV(), 0.5, parent), oChart_(static_cast<COVChartOV*>(lowerPane))
{
    SetPeriod("D");
}

bool CJANOVChart::PressOnPane(COVBaseChart* pane, QPoint windowPoint)
{
    if (pane != oChart_)
        return false;
    const QPoint local = oChart_->mapFrom(this, windowPoint);
    if (!oChart_->Layout().plot.Contains(local))
        return false;
    const double value = oChart_->PercentAtClient(local.y());
    // A press at 5 % and then one at 3 % leaves the line at 3 with the trial off. Exactly 0
    // changes nothing, yet the press counts as handled.
    if (value > 0) {
        oChart_->targetPct = value;
        targetTrial = !targetTrial;
    } else if (value < 0) {
        oChart_->stopPct = value;
        stopTrial = !stopTrial;
    }
    if (value != 0) {
        if (!targetTrial && !stopTrial)
            oChart_->ClearTrial();
        oChart_->InvalidateChart();
    }
    return true;
}

void CJANOVChart::MoveOnPane(COVBaseChart* pane, QPoint windowPoint)
{
    if (pane != oChart_)
        return;
    const QPoint local = oChart_->mapFrom(this, windowPoint);
    if (!oChart_->Layout().plot.Contains(local))
        return;
    const double p = oChart_->PercentAtClient(local.y());
    if (p == lastPercent)
        return;
    // A trial follows only its own side of zero; on the other side the last counts stay.
    if ((targetTrial && p > 0) || (stopTrial && p < 0))
        oChart_->RecountHits(p);
    lastPercent = p;
}

void CJANOVChart::TrackLower(QPoint at, const ov::TICK& bar)
{
    const QPoint local = oChart_->mapFrom(this, at);
    const Box& plot = oChart_->Layout().plot;
    if (!plot.Contains(local)) {
        COVChartWnd::TrackLower(at, bar);
        return;
    }
    crossH->ShowAt(crossH->x, at.y());
    MoveOnPane(oChart_, at);
    valueTip->setGeometry(oChart_->x() + plot.right + 2, at.y() - 7, 55, 15);
    valueTip->SetTipText(Fixed(oChart_->PercentAtClient(local.y()), 1) + QStringLiteral("％"));
    valueTip->raise();
}

}  // namespace ovui::charts
