#pragma once
// The order-entry container as the program builds it for the main view: what the trading library
// asks of the program (the hub, the relay socket, the engine link, the settings, the book's quote
// and the view's holding, the message box and the stock search) wired to the program's own parts.
// GUI thread, while the view installs its panes.
#include <memory>

#include "ui/panes/PaneHost.h"

namespace ovui {

class COV2App;
class CChildView;
class COrderWnd;

std::unique_ptr<COrderWnd> MakeOrderEntry(COV2App& app, CChildView& view, const PaneHost& host);

}  // namespace ovui
