// The owner thread's bounded spin before it blocks, and its look for more work after a batch on a
// Qt loop's thread, under the rules of SpinRules.h.
#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/window/ThreadQueue.h"

namespace ovp::detail {

namespace {

// Spinning before a block: a thread that waits for another thread's answer, or an idle loop
// thread between two messages, usually hears back within microseconds when both run at once, and
// falling asleep costs more than that twice over (the futex wait, the waker's futex wake and the
// scheduler's wake-up latency). So the waiter first watches the wake counter for a bounded while,
// under the rules of SpinRules.h.

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield" ::: "memory");
#else
    std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

}  // namespace

bool ThreadQueue::spinForWake(std::uint64_t seq, std::int64_t& budgetNs, std::chrono::steady_clock::time_point start,
                              std::optional<std::chrono::steady_clock::time_point> deadline)
{
    using namespace std::chrono;
    spinPreempted_ = false;
    if (budgetNs <= 0 || !SpinningPays() || (deadline && *deadline <= start) || spinPause_.active(start))
        return false;
    auto until = start + nanoseconds(budgetNs);
    if (deadline && *deadline < until)
        until = *deadline;
    auto last = start;
    for (unsigned i = 1;; ++i) {
        if (wakeSeq_.load(std::memory_order_acquire) != seq) {
            if (i >= 16)
                budgetNs = SpinBudgetFor(steady_clock::now() - start);
            // The wake came through the queue: the descriptors can wait a little longer.
            watchLookTurns_ = std::min(watchLookTurns_ * 2, kMaxWatchLookTurns);
            return true;
        }
        CpuRelax();
        if (i % 16 == 0) {
            // A look at the descriptors is a system call, dearer than many turns of the spin:
            // looked at every 16 turns while they are what wakes this thread, less and less often
            // while its wakes come through the queue (a feed's records), so that the look does not
            // slow the very hand-off the spin is for.
            if (!watches_.empty() && i % watchLookTurns_ == 0 && lookAtWatches()) {
                watchLookTurns_ = kMinWatchLookTurns;
                return true;
            }
            const auto now = steady_clock::now();
            if (now >= until)
                return false;
            if (now - last > nanoseconds(kPreemptedGapNs) && LostCoreToAnotherThread(involuntarySwitches_)) {
                // Others want this core: give it back, and do not spin again for a while. A
                // thread that keeps spinning on a saturated machine uses up its share and then
                // waits a whole scheduling round each time; one that blocks is woken promptly.
                spinPreempted_ = true;
                spinPause_.lostCore(now);
                return false;
            }
            last = now;
            // No sched_yield here: on a saturated core it hands the core to a busy thread for a
            // whole time slice (milliseconds), where blocking would have been woken at once.
        }
    }
}

void ThreadQueue::learnWake(std::int64_t& budgetNs, std::chrono::steady_clock::time_point start)
{
    budgetNs = SpinBudgetAfterBlock(budgetNs, std::chrono::steady_clock::now() - start, spinPreempted_);
    spinPreempted_ = false;
}

// Waking a thread out of its Qt event loop costs a posted event, a write to the loop's wake-up
// descriptor and a pass of the loop on both sides, several times a plain hand-off. When messages
// come one after the other (a feed sending record after record), the thread therefore looks a
// short while for the next one before it goes back to the loop, under the same rules as any spin
// here. No handler runs while it looks, so a nested loop never misses a wake.
bool ThreadQueue::lingerForWork()
{
    if (!SpinningPays())
        return false;
    // While qtWakePending_ is ours, wakers do not post: they bump wakeSeq_ (idleWaiting_).
    if (qtWakePending_.exchange(true))
        return false;  // a wake event is on its way anyway
    idleWaiting_.store(true);
    const std::uint64_t seq = wakeSeq_.load();
    bool work = sendCount_.load() != 0 || postCount_.load() != 0;
    if (!work) {
        const auto start = std::chrono::steady_clock::now();
        work = spinForWake(seq, qtSpinNs_, start, std::nullopt);
        if (!work)
            qtLook_.missed(qtSpinNs_, start, spinPreempted_);
        spinPreempted_ = false;
    }
    idleWaiting_.store(false);
    qtWakePending_.store(false);
    // Whatever was queued while we held qtWakePending_ and did not move wakeSeq_ shows in the counts.
    return work || sendCount_.load() != 0 || postCount_.load() != 0;
}

}  // namespace ovp::detail
