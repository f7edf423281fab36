// The main view's commands and window messages: each area of the view takes its own in a file of
// its own (one line here per area), the view's core last.
#include "common/ui/ControlMessages.h"
#include "platform/window/TypedMessage.h"
#include "ui/app/CChildView.h"

namespace ovui {

ovp::LRESULT CChildView::WindowProc(ovp::UINT m, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    ovp::MessageRouter r(m, wParam, lParam);
    RouteStrategyMessages(r);
    RouteListMessages(r);
    RoutePopupMessages(r);
    windows_.Route(r);
    RouteViewMessages(r);
    return r.Or([&] { return WidgetWindow::WindowProc(m, wParam, lParam); });
}

void CChildView::OnCommand(int id)
{
    OnWindowCommand(id) || OnStrategyCommand(id) || OnBookCommand(id) || OnListCommand(id) || OnListEditCommand(id) ||
        popouts_.OnCommand(id) || OnPopupCommand(id) || windows_.OnCommand(id) || live_.OnCommand(id);
}

}  // namespace ovui
