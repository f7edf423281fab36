#pragma once
// The log strip: a one-line pane of the main view showing the program's log lines one at a time
// with their time ("%02d:%02d:%02d"), two arrow buttons to step through them (up wraps from the
// newest to the oldest, down stops at the oldest) and, on a click, the log popup listing every
// line kept since the start. Lines arrive from any thread as UM_LOG with a kind-3022 packet
// {CD, MSG} that the strip owns from then on; with wParam 1 the line, with the time the strip
// added, also goes to the relay server once, through the session the owner gives (a line sent
// while the link is down is shown and not repeated). GUI thread only; other threads post UM_LOG
// (see PostLog).
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <QFont>

#include "common/link/WindowMessages.h"
#include "common/packet/Packet.h"
#include "platform/window/TypedMessage.h"
#include "platform/window/WidgetWindow.h"

namespace ov {
class CBitButton;
}

namespace ovui {

using UmLog = ovp::OwnedMessage<ov::link::UM_LOG, ov::Packet>;

// A log line for the strip from any thread: kind 3022 {CD level, MSG text}; send 1 also sends it
// to the relay server. False (the line dropped) when the strip is gone.
bool PostLog(ovp::Hwnd strip, int level, std::u16string_view text, bool send = false);

class CLogWnd : public ovp::WidgetWindow {
public:
    static constexpr int kUpButtonId = 101;
    static constexpr int kDownButtonId = 102;

    explicit CLogWnd(QWidget* parent = nullptr);
    ~CLogWnd() override;

    // Sends a packet on the relay-server session; -1 when it is not connected. Unset: no session.
    std::function<int(const ov::Packet&)> sendToRelay;
    // Where the popup's grid keeps its column layout (its layout file; none when empty).
    std::filesystem::path layoutFolder;

    void AddEntry(std::unique_ptr<ov::Packet> packet);
    const std::vector<std::unique_ptr<ov::Packet>>& Entries() const { return entries_; }
    int Current() const { return current_; }
    void StepUp();
    void StepDown();
    // Opens the log popup over the strip (modal; returns when the user closed it).
    void OpenPopup();

    // The popup while it is open (tests look at it), else null.
    class CPopLog* OpenPopupWindow() const { return popup_; }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void PlaceButtons();

    ov::CBitButton* up_;
    ov::CBitButton* down_;
    std::vector<std::unique_ptr<ov::Packet>> entries_;
    int current_ = 0;
    QFont font_;
    class CPopLog* popup_ = nullptr;
};

}  // namespace ovui
