#pragma once
// The balance pane's two chart windows as the main view's worker reaches them through the pane's
// slot: chart id 5 the stock chart (COVChartWnd), 6 the O chart (CJANOVChart). Each call goes to the
// window's model on the calling thread (the view's worker) and never waits for the GUI thread;
// the model posts its window to repaint, and a closed window drops it. Attach on the GUI thread
// when a window is made (the first time its tab is chosen, before the worker reads the tab as
// shown); a chart id without a window takes nothing and answers as one not asked for.
#include <map>
#include <memory>
#include <mutex>

#include "ui/charts/ChartModel.h"
#include "ui/core/slots/PaneSlots.h"

namespace ovui::charts {

class BalanceCharts : public BalanceSlot {
public:
    void Attach(int chartId, std::shared_ptr<ChartModel> model);

    void SetChartData(int chartId, const std::u16string& data, const std::u16string& quote) override;
    // The window's period; "D" for a chart id without a window.
    std::u16string ChartPeriod(int chartId) const override;
    std::u16string ChartCode(int chartId) const override;
    void SetChartCode(int chartId, const std::u16string& code) override;
    // The trade's quote on the newest bar; false asks the view to send the chart request again
    // (at most one outstanding, see ChartModel::ApplyQuote).
    bool ApplyQuote(int chartId, const ov::Packet& trade) override;

private:
    std::shared_ptr<ChartModel> Find(int chartId) const;

    mutable std::mutex lock_;
    std::map<int, std::shared_ptr<ChartModel>> models_;
};

}  // namespace ovui::charts
