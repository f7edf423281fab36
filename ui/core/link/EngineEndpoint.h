#pragma once
// What the engine link knows of the engine it runs: the main window its copy-data is sent from,
// the engine's window and process, the login state the engine last reported, and the engine the
// main view was told is ready (so a second answer of the same engine does not start the
// engine-ready step again). One lock, held only for the fields; any thread.
#include <mutex>
#include <optional>

#include <sys/types.h>

#include "platform/window/Hwnd.h"

namespace ovui {

class EngineEndpoint {
public:
    // What a send needs, read at once.
    struct Target {
        ovp::Hwnd engine;
        ovp::Hwnd from;
        int isLogin = 0;
    };
    Target SendTarget() const;

    void SetMainWindow(ovp::Hwnd mainWnd);
    ovp::Hwnd MainWindow() const;
    ovp::Hwnd Window() const;
    pid_t Pid() const;
    void SetLogin(int isLogin);
    int IsLogin() const;

    // The link attached `engine` of process `pid`: the ready step runs again for it.
    void Attach(ovp::Hwnd engine, pid_t pid);
    // Tests: an engine window (and, when given, process) the link did not start.
    void AttachForTesting(ovp::Hwnd engine, pid_t pid);
    // The engine is forgotten (its window and process); returns the process it was.
    pid_t Forget();
    // Only the window is forgotten, so the next send restarts the engine.
    void ForgetWindow();
    // Process `pid` ended: true, with its window forgotten, when it is the engine the link runs.
    bool Ended(pid_t pid);
    // The login state the engine reported (hello answer): true when it is certified and the view
    // has not yet been told this engine is ready.
    bool TakeLoginState(int isLogin, bool certified);

private:
    mutable std::mutex lock_;
    ovp::Hwnd mainWnd_{};
    ovp::Hwnd engineWnd_{};
    pid_t enginePid_ = 0;
    int isLogin_ = 0;
    std::optional<ovp::Hwnd> readyEngine_;  // the engine the view was told is ready, since its attach
};

// The engine's fresh start for the day: due near 07:30 Korea's time (for a few minutes, as the
// relay's keep-alive answers come every 10 s), at most once a Korean day however many answers fall
// then. Only the program's clock decides: the relay cannot make the engine restart at will.
class DailyRestart {
public:
    static constexpr int kMinutes = 5;
    // True once per day, at the first call within 07:30 and 07:30 + kMinutes (Korea's reading).
    bool Due(int year, int month, int day, int hour, int minute);

private:
    int lastDate_ = 0;  // yyyymmdd of the last restart
};

}  // namespace ovui
