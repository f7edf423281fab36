#include "ui/app/AppTrainingLink.h"

#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/CDataHub.h"

namespace ovui {

void AppTrainingLink::SendToRelay(const ov::Packet& packet)
{
    // Through the view, whose relay sink tests may replace.
    if (CMainFrame* frame = app_.MainFrame())
        frame->View().SendToRelay(packet);
}

ov::picker::StockList AppTrainingLink::SortedStocks() const
{
    return app_.Hub().StocksByName();
}

ov::picker::StockList AppTrainingLink::RecentStocks() const
{
    return app_.Hub().Recent();
}

}  // namespace ovui
