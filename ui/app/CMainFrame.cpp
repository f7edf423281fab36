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
#include "common/packet/PacketSubCodes.h"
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
#include "ui/core/relay/RelayRoute.h"
#include "ui/log/CLogWnd.h"

namespace ovui {
namespace {
using namespace std::chrono_literals;
constexpr ovp::UINT_PTR kConnectRelay = 11001;
// A 2144 text the engine split is put back together up to this size; beyond it is dropped.
constexpr std::size_t kMaxRelayText = 8u << 20;
constexpr auto kEngineCloseWait = 10s;
constexpr ovp::UINT kLiveMovedSettle = 150;  // ms without a move before the program hears of it
}  // namespace

// The relay session's questions, answered from the hub, the link and the frame.
class CMainFrame::RelayHost final : public CRelaySession::Host {
public:
    RelayHost(CMainFrame& frame, COV2App& app) : frame_(frame), app_(app) {}
    void Log(int level, const std::u16string& text) override { app_.Log(level, text); }
    void ClearIncoming() override { app_.Hub().ClearIncoming(); }
    bool EngineLoggedIn() override { return app_.Link().IsLogin() != 0; }
    bool HubLoggedIn() override { return app_.Hub().LoggedIn(); }
    void Deliver(std::unique_ptr<ov::Packet> packet) override { frame_.OnRelayPacket(std::move(packet)); }

private:
    CMainFrame& frame_;
    COV2App& app_;
};

// Where the relay socket's packets go, and what the broadcast packets do to the frame and view.
class CMainFrame::RelayTargets final : public RelayDispatch::Targets, public RelayDispatch::Live {
public:
    RelayTargets(CMainFrame& frame, COV2App& app) : frame_(frame), app_(app) {}
    // --- Targets ---
    void ToHub(std::unique_ptr<ov::Packet> p) override { app_.Hub().Push(std::move(p)); }
    void ToView(std::unique_ptr<ov::Packet> p) override { frame_.view_->PushPacket(std::move(p)); }
    void ToLink(std::unique_ptr<ov::Packet> p) override { app_.Link().Push(std::move(p)); }
    void ToPlayer(std::unique_ptr<ov::Packet> p) override
    {
        // No replay player is open in this program yet (PlayerExists is false).
        app_.Trace("replay packet " + std::to_string(ov::ToInt(p->GetGBN())) + " dropped");
    }
    bool ViewExists() const override { return frame_.view_ != nullptr; }
    bool PlayerExists() const override { return false; }
    std::u16string LinkCodes() const override { return app_.Link().CodeList(); }
    // --- Live ---
    void RestoreNotTopmost() override
    {
        if (frame_.isMinimized())
            frame_.showNormal();
        if (frame_.windowFlags() & Qt::WindowStaysOnTopHint) {
            frame_.setWindowFlag(Qt::WindowStaysOnTopHint, false);
            frame_.show();
        }
    }
    bool AskConsent() override
    {
        return ovp::CurrentDialogService().messageBox(&frame_,
                                                      QStringLiteral("중계방송을 시작하려고 합니다\n동의하십니까?"),
                                                      QStringLiteral("중계방송 동의"), ovp::MB_YESNO) == ovp::IDYES;
    }
    void BringToFrontTopmost() override
    {
        frame_.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        frame_.show();
        frame_.raise();
        frame_.activateWindow();
    }
    void MoveChildWindows() override
    {
        frame_.SyncLiveState();
        frame_.view_->MoveChildWindows();
    }
    void StopBroadcast() override { frame_.StopBroadcast(); }
    int SendToRelay(const ov::Packet& p) override { return frame_.SendToRelay(p) ? 1 : -1; }

private:
    CMainFrame& frame_;
    COV2App& app_;
};

CMainFrame::CMainFrame(COV2App& app)
    : ovp::WidgetWindow(ov::link::kUiMainTitle, "OV2MainFrame"), app_(app),
      relayHost_(std::make_unique<RelayHost>(*this, app)),
      liveProgram_(std::make_unique<CLiveLink>(app.ProgramFolder(), app.memberSeq)),
      relayTargets_(std::make_unique<RelayTargets>(*this, app)),
      dispatch_(std::make_unique<RelayDispatch>(*relayTargets_, *relayTargets_, *liveProgram_, app.memberSeq))
{
    // The system draws no frame: the frame paints its own border and sizes itself from it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
}

CMainFrame::~CMainFrame()
{
    if (qApp)
        qApp->removeEventFilter(this);
    if (attach_.joinable())
        attach_.join();
    relay_.reset();
}

QSize CMainFrame::FrameSizeFor(QSize screen, QSize border)
{
    const int w = screen.width() < kClientWidth ? screen.width() - 70 : kClientWidth + 2 * border.width();
    const int h = screen.height() < kClientHeight ? screen.height() - 50 : kClientHeight + 2 * border.height();
    return {w, h};
}

bool CMainFrame::CreateFrame()
{
    view_ = new CChildView(app_, this);
    QSize screen(1280, 1024);
    if (auto* s = QGuiApplication::primaryScreen())
        screen = s->availableGeometry().size();
    resize(FrameSizeFor(screen, QSize(ov::kSizingFrameX, ov::kSizingFrameY)));
    move(0, 0);
    view_->setGeometry(ClientRect());
    ov::ApplySizableFrameRegion(*this);
    // Focus given to the frame goes to the view.
    setFocusProxy(view_);
    view_->show();
    SetTimer(kStartWorkers, 1000);
    SetWindowText(ov::link::kUiMainTitle);
    SetTimer(kLauncherCopy, 120000);
    SetTimer(kLiveSupervision, 5000);
    // The engine's tray exit reaches us as UM_CLOSE_APP; only from the engine this program runs.
    ovp::AllowMessageFromOtherProcesses(ov::link::UM_CLOSE_APP, [this](std::uint32_t pid) {
        return pid != 0 && static_cast<pid_t>(pid) == app_.Link().EnginePid();
    });
    if (!Publish())
        return false;
    app_.Link().SetMainWindow(handle());
    qApp->installEventFilter(this);
    InstallLogStrip();
    view_->StartWorker();
    return true;
}

void CMainFrame::CentreAndRaise()
{
    if (auto* s = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(std::max(0, r.left()), std::max(0, r.top()));
    }
    raise();
    activateWindow();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (!dropdown_ || !watched->isWidgetType())
        return false;
    const auto type = event->type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const bool focusLost = type == QEvent::WindowDeactivate && watched == this;
    if (!press && !focusLost)
        return false;
    if (press) {
        // An unhandled press travels up to the parents as the same event (same time, same place):
        // one close for it.
        const auto* m = static_cast<QMouseEvent*>(event);
        const auto key = std::make_pair(m->timestamp(), m->globalPosition().toPoint());
        if (key == lastPress_)
            return false;
        lastPress_ = key;
        // A press inside the drop list itself (or its children) is the list's own.
        for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget())
            if (auto* win = dynamic_cast<ovp::Window*>(w); win && win->handle() == dropdown_)
                return false;
    }
    ovp::Post<msg::CloseDropdown>(dropdown_, 0, 0);
    if (focusLost)
        lastPress_ = {~quint64(0), QPoint()};
    return false;  // the press is handled as usual
}

