#pragma once
// What the engine asks of the broker API library: the eleven functions it relies on and its
// shut-down, with the
// engine's fixed arguments. CBrokerDll is the real binding over the loaded library; tests give a
// recording double. Every call is made on the engine's main thread with the engine mutex held:
// the library's request core is single-threaded, so timers and workers post their calls there.
#include <string>
#include <string_view>

#include "brokerapi/base/HnxRecords.h"
#include "platform/window/Hwnd.h"

namespace ove {

class BrokerApi {
public:
    virtual ~BrokerApi() = default;
    // The request id (0-255), the library's negative error, or -1 when it is missing.
    virtual int Request(ovp::Hwnd window, std::string_view trCode, std::string_view block) = 0;
    virtual bool ReleaseRequestData(int requestId) = 0;
    virtual bool ReleaseMessageData(vexa::TrMessageBlock* message) = 0;
    // The 2-character communication-medium code; "" when missing.
    virtual std::string GetCommMedia() = 0;
    virtual void AdviseRealData(ovp::Hwnd window, std::string_view feed, std::string_view keys) = 0;
    // Lets go of a feed registration of AdviseRealData; a library without the function keeps it.
    virtual void UnadviseRealData(ovp::Hwnd, std::string_view, std::string_view) {}
    virtual bool Connect(ovp::Hwnd window, const std::string& host) = 0;
    virtual bool Login(ovp::Hwnd window, const std::string& id, const std::string& pwd, const std::string& certPwd) = 0;
    virtual bool IsConnected() = 0;
    virtual void Logout(ovp::Hwnd window) = 0;
    // The library's shut-down before the logout and the unload: it sends its usage report (once a
    // process, after a successful login) while the connection still stands.
    virtual void Close() {}
    virtual int GetAccountListCount() = 0;
    // The account number at `index`, or "" when there is none.
    virtual std::string GetAccount(int index) = 0;
};

}  // namespace ove
