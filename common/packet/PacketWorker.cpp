#include "common/packet/PacketWorker.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "platform/os/ShortSlices.h"
#include "platform/window/Window.h"

namespace ov {
namespace {
// This thread's holds: how deep, and the workers pushed to meanwhile, each once.
struct Held {
    int depth = 0;
    std::vector<PacketWorker*> workers;
};
thread_local Held held;

// The workers with work, and what waits for them to have none. Never destroyed: a worker may
// outlive the statics.
struct Busy {
    std::mutex lock;
    int workers = 0;
    std::vector<std::function<void()>> whenIdle;
};
Busy& Workers()
{
    static Busy* busy = new Busy;
    return *busy;
}

void RunAll(std::vector<std::function<void()>>& then)
{
    for (auto& f : then)
        f();
}
}  // namespace

PacketWorker::HoldWakes::HoldWakes()
{
    ++held.depth;
}

PacketWorker::HoldWakes::~HoldWakes()
{
    if (--held.depth == 0)
        WakeHeld();
}

void PacketWorker::WakeHeld()
{
    // A wake-up calls nothing back: the list stays as it is until it is cleared.
    for (PacketWorker* worker : held.workers)
        worker->wake_.notify_one();
    held.workers.clear();
}

void PacketWorker::WhenIdle(std::function<void()> then)
{
    {
        Busy& busy = Workers();
        std::lock_guard l(busy.lock);
        if (busy.workers > 0) {
            busy.whenIdle.push_back(std::move(then));
            return;
        }
    }
    then();
}

void PacketWorker::CountBusy(std::vector<std::function<void()>>& idle)
{
    const bool now = run_ && (handling_ || !queue_->Empty());
    if (now == busy_)
        return;
    busy_ = now;
    Busy& busy = Workers();
    std::lock_guard l(busy.lock);
    busy.workers += now ? 1 : -1;
    if (busy.workers == 0)
        idle.swap(busy.whenIdle);
}

bool PacketFifo::Push(std::unique_ptr<Packet> packet)
{
    packets_.push_back(std::move(packet));
    return true;
}

std::unique_ptr<Packet> PacketFifo::Pop()
{
    if (packets_.empty())
        return nullptr;
    std::unique_ptr<Packet> p = std::move(packets_.front());
    packets_.pop_front();
    return p;
}

PacketWorker::PacketWorker(Handler handler, std::unique_ptr<PacketQueue> queue, std::size_t kept)
    : handler_(std::move(handler)), keep_(kept), queue_(std::move(queue))
{}

PacketWorker::~PacketWorker()
{
    Stop();
    std::erase(held.workers, this);
}

void PacketWorker::Start()
{
    std::lock_guard c(control_);
    std::vector<std::function<void()>> idle;
    {
        std::lock_guard l(lock_);
        if (run_)
            return;
        run_ = true;
        CountBusy(idle);
    }
    thread_ = std::thread([this] { Run(); });
}

void PacketWorker::Stop()
{
    std::lock_guard c(control_);
    std::vector<std::function<void()>> idle;
    {
        std::lock_guard l(lock_);
        run_ = false;  // what still waits, waits for a later start
        CountBusy(idle);
    }
    RunAll(idle);
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool PacketWorker::Running() const
{
    std::lock_guard l(lock_);
    return run_;
}

bool PacketWorker::Push(std::unique_ptr<Packet> packet)
{
    if (!packet)
        return false;
    {
        std::vector<std::function<void()>> idle;  // stays empty: the worker is busy now
        std::lock_guard l(lock_);
        if (!queue_->Push(std::move(packet))) {
            ++refused_;
            return false;
        }
        CountBusy(idle);
    }
    if (held.depth == 0)
        wake_.notify_one();
    else if (std::find(held.workers.begin(), held.workers.end(), this) == held.workers.end())
        held.workers.push_back(this);
    return true;
}

void PacketWorker::ClearWaiting()
{
    std::vector<std::function<void()>> idle;
    {
        std::lock_guard l(lock_);
        queue_->Clear();
        CountBusy(idle);
    }
    RunAll(idle);
}

void PacketWorker::ClearKept()
{
    std::deque<std::unique_ptr<Packet>> old;
    {
        std::lock_guard l(lock_);
        old.swap(kept_);
    }
}

std::size_t PacketWorker::Waiting() const
{
    std::lock_guard l(lock_);
    return queue_->Size();
}

std::size_t PacketWorker::Kept() const
{
    std::lock_guard l(lock_);
    return kept_.size();
}

std::uint64_t PacketWorker::Handled() const
{
    std::lock_guard l(lock_);
    return handled_;
}

std::uint64_t PacketWorker::Refused() const
{
    std::lock_guard l(lock_);
    return refused_;
}

void PacketWorker::Run()
{
    // Every worker of the screen passes feed on to its windows within the frame.
    ovp::AskShortSlices();
    // What a pass through the packets waiting posts to the windows wakes their thread once, at the
    // pass's end, or every kPostsHeldAtMost while a flood keeps the pass going.
    std::optional<ovp::HoldPostWakes> hold;
    std::chrono::steady_clock::time_point heldSince;
    for (;;) {
        std::unique_ptr<Packet> packet;
        {
            std::unique_lock l(lock_);
            if (hold && queue_->Empty()) {  // the waiting packets were cleared meanwhile
                l.unlock();
                hold.reset();
                l.lock();
            }
            wake_.wait(l, [this] { return !run_ || !queue_->Empty(); });
            if (!run_)
                return;
            packet = queue_->Pop();
            handling_ = true;
        }
        if (!hold) {
            hold.emplace();
            heldSince = std::chrono::steady_clock::now();
        }
        handler_(*packet);
        std::vector<std::function<void()>> idle;
        bool more = false;
        {
            std::lock_guard l(lock_);
            handling_ = false;
            kept_.push_back(std::move(packet));
            ++handled_;
            while (kept_.size() > keep_)
                kept_.pop_front();
            CountBusy(idle);
            more = run_ && !queue_->Empty();
        }
        // Before what waits for the workers to be idle: that follows the windows' posts.
        if (!more || std::chrono::steady_clock::now() - heldSince >= kPostsHeldAtMost)
            hold.reset();
        RunAll(idle);
    }
}

}  // namespace ov
