#pragma once
// Test side of the widget-window base: one line makes any window under the offscreen platform,
// then the test drives it by its messages and grabs it to an image.
//
//   ovp::test::Offscreen<CMainFrame> frame(app, transport);
//   frame.Send(WM_TIMER, 3016);
//   QImage shot = frame.Grab();
//
// Everything here runs on the GUI thread (the test's main thread).
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include <QApplication>
#include <QImage>

#include "platform/window/TypedMessage.h"
#include "platform/window/WidgetWindow.h"

namespace ovp::test {

// The process's QApplication, made on first use with the offscreen platform unless the test
// chose another. A test that made a QCoreApplication instead cannot make widgets: that aborts.
QApplication& OffscreenApp();

// Serves the GUI thread's events and this layer's messages until done() holds or the limit passes.
bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5));
// Serves them for a while (lets queued posts and timers due on the clock arrive).
void ServeFor(std::chrono::milliseconds span);

template <class W>
class Offscreen {
public:
    template <class... A>
    explicit Offscreen(A&&... args)
    {
        OffscreenApp();
        window_ = std::make_unique<W>(std::forward<A>(args)...);
        window_->show();
        ServeFor(std::chrono::milliseconds(0));
    }

    W& operator*() const { return *window_; }
    W* operator->() const { return window_.get(); }
    W* get() const { return window_.get(); }
    Hwnd handle() const { return window_ ? window_->handle() : Hwnd{}; }

    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return SendMessage(handle(), msg, wParam, lParam);
    }
    bool Post(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return PostMessage(handle(), msg, wParam, lParam);
    }
    // The window as it paints now, after the events queued so far.
    QImage Grab() const
    {
        ServeFor(std::chrono::milliseconds(0));
        return window_->grab().toImage();
    }
    // Ends the window (its handle with it) before the test does.
    void reset() { window_.reset(); }

private:
    std::unique_ptr<W> window_;
};

}  // namespace ovp::test
