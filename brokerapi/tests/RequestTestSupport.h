// Shared by the request and reply tests: a caller window that keeps what it receives, a request
// core whose sends are captured instead of going to a socket, and a logged-in session seam.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "brokerapi/base/HnxRecords.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/requests/CRequestCore.h"
#include "brokerapi/requests/LoginSession.h"
#include "brokerapi/tests/PumpTestSupport.h"
#include "platform/window/Window.h"

namespace vexa::test {

// Lets request tests run without a socket or a real login. The fixture installs a logged-in
// session, then builds a request core whose send function only records the frame. A test registers
// a TR, sends a block through the core, and checks the recorded frames. Messages to the caller
// window are stored as they are delivered, and the reply helpers filter them by kind and cast the
// stored parameter back to a block. Session data is process-wide, so it is reset both before and
// after a test.
struct Msg {
    ovp::UINT msg;
    ovp::WPARAM w;
    ovp::LPARAM l;
};

class CallerWindow : public ovp::Window {
public:
    std::vector<Msg> got;
    std::function<void(const Msg&)> onMessage;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        // Creation and destruction messages are dropped, so a test that counts entries sees only
        // what was sent to the window.
        if (msg == ovp::WM_CREATE || msg == ovp::WM_DESTROY)
            return 0;
        // Stored before the callback runs, so a handler that looks at the list already finds this
        // message in it.
        got.push_back({msg, w, l});
        if (onMessage)
            onMessage(got.back());
        return 0;
    }
};

inline std::string Str(ByteView b)
{
    // Built from pointer and length, so zero bytes inside a payload are kept.
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

inline LoginSession LoggedIn()
{
    LoginSession l;
    l.userId = "demo0001";
    l.sessionCode6 = "SC6XYZ";
    l.publicAddress12 = "010002003004";
    l.adapterAddress = "0A1B2C3D4E5F";
    l.loginSucceeded = true;
    l.accounts.push_back(LoginSession::MakeAccount("55501012345", "P01", "Main"));
    l.accounts.push_back(LoginSession::MakeAccount("55501099999", "P02", "Second"));
    return l;
}

struct Sent {
    std::uint8_t flags;
    std::uint8_t id;
    std::string payload;
};

// A request core whose transport is a capture; replies are fed by hand.
class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Session() = SessionInfo{};
        SetLoginSessionForTesting(LoggedIn());
        ASSERT_TRUE(caller.Create("caller"));
        CRequestCore::Transport t;
        t.sendTR = [this](std::uint8_t flags, std::uint8_t id, ByteView p) {
            sent.push_back({flags, id, Str(p)});
            // Zero means success and echoes the request id; a test sets any other value to have it
            // returned instead. The frame is recorded either way.
            return sendResult ? sendResult : int(id);
        };
        t.messageBase = [] { return 1024; };
        core = std::make_unique<CRequestCore>(t);
    }
    void TearDown() override
    {
        // The core goes first, while the window and the capture list it sends into still exist.
        core.reset();
        caller.Destroy();
        SetLoginSessionForTesting({});
        Session() = SessionInfo{};
    }
    std::vector<Msg> Replies(int kind)
    {
        // Posted messages reach the window only when this thread pumps, so the queue is drained
        // before filtering. The list is not cleared, so a later call returns earlier replies
        // again.
        PumpAll();
        std::vector<Msg> out;
        // Replies arrive at offset 3 from the base of 1024 set in SetUp, so kind 1 matches message
        // 1027 with w equal to 1.
        for (auto& m : caller.got)
            if (m.msg == 1024 + 3 && int(m.w) == kind)
                out.push_back(m);
        return out;
    }
    static const TrMessageBlock& MessageOf(const Msg& m) { return *reinterpret_cast<const TrMessageBlock*>(m.l); }
    static const TrReplyBlock& ReplyOf(const Msg& m) { return *reinterpret_cast<const TrReplyBlock*>(m.l); }
    void PutTr(const char* code, char kind, int accountOffset, int encrypt = 0, int sign = 0, int perPeriod = -1,
               int baseSeconds = 0, int tenMinute = 0, int market = 0, const char* name = "")
    {
        TrInfoRecord r;
        r.code = code;
        r.kind = kind;
        r.name = name;
        r.accountOffset = accountOffset;
        r.encrypt = encrypt;
        r.sign = sign;
        r.perPeriod = perPeriod;
        r.marketKind = market;
        r.baseSeconds = baseSeconds;
        r.tenMinuteLimit = tenMinute;
        core->trInfo().Put(r);
    }
    int Send(const char* code, const std::string& block = "0123456789")
    {
        return core->Request(caller.handle(), code, block.data(), int(block.size()), 0, nullptr, 30);
    }

    CallerWindow caller;
    std::unique_ptr<CRequestCore> core;
    std::vector<Sent> sent;
    int sendResult = 0;
};

}  // namespace vexa::test
