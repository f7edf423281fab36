// The replay player, the training frame and the practice frame: the view opens one of each,
// brings it to the front when it is open already, and forgets it when the window says it closed.
// The band menu's two entries ask for the training and the practice window.
#include <QObject>

#include "platform/window/TypedMessage.h"
#include "ui/app/AppTrainingLink.h"
#include "ui/app/CChildView.h"
#include "ui/app/COV2App.h"
#include "ui/app/UiMessages.h"
#include "ui/training/CTrainingFrame.h"

namespace ovui {
namespace {
// Keeps the frame's link as long as the frame: a child object goes with its parent.
class LinkKeeper final : public QObject {
public:
    LinkKeeper(std::unique_ptr<training::TrainingLink> link, QObject* frame) : QObject(frame), link_(std::move(link)) {}

private:
    std::unique_ptr<training::TrainingLink> link_;
};
}  // namespace

bool CChildView::OnTrainingCommand(int id)
{
    switch (id) {
    case kMenuTraining:
        ovp::PostMessage(handle(), ov::link::UM_OPEN_TRAINING);
        return true;
    case kMenuPractice:
        ovp::PostMessage(handle(), ov::link::UM_OPEN_QLM);
        return true;
    default:
        return false;
    }
}

void CChildView::RouteTrainingMessages(ovp::MessageRouter& r)
{
    r.On<msg::PlayerClosed>([this](ovp::WPARAM, ovp::LPARAM) { SetReplayPlayer({}); })
        .On<msg::OpenTraining>([this](ovp::WPARAM, ovp::LPARAM) { OpenTrainingFrame(); })
        .On<msg::TrainingClosed>([this](ovp::WPARAM, ovp::LPARAM) {
            trainingFrame_.Forget();
            SetTrainingFrame({});
        })
        .On<msg::QlmClosed>([this](ovp::WPARAM, ovp::LPARAM) { SetPracticeFrame({}); });
}

void CChildView::OpenTrainingFrame()
{
    if (trainingFrame_.Raise())
        return;
    auto link = std::make_unique<AppTrainingLink>(app_, handle());
    training::CTrainingFrame* frame = training::CTrainingFrame::Open(*link);
    new LinkKeeper(std::move(link), frame);
    trainingFrame_.Keep(frame);
    SetTrainingFrame(frame->handle());
    frame->raise();
    frame->activateWindow();
}

}  // namespace ovui
