#include "ui/app/OrderEntryInstall.h"

#include "common/packet/PacketSubCodes.h"
#include "ui/app/AccountRows.h"
#include "ui/app/CChildView.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/PaneData.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/trading/COrderWnd.h"

namespace ovui {

std::unique_ptr<COrderWnd> MakeOrderEntry(COV2App& app, CChildView& view, const PaneLink& link)
{
    OrderEntryLink l;
    PaneData& hub = app.HubData();
    l.findStock = [&hub](std::u16string_view code) { return hub.FindStock(code); };
    l.recent = [&hub] { return hub.Recent(); };
    l.stocksByName = [&hub] { return hub.StocksByName(); };
    l.marketHasStatus = [&hub](int market) { return hub.MarketStatus().count(market) > 0; };
    l.addRecent = [&hub](const ov::Packet& stock) { hub.AddRecentStock(stock); };
    if (link.HasSocket())
        l.sendRelay = link.send;
    l.sendEngine = [&app](const ov::Packet& p) { return app.Link().SendPacket(p); };
    l.amounts = [&app] {
        const CEngineLink::Totals t = app.Link().GetTotals();
        return OrderEntryAmounts{t.buyable, t.estimatedAssets, app.HubData().TradingDate()};
    };
    l.holds = [&app](std::u16string_view code, bool credit) { return app.Link().HasBalance(code, credit ? 1 : 0); };
    l.autoTrade = [&app](std::u16string_view code) -> std::optional<CMMData> {
        const auto all = app.Link().AutoStrategies();
        const auto it = all.find(std::u16string(code));
        return it == all.end() ? std::nullopt : std::optional<CMMData>(it->second);
    };
    l.closeTrade = [&app](std::u16string_view code) { return app.Link().FindJonga(code); };
    l.quote = [&view] {
        OrderEntryQuote q;
        if (OrderBookSlot* book = view.OrderBook()) {
            const auto state = book->State();
            q.price = state->price;
            q.bestOffer = state->bestOffer;
            q.bestBid = state->bestBid;
        }
        q.holding = view.Holding().Current();
        return q;
    };
    l.balances = [&app] { return app.Link().Balances(); };
    l.openOrders = [&app] { return ListRows(app.Link(), ov::lists::kOpenOrders); };
    l.settings = [&app] { return app.Settings(); };
    l.message = [](ov::Packet& p, QWidget* parent) {
        return ShowAppMessagePopup(parent, p.GetTag("MSG"), p.GetTag("TIT"), ov::ToInt(p.GetGBN()) == 1 ? 1 : 0);
    };
    l.stockSearch = [&app](ov::Packet& p, QWidget* parent) {
        return app.Seams().Run(PopupKind::StockSearch, p, parent);
    };
    l.mainView = view.handle();
    // The view is built inside the frame, before the program holds the frame.
    if (auto* frame = dynamic_cast<ovp::Window*>(view.window()))
        l.mainFrame = frame->handle();
    l.addDropdownOwner = [&app](ovp::Hwnd owner) { app.dropdownOwners.push_back(owner); };
    l.gulim9 = app.fontGulim9;
    l.running = [&app] { return app.Link().Running(); };
    return std::make_unique<COrderWnd>(std::move(l), nullptr);
}

}  // namespace ovui
