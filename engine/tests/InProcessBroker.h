// The broker library's functions as the engine binds them, called straight on the library's core
// in this process (tests and benchmarks that run the library in-process). Main thread only.
#pragma once

#include <string>

#include "brokerapi/CCommGateWnd.h"
#include "brokerapi/realtime/CRealTimeFeed.h"
#include "brokerapi/requests/CRequestCore.h"
#include "engine/broker/BrokerApi.h"

namespace ove::test {

// Forwards requests, releases and feed registrations to the gate object's request and realtime
// parts by direct calls, and answers the session calls with fixed values. Connecting and logging
// in here do nothing, so a test must bring the gate itself to a logged-in state first.
class InProcessBroker final : public BrokerApi {
public:
    explicit InProcessBroker(vexa::CCommGateWnd& m) : m_(m) {}
    int Request(ovp::Hwnd w, std::string_view tr, std::string_view block) override
    {
        // A string_view need not end in a zero byte, so the code is copied to get a valid C
        // string. The block goes out uncopied, as pointer and length.
        const std::string code(tr);
        return m_.requests().Request(w, code.c_str(), block.data(), int(block.size()), 0, "", 1000);
    }
    bool ReleaseRequestData(int id) override
    {
        // The result is true whatever the core did, so callers cannot detect a failed release
        // through it.
        m_.requests().ReleaseRequestData(id);
        return true;
    }
    bool ReleaseMessageData(vexa::TrMessageBlock* b) override
    {
        m_.requests().ReleaseMessageData(b);
        return true;
    }
    std::string GetCommMedia() override { return "41"; }
    void AdviseRealData(ovp::Hwnd w, std::string_view feed, std::string_view keys) override
    {
        const std::string code(feed), k(keys);
        m_.realtime().AdviseRealData(w, code.c_str(), k.c_str(), int(k.size()));
    }
    void UnadviseRealData(ovp::Hwnd w, std::string_view feed, std::string_view keys) override
    {
        const std::string code(feed), k(keys);
        m_.realtime().UnadviseRealData(w, code.c_str(), k.c_str(), int(k.size()));
    }
    bool Connect(ovp::Hwnd, const std::string&) override { return true; }
    bool Login(ovp::Hwnd, const std::string&, const std::string&, const std::string&) override { return true; }
    bool IsConnected() override { return true; }
    void Logout(ovp::Hwnd) override {}
    int GetAccountListCount() override { return 0; }
    std::string GetAccount(int) override { return {}; }

private:
    // Not owned: the gate must outlive this object's last call.
    vexa::CCommGateWnd& m_;
};

}  // namespace ove::test
