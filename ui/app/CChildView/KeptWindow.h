#pragma once
// A top-level window the main view opens once at a time (the replay player, the training frame):
// kept while it is shown, brought to the front (restored when minimised) when opened again, and
// forgotten when it closes. A window that deletes itself on close clears the pointer by itself.
// GUI thread.
#include <QPointer>
#include <QWidget>

namespace ovui {

class KeptWindow {
public:
    // The kept window while it is open (shown, perhaps minimised); null otherwise.
    QWidget* Open() const { return window_ && window_->isVisible() ? window_.data() : nullptr; }
    // Restores the open window when minimised and brings it to the front; false when none is open.
    bool Raise() const;
    void Keep(QWidget* window) { window_ = window; }
    // Its close was reported: forget it. A close reported after the fact (posted) may come when
    // another one was opened in the meantime: that one stays kept while it is shown.
    void Forget() { window_ = nullptr; }
    void ForgetUnlessOpen()
    {
        if (!Open())
            window_ = nullptr;
    }

private:
    QPointer<QWidget> window_;
};

}  // namespace ovui
