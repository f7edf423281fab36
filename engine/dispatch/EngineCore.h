#pragma once
// The part of the engine's frame that carries orders and strategies: the broker binding, the
// strategy manager and the dispatcher, and the frame's services they use. The frame owns one and
// forwards its packets, the broker's reply messages and its timers here. Main thread only; every
// entry takes the engine mutex, and what must not run under it (a modal box, the synchronous
// hand-over to the user interface) is posted to the frame and run by RunDeferred without it.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/broker/CBrokerDll.h"
#include "engine/dispatch/EngineApp.h"
#include "engine/dispatch/EngineHost.h"
#include "engine/dispatch/PacketDispatcher.h"
#include "engine/strategy/CStrategyManager.h"
#include "platform/clock/PeriodicTimer.h"
#include "platform/os/SleepInhibitor.h"

namespace ove {

class COSocket;
class UiLink;

class EngineCore final : public EngineHost {
public:
    static constexpr ovp::UINT UM_DEFERRED = 2301;   // run deferred work without the engine mutex
    static constexpr ovp::UINT UM_DRAIN_ONE = 2302;  // the 500-ms tick: dispatch one pending query
    static constexpr ovp::UINT WM_HNX_TRREPLY = 1027;
    static constexpr ovp::UINT_PTR kTimerBrokerLogin = 3102;
    static constexpr ovp::UINT_PTR kTimerRelease = 3103;
    static constexpr ovp::UINT_PTR kTimerRegister = 3101;
    static constexpr ovp::UINT_PTR kTimerReload = 3014;

    struct Parts {
        ovp::Hwnd frame;
        EngineApp& app;
        UiLink& link;
        COSocket& relay;
        PendingQueryList& pending;
        std::recursive_mutex& engineMutex;
        ovp::UINT umPacket;
    };
    // `broker` replaces the library binding (tests); null binds the real library.
    EngineCore(Parts parts, BrokerApi* broker = nullptr);
    ~EngineCore() override;

    // Loads the broker library from the program folder; false after the refusal box.
    bool LoadBroker();
    // Timer 3014: the quotes go, the library is freed and loaded again; false after the refusal
    // box (no further attempt). An injected binding is kept as it is.
    bool ReloadBroker();
    void Dispatch(std::unique_ptr<ov::EnginePacket> packet);
    void OnBrokerData(ovp::WPARAM wParam, ovp::LPARAM lParam);
    void OnTimer(ovp::UINT_PTR id);
    void OnDrainOne();
    // The periodic ticks, on the timer thread (tests and benchmarks force them on theirs): the
    // holdings check (1000 ms), the automatic-buy check (1000 ms) and the closing pass (5000 ms).
    // Each takes the engine mutex for its run; what they order is posted to the frame.
    void OnHoldingsTick();
    void OnAutoBuyTick();
    void OnClosingTick();
    // Timer 3102: connect to the broker's server (setting "BrokerHost" of [config] in
    // ovtrader.ini) and start the login; the outcome comes back as the library's login message.
    void ConnectAndLogin(const std::string& id, const std::string& pwd, const std::string& certPwd);
    static std::string BrokerHostSetting(const std::filesystem::path& programFolder);
    // Seconds from a failed connect to the library's reload (the connect follows a second later),
    // after `tries` failed in a row: 10, 20, 40, then 60.
    static int BrokerRetrySeconds(int tries);
    // A try of the broker's server failed (its connect refused, its connection lost before the
    // session was up): the engine keeps its login, tells the user interface once, as no loss of
    // the engine, and loads the library again and connects after BrokerRetrySeconds. False when
    // a failed try waits already (the library tells each connection's loss).
    bool WaitForBroker();
    // Whether a failed try waits for the reload: what the given-up connection still reports
    // (its login's end, its other connection's loss) is left alone.
    bool WaitingForBroker() const { return brokerWaiting_; }
    // The session is up (the account confirmed, its feeds registered): a later failure counts
    // from the first try again.
    void BrokerSessionUp() { brokerTries_ = 0; }
    // The library reported a login's result (it does so within Login when the login ends there).
    void LoginAnswered() { loginAnswered_ = true; }
    void RunDeferred();
    void Stop();
    // The frame closes: log out at the broker and let the library go.
    void Close();

    PacketDispatcher& Dispatcher() { return dispatcher_; }
    CStrategyManager& Manager() { return manager_; }
    BrokerApi& Broker() { return *broker_; }

    // --- EngineHost ---
    ovp::Hwnd FrameWindow() override { return parts_.frame; }
    void PostToUi(std::unique_ptr<ov::EnginePacket> packet) override;
    void SendToRelay(const ov::EnginePacket& packet) override;
    void SendHeldCodes(std::vector<std::string> codes) override;
    void PostRuleEvent(std::unique_ptr<ov::EnginePacket> packet) override;
    ov::EnginePacket& Config() override;
    void SaveConfig() override;
    void LoadConfig() override;
    void StartClosingTimer() override;
    void OnLogonLoaded() override;
    void OnAccountConfirmed(bool restart) override;
    bool SaveAccountPasswordTicked() override { return saveAccountPassword; }
    void PostMessageBox(std::string text, std::string caption, unsigned type, bool accountPage,
                        bool focusPassword) override;

    // The login view's "거래비밀번호저장" box, set by the account submit.
    bool saveAccountPassword = false;
    // The relay server's logon reply: the login view fills itself (and may log in by itself).
    std::function<void()> onLogonReply;
    // Called after a deferred box that asks for the account page or the password again.
    std::function<void(bool accountPage, bool focusPassword)> onLoginViewRequest;

private:
    void Post(std::function<void()> work);
    // While the engine trades the machine must not sleep: a sleeping machine runs no stop-loss.
    void KeepAwake();

    Parts parts_;
    std::unique_ptr<CBrokerDll> ownBroker_;
    BrokerApi* broker_;
    CStrategyManager manager_;
    PacketDispatcher dispatcher_;
    ovp::PeriodicTimer drainTick_;
    ovp::PeriodicTimer closingTick_;
    ovp::PeriodicTimer holdingsTick_;
    ovp::PeriodicTimer autoBuyTick_;
    std::mutex deferredLock_;
    std::deque<std::function<void()>> deferred_;
    bool closed_ = false;         // the library is gone: its late messages point at nothing
    int brokerTries_ = 0;         // tries of the broker's server failed since its session was last up
    bool brokerWaiting_ = false;  // a failed try waits for the library's reload
    bool loginAnswered_ = false;  // a login result came since the last Login call
    // Held from the account's confirmation (trading starts) until the close; main thread only.
    std::unique_ptr<ovp::SleepInhibitor> awake_;
};

}  // namespace ove
