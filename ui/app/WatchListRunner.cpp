/*
 * Registers the watch-list editor's runner, which fills a WatchEditorHost and hands it to a modal
 * CPopMYS. Stocks are read through callbacks when the popup asks, whereas the groups are read
 * once, before it opens.
 */
#include "ui/app/WatchListRunner.h"

#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/PaneData.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/popups/CPopMYS.h"

namespace ovui {

void InstallWatchListRunner(COV2App& app)
{
    app.Seams().SetRunner(PopupKind::WatchListEditor, [&app](ov::Packet& packet, QWidget* parent) {
        WatchEditorHost link;
        link.stocks = [&app] { return app.HubData().StocksByName(); };
        link.findStock = [&app](const std::u16string& code) { return app.HubData().FindStock(code); };
        link.groups = app.HubData().Favorites();
        link.sendRelay = [&app](const ov::Packet& p) {
            // Fetched at each send; without a frame the packet is dropped.
            if (CMainFrame* frame = app.MainFrame())
                frame->SendToRelay(p);
        };
        CPopMYS popup(std::move(link));
        return popup.DoModalPacket(packet, parent, false);
    });
}

}  // namespace ovui
