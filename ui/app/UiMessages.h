#pragma once
// The window messages of the user-interface program with their payloads, as each receiver takes
// them (numbers from common/link/WindowMessages.h); the main view's own, which its areas post and
// send too, are in CChildView/ViewMessages.h. Packets that a receiver owns travel as
// unique_ptr; windows travel as handles, never as pointers.
#include "common/link/WindowMessages.h"
#include "common/packet/Packet.h"
#include "common/packet/PacketSubCodes.h"
#include "platform/window/Messages.h"
#include "platform/window/TypedMessage.h"
#include "ui/app/CChildView/ViewMessages.h"

namespace ovui {

namespace msg {
using namespace ov::link;

// To the main frame.
using FrameLoginRefused = ovp::ValueMessage<UM_PACKET>;              // wParam kLoginRefused: "LOGIN 실패"
using FrameBalanceTabIdle = ovp::ValueMessage<UM_BALANCE_TAB_IDLE>;  // nothing
using PopupOpened = ovp::ValueMessage<UM_POPUP_OPENED>;              // wParam: the popup's handle
using PopupClosed = ovp::ValueMessage<UM_POPUP_CLOSED>;              // wParam: the popup's handle
using SendServer = ovp::OwnedMessage<UM_SEND_SERVER, ov::Packet>;    // sent on the relay socket
using AttachEngine = ovp::ValueMessage<UM_ATTACH_ENGINE>;            // wParam kAttachSoon: in 500 ms
using CloseApp = ovp::ValueMessage<UM_CLOSE_APP>;                    // the program closes
using DropdownState = ovp::ValueMessage<UM_DROPDOWN_STATE>;          // wParam: the open drop list
using EngineAttached = ovp::ValueMessage<UM_ENGINE_ATTACHED>;        // balance refresh timers
using CloseDropdown = ovp::ValueMessage<UM_CLOSE_DROPDOWN>;          // to the open drop list
inline constexpr ovp::WPARAM kLoginRefused = 1;
inline constexpr ovp::WPARAM kAttachSoon = 5;
// A relay broadcast request (8004), handled after the socket's read has returned: its consent box
// runs a nested loop in which the link may drop and the socket be replaced.
inline constexpr ovp::UINT UM_FRAME_LIVE_REQUEST = ovp::WM_APP + 0x124;
using FrameLiveRequest = ovp::OwnedMessage<UM_FRAME_LIVE_REQUEST, ov::Packet>;
// The engine program is missing (posted from the engine's launch): the frame shows the notice.
inline constexpr ovp::UINT UM_FRAME_MISSING_ENGINE = ovp::WM_APP + 0x125;
using FrameMissingEngine = ovp::ValueMessage<UM_FRAME_MISSING_ENGINE>;
// A page was refused (run as root with the web engine's sandbox on): the frame tells why, once.
inline constexpr ovp::UINT UM_FRAME_PAGES_REFUSED = ovp::WM_APP + 0x126;
using FramePagesRefused = ovp::ValueMessage<UM_FRAME_PAGES_REFUSED>;

// To the balance pane: its list emptied (wParam the list, ov::lists::kBalance), the quotes of its
// rows refreshed (wParam kBalanceQuotesRefreshed), records changed (UmBalanceRecords, beside the
// pane's slot); and the orderable-quantity answer to the order-entry container, which owns it.
using BalanceListClear = ovp::ValueMessage<UM_BALANCE_LIST_CLEAR>;
using BalanceQuotes = ovp::ValueMessage<UM_PACKET>;
inline constexpr ovp::WPARAM kBalanceQuotesRefreshed = ov::ToInt(ov::kind::kBalanceQuotes);
using OrderQuantity = ovp::OwnedMessage<UM_PACKET, ov::Packet>;

// To the log strip: wParam 1 also sends the line to the relay server.
using Log = ovp::OwnedMessage<UM_LOG, ov::Packet>;

}  // namespace msg

}  // namespace ovui
