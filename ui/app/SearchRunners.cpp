/*
 * Registers the stock search runner, which opens CPopSch modally on the caller's packet and lets
 * it fetch the hub's stocks through a callback.
 */
#include "ui/app/SearchRunners.h"

#include "ui/app/COV2App.h"
#include "ui/core/hub/PaneData.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/popups/CPopSch.h"

namespace ovui {

void InstallSearchRunners(COV2App& app)
{
    app.Seams().SetRunner(PopupKind::StockSearch, [&app](ov::Packet& packet, QWidget* parent) {
        CPopSch popup([&app] { return app.HubData().StocksByName(); });
        return popup.DoModalPacket(packet, parent, false);
    });
}

}  // namespace ovui
