/*
 * Turns mouse events over the training chart into view ranges, chart lines and cross-hair guides,
 * beside plain functions for the scroll bar, the slider and the day tooltip. LeftDown keeps the
 * anchor of a drag, and LeftUp finishes it with a view range for the host to apply or a line added
 * to a zone's own list. Move records the last point; DrawGuides reads that point, the anchor and
 * the tool, and changes none of them. Bar indexes count from the newest bar, so they grow towards
 * the left.
 */
#include "ui/training/TrainingChartTools.h"

#include <algorithm>
#include <mutex>

#include "common/charts/CChartSeries.h"
#include "common/ui/CommaText.h"
#include "ui/charts/ChartGeometry.h"
#include "ui/charts/ChartTips.h"

namespace ovui::training {

// With i1 < i2 the release is on an older bar, so the drag went left. Of 200 bars, a drag from bar
// 10 at x 300 to bar 30 at x 100 gives {31, 10}; had the two points been only 15 units apart, it
// would give {200, 0}. A drag to the right has no such minimum length.
ViewRange ZoomByDrag(int i1, int i2, int anchorX, int releaseX, int barCount)
{
    if (i1 == i2 || (i1 < i2 && anchorX - releaseX < 20))
        return {barCount, 0};
    return {std::min(std::max(i1, i2) + 1, barCount), std::max(std::min(i1, i2), 0)};
}

// The slider moves the older end of the view while the newer end stays; a span below one bar falls
// back to the newest bar alone.
ViewRange ViewAtSlider(int position, int viewStart)
{
    if (position - viewStart < 1)
        return {1, 0};
    return {position, viewStart};
}

int ScrollPosition(int code, int trackPos, int current, int page, int minPos, int maxPos)
{
    int pos = current;
    switch (code) {
    case ovzone::SB_LINEUP:
        pos -= 1;
        break;
    case ovzone::SB_LINEDOWN:
        pos += 1;
        break;
    case ovzone::SB_PAGEUP:
        pos -= page;
        break;
    case ovzone::SB_PAGEDOWN:
        pos += page;
        break;
    case ovzone::SB_THUMBPOSITION:
    case ovzone::SB_THUMBTRACK:
        pos = trackPos;
        break;
    default:
        break;
    }
    // std::clamp is undefined when its upper bound lies below its lower one, so a maxPos under
    // minPos counts as minPos.
    return std::clamp(pos, minPos, std::max(minPos, maxPos));
}

// The scroll bar runs against the bar indexes: a position at the limit starts the view at the
// newest bar. Limit 100, position 80 and width 50 give {70, 20}.
ViewRange ViewAtScroll(int limit, int position, int viewWidth)
{
    const int start = std::max(limit - position, 0);
    return {start + viewWidth, start};
}

// Returns true just for the first scroll since the last timer or Reset, so that a burst of scrolls
// arms one timer; the later ones only replace the position.
bool ScrollApply::Scrolled(int position)
{
    position_ = position;
    const bool arm = !pending_;
    pending_ = true;
    return arm;
}

std::optional<ViewRange> ScrollApply::OnTimer(int limit, int viewWidth)
{
    pending_ = false;
    // Nothing to apply when the burst ended where it began, or when a Reset came after the last
    // scroll.
    if (position_ == applied_)
        return std::nullopt;
    applied_ = position_;
    return ViewAtScroll(limit, position_, viewWidth);
}

void ScrollApply::Reset(int position)
{
    position_ = applied_ = position;
    pending_ = false;
}

QString DayTooltipText(const ov::TICK& bar, std::string_view period)
{
    QString text = ovui::charts::BarTipText(bar, period);
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

QRect DayTooltipBox(QSize textSize, QPoint cursor, int areaRight)
{
    QRect box(cursor.x() + 5, cursor.y() + 5, textSize.width() + 20, textSize.height() + 20);
    // Near the right edge the box goes to the cursor's left: with the cursor at x 400 and
    // areaRight 500, left is 405, 555 is past the edge, and the box moves to 245.
    if (box.left() + 150 > areaRight)
        box.translate(-160, 0);
    return box;
}

// The 0.001 % of slack lets a value equal to the low or the high pass the strict comparisons: for
// a low of 10000 the bound is 9999.9.
bool TooltipShows(const ov::TICK& bar, std::int64_t value)
{
    return value > bar.low * (1 - 0.00001) && value < bar.high * (1 + 0.00001);
}

TrainingChartTools::TrainingChartTools(COVChartCandleObj& candle, COVChartVolumeObj& volume)
    : candle_(candle), volume_(volume)
{}

QRect TrainingChartTools::Plot() const
{
    return candle_.GetZone().adjusted(0, 0, -candle_.axisWidth, 0);
}

TrainingChartTools::Effect TrainingChartTools::SetTool(int tool)
{
    if (tool == kClear) {
        candle_.chartLines.clear();
        volume_.chartLines.clear();
        candle_.InvalidateZone();
        volume_.InvalidateZone();
        return {true, std::nullopt};
    }
    tool_ = tool;
    // A drag begun with the old tool must not finish as one of the new tool.
    dragging_ = false;
    return {true, std::nullopt};
}

TrainingChartTools::Effect TrainingChartTools::LeftDown(QPoint p)
{
    // Only these two tools need a press; the horizontal and vertical lines are placed by the
    // release alone.
    if ((tool_ == kZoom || tool_ == kTrend) && Plot().contains(p)) {
        anchor_ = p;
        dragging_ = true;
    }
    return {};
}

TrainingChartTools::Effect TrainingChartTools::LeftUp(QPoint p)
{
    Effect effect;
    switch (tool_) {
    case kZoom: {
        if (!dragging_)
            return effect;
        // Cleared before the lookups, so a release that finds no bar still ends the drag.
        dragging_ = false;
        int i1 = -1, i2 = -1;
        candle_.TickAtX(anchor_.x(), &i1);
        candle_.TickAtX(p.x(), &i2);
        ov::CChartSeries* series = candle_.Series();
        if (i1 < 0 || i2 < 0 || !series)
            return effect;
        effect.view = ZoomByDrag(i1, i2, anchor_.x(), p.x(), series->GetTickCount());
        effect.repaint = true;
        return effect;
    }
    case kHorizontal: {
        // The line belongs to the zone under the release and takes its value from that zone's
        // scale, so in the volume zone price1 is a volume. A release outside both zones adds
        // nothing.
        COVBaseChartObj* zone = candle_.GetZone().contains(p)   ? static_cast<COVBaseChartObj*>(&candle_)
                                : volume_.GetZone().contains(p) ? static_cast<COVBaseChartObj*>(&volume_)
                                                                : nullptr;
        if (!zone)
            return effect;
        ChartLine line;
        line.type = u'H';
        line.price1 = zone->ValueAtPoint(p.x(), p.y());
        zone->chartLines.push_back(line);
        effect.repaint = true;
        return effect;
    }
    case kTrend: {
        if (!dragging_)
            return effect;
        dragging_ = false;
        if (!Plot().contains(p))
            return effect;
        const ov::TICK* a = candle_.TickAtX(anchor_.x());
        const ov::TICK* b = candle_.TickAtX(p.x());
        const std::int64_t va = candle_.ValueAtPoint(anchor_.x(), anchor_.y());
        const std::int64_t vb = candle_.ValueAtPoint(p.x(), p.y());
        // Both ends need a bar and a value above 0, since the line is stored by date, time and
        // price instead of pixels and so does not depend on the view it was drawn in.
        if (!a || !b || va <= 0 || vb <= 0)
            return effect;
        ChartLine line;
        line.type = u'L';
        line.price1 = va;
        line.date1 = a->date;
        line.time1 = a->time;
        line.price2 = vb;
        line.date2 = b->date;
        line.time2 = b->time;
        candle_.chartLines.push_back(line);
        candle_.InvalidateZone();
        effect.repaint = true;
        return effect;
    }
    case kVertical: {
        // The bar under the release's x, as the cursor lookup takes it (at the plot's top).
        const auto& layout = candle_.Layout();
        const ov::TICK* bar =
            layout.frame.Contains(QPoint(p.x(), layout.plot.top + 2)) ? candle_.TickAtX(p.x()) : nullptr;
        if (!bar)
            return effect;
        ChartLine line;
        line.type = u'V';
        line.date1 = bar->date;
        line.time1 = bar->time;
        candle_.chartLines.push_back(line);
        // Each zone gets its own copy, so the vertical line crosses both.
        volume_.chartLines.push_back(line);
        effect.repaint = true;
        return effect;
    }
    default:
        return effect;
    }
}

TrainingChartTools::Effect TrainingChartTools::Move(QPoint p)
{
    // The point (-1, -1) stands for no guides; DrawGuides tests its x before drawing.
    last_ = Plot().contains(p) ? p : QPoint(-1, -1);
    return {};
}

TrainingChartTools::Effect TrainingChartTools::RightDown()
{
    last_ = {-1, -1};
    return {true, std::nullopt};
}

void TrainingChartTools::DrawGuides(QPainter& dc) const
{
    if (last_.x() < 0)
        return;
    const QRect plot = Plot();
    const QPoint p = last_;
    dc.save();
    // XOR makes the colours differ from those set here: over white, the zoom pen (207, 0, 0) shows
    // as (48, 255, 255) and the drag band (0, 255, 255) as red. White label text turns its box
    // back to the pen's own colour.
    dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QColor color = tool_ == kZoom ? QColor(207, 0, 0) : QColor(0, 0, 184);
    dc.setPen(color);
    dc.setFont(candle_.labelFont);
    const auto label = [&](const QRect& box, const QString& text) {
        dc.fillRect(box, color);
        dc.setPen(Qt::white);
        dc.drawText(box, Qt::AlignCenter, text);
        dc.setPen(color);
    };
    const ov::TICK* bar = candle_.TickAtX(p.x());
    const QString date = bar ? ovui::charts::DateTipText(*bar, candle_.period) : QString();
    const QString value = ::ov::Commas(candle_.ValueAtPoint(p.x(), p.y()));
    switch (tool_) {
    case kZoom:
        if (dragging_) {
            dc.setPen(Qt::NoPen);
            dc.fillRect(QRect(QPoint(std::min(anchor_.x(), p.x()), plot.top()),
                              QPoint(std::max(anchor_.x(), p.x()), plot.bottom())),
                        QColor(0, 255, 255));
            dc.setPen(color);
        }
        dc.drawLine(plot.left(), p.y(), plot.right(), p.y());
        dc.drawLine(p.x(), plot.top(), p.x(), plot.bottom());
        if (!date.isEmpty())
            label(QRect(p.x() - 40, plot.bottom() - 16, 80, 16), date);
        label(QRect(plot.right() + 1, p.y() - 8, candle_.axisWidth - 1, 16), value);
        break;
    case kHorizontal:
        dc.drawLine(plot.left(), p.y(), plot.right(), p.y());
        label(QRect(plot.right() + 1, p.y() - 8, candle_.axisWidth - 1, 16), value);
        break;
    case kVertical:
        dc.drawLine(p.x(), plot.top(), p.x(), plot.bottom());
        if (!date.isEmpty())
            label(QRect(p.x() - 40, plot.bottom() - 16, 80, 16), date);
        break;
    case kTrend:
        if (dragging_) {
            dc.drawLine(anchor_, p);
            const std::int64_t a = candle_.ValueAtPoint(anchor_.x(), anchor_.y());
            const std::int64_t b = candle_.ValueAtPoint(p.x(), p.y());
            // The change is measured from the anchor's value, which is also the one printed: 10000
            // to 10500 gives 5.00. An anchor value of 0 shows 0.00 instead of dividing by it.
            const double pct = a != 0 ? (b - a) * 100.0 / static_cast<double>(a) : 0.0;
            const QString text = ::ov::Commas(a) + u'(' + QString::asprintf("%.2f", pct) + QStringLiteral("%)");
            label(QRect(p.x() + 5, p.y() - 18, dc.fontMetrics().horizontalAdvance(text) + 6, 16), text);
        }
        break;
    default:
        break;
    }
    dc.restore();
}

}  // namespace ovui::training
