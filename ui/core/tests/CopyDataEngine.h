#pragma once
// An engine window for tests of the user interface's side: a window of its own on its own thread
// (as the engine's is in another process) that keeps every packet copied to it; `onPacket`, when
// given, sees each one first on that thread (as the engine acts on it before the send returns).
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/link/WindowMessages.h"
#include "common/packet/Packet.h"
#include "platform/text/Codepage.h"
#include "platform/window/Window.h"

namespace ovui::test {

class CopyDataEngine {
public:
    // `onClose`, when given, runs on the window's thread when the engine is asked to close
    // (UM_CLOSE_APP), before the send returns (as the engine saves then).
    explicit CopyDataEngine(std::function<void(const ov::Packet&)> onPacket = {}, std::function<void()> onClose = {})
        : onPacket_(std::move(onPacket)), onClose_(std::move(onClose))
    {
        std::promise<ovp::Hwnd> ready;
        auto got = ready.get_future();
        thread_ = std::thread([this, &ready] {
            Win w(*this);
            w.Create("engine", "FakeEngine");
            ready.set_value(w.handle());
            ovp::RunMessageLoop();
            w.Destroy();
        });
        hwnd_ = got.get();
    }
    ~CopyDataEngine()
    {
        ovp::PostMessage(hwnd_, kQuit);
        thread_.join();
    }
    CopyDataEngine(const CopyDataEngine&) = delete;
    CopyDataEngine& operator=(const CopyDataEngine&) = delete;

    ovp::Hwnd hwnd() const { return hwnd_; }
    // The link sends on a thread of its own: what is read here waits until the packets given to
    // it before have been sent (`sent` is the link's WaitSent).
    void FollowSends(std::function<bool(std::chrono::milliseconds)> sent) { sent_ = std::move(sent); }
    std::vector<ov::Packet> Packets()
    {
        Settle();
        std::lock_guard l(lock_);
        return packets_;
    }
    void Clear()
    {
        Settle();
        std::lock_guard l(lock_);
        packets_.clear();
    }
    // How many packets had come when the engine was asked to close (UM_CLOSE_APP), if it was.
    std::optional<std::size_t> ClosedAfter()
    {
        Settle();
        std::lock_guard l(lock_);
        return closedAfter_;
    }
    // The packets taken since the last call.
    std::vector<ov::Packet> Take()
    {
        Settle();
        std::lock_guard l(lock_);
        return std::exchange(packets_, {});
    }

private:
    static constexpr ovp::UINT kQuit = ovp::WM_APP + 1;
    class Win : public ovp::Window {
    public:
        explicit Win(CopyDataEngine& owner) : owner_(owner) {}
        ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
        {
            if (msg == kQuit) {
                ovp::PostQuitMessage(0);
                return 0;
            }
            if (msg == ov::link::UM_CLOSE_APP) {
                if (owner_.onClose_)
                    owner_.onClose_();
                std::lock_guard lock(owner_.lock_);
                owner_.closedAfter_ = owner_.packets_.size();
                return 0;
            }
            if (msg == ovp::WM_COPYDATA) {
                auto* cd = reinterpret_cast<const ovp::COPYDATASTRUCT*>(l);
                std::string bytes(static_cast<const char*>(cd->lpData), cd->cbData);
                if (!bytes.empty() && bytes.back() == '\0')
                    bytes.pop_back();
                ov::Packet packet(ovp::Cp949ToUtf16(bytes));
                if (owner_.onPacket_)
                    owner_.onPacket_(packet);
                std::lock_guard lock(owner_.lock_);
                owner_.packets_.push_back(std::move(packet));
                return 1;
            }
            return Window::WindowProc(msg, w, l);
        }
        CopyDataEngine& owner_;
    };
    void Settle()
    {
        if (sent_)
            sent_(std::chrono::seconds(30));
    }
    std::function<bool(std::chrono::milliseconds)> sent_;
    std::function<void(const ov::Packet&)> onPacket_;
    std::function<void()> onClose_;
    std::mutex lock_;
    std::vector<ov::Packet> packets_;
    std::optional<std::size_t> closedAfter_;
    ovp::Hwnd hwnd_{};
    std::thread thread_;
};

}  // namespace ovui::test
