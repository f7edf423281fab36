#pragma once
// Row order of a grid: the header's three-state sort cycle with the state remembered per
// sub-type, and the comparators of each record form.
//
// Every comparator is a three-way compare (<0, 0, >0) and a strict weak order on its rows, so
// the grid can sort with std::stable_sort: equal keys compare 0 (and so keep their current
// order), and the rows that have no key on a column - no quote, no sell volume for the buying
// strength, a rate over a zero purchase total, NaN figures - rank below every row that has one and
// equal among themselves. A sorted list shows them last in both directions (CompareRowsInOrder):
// a descending sort reverses the rows that have a key, not the missing ones.
#include <map>
#include <string_view>
#include <vector>

#include "common/ui/grid/GridRecords.h"

namespace ov::grid {

// The sort mark of the header: one sorted column at a time.
struct HeaderSort {
    int column = -1;  // the sorted column, -1 when none
    bool ascending = true;
};

// A sub-type's remembered state: the sorted column right after the last header click (-1 when
// that click removed the sort) and the state the clicked column had before it (0 none,
// 1 ascending, -1 descending).
struct SortInfo {
    int column = -1;
    int state = 0;
};

// The header state machine of one grid.
class SortCycle {
public:
    // State of column c in the header: 0 none, 1 ascending, -1 descending.
    int StateOf(int c) const;
    // A click on column c: none -> ascending -> descending -> none; remembers the state for the
    // sub-type. Returns the sort to apply (column -1: no column, the comparators' own order).
    HeaderSort Click(int c, int subType);
    // Re-applies the remembered state of the sub-type; false (nothing changed) when none.
    bool Restore(int subType, HeaderSort* applied = nullptr);
    const HeaderSort& Current() const { return current_; }
    // A new column set: no column is marked any more (the remembered states stay).
    void ClearMark() { current_ = HeaderSort{}; }

private:
    HeaderSort Apply(int c, int state);
    HeaderSort current_;
    std::map<int, SortInfo> states_;
};

// The comparator of a grid (kind, sub-type) for the column labelled `label`; `hasColumn` false
// means no sorted column (the comparators' own order). Rows of an unexpected form compare 0.
int CompareStockRows(const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label);
int CompareBalanceRows(const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label);
int CompareOrderRows(const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label);
int CompareStrategyRows(const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label);
int CompareMessageRows(const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label);
int ComparePracticeRows(const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label);

// The dispatch by kind and sub-type.
int CompareRows(int kind, int subType, const GridRecord& a, const GridRecord& b, bool hasColumn,
                std::u16string_view label);

// The order of a sorted list (SortRows): CompareRows, reversed when descending, with the rows
// without a key after all others in both directions.
int CompareRowsInOrder(int kind, int subType, const GridRecord& a, const GridRecord& b, const HeaderSort& sort,
                       std::u16string_view label);

// Sorts the rows (rows without a key, then null rows, last) stably: by the column's label when `sort.column` >= 0, by
// the comparator's own order otherwise; descending negates the comparator.
void SortRows(std::vector<RowPtr>& rows, int kind, int subType, const HeaderSort& sort, std::u16string_view label);

}  // namespace ov::grid
