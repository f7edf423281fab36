// The main frame's timers: the workers' start, the relay connection, the engine attach, the
// balance refresh, the launcher copy and the live-broadcast supervision.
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
#include "common/packet/PacketSubCodes.h"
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
#include "ui/app/LauncherCopy.h"
#include "ui/app/PaneFrame.h"
#include "ui/app/UiMessages.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/live/CLiveLink.h"
#include "ui/core/relay/CRelaySession.h"
#include "ui/core/relay/RelayDispatch.h"
#include "ui/core/relay/RelayRoute.h"
#include "ui/log/CLogWnd.h"

namespace ovui {
namespace {
using namespace std::chrono_literals;
constexpr ovp::UINT_PTR kConnectRelay = 11001;
}  // namespace

// A timer keeps firing until it is killed, so the one-shot cases kill theirs before doing the
// work. The balance refresh and the supervision stay alive.
void CMainFrame::OnTimer(ovp::UINT_PTR id)
{
    switch (id) {
    case kStartWorkers:
        KillTimer(id);
        // The timer needs the event loop, so both StartThread calls below are made before the
        // relay connects.
        SetTimer(kConnectRelay, 100);
        app_.Hub().StartThread();
        app_.Link().StartThread();  // starts nothing when it runs already
        return;
    case kConnectRelay:
        KillTimer(id);
        // Each call builds a new session in place of the old one, so this must not fire twice.
        ConnectRelay();
        return;
    case kAttachEngine:
        KillTimer(id);
        StartAttach();
        return;
    case kLauncherCopy: {
        KillTimer(id);
        const auto result = InstallLauncherCopy(app_.ProgramFolder());
        if (result == LauncherCopyResult::Refused)
            app_.Trace("the new launcher copy failed its check and was not installed");
        return;
    }
    case kBalanceDelay:
        KillTimer(id);
        // The first query goes out one full period after this delay: 300000 ms is five minutes.
        SetTimer(kBalanceRefresh, 300000);
        return;
    case kBalanceRefresh: {
        // Asks the engine link for the balance list, whichever list is on show. The timer is not
        // killed, so the query repeats at the same period.
        ov::Packet query(ov::kind::kQuery);
        query.AddTagInt64(ov::tag::IDX, ov::ToInt(ov::lists::kBalance));
        query.AddTagInt64(ov::tag::CALL, 1);
        app_.Link().SendPacket(query);
        return;
    }
    case kLiveFrameMoved:
        KillTimer(id);
        TellLiveProgram(ov::link::kCopyLiveFrameMoved);
        return;
    case kLiveSupervision:
        // Only an explicit N sends this packet, which carries no tags; an empty consent sends
        // nothing. SyncLiveState takes new consent texts only while a packet of this same kind is
        // delivered.
        if (app_.liveAgree == u"N")
            SendToRelay(ov::Packet(ov::kind::kLiveConsent));
        // Does nothing unless the consent is Y and the program is not running. The result is
        // ignored because the log line about starting belongs to a fresh consent.
        RestartLiveProgramIfGone();
        // Comes after the restart, so a program just started is covered by the same pass.
        if (app_.Link().ShownList() == ov::lists::kBalance)
            liveProgram_->NotifyBalanceShown();
        // Whatever delay led to this pass, the next is set for 60000 ms, one minute, so a program
        // that has ended can stay gone about that long.
        SetTimer(kLiveSupervision, 60000);
        return;
    default:
        return;
    }
}

}  // namespace ovui
