#pragma once
// Ends a test program with a message when what it guards has not finished within the limit: a
// hang (a thread that missed its wake-up, a close that waits for itself) then shows as what it is
// rather than as the test's timeout. A guard over many rounds beats once a round: the limit is
// then each round's, so a machine that is merely slow (a loaded two-core one) is not taken for
// one that hangs.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace ovp::test {

class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, std::string what)
        : thread_([this, limit, what = std::move(what)] {
              std::unique_lock l(lock_);
              for (std::uint64_t seen = beats_; !done_; seen = beats_) {
                  if (wake_.wait_for(l, limit, [&] { return done_ || beats_ != seen; }))
                      continue;
                  std::fprintf(stderr, "HANG: %s did not end within %llds\n", what.c_str(),
                               static_cast<long long>(limit.count()));
                  std::fflush(stderr);
                  std::_Exit(1);
              }
          })
    {}
    ~Watchdog()
    {
        {
            std::lock_guard l(lock_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // The guarded work made progress: the limit starts again.
    void Beat()
    {
        {
            std::lock_guard l(lock_);
            ++beats_;
        }
        wake_.notify_all();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool done_ = false;
    std::uint64_t beats_ = 0;
    std::thread thread_;
};

}  // namespace ovp::test
