// The replay player, the training frame and the practice frame: the view keeps each one's window
// while it is open and forgets it when the window says it closed.
#include "platform/window/TypedMessage.h"
#include "ui/app/CChildView.h"
#include "ui/app/UiMessages.h"

namespace ovui {

bool CChildView::OnTrainingCommand(int)
{
    return false;
}

void CChildView::RouteTrainingMessages(ovp::MessageRouter& r)
{
    r.On<msg::PlayerClosed>([this](ovp::WPARAM, ovp::LPARAM) { SetReplayPlayer({}); })
        .On<msg::TrainingClosed>([this](ovp::WPARAM, ovp::LPARAM) { SetTrainingFrame({}); })
        .On<msg::QlmClosed>([this](ovp::WPARAM, ovp::LPARAM) { SetPracticeFrame({}); });
}

}  // namespace ovui
