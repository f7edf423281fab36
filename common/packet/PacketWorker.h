#pragma once
// A thread that handles packets one at a time in the order they were queued: the data hub's relay
// packets, the engine link's answers and the main view's share of the feed. Push may be called
// from any thread and never waits for a handler. Handled packets are kept a while (the newest
// 1,000 by default) and then deleted, so what a window was handed stays alive as long as the
// handler may still refer to it on another thread.
//
// Every field the thread and its callers share, the run flag included, is changed under the one
// queue lock, so a stop can never fall between the thread's look at the flag and its wait.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/packet/Packet.h"

namespace ov {

// Where packets wait for the worker. The worker calls it under its lock only, so an implementation
// needs no lock of its own.
class PacketQueue {
public:
    virtual ~PacketQueue() = default;
    // False when the queue refused the packet (it is then deleted).
    virtual bool Push(std::unique_ptr<Packet> packet) = 0;
    // The next packet, or null when none waits.
    virtual std::unique_ptr<Packet> Pop() = 0;
    virtual bool Empty() const = 0;
    virtual std::size_t Size() const = 0;
    virtual void Clear() = 0;
};

// First in, first out, unbounded: the owner's feed is bounded elsewhere.
class PacketFifo final : public PacketQueue {
public:
    bool Push(std::unique_ptr<Packet> packet) override;
    std::unique_ptr<Packet> Pop() override;
    bool Empty() const override { return packets_.empty(); }
    std::size_t Size() const override { return packets_.size(); }
    void Clear() override { packets_.clear(); }

private:
    std::deque<std::unique_ptr<Packet>> packets_;
};

class PacketWorker {
public:
    static constexpr std::size_t kKept = 1000;
    // The longest a pass holds back the wake-ups of what its handlers posted to windows.
    static constexpr std::chrono::milliseconds kPostsHeldAtMost{2};
    using Handler = std::function<void(const Packet&)>;

    explicit PacketWorker(Handler handler, std::unique_ptr<PacketQueue> queue = std::make_unique<PacketFifo>(),
                          std::size_t kept = kKept);
    // Stops the thread.
    ~PacketWorker();
    PacketWorker(const PacketWorker&) = delete;
    PacketWorker& operator=(const PacketWorker&) = delete;

    // Starts the thread unless it runs. Packets pushed before the start wait for it.
    void Start();
    // Lets the packet in hand finish and joins the thread; packets still waiting stay queued for
    // a later start. Not from the handler.
    void Stop();
    bool Running() const;

    // Queues a packet (null is ignored). False when the queue refused it.
    bool Push(std::unique_ptr<Packet> packet);

    // While one lives on a thread, the workers that thread pushes to are woken once, when the
    // outermost ends or WakeHeld() runs, not once a packet: a relay read handed on in one go costs
    // each worker one wake-up instead of one for every packet it finds waiting after the last. A
    // thread that may wait for events within one (a nested event loop) calls WakeHeld() before it
    // sleeps. A worker is destroyed on the thread that holds its wake, or outside any hold.
    class HoldWakes {
    public:
        HoldWakes();
        ~HoldWakes();
        HoldWakes(const HoldWakes&) = delete;
        HoldWakes& operator=(const HoldWakes&) = delete;
    };
    // Wakes the workers this thread's holds have kept from waking so far.
    static void WakeHeld();
    // Runs `then` once no running worker has a packet waiting or in hand: at once on this thread
    // when none has, else on the thread of the worker that finishes last (after its handler
    // returned), so it follows whatever the handlers did with what they were handed before.
    static void WhenIdle(std::function<void()> then);
    // Drops the packets waiting.
    void ClearWaiting();
    // Deletes the handled packets kept so far.
    void ClearKept();

    std::size_t Waiting() const;
    std::size_t Kept() const;
    // Packets handled since construction, and those the queue refused.
    std::uint64_t Handled() const;
    std::uint64_t Refused() const;

private:
    void Run();
    // Counts the worker in or out of the busy ones as its state asks; under lock_. What is to run
    // because the last one went idle is moved to `idle`, to be run outside the locks.
    void CountBusy(std::vector<std::function<void()>>& idle);

    const Handler handler_;
    const std::size_t keep_;
    std::mutex control_;  // one Start or Stop at a time; before lock_

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::unique_ptr<PacketQueue> queue_;
    std::deque<std::unique_ptr<Packet>> kept_;
    std::uint64_t handled_ = 0;
    std::uint64_t refused_ = 0;
    bool run_ = false;
    bool handling_ = false;  // a packet is in the handler's hands
    bool busy_ = false;      // counted among the workers WhenIdle waits for

    std::thread thread_;
};

}  // namespace ov
