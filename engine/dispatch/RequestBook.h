#pragma once
// The dispatcher's book of what it asked the broker library: each request not yet answered, by the
// id the library gave it (with the packet that caused it, what was asked, when, and the broker's
// last words on it), the ids whose library slot is still to be released (each exactly once), and
// the library's local errors still to come as messages. Main thread, under the engine mutex.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet/Packet.h"

namespace ove {

class RequestBook {
public:
    using PacketPtr = std::unique_ptr<ov::EnginePacket>;

    struct Request {
        PacketPtr packet;
        std::string trCode;  // what was asked: the reply is read as the answer to this
        std::int64_t sentAt = 0;
        std::string lastMessage;  // the broker's last message text for this request
        bool timedOut = false;    // an order whose sender was already told "TIMEOUT"
    };

    // Keeps `packet` under `id`; its release is not queued yet. Returns the packet of an older
    // request the library gave the same id before answering it (null when there was none).
    PacketPtr Add(int id, PacketPtr packet, std::string_view trCode, std::int64_t now);
    Request* Find(int id);
    // Takes the whole request out of the book (nothing when the id is not held).
    std::optional<Request> TakeRequest(int id);
    PacketPtr Take(int id);
    std::size_t Size() const { return requests_.size(); }

    // The requests older than `timeoutMs`, in id order: an order stays (marked timed out, `kept`
    // points at it), anything else leaves the book (`taken`).
    struct Expired {
        const ov::EnginePacket* kept = nullptr;
        PacketPtr taken;
    };
    template <class IsOrder>
    std::vector<Expired> TakeExpired(std::int64_t now, std::int64_t timeoutMs, IsOrder isOrder);

    // --- releases ---
    // Queues the id's release unless it is queued (or owned by a message) already.
    void QueueRelease(int id);
    // The id's slot is freed by other means (a system-error message): no release of ours.
    void MarkReleased(int id) { released_.insert(id); }
    // Forgets that the id's release is queued or owned; true when it was.
    bool ForgetReleased(int id) { return released_.erase(id) > 0; }
    std::optional<int> NextRelease();
    const std::deque<int>& ReleaseQueue() const { return releaseQueue_; }

    // --- the library's local errors: each negative result of a request call is also posted as a
    // system-error message, whose id names a slot that was never taken ---
    void NoteLocalError(int code);
    // True (once) when a system error with this code is one such message.
    bool TakeLocalError(int code);

private:
    static constexpr std::size_t kMaxLocalErrors = 1024;

    std::map<int, Request> requests_;
    std::deque<int> releaseQueue_;
    std::set<int> released_;
    std::multiset<int> localErrorsDue_;
};

template <class IsOrder>
std::vector<RequestBook::Expired> RequestBook::TakeExpired(std::int64_t now, std::int64_t timeoutMs, IsOrder isOrder)
{
    std::vector<Expired> expired;
    for (auto it = requests_.begin(); it != requests_.end();) {
        Request& r = it->second;
        if (now - r.sentAt < timeoutMs || r.timedOut) {
            ++it;
            continue;
        }
        if (r.packet && isOrder(*r.packet)) {
            // The broker may accept it yet: its acceptance is booked when it comes.
            r.timedOut = true;
            expired.push_back({r.packet.get(), nullptr});
            ++it;
            continue;
        }
        PacketPtr p = std::move(r.packet);
        it = requests_.erase(it);
        if (p)
            expired.push_back({nullptr, std::move(p)});
    }
    return expired;
}

}  // namespace ove
