// The order book's menu at a right-clicked price: an alarm at that price, the target, hold and
// stop lines of the current holding's sell strategy set at it without the strategy popup, and the
// strategy popup itself. The lines are built in StrategyPackets from copies of the holding and the
// book's state; a refusal is a one-button message and nothing is sent.
#include "common/numbers/NumberText.h"
#include "platform/text/Codepage.h"
#include "platform/window/TypedMessage.h"
#include "ui/app/CChildView.h"
#include "ui/app/CChildView/StrategyPackets.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/UiMessages.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/popups/UiHelpers.h"

namespace ovui {
namespace {
constexpr int kCmdAlarmPrice = 32800;
constexpr int kCmdTargetPrice = 32802;
constexpr int kCmdHoldPrice = 32804;
constexpr int kCmdStopPrice = 32806;
constexpr int kCmdStrategy = 32808;
}  // namespace

bool CChildView::OnBookCommand(int id)
{
    if (id == kCmdStrategy) {
        ovp::Post<msg::OpenStrategy>(handle(), 0, 0);
        return true;
    }
    if (id != kCmdAlarmPrice && id != kCmdTargetPrice && id != kCmdHoldPrice && id != kCmdStopPrice)
        return false;
    const OrderBookSlot* book = OrderBook();
    if (!book)
        return true;
    const auto state = book->State();
    if (id == kCmdAlarmPrice) {
        if (state->clickedPrice > 0)
            SendAlarmPrice(state->code, state->clickedPrice);
        return true;
    }
    if (!holding_)
        return true;
    const CJanData holding = *holding_;
    cmd::BookLine line = id == kCmdTargetPrice ? cmd::TargetAtPrice(holding, *state)
                         : id == kCmdStopPrice ? cmd::StopAtPrice(holding, *state)
                                               : cmd::HoldAtPrice(holding, *state, app_.Settings());
    if (!line.refusal.empty()) {
        ShowMessagePopup(this, line.refusal, cmd::kProductTitle, 1);
        return true;
    }
    if (!line.question.empty() && ShowMessagePopup(this, line.question, line.questionTitle, 0) != 1)
        return true;
    if (line.packet)
        app_.Link().SendPacket(*line.packet);
    return true;
}

void CChildView::SendAlarmPrice(const std::u16string& code, int price)
{
    CDataHub& hub = app_.Hub();
    ov::Packet p(ov::kind::kAlarmPrice);
    p.AddTag("SHCODE", code);
    p.AddTag("DT", hub.ServerTimeText());
    p.AddTagInt64("VV", price);
    hub.FillAlarmRequest(p);
    SendToRelay(p);
    if (const auto master = hub.FindStock(code)) {
        const std::string name = ovp::Utf16ToUtf8(master->GetTag("HNAME"));
        const std::string text = ovp::Utf16ToUtf8(ov::FormatNumberWithCommas(price, false));
        app_.LogF(3, "%s 알람가 %s 로 설정했습니다.", name.c_str(), text.c_str());
    }
}

}  // namespace ovui
