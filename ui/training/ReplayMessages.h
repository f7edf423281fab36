#pragma once
// The messages of the replay player's windows. UM_PACKET carries a packet the sender keeps (the
// main view sends its copy); the relay's replies arrive the same way through the frame.
#include <memory>

#include "common/link/WindowMessages.h"
#include "common/packet/Packet.h"
#include "platform/window/Messages.h"
#include "platform/window/TypedMessage.h"
#include "ui/training/ReplayDay.h"

namespace ovui::training {

inline constexpr ovp::UINT UM_PLAYER_SEEK = 2032;

namespace replaymsg {
// A stock's master packet: that stock for the chosen day.
using SelectStock = ovp::BorrowedMessage<ov::link::UM_SELECT_STOCK, const ov::Packet>;
using Packet = ovp::BorrowedMessage<ov::link::UM_PACKET, const ov::Packet>;
using Seek = ovp::ValueMessage<UM_PLAYER_SEEK>;  // wParam HHMMSS
using PlayerClosed = ovp::ValueMessage<ov::link::UM_PLAYER_CLOSED>;
// Posted by the book's listener: repaint what changed.
using BookChanged = ovp::ValueMessage<ovp::WM_APP + 0x3C0>;
// Posted by the clock: the header quote moved.
using HeaderChanged = ovp::ValueMessage<ovp::WM_APP + 0x3C1>;
// Posted by the parse thread with the request's tag as wParam.
struct ParsedDay {
    std::shared_ptr<const ReplayDay> day;
};
using DayParsed = ovp::OwnedMessage<ovp::WM_APP + 0x3C2, ParsedDay>;
}  // namespace replaymsg

}  // namespace ovui::training
