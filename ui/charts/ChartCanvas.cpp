/*
 * Turns chart drawing calls either into pixels or into a list. One canvas paints at once through a
 * QPainter it holds by reference, so the painter must outlive it, and pen, brush and font changes
 * stay on that painter. The other appends each call to one shared list in call order, which can
 * then be read back by kind or as texts.
 */
#include "ui/charts/ChartCanvas.h"

#include <QFontMetrics>

namespace ovui::charts {
namespace {

// Right wins over centre when both bits are set; with no bit set the text goes left and top.
Qt::Alignment ToQt(int align)
{
    Qt::Alignment a;
    a |= (align & kRight) ? Qt::AlignRight : (align & kHCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
    a |= (align & kVCenter) ? Qt::AlignVCenter : Qt::AlignTop;
    return a;
}

}  // namespace

QtChartCanvas::QtChartCanvas(QPainter& painter) : painter_(painter) {}

void QtChartCanvas::FillRect(const Box& box, const QColor& color)
{
    if (box.Width() > 0 && box.Height() > 0)
        painter_.fillRect(box.ToQRect(), color);
}

void QtChartCanvas::FrameRect(const Box& box, const QColor& color)
{
    if (box.Width() <= 0 || box.Height() <= 0)
        return;
    painter_.setPen(QPen(color, 1));
    painter_.setBrush(Qt::NoBrush);
    // A 1 px outline covers one pixel more than the size passed, hence the less 1: a box 10 wide
    // at x 5 paints columns 5 to 14.
    painter_.drawRect(box.left, box.top, box.Width() - 1, box.Height() - 1);
}

void QtChartCanvas::Line(QPoint a, QPoint b, const QColor& color, int width, bool dotted)
{
    QPen pen(color, width);
    // Qt's default square cap would lengthen a wide line by half its width at both ends.
    pen.setCapStyle(Qt::FlatCap);
    if (dotted)
        pen.setStyle(Qt::DotLine);
    painter_.setPen(pen);
    // GDI leaves the end point out; a horizontal or vertical line stops one pixel short.
    QPoint end = b;
    // From x 10 to 20 the line ends at 19, from 20 to 10 at 11; slanted lines and single points
    // keep their end.
    if (a.y() == b.y() && a.x() != b.x())
        end.rx() += a.x() < b.x() ? -1 : 1;
    else if (a.x() == b.x() && a.y() != b.y())
        end.ry() += a.y() < b.y() ? -1 : 1;
    painter_.drawLine(a, end);
}

void QtChartCanvas::Polyline(const std::vector<QPoint>& points, const QColor& color)
{
    if (points.size() < 2)
        return;
    painter_.setPen(QPen(color, 1));
    painter_.drawPolyline(points.data(), static_cast<int>(points.size()));
}

void QtChartCanvas::Text(const Box& box, const QString& text, int align, const QColor& color, const QColor& back)
{
    // The background covers the text's bounds, not the whole box, and must be filled before the
    // text is drawn.
    if (back.alpha() > 0) {
        QRect r = painter_.fontMetrics().boundingRect(box.ToQRect(), ToQt(align) | Qt::TextSingleLine, text);
        painter_.fillRect(r, back);
    }
    painter_.setPen(color);
    painter_.drawText(box.ToQRect(), ToQt(align) | Qt::TextSingleLine | Qt::TextDontClip, text);
}

void QtChartCanvas::SetFont(const QFont& font)
{
    painter_.setFont(font);
}

QSize QtChartCanvas::TextSize(const QString& text) const
{
    const QFontMetrics m = painter_.fontMetrics();
    return QSize(m.horizontalAdvance(text), m.height());
}

void RecordingCanvas::FillRect(const Box& box, const QColor& color)
{
    // Empty boxes are recorded too, though the painting canvas skips them.
    items.push_back({Op::Fill, box, {}, {}, {}, color, {}, {}, 1, false});
}

void RecordingCanvas::FrameRect(const Box& box, const QColor& color)
{
    items.push_back({Op::Frame, box, {}, {}, {}, color, {}, {}, 1, false});
}

void RecordingCanvas::Line(QPoint a, QPoint b, const QColor& color, int width, bool dotted)
{
    // The end point is kept as passed, without the one-pixel shortening.
    items.push_back({Op::Line, {}, a, b, {}, color, {}, {}, width, dotted});
}

void RecordingCanvas::Polyline(const std::vector<QPoint>& points, const QColor& color)
{
    items.push_back({Op::Polyline, {}, {}, {}, points, color, {}, {}, 1, false});
}

void RecordingCanvas::Text(const Box& box, const QString& text, int, const QColor& color, const QColor& back)
{
    // The alignment is not recorded.
    items.push_back({Op::Text, box, {}, {}, {}, color, back, text, 1, false});
}

QSize RecordingCanvas::TextSize(const QString& text) const
{
    return QSize(kCharWidth * static_cast<int>(text.size()), kTextHeight);
}

std::vector<RecordingCanvas::Item> RecordingCanvas::Of(Op op) const
{
    std::vector<Item> out;
    for (const Item& i : items)
        if (i.op == op)
            out.push_back(i);
    return out;
}

std::vector<QString> RecordingCanvas::Texts() const
{
    std::vector<QString> out;
    for (const Item& i : items)
        if (i.op == Op::Text)
            out.push_back(i.text);
    return out;
}

}  // namespace ovui::charts
