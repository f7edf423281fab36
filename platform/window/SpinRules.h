#pragma once
// The rules of a bounded spin before a block, shared by the window core's queues and the sockets
// between processes' window endpoints. Each budget adapts to how long the wakes take: whenever
// one comes within the longest spin (caught by the spin or only after blocking) the next wait
// spins four times that long (2 to 50 us); a wake that comes later than the longest spin says that
// nothing is due within any budget (a feed's records at a steady rate, a tenth of a millisecond or
// more apart), so the next wait does not spin at all and blocks at once, until a wake comes quickly
// again; a spin that lost its core halves the budget. So a thread whose work comes late never burns
// its core for nothing, and one whose work comes back to back keeps its spin. Never with
// a single usable core: the thread we wait for could not run while we spin. And a spinner that
// finds it lost its core to another thread for a while (the clock jumped between two looks, and
// the thread was switched out) stops at once, blocks, and does not spin again for a pause: on a
// loaded machine the core is worth more to the threads that wait for it than the spinner's saved
// wake-up, and a thread that blocks is woken promptly where one that used up its share waits for
// a whole scheduling round. The pause starts at 1 ms and doubles with each loss that follows
// within a second of the last, up to 100 ms: a lone switch-out on a quiet machine (the scheduler
// moving the thread to another core, a kernel worker) costs a moment of slower hand-offs, where a
// flat 100 ms had each of them go through a full wake-up for a tenth of a second; a core shared
// with a busy thread brings the losses one after the other and the long pause within a few of
// them. A jump without a switch is the host of a virtual machine holding the virtual processor:
// no reason to stop.
#include <algorithm>
#include <chrono>
#include <cstdint>

namespace ovp::detail {

inline constexpr std::int64_t kMaxSpinNs = 50'000;
inline constexpr std::int64_t kMinSpinNs = 2'000;
inline constexpr std::int64_t kPreemptedGapNs = 20'000;
inline constexpr std::int64_t kMinNoSpinNs = 1'000'000;
inline constexpr std::int64_t kMaxNoSpinNs = 100'000'000;
inline constexpr std::int64_t kLossesApartNs = 1'000'000'000;  // losses further apart start over

// The next budget after a wake that took `took`: a few times that, so that waits of about the
// same length are caught with room to spare, but no spin is much longer than the waits it catches.
inline std::int64_t SpinBudgetFor(std::chrono::steady_clock::duration took)
{
    const auto ns = std::int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count());
    return std::clamp<std::int64_t>(4 * ns, kMinSpinNs, kMaxSpinNs);
}

// The next budget after a wait that ended in a block, started `took` before the wake was seen
// (spin included): from a wake within the longest spin as SpinBudgetFor; 0 (no spin) from a later
// one; half the last budget after a spin that lost its core. A budget of 0 spins not at all.
inline std::int64_t SpinBudgetAfterBlock(std::int64_t budgetNs, std::chrono::steady_clock::duration took,
                                         bool preempted)
{
    if (preempted)
        return std::max(budgetNs / 2, kMinSpinNs);
    if (took <= std::chrono::nanoseconds(kMaxSpinNs))
        return SpinBudgetFor(took);
    return 0;
}

// When a thread that lost its core may spin again (one per waiting thread, kept by its owner).
class SpinPause {
public:
    using Clock = std::chrono::steady_clock;

    bool active(Clock::time_point now) const { return now < until_; }
    // The spin that looked at `now` found its thread switched out.
    void lostCore(Clock::time_point now)
    {
        if (now - lastLoss_ > std::chrono::nanoseconds(kLossesApartNs))
            nextNs_ = kMinNoSpinNs;
        until_ = now + std::chrono::nanoseconds(nextNs_);
        nextNs_ = std::min(nextNs_ * 2, kMaxNoSpinNs);
        lastLoss_ = now;
    }

private:
    Clock::time_point until_{};
    Clock::time_point lastLoss_{};
    std::int64_t nextNs_ = kMinNoSpinNs;
};

// A thread that goes back to an event loop after a batch (a Qt loop's thread) does not block in a
// wait of ours: it looks a short while for more work first, and the wake that would end a wait is
// the next batch's start. Under the rules above: a look that caught work adapts its budget in the
// spin; one that found nothing gives way to no look at all after the next batches (a feed's
// messages a tenth of a millisecond apart would otherwise cost a look each) until work comes
// within the longest spin of the last look's start again; one that lost its core halves it.
class LookAfterBatch {
public:
    using Clock = std::chrono::steady_clock;

    // The look that started at lookStart (or was skipped then, its budget being 0) found nothing.
    void missed(std::int64_t& budgetNs, Clock::time_point lookStart, bool preempted)
    {
        if (preempted) {
            budgetNs = std::max(budgetNs / 2, kMinSpinNs);
            return;
        }
        budgetNs = 0;
        missedAt_ = lookStart;
    }
    // A batch starts at now, woken by work that came after the last look.
    void workCame(std::int64_t& budgetNs, Clock::time_point now)
    {
        if (missedAt_ == Clock::time_point{})
            return;
        if (budgetNs == 0)
            budgetNs = SpinBudgetAfterBlock(0, now - missedAt_, false);
        missedAt_ = {};
    }

private:
    Clock::time_point missedAt_{};
};

// False when the calling thread has a single usable core (each thread's own answer).
bool SpinningPays();

// Whether a spinner that found a gap between two looks (longer than kPreemptedGapNs) lost its
// core to another thread of this system, the reason to stop spinning; else the host of a virtual
// machine held the whole virtual processor for a moment, which says nothing of this system's load
// (the thread was never switched out), and the spin goes on. Counts the calling thread's
// involuntary switches; `seen` is the count at its last look, kept by the caller per thread.
bool LostCoreToAnotherThread(long& seen);

}  // namespace ovp::detail
