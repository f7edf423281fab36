#pragma once
// The stock picker's rules without its windows: filtering the owner's name-sorted stock list by
// the typed text (a prefix of the name lists the one contiguous run of matches; a whole
// six-character code chooses that stock), moving the drop list's current row by keys, and what a
// choice does in code mode and in name mode.
//
// The picker co-owns the stock packets it lists (shared pointers to immutable packets), so a
// list that the hub replaces, or a recent stock that a tab removes, cannot free a packet that a
// drop-list row or a posted UM_SELECT_STOCK still refers to.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet/Packet.h"

namespace ov::picker {

using StockPtr = std::shared_ptr<const Packet>;
using StockList = std::vector<StockPtr>;

// Latin letters upper-cased (ASCII and full-width), as the picker's edit turns its input.
std::u16string UpperLatin(std::u16string_view text);

struct FilterResult {
    StockList rows;      // the drop list's rows, in list order
    StockPtr codeMatch;  // a six-character text equal to this stock's code: chosen at once
    bool show = false;   // the drop list is shown (a name matched)
};
// Scans the list in order: a whole-code match (six characters) chooses that stock and stops;
// names that begin with the text are listed; the first miss after a match ends the scan (the
// list is sorted by name, so the matches are one run). An empty text lists every stock.
FilterResult FilterStocks(const StockList& stocks, std::u16string_view typed);

// The drop button: the recent stocks, newest (last) first.
StockList RecentRows(const StockList& recent);

// Navigation keys of the drop list.
enum class NavKey { Up, Down, PageUp, PageDown, Home, End };
// The new current row from `current` (-1: none yet) over `count` rows; -1 stays for an empty
// list. Page Up moves down and Page Down moves up, like Down and Up. Up or Page Down on a
// freshly filled list makes the last row current.
int MoveSelection(int current, int count, NavKey key);

// Enter on the open list: the selected row's stock, or the first row's when none is selected.
StockPtr CurrentStock(const StockList& rows, int currentRow, bool anySelected);

// What choosing a stock does.
struct Choice {
    bool post = false;        // UM_SELECT_STOCK goes to the owner (not for a stock without HNAME)
    std::u16string editText;  // the code in code mode, the name in name mode
    long lParam = 0;          // 0 in code mode, the select tag in name mode
    bool hidePicker = false;  // name mode hides the picker
};
Choice Choose(const Packet& stock, bool codeMode, int selectTag);

// The picker's layout for a client area W x H: the edit, and with a search bitmap the two buttons.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};
struct PickerLayout {
    Rect edit;
    Rect search;
    Rect drop;
    bool buttons = false;
};
PickerLayout LayoutPicker(int width, int height, int searchW, int searchH, int dropW, int dropH, bool hasSearchBitmap);

}  // namespace ov::picker
