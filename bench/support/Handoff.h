#pragma once
// The baseline hand-off between two threads for the window benchmarks, waiting the way the
// window core waits: a waiter first watches a wake counter for a bounded while (four times the
// last wait, 2 to 50 us, halved after a late wake, a pause per look, the clock read every 16 looks, the core yielded
// every 256, given up at once when a look finds the thread lost its core), then blocks on a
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

namespace ovbench {

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

class Waker {
    static constexpr std::int64_t kMaxSpinNs = 50'000;
    static constexpr std::int64_t kMinSpinNs = 2'000;
    static constexpr std::int64_t kPreemptedGapNs = 20'000;

public:
    explicit Waker(bool spin) : spin_(spin) {}

    std::uint64_t seen() const { return seq_.load(std::memory_order_acquire); }

    void wake() {
        seq_.fetch_add(1);
        if (blocked_.load() == 0) return;
        { std::lock_guard lock(mu_); }
        cv_.notify_one();
    }

    // Returns once the counter differs from seen.
    void wait(std::uint64_t seen) {
        using namespace std::chrono;
        const auto start = steady_clock::now();
        bool preempted = false;
        if (spin_) {
            const auto until = start + nanoseconds(budgetNs_);
            auto last = start;
            for (unsigned i = 1;; ++i) {
                if (seq_.load(std::memory_order_acquire) != seen) {
                    if (i >= 16) budgetNs_ = BudgetFor(steady_clock::now() - start);
                    return;
                }
                CpuRelax();
                if (i % 16 == 0) {
                    const auto now = steady_clock::now();
                    if (now >= until) break;
                    if (now - last > nanoseconds(kPreemptedGapNs)) {
                        preempted = true;
                        break;
                    }
                    last = now;
                    if (i % 256 == 0) std::this_thread::yield();
                }
            }
        }
        std::unique_lock lock(mu_);
        blocked_.fetch_add(1);
        cv_.wait(lock, [&] { return seq_.load() != seen; });
        blocked_.fetch_sub(1);
        lock.unlock();
        if (steady_clock::now() - start <= nanoseconds(kMaxSpinNs) && !preempted)
            budgetNs_ = BudgetFor(steady_clock::now() - start);
        else
            budgetNs_ = std::max(budgetNs_ / 2, kMinSpinNs);
    }

private:
    static std::int64_t BudgetFor(std::chrono::steady_clock::duration took) {
        const auto ns = std::int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count());
        return std::clamp<std::int64_t>(4 * ns, kMinSpinNs, kMaxSpinNs);
    }

    const bool spin_;
    std::atomic<std::uint64_t> seq_{0};
    std::mutex mu_;
    std::condition_variable cv_;
    std::atomic<int> blocked_{0};
    std::int64_t budgetNs_ = kMaxSpinNs;  // the waiting thread's only
};

}  // namespace ovbench
