#include "platform/ipc/SocketWait.h"

#include <cstdint>

#include <poll.h>

#include "platform/window/SpinRules.h"

namespace ovp::ipc {

namespace {

struct SpinState {
    std::int64_t budgetNs = detail::kMaxSpinNs;
    detail::SpinPause pause;
    bool preempted = false;
    long involuntarySwitches = 0;  // see LostCoreToAnotherThread
};

thread_local SpinState t_spin;

}  // namespace

bool SocketWait::Spin(int fd, short events, Clock::time_point start, Clock::time_point deadline)
{
    using namespace std::chrono;
    SpinState& st = t_spin;
    st.preempted = false;
    if (st.budgetNs <= 0 || !detail::SpinningPays() || st.pause.active(start))
        return false;
    const auto until = std::min(start + nanoseconds(st.budgetNs), deadline);
    auto last = start;
    for (bool first = true;; first = false) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, 0);
        const auto now = Clock::now();
        if (n != 0) {
            if (!first)  // ready at the first look says nothing of how long answers take
                st.budgetNs = detail::SpinBudgetFor(now - start);
            return true;
        }
        if (now >= until)
            return false;
        if (now - last > nanoseconds(detail::kPreemptedGapNs) &&
            detail::LostCoreToAnotherThread(st.involuntarySwitches)) {
            // The thread lost its core between two looks: the core is worth more to others.
            st.preempted = true;
            st.pause.lostCore(now);
            return false;
        }
        last = now;
    }
}

void SocketWait::Blocked(Clock::time_point start)
{
    SpinState& st = t_spin;
    st.budgetNs = detail::SpinBudgetAfterBlock(st.budgetNs, Clock::now() - start, st.preempted);
}

}  // namespace ovp::ipc
