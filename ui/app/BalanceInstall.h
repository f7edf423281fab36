#pragma once
// The balance pane as the program builds it for the main view: what the trading library asks of
// the program (the engine link's lists, totals, shown list and code list, the relay socket, the
// data hub's trading date and stock master, the order entry's stock and open-order list, the chart
// and news factories) wired to the program's own parts. GUI thread, while the view installs its
// panes.
#include <memory>

#include "ui/panes/PaneHost.h"

namespace ovui {

class COV2App;
class CChildView;
class CJANWnd;

std::unique_ptr<CJANWnd> MakeBalancePane(COV2App& app, CChildView& view, const PaneHost& host);

}  // namespace ovui