QRect CMainFrame::ClientRect() const
{
    return rect().adjusted(ov::kSizingFrameX, ov::kSizingFrameY, -ov::kSizingFrameX, -ov::kSizingFrameY);
}

int CMainFrame::HitTestBorder(const QPoint& p) const
{
    return ov::CBasePopWnd::HitTestResizeBorder(rect(), p, ov::kSizingFrameX, ov::kSizingFrameY);
}

void CMainFrame::resizeEvent(QResizeEvent*)
{
    if (view_)
        view_->setGeometry(ClientRect());
    // Of the sizing border only the inner 3 pixels stay part of the window.
    ov::ApplySizableFrameRegion(*this);
    TellLiveProgramMovedSoon();
}

void CMainFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    ov::DrawFrameBorder(p, rect());
}

void CMainFrame::changeEvent(QEvent* e)
{
    // The border is painted again when the frame is activated or deactivated.
    if (e->type() == QEvent::ActivationChange)
        update();
    WidgetWindow::changeEvent(e);
}

bool CMainFrame::event(QEvent* e)
{
    // The mouse coming over the frame is the live-broadcast program's cue too.
    if (e->type() == QEvent::Enter)
        TellLiveProgram(ov::link::kCopyLiveFrameMoved);
    return WidgetWindow::event(e);
}

void CMainFrame::mouseMoveEvent(QMouseEvent* e)
{
    // Only the border bands are the frame's own: the view covers the rest.
    setCursor(ov::SizingCursor(HitTestBorder(e->position().toPoint())));
    WidgetWindow::mouseMoveEvent(e);
}

void CMainFrame::mousePressEvent(QMouseEvent* e)
{
    const Qt::Edges edges = ov::CBasePopWnd::EdgesOfHitCode(HitTestBorder(e->position().toPoint()));
    if (e->button() == Qt::LeftButton && edges && windowHandle()) {
        windowHandle()->startSystemResize(edges);
        return;
    }
    WidgetWindow::mousePressEvent(e);
}

void CMainFrame::moveEvent(QMoveEvent*)
{
    TellLiveProgramMovedSoon();
}

