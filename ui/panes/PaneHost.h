#pragma once
// What a pane of the main view needs of the program: the data hub as panes see it (PaneData:
// copies and snapshots only) and the relay server it sends to. An empty `send` means there is no
// relay socket yet. GUI thread.
#include <functional>

#include "common/packet/Packet.h"
#include "ui/core/hub/PaneData.h"

namespace ovui {

struct PaneHost {
    PaneData& hub;
    // Sends one packet on the relay socket; the byte count, or -1 when it is not connected.
    std::function<int(const ov::Packet&)> send;

    bool HasSocket() const { return static_cast<bool>(send); }
    int Send(const ov::Packet& p) const { return send ? send(p) : -1; }
};

}  // namespace ovui
