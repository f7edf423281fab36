// The main view's charts outside the chart pane: the pop-out windows that follow the view. The
// worker posts them the current stock, the trades of their stock and the chart data of their id;
// the pop-out list's lock is never held while a window is reached.
#include "common/ui/grid/GridActions.h"
#include "platform/window/TypedMessage.h"
#include "ui/app/AppCharts.h"
#include "ui/app/CChildView.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/CDataHub.h"

namespace ovui {

bool CChildView::OnChartCommand(int id)
{
    if (id != kOChart)
        return false;
    // As many as the user likes, each with its own chart id, on the view's stock.
    OpenChartPopout(app_, popouts_, popouts_.NextChartId(), app_.Hub().FindStock(app_.Hub().CurrentCode()));
    return true;
}

void CChildView::RouteChartMessages(ovp::MessageRouter&) {}

ovp::Hwnd CChildView::FindChartPopup(int chartId) const
{
    const auto found = popouts_.FindChart(chartId);
    return found ? found->Window() : ovp::Hwnd{};
}

void CChildView::PopoutsFollowStock(const std::shared_ptr<const ov::Packet>& master)
{
    for (const auto& popout : popouts_.Snapshot()) {
        if (!popout->follow)
            continue;
        ovp::Post<ov::grid::UmSelectStock>(
            popout->Window(), 0, std::make_unique<ov::grid::GridMessage>(ov::grid::GridMessage{master, {}, 0}));
    }
}

void CChildView::PopoutsTakeTrade(const ov::Packet& trade)
{
    const std::u16string code = trade.GetTag("STKCD");
    for (const auto& popout : popouts_.Snapshot())
        if (popout->IsChart() && popout->Code() == code) {
            ovp::Post<UmPopoutPacket>(popout->Window(), static_cast<ovp::WPARAM>(ov::kind::kQuote),
                                      std::make_unique<ov::Packet>(trade.GetText()));
            ++routed_.popouts;
        }
}

bool CChildView::PopoutTakesChartData(const ov::Packet& p, const std::u16string& decoded)
{
    const auto popout = popouts_.FindChart(static_cast<int>(p.GetTagInt64("CHART_ID", 0)));
    if (!popout)
        return false;
    auto copy = std::make_unique<ov::Packet>(p.GetText());
    if (p.GetGBN() == ov::kind::kChartData)
        copy->SetTag("DATA", decoded);
    return ovp::Post<UmPopoutPacket>(popout->Window(), static_cast<ovp::WPARAM>(p.GetGBN()), std::move(copy));
}

}  // namespace ovui
