#pragma once
// A small check square: a 1-pixel dark outline filled with the button face colour, and a white
// tick while checked. A click flips the check and tells the owner (WM_COMMAND with the id). GUI
// thread only.
#include <QColor>

#include "common/ui/ButtonKeys.h"
#include "platform/window/WidgetWindow.h"

namespace ov {

class CMAButton : public ovp::WidgetWindow {
public:
    CMAButton(QWidget* parent, ovp::Hwnd owner, int controlId);

    void SetCheck(bool checked);
    bool GetCheck() const { return checked_; }

    QColor faceColor{240, 240, 240};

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
    ovp::Hwnd owner_;
    int controlId_;
    bool checked_ = false;
    ButtonKey key_;  // the pressing key it saw go down
};

}  // namespace ov
