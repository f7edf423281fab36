#pragma once
// The order book's mini chart as the book calls it, whatever window the program's factory made for
// it (ChildKind::BookMiniChart): the day's samples of the book's two totals, then one sample after
// each real-time level update. GUI thread; a window that is not a chart yet takes nothing.
#include <cstdint>

#include "common/packet/Packet.h"

namespace ovui {

class MiniChartSlot {
public:
    virtual ~MiniChartSlot() = default;
    // After a level update: time HHMMSS, the total ask and the total bid quantity.
    virtual void AddSample(int time, std::int64_t ask, std::int64_t bid) = 0;
    // The day's samples of the shown stock (3015).
    virtual void OnPxrPacket(const ov::Packet& packet) = 0;
};

}  // namespace ovui
