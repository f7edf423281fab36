#pragma once
// What the small drawn buttons share (the check square, the check box and the round button): a
// check state the button draws, and a click, by the left button released over it or by a pressing
// key it saw go down (ButtonKey), that tells the owner (WM_COMMAND with the id). Each button
// draws itself and says what else its click does. GUI thread only.
#include <string_view>

#include "common/ui/ButtonKeys.h"
#include "platform/window/WidgetWindow.h"

namespace ov {

class OwnerButton : public ovp::WidgetWindow {
public:
    void SetCheck(bool checked);
    bool GetCheck() const { return checked_; }

protected:
    OwnerButton(std::string_view className, QWidget* parent, ovp::Hwnd owner, int controlId);

    // A click: the owner is told. A button that changes its check first does so, then calls this.
    virtual void Click();
    // Whether the release of a pressing key (Space, Enter) clicks the button: either does.
    virtual bool ClickedBy(const QKeyEvent&) const { return true; }

    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

    bool checked_ = false;

private:
    ovp::Hwnd owner_;
    int controlId_;
    ButtonKey key_;  // the pressing key it saw go down
};

}  // namespace ov
