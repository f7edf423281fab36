#pragma once
// The keys that press a focused button, as on the system's buttons: Space, and Enter (a focused
// push button is the dialog's default one). The button acts when the key goes up.
#include <QKeyEvent>

namespace ov {

inline bool PressesButton(const QKeyEvent& e)
{
    if (e.isAutoRepeat() || (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    return e.key() == Qt::Key_Space || e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter;
}

}  // namespace ov
