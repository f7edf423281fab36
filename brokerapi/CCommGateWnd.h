#pragma once
// The library's hidden manager window: one per process, created on the thread that loads the
// library. It owns both broker connections and every piece of library state; each export is one
// call on it, on that same thread. Socket threads reach it only by posted messages
// (WM_HNX_SOCKETCLOSED, WM_HNX_PACKET with the frame it adopts), so its state needs no lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "brokerapi/GateTray.h"
#include "brokerapi/ManagerMessages.h"
#include "brokerapi/base/ApiSettings.h"
#include "brokerapi/connection/CCommConnection.h"
#include "brokerapi/login/LoginHost.h"
#include "brokerapi/login/LoginOptions.h"
#include "platform/window/Window.h"

namespace vexa {
class CCertModule;
class CLoginSequenceWnd;
struct LoginSession;
struct SessionInfo;
class CNoticeDlg;
class CRealTimeFeed;
class CRequestCore;
class CServiceRequests;
}  // namespace vexa

namespace vexa {

class CCommGateWnd : public ovp::Window, public LoginHost {
public:
    explicit CCommGateWnd(std::filesystem::path iniFile);
    ~CCommGateWnd() override;

    // Creates the hidden window (class "#HNXCS_CLASS_NAME", title "#HNXCS_WND_NAME").
    bool CreateManager();

    int Connect(ovp::Hwnd client, const char* server, int port, int messageBase, int timeoutMs, int largestPacket);
    // The login chain's redirect: the given name as it is, the client window kept.
    int Reconnect(const char* server, int port, int timeoutMs, int largestPacket) override;
    int Disconnect();
    int IsConnected() const;
    int SetMainWnd(ovp::Hwnd window);
    int messageBase() const override { return messageBase_; }
    ovp::Hwnd managerWindow() const override { return handle(); }

    // The handshake on the request connection, for the login chain. It takes a request slot of its
    // own (busy, 10 s), so no request shares the handshake's id. The request id, or a negative
    // code of the library (the slot is then free again).
    int StartSecureChannel(ovp::Hwnd resultWindow, std::string_view userId, std::string_view password) override;
    // The login chain's public-key packet: a 'Y' frame of the key and one byte 0x03 under a request
    // slot of its own (busy, 100 s), whose reply reaches `window` like any reply. The request id,
    // or the library's error code (the slot is then free again).
    int SendPublicKeyPacket(ovp::Hwnd window, ByteView publicKey) override;
    // The login chain's session packet: one 'O' frame (flags 0, request id 0) on the real-time
    // connection, then one on the request connection. 0, or the first send error.
    int SendSessionPacket(ByteView payload) override;
    // Sends a TR request on the request connection (the request core's last step).
    int SendTR(std::uint8_t flags, std::uint8_t requestId, ByteView payload);

    // The login (GateLogin.cpp): `HNX_Login`, the relogin after a redirect, and the end of every
    // login chain, which reports to the login's client window.
    int Login(ovp::Hwnd client, const char* userId, const char* password, const char* certPassword, int serverType,
              int showCertDialogs);
    int Relogin() override;
    void NotifyLoginResult(const std::string& code, const std::string& text, bool success) override;
    CLoginSequenceWnd* loginWindow() const { return loginWnd_.get(); }

    // Tray states: 1 offline (also 3 and unknown), 0/2 online, 5 unusable, 6/7/8 version, 9 notice.
    void UpdateTrayIcon(int state) override;
    int trayState() const { return tray_.state(); }
    // Icon resource and tooltip (UTF-8) of a state, with the library file's date.
    static std::pair<int, std::string> TrayIconOf(int state, int year, int month, int day)
    {
        return GateTray::IconOf(state, year, month, day);
    }

    // A server notice ("MST" data, or "MS1" data after its 10-byte prefix): queued to the manager
    // as WM_HNX_SHOWNOTICE; kind '2' shows the notice popup, kept hidden between notices.
    void PostServerNotice(std::string_view mstData);
    CNoticeDlg* noticePopup() const { return notice_.get(); }

    // The request side (slots, TR information, rate limits, replies) and the real-time side
    // (registrations and record delivery), both owned here.
    CRequestCore& requests() { return *requests_; }
    CRealTimeFeed& realtime() { return *realtime_; }

    // Condition searches, chart services and the trading-terminal link (brokerapi/service).
    CServiceRequests& services() { return *services_; }

    // The caller's close (HNX_Close): removes the standing condition searches, drops the notice
    // popup, finalises the chart library, sends the usage report (once in the library's life) and
    // removes the tray icon. `unloading` is the library's own end, which sends nothing: no network
    // traffic from an unload. Safe to run more than once.
    void Shutdown(bool unloading);
    // The tray menu's commands: the developer tool, the version and the notice dialogs.
    void OnTrayCommand(int command);

    // The process's session values, login session and certificate module, which the manager hands
    // to the parts it makes.
    SessionInfo& session() { return session_; }
    LoginSession& loginSession() { return loginSession_; }
    CCertModule& cert() { return cert_; }

    CCommConnection& requestConnection() { return request_; }
    CCommConnection& realTimeConnection() { return realTime_; }
    const ApiSettings& settings() const { return settings_; }

    // Test seams, not exported: every name an attempt connects to, and the reply frames that
    // reach the manager (the reply dispatch hangs here).
    std::function<void(const std::string& name)> attemptObserver;
    std::function<void(ByteView inner)> replySink;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;

private:
    int ConnectBoth(ConnectRecord& rec, const std::string& name, int timeoutMs, int largestPacket);
    int RunFallbacks(ConnectRecord& rec, int timeoutMs, int largestPacket, int lastResult);
    int Finish(int result);
    void OnCreate();
    void OnSocketClosed(ovp::WPARAM connectionId, ovp::LPARAM generation);
    void OnOwnRealData(const RealDataBlock& record);
    void OnServerNotice(const std::string& mstData);
    // "EXT" and "LOC" records: the same user ID logged in elsewhere.
    void OnOwnLoginRecord(std::string_view code, std::string_view data);
    void OnDuplicateLogin(const DuplicateLoginNotice& notice);
    // The tray's menu has what to show: a login brought a version text.
    bool TrayMenuReady() const;

    SessionInfo& session_;
    LoginSession& loginSession_;
    CCertModule& cert_;
    ApiSettings settings_;
    CCommConnection request_;
    CCommConnection realTime_;
    int messageBase_ = 1024;
    ovp::Hwnd defaultClient_{};
    ovp::Hwnd client_{};
    ovp::UINT traceWindowMsg_ = 0;
    ovp::UINT tracedeskMsg_ = 0;
    GateTray tray_;
    std::unique_ptr<CNoticeDlg> notice_;  // created with the first server notice
    std::unique_ptr<CRequestCore> requests_;
    std::unique_ptr<CRealTimeFeed> realtime_;
    std::unique_ptr<CServiceRequests> services_;
    // Last, so the login window goes before the request side it releases slots of.
    ovp::Hwnd loginClient_{};
    LoginOptions lastLogin_;
    std::unique_ptr<CLoginSequenceWnd> loginWnd_;
};

}  // namespace vexa
