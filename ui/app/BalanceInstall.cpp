#include "ui/app/BalanceInstall.h"

#include "common/ui/grid/GridModel.h"
#include "ui/app/AccountRows.h"
#include "ui/app/AppBridge.h"
#include "ui/app/CChildView.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/DataHubGrids.h"
#include "ui/core/hub/PaneData.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/trading/CJANWnd.h"
#include "ui/trading/COrderWnd.h"

namespace ovui {

std::unique_ptr<CJANWnd> MakeBalancePane(COV2App& app, CChildView& view, const PaneLink& link)
{
    BalanceLink l;
    CEngineLink& engine = app.Link();
    l.sendEngine = [&engine](const ov::Packet& p) { return engine.SendPacket(p); };
    if (link.HasSocket())
        l.sendRelay = link.send;
    l.shownList = [&engine] { return engine.ShownList(); };
    l.setShownList = [&engine](ov::ListKind list) { engine.SetShownList(list); };
    l.setCodeList = [&engine](std::u16string codes) { engine.SetCodeList(std::move(codes)); };
    l.rows = [&engine](ov::ListKind kind) { return ListRows(engine, kind); };
    l.row = [&engine](ov::ListKind kind, std::u16string_view key) { return ListRow(engine, kind, key); };
    l.takeChanged = [&app] { return app.Bridge().TakeChangedRecords(); };
    l.totals = [&engine] {
        const CEngineLink::Totals t = engine.GetTotals();
        return BalanceTotals{t.totalPurchase, t.totalEvaluation, t.todayProfit,
                             t.todaySales,    t.estimatedAssets, t.buyable};
    };
    l.tradeDate = [&app] { return app.HubData().TradingDate(); };
    l.currentCode = [&view] {
        auto* entry = dynamic_cast<COrderWnd*>(view.OrderEntry());
        return entry ? entry->GetCurrentCode() : std::u16string();
    };
    l.openOrdersChanged = [&view] {
        if (auto* entry = dynamic_cast<COrderWnd*>(view.OrderEntry()))
            entry->OnOpenOrdersChanged();
    };
    l.gridHub = std::make_shared<DataHubGrids>(app.HubData());
    l.seams = &app.Seams();
    l.mainView = view.handle();
    return std::make_unique<CJANWnd>(std::move(l), ov::grid::LayoutFolders(app.ProgramFolder()), nullptr);
}

}  // namespace ovui
