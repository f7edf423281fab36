#pragma once
// A check box (style 0) or radio button (style 1) with a fixed 3D box in the system's classic
// greys, its own background and text colours and the 9-point 굴림 font. A click checks it (a check
// box flips, a radio button only turns on) and tells the owner (WM_COMMAND with the id). GUI
// thread only.
#include <QColor>
#include <QFont>
#include <QString>

#include "common/ui/ButtonKeys.h"
#include "platform/window/WidgetWindow.h"

namespace ov {

class COVCheckbox : public ovp::WidgetWindow {
public:
    COVCheckbox(const QString& text, QWidget* parent, ovp::Hwnd owner, int controlId);

    void SetCheck(bool checked);
    bool GetCheck() const { return checked_; }
    QString Text() const { return text_; }

    QColor backColor{255, 255, 255};
    QColor textColor{0, 0, 0};
    QFont font;
    int style = 0;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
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
    ButtonKey key_;  // the pressing key it saw go down
};

}  // namespace ov
