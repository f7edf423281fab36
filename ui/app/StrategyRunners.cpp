/*
 * Registers one runner for each of three popups, all made by the same template: a run gathers a
 * StrategyContext from the program, builds the popup with it and runs it modally. The context is
 * filled anew for each run, so the settings, assets, price and date are those read as the popup
 * opens.
 */
#include "ui/app/StrategyRunners.h"

#include "common/packet/PacketTags.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/PaneData.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/slots/PaneSlots.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/popups/CPopAuto.h"
#include "ui/popups/CPopJonga.h"
#include "ui/popups/CPopSTG.h"
#include "ui/trading/CPopJU.h"

namespace ovui {
namespace {

StrategyContext StrategyContextOf(COV2App& app, const ov::Packet& p)
{
    StrategyContext c;
    c.settings = app.Settings();
    c.estimatedAssets = app.Link().GetTotals().estimatedAssets;
    // The book's quote counts only for the popup's own stock: another stock's price would move
    // its range or refuse its target.
    if (CMainFrame* frame = app.MainFrame())
        if (OrderBookSlot* book = frame->View().OrderBook()) {
            const auto state = book->State();
            // A packet without SHCODE accepts whatever stock the book shows. With the book on
            // 005930 and the packet on 000660, currentPrice keeps its default.
            if (state->price > 0 && (state->code == p.GetTag(ov::tag::SHCODE) || p.GetTag(ov::tag::SHCODE).empty()))
                c.currentPrice = state->price;
        }
    c.serverDate = app.HubData().ServerDate();
    c.message = [](QWidget* parent, std::u16string_view text, std::u16string_view title, int mode) {
        return ShowAppMessagePopup(parent, std::u16string(text), std::u16string(title), mode);
    };
    c.pickQuantity = [](ov::Packet& packet, QWidget* parent) {
        CPopJU picker;
        return picker.DoModalPacket(packet, parent, false);
    };
    return c;
}

template <class Popup>
WindowSeams::Runner StrategyRunnerOf(COV2App& app)
{
    // The stored runner holds app by reference, so app must outlive it.
    return [&app](ov::Packet& packet, QWidget* parent) {
        Popup popup(StrategyContextOf(app, packet));
        return popup.DoModalPacket(packet, parent, false);
    };
}

}  // namespace

void InstallStrategyRunners(COV2App& app)
{
    WindowSeams& seams = app.Seams();
    seams.SetRunner(PopupKind::Strategy, StrategyRunnerOf<CPopSTG>(app));
    seams.SetRunner(PopupKind::AutoTrade, StrategyRunnerOf<CPopAuto>(app));
    seams.SetRunner(PopupKind::ClosingTrade, StrategyRunnerOf<CPopJonga>(app));
}

}  // namespace ovui
