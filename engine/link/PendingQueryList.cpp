/*
 * Holds waiting packets in a deque, moving ownership in and out; null packets are ignored and an
 * empty list yields null.
 */
#include "engine/link/PendingQueryList.h"

#include "common/packet/PacketTags.h"

namespace ove {

std::unique_ptr<ov::EnginePacket> PendingQueryList::QueueUiQuery(std::unique_ptr<ov::EnginePacket> packet)
{
    if (!packet)
        return nullptr;
    std::unique_ptr<ov::EnginePacket> replaced;
    if (packet->GetGBN() == ov::kind::kQuery) {
        const auto idx = packet->GetTagInt64(ov::tag::IDX, 0);
        const auto call = packet->GetTagInt64(ov::tag::CALL, 0);
        for (auto it = list_.begin(); it != list_.end(); ++it) {
            if ((*it)->GetTagInt64(ov::tag::IDX, 0) == idx && (*it)->GetTagInt64(ov::tag::CALL, 0) == call) {
                // Moved out first, since erase destroys the element; the loop then breaks because
                // erase invalidates the iterator.
                replaced = std::move(*it);
                list_.erase(it);
                break;
            }
        }
    }
    // The new packet joins the back and does not inherit the replaced one's place: with A, B
    // waiting, a newer A leaves B, A.
    list_.push_back(std::move(packet));
    return replaced;
}

void PendingQueryList::Append(std::unique_ptr<ov::EnginePacket> packet)
{
    if (packet)
        list_.push_back(std::move(packet));
}

void PendingQueryList::PushFront(std::unique_ptr<ov::EnginePacket> packet)
{
    if (packet)
        list_.push_front(std::move(packet));
}

std::unique_ptr<ov::EnginePacket> PendingQueryList::TakeFront()
{
    if (list_.empty())
        return nullptr;
    auto p = std::move(list_.front());
    list_.pop_front();
    return p;
}

}  // namespace ove
