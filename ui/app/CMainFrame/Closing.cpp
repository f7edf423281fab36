// Closing the program: the exit popup, the STOP report, the engine's bounded end.
#include "ui/app/CMainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include "common/link/CopyDataCodes.h"
#include "common/link/PacketKinds.h"
#include "common/link/WindowNames.h"
#include "common/numbers/NumberText.h"
#include "common/packet/CMyQueue.h"
#include "common/packet/Packet.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CBasePopWnd.h"
#include "common/ui/FrameBorder.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/process/ProcessControl.h"
#include "platform/shell/DialogService.h"
#include "platform/shell/MessageBoxCodes.h"
#include "platform/shell/ProgramClosing.h"
#include "platform/text/Codepage.h"
#include "ui/app/AppBridge.h"
#include "ui/app/CChildView.h"
#include "ui/app/COV2App.h"
#include "ui/app/EngineWait.h"
#include "ui/app/LauncherCopy.h"
#include "ui/app/PaneFrame.h"
#include "ui/app/UiMessages.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/live/CLiveLink.h"
#include "ui/core/relay/CRelaySession.h"
#include "ui/core/relay/RelayDispatch.h"
#include "ui/core/relay/RelayRoute.h"
#include "ui/log/CLogWnd.h"

namespace ovui {
namespace {
using namespace std::chrono_literals;
constexpr auto kEngineCloseWait = 10s;
}  // namespace

void CMainFrame::CloseEngineBounded()
{
    // The link's sending thread asks the engine to save and close, after the packets given before,
    // and waits for its end (each within the bound); this window goes on painting meanwhile, and
    // the user's input waits. However long the packets before it take, the wait here ends.
    std::future<void> closed = app_.Link().CloseEngine(kEngineCloseWait);
    closingEngine_ = true;
    WaitPainting(closed, 2 * kEngineCloseWait + CEngineLink::kSendTimeout);
    closingEngine_ = false;
}

ov::Packet CMainFrame::ExitPacket() const
{
    const CEngineLink::Totals totals = app_.Link().GetTotals();
    ov::Packet packet(ov::kind::kPlain);
    packet.AddTagInt64(ov::tag::PROFIT, totals.todayProfit);
    packet.AddTag(ov::tag::PROFITRT, totals.estimatedAssets == 0
                                         ? std::u16string(u"0.00")
                                         : ov::FormatFixed2(static_cast<double>(totals.todayProfit) * 100.0 /
                                                                static_cast<double>(totals.estimatedAssets),
                                                            false));
    packet.AddTagInt64(ov::tag::WW, 520);
    packet.AddTagInt64(ov::tag::HH, 370);
    return packet;
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (closingEngine_) {
        e->ignore();  // the close under way ends the program once the engine has closed
        return;
    }
    if (!closing_) {
        ov::Packet exit = ExitPacket();
        app_.Trace("exit popup " + ovp::Utf16ToUtf8(exit.GetText()));
        // STOP goes out on every attempt, also when the user then stays.
        SendStop();
        if (app_.RunExitPopup(exit, view_) != 1) {
            e->ignore();
            return;
        }
        if (exit.GetTagInt64(ov::tag::APIEND, 0) == 1)
            CloseEngineBounded();
        closing_ = true;
    }
    e->accept();
    // From here no question of a worker waits for an answer and no worker pause outlasts the close.
    ovp::BeginClosing();
    if (relay_)
        relay_->Flush(2000);
    view_->StopWorker();
    QCoreApplication::quit();
}

}  // namespace ovui
