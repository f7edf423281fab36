/*
 * Hands the view's stock, trades and chart data to the windows in the pop-out list. Each method
 * works on a snapshot of the list or on one entry found by chart id, and posts a message allocated
 * for that one window. Stock changes take two separate paths: FollowStock serves the pop-outs with
 * follow set, AskAgain the charts without it, so no pop-out is served by both.
 */
#include "ui/app/CChildView/ChartPopouts.h"

#include "common/link/PacketKinds.h"
#include "common/packet/PacketTags.h"
#include "common/ui/grid/GridActions.h"
#include "platform/window/Window.h"

namespace ovui {

ChartPopouts::~ChartPopouts()
{
    // WM_CLOSE is posted, not sent, so the destructor does not wait for the windows to handle it.
    for (const auto& popout : list_.TakeAll())
        if (ovp::IsWindow(popout->Window()))
            ovp::PostMessage(popout->Window(), ovp::WM_CLOSE, 0, 0);
}

bool ChartPopouts::OnCommand(int id)
{
    if (id != kOChart)
        return false;
    open_(list_, list_.NextChartId());
    return true;
}

ovp::Hwnd ChartPopouts::FindChart(int chartId) const
{
    const auto found = list_.FindChart(chartId);
    return found ? found->Window() : ovp::Hwnd{};
}

void ChartPopouts::FollowStock(const std::shared_ptr<const ov::Packet>& master) const
{
    for (const auto& popout : list_.Snapshot()) {
        if (!popout->follow)
            continue;
        // Each window gets a GridMessage of its own because the post takes ownership; the master
        // packet inside is shared.
        ovp::Post<ov::grid::UmSelectStock>(
            popout->Window(), 0, std::make_unique<ov::grid::GridMessage>(ov::grid::GridMessage{master, {}, 0}));
    }
}

void ChartPopouts::AskAgain(const std::function<std::shared_ptr<const ov::Packet>(std::u16string_view)>& find) const
{
    for (const auto& popout : list_.Snapshot()) {
        if (!popout->IsChart() || popout->follow)
            continue;
        // A code that find has no master for is skipped, and that chart keeps what it shows.
        if (auto master = find(popout->Code()))
            ovp::Post<ov::grid::UmSelectStock>(
                popout->Window(), 0,
                std::make_unique<ov::grid::GridMessage>(ov::grid::GridMessage{std::move(master), {}, 0}));
    }
}

int ChartPopouts::TakeTrade(const ov::Packet& trade) const
{
    const std::u16string code = trade.GetTag(ov::tag::STKCD);
    int taken = 0;
    for (const auto& popout : list_.Snapshot())
        if (popout->IsChart() && popout->Code() == code) {
            ovp::Post<UmPopoutPacket>(popout->Window(), static_cast<ovp::WPARAM>(ov::kind::kQuote),
                                      std::make_unique<ov::Packet>(trade.GetText()));
            // Two pop-out charts on the traded stock give 2; a stock shown in none gives 0.
            ++taken;
        }
    return taken;
}

bool ChartPopouts::TakeChartData(const ov::Packet& p, const std::u16string& decoded) const
{
    // A packet without CHART_ID is looked up as chart 0.
    const auto popout = list_.FindChart(static_cast<int>(p.GetTagInt64(ov::tag::CHART_ID, 0)));
    if (!popout)
        return false;
    auto copy = std::make_unique<ov::Packet>(p.GetText());
    // Only kChartData has its DATA replaced; other kinds go on with their text as it came, and
    // decoded is ignored.
    if (p.GetGBN() == ov::kind::kChartData)
        copy->SetTag(ov::tag::DATA, decoded);
    return ovp::Post<UmPopoutPacket>(popout->Window(), static_cast<ovp::WPARAM>(p.GetGBN()), std::move(copy));
}

}  // namespace ovui
