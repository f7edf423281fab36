#pragma once
// The typed messages that the engine's frame takes, declared once for sender and handler.
#include "common/link/WindowMessages.h"
#include "common/packet/Packet.h"
#include "platform/window/TypedMessage.h"

namespace ov::link {

// wParam 1002: an event for the relay server and the user interface; 1006: an order or rule
// command for the dispatcher. Always posted; the frame owns the packet.
using EnginePacketPost = ovp::OwnedMessage<UM_PACKET, ov::EnginePacket>;
// wParam kLoginSubmit or kAccountSubmit; sent, the login window keeps its packet.
using EngineLoginSubmit = ovp::BorrowedMessage<UM_LOGIN_SUBMIT, const ov::EnginePacket>;
inline constexpr ovp::WPARAM kLoginSubmit = 1;    // user id and passwords
inline constexpr ovp::WPARAM kAccountSubmit = 2;  // account and its password
// Save the configuration and close (another engine starting, a failed relay connect, the user
// interface at its exit). wParam and lParam are not read.
using EngineCloseApp = ovp::ValueMessage<UM_CLOSE_APP>;
// The tray menu's command.
using EngineCommand = ovp::ValueMessage<WM_COMMAND>;

}  // namespace ov::link
