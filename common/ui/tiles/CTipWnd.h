#pragma once
// A small text box: the tile's price label and its bar information box (the order-book window
// uses it too). Setting a text shows a hidden box and repaints it; an empty text hides it.
#include <QColor>
#include <QString>

#include "platform/window/WidgetWindow.h"

namespace ov::tiles {

class CTipWnd : public ovp::WidgetWindow {
public:
    explicit CTipWnd(QWidget* parent = nullptr);

    void SetTipText(const QString& text);
    const QString& Text() const { return text_; }

    QColor backColor = Qt::white;
    QColor textColor = Qt::black;
    int margin = 1;
    int plain = 0;  // 1: white, no frame, the text over the whole box

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
};

}  // namespace ov::tiles
