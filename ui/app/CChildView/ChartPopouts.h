#pragma once
// The charts outside the chart pane: the pop-out windows that follow the main view (pop-out O
// charts and floating news windows register themselves in the list). The caption's O-chart button
// opens another pop-out chart; the view's worker hands them the current stock, the trades of
// their stock and the chart data of their id, all posted with the list's lock not held. The
// windows still open are asked to close with the view.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/packet/Packet.h"
#include "platform/window/Hwnd.h"
#include "ui/core/slots/PopoutList.h"

namespace ovui {

class ChartPopouts {
public:
    // Opens a pop-out chart with that chart id in the list, on the view's stock (GUI thread).
    using Opener = std::function<void(PopoutList& list, int chartId)>;
    enum Command { kOChart = 119 };

    explicit ChartPopouts(Opener open) : open_(std::move(open)) {}
    ~ChartPopouts();
    ChartPopouts(const ChartPopouts&) = delete;
    ChartPopouts& operator=(const ChartPopouts&) = delete;

    // True when the command was the O-chart button's (as many as the user likes, each its id).
    bool OnCommand(int id);

    // --- any thread ---
    PopoutList& List() { return list_; }
    // The pop-out chart of that chart id whose window exists; none when there is none.
    ovp::Hwnd FindChart(int chartId) const;
    // The current stock for the pop-outs that follow the view.
    void FollowStock(const std::shared_ptr<const ov::Packet>& master) const;
    // The pop-out charts that keep a stock of their own choose it again (its bars asked anew);
    // `find` gives a code's master entry.
    void AskAgain(const std::function<std::shared_ptr<const ov::Packet>(std::u16string_view)>& find) const;
    // A trade for the pop-out charts of its stock: how many took it.
    int TakeTrade(const ov::Packet& trade) const;
    // Chart data for the pop-out chart its CHART_ID names, with DATA decoded (3011): whether one
    // took it.
    bool TakeChartData(const ov::Packet& p, const std::u16string& decoded) const;

private:
    Opener open_;
    PopoutList list_;
};

}  // namespace ovui
