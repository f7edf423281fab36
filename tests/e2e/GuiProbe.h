#pragma once
// How long OV2's GUI thread keeps the user waiting, measured from outside on the X server.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace e2e {

// Times round trips through a window's GUI thread: a small window of the test covers a corner of
// it and is taken away again; the window keeps no background, so the corner shows the cover's
// colour until the program has painted it anew on its GUI thread.
class GuiProbe {
public:
    using Clock = std::chrono::steady_clock;

    GuiProbe(const QString& display, const QString& window) : window_(window.toULong())
    {
        x_ = XOpenDisplay(display.toLocal8Bit().constData());
        if (!x_)
            return;
        Window child;
        if (!XTranslateCoordinates(x_, window_, DefaultRootWindow(x_), 1, 1, &px_, &py_, &child)) {
            XCloseDisplay(x_);
            x_ = nullptr;
            return;
        }
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.background_pixel = kCover;
        cover_ = XCreateWindow(x_, DefaultRootWindow(x_), px_, py_, 6, 6, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
        thread_ = std::thread([this] { Run(); });
    }
    ~GuiProbe()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (x_)
            XCloseDisplay(x_);
    }
    bool Ready() const { return x_ != nullptr; }
    // The longest round trip since the last call (one still waiting counts as far as it got).
    std::chrono::milliseconds TakeLongest()
    {
        auto longest = std::chrono::milliseconds(longest_.exchange(0));
        if (const auto since = waitingSince_.load(); since != 0)
            longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            Clock::now().time_since_epoch() - Clock::duration(since)));
        return longest;
    }
    int Answered() const { return answered_; }

private:
    static constexpr unsigned long kCover = 0xff00ff;
    bool Covered()
    {
        XImage* image = XGetImage(x_, DefaultRootWindow(x_), px_ + 3, py_ + 3, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return false;
        const bool covered = (XGetPixel(image, 0, 0) & 0xffffff) == kCover;
        XDestroyImage(image);
        return covered;
    }
    void Run()
    {
        while (!stop_) {
            XMapRaised(x_, cover_);
            XSync(x_, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            XUnmapWindow(x_, cover_);
            XSync(x_, False);
            const auto start = Clock::now();
            waitingSince_ = start.time_since_epoch().count();
            while (!stop_ && Covered())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            waitingSince_ = 0;
            const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            long long seen = longest_.load();
            while (ms > seen && !longest_.compare_exchange_weak(seen, ms)) {}
            ++answered_;
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
        }
    }

    Display* x_ = nullptr;
    unsigned long window_;
    Window cover_ = 0;
    int px_ = 0, py_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long long> longest_{0};
    std::atomic<Clock::rep> waitingSince_{0};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

}  // namespace e2e
