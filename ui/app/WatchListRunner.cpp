#include "ui/app/WatchListRunner.h"

#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/popups/CPopMYS.h"

namespace ovui {

void InstallWatchListRunner(COV2App& app)
{
    app.Seams().SetRunner(PopupKind::WatchListEditor, [&app](ov::Packet& packet, QWidget* parent) {
        WatchEditorLink link;
        link.stocks = [&app] { return app.Hub().StocksByName(); };
        link.findStock = [&app](const std::u16string& code) { return app.Hub().FindStock(code); };
        link.groups = app.Hub().Favorites();
        link.sendRelay = [&app](const ov::Packet& p) {
            if (CMainFrame* frame = app.MainFrame())
                frame->SendToRelay(p);
        };
        CPopMYS popup(std::move(link));
        return popup.DoModalPacket(packet, parent, false);
    });
}

}  // namespace ovui
