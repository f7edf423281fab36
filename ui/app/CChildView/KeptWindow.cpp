/*
 * Brings the window Open gives to the front, restoring it first when minimized.
 */
#include "ui/app/CChildView/KeptWindow.h"

namespace ovui {

bool KeptWindow::Raise() const
{
    QWidget* w = Open();
    if (!w)
        return false;
    if (w->isMinimized())
        w->showNormal();
    w->raise();
    w->activateWindow();
    return true;
}

}  // namespace ovui
