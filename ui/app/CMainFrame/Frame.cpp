// The main frame as a window: its creation, the view in its border, the border's sizing, the
// drop-list watch, the messages it takes.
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
#include "common/ui/CBasePopWnd.h"
#include "common/ui/FrameBorder.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/process/ProcessControl.h"
#include "platform/shell/DialogService.h"
#include "platform/shell/HtmlPanel.h"
#include "platform/shell/MessageBoxCodes.h"
#include "platform/shell/ProgramClosing.h"
#include "platform/text/Codepage.h"
#include "ui/app/AppBridge.h"
#include "ui/app/AppRelayHost.h"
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

#include "ui/app/CMainFrame/RelayTargets.h"

namespace ovui {
namespace {
using namespace std::chrono_literals;
constexpr ovp::UINT kLiveMovedSettle = 150;  // ms without a move before the program hears of it
}  // namespace

void CMainFrame::RelayTargets::ToHub(std::unique_ptr<ov::Packet> p)
{
    app_.Hub().Push(std::move(p));
}

CMainFrame::CMainFrame(COV2App& app)
    : ovp::WidgetWindow(ov::link::kUiMainTitle, "OV2MainFrame"), app_(app),
      relayHost_(std::make_unique<AppRelayHost>(app, *this)),
      liveProgram_(std::make_unique<CLiveLink>(app.ProgramFolder(), app.memberSeq)),
      relayTargets_(std::make_unique<RelayTargets>(*this, app)),
      dispatch_(std::make_unique<RelayDispatch>(*relayTargets_, *relayTargets_, *liveProgram_, app.memberSeq)),
      copyQueue_(std::make_unique<ov::CMyQueue>(kCopyQueueCapacity))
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
    // Notification popups still open have no parent to take them along.
    for (auto& alarm : alarms_)
        delete alarm.data();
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
    // The keyboard focus starts in the view. Left to the toolkit, an activated window without a
    // focused widget gives it to the first control Tab reaches, the exit button, and Enter would
    // then ask to close the program.
    view_->setFocus();
    SetTimer(kStartWorkers, 1000);
    SetWindowText(ov::link::kUiMainTitle);
    SetTimer(kLauncherCopy, 120000);
    SetTimer(kLiveSupervision, 5000);
    // The engine's tray exit reaches us as UM_CLOSE_APP; only from the engine this program runs.
    ovp::AllowMessageFromOtherProcesses(ov::link::UM_CLOSE_APP, [this](std::uint32_t pid) {
        return pid != 0 && static_cast<pid_t>(pid) == app_.Link().EnginePid();
    });
    showMessage_ = ovp::RegisterWindowMessage(ov::link::kUiShowMessage);
    if (!Publish())
        return false;
    // A page refused (root with the web engine's sandbox on) is told once, from the frame's queue.
    ovp::HtmlPanel::setRefusalNotice([frame = handle()] { ovp::Post<msg::FramePagesRefused>(frame, 0, 0); });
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

ovp::LRESULT CMainFrame::WindowProc(ovp::UINT m, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (showMessage_ && m == showMessage_) {
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
        return 0;
    }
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
        .On<msg::FrameMissingEngine>([](ovp::WPARAM, ovp::LPARAM) {
            ShowAppMessagePopup(nullptr,
                                u"증권사 접속 API 를 찾을수 없습니다.\n프로그램을 다시설치하시거나 회사로 문의 주세요",
                                u"", 1);
        })
        .On<msg::FramePagesRefused>([](ovp::WPARAM, ovp::LPARAM) {
            ShowAppMessagePopup(nullptr,
                                u"관리자(root) 계정으로 실행되어 웹 페이지를 보여 줄 수 없습니다.\n"
                                u"웹 페이지를 그리는 Chromium은 root 계정에서 보안 샌드박스를 켤 수 없어, "
                                u"페이지 없이 거래를 계속합니다.\n"
                                u"페이지를 보려면 일반 사용자 계정으로 실행해 주십시오. "
                                u"(scripts/demo는 root로 실행할 때 샌드박스를 끄고 실행합니다.)",
                                u"", 1);
        })
        .On<msg::FrameLiveRequest>(
            [this](ovp::WPARAM, std::unique_ptr<ov::Packet> request) { DeliverRelayPacket(std::move(request)); })
        .OnValue(ovp::WM_TIMER, [this](ovp::WPARAM id, ovp::LPARAM) { OnTimer(id); })
        .Or([&] { return WidgetWindow::WindowProc(m, wParam, lParam); });
}

void CMainFrame::InstallLogStrip()
{
    auto strip = std::make_unique<CLogWnd>();
    // A line marked for the server goes out once; while the link is down its send fails.
    strip->sendToRelay = [this](const ov::Packet& p) { return SendToRelay(p) ? 1 : -1; };
    // The popup's grid keeps its column layout beside the other grids' layouts.
    strip->layoutFolder = app_.ProgramFolder();
    view_->InstallPane(CChildView::Pane::LogStrip, std::move(strip));
}

}  // namespace ovui
