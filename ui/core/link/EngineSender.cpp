/*
 * Post puts jobs at the back of a queue under the lock; one thread, started by the first Post,
 * takes them from the front and runs each with the lock released, until Stop sets the flag.
 */
#include "ui/core/link/EngineSender.h"

namespace ovui {

EngineSender::~EngineSender()
{
    Stop();
}

bool EngineSender::Post(Job job)
{
    {
        std::lock_guard l(lock_);
        if (stopped_)
            return false;
        jobs_.push_back(std::move(job));
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { Run(); });
            threadId_ = thread_.get_id();
        }
    }
    wake_.notify_one();
    return true;
}

void EngineSender::Stop()
{
    std::deque<Job> left;
    std::thread thread;
    {
        std::lock_guard l(lock_);
        stopped_ = true;
        // Queue and thread are moved out so that the join runs unlocked: Run needs the lock to see
        // stopped_ and return.
        left.swap(jobs_);
        thread = std::move(thread_);
    }
    wake_.notify_one();
    if (thread.joinable())
        thread.join();
    for (Job& job : left)
        if (job.dropped)
            job.dropped();
}

bool EngineSender::OnSenderThread() const
{
    std::lock_guard l(lock_);
    return threadId_ == std::this_thread::get_id();
}

void EngineSender::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock l(lock_);
            wake_.wait(l, [&] { return stopped_ || !jobs_.empty(); });
            if (stopped_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job.run();
    }
}

}  // namespace ovui
