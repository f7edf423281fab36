/*
 * Keeps unanswered requests in a map by id, and pairs the release queue with a set of ids that
 * blocks a second queueing.
 */
#include "engine/dispatch/RequestBook.h"

namespace ove {

RequestBook::PacketPtr RequestBook::Add(int id, PacketPtr packet, std::string_view trCode, std::int64_t now)
{
    // The library can give an id again; left in the set, the new request's release would not be
    // queued.
    released_.erase(id);
    Request& slot = requests_[id];
    PacketPtr older = std::move(slot.packet);
    slot.packet = std::move(packet);
    slot.trCode = std::string(trCode);
    slot.sentAt = now;
    slot.lastMessage.clear();
    slot.timedOut = false;
    return older;
}

RequestBook::Request* RequestBook::Find(int id)
{
    auto it = requests_.find(id);
    return it == requests_.end() ? nullptr : &it->second;
}

std::optional<RequestBook::Request> RequestBook::TakeRequest(int id)
{
    auto it = requests_.find(id);
    if (it == requests_.end())
        return std::nullopt;
    Request r = std::move(it->second);
    requests_.erase(it);
    return r;
}

RequestBook::PacketPtr RequestBook::Take(int id)
{
    auto r = TakeRequest(id);
    return r ? std::move(r->packet) : nullptr;
}

void RequestBook::QueueRelease(int id)
{
    if (released_.insert(id).second)
        releaseQueue_.push_back(id);
}

std::optional<int> RequestBook::NextRelease()
{
    if (releaseQueue_.empty())
        return std::nullopt;
    const int id = releaseQueue_.front();
    releaseQueue_.pop_front();
    // The id stays in released_ after leaving the queue, so queueing it again does nothing until
    // Add or ForgetReleased clears it.
    return id;
}

void RequestBook::NoteLocalError(int code)
{
    if (localErrorsDue_.size() < kMaxLocalErrors)
        localErrorsDue_.insert(code);
}

bool RequestBook::TakeLocalError(int code)
{
    auto due = localErrorsDue_.find(code);
    if (due == localErrorsDue_.end())
        return false;
    // Erasing by iterator removes one occurrence, so a code noted twice can be taken twice.
    localErrorsDue_.erase(due);
    return true;
}

}  // namespace ove
