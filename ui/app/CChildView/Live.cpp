// The main view's live-broadcast commands: the consent button and the broadcast's end.
#include "platform/window/TypedMessage.h"
#include "ui/app/CChildView.h"

namespace ovui {

bool CChildView::OnLiveCommand(int)
{
    return false;
}

void CChildView::RouteLiveMessages(ovp::MessageRouter&) {}

}  // namespace ovui
