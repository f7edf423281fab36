// The main frame's relay session: sending, routing what arrives, the broadcast's state.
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
#include "ui/app/AppRelayHost.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame/RelayTargets.h"
#include "ui/app/COV2App.h"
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

bool CMainFrame::SendToRelay(const ov::Packet& packet)
{
    if (QThread::currentThread() != thread()) {
        // Off the GUI thread the packet travels whole to the frame, which owns the socket.
        return ovp::Post<msg::SendServer>(handle(), 0, std::make_unique<ov::Packet>(packet));
    }
    return relay_ && relay_->SendPacket(packet) > 0;
}

bool CMainFrame::RelayConnected() const
{
    return relay_ && relay_->IsConnected();
}

void CMainFrame::ConnectRelay()
{
    // The session keeps its own keep-alive and reconnect timers from here on.
    relay_ = std::make_unique<CRelaySession>(app_.relayHost, app_.relayPort, app_.memberSeq, *relayHost_);
    app_.SetLogStrip(view_->PaneHandle(CChildView::Pane::LogStrip));
    relay_->Start();
    app_.Trace("relay session started");
}

void CMainFrame::OnRelayPacket(std::unique_ptr<ov::Packet> packet)
{
    if (!packet)
        return;
    const ov::PacketKind kind = packet->GetGBN();
    if (kind == ov::kind::kLiveRequest) {
        // Its consent box must not run inside the socket's read handler.
        ovp::Post<msg::FrameLiveRequest>(handle(), 0, std::move(packet));
        return;
    }
    DeliverRelayPacket(std::move(packet));
}

void CMainFrame::DeliverRelayPacket(std::unique_ptr<ov::Packet> packet)
{
    const ov::PacketKind kind = packet->GetGBN();
    dispatch_->SetRunning(app_.liveRunning);
    delivering_ = kind;
    dispatch_->Deliver(std::move(packet));
    if (kind == ov::kind::kLiveRequest || kind == ov::kind::kLiveConsent)
        SyncLiveState();
    delivering_ = {};
}

void CMainFrame::SyncLiveState()
{
    const RelayDispatch::LiveState& live = dispatch_->State();
    app_.liveRunning = live.running;
    app_.liveEventSeq = live.eventSeq;
    if (delivering_ != ov::kind::kLiveConsent)
        return;  // the consent texts change with a consent packet only
    const bool agreedNow = app_.liveAgree != u"Y" && live.agree == u"Y" && live.disagree == u"N";
    app_.liveAgree = live.agree;
    app_.liveDisagree = live.disagree;
    app_.liveDisabled = live.disabled;
    // A member who withdrew the consent takes part no more: the program started on it ends.
    if (app_.liveAgree != u"Y" && liveProgram_->IsRunning())
        EndLiveProgram();
    // A member who has just agreed sees the program start now, not at the supervision up to a
    // minute later with nothing on screen meanwhile; the log says it is on its way.
    if (agreedNow && RestartLiveProgramIfGone())
        app_.Log(2, u"[중계방송] 중계 프로그램을 시작합니다. 잠시 후 중계 창이 열립니다.");
}

bool CMainFrame::RestartLiveProgramIfGone()
{
    if (app_.liveAgree != u"Y" || liveProgram_->IsRunning())
        return false;
    app_.liveRunning = 0;
    dispatch_->SetRunning(0);
    view_->MoveChildWindows();
    return liveProgram_->Supervise(app_.liveAgree);
}

void CMainFrame::StopBroadcast()
{
    EndLiveProgram();
    SendStop();
}

void CMainFrame::EndLiveProgram()
{
    dispatch_->SetRunning(0);
    app_.liveRunning = 0;
    liveProgram_->End();
    if (windowFlags() & Qt::WindowStaysOnTopHint) {
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        show();
    }
    view_->MoveChildWindows();
}

void CMainFrame::SendStop()
{
    ov::Packet stop(ov::kind::kLiveStopped);
    stop.AddTagInt64(ov::tag::MBRNO, app_.memberSeq);
    stop.AddTagInt64(ov::tag::EVT_SEQ, app_.liveEventSeq);
    stop.AddTag(ov::tag::STAT, u"STOP");
    SendToRelay(stop);
}

}  // namespace ovui
