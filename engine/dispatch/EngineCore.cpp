#include "engine/dispatch/EngineCore.h"

#include <cstdio>

#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "engine/EngineLog.h"
#include "engine/EngineMessageBox.h"
#include "engine/PriceHelpers.h"
#include "engine/link/UiLink.h"
#include "engine/relay/COSocket.h"
#include "platform/clock/Clock.h"
#include "platform/files/IniFile.h"
#include "platform/shell/MessageBoxCodes.h"
#include "platform/text/Codepage.h"
#include "platform/window/Window.h"

namespace ove {

EngineCore::EngineCore(Parts parts, BrokerApi* broker)
    : parts_(parts), ownBroker_(broker ? nullptr : std::make_unique<CBrokerDll>()),
      broker_(broker ? broker : ownBroker_.get()), dispatcher_(*this, *broker_, manager_, parts.pending)
{
    manager_.SetRelaySend([this](const ov::EnginePacket& p) { SendToRelay(p); });
    // The practice mode's game money and registrations outlive a restart in the engine's folder.
    dispatcher_.SetPractice(PracticeBook(parts_.app.ProgramFolder() / "qlm.dat"));
    // A damaged file is told once, in a box that waits for the user after the start.
    if (std::string notice = dispatcher_.Practice().TakeNotice(); !notice.empty())
        Post([notice = std::move(notice)] { EngineMessageBox(notice, ovp::MB_OK | ovp::MB_ICONEXCLAMATION); });
    manager_.SetDecoder([this](const std::string& s) { return parts_.app.DecodeServerData(s); });
    // The checks run on the timer thread: their orders and rule events reach the frame's handler
    // as posted packets, so the broker is called on the main thread only.
    manager_.SetPoster(
        [frame = parts_.frame, um = parts_.umPacket](ov::PacketKind kind, std::unique_ptr<ov::EnginePacket> p) {
            ovp::PostMessageOwned(frame, um, static_cast<ovp::WPARAM>(ov::ToInt(kind)), std::move(p));
        });
}

EngineCore::~EngineCore()
{
    Stop();
}

void EngineCore::Stop()
{
    drainTick_.kill();
    closingTick_.kill();
    holdingsTick_.kill();
    autoBuyTick_.kill();
}

void EngineCore::Close()
{
    Stop();
    awake_.reset();
    std::lock_guard lock(parts_.engineMutex);
    if (closed_)
        return;
    closed_ = true;
    broker_->Close();
    broker_->Logout(parts_.frame);
    if (ownBroker_)
        ownBroker_->Free();
}

bool EngineCore::LoadBroker()
{
    if (!ownBroker_)
        return true;
    if (ownBroker_->LoadFromProgramFolder(parts_.app.ProgramFolder()))
        return true;
    EngineMessageBox("API 를 찾을수 없습니다. 다시 설치 해 주세요", ovp::MB_OK);
    return false;
}

bool EngineCore::ReloadBroker()
{
    {
        std::lock_guard lock(parts_.engineMutex);
        manager_.ClearQuotes();
        if (!ownBroker_)
            return true;
        ownBroker_->Close();
        ownBroker_->Free();
    }
    if (!LoadBroker())
        return false;
    kLog.info("the broker library is loaded again");
    return true;
}

void EngineCore::Dispatch(std::unique_ptr<ov::EnginePacket> packet)
{
    std::lock_guard lock(parts_.engineMutex);
    dispatcher_.DispatchPacket(std::move(packet));
}

void EngineCore::OnBrokerData(ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    std::lock_guard lock(parts_.engineMutex);
    if (closed_)
        return;
    dispatcher_.OnBrokerData(wParam, lParam);
}

void EngineCore::OnTimer(ovp::UINT_PTR id)
{
    std::lock_guard lock(parts_.engineMutex);
    if (id == kTimerRelease) {
        dispatcher_.ReleaseOne();
        dispatcher_.ReleaseUnwatchedWhenDue();
    }
}

void EngineCore::OnDrainOne()
{
    std::lock_guard lock(parts_.engineMutex);
    dispatcher_.SweepTimedOut();
    if (auto p = parts_.pending.TakeFront())
        dispatcher_.DispatchPacket(std::move(p));
}

void EngineCore::OnHoldingsTick()
{
    std::lock_guard lock(parts_.engineMutex);
    manager_.CheckHoldings();
}

void EngineCore::OnAutoBuyTick()
{
    std::lock_guard lock(parts_.engineMutex);
    manager_.CheckAutoBuy();
}

void EngineCore::OnClosingTick()
{
    std::lock_guard lock(parts_.engineMutex);
    if (!manager_.IsClosingSession()) {
        manager_.closePass = 0;
        return;
    }
    if (manager_.closePass) {
        manager_.CheckCloseBuy();
        return;
    }
    // The first tick of the closing period: the open orders are asked again (they hold back a
    // close-price buy of the same stock) and the stocks still to buy are watched.
    manager_.closePass = 1;
    parts_.pending.QueueUiQuery(PacketDispatcher::ListQuery(ov::lists::kOpenOrders, true));
    std::vector<std::string> watch = manager_.PrepareCloseBuys();
    if (watch.empty())
        return;
    // Registering a feed calls the library, which only the main thread may do.
    Post([this, watch = std::move(watch)] {
        std::lock_guard lock(parts_.engineMutex);
        if (closed_)
            return;
        for (const auto& code : watch)
            dispatcher_.AdviseStockRealData(code);
    });
}

std::string EngineCore::BrokerHostSetting(const std::filesystem::path& programFolder)
{
    return ovp::IniFile::GetString(programFolder / "ovtrader.ini", "config", "BrokerHost", "hts.invalid");
}

int EngineCore::BrokerRetrySeconds(int tries)
{
    return tries <= 1 ? 10 : tries == 2 ? 20 : tries == 3 ? 40 : 60;
}

void EngineCore::ConnectAndLogin(const std::string& id, const std::string& pwd, const std::string& certPwd)
{
    if (id.empty() || pwd.empty() || certPwd.empty())
        return;
    bool started = false;
    {
        std::lock_guard lock(parts_.engineMutex);
        brokerWaiting_ = false;
        if (!broker_->Connect(parts_.frame, BrokerHostSetting(parts_.app.ProgramFolder()))) {
            WaitForBroker();
            return;
        }
        loginAnswered_ = false;
        started = broker_->Login(parts_.frame, id, pwd, certPwd);
        if (!started && !loginAnswered_) {
            // The login could not start and refused no password: the library could not send its
            // first step (a server that closed the connection as it took it, as an address does
            // that accepts while the broker is down).
            kLog.info("the broker's server closed the connection before the login");
            WaitForBroker();
            return;
        }
    }
    if (!started)
        EngineMessageBox("증권사 로그인실패", ovp::MB_OK);
}

bool EngineCore::WaitForBroker()
{
    // The broker's server is away (its restart, a cut line, an address that drops what it takes).
    // This engine waits with the login it has and tries again, less often the longer it lasts;
    // the user interface is told once and as no loss of the engine, or it would end this one and
    // start another that fails the same way, and end that one while it logs in once the server
    // is back.
    std::lock_guard lock(parts_.engineMutex);
    if (brokerWaiting_)
        return false;
    brokerWaiting_ = true;
    const int waitSeconds = BrokerRetrySeconds(++brokerTries_);
    kLog.info("broker's server not reached; library loaded again in %d s", waitSeconds);
    if (brokerTries_ == 1) {
        auto p = std::make_unique<ov::EnginePacket>(ov::kind::kMessage);
        p->AddTag(ov::tag::R_CODE, "99999");
        p->AddTag(ov::tag::R_MSG, AnsiText("증권사와의 연결에 실패 했습니다..! 10초후 재접속 시도 합니다."));
        PostToUi(std::move(p));
    }
    // Free the library, load it again and connect again (timer 3014, then 3102).
    ovp::SetTimer(parts_.frame, kTimerReload,
                  static_cast<ovp::UINT>(ovp::ScaledForTest(std::chrono::seconds(waitSeconds)).count()));
    return true;
}

void EngineCore::Post(std::function<void()> work)
{
    {
        std::lock_guard lock(deferredLock_);
        deferred_.push_back(std::move(work));
    }
    ovp::PostMessage(parts_.frame, UM_DEFERRED, 0, 0);
}

void EngineCore::RunDeferred()
{
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(deferredLock_);
            if (deferred_.empty())
                return;
            work = std::move(deferred_.front());
            deferred_.pop_front();
        }
        work();
    }
}

