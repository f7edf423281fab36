#pragma once
// The main view's window messages with their payloads, as the view and the windows its areas open
// take them (numbers from common/link/WindowMessages.h): what the view's areas, its worker and the
// program post or send to the view, and the view's worker's packets for the replay player and the
// training frame. Packets that a receiver owns travel as unique_ptr; windows travel as handles.
#include "common/link/WindowMessages.h"
#include "common/packet/Packet.h"
#include "platform/window/Messages.h"
#include "platform/window/TypedMessage.h"

namespace ovui {

namespace msg {
using namespace ov::link;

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
