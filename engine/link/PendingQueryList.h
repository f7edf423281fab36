#pragma once
// The queries waiting for their turn at the broker, one per 500-ms tick, taken from the front. A
// list query (kind 1003) replaces the first waiting query with the same IDX and CALL (missing = 0),
// so repeated refreshes collapse into the latest; other producers append or put a continuation
// page in front. Owns its packets; guarded by the engine mutex, which every caller holds.
#include <cstddef>
#include <deque>
#include <memory>

#include "common/packet/Packet.h"

namespace ove {

class PendingQueryList {
public:
    // Returns the packet the new one replaced (to be retired unanswered), or null.
    std::unique_ptr<ov::EnginePacket> QueueUiQuery(std::unique_ptr<ov::EnginePacket> packet);
    void Append(std::unique_ptr<ov::EnginePacket> packet);
    void PushFront(std::unique_ptr<ov::EnginePacket> packet);
    std::unique_ptr<ov::EnginePacket> TakeFront();
    std::size_t Size() const { return list_.size(); }
    void Clear() { list_.clear(); }

private:
    std::deque<std::unique_ptr<ov::EnginePacket>> list_;
};

}  // namespace ove
