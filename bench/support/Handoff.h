#pragma once
// The baseline hand-off between two threads for the window benchmarks, waiting the way the
// window core waits: a waiter first watches a wake counter for a bounded while (four times the
// last wait, 2 to 50 us, none after a wake later than the longest spin, halved after a lost core,
// a pause per look, the clock read every 16
// looks, given up at once when a look finds the thread lost its core to another thread, and no
// spinning for a pause after that, 1 to 100 ms as ovp::detail::SpinPause), then blocks on a
// condition variable; a waker bumps the counter and takes the mutex and notifies only when the
// waiter blocks. Waker(false) drops the spin: the plainest mutex and condition variable.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/window/SpinRules.h"

namespace ovbench {

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

// A bounded spin under the window core's rules: watches seq until it differs from seen, for up to
// budgetNs (then adapted: four times the wait when caught, 2 to 50 us); gives up at once when it
// finds it lost its core. True when caught; preempted tells why it was not.
class Spin {
public:
    // The window core's own figures and budget rule, so that the baseline cannot drift from them.
    static constexpr std::int64_t kMaxSpinNs = ovp::detail::kMaxSpinNs;
    static constexpr std::int64_t kMinSpinNs = ovp::detail::kMinSpinNs;
    static constexpr std::int64_t kPreemptedGapNs = ovp::detail::kPreemptedGapNs;

    static std::int64_t BudgetFor(std::chrono::steady_clock::duration took) { return ovp::detail::SpinBudgetFor(took); }

    // One waiting thread's spin state.
    struct State {
        std::int64_t budgetNs = kMaxSpinNs;
        ovp::detail::SpinPause pause;
        long involuntarySwitches = 0;
    };

    static bool Watch(const std::atomic<std::uint64_t>& seq, std::uint64_t seen, State& st,
                      std::chrono::steady_clock::time_point start, bool& preempted)
    {
        using namespace std::chrono;
        preempted = false;
        if (st.budgetNs <= 0 || !ovp::detail::SpinningPays() || st.pause.active(start))
            return false;
        std::int64_t& budgetNs = st.budgetNs;
        const auto until = start + nanoseconds(budgetNs);
        auto last = start;
        for (unsigned i = 1;; ++i) {
            if (seq.load(std::memory_order_acquire) != seen) {
                if (i >= 16)
                    budgetNs = BudgetFor(steady_clock::now() - start);
                return true;
            }
            CpuRelax();
            if (i % 16 == 0) {
                const auto now = steady_clock::now();
                if (now >= until)
                    return false;
                if (now - last > nanoseconds(kPreemptedGapNs) &&
                    ovp::detail::LostCoreToAnotherThread(st.involuntarySwitches)) {
                    preempted = true;
                    st.pause.lostCore(now);
                    return false;
                }
                last = now;
            }
        }
    }
};

// The spin state of the calling thread, kept for its whole life as the window core keeps each
// thread's (its budgets, its pause after a lost core): a baseline whose waiting thread is the
// benchmark's own thread carries it from one repetition to the next, as the product's side does.
inline Spin::State& ThreadSpinState()
{
    thread_local Spin::State state;
    return state;
}

class Waker {
public:
    // `state`: the waiting thread's spin state when it outlives this waker (ThreadSpinState());
    // else the waker keeps its own.
    explicit Waker(bool spin, Spin::State* state = nullptr) : spin_(spin), st_(state ? state : &own_) {}

    std::uint64_t seen() const { return seq_.load(std::memory_order_acquire); }

    void wake()
    {
        seq_.fetch_add(1);
        if (blocked_.load() == 0)
            return;
        {
            std::lock_guard lock(mu_);
        }
        cv_.notify_one();
    }

    // Returns once the counter differs from seen.
    void wait(std::uint64_t seen)
    {
        using namespace std::chrono;
        const auto start = steady_clock::now();
        bool preempted = false;
        if (spin_ && Spin::Watch(seq_, seen, *st_, start, preempted))
            return;
        std::unique_lock lock(mu_);
        blocked_.fetch_add(1);
        cv_.wait(lock, [&] { return seq_.load() != seen; });
        blocked_.fetch_sub(1);
        lock.unlock();
        st_->budgetNs = ovp::detail::SpinBudgetAfterBlock(st_->budgetNs, steady_clock::now() - start, preempted);
    }

private:
    const bool spin_;
    std::atomic<std::uint64_t> seq_{0};
    std::mutex mu_;
    std::condition_variable cv_;
    std::atomic<int> blocked_{0};
    Spin::State own_;
    Spin::State* st_;  // the waiting thread's only
};

}  // namespace ovbench
