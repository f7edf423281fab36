#pragma once
// A pane of the main view whose own window is not built yet: an empty framed area with the pane's
// name in a title strip, so the screen shows where it will stand. The log-strip slot also shows
// the last log line it is sent (UM_LOG) and passes lines marked for the server to the main frame.
// GUI thread only.
#include <QString>

#include "platform/window/WidgetWindow.h"

namespace ovui {

class PaneFrame : public ovp::WidgetWindow {
public:
    // `className` is the system's class of the pane (what it will be), `name` what the user reads.
    PaneFrame(const QString& name, std::string_view className, QWidget* parent, bool slim = false);

    QString Name() const { return name_; }
    QString LastLine() const { return lastLine_; }
    // Where lines marked for the relay server go (the main frame), for the log-strip slot.
    void SetServerSink(ovp::Hwnd frame) { frame_ = frame; }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;

private:
    QString name_;
    QString lastLine_;
    bool slim_;
    ovp::Hwnd frame_{};
};

}  // namespace ovui
