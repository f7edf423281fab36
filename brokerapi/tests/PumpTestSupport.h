// Shared by the broker library's tests: serving this thread's window messages, all that are
// queued or until a condition holds.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/window/Window.h"

namespace vexa::test {

inline void PumpAll()
{
    while (ovp::PumpOneMessage()) {}
}

inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        if (!ovp::PumpOneMessage())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace vexa::test
