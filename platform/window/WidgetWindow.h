#pragma once
// A visible window of the system: a QWidget and its window handle with one lifetime. The handle
// is made in the constructor and destroyed with the widget, so no message can reach a half-built
// or dead widget. Make, use and destroy it on the GUI thread; other threads hold its handle only.
// Messages and timers (ovp::SetTimer) arrive on the GUI thread through WindowProc; WM_CLOSE
// becomes close(), so a window closes the same way from another thread, another process or its
// own title bar, and closeEvent decides what a close means (hide, ask, end the program).
// Painting is paintEvent with QPainter from the window's own state: workers post, never paint.
#include <string>
#include <string_view>

#include <QWidget>

#include "platform/window/Window.h"

namespace ovp {

class WidgetWindow : public QWidget, public Window {
public:
    // `title` and `className` are what FindWindow and (after Publish) other processes match on;
    // the title is also the widget's window title. WM_CREATE, sent while the base is being built,
    // reaches only this class: a derived window does its set-up in its own constructor.
    explicit WidgetWindow(std::string_view title = {}, std::string_view className = {}, QWidget* parent = nullptr);
    ~WidgetWindow() override;

    // Makes the window findable by other processes of this user under its title and class name.
    bool Publish();
    // Title of both the handle and the widget.
    void SetWindowText(std::string_view title);

    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs) { return ovp::SetTimer(handle(), id, elapseMs); }
    bool KillTimer(UINT_PTR id) { return ovp::KillTimer(handle(), id); }

protected:
    // WM_CLOSE -> close(); WM_DESTROY leaves the widget to its owner. Derived windows route their
    // own messages first (see TypedMessage.h) and end with WidgetWindow::WindowProc.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool published_ = false;
};

}  // namespace ovp