// --- EngineHost ---

void EngineCore::PostToUi(std::unique_ptr<ov::EnginePacket> packet)
{
    parts_.link.PostToUi(std::move(packet));
}

void EngineCore::SendToRelay(const ov::EnginePacket& packet)
{
    parts_.relay.SendPacket(packet);
}

void EngineCore::SendHeldCodes(std::vector<std::string> codes)
{
    // Synchronous with a time-out: never under the engine mutex.
    Post([this, codes = std::move(codes)] { parts_.link.SendHeldCodes(codes); });
}

void EngineCore::PostRuleEvent(std::unique_ptr<ov::EnginePacket> packet)
{
    ovp::PostMessageOwned(parts_.frame, parts_.umPacket, static_cast<ovp::WPARAM>(ov::ToInt(ov::kind::kOrderEvent)),
                          std::move(packet));
}

ov::EnginePacket& EngineCore::Config()
{
    return parts_.app.Config();
}

void EngineCore::SaveConfig()
{
    // A save may tell the user that no secret store exists: that box waits for the user, so the
    // save runs after the engine mutex is released.
    Post([this] { parts_.app.SaveConfig(); });
}

void EngineCore::LoadConfig()
{
    Post([this] { parts_.app.LoadConfig(); });
}

void EngineCore::StartClosingTimer()
{
    if (closingTick_.isRunning())
        return;
    closingTick_.start(5000, [this] { OnClosingTick(); });
}