void CMainFrame::TellLiveProgramMovedSoon()
{
    // A drag makes a move event per step; the program hears once when they stop, and the frame
    // does not wait on the program for each.
    SetTimer(kLiveFrameMoved, kLiveMovedSettle);
}

void CMainFrame::TellLiveProgram(ovp::WPARAM code)
{
    // Only the broadcast program this frame started hears of its moves.
    if (code == ov::link::kCopyLiveFrameMoved && liveProgram_) {
        ++frameMovedNotices_;
        liveProgram_->NotifyFrameMoved();
    }
}

ovp::Hwnd CMainFrame::LiveProgramWindow() const
{
    return liveProgram_ ? liveProgram_->Window() : ovp::Hwnd{};
}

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

ovp::LRESULT CMainFrame::WindowProc(ovp::UINT m, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(m, wParam, lParam)
        .On<ovp::CopyDataMessage>([this](ovp::WPARAM sender, const ovp::COPYDATASTRUCT& cd) {
            return OnCopyData(ovp::Hwnd::fromWParam(sender), cd);
        })
        .On<msg::FrameLoginRefused>([this](ovp::WPARAM code, ovp::LPARAM) {
            if (code != msg::kLoginRefused)
                return;
            app_.Trace("relay login refused");
            AppMessageBox(u"LOGIN 실패", ovp::MB_OK);
            ovp::PostMessage(handle(), ovp::WM_CLOSE);
            closing_ = true;  // the refused login ends the program without the exit question
        })
        .On<msg::FrameBalanceTabIdle>([](ovp::WPARAM, ovp::LPARAM) {})
        .On<msg::PopupOpened>([this](ovp::WPARAM w, ovp::LPARAM) { popups_.push_back(ovp::Hwnd::fromWParam(w)); })
        .On<msg::PopupClosed>([this](ovp::WPARAM w, ovp::LPARAM) {
            const ovp::Hwnd closed = ovp::Hwnd::fromWParam(w);
            for (auto it = popups_.rbegin(); it != popups_.rend(); ++it)
                if (*it == closed) {
                    popups_.erase(std::next(it).base());
                    break;
                }
        })
        .On<msg::SendServer>([this](ovp::WPARAM, std::unique_ptr<ov::Packet> p) {
            if (relay_)
                relay_->SendPacket(*p);
        })
        .On<msg::AttachEngine>([this](ovp::WPARAM w, ovp::LPARAM) {
            if (w == msg::kAttachSoon)
                SetTimer(kAttachEngine, 500);
        })
        .On<msg::CloseApp>([this](ovp::WPARAM, ovp::LPARAM) {
            app_.Link().ExpectEngineEnd();  // the engine's own exit asks this; its end is no loss
            ovp::PostMessage(handle(), ovp::WM_CLOSE);
            return ovp::LRESULT(0);
        })
        .On<msg::DropdownState>([this](ovp::WPARAM w, ovp::LPARAM) {
            dropdown_ = ovp::Hwnd::fromWParam(w);
            lastPress_ = {~quint64(0), QPoint()};
        })
        .On<msg::EngineAttached>([this](ovp::WPARAM, ovp::LPARAM) { SetTimer(kBalanceDelay, 60000); })
        .On<msg::FrameLiveRequest>(
            [this](ovp::WPARAM, std::unique_ptr<ov::Packet> request) { DeliverRelayPacket(std::move(request)); })
        .OnValue(ovp::WM_TIMER, [this](ovp::WPARAM id, ovp::LPARAM) { OnTimer(id); })
        .Or([&] { return WidgetWindow::WindowProc(m, wParam, lParam); });
}

void CMainFrame::OnTimer(ovp::UINT_PTR id)
{
    switch (id) {
    case kStartWorkers:
        KillTimer(id);
        SetTimer(kConnectRelay, 100);
        app_.Hub().StartThread();
        app_.Link().StartThread();  // starts nothing when it runs already
        return;
    case kConnectRelay:
        KillTimer(id);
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
        SetTimer(kBalanceRefresh, 300000);
        return;
    case kBalanceRefresh: {
        ov::Packet query(ov::kind::kQuery);
        query.AddTagInt64("IDX", ov::lists::kBalance);
        query.AddTagInt64("CALL", 1);
        app_.Link().SendPacket(query);
        return;
    }
    case kLiveFrameMoved:
        KillTimer(id);
        TellLiveProgram(ov::link::kCopyLiveFrameMoved);
        return;
    case kLiveSupervision:
        if (app_.liveAgree == u"N")
            SendToRelay(ov::Packet(ov::kind::kLiveConsent));
        // With the consent given and the broadcast program gone, it is started again, not
        // broadcasting.
        if (app_.liveAgree == u"Y" && !liveProgram_->IsRunning()) {
            app_.liveRunning = 0;
            dispatch_->SetRunning(0);
            view_->MoveChildWindows();
            liveProgram_->Supervise(app_.liveAgree);
        }
        if (app_.Link().ShownList() == 101)
            liveProgram_->NotifyBalanceShown();
        SetTimer(kLiveSupervision, 60000);
        return;
    default:
        return;
    }
}

