#pragma once
// The product's a scroll bar: the toolkit's own control under the system's class name, so owners use
// it as the plain control and the look comes from the installed visual manager. GUI thread only.
#include <QEvent>
#include <QScrollBar>

namespace ov {

class COVScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    // The style's size, asked once per style: a grid places its rows by its bars' extent on every
    // new list and every paint, and the style answers through its whole layout each time.
    QSize sizeHint() const override
    {
        if (!hint_.isValid())
            hint_ = QScrollBar::sizeHint();
        return hint_;
    }

protected:
    void changeEvent(QEvent* e) override
    {
        if (e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange)
            hint_ = QSize();
        QScrollBar::changeEvent(e);
    }

private:
    mutable QSize hint_;
};

}  // namespace ov
