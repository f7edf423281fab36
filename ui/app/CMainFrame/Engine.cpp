// The main frame and the engine: the attach on a thread of its own, and the copy-data intake
// that takes the engine's packets (from the engine this program runs only).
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
// A 2144 text the engine split is put back together up to this size; beyond it is dropped.
constexpr std::size_t kMaxRelayText = 8u << 20;
}  // namespace

void CMainFrame::StartAttach()
{
    if (attaching_.exchange(true))
        return;  // an attach is under way; it sends 1001 when done
    if (attach_.joinable())
        attach_.join();
    app_.Link().SetMainWindow(handle());
    WireLinkTargets();
    const int member = app_.memberSeq;
    attach_ = std::thread([this, member] {
        CEngineLink& link = app_.Link();
        if (link.LaunchEngine(0) == -1) {
            AppMessageBox(u"API 연결을 확인해 주세요", ovp::MB_OK);
        } else {
            link.StartThread();  // never a second dispatch thread
            ov::Packet hello(ov::kind::kHello);
            hello.AddTagInt64(ov::tag::OVSEQ, member);
            link.SendPacket(hello);
            app_.Trace("1001 sent to the engine");
        }
        attaching_ = false;
    });
}

void CMainFrame::WireLinkTargets()
{
    // A pane that is still its placeholder takes none of the link's notices: they are traced.
    auto built = [this](CChildView::Pane pane) {
        return dynamic_cast<PaneFrame*>(view_->PaneWidget(pane)) ? ovp::Hwnd{} : view_->PaneHandle(pane);
    };
    app_.Bridge().SetLinkTargets(built(CChildView::Pane::Balance), built(CChildView::Pane::OrderEntry));
}

bool CMainFrame::FromEngine(ovp::Hwnd sender) const
{
    const pid_t engine = app_.Link().EnginePid();
    return engine > 0 && sender.pid() == static_cast<std::uint32_t>(engine);
}

ovp::LRESULT CMainFrame::OnCopyData(ovp::Hwnd sender, const ovp::COPYDATASTRUCT& cd)
{
    const std::string_view bytes(static_cast<const char*>(cd.lpData), cd.lpData ? cd.cbData : 0);
    switch (cd.dwData) {
    case ov::link::kCopyPacket: {
        // Only the engine this program started or attached speaks for the member.
        if (!FromEngine(sender))
            return 0;
        OnEnginePiece(bytes);
        return 1;
    }
    case ov::link::kCopyRelayToServer: {
        if (!FromEngine(sender))
            return 0;
        const std::string_view text = bytes.substr(0, bytes.find('\0'));
        if (relayPiece_.size() + text.size() > kMaxRelayText) {
            relayPiece_.clear();
            return 1;
        }
        relayPiece_.append(text);
        // A text the engine sent in pieces goes on once its end has come.
        if (relayPiece_.find("</PKT>") == std::string::npos)
            return 1;
        std::string whole;
        whole.swap(relayPiece_);
        ForwardRelayText(ovp::Cp949ToUtf16(whole));
        return 1;
    }
    case ov::link::kCopyPassToEngine: {
        // From an HTML page of this program only; the engine takes no action on it.
        if (sender.pid() != ovp::detail::CurrentProcessId())
            return 0;
        if (const ovp::Hwnd engine = app_.Link().EngineWindow(); ovp::IsWindow(engine))
            ovp::SendCopyData(engine, handle(), ov::link::kCopyPassToEngine, {}, 5s, nullptr);
        return 0;
    }
    case ov::link::kCopyLiveStarted: {
        // The live-broadcast program's codes count only from the program this frame started.
        const auto started = liveProgram_->Started(sender, cd.dwData, bytes);
        if (!started)
            return 0;
        ov::Packet report(ov::kind::kLiveStarted);
        report.AddTagInt64(ov::tag::MBRNO, app_.memberSeq);
        report.AddTagInt64(ov::tag::EVT_SEQ, app_.liveEventSeq);
        report.AddTag(ov::tag::STAT, u"START");
        report.AddTag(ov::tag::WW, started->GetTag(ov::tag::WW));
        report.AddTag(ov::tag::HH, started->GetTag(ov::tag::HH));
        SendToRelay(report);
        return 1;
    }
    case ov::link::kCopyLiveStopped: {
        if (!liveProgram_->Stopped(sender, cd.dwData))
            return 0;
        if (windowFlags() & Qt::WindowStaysOnTopHint) {
            setWindowFlag(Qt::WindowStaysOnTopHint, false);
            show();
        }
        raise();
        activateWindow();
        liveProgram_->End();
        SendStop();
        return 1;
    }
    default:
        return 0;
    }
}

void CMainFrame::OnEnginePiece(std::string_view bytes)
{
    // A piece that would carry its packet past the capacity drops that packet, and the queue
    // skips to its end, so the tail of a lost packet is never read as one of its own.
    if (!copyQueue_->Push(bytes.data(), bytes.size()))
        app_.Trace("an engine packet passed " + std::to_string(kCopyQueueCapacity) + " bytes and was dropped");
    while (auto packet = copyQueue_->Pop())
        OnEnginePacket(std::move(packet));
}

void CMainFrame::ForwardRelayText(std::u16string text)
{
    ov::Packet packet(text);
    SendToRelay(packet);
}

void CMainFrame::OnEnginePacket(std::unique_ptr<ov::Packet> packet)
{
    switch (packet->GetGBN()) {
    case ov::kind::kHoldingsForRelay:
        SendToRelay(*packet);
        return;
    case ov::kind::kPractice:
        view_->PushPacket(std::move(packet));
        return;
    default:
        OnEngineAnswer(std::move(packet));
    }
}

void CMainFrame::OnEngineAnswer(std::unique_ptr<ov::Packet> packet)
{
    // Login state, events, lists, messages and order answers are handled on the link's own
    // dispatch thread; it tells the frame and the view by posting.
    app_.Trace("engine packet " + std::to_string(ov::ToInt(packet->GetGBN())));
    app_.Link().Push(std::move(packet));
}

}  // namespace ovui
