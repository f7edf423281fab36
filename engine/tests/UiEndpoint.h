#pragma once
// The user interface's main window as far as the engine can tell: a window titled as OV2's main
// window, published, on a thread of its own, that takes copy-data and keeps every piece. Used by
// the engine's tests and by the user interface's link tests (which add their own link on top).
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/link/UiLink.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/window/Window.h"

namespace ove::test {

class UiEndpoint {
public:
    struct Piece {
        ovp::WPARAM code;
        std::string bytes;
    };

    UiEndpoint()
    {
        std::promise<ovp::Hwnd> ready;
        auto got = ready.get_future();
        thread_ = std::thread([this, &ready] {
            Win w(*this);
            w.Create(UiLink::kUiWindowTitle, "OV2Frame");
            ovp::PublishWindow(w);
            ready.set_value(w.handle());
            ovp::RunMessageLoop();
            w.Destroy();
        });
        hwnd_ = got.get();
    }
    ~UiEndpoint()
    {
        ovp::PostMessage(hwnd_, kQuit);
        thread_.join();
    }
    ovp::Hwnd hwnd() const { return hwnd_; }
    std::vector<Piece> Pieces()
    {
        std::lock_guard l(lock_);
        return pieces_;
    }
    bool WaitPieces(std::size_t n)
    {
        for (int i = 0; i < 1000; ++i) {
            if (Pieces().size() >= n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    static constexpr ovp::UINT kQuit = ovp::WM_APP + 1;
    class Win : public ovp::Window {
    public:
        explicit Win(UiEndpoint& owner) : owner_(owner) {}
        ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
        {
            if (msg == kQuit) {
                ovp::PostQuitMessage(0);
                return 0;
            }
            if (msg == ovp::WM_COPYDATA) {
                auto* cd = reinterpret_cast<const ovp::COPYDATASTRUCT*>(l);
                std::lock_guard lock(owner_.lock_);
                owner_.pieces_.push_back({cd->dwData, std::string(static_cast<const char*>(cd->lpData), cd->cbData)});
                return 1;
            }
            return Window::WindowProc(msg, w, l);
        }
        UiEndpoint& owner_;
    };
    std::mutex lock_;
    std::vector<Piece> pieces_;
    ovp::Hwnd hwnd_{};
    std::thread thread_;
};

}  // namespace ove::test
