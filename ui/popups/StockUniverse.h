#pragma once
// The list of every listed stock that the stock search and the watch-list editor show: filtered
// by market, searched by initial letter or by the start of a name, walked by the arrow keys.
// Window-less: the window shows its rows, selection and current row and feeds it clicks and keys.
// The two popups differ in a few rules (Rules). GUI thread only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet/Packet.h"
#include "common/packet/PacketTags.h"

namespace ovui {

class StockUniverse {
public:
    using StockPtr = std::shared_ptr<const ov::Packet>;
    struct Rules {
        bool caseSensitive;       // the name search compares case too
        bool multiSelect;         // several rows may be selected at once
        bool unselectBeforeMove;  // keys and the name search unselect the current row first
        bool refillOnSameMarket;  // a click on the chosen market fills the list again
    };
    enum class Move { Down, Up, Home, End };

    explicit StockUniverse(Rules rules) : rules_(rules) {}

    // The move a key (a Qt key code) gives: Down, Up, Home, End; none for another key.
    static std::optional<Move> MoveOfKey(int key);
    // Page Up, Page Down, Home, End, Up, Down: their releases go no further.
    static bool IsNavigationKey(int key);
    // Return or the keypad's Enter.
    static bool IsEnterKey(int key);

    // The name-sorted stock list (stock packets with SHCODE, HNAME, MARKET 1 KOSPI / 2 KOSDAQ).
    // Until it is set the list is empty and every action finds nothing.
    void SetStocks(std::vector<StockPtr> stocks);
    bool Ready() const { return ready_; }
    // The rows of the market filter, in the list's order; nothing current or selected.
    void Fill();
    // A market radio: 0 all, 1 KOSPI, 2 KOSDAQ. True when the list was filled again.
    bool ChooseMarket(int market);
    int Market() const { return market_; }

    // An initial-letter button ("0" for the one captioned "9"): the first row whose name sorts
    // after it (UTF-16 order) becomes current. False when none does.
    bool Letter(std::u16string_view letter);
    // The typed text: the first row whose name starts with it becomes current.
    bool Search(std::u16string_view typed);
    // Down, Up, Home, End: the current row moves, bounded by the list's ends.
    bool Step(Move move);
    // A click on a row (or a key that moved the list's own selection): it becomes current.
    void Select(int row);
    // Makes `row` current, selected and the only one selected.
    void MakeCurrent(int row);

    int RowCount() const { return static_cast<int>(rows_.size()); }
    const ov::Packet& Row(int row) const { return *rows_.at(static_cast<std::size_t>(row)); }
    std::u16string Name(int row) const { return Row(row).GetTag(ov::tag::HNAME); }
    bool IsSelected(int row) const { return selected_.at(static_cast<std::size_t>(row)); }
    int Current() const { return current_; }
    // The current row's stock, null with none.
    StockPtr CurrentStock() const;

private:
    void Unselect();

    Rules rules_;
    bool ready_ = false;
    std::vector<StockPtr> stocks_;
    std::vector<StockPtr> rows_;
    std::vector<bool> selected_;
    int market_ = 0;
    int current_ = -1;
};

}  // namespace ovui
