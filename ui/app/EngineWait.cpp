/*
 * Runs a nested event loop that checks the future every 10 ms until it is ready or the deadline
 * passes, then reports the future's real state.
 */
#include "ui/app/EngineWait.h"

#include <QEventLoop>
#include <QTimer>

namespace ovui {

bool WaitPainting(const std::future<void>& done, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    auto ready = [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    auto over = [&] { return ready() || std::chrono::steady_clock::now() >= until; };
    // A finished future or a zero limit returns here without waiting for the first tick.
    if (over())
        return ready();
    QEventLoop wait;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &wait, [&] {
        if (over())
            wait.quit();
    });
    look.start(10);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    return ready();
}

}  // namespace ovui
