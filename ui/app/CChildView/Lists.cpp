// The main view's personal stock lists: the band's check buttons follow the current stock's place
// in the watch-list groups, the alarm prices and the close-price list; a changed holding list
// takes the holding up again; the band's scroll buttons move the category strip.
#include "common/ui/CRoundButton.h"
#include "platform/window/TypedMessage.h"
#include "ui/app/CChildView.h"
#include "ui/app/COV2App.h"
#include "ui/app/UiMessages.h"
#include "ui/core/hub/CDataHub.h"

namespace ovui {

bool CChildView::OnListCommand(int id)
{
    switch (id) {
    case kScrollLeft:
    case kScrollRight:
        ScrollCategoryMenu(id == kScrollLeft);
        return true;
    default:
        return false;
    }
}

void CChildView::RouteListMessages(ovp::MessageRouter& r)
{
    r.On<msg::ViewStock>([this](ovp::WPARAM, ovp::LPARAM) {
         ShowStockChecks();
     }).On<msg::ListChanged>([this](ovp::WPARAM list, ovp::LPARAM l) {
        OnListChanged(list);
        return WidgetWindow::WindowProc(ov::link::UM_LIST_CHANGED, list, l);
    });
}

void CChildView::OnListChanged(ovp::WPARAM list)
{
    ++routed_.listChanges;
    const std::u16string code = CurrentCode();
    auto check = [this](int id, bool on) {
        if (auto* b = dynamic_cast<ov::CRoundButton*>(Control(id)))
            b->SetCheck(on);
    };
    CDataHub& hub = app_.Hub();
    if (list == 101 || list == 109) {
        RefindHolding();
    } else if (list == 102 || list == 105) {
        if (OrderEntrySlot* entry = OrderEntry())
            entry->OnBalanceChanged();
    } else if (list == 3009) {
        check(kFavorite, hub.IsFavorite(code));
    } else if (list == 3010) {
        check(kAlarm, hub.HasAlarmPrice(code));
    } else if (list == 3020) {
        check(kClosePrice, hub.IsClosePriceStock(code));
    }
    if (QWidget* book = PaneWidget(Pane::OrderBook))
        book->update();
}

void CChildView::ShowStockChecks()
{
    for (ovp::WPARAM list : {3009, 3010, 3020})
        OnListChanged(list);
}

}  // namespace ovui
