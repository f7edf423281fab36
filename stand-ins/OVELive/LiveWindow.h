#pragma once
// The stand-in's one window, titled "OVELive" (other processes of this user find it by that
// title): it says in Korean what it is, since no real broadcast plays in it, and a button closes
// it. It takes the copy-data codes 2148 (the main frame moved) and 2151 (the balance list is
// shown); its close tells the user interface's main window that the broadcast ended (2146) and
// then runs `onClosed`. GUI thread.
#include <functional>
#include <string>

#include "platform/window/WidgetWindow.h"

class QPushButton;

namespace ovlive {

// Appends a line to the file OVELIVE_LOG names, when set: what the stand-in was given and what it
// received, for the tests.
void Note(const std::string& line);
// Sends copy-data to the user interface's main window, when there is one.
void TellUi(ovp::Hwnd self, ovp::WPARAM code, const std::string& bytes);

class LiveWindow final : public ovp::WidgetWindow {
public:
    static constexpr int kWidth = 300, kHeight = 200;

    LiveWindow();
    std::function<void()> onClosed;
    QPushButton* CloseButton() const { return close_; }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override;
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    QPushButton* close_;
};

}  // namespace ovlive
