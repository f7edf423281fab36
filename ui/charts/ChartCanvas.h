#pragma once
// What the chart panes draw on. Every pane paints through this interface, so the same drawing code
// paints a widget (QtChartCanvas over a QPainter) and feeds a test (RecordingCanvas, which keeps
// each operation with its geometry, colour and text, and measures text with a fixed metric so the
// label-overlap rules can be checked exactly). Rectangles are boxes with an exclusive right and
// bottom edge, as the chart arithmetic uses them. One thread at a time (the GUI thread for a widget).
#include <vector>

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QString>

#include "ui/charts/ChartGeometry.h"

namespace ovui::charts {

// How text sits in its box.
enum TextAlign : int {
    kLeft = 0x1,
    kRight = 0x2,
    kHCenter = 0x4,
    kTop = 0x20,
    kVCenter = 0x80,
};

class ChartCanvas {
public:
    virtual ~ChartCanvas() = default;
    virtual void FillRect(const Box& box, const QColor& color) = 0;
    // The outline of a box (its right and bottom pixels are the last inside it).
    virtual void FrameRect(const Box& box, const QColor& color) = 0;
    // A 1-px (or `width`) line from a to b, solid or dotted; b itself is not drawn, as GDI does.
    virtual void Line(QPoint a, QPoint b, const QColor& color, int width = 1, bool dotted = false) = 0;
    virtual void Polyline(const std::vector<QPoint>& points, const QColor& color) = 0;
    // Text in a box; `back` transparent (alpha 0) leaves what lies under the text.
    virtual void Text(const Box& box, const QString& text, int align, const QColor& color,
                      const QColor& back = QColor(0, 0, 0, 0)) = 0;
    virtual void SetFont(const QFont& font) = 0;
    // Width and height of a single line of text in the current font.
    virtual QSize TextSize(const QString& text) const = 0;
};

// Draws on a QPainter (a widget's off-screen image).
class QtChartCanvas final : public ChartCanvas {
public:
    explicit QtChartCanvas(QPainter& painter);
    void FillRect(const Box& box, const QColor& color) override;
    void FrameRect(const Box& box, const QColor& color) override;
    void Line(QPoint a, QPoint b, const QColor& color, int width, bool dotted) override;
    void Polyline(const std::vector<QPoint>& points, const QColor& color) override;
    void Text(const Box& box, const QString& text, int align, const QColor& color, const QColor& back) override;
    void SetFont(const QFont& font) override;
    QSize TextSize(const QString& text) const override;

private:
    QPainter& painter_;
};

// Keeps what was drawn. Text is measured as 6 px a character and 12 px high.
class RecordingCanvas final : public ChartCanvas {
public:
    enum class Op { Fill, Frame, Line, Polyline, Text };
    struct Item {
        Op op;
        Box box;
        QPoint a, b;
        std::vector<QPoint> points;
        QColor color;
        QColor back;
        QString text;
        int width = 1;
        bool dotted = false;
    };
    static constexpr int kCharWidth = 6;
    static constexpr int kTextHeight = 12;

    void FillRect(const Box& box, const QColor& color) override;
    void FrameRect(const Box& box, const QColor& color) override;
    void Line(QPoint a, QPoint b, const QColor& color, int width, bool dotted) override;
    void Polyline(const std::vector<QPoint>& points, const QColor& color) override;
    void Text(const Box& box, const QString& text, int align, const QColor& color, const QColor& back) override;
    void SetFont(const QFont&) override {}
    QSize TextSize(const QString& text) const override;

    std::vector<Item> items;
    // The items of one kind, or the texts drawn, in order.
    std::vector<Item> Of(Op op) const;
    std::vector<QString> Texts() const;
};

}  // namespace ovui::charts
