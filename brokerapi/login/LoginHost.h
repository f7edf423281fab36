#pragma once
// What the login chain uses of the library: the few manager calls it makes (the handshake, the
// packets only the manager may send, the redirect, the tray and the end of the login) and the
// parts whose state it reads and fills.
#include <string>
#include <string_view>

#include "brokerapi/base/Bytes.h"
#include "brokerapi/base/GateLink.h"
#include "platform/window/Hwnd.h"

namespace vexa {

class ApiSettings;
class CCertModule;
class CRealTimeFeed;
class CRequestCore;
struct LoginSession;
struct SessionInfo;

class LoginHost : public GateLink {
public:
    virtual int StartSecureChannel(ovp::Hwnd resultWindow, std::string_view userId, std::string_view password) = 0;
    virtual int SendPublicKeyPacket(ovp::Hwnd window, ByteView publicKey) = 0;
    virtual int SendSessionPacket(ByteView payload) = 0;
    virtual int Reconnect(const char* server, int port, int timeoutMs, int largestPacket) = 0;
    virtual int Relogin() = 0;
    virtual void UpdateTrayIcon(int state) = 0;
    virtual void NotifyLoginResult(const std::string& code, const std::string& text, bool success) = 0;

protected:
    ~LoginHost() = default;
};

// The process's values and the library's parts the chain reads and fills, all owned by the
// manager and living as long as it.
struct LoginParts {
    SessionInfo& session;
    LoginSession& loginSession;
    CCertModule& cert;
    const ApiSettings& settings;
    CRequestCore& requests;
    CRealTimeFeed& realtime;
};

}  // namespace vexa
