#include "engine/app/CMainFrame.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include <cstdio>

#include "common/config/ConfigFile.h"
#include "common/link/PacketKinds.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "engine/EngineLog.h"
#include "engine/EngineMessageBox.h"
#include "engine/PriceHelpers.h"
#include "engine/app/EngineResources.h"
#include "engine/app/FrameApp.h"
#include "platform/clock/Clock.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/process/ProcessControl.h"
#include "platform/shell/MessageBoxCodes.h"
#include "platform/shell/TrayService.h"

namespace ove {
namespace {

bool TagIsOne(const ov::EnginePacket& p, std::string_view tag)
{
    return p.GetTagInt64(tag, 0) == 1;
}

// Copies a tag of the login window's packet into the configuration as free text: what the user
// typed cannot add or hide tags there.
void CopyFree(ov::EnginePacket& config, const ov::EnginePacket& from, std::string_view tag)
{
    config.SetFreeTag(tag, from.GetTag(tag));
}

}  // namespace

CMainFrame::CMainFrame(FrameApp& app, UiTransport& transport, BrokerApi* broker)
    : ovp::WidgetWindow(Title(app.Args().memberSeq), kClassName), app_(app), link_(transport, app.Args().uiToken),
      relay_(
          app.Args().memberSeq, [this](std::unique_ptr<ov::EnginePacket> p) { DispatchPacket(std::move(p), {}); },
          [this] { OnRelayConnectFailed(); }, ov::RelayFramer::kDefaultLimit,
          RelayOutbox::FileFor(app.ProgramFolder(), app.Args().memberSeq)),
      injectedBroker_(broker)
{
    relay_.OnReached([this](bool up) {
        if (up)
            relayTries_ = relayWait_ = 0;  // the next loss is tried again at the next tick
        NoteRelay(up);
    });
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(kWidth, kHeight);
    link_.SetFrame(handle());
}

bool CMainFrame::IsEngineProcess(std::uint32_t pid)
{
    for (pid_t p : ovp::FindProcessesByName(FrameApp::kProgramName))
        if (static_cast<std::uint32_t>(p) == pid)
            return true;
    return false;
}

EngineCore& CMainFrame::Core()
{
    if (!core_)
        core_ = std::make_unique<EngineCore>(
            EngineCore::Parts{handle(), app_, link_, relay_, pending_, engineMutex_, UM_PACKET}, injectedBroker_);
    return *core_;
}

CMainFrame::~CMainFrame()
{
    if (core_)
        core_->Stop();
    link_.Stop();
    relay_.Close();
    if (handle())
        Destroy();
}

std::string CMainFrame::Title(int memberSeq)
{
    return ov::link::EngineFrameTitle(memberSeq);
}

bool CMainFrame::CreateFrame()
{
    if (!handle())
        return false;
    if (!Core().LoadBroker())
        return false;
    session_ = std::make_unique<BrokerSession>(app_, Core(), engineMutex_, handle());
    realtime_ = std::make_unique<RealTimeEvents>(Core(), Core().Manager(), Core().Dispatcher(), engineMutex_);
    // The close message comes from elsewhere only from our user interface (it presented the
    // token) or from another engine of this user being started (it asks before it would end this
    // one); the platform has already checked that the sender runs as our user.
    ovp::AllowMessageFromOtherProcesses(UM_CLOSE_APP, [this](std::uint32_t pid) {
        if (link_.IsTrustedProcess(pid) || IsEngineProcess(pid))
            return true;
        refusals_.warn(kLog.name(), "close message from process %u refused", pid);
        return false;
    });
    if (!Publish()) {
        kLog.warn("the frame could not be published");
        return false;
    }
    // The tray icon's only command is the exit; a desktop without a notification area has no
    // icon, and the frame hides all the same once the account is confirmed.
    tray_ = ovp::CurrentTrayService().createIcon();
    if (tray_) {
        tray_->setToolTip(QString::fromUtf8(kToolTip));
        std::vector<ovp::TrayMenuItem> menu;
        for (const auto& item : EngineResources().Menu(IDR_TRAY_MENU))
            menu.push_back(ovp::TrayMenuItem{item.command, QString::fromStdString(item.text)});
        tray_->setMenu(std::move(menu));
        tray_->setIcon(IDI_ENGINE, QIcon(EngineResources().Bitmap(IDI_ENGINE)));
        const ovp::Hwnd self = handle();
        tray_->setCommandHandler(
            [self](int id) { ovp::Post<ov::link::EngineCommand>(self, static_cast<ovp::WPARAM>(id)); });
        tray_->show();
    }
    view_ = std::make_unique<CChildView>(this, handle(), app_);
    view_->show();
    session_->onShowAccountPage = [this](const std::vector<std::string>& accounts) {
        view_->SetAccounts(accounts);
        view_->ShowAccountPage();
    };
    session_->onRefillLoginPage = [this] { view_->LoginFailed(); };
    session_->onHide = [this] { PutAway(); };
    Core().onLogonReply = [this] { view_->ArmFill(100); };
    Core().onLoginViewRequest = [this](bool accountPage, bool focusPassword) {
        if (!accountPage && !focusPassword)
            return;
        // Both come after the broker refused the account password.
        view_->AccountRefused();
        BringBack();
        if (accountPage)
            view_->ShowAccountPage();
        if (focusPassword)
            view_->FocusAccountPassword();
    };
    link_.Start();
    ovp::SetTimer(handle(), kTimerFirstConnect, 100);
    return true;
}

ovp::LRESULT CMainFrame::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    using namespace ov::link;
    if (session_ && !closing_ && session_->OnMessage(msg, wParam, lParam))
        return 0;
    return ovp::MessageRouter(msg, wParam, lParam)
        .On<ovp::CopyDataMessage>([this](ovp::WPARAM sender, const ovp::COPYDATASTRUCT& cd) {
            return OnCopyData(ovp::Hwnd::fromWParam(sender), cd);
        })
        .On<EnginePacketPost>(
            [this](ovp::WPARAM kind, std::unique_ptr<ov::EnginePacket> p) { OnEnginePacket(kind, std::move(p)); })
        .On<EngineLoginSubmit>([this](ovp::WPARAM kind, const ov::EnginePacket& p) { OnLoginSubmit(kind, p); })
        .On<EngineCloseApp>([this](ovp::WPARAM, ovp::LPARAM) { SaveAndClose(); })
        .On<EngineCommand>([this](ovp::WPARAM command, ovp::LPARAM) {
            if ((command & 0xFFFF) == kAppExitCommand)
                OnAppExit();
        })
        .OnValue(ovp::WM_TIMER, [this](ovp::WPARAM id, ovp::LPARAM) { OnTimer(id); })
        .OnValue(EngineCore::WM_HNX_TRREPLY, [this](ovp::WPARAM w, ovp::LPARAM l) { Core().OnBrokerData(w, l); })
        .OnValue(RealTimeEvents::WM_HNX_REALDATA,
                 [this](ovp::WPARAM, ovp::LPARAM l) {
                     if (realtime_ && !closing_)
                         realtime_->OnRealData(reinterpret_cast<const vexa::RealDataBlock*>(l));
                 })
        .OnValue(EngineCore::UM_DEFERRED, [this](ovp::WPARAM, ovp::LPARAM) { Core().RunDeferred(); })
        .OnValue(EngineCore::UM_DRAIN_ONE, [this](ovp::WPARAM, ovp::LPARAM) { Core().OnDrainOne(); })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

ovp::LRESULT CMainFrame::OnCopyData(ovp::Hwnd sender, const ovp::COPYDATASTRUCT& cd)
{
    if (!cd.lpData || cd.cbData == 0)
        return 0;
    const std::string_view bytes(static_cast<const char*>(cd.lpData), cd.cbData);
    if (cd.dwData == UiLink::kTokenCode)
        return link_.PresentToken(sender, bytes) ? 1 : 0;
    if (cd.dwData != UiLink::kPacketCode)
        return 0;
    if (!link_.IsTrusted(sender)) {
        refusals_.warn(kLog.name(), "copy-data from process %u refused: it did not present the token", sender.pid());
        return 0;
    }
    // The user interface sends the text with its closing NUL; the packet ends there.
    auto packet = std::make_unique<ov::EnginePacket>(bytes.substr(0, bytes.find('\0')));
    // Every packet of our user interface names the window replies go to, also one of a kind the
    // engine drops: the window that spoke last is the one.
    link_.NoteUiWindow(sender);
    const ov::PacketKind kind = packet->GetGBN();
    if (!ov::link::IsUiToEngineKind(kind)) {
        kLog.warn("packet of kind %d from the user interface dropped", ov::ToInt(kind));
        return 0;
    }
    if (kind == ov::kind::kQuery)
        QueueUiQuery(std::move(packet));
    else
        DispatchPacket(std::move(packet), sender);
    return 1;
}

void CMainFrame::QueueUiQuery(std::unique_ptr<ov::EnginePacket> packet)
{
    std::lock_guard lock(engineMutex_);
    // The replaced query is retired unanswered; it dies here.
    pending_.QueueUiQuery(std::move(packet));
}

void CMainFrame::DispatchPacket(std::unique_ptr<ov::EnginePacket> packet, ovp::Hwnd sender)
{
    if (!packet)
        return;
    const ov::PacketKind kind = packet->GetGBN();
    if (kind == ov::kind::kSettings) {
        // Settings touch the secret store and may ask the user: never under the engine mutex.
        if (onDispatch)
            onDispatch(*packet);
        // Said, so that a run's log shows each hand-over of config.dat between the programs.
        if (packet->GetTag(ov::tag::CMD) == "SAVE") {
            app_.SaveConfig();
            kLog.info("settings written to config.dat for the user interface");
        } else {
            app_.LoadConfig();
            kLog.info("settings read again from config.dat");
        }
        return;
    }
    std::lock_guard lock(engineMutex_);
    if (onDispatch)
        onDispatch(*packet);
    if (kind == ov::kind::kHello && sender) {
        link_.NoteUiWindow(sender);
        // A damaged outbox file of an earlier engine was moved aside at the start: the user
        // interface that now listens is told, once.
        if (const std::string damage = relay_.TakeOutboxDamage(); !damage.empty()) {
            auto notice = std::make_unique<ov::EnginePacket>(ov::kind::kMessage);
            notice->AddTag(ov::tag::R_CODE, "99972");
            notice->SetFreeTag(ov::tag::R_MSG, AnsiText(damage));  // a path may hold anything
            PostToUi(std::move(notice));
        }
    }
    Core().Dispatch(std::move(packet));
}

void CMainFrame::OnEnginePacket(ovp::WPARAM kind, std::unique_ptr<ov::EnginePacket> packet)
{
    if (ov::PacketKind{static_cast<int>(kind)} == ov::kind::kOrderEvent) {
        relay_.SendPacket(*packet);
        PostToUi(std::move(packet));
    } else if (ov::PacketKind{static_cast<int>(kind)} == ov::kind::kOrderCommand) {
        DispatchPacket(std::move(packet), {});
    }
}

void CMainFrame::OnLoginSubmit(ovp::WPARAM kind, const ov::EnginePacket& p)
{
    ov::EnginePacket& config = app_.Config();
    if (kind == ov::link::kLoginSubmit) {
        // Typed texts arrive as free text; the broker gets them as typed.
        brokerId_ = ov::ConfigFile::PlainSecret(p.GetTag(ov::tag::OVE_ID));
        brokerPwd_ = ov::ConfigFile::PlainSecret(p.GetTag(ov::tag::OVE_PWD));
        certPwd_ = ov::ConfigFile::PlainSecret(p.GetTag(ov::tag::OVE_CERT));
        if (!app_.Restart()) {
            if (TagIsOne(p, ov::tag::OVE_IDSAVE)) {
                CopyFree(config, p, ov::tag::OVE_ID);
                if (TagIsOne(p, ov::tag::OVE_AUTOLOGIN)) {
                    CopyFree(config, p, ov::tag::OVE_PWD);
                    CopyFree(config, p, ov::tag::OVE_CERT);
                    CopyFree(config, p, ov::tag::OVE_AUTOLOGIN);
                } else {
                    for (auto k : {ov::tag::OVE_PWD, ov::tag::OVE_CERT, ov::tag::OVE_AUTOLOGIN})
                        config.RemoveTag(k);
                }
            } else {
                for (auto k : {ov::tag::OVE_ID, ov::tag::OVE_PWD, ov::tag::OVE_CERT, ov::tag::OVE_AUTOLOGIN})
                    config.RemoveTag(k);
            }
        }
        ovp::SetTimer(handle(), EngineCore::kTimerBrokerLogin, 1000);
    } else if (kind == ov::link::kAccountSubmit) {
        account_ = ov::ConfigFile::PlainSecret(p.GetTag(ov::tag::ACCT));
        accountPwd_ = ov::ConfigFile::PlainSecret(p.GetTag(ov::tag::ACCTPWD));
        {
            std::lock_guard lock(engineMutex_);
            auto& d = Core().Dispatcher();
            d.account = BrokerAccount{brokerId_, account_, accountPwd_};
            Core().saveAccountPassword = TagIsOne(p, ov::tag::SAVEYN);
        }
        if (!app_.Restart()) {
            CopyFree(config, p, ov::tag::ACCT);
            if (TagIsOne(p, ov::tag::SAVEYN))
                CopyFree(config, p, ov::tag::ACCTPWD);
            else
                config.RemoveTag(ov::tag::ACCTPWD);
        }
        auto check = PacketDispatcher::ListQuery(ov::lists::kAccountAmounts);
        check->AddTagInt64(ov::tag::CERT, 1);
        DispatchPacket(std::move(check), {});
    }
}

void CMainFrame::OnTimer(ovp::UINT_PTR id)
{
    switch (id) {
    case kTimerFirstConnect:
        ovp::KillTimer(handle(), kTimerFirstConnect);
        TryRelay();
        ArmKeepAlive();
        break;
    case kTimerKeepAlive:
        if (relay_.KeepAliveDue())
            relay_.SendPacket(ov::EnginePacket(ov::kind::kKeepAlive));
        else if (relayWait_ > 0)
            --relayWait_;
        else
            TryRelay();
        ArmKeepAlive();
        ++keepAliveTicks_;
        if (keepAliveTicks_ % 3 == 0 && BrokerConnected()) {
            // The broker's server time about every 30 s while its connection stands.
            DispatchPacket(std::make_unique<ov::EnginePacket>(ov::kind::kServerTime), {});
        }
        break;
    case EngineCore::kTimerBrokerLogin:
        ovp::KillTimer(handle(), EngineCore::kTimerBrokerLogin);
        Core().ConnectAndLogin(brokerId_, brokerPwd_, certPwd_);
        break;
    default:
        if (session_ && session_->OnTimer(id))
            break;
        Core().OnTimer(id);
        break;
    }
}

bool CMainFrame::BrokerConnected()
{
    if (!core_)
        return false;
    std::lock_guard lock(engineMutex_);
    return core_->Broker().IsConnected();
}

void CMainFrame::ArmKeepAlive()
{
    // A tick every 10 s. While the relay is away the ticks count its back-off, which a test runs
    // faster; never while the connection stands, whose keep-alive the server must answer in time.
    using namespace std::chrono_literals;
    const auto period = static_cast<ovp::UINT>((relay_.IsConnected() ? 10000ms : ovp::ScaledForTest(10000ms)).count());
    if (period == keepAlivePeriod_)
        return;
    keepAlivePeriod_ = period;
    ovp::SetTimer(handle(), kTimerKeepAlive, period);
}

int CMainFrame::RelayRetryTicks(int tries)
{
    // 10, 20, 40, then 60 s between tries: a relay that is away for long is not hammered, one
    // that comes back soon is found soon.
    return tries <= 1 ? 1 : tries == 2 ? 2 : tries == 3 ? 4 : 6;
}

void CMainFrame::TryRelay()
{
    ++relayTries_;
    relayWait_ = RelayRetryTicks(relayTries_) - 1;
    relay_.ConnectServer(app_.Args().host, app_.Args().port);
}

void CMainFrame::OnRelayConnectFailed()
{
    if (closing_)
        return;
    // The relay server can be away for a while (its restart, a cut line). The engine keeps its
    // broker session, its rules and its stop-losses meanwhile; the keep-alive timer connects
    // again, less often the longer it lasts, and the logon then reloads the rules. Nothing waits
    // for the user: a box here would stop nothing and a close would end the trading.
    kLog.info("relay server not reached; next try in %d s", (relayWait_ + 1) * 10);
    NoteRelay(false);
}

void CMainFrame::NoteRelay(bool up)
{
    if (up == !relayAway_)
        return;  // told already: once when it goes, once when it is back
    relayAway_ = !up;
    auto notice = std::make_unique<ov::EnginePacket>(ov::kind::kMessage);
    notice->AddTag(ov::tag::R_CODE, up ? "99971" : "99970");
    if (up) {
        kLog.info("relay server reached again; logged on");
        notice->AddTag(ov::tag::R_MSG, AnsiText("오르반트레이더 서버에 다시 연결되었습니다."));
    } else {
        kLog.warn("relay server cannot be reached; the engine goes on trading and tries again");
        notice->AddTag(
            ov::tag::R_MSG,
            AnsiText("오르반트레이더 서버와 연결할 수 없습니다. 자동매매는 계속되며 잠시 후 다시 연결합니다."));
    }
    PostToUi(std::move(notice));
}

void CMainFrame::OnAppExit()
{
    const ovp::Hwnd ui = link_.UiWindow();
    if (ui && ovp::IsWindow(ui)) {
        // The user interface closes itself and, with it, this engine.
        ovp::SendMessageTimeout(ui, UM_CLOSE_APP, handle().toWParam(), 0, UiLink::kSendTimeout);
        return;
    }
    if (EngineMessageBox("오르반트레이더-Halden증권 접속을 종료하시겠습니까?", ovp::MB_OKCANCEL) != ovp::IDOK)
        return;
    SaveAndClose();
}

void CMainFrame::SaveAndClose()
{
    if (closing_)
        return;
    for (auto k : {ov::tag::RE_ACCTPWD, ov::tag::RE_CERT, ov::tag::RE_ID, ov::tag::RE_PWD})
        app_.Config().RemoveTag(k);
    app_.SaveConfig();
    ovp::PostMessage(handle(), ovp::WM_CLOSE, 0, 0);
}

void CMainFrame::PutAway()
{
    // Once the account is confirmed the login frame has no more to ask: it leaves the screen, as
    // it does on a desktop with a notification area, where the icon keeps the exit. Without one
    // the user interface's exit ("API 접속종료") ends the engine.
    hide();
    if (tray_ && tray_->isShown())
        kLog.info("the frame is hidden behind its notification-area icon");
    else
        kLog.info("the frame is hidden (no notification area: the user interface's exit ends the engine)");
}

void CMainFrame::BringBack()
{
    show();
    raise();
    activateWindow();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    OnClose();
    WidgetWindow::closeEvent(event);
}

void CMainFrame::OnClose()
{
    if (closing_)
        return;
    closing_ = true;
    link_.Stop();
    if (tray_)
        tray_->hide();
    // Log out at the broker and free its library before the relay session goes.
    if (core_)
        core_->Close();
    relay_.Close();
    ovp::KillTimer(handle(), kTimerFirstConnect);
    ovp::KillTimer(handle(), kTimerKeepAlive);
    ovp::KillTimer(handle(), EngineCore::kTimerBrokerLogin);
    for (auto id : {EngineCore::kTimerReload, EngineCore::kTimerRegister, BrokerSession::kTimerCloseAfterDisconnect})
        ovp::KillTimer(handle(), id);
    ovp::UnpublishWindow(handle());
    if (QCoreApplication::instance())
        QCoreApplication::exit(0);
}

}  // namespace ove
