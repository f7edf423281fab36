/*
 * Connects the chart windows to the program. A small host class answers a chart's questions from
 * the data hub and passes its packets to the main frame's relay. That host is handed out in three
 * ways: owned by the chart pane, owned by each pop-out, or held by the factories that build the
 * balance pane's charts. The charts themselves get only a reference, so whoever creates one must
 * see that its host outlives it. Pop-outs also receive a set of callbacks for settings, stock
 * lists, the engine and saving.
 */
#include "ui/app/AppCharts.h"

#include <memory>

#include "common/ui/grid/GridActions.h"
#include "platform/window/TypedMessage.h"
#include "ui/app/AppResources.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/charts/CCTWnd.h"
#include "ui/charts/CJANOVChart.h"
#include "ui/charts/COVChartWnd.h"
#include "ui/charts/CPXRChartSimpleV.h"
#include "ui/charts/CPopOVChart.h"
#include "ui/core/hub/DataHubGrids.h"
#include "ui/core/hub/PaneData.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/slots/WindowSeams.h"

namespace ovui {
namespace {

// Keeps no state of its own: each call asks the program again, so a changed trading date or
// current stock shows at the next question.
class AppChartHost final : public charts::ChartHost {
public:
    explicit AppChartHost(COV2App& app) : app_(app) {}
    int TradingDate() const override { return app_.HubData().TradingDate(); }
    int ServerHour() const override { return app_.HubData().ServerHour(); }
    bool MarketOpen() const override { return app_.HubData().CheckMarketStatus(); }
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const override
    {
        return app_.HubData().FindStock(code);
    }
    void SendToRelay(const ov::Packet& packet) override
    {
        // The frame is looked up for each packet, so the host may be made before the frame exists.
        // Without a frame the packet is dropped, and the chart is not told.
        if (CMainFrame* frame = app_.MainFrame())
            frame->SendToRelay(packet);
    }
    std::u16string CurrentCode() const override { return app_.HubData().CurrentCode(); }
    std::u16string DecodeData(std::u16string_view encoded) const override
    {
        return app_.DecodeData(std::u16string(encoded));
    }
    void Log(int level, std::u16string_view text) override { app_.Log(level, text); }

private:
    COV2App& app_;
};

// The pane keeps its host alive: the host is made first and dies last.
struct HostHolder {
    std::shared_ptr<AppChartHost> host;
};

// The tile's view of the hub, made before the pane and gone after it.
struct TileHubHolder {
    std::unique_ptr<DataHubGrids> tileHub;
};

// Bases are constructed in the order listed and members only after all of them. That is why the
// host and the tile's hub sit in private bases ahead of CCTWnd: its constructor already takes
// *host and *tileHub. Moving them into members, or after CCTWnd, would pass references to objects
// that do not exist yet.
class AppChartPane final : private HostHolder, private TileHubHolder, public charts::CCTWnd {
public:
    AppChartPane(std::shared_ptr<AppChartHost> h, PaneData& hub, ovp::Hwnd mainView)
        : HostHolder{std::move(h)},
          TileHubHolder{std::make_unique<DataHubGrids>(hub)}, charts::CCTWnd(*host, MakeTile(*tileHub, hub, mainView))
    {}

private:
    // The stock tile of page 4: a click on it selects its stock at the main view.
    static ov::tiles::CSTKItem* MakeTile(DataHubGrids& gridHub, PaneData& hub, ovp::Hwnd mainView)
    {
        auto* tile = new ov::tiles::CSTKItem(gridHub);
        tile->mainView = mainView;
        // Read once, when the pane is made; the host's TradingDate() asks the hub each time.
        tile->tradingDate = hub.TradingDate();
        return tile;
    }
};

class AppPopout final : private HostHolder, public charts::CPopOVChart {
public:
    // HostHolder comes first here for the same reason as in AppChartPane. By then `h` has been
    // moved from, so the chart must be given *host.
    AppPopout(std::shared_ptr<AppChartHost> h, charts::PopChartServices services, int chartId)
        : HostHolder{std::move(h)}, charts::CPopOVChart(*host, std::move(services), chartId)
    {}
};

}  // namespace

std::unique_ptr<charts::ChartHost> MakeChartHost(COV2App& app)
{
    return std::make_unique<AppChartHost>(app);
}

ovp::Hwnd OpenChartPopout(COV2App& app, PopoutList& popouts, int chartId,
                          const std::shared_ptr<const ov::Packet>& master)
{
    charts::PopChartServices services;
    services.popouts = &popouts;
    // The callbacks hold the program by reference and read it when called, so it must outlive the
    // pop-out.
    services.config = [&app](std::string_view key) { return app.Settings().GetTag(key); };
    services.setConfig = [&app](std::string_view key, const std::u16string& value) {
        app.Settings().SetTag(key, value);
    };
    services.saveConfig = [&app] { app.SaveConfig(); };
    services.toEngine = [&app](const ov::Packet& p) { app.Link().SendPacket(p); };
    services.stocks = [&app] { return app.HubData().StocksByName(); };
    services.recentStocks = [&app] { return app.HubData().Recent(); };
    // Unlike the callbacks this handle is taken once; with no frame yet it keeps its default.
    if (CMainFrame* frame = app.MainFrame())
        services.mainWindow = frame->handle();
    // Gives false when there is no frame or the frame reports failure, so the pop-out can learn
    // that its save did not go out.
    services.sendSave = [&app](const ov::Packet& p) {
        CMainFrame* frame = app.MainFrame();
        return frame && frame->SendToRelay(p);
    };
    services.log = [&app](int level, const std::u16string& text) { app.Log(level, text); };
    services.listViewMode = [&app] { return app.HubData().ViewMode(); };
    services.captionBitmaps = &AppResources();
    auto* popout = new AppPopout(std::make_shared<AppChartHost>(app), std::move(services), chartId);
    popout->show();
    // Posted, not called, so the selection arrives through the pop-out's own message queue. The
    // message shares ownership of the master, which stays valid until it is handled even if the
    // caller lets go.
    if (master)
        ovp::Post<ov::grid::UmSelectStock>(
            popout->handle(), 0, std::make_unique<ov::grid::GridMessage>(ov::grid::GridMessage{master, {}, 0}));
    return popout->handle();
}

std::unique_ptr<ovp::WidgetWindow> MakeChartPane(COV2App& app, ovp::Hwnd mainView)
{
    return std::make_unique<AppChartPane>(std::make_shared<AppChartHost>(app), app.HubData(), mainView);
}

void InstallChartWindows(COV2App& app)
{
    // One host serves both balance charts. The factories capture the shared pointer by value,
    // which keeps it alive after this function returns.
    auto host = std::make_shared<AppChartHost>(app);
    WindowSeams& seams = app.Seams();
    seams.SetFactory(ChildKind::BalanceStockChart, [host](QWidget* parent) -> std::unique_ptr<ovp::WidgetWindow> {
        auto chart = std::make_unique<charts::COVChartWnd>(*host, 5, parent);
        chart->SetPeriod("D");
        return chart;
    });
    seams.SetFactory(ChildKind::BalanceOChart, [host](QWidget* parent) -> std::unique_ptr<ovp::WidgetWindow> {
        auto chart = std::make_unique<charts::CJANOVChart>(*host, parent);
        chart->SetHeaderVisible(true);
        return chart;
    });
    // The mini chart needs no host, only the trading date, given as a callback so that it can be
    // asked again later.
    seams.SetFactory(ChildKind::BookMiniChart, [&app](QWidget* parent) -> std::unique_ptr<ovp::WidgetWindow> {
        return std::make_unique<charts::CPXRChartSimpleV>(
            QSize(), [&app] { return app.HubData().TradingDate(); }, parent);
    });
}

}  // namespace ovui
