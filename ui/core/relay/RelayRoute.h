#pragma once
// Where a packet from the relay server goes: the data hub, the main view, the engine link, the
// replay player, or the socket's own handling of the live-broadcast packets 8004 and 8007. A
// packet may go to several (a quote copied to the view and the link, the packet to the hub); one
// that goes nowhere is dropped. Pure; any thread.
#include <string_view>

#include "common/packet/Packet.h"

namespace ovui {

struct RelayRoute {
    bool hub = false;
    bool view = false;
    bool link = false;
    bool player = false;
    bool live = false;     // 8004, handled by the socket
    bool consent = false;  // 8007, handled by the socket
    friend bool operator==(const RelayRoute&, const RelayRoute&) = default;
};

// `linkCodes` is the engine link's code list of the balance rows ("005930|000660|").
RelayRoute RouteRelayPacket(const ov::Packet& packet, bool viewExists, bool playerExists,
                            std::u16string_view linkCodes);

// The relay login: kind 1 with ID (empty), VER 2, OVSEQ and MOBILE 2, in that order.
ov::Packet RelayLoginPacket(int memberSeq);

// A stock made current (3003): SHCODE and MARKET of `stock`, P_SHOCODE the code it follows (empty
// when none), SOC 1 and PXR 1, in that order.
ov::Packet StockSnapshotRequest(const ov::Packet& stock, std::u16string_view previous);

}  // namespace ovui
