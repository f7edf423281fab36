#pragma once
// The chart windows the balance pane and the order book embed, made by the factories of the
// application's window table: the balance pane's stock chart (CHART_ID 5) and O chart (6) and the
// book's ratio mini chart. Their host is the program: the data hub's trading date, clock hour,
// market status and stock master, and the main frame's relay socket. GUI thread, at start-up.
#include <memory>

#include "common/packet/Packet.h"
#include "platform/window/WidgetWindow.h"

namespace ovui {
namespace charts {
class ChartHost;
}

class COV2App;

// The program as a chart window's host (the windows a window of its own embeds, as the replay
// player's charts, take it through that window's host).
std::unique_ptr<charts::ChartHost> MakeChartHost(COV2App& app);

void InstallChartWindows(COV2App& app);

class PopoutList;

// A pop-out O chart with that chart id, in the view's pop-out list, shown on `master` (none: no
// stock yet). It closes and frees itself. GUI thread.
ovp::Hwnd OpenChartPopout(COV2App& app, PopoutList& popouts, int chartId,
                          const std::shared_ptr<const ov::Packet>& master);

// The main view's chart pane (stock chart, O chart, reverse chart, stock tile) over the same host;
// a click on the tile selects its stock at `mainView`.
std::unique_ptr<ovp::WidgetWindow> MakeChartPane(COV2App& app, ovp::Hwnd mainView);

}  // namespace ovui
