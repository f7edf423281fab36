#pragma once
// The engine link's one sending thread: what the callers hand it runs there one at a time, in the
// order it was handed over, so a window's thread never waits on an engine that is busy (a send
// waits up to its time-out, a restart of the engine pauses for seconds). An order, then its
// modification or cancel, reach the engine in that order because one thread sends both.
//
// Started by the first job; stopped (by Stop or the destructor) after the job that runs then, so
// the stop waits at most for one send's time-out. Jobs that never ran are not lost silently: each
// is given to its `dropped` part on the stopping thread, so an order is still reported as not
// sent. Any thread may post.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ovui {

class EngineSender {
public:
    struct Job {
        std::function<void()> run;      // on the sender's thread
        std::function<void()> dropped;  // instead of run, when the sender stops first (may be empty)
    };

    EngineSender() = default;
    ~EngineSender();
    EngineSender(const EngineSender&) = delete;
    EngineSender& operator=(const EngineSender&) = delete;

    // Queues the job; false (and nothing run) once the sender has stopped.
    bool Post(Job job);
    // Ends the thread after the job it runs; the jobs still waiting are dropped. Posting then fails.
    // Never from a job.
    void Stop();
    // True on the sender's own thread (a job that sends again sends at once, in its turn).
    bool OnSenderThread() const;

private:
    void Run();

    mutable std::mutex lock_;
    std::condition_variable wake_;  // a job came, or the sender stops
    std::deque<Job> jobs_;
    bool stopped_ = false;
    std::thread thread_;
    std::thread::id threadId_;
};

}  // namespace ovui
