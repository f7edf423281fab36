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

#include "common/packet/Packet.h"
#include "engine/dispatch/EngineCore.h"
#include "engine/link/PendingQueryList.h"
#include "engine/link/UiLink.h"
#include "engine/realtime/RealTimeEvents.h"
#include "engine/relay/COSocket.h"
#include "engine/session/BrokerSession.h"
#include "platform/shell/TrayIcon.h"
#include "platform/window/Window.h"

namespace ove {

class COVE1App;

class CMainFrame : public ovp::Window {
public:
    static constexpr ovp::UINT UM_PACKET = 2027;
    static constexpr ovp::UINT UM_CLOSE_APP = 0x859;
    static constexpr ovp::UINT WM_COMMAND = 0x0111;
    static constexpr ovp::UINT kAppExitCommand = 32772;
    static constexpr ovp::UINT_PTR kTimerFirstConnect = 3015;
    static constexpr ovp::UINT_PTR kTimerKeepAlive = 3016;
    static constexpr ovp::UINT_PTR kTimerBrokerLogin = 3102;
    static constexpr std::string_view kClassName = "OVE1Frame";

    // `broker` stands in for the broker library (tests); null binds the library at CreateFrame.
    CMainFrame(COVE1App& app, UiTransport& transport, BrokerApi* broker = nullptr);
    ~CMainFrame() override;

    // Creates and publishes the window "오르반트레이더V1.5(<member>)"; false when that failed.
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

    // Tests watch what reaches the dispatcher.
    std::function<void(const ov::EnginePacket&)> onDispatch;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;

private:
    ovp::LRESULT OnCopyData(ovp::Hwnd sender, const void* record);
    void OnTimer(ovp::UINT_PTR id);
    void OnPrivatePacket(ovp::WPARAM kind, ovp::LPARAM lParam);
    void OnAppExit();
    void SaveAndClose();
    void OnClose();
    void OnRelayConnectFailed();

    COVE1App& app_;
    UiLink link_;
    PendingQueryList pending_;
    std::recursive_mutex engineMutex_;
    COSocket relay_;
    std::unique_ptr<ovp::TrayIcon> tray_;
    BrokerApi* injectedBroker_ = nullptr;
    std::unique_ptr<EngineCore> core_;
    std::unique_ptr<BrokerSession> session_;
    std::unique_ptr<RealTimeEvents> realtime_;
    int keepAliveTicks_ = 0;
    bool closing_ = false;
    // The broker login strings of the login and account submits; kept in memory only.
    std::string brokerId_, brokerPwd_, certPwd_, account_, accountPwd_;
};

}  // namespace ove
