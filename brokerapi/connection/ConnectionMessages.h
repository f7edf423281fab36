#pragma once
// The typed messages a connection's socket thread posts: to the manager window (a socket ended, a
// reply frame arrived) and to the handshake's result window. Declared once for the sender and the
// handler (see platform/window/TypedMessage.h).
#include "brokerapi/base/HnxMessages.h"
#include "brokerapi/frames/WireFrame.h"
#include "platform/window/TypedMessage.h"

namespace vexa {

// A connection's socket ended: wParam the connection id, lParam the generation it ran under.
using HnxSocketClosed = ovp::ValueMessage<WM_HNX_SOCKETCLOSED>;
// A received reply frame, decoded; posted by the socket thread, the manager adopts the bytes. The
// socket thread does not wait for the manager: it goes back to its socket at once, and the round
// trip of a request pays one wake-up of the manager's thread, not also the socket thread's.
using HnxPacket = ovp::OwnedMessage<WM_HNX_PACKET, Bytes>;
using HnxPacketAck = ovp::ValueMessage<WM_HNX_PACKET_ACK>;
// The handshake's outcome, to its result window: wParam 0 or failed, lParam the error code.
using HnxSecureChannel = ovp::ValueMessage<WM_HNX_SECURECHANNEL>;

}  // namespace vexa
