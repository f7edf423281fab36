#pragma once
// The window messages of the user-interface program with their payloads, as each receiver takes
// them (numbers from common/link/WindowMessages.h). Packets that a receiver owns travel as
// unique_ptr; windows travel as handles, never as pointers.
#include "common/link/WindowMessages.h"
#include "common/packet/Packet.h"
#include "common/packet/PacketSubCodes.h"
#include "platform/window/Messages.h"
#include "platform/window/TypedMessage.h"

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

// To the main view.
using ViewPacket = ovp::ValueMessage<UM_PACKET>;        // wParam below
inline constexpr ovp::WPARAM kViewRelayLoggedIn = 1;    // lParam 1 on the first relay login
inline constexpr ovp::WPARAM kViewEngineReady = 1001;   // the engine reported its login
inline constexpr ovp::WPARAM kViewShowCategory = 3014;  // lParam: the category to show
using SelectStock = ovp::BorrowedMessage<UM_SELECT_STOCK, const ov::Packet>;
using PlayerClosed = ovp::ValueMessage<UM_PLAYER_CLOSED>;
using RecentStocksChanged = ovp::ValueMessage<UM_RECENT_STOCKS_CHANGED>;
using ListChanged = ovp::ValueMessage<UM_LIST_CHANGED>;
using OpenStrategy = ovp::ValueMessage<UM_OPEN_STRATEGY>;
using OpenCloseTrade = ovp::ValueMessage<UM_OPEN_CLOSE_TRADE>;
using Notify = ovp::OwnedMessage<UM_NOTIFY, ov::Packet>;
using EngineRetry = ovp::ValueMessage<UM_ENGINE_RETRY>;
using OpenTraining = ovp::ValueMessage<UM_OPEN_TRAINING>;
using TrainingClosed = ovp::ValueMessage<UM_TRAINING_CLOSED>;
using OpenQlm = ovp::ValueMessage<UM_OPEN_QLM>;
using QlmClosed = ovp::ValueMessage<UM_QLM_CLOSED>;
using SplitterMoved = ovp::ValueMessage<UM_SPLITTER_MOVED>;

// To the balance pane: its list emptied (wParam the list, ov::lists::kBalance), the quotes of its
// rows refreshed (wParam kBalanceQuotesRefreshed), records changed (UmBalanceRecords, beside the
// pane's slot); and the orderable-quantity answer to the order-entry container, which owns it.
using BalanceListClear = ovp::ValueMessage<UM_BALANCE_LIST_CLEAR>;
using BalanceQuotes = ovp::ValueMessage<UM_PACKET>;
inline constexpr ovp::WPARAM kBalanceQuotesRefreshed = ov::ToInt(ov::kind::kBalanceQuotes);
using OrderQuantity = ovp::OwnedMessage<UM_PACKET, ov::Packet>;

// To the log strip: wParam 1 also sends the line to the relay server.
using Log = ovp::OwnedMessage<UM_LOG, ov::Packet>;

// The view's own: its worker asks the GUI thread to repaint the stock header, and to show a
// notice or a page (posted: the worker goes on while the user reads).
inline constexpr ovp::UINT UM_VIEW_HEADER = ovp::WM_APP + 0x120;
inline constexpr ovp::UINT UM_VIEW_NOTICE = ovp::WM_APP + 0x121;
using ViewHeader = ovp::ValueMessage<UM_VIEW_HEADER>;
using ViewNotice = ovp::OwnedMessage<UM_VIEW_NOTICE, ov::Packet>;
// A web page (4001) the GUI thread shows in a modal HTML dialog (posted).
inline constexpr ovp::UINT UM_VIEW_WEB_PAGE = ovp::WM_APP + 0x122;
using ViewWebPage = ovp::OwnedMessage<UM_VIEW_WEB_PAGE, ov::Packet>;
// A material text (3013) of the current stock, for the material and memo pane on the GUI thread.
inline constexpr ovp::UINT UM_VIEW_MATERIAL = ovp::WM_APP + 0x130;
using ViewMaterial = ovp::OwnedMessage<UM_VIEW_MATERIAL, ov::Packet>;
// To the replay player (3001, 3011, 8102) and the training frame (6501), sent by the view's worker
// with the kind as wParam: the window copies what it keeps.
using WindowPacket = ovp::BorrowedMessage<UM_PACKET, const ov::Packet>;
// The worker made a stock current: the band's check buttons follow it on the GUI thread.
inline constexpr ovp::UINT UM_VIEW_STOCK = ovp::WM_APP + 0x123;
using ViewStock = ovp::ValueMessage<UM_VIEW_STOCK>;
}  // namespace msg

}  // namespace ovui
