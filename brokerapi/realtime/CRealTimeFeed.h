#pragma once
// The manager's real-time side: advises and unadvises of the caller's windows (registration texts
// to the server on the real-time connection), the account unregistrations at logout, and the
// delivery of received records to every window registered for a matching key. Advise, unadvise
// and logout run on the manager's thread; records arrive on the thread that reads the real-time
// connection (the manager's own while it waits in its loop, else the socket thread), which sends
// WM_HNX_REALDATA to each window and waits, with the registry's lock released.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/frames/WireFrame.h"
#include "brokerapi/realtime/CRealRegistry.h"
#include "brokerapi/requests/LoginSession.h"
#include "platform/window/Hwnd.h"

namespace vexa {

class CRealTimeFeed {
public:
    struct Transport {
        std::function<bool()> hasSocket;
        // A registration text as 'A' or 'B' frames.
        std::function<void(char type, ByteView text)> sendRealText;
        // One frame of `type` (flags 0, request id 0).
        std::function<void(char type, ByteView payload)> sendFrame;
        std::function<ovp::Hwnd()> manager;
        std::function<int()> messageBase;
        // Refusal of an advise without login: a system-error message to the window.
        std::function<void(ovp::Hwnd window, int code)> localError;
    };
    // The manager wires it to its real-time connection (CCommGateWnd.cpp).
    CRealTimeFeed(Transport transport, SessionInfo& session = Session(), LoginSession& login = Login());

    int AdviseRealData(ovp::Hwnd window, const char* code, const char* keys, int keyLength);
    int UnadviseRealData(ovp::Hwnd window, const char* code, const char* keys, int keyLength);
    int UnadviseWindow(ovp::Hwnd window);
    int Logout();
    // One 'G' (account registration, sent by the login) or 'H' frame with these bytes.
    void SendAccountRealAdvise(ByteView payload) { t_.sendFrame('G', payload); }
    void SendAccountRealUnadvise(ByteView payload) { t_.sendFrame('H', payload); }
    // The manager window's own feeds: the duplicate-login codes "EXT" and "LOC" at the end of every
    // login (refused when it failed), and the notice codes "MS1" and "MST" by the notice-feed flag:
    // a change of the flag unregisters both and, when on, registers them again.
    int RegisterOwnFeeds();
    void RegisterNoticeFeeds(int flag);

    // Forgets every registration without telling the server (disconnect, connect, end).
    void Clear() { registry_.Clear(); }

    // A received real-time frame in inner form (the reading thread).
    void OnFrame(ByteView inner);
    // Delivers one record (code, key, data) to the matching windows.
    void DispatchRecord(ByteView record);

    CRealRegistry& registry() { return registry_; }

private:
    Transport t_;
    SessionInfo& session_;
    LoginSession& loginSession_;
    CRealRegistry registry_;
    std::atomic<int> messageBase_{1024};
    // The match list, kept from record to record by the thread that receives them (one at a time),
    // so that matching allocates nothing once warm; a record dispatched while a window handles
    // another (a nested loop) gets a list of its own.
    std::vector<CRealRegistry::Target> keptTargets_;
    bool keptTargetsInUse_ = false;
};

}  // namespace vexa
