// The replay player, the training frame and the practice frame: the view opens one of each,
// brings it to the front when it is open already, and forgets it when the window says it closed.
// The band menu's two entries ask for the training and the practice window.
#include <QObject>

#include "platform/shell/MessageBoxCodes.h"
#include "platform/window/TypedMessage.h"
#include "ui/app/AppPlayer.h"
#include "ui/app/AppPracticeLink.h"
#include "ui/app/AppTrainingLink.h"
#include "ui/app/CChildView.h"
#include "ui/app/COV2App.h"
#include "ui/app/UiMessages.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/training/COV3Frame.h"
#include "ui/training/CPlayFrame.h"
#include "ui/training/CTrainingFrame.h"
#include "ui/training/ReplayMessages.h"

namespace ovui {
namespace {
// Keeps the frame's link as long as the frame: a child object goes with its parent.
template <class Link>
class LinkKeeper final : public QObject {
public:
    LinkKeeper(std::unique_ptr<Link> link, QObject* frame) : QObject(frame), link_(std::move(link)) {}

private:
    std::unique_ptr<Link> link_;
};
}  // namespace

bool CChildView::OnTrainingCommand(int id)
{
    switch (id) {
    case kPlayer:
        if (!OpenReplayPlayer())
            AppMessageBox(u"오류가 발생 했습니다.", ovp::MB_OK);
        return true;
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
    r.On<msg::PlayerClosed>([this](ovp::WPARAM, ovp::LPARAM) {
         // Posted by the closing player: by now a new one may be open, which stays.
         replayPlayer_.ForgetUnlessOpen();
         if (!replayPlayer_.Open())
             SetReplayPlayer({});
     })
        .On<msg::OpenTraining>([this](ovp::WPARAM, ovp::LPARAM) { OpenTrainingFrame(); })
        .On<msg::TrainingClosed>([this](ovp::WPARAM, ovp::LPARAM) {
            trainingFrame_.Forget();
            SetTrainingFrame({});
        })
        .On<msg::OpenQlm>([this](ovp::WPARAM, ovp::LPARAM) { OpenQlmFrame(); })
        .On<msg::QlmClosed>([this](ovp::WPARAM, ovp::LPARAM) {
            practiceFrame_.Forget();
            SetPracticeFrame({});
        });
}

int CChildView::OpenReplayPlayer()
{
    if (!replayPlayer_.Raise()) {
        training::CPlayFrame* frame = NewPlayFrame(app_, *this);
        if (!frame)
            return 0;
        replayPlayer_.Keep(frame);
        SetReplayPlayer(frame->handle());
        frame->show();
    }
    // The order book's stock, from the book's snapshot: the GUI thread never waits for the
    // worker's lock.
    auto* player = static_cast<training::CPlayFrame*>(replayPlayer_.Open());
    if (const auto master = app_.Hub().FindStock(BookCode()); master && player)
        ovp::Send<training::replaymsg::SelectStock>(player->handle(), 0, *master);
    return 1;
}

void CChildView::OpenTrainingFrame()
{
    if (trainingFrame_.Raise())
        return;
    auto link = std::make_unique<AppTrainingLink>(app_, handle());
    training::CTrainingFrame* frame = training::CTrainingFrame::Open(*link);
    new LinkKeeper<training::TrainingLink>(std::move(link), frame);
    trainingFrame_.Keep(frame);
    SetTrainingFrame(frame->handle());
    frame->raise();
    frame->activateWindow();
}

void CChildView::OpenQlmFrame()
{
    if (practiceFrame_.Raise())
        return;
    auto link = std::make_unique<AppPracticeLink>(app_, handle());
    training::COV3Frame* frame = training::COV3Frame::Open(*link);
    new LinkKeeper<training::PracticeLink>(std::move(link), frame);
    practiceFrame_.Keep(frame);
    SetPracticeFrame(frame->handle());
    frame->raise();
    frame->activateWindow();
}

}  // namespace ovui
