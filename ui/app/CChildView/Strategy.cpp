// The main view's strategy commands: the registration popups of a holding's sell strategy, a
// stock's automatic trading and its close-price trading, and their deletions.
#include "platform/window/TypedMessage.h"
#include "ui/app/CChildView.h"

namespace ovui {

bool CChildView::OnStrategyCommand(int)
{
    return false;
}

void CChildView::RouteStrategyMessages(ovp::MessageRouter&) {}

}  // namespace ovui
