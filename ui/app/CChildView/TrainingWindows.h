#pragma once
// The replay player, the training frame and the practice frame the main view opens: one of each,
// brought to the front (restored when minimised) when asked again, forgotten when the window says
// it closed. Their handles (OpenWindows) let the view's worker send them packets with no lock
// held; the windows themselves are the GUI thread's. The band menu's two entries and the player's
// caption button come here as commands; the windows close with the view.
#include <QWidget>

#include <memory>

#include "common/packet/Packet.h"
#include "platform/window/Hwnd.h"
#include "platform/window/WidgetWindow.h"
#include "ui/app/CChildView/KeptWindow.h"
#include "ui/app/CChildView/OpenWindows.h"

namespace ovp {
class MessageRouter;
}

namespace ovui {

class TrainingWindows {
public:
    // What the windows need of the program, implemented outside the view
    // (ui/app/AppViewHosts.h): each frame made anew (null when the player could not be made; a made
    // frame is hidden and frees itself when closed), the order book's stock for the player, the
    // view's handle the band menu posts to, and the error box.
    class Host {
    public:
        virtual ~Host() = default;
        virtual ovp::WidgetWindow* NewPlayer() = 0;
        virtual ovp::WidgetWindow* NewTraining() = 0;
        virtual ovp::WidgetWindow* NewPractice() = 0;
        virtual std::shared_ptr<const ov::Packet> BookStock() = 0;
        virtual ovp::Hwnd View() = 0;
        virtual void Error(const std::u16string& text) = 0;
    };
    // The commands: the caption's player button and the band menu's two entries.
    enum Command { kPlayer = 127, kMenuTraining = 32791, kMenuPractice = 32792 };

    explicit TrainingWindows(Host& host) : host_(host) {}
    // Every one still open is asked to close.
    ~TrainingWindows() { handles_.CloseAll(); }
    TrainingWindows(const TrainingWindows&) = delete;
    TrainingWindows& operator=(const TrainingWindows&) = delete;

    // True when the command was one of the three.
    bool OnCommand(int id);
    // Opens, and the windows' closes.
    void Route(ovp::MessageRouter& r);

    // 1 when the player is open (and loads the order book's stock), 0 when it could not be made.
    int OpenReplayPlayer();
    void OpenTrainingFrame();
    void OpenPracticeFrame();
    QWidget* ReplayPlayerWindow() const { return player_.Open(); }
    QWidget* TrainingFrameWindow() const { return training_.Open(); }
    QWidget* PracticeFrameWindow() const { return practice_.Open(); }

    // --- any thread ---
    // The open windows' handles (no window: none is open).
    void SetReplayPlayer(ovp::Hwnd player) { handles_.Set(OpenWindows::kPlayer, player); }
    void SetTrainingFrame(ovp::Hwnd frame) { handles_.Set(OpenWindows::kTraining, frame); }
    void SetPracticeFrame(ovp::Hwnd frame) { handles_.Set(OpenWindows::kPractice, frame); }
    // Sends the packet to that window while it is open (the worker waits); false when it is not.
    bool Send(OpenWindows::Which which, const ov::Packet& p) const { return handles_.Send(which, p); }
    bool IsOpen(OpenWindows::Which which) const { return handles_.IsOpen(which); }

private:
    // Keeps a made frame and its handle, and shows it in front.
    void Keep(KeptWindow& kept, OpenWindows::Which which, ovp::WidgetWindow* frame);

    Host& host_;
    OpenWindows handles_;
    KeptWindow player_, training_, practice_;  // GUI thread
};

}  // namespace ovui
