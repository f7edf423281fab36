/*
 * Turns mouse and key releases into one Click, which sends the owner a command synchronously.
 */
#include "common/ui/OwnerButton.h"

#include <QMouseEvent>

#include "common/ui/ControlMessages.h"

namespace ov {

OwnerButton::OwnerButton(std::string_view className, QWidget* parent, ovp::Hwnd owner, int controlId)
    : ovp::WidgetWindow({}, className, parent), owner_(owner), controlId_(controlId)
{
    setFocusPolicy(Qt::TabFocus);
}

void OwnerButton::SetCheck(bool checked)
{
    checked_ = checked;
    update();
}

void OwnerButton::Click()
{
    if (owner_)
        ovp::SendMessage(owner_, WM_COMMAND, static_cast<ovp::WPARAM>(controlId_), 0);
}

void OwnerButton::mouseReleaseEvent(QMouseEvent* e)
{
    // Qt keeps sending the mouse to the pressed widget, so a release can arrive from outside it;
    // the rectangle test lets the user drag off to cancel.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Click();
}

void OwnerButton::keyPressEvent(QKeyEvent* e)
{
    key_.Down(*e);
    WidgetWindow::keyPressEvent(e);
}

void OwnerButton::keyReleaseEvent(QKeyEvent* e)
{
    if (ClickedBy(*e) && key_.Up(*e))
        Click();
    else
        WidgetWindow::keyReleaseEvent(e);
}

void OwnerButton::focusOutEvent(QFocusEvent* e)
{
    // The release of a held key goes to whichever widget then has the focus, so the remembered
    // press is dropped here.
    key_.Forget();
    WidgetWindow::focusOutEvent(e);
}

}  // namespace ov
