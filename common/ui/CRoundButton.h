#pragma once
// A push or check button drawn as a rounded rectangle (style 0) or a tab (style 1) in the product's
// beige colours; the owner may change every colour, the corner size and the font after building
// it. A click flips nothing by itself: the owner sets the check. GUI thread only.
#include <QColor>
#include <QFont>
#include <QString>

#include "common/ui/ButtonKeys.h"
#include "platform/window/WidgetWindow.h"

namespace ov {

// Each channel c becomes c + 30 when c <= 224, else 255: the inner bevel of square buttons.
QColor LighterShade(const QColor& c);

class CRoundButton : public ovp::WidgetWindow {
public:
    CRoundButton(const QString& text, QWidget* parent, ovp::Hwnd owner, int controlId);

    void SetCheck(bool checked);
    bool GetCheck() const { return checked_; }
    QString Text() const { return text_; }
    // A new caption, drawn at once.
    void SetText(const QString& text);

    int style = 0;
    QColor backColor{238, 227, 197};
    QColor checkedBackColor{217, 198, 158};
    QColor textColor{50, 50, 50};
    QColor checkedTextColor{50, 50, 50};
    QColor borderColor{238, 227, 197};
    QColor checkedBorderColor{161, 131, 77};
    int roundness = 2;
    QFont font;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    // The second press of a double click is no new press: its release clicks nothing, so a
    // double click asks its owner once (a popup the button opens opens once).
    void mouseDoubleClickEvent(QMouseEvent*) override;
    // Space (and Enter on a push button) presses the control when it has the focus.
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void Click();

protected:
private:
    QString text_;
    ovp::Hwnd owner_;
    int controlId_;
    bool checked_ = false;
    bool doubleClick_ = false;  // the release ahead ends a double click
    ButtonKey key_;             // the pressing key it saw go down
};

}  // namespace ov