void EngineCore::OnLogonLoaded()
{
    if (onLogonReply)
        onLogonReply();
    ovp::SetTimer(parts_.frame, kTimerRegister, 1000);
}

void EngineCore::OnAccountConfirmed(bool restart)
{
    if (restart) {
        ovp::KillTimer(parts_.frame, kTimerRelease);
        drainTick_.kill();
    }
    ovp::SetTimer(parts_.frame, kTimerRegister, 100);
    ovp::SetTimer(parts_.frame, kTimerRelease, 500);
    if (!drainTick_.isRunning()) {
        // The tick runs on the timer thread; the library may only be called on the main thread,
        // so the tick asks the frame to drain one entry, keeping the pace of one per 500 ms.
        const ovp::Hwnd frame = parts_.frame;
        drainTick_.start(500, [frame] { ovp::PostMessage(frame, UM_DRAIN_ONE, 0, 0); });
    }
    // A repeated account check finds these running and leaves them: it runs under the engine
    // mutex, and stopping a tick that waits for that mutex would wait for ever.
    if (!holdingsTick_.isRunning())
        holdingsTick_.start(1000, [this] { OnHoldingsTick(); });
    if (!autoBuyTick_.isRunning())
        autoBuyTick_.start(1000, [this] { OnAutoBuyTick(); });
    StartClosingTimer();
    // Asking logind waits on D-Bus: never under the engine mutex.
    Post([this] { KeepAwake(); });
}

void EngineCore::KeepAwake()
{
    if (closed_)
        return;
    if (!awake_)
        awake_ = std::make_unique<ovp::SleepInhibitor>(QStringLiteral("OVE1"),
                                                       QString::fromUtf8("자동매매 중: 손절과 목표가 매도를 지킵니다"));
    const auto before = awake_->state();
    const auto now = awake_->Acquire();
    if (now == before)
        return;
    switch (now) {
    case ovp::SleepInhibitor::State::Blocking:
        kLog.info("the machine is kept awake while the engine trades (logind block lock)");
        break;
    case ovp::SleepInhibitor::State::Delaying:
        kLog.warn("logind refused a block lock; a suspend is only delayed while the engine trades");
        break;
    default:
        kLog.warn("no logind (%s): the machine may sleep while the engine trades",
                  awake_->lastError().toUtf8().constData());
        break;
    }
}

void EngineCore::PostMessageBox(std::string text, std::string caption, unsigned type, bool accountPage,
                                bool focusPassword)
{
    Post([this, text = std::move(text), caption = std::move(caption), type, accountPage, focusPassword] {
        const std::string shown =
            caption.empty() ? ovp::Cp949ToUtf8(text) : ovp::Cp949ToUtf8(caption) + "\n" + ovp::Cp949ToUtf8(text);
        EngineMessageBox(shown, type);
        if (onLoginViewRequest)
            onLoginViewRequest(accountPage, focusPassword);
    });
}

}  // namespace ove
