/*
 * Adapts the program to the order-entry container: one wiring object answers the container's calls
 * by forwarding them to the hub, the relay, the engine link, the settings, the popups and the
 * view's book and holding. It keeps references to the application and the view, which must
 * therefore outlive the container, but its own copy of the pane host. The wiring is part of the
 * container object it serves, so whoever owns the result of MakeOrderEntry owns both.
 */
#include "ui/app/OrderEntryInstall.h"

#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "ui/app/AccountRows.h"
#include "ui/app/CChildView.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/PaneData.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/trading/COrderWnd.h"

namespace ovui {
namespace {

// What the order entry may call, every role of it, answered by the program's hub, relay socket,
// engine link, settings and popups and by the view's book and holding.
class OrderEntryWiring final : public OrderStocksHost,
                               public OrderRelayHost,
                               public OrderAccountHost,
                               public OrderScreenHost,
                               public OrderPopupsHost {
public:
    // The view's handle and the font are taken once here and handed out unchanged later.
    // mainFrame_ stays a default handle when the view's top-level widget is not an ovp::Window.
    OrderEntryWiring(COV2App& app, CChildView& view, const PaneHost& pane)
        : app_(app), view_(view), pane_(pane), mainView_(view.handle()), gulim9_(app.fontGulim9)
    {
        // The view is built inside the frame, before the program holds the frame.
        if (auto* frame = dynamic_cast<ovp::Window*>(view.window()))
            mainFrame_ = frame->handle();
    }

    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) override { return pane_.hub.FindStock(code); }
    std::vector<std::shared_ptr<const ov::Packet>> Recent() override { return pane_.hub.Recent(); }
    std::vector<std::shared_ptr<const ov::Packet>> StocksByName() override { return pane_.hub.StocksByName(); }
    bool MarketHasStatus(int market) override { return pane_.hub.MarketStatus().count(market) > 0; }
    void AddRecent(const ov::Packet& stock) override { pane_.hub.AddRecentStock(stock); }
    bool HasRelay() override { return pane_.HasSocket(); }
    int SendRelay(const ov::Packet& p) override { return pane_.Send(p); }
    int SendEngine(const ov::Packet& p) override { return app_.Link().SendPacket(p); }
    OrderEntryAmounts Amounts() override
    {
        // Both engine amounts come from one GetTotals call; the trading date comes from the hub
        // instead.
        const CEngineLink::Totals t = app_.Link().GetTotals();
        return OrderEntryAmounts{t.buyable, t.estimatedAssets, pane_.hub.TradingDate()};
    }
    bool Holds(std::u16string_view code, bool credit) override { return app_.Link().HasBalance(code, credit ? 1 : 0); }
    std::optional<CMMData> AutoTrade(std::u16string_view code) override
    {
        // The map is a local that ends with this call, so the strategy found is copied into the
        // result. No entry for the code gives nullopt.
        const auto all = app_.Link().AutoStrategies();
        const auto it = all.find(std::u16string(code));
        return it == all.end() ? std::nullopt : std::optional<CMMData>(it->second);
    }
    std::optional<CMMData> CloseTrade(std::u16string_view code) override { return app_.Link().FindJonga(code); }
    OrderEntryQuote Quote() override
    {
        OrderEntryQuote q;
        // Without an order book the three prices keep the defaults of OrderEntryQuote; the holding
        // below is filled in either way.
        if (OrderBookSlot* book = view_.OrderBook()) {
            const auto state = book->State();
            q.price = state->price;
            q.bestOffer = state->bestOffer;
            q.bestBid = state->bestBid;
        }
        q.holding = view_.Holding().Current();
        return q;
    }
    std::map<std::u16string, CJanData> Balances() override { return app_.Link().Balances(); }
    std::vector<ov::grid::AccountRow> OpenOrders() override { return ListRows(app_.Link(), ov::lists::kOpenOrders); }
    ov::Packet Settings() override { return app_.Settings(); }
    int Message(ov::Packet& p, QWidget* parent) override
    {
        // The packet's GBN picks the buttons: 1 gives mode 1 with the confirm button alone, while
        // any other value, say 2, gives mode 0 with confirm and cancel.
        return ShowAppMessagePopup(parent, p.GetTag(ov::tag::MSG), p.GetTag(ov::tag::TIT),
                                   ov::ToInt(p.GetGBN()) == 1 ? 1 : 0);
    }
    int StockSearch(ov::Packet& p, QWidget* parent) override
    {
        return app_.Seams().Run(PopupKind::StockSearch, p, parent);
    }
    ovp::Hwnd MainView() override { return mainView_; }
    ovp::Hwnd MainFrame() override { return mainFrame_; }
    void AddDropdownOwner(ovp::Hwnd owner) override { app_.dropdownOwners.push_back(owner); }
    QFont Gulim9() override { return gulim9_; }
    bool Running() override { return app_.Link().Running(); }

private:
    COV2App& app_;
    CChildView& view_;
    const PaneHost pane_;
    const ovp::Hwnd mainView_;
    ovp::Hwnd mainFrame_;
    const QFont gulim9_;
};

// The wiring is a base made before the container and gone after it and its panels.
struct OrderEntryWiringFirst {
    OrderEntryWiring wiring;
};

// The order of the bases matters: C++ builds them as listed here, so the wiring exists before
// COrderWnd receives references to it, and destroys them in reverse.
class WiredOrderEntry final : private OrderEntryWiringFirst, public COrderWnd {
public:
    WiredOrderEntry(COV2App& app, CChildView& view, const PaneHost& pane)
        : OrderEntryWiringFirst{OrderEntryWiring(app, view, pane)},
          COrderWnd(OrderPanelHosts{wiring, wiring, wiring, wiring}, wiring, nullptr)
    {}
};

}  // namespace

std::unique_ptr<COrderWnd> MakeOrderEntry(COV2App& app, CChildView& view, const PaneHost& host)
{
    return std::make_unique<WiredOrderEntry>(app, view, host);
}

}  // namespace ovui