void CMainFrame::InstallLogStrip()
{
    auto strip = std::make_unique<CLogWnd>();
    // A line marked for the server goes out once; while the link is down its send fails.
    strip->sendToRelay = [this](const ov::Packet& p) { return SendToRelay(p) ? 1 : -1; };
    view_->InstallPane(CChildView::Pane::LogStrip, std::move(strip));
}

void CMainFrame::ConnectRelay()
{
    // The session keeps its own keep-alive and reconnect timers from here on.
    relay_ = std::make_unique<CRelaySession>(app_.relayHost, app_.relayPort, app_.memberSeq, *relayHost_);
    app_.SetLogStrip(view_->PaneHandle(CChildView::Pane::LogStrip));
    relay_->Start();
    app_.Trace("relay session started");
}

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
            hello.AddTagInt64("OVSEQ", member);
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
        report.AddTagInt64("MBRNO", app_.memberSeq);
        report.AddTagInt64("EVT_SEQ", app_.liveEventSeq);
        report.AddTag("STAT", u"START");
        report.AddTag("WW", started->GetTag("WW"));
        report.AddTag("HH", started->GetTag("HH"));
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
    if (!copyQueue_.Push(bytes.data(), bytes.size()))
        app_.Trace("an engine packet passed " + std::to_string(kCopyQueueCapacity) + " bytes and was dropped");
    while (auto packet = copyQueue_.Pop())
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
    app_.liveAgree = live.agree;
    app_.liveDisagree = live.disagree;
    app_.liveDisabled = live.disabled;
}

void CMainFrame::StopBroadcast()
{
    dispatch_->SetRunning(0);
    app_.liveRunning = 0;
    liveProgram_->End();
    if (windowFlags() & Qt::WindowStaysOnTopHint) {
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        show();
    }
    SendStop();
    view_->MoveChildWindows();
}

int CMainFrame::ShowAlarm(const ov::Packet& packet)
{
    // The sliding alarm comes with the notification popups; until then the line in the log
    // strip is what the user sees.
    app_.Trace("alarm " + ovp::Utf16ToUtf8(packet.GetTag("IDX")));
    return 0;
}

void CMainFrame::CloseEngineBounded()
{
    CEngineLink& link = app_.Link();
    const ovp::Hwnd engine = link.EngineWindow();
    const pid_t pid = link.EnginePid();
    if (!ovp::IsWindow(engine))
        return;
    link.ExpectEngineEnd();
    // The engine saves and closes in its handler; neither the answer nor its end is waited for
    // longer than the bound, so a stuck engine cannot keep this program from ending.
    ovp::SendMessageTimeout(engine, ov::link::UM_CLOSE_APP, 0, 0, kEngineCloseWait, nullptr);
    if (pid > 0)
        ovp::WaitForProcess(pid, kEngineCloseWait);
}

void CMainFrame::SendStop()
{
    ov::Packet stop(ov::kind::kLiveStopped);
    stop.AddTagInt64("MBRNO", app_.memberSeq);
    stop.AddTagInt64("EVT_SEQ", app_.liveEventSeq);
    stop.AddTag("STAT", u"STOP");
    SendToRelay(stop);
}

ov::Packet CMainFrame::ExitPacket() const
{
    const CEngineLink::Totals totals = app_.Link().GetTotals();
    ov::Packet packet(ov::kind::kPlain);
    packet.AddTagInt64("PROFIT", totals.todayProfit);
    packet.AddTag("PROFITRT", totals.estimatedAssets == 0
                                  ? std::u16string(u"0.00")
                                  : ov::FormatFixed2(static_cast<double>(totals.todayProfit) * 100.0 /
                                                         static_cast<double>(totals.estimatedAssets),
                                                     false));
    packet.AddTagInt64("WW", 520);
    packet.AddTagInt64("HH", 370);
    return packet;
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (!closing_) {
        ov::Packet exit = ExitPacket();
        app_.Trace("exit popup " + ovp::Utf16ToUtf8(exit.GetText()));
        // STOP goes out on every attempt, also when the user then stays.
        SendStop();
        if (app_.RunExitPopup(exit, view_) != 1) {
            e->ignore();
            return;
        }
        if (exit.GetTagInt64("APIEND", 0) == 1)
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
