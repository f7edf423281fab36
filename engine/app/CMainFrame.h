#pragma once
// The engine's frame window: the address by which the user interface finds the engine (its title
// carries the member number), the receiver of the user interface's copy-data and of the engine's
// own private messages, the owner of the link's sender thread, the pending-query list and the
// relay session with its connect and keep-alive timers. Created, used and destroyed on the main
// thread; other threads reach it only by posting or sending to its handle.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/link/EngineFrameMessages.h"
#include "common/link/WindowNames.h"
#include "common/packet/Packet.h"
#include "engine/app/CChildView.h"
#include "engine/dispatch/EngineCore.h"
#include "engine/link/PendingQueryList.h"
#include "engine/link/UiLink.h"
#include "engine/realtime/RealTimeEvents.h"
#include "engine/relay/COSocket.h"
#include "engine/session/BrokerSession.h"
#include "platform/os/RateLimitedLog.h"
#include "platform/shell/TrayIcon.h"
#include "platform/window/WidgetWindow.h"

namespace ove {

class FrameApp;

class CMainFrame : public ovp::WidgetWindow {
public:
    static constexpr ovp::UINT UM_PACKET = ov::link::UM_PACKET;
    static constexpr ovp::UINT UM_CLOSE_APP = ov::link::UM_CLOSE_APP;
    static constexpr ovp::UINT WM_COMMAND = ov::link::WM_COMMAND;
    static constexpr ovp::UINT kAppExitCommand = ov::link::ID_APP_EXIT;
    static constexpr ovp::UINT_PTR kTimerFirstConnect = 3015;
    static constexpr ovp::UINT_PTR kTimerKeepAlive = 3016;
    static constexpr std::string_view kClassName = ov::link::kEngineFrameClass;
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 360;
    static constexpr const char* kToolTip = "오르반트레이더V1.5-Halden";

    // `broker` stands in for the broker library (tests); null binds the library at CreateFrame.
    CMainFrame(FrameApp& app, UiTransport& transport, BrokerApi* broker = nullptr);
    ~CMainFrame() override;

    // The window "오르반트레이더V1.5(<member>)" exists from construction (520 x 360, no caption,
    // always on top, not shown yet). CreateFrame publishes it, puts up the tray icon and starts
    // the link and the relay session's first connect; false when the window could not be made or
    // published.
    bool CreateFrame();
    static std::string Title(int memberSeq);

    // Takes the packet; the dispatcher owns it from here. `sender` is 0 for the engine's own.
    void DispatchPacket(std::unique_ptr<ov::EnginePacket> packet, ovp::Hwnd sender);
    void QueueUiQuery(std::unique_ptr<ov::EnginePacket> packet);
    void PostToUi(std::unique_ptr<ov::EnginePacket> packet) { link_.PostToUi(std::move(packet)); }

    UiLink& Link() { return link_; }
    COSocket& Relay() { return relay_; }
    PendingQueryList& Pending() { return pending_; }
    std::recursive_mutex& EngineMutex() { return engineMutex_; }
    int KeepAliveTicks() const { return keepAliveTicks_; }
    // The broker, strategy and dispatch part; made with the window.
    EngineCore& Core();
    // The broker's session messages and timers; made by CreateFrame.
    BrokerSession& Session() { return *session_; }
    // The broker's real-time records (order events, trade feeds); made by CreateFrame.
    RealTimeEvents& RealTime() { return *realtime_; }

    // The login view that fills the frame until the account is confirmed; made by CreateFrame.
    CChildView& View() { return *view_; }
    // Timer 3101's end: the frame hides (behind its notification-area icon when there is one).
    void PutAway();
    // The frame comes back (a prompt about the login or the account).
    void BringBack();

    // Tests watch what reaches the dispatcher.
    std::function<void(const ov::EnginePacket&)> onDispatch;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    // WM_CLOSE ends here: the link and the relay session stop and the program's loop ends.
    void closeEvent(QCloseEvent* event) override;

private:
    ovp::LRESULT OnCopyData(ovp::Hwnd sender, const ovp::COPYDATASTRUCT& record);
    void OnTimer(ovp::UINT_PTR id);
    void OnEnginePacket(ovp::WPARAM kind, std::unique_ptr<ov::EnginePacket> packet);
    void OnLoginSubmit(ovp::WPARAM kind, const ov::EnginePacket& p);
    void OnAppExit();
    void SaveAndClose();
    void OnClose();
    void OnRelayConnectFailed();
    // A connect to the relay server; the ticks to let pass before the next one grow with the tries.
    void TryRelay();
    static int RelayRetryTicks(int tries);
    // The keep-alive timer armed with its period for the relay's state (kept when unchanged).
    void ArmKeepAlive();
    // Tells the log (and the user interface's log strip) once when the relay server cannot be
    // reached or drops the session, and once when it has answered a logon again.
    void NoteRelay(bool up);
    // The broker library is loaded and its connection stands.
    bool BrokerConnected();
    // A running OVE1 of our user (the one being started, in the single-instance hand-over).
    static bool IsEngineProcess(std::uint32_t pid);

    FrameApp& app_;
    UiLink link_;
    PendingQueryList pending_;
    std::recursive_mutex engineMutex_;
    COSocket relay_;
    std::unique_ptr<ovp::TrayIcon> tray_;
    std::unique_ptr<CChildView> view_;
    BrokerApi* injectedBroker_ = nullptr;
    std::unique_ptr<EngineCore> core_;
    std::unique_ptr<BrokerSession> session_;
    std::unique_ptr<RealTimeEvents> realtime_;
    int keepAliveTicks_ = 0;
    bool closing_ = false;
    bool relayAway_ = false;         // the relay server could not be reached; the user was told
    int relayTries_ = 0;             // connects since the relay last answered a logon
    int relayWait_ = 0;              // keep-alive ticks to let pass before the next connect
    ovp::UINT keepAlivePeriod_ = 0;  // ms; 0 until the first connect arms it
    ovp::RateLimitedLog refusals_;   // refused close messages and copy-data (any thread)
    // The broker login strings of the login and account submits; kept in memory only.
    std::string brokerId_, brokerPwd_, certPwd_, account_, accountPwd_;
};

}  // namespace ove
