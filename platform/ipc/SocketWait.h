#pragma once
// How a thread waits for a socket between two processes' window endpoints: the way the window
// core waits for a message (SpinRules.h). It looks whether the socket is ready for a bounded while
// first, since an answer from a peer that is running usually comes within microseconds and a
// sleep and its wake-up cost more than that; then it blocks in poll(). The budget is the calling
// thread's own and adapts to how long its waits take.
#include <chrono>

namespace ovp::ipc {

class SocketWait {
public:
    using Clock = std::chrono::steady_clock;

    // Looks whether fd is ready for `events` within the thread's spin budget (never past
    // `deadline`); true when it is (or failed: the next read or write tells). When false, the
    // caller blocks and then calls Blocked with the start passed here.
    static bool Spin(int fd, short events, Clock::time_point start, Clock::time_point deadline);
    // After a block that began at `start` ended with the socket ready: sets the next budget.
    static void Blocked(Clock::time_point start);
};

}  // namespace ovp::ipc
