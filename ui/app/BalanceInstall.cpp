/*
 * Answers the balance pane's questions about the program and builds the pane. One object stands
 * behind all four host roles: list, total and engine-packet calls go to the engine link, relay
 * packets to the pane host, and stock lookups to the hub. The factory returns the pane and that
 * object as one allocation. It refers to the application and the view without owning them, so both
 * must outlive the pane.
 */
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
namespace {

// What the balance pane may call, every role of it, answered by the engine link, the bridge's
// changed records, the hub, the relay socket and the view's order entry.
class BalanceWiring final : public BalanceListsHost,
                            public BalanceRelayHost,
                            public BalanceStocksHost,
                            public BalanceScreenHost {
public:
    // The engine link and the view's handle are taken once, here, so the view must already have
    // its handle.
    BalanceWiring(COV2App& app, CChildView& view, const PaneHost& pane)
        : app_(app), engine_(app.Link()), view_(view), pane_(pane), stocks_(app.HubData()), mainView_(view.handle())
    {}

    int SendEngine(const ov::Packet& p) override { return engine_.SendPacket(p); }
    int SendRelay(const ov::Packet& p) override { return pane_.Send(p); }
    ov::ListKind ShownList() override { return engine_.ShownList(); }
    void SetShownList(ov::ListKind list) override { engine_.SetShownList(list); }
    void SetCodeList(std::u16string codes) override { engine_.SetCodeList(std::move(codes)); }
    std::vector<ov::grid::AccountRow> Rows(ov::ListKind kind) override { return ListRows(engine_, kind); }
    std::optional<ov::grid::AccountRow> Row(ov::ListKind kind, std::u16string_view key) override
    {
        return ListRow(engine_, kind, key);
    }
    std::vector<ChangedRecords::Key> TakeChanged() override { return app_.Bridge().TakeChangedRecords(); }
    BalanceTotals Totals() override
    {
        const CEngineLink::Totals t = engine_.GetTotals();
        // The values go in by position, so their order must stay that of the fields in
        // BalanceTotals.
        return BalanceTotals{t.totalPurchase, t.totalEvaluation, t.todayProfit,
                             t.todaySales,    t.estimatedAssets, t.buyable};
    }
    int TradeDate() override { return app_.HubData().TradingDate(); }
    std::u16string CurrentCode() override
    {
        // The slot is read on each call because InstallPane can delete the order entry and put
        // another in its place. An empty slot or another kind of window gives an empty code.
        auto* entry = dynamic_cast<COrderWnd*>(view_.OrderEntry());
        return entry ? entry->GetCurrentCode() : std::u16string();
    }
    void OpenOrdersChanged() override
    {
        if (auto* entry = dynamic_cast<COrderWnd*>(view_.OrderEntry()))
            entry->OnOpenOrdersChanged();
    }
    ov::grid::GridHub& StockHub() override { return stocks_; }
    const WindowSeams* Seams() override { return &app_.Seams(); }
    ovp::Hwnd MainView() override { return mainView_; }

private:
    COV2App& app_;
    CEngineLink& engine_;
    CChildView& view_;
    // A copy, since InstallPanes passes a local PaneHost that is gone once it returns.
    const PaneHost pane_;
    DataHubGrids stocks_;
    const ovp::Hwnd mainView_;
};

// The wiring is a base made before the pane and gone after it and its list.
struct BalanceWiringFirst {
    BalanceWiring wiring;
};

// Bases are built in the order listed, so swapping these two would hand CJANWnd a wiring not yet
// constructed, as would making the wiring a plain member.
class WiredBalancePane final : private BalanceWiringFirst, public CJANWnd {
public:
    WiredBalancePane(COV2App& app, CChildView& view, const PaneHost& pane)
        : BalanceWiringFirst{BalanceWiring(app, view, pane)},
          CJANWnd(BalanceHosts{wiring, wiring, wiring, wiring}, ov::grid::LayoutFolders(app.ProgramFolder()), nullptr)
    {}
};

}  // namespace

// The pane comes back without a parent; InstallPane sets the view as parent and releases the
// pointer to it.
std::unique_ptr<CJANWnd> MakeBalancePane(COV2App& app, CChildView& view, const PaneHost& host)
{
    return std::make_unique<WiredBalancePane>(app, view, host);
}

}  // namespace ovui
