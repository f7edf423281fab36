// The pop-out's drawing tools as the user sees them while drawing: which guide line follows the
// cursor for each tool, the value and date labels beside it, and where the vertical guide reaches.
// The presses that make the lines are in CPopOVChart.cpp. GUI thread.
#include <algorithm>
#include <mutex>
#include <string>

#include "common/charts/CChartSeries.h"
#include "common/packet/PacketTags.h"
#include "ui/charts/COVChartVolume.h"
#include "ui/charts/CPopOVChart.h"
#include "ui/charts/ChartTips.h"

namespace ovui::charts {

QRect CPopOVChart::PlotOf(const COVBaseChart* pane) const
{
    const QRect g = pane->geometry();
    return QRect(g.left(), g.top(), pane->Layout().valueAxis.left, std::max(0, g.height() - pane->timeAxisHeight));
}

int CPopOVChart::DateTipTop() const
{
    return PlotOf(lowerPane).bottom() + 1 + 1;
}

void CPopOVChart::PlaceGuides()
{
    const int top = candlePane->y();
    const int bottom = tool_ == kPointer ? oChart_->geometry().bottom() + 1 : PlotOf(lowerPane).bottom() + 1;
    crossV->y = top;
    crossV->setGeometry(crossV->x, top, 1, std::max(1, bottom - top));
}

void CPopOVChart::TrackCursor(QPoint at)
{
    overPlots_ = PlotOf(candlePane).contains(at) || PlotOf(lowerPane).contains(at);
    // The O chart's guide and percent are its own, moved by the pointer's moves over it.
    if (oChart_->geometry().contains(at))
        return;
    if (tool_ == kPointer)
        COVChartWnd::TrackCursor(at);
    else
        TrackTool(at);
}

void CPopOVChart::ShowValueTip(QPoint at, const COVBaseChart* pane, std::int64_t value)
{
    if (value <= 0) {
        valueTip->SetTipText({});
        return;
    }
    valueTip->setGeometry(PlotOf(pane).right() + 1 + 2, at.y() - 7, 55, 15);
    valueTip->SetTipText(Commas(value));
    valueTip->raise();
}

void CPopOVChart::ShowDateTip(QPoint at, const ov::TICK* bar)
{
    if (!bar) {
        dateTip->SetTipText({});
        return;
    }
    dateTip->move(at.x() - 30, DateTipTop());
    dateTip->SetTipText(DateTipText(*bar, Period()));
    dateTip->raise();
}

void CPopOVChart::TrackTool(QPoint at)
{
    // The bar tooltip and the zoom band belong to the pointer.
    barTip->SetTipText({});
    const QRect candle = PlotOf(candlePane), volume = PlotOf(lowerPane);
    const QRect chart(candle.left(), candle.top(), candlePane->width(),
                      oChart_->geometry().bottom() + 1 - candle.top());
    if (!chart.contains(at)) {
        ForgetCursor();
        return;
    }
    lastCursor = at;
    COVBaseChart* pane = candle.contains(at)   ? static_cast<COVBaseChart*>(candlePane)
                         : volume.contains(at) ? lowerPane
                                               : nullptr;
    if (!pane) {
        // Over the O chart or an axis: no tool draws there.
        HideGuides();
        ClearTips();
        return;
    }
    const QPoint local = pane->mapFrom(this, at);
    const std::int64_t value = pane->ValueAtPoint(local.x(), local.y());
    ov::CChartSeries& s = model_->Series();
    std::scoped_lock hold(s);
    const ov::TICK* bar = candlePane->TickAtX(candlePane->mapFrom(this, at).x());
    switch (tool_) {
    case kHorizontal:
        crossV->Hide();
        dateTip->SetTipText({});
        crossH->ShowAt(crossH->x, at.y());
        ShowValueTip(at, pane, value);
        break;
    case kMultiBuy:
        // The line goes on the candle plot only; over the volume plot the label alone tells the volume.
        crossV->Hide();
        dateTip->SetTipText({});
        if (pane == candlePane)
            crossH->ShowAt(crossH->x, at.y());
        else
            crossH->Hide();
        ShowValueTip(at, pane, value);
        break;
    case kVertical:
        crossH->Hide();
        valueTip->SetTipText({});
        if (bar)
            crossV->ShowAt(at.x(), crossV->y);
        else
            crossV->Hide();
        ShowDateTip(at, bar);
        break;
    case kSegment: {
        // The pane the drag started in draws the rubber band itself; the labels follow the cursor
        // once it has moved from the press.
        HideGuides();
        const COVBaseChart* dragged = candlePane->Measuring()  ? static_cast<const COVBaseChart*>(candlePane)
                                      : lowerPane->Measuring() ? lowerPane
                                                               : nullptr;
        if (dragged && dragged->MeasureLast().x() >= 0) {
            ShowValueTip(at, pane, value);
            ShowDateTip(at, bar);
        } else {
            ClearTips();
        }
        break;
    }
    default:
        break;
    }
}

void CPopOVChart::RefreshLadder()
{
    const auto& lines = candlePane->chartLines;
    if (!services_.config ||
        std::none_of(lines.begin(), lines.end(), [](const ChartLine& l) { return l.type == u'M'; }))
        return;
    // The settings' keys as the configuration holds them; one missing takes its default.
    ov::Packet settings(ov::kind::kPlain);
    const auto take = [&](const std::string& key) {
        if (const std::u16string value = services_.config(key); !value.empty())
            settings.AddTag(key, value);
    };
    take("TR_LIMIT");
    take("TR_MULTI");
    const int limit = static_cast<int>(std::clamp<std::int64_t>(settings.GetTagInt64(ov::tag::TR_LIMIT, 4), 0, 50));
    for (int j = 1; j <= limit; ++j)
        take("TR_TARGET" + std::to_string(j));
    candlePane->ladder = LadderSettings::FromConfig(settings);
}

}  // namespace ovui::charts
