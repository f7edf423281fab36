#include "engine/session/BrokerSession.h"

#include "common/packet/PacketTags.h"
#include "engine/EngineLog.h"
#include "engine/PriceHelpers.h"
#include "engine/dispatch/EngineApp.h"
#include "engine/dispatch/EngineCore.h"
#include "platform/shell/MessageBoxCodes.h"
#include "platform/window/Window.h"

namespace ove {
namespace {

// A text the library handed over as a message parameter: NUL-terminated, or nothing.
std::string_view TextParam(std::uintptr_t p)
{
    return p ? std::string_view(reinterpret_cast<const char*>(p)) : std::string_view();
}

}  // namespace

BrokerSession::BrokerSession(EngineApp& app, EngineCore& core, std::recursive_mutex& engineMutex, ovp::Hwnd frame)
    : app_(app), core_(core), engineMutex_(engineMutex), frame_(frame)
{}

bool BrokerSession::OnMessage(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    switch (msg) {
    case WM_HNX_LOGIN:
        OnBrokerLogin(TextParam(wParam), TextParam(static_cast<std::uintptr_t>(lParam)));
        return true;
    case WM_HNX_DISCONNECT:
        OnBrokerDisconnect();
        return true;
    case WM_HNX_TIMEOUT:
        OnBrokerTimeout(static_cast<int>(lParam));
        return true;
    default:
        return false;
    }
}

bool BrokerSession::OnTimer(ovp::UINT_PTR id)
{
    switch (id) {
    case EngineCore::kTimerReload:
        ovp::KillTimer(frame_, EngineCore::kTimerReload);
        if (core_.ReloadBroker())
            ovp::SetTimer(frame_, EngineCore::kTimerBrokerLogin, 1000);
        return true;
    case kTimerCloseAfterDisconnect:
        ovp::KillTimer(frame_, kTimerCloseAfterDisconnect);
        ovp::PostMessage(frame_, ovp::WM_CLOSE, 0, 0);
        return true;
    case EngineCore::kTimerRegister:
        ovp::KillTimer(frame_, EngineCore::kTimerRegister);
        RegisterFeeds();
        return true;
    default:
        return false;
    }
}

bool BrokerSession::IsLoginSuccess(std::string_view code)
{
    return code == "0000";
}

bool BrokerSession::IsUnansweredLogin(std::string_view code, std::string_view message)
{
    // The library's "[%5d] %s" of its error -4, "서버 접속시간이 초과되었습니다.".
    return code == "5201" && message.starts_with("[   -4]");
}

void BrokerSession::SendNotice(const std::string& text)
{
    core_.SendNotice(text);
}

void BrokerSession::OnBrokerLogin(std::string_view code, std::string_view message)
{
    core_.LoginAnswered();
    if (core_.WaitingForBroker()) {
        // The end of a login on a connection already given up: it refused no password, and the
        // engine logs in anew once the library is loaded again.
        kLog.info("a login ended on a lost connection: %.*s", static_cast<int>(code.size()), code.data());
        return;
    }
    const std::string text = "[" + std::string(code) + "] " + std::string(message);
    if (IsUnansweredLogin(code, message)) {
        // The server stands still (frozen, or a path that carries nothing): forgetting the saved
        // login would leave the engine logged out for good once the server answers again. The
        // engine goes as after a lost connection, and the one started in its place logs in anew.
        kLog.warn("the broker's server never answered the login; the saved login is kept for the next engine");
        {
            std::lock_guard lock(engineMutex_);
            core_.Dispatcher().loginFlag = false;
        }
        TellLostAndClose();
        return;
    }
    if (!IsLoginSuccess(code)) {
        {
            std::lock_guard lock(engineMutex_);
            core_.Dispatcher().loginFlag = false;
            // A wrong saved password is not tried again: the user logs in by hand.
            for (auto k : {ov::tag::OVE_PWD, ov::tag::OVE_CERT, ov::tag::OVE_AUTOLOGIN})
                app_.Config().RemoveTag(k);
            app_.ClearRestart();
            SendNotice(AnsiText("Halden 로그인 실패"));
        }
        core_.SaveConfig();
        // The box waits for the user: it runs after this handler, never under the engine mutex.
        core_.PostMessageBox(text, AnsiText("로그인 실패"), ovp::MB_OK | ovp::MB_ICONSTOP, false, false);
        if (onRefillLoginPage)
            onRefillLoginPage();
        return;
    }
    bool confirmed = false;
    {
        std::lock_guard lock(engineMutex_);
        SendNotice(AnsiText("Halden 로그인 성공"));
        accounts_.clear();
        auto& broker = core_.Broker();
        const int n = broker.GetAccountListCount();
        for (int i = 0; i < n; ++i) {
            std::string account = broker.GetAccount(i);
            if (!account.empty())
                accounts_.push_back(std::move(account));
        }
        core_.Dispatcher().loginFlag = true;
        confirmed = core_.Dispatcher().accountConfirmed;
        // Fresh snapshots come with the next subscriptions; the checks read them under this mutex.
        core_.Manager().ClearQuotes();
    }
    if (onShowAccountPage)
        onShowAccountPage(accounts_);
    if (confirmed)
        ovp::SetTimer(frame_, EngineCore::kTimerRegister, 1000);
}

void BrokerSession::OnBrokerDisconnect()
{
    if (!sessionUp_) {
        // Lost before the session was up (a server that drops the connection it took, or drops
        // it right after the login): a failed try, as a refused connect. An engine started in
        // this one's place would fail the same way, each flashing its login window.
        {
            std::lock_guard lock(engineMutex_);
            core_.Dispatcher().loginFlag = false;
        }
        core_.WaitForBroker();
        return;
    }
    TellLostAndClose();
}

void BrokerSession::TellLostAndClose()
{
    // The library tells the loss of each of its connections; for the user interface it is one
    // loss: a second word would make it end the engine it has just started in this one's place.
    if (lostTold_)
        return;
    lostTold_ = true;
    auto p = std::make_unique<ov::EnginePacket>(ov::kind::kMessage);
    p->AddTag(ov::tag::R_CODE, "99999");
    p->AddTagInt64(ov::tag::FATAL, 1);
    p->AddTag(ov::tag::R_MSG, AnsiText("증권사와의 연결이 끊겼습니다.! 잠시후 재접속 시도 합니다."));
    core_.PostToUi(std::move(p));
    // The engine does not reconnect in place: it closes and the user interface starts it again.
    ovp::SetTimer(frame_, kTimerCloseAfterDisconnect, 1000);
}

void BrokerSession::OnBrokerTimeout(int requestId)
{
    std::lock_guard lock(engineMutex_);
    core_.Dispatcher().OnRequestTimeout(requestId);
}

void BrokerSession::RegisterFeeds()
{
    {
        std::lock_guard lock(engineMutex_);
        // A connection lost meanwhile leaves nothing to register on: the engine waits and logs
        // in anew, and its session is up only after that.
        if (!core_.Dispatcher().accountConfirmed || core_.WaitingForBroker())
            return;
        struct Feed {
            const char* code;
            const char* keys;
        };
        static constexpr Feed kFeeds[] = {{"SC0", ""}, {"SC1", ""},    {"SC2", ""},    {"SC3", ""},      {"SC4", ""},
                                          {"OV1", ""}, {"IJ_", "001"}, {"IJ_", "301"}, {"NWS", "NWS001"}};
        auto& broker = core_.Broker();
        for (const auto& f : kFeeds)
            broker.AdviseRealData(frame_, f.code, f.keys);
        for (const auto& s : core_.Manager().AutoBuys())
            core_.Dispatcher().AdviseStockRealData(s->code);
        sessionUp_ = true;
        core_.BrokerSessionUp();
    }
    if (onHide)
        onHide();
}

}  // namespace ove
