#pragma once
// The training frame's messages: packets from the main view (a 6501 day-list reply, kept by the
// sender) and from its top bar (999 commands), and the top bar's requests for the relay server.
// Both are sent, never posted: the packet lives on the sender's stack for the length of the send.
#include "common/link/WindowMessages.h"
#include "common/packet/Packet.h"
#include "platform/window/TypedMessage.h"

namespace ovui::training {

using FramePacket = ovp::BorrowedMessage<ov::link::UM_PACKET, const ov::Packet>;
using FrameSendServer = ovp::BorrowedMessage<ov::link::UM_SEND_SERVER, const ov::Packet>;

// UM_PACKET's wParam to the frame.
inline constexpr ovp::WPARAM kFrameDayList = 6501;
inline constexpr ovp::WPARAM kFrameCommand = 999;
// The kind of the top bar's command packets, and their CMD.
inline constexpr ov::PacketKind kCommandKind{999};
inline constexpr int kCmdAverages = 1;
inline constexpr int kCmdTool = 2;

}  // namespace ovui::training
