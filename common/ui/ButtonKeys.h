#pragma once
// The keys that press a focused button, as on the system's buttons: Space, and Enter (a focused
// push button is the dialog's default one). The button acts when the key goes up.
#include <QKeyEvent>

#include <utility>

namespace ov {

inline bool PressesButton(const QKeyEvent& e)
{
    if (e.isAutoRepeat() || (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    return e.key() == Qt::Key_Space || e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter;
}

// The pressing key a button saw go down. Only its release clicks: a key that went down elsewhere
// (Enter on a popup that then closed, leaving the focus here) and comes up on the button is not a
// press of the button, just as a system button clicks only after it was pushed.
class ButtonKey {
public:
    void Down(const QKeyEvent& e)
    {
        if (PressesButton(e))
            key_ = e.key();
    }
    // Whether this release ends a press the button saw.
    bool Up(const QKeyEvent& e)
    {
        if (e.isAutoRepeat() || !PressesButton(e))
            return false;
        return std::exchange(key_, 0) == e.key();
    }
    void Forget() { key_ = 0; }

private:
    int key_ = 0;
};

}  // namespace ov
