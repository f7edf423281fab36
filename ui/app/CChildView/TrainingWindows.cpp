/*
 * Opens the replay player, training frame and practice frame, and drops them when they report
 * closing. The player is opened directly by its command, while the two menu entries post a message
 * to the view that comes back through Route. Each opener first tries to raise the kept window and
 * asks the host for a new one only if that fails. The kept pointer and the published handle are
 * set and cleared together.
 */
#include "ui/app/CChildView/TrainingWindows.h"

#include "common/link/WindowMessages.h"
#include "platform/window/TypedMessage.h"
#include "platform/window/Window.h"
#include "ui/app/CChildView/ViewMessages.h"
#include "ui/training/ReplayMessages.h"

namespace ovui {

bool TrainingWindows::OnCommand(int id)
{
    switch (id) {
    case kPlayer:
        // A failed open still counts as handled: the user gets the error box and the command
        // returns true.
        if (!OpenReplayPlayer())
            host_.Error(u"오류가 발생 했습니다.");
        return true;
    case kMenuTraining:
        ovp::PostMessage(host_.View(), ov::link::UM_OPEN_TRAINING);
        return true;
    case kMenuPractice:
        ovp::PostMessage(host_.View(), ov::link::UM_OPEN_QLM);
        return true;
    default:
        return false;
    }
}

void TrainingWindows::Route(ovp::MessageRouter& r)
{
    r.On<msg::PlayerClosed>([this](ovp::WPARAM, ovp::LPARAM) {
         // Posted by the closing player: by now a new one may be open, which stays.
         player_.ForgetUnlessOpen();
         // Clearing unconditionally would wipe the handle a newer player has already published,
         // and the worker's packets would no longer reach it.
         if (!player_.Open())
             SetReplayPlayer({});
     })
        .On<msg::OpenTraining>([this](ovp::WPARAM, ovp::LPARAM) { OpenTrainingFrame(); })
        .On<msg::TrainingClosed>([this](ovp::WPARAM, ovp::LPARAM) {
            training_.Forget();
            SetTrainingFrame({});
        })
        .On<msg::OpenQlm>([this](ovp::WPARAM, ovp::LPARAM) { OpenPracticeFrame(); })
        .On<msg::QlmClosed>([this](ovp::WPARAM, ovp::LPARAM) {
            practice_.Forget();
            SetPracticeFrame({});
        });
}

int TrainingWindows::OpenReplayPlayer()
{
    // A player already open skips creation but still receives the book's current stock below.
    if (!player_.Raise()) {
        ovp::WidgetWindow* frame = host_.NewPlayer();
        if (!frame)
            return 0;
        player_.Keep(frame);
        SetReplayPlayer(frame->handle());
        frame->show();
    }
    // The order book's stock, from the book's snapshot: the GUI thread never waits for the
    // worker's lock.
    if (auto* player = static_cast<ovp::WidgetWindow*>(player_.Open()))
        if (const auto master = host_.BookStock())
            ovp::Send<training::replaymsg::SelectStock>(player->handle(), 0, *master);
    return 1;
}

void TrainingWindows::OpenTrainingFrame()
{
    if (!training_.Raise())
        Keep(training_, OpenWindows::kTraining, host_.NewTraining());
}

void TrainingWindows::OpenPracticeFrame()
{
    if (!practice_.Raise())
        Keep(practice_, OpenWindows::kPractice, host_.NewPractice());
}

// Needs a non-null frame, since its handle is read at once.
void TrainingWindows::Keep(KeptWindow& kept, OpenWindows::Which which, ovp::WidgetWindow* frame)
{
    kept.Keep(frame);
    handles_.Set(which, frame->handle());
    frame->raise();
    frame->activateWindow();
}

}  // namespace ovui
