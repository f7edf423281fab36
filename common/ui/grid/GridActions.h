#pragma once
// What a click on a grid row does: the messages it posts to the main view (or, for the practice
// list's registration, to the grid's parent), and the context menu of a right click.
//
// The grid only posts, never waits. A posted message carries its data as a GridMessage owned by
// the message (lParam, adopted and deleted by the receiver; freed by the window layer when the
// message cannot be delivered): the stock's master packet and the row's record as co-owned,
// immutable snapshots, so nothing the message points to can be freed or changed by the hub's
// worker before the receiver runs. For strategy rows the grid posts a copy of the master packet
// whose CPRC is the row's price; the hub's own master packet is never written. wParam carries the
// plain number of the message (the sender tag of UM_SELECT_STOCK, the command id of WM_COMMAND),
// 0 otherwise.
//
// A right click first makes the clicked row current, with the same selection messages a left
// click on it would post (no action-cell actions), and only then opens the menu: the commands,
// which act on the main view's current record, therefore act on the row under the cursor.
// Likewise the balance list's "@STG" opens the strategy popup only when the row was selected.
#include <memory>
#include <string>
#include <vector>

#include "common/link/WindowMessages.h"
#include "common/packet/Packet.h"
#include "common/ui/grid/GridRecords.h"
#include "platform/window/Hwnd.h"
#include "platform/window/TypedMessage.h"

namespace ov::grid {

// The numbers are the system's (common/link); the grid's messages carry a GridMessage.
using ov::link::UM_CLOSE_DROPDOWN;
using ov::link::UM_DROPDOWN_STATE;
using ov::link::UM_OPEN_AUTOTRADE;
using ov::link::UM_OPEN_CLOSE_TRADE;
using ov::link::UM_OPEN_STOCK_SEARCH;
using ov::link::UM_OPEN_STRATEGY;
using ov::link::UM_SELECT_BALANCE;
using ov::link::UM_SELECT_STOCK;
using ov::link::UM_SHOW_BALANCE;
using ov::link::WM_COMMAND;
// To the practice view (the grid's parent): open the registration popup of the record.
inline constexpr ovp::UINT UM_EDIT_QLM_STOCK = 2158;

// Menu 368 command ids.
inline constexpr int ID_AUTO_TRADE = 32819;
inline constexpr int ID_CLOSE_TRADE = 32821;
inline constexpr int ID_REMOVE_FAVORITE = 32816;
inline constexpr int ID_REMOVE_ALARM = 32817;
inline constexpr int ID_ADD_FAVORITE = 32823;
inline constexpr int ID_REMOVE_CLOSE_PRICE = 32827;
inline constexpr int ID_ADD_CLOSE_PRICE = 32829;
inline constexpr int ID_STRATEGY_REGISTER = 32833;
inline constexpr int ID_STRATEGY_DELETE = 32834;
inline constexpr int ID_AUTO_REGISTER = 32839;
inline constexpr int ID_AUTO_DELETE = 32840;
inline constexpr int ID_CLOSE_REGISTER = 32841;
inline constexpr int ID_CLOSE_DELETE = 32842;

// The data of a grid message (lParam), owned by the message.
struct GridMessage {
    std::shared_ptr<const Packet> master;  // the stock's master packet (or its changed copy)
    RowPtr record{};                       // the clicked row's record
    int tag = 0;                           // the sender tag of UM_SELECT_STOCK
};

// How the receivers declare them (platform/window/TypedMessage.h).
using UmSelectStock = ovp::OwnedMessage<UM_SELECT_STOCK, GridMessage>;
using UmSelectBalance = ovp::OwnedMessage<UM_SELECT_BALANCE, GridMessage>;
using UmShowBalance = ovp::OwnedMessage<UM_SHOW_BALANCE, GridMessage>;
using UmOpenAutoTrade = ovp::OwnedMessage<UM_OPEN_AUTOTRADE, GridMessage>;
using UmEditQlmStock = ovp::OwnedMessage<UM_EDIT_QLM_STOCK, GridMessage>;
using UmOpenStrategy = ovp::ValueMessage<UM_OPEN_STRATEGY>;
using UmOpenCloseTrade = ovp::ValueMessage<UM_OPEN_CLOSE_TRADE>;
using GridCommand = ovp::ValueMessage<WM_COMMAND>;

enum class Target { MainView, Parent };

// One message a click posts, in order.
struct GridPost {
    Target target = Target::MainView;
    ovp::UINT msg = 0;
    ovp::WPARAM wParam = 0;
    bool withData = false;  // lParam is a GridMessage with master, record and tag below
    std::shared_ptr<const Packet> master;
    RowPtr record;
    int tag = 0;
};

// The posts of a left click on row `record` (null: a row without record) under the column
// labelled `label`. A click below the rows is no call at all.
std::vector<GridPost> ClickPosts(int kind, int subType, std::u16string_view label, const RowPtr& record,
                                 const GridHub& hub);

// Menu 368: seven pop-ups.
struct MenuItem {
    int id = 0;  // 0: a separator
    std::u16string text;
    bool disabled = false;
};
struct Popup {
    std::u16string name;
    std::vector<MenuItem> items;
};
const std::vector<Popup>& Menu368();

// What a right click does: the posts that make its row current, the pop-up to show (index into
// Menu368, -1 for none) with its items' enabled states, and whether it set the hub's context
// stock (for the stock lists: the code and the quote's price, 0 without quote).
struct RightClick {
    std::vector<GridPost> selectPosts;
    int popup = -1;
    std::vector<MenuItem> items;
    bool contextSet = false;
    std::u16string contextCode;
    int contextPrice = 0;
};
// Sets the hub's context stock (stock lists) as a side effect, as the grid does.
RightClick RightClickMenu(int kind, int subType, const RowPtr& record, GridHub& hub);

// Posts the messages to their windows; false when any could not be posted.
bool Deliver(const std::vector<GridPost>& posts, ovp::Hwnd mainView, ovp::Hwnd parent);

}  // namespace ov::grid
