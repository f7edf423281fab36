#include "ui/core/link/EngineEndpoint.h"

namespace ovui {

EngineEndpoint::Target EngineEndpoint::SendTarget() const
{
    std::lock_guard l(lock_);
    return {engineWnd_, mainWnd_, isLogin_};
}

void EngineEndpoint::SetMainWindow(ovp::Hwnd mainWnd)
{
    std::lock_guard l(lock_);
    mainWnd_ = mainWnd;
}

ovp::Hwnd EngineEndpoint::MainWindow() const
{
    std::lock_guard l(lock_);
    return mainWnd_;
}

ovp::Hwnd EngineEndpoint::Window() const
{
    std::lock_guard l(lock_);
    return engineWnd_;
}

pid_t EngineEndpoint::Pid() const
{
    std::lock_guard l(lock_);
    return enginePid_;
}

void EngineEndpoint::SetLogin(int isLogin)
{
    std::lock_guard l(lock_);
    isLogin_ = isLogin;
}

int EngineEndpoint::IsLogin() const
{
    std::lock_guard l(lock_);
    return isLogin_;
}

void EngineEndpoint::Attach(ovp::Hwnd engine, pid_t pid)
{
    std::lock_guard l(lock_);
    engineWnd_ = engine;
    enginePid_ = pid;
    readyEngine_.reset();
}

void EngineEndpoint::AttachForTesting(ovp::Hwnd engine, pid_t pid)
{
    std::lock_guard l(lock_);
    engineWnd_ = engine;
    if (pid > 0)
        enginePid_ = pid;
}

pid_t EngineEndpoint::Forget()
{
    std::lock_guard l(lock_);
    const pid_t pid = enginePid_;
    engineWnd_ = {};
    enginePid_ = 0;
    return pid;
}

void EngineEndpoint::ForgetWindow()
{
    std::lock_guard l(lock_);
    engineWnd_ = {};
}

bool EngineEndpoint::Ended(pid_t pid)
{
    std::lock_guard l(lock_);
    if (pid != enginePid_)
        return false;  // replaced or ended on purpose meanwhile
    engineWnd_ = {};   // its window went with it
    return true;
}

bool EngineEndpoint::TakeLoginState(int isLogin, bool certified)
{
    // The engine reports its verified account on its own and in answer to every hello; an answer
    // to a retry hello sent while it was still logging in must not start the engine-ready step a
    // second time. Each attach (after every relay login) runs the step again.
    std::lock_guard l(lock_);
    isLogin_ = isLogin;
    if (!certified) {
        readyEngine_.reset();
        return false;
    }
    if (readyEngine_ == engineWnd_)
        return false;
    readyEngine_ = engineWnd_;
    return true;
}

bool DailyRestart::Due(int year, int month, int day, int hour, int minute)
{
    const int sinceMidnight = hour * 60 + minute;
    constexpr int kAt = 7 * 60 + 30;
    if (sinceMidnight < kAt || sinceMidnight >= kAt + kMinutes)
        return false;
    const int today = year * 10000 + month * 100 + day;
    if (today == lastDate_)
        return false;
    lastDate_ = today;
    return true;
}

}  // namespace ovui
