#pragma once
// The chart windows the balance pane and the order book embed, made by the factories of the
// application's window table: the balance pane's stock chart (CHART_ID 5) and O chart (6) and the
// book's ratio mini chart. Their host is the program: the data hub's trading date, clock hour,
// market status and stock master, and the main frame's relay socket. GUI thread, at start-up.
#include <memory>

#include "platform/window/WidgetWindow.h"

namespace ovui {

class COV2App;

void InstallChartWindows(COV2App& app);

// The main view's chart pane (stock chart, O chart, reverse chart, stock tile) over the same host.
std::unique_ptr<ovp::WidgetWindow> MakeChartPane(COV2App& app);

}  // namespace ovui
