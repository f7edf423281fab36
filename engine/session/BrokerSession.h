#pragma once
// The broker library's session messages to the engine's frame: the login result, the loss of a
// connection and a request's time-out, and the timers of the broker road that hang on them (the
// reload of the library after a failed connect, the close after a lost connection, the feed
// registrations once the account is confirmed). Main thread only; each handler takes the engine
// mutex for its work and posts whatever waits for the user (a message box) to run after it.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/Hwnd.h"

namespace ove {

class EngineApp;
class EngineCore;

class BrokerSession {
public:
    static constexpr ovp::UINT WM_HNX_DISCONNECT = 1025;
    static constexpr ovp::UINT WM_HNX_LOGIN = 1029;
    static constexpr ovp::UINT WM_HNX_TIMEOUT = 1031;
    static constexpr ovp::UINT_PTR kTimerCloseAfterDisconnect = 3017;

    BrokerSession(EngineApp& app, EngineCore& core, std::recursive_mutex& engineMutex, ovp::Hwnd frame);

    // True when `msg` was one of the session messages and has been handled.
    bool OnMessage(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam);
    // True when `id` was one of the session's timers and has been handled.
    bool OnTimer(ovp::UINT_PTR id);

    // Only the code "0000" is a successful login: a code that is no number is a failure too.
    static bool IsLoginSuccess(std::string_view code);
    // A login the broker's server never answered: the library ends it with "5201" and its own
    // time-out code (-4) in the brackets where a server's error code stands. No password was
    // refused, so it counts as a lost connection, not as a failed login.
    static bool IsUnansweredLogin(std::string_view code, std::string_view message);

    void OnBrokerLogin(std::string_view code, std::string_view message);
    // A connection lost: before the session is up (its feeds registered) the engine waits with
    // its login and tries again (EngineCore::WaitForBroker); after, it tells the loss and closes.
    void OnBrokerDisconnect();
    void OnBrokerTimeout(int requestId);
    // Timer 3101: the order and market feeds of the account, the automatic buys' stocks, then
    // the frame hides. Nothing when the account is not confirmed.
    void RegisterFeeds();
    // The notice packet (kind 3022) with `text` (CP949) for the user interface.
    void SendNotice(const std::string& text);

    // The accounts of the last successful login, in the library's order.
    const std::vector<std::string>& Accounts() const { return accounts_; }

    // The login view's side: its account page with the accounts listed, its login page filled
    // again after a failed login, and hiding the frame once the feeds are registered.
    std::function<void(const std::vector<std::string>& accounts)> onShowAccountPage;
    std::function<void()> onRefillLoginPage;
    std::function<void()> onHide;

private:
    // The loss told to the user interface (once); the engine closes a second later, and the
    // user interface starts another in its place.
    void TellLostAndClose();

    EngineApp& app_;
    EngineCore& core_;
    std::recursive_mutex& engineMutex_;
    ovp::Hwnd frame_;
    std::vector<std::string> accounts_;
    bool lostTold_ = false;   // the loss of the broker was told; the engine closes
    bool sessionUp_ = false;  // the account confirmed and its feeds registered
};

}  // namespace ove
