/*
 * Holds the rows of a report list by value and their optional records in separate owning vectors,
 * so a sort moves rows while each keeps a plain pointer to its record. SortByColumn settles column
 * and direction, then the merge sort asks CompareRowsCallback, which turns to a compare function
 * or to CompareCells. OnTab steps a tab position and offers cells to BeginEdit until one opens.
 * BeginEdit picks the edit head from list, column, row or cell and keeps it in current_; because
 * that may point into a record, freeing records also resets it.
 */
#include "common/ui/listctrl/CListCtrlEx.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "common/numbers/DecimalParse.h"
#include "platform/text/TextCompare.h"

namespace ov {

namespace {

// Narrows any result to -1, 0 or 1, because callers multiply it by a sort direction and a long
// long might not fit an int.
int Sign(long long v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int TextCompare(std::u16string_view a, std::u16string_view b, bool noCase)
{
    return Sign(noCase ? ovp::CompareNoCase(a, b) : a.compare(b));
}

// Prepares grouped numbers for the integer parser: "1,234,567" becomes "1234567".
std::u16string WithoutCommas(std::u16string_view s)
{
    std::u16string out;
    for (char16_t c : s)
        if (c != u',')
            out.push_back(c);
    return out;
}

// Integer or text: numbers compare as numbers only when both render back to their own texts.
int IntOrText(std::u16string_view a, std::u16string_view b, bool noCase)
{
    const int x = ParseDecimalInt32(a);
    const int y = ParseDecimalInt32(b);
    char bx[16], by[16];
    const int lx = std::snprintf(bx, sizeof bx, "%d", x);
    const int ly = std::snprintf(by, sizeof by, "%d", y);
    // Equal rendered and original lengths stand for a plain number. "12" and "9" pass and compare
    // as numbers, so 12 comes after 9; "012" renders as "12", two characters against three, and
    // the pair falls back to text, where "012" comes before "9". Zero and equal values go to text
    // as well.
    if (x == 0 || y == 0 || x == y || static_cast<std::size_t>(lx) != a.size() ||
        static_cast<std::size_t>(ly) != b.size())
        return TextCompare(a, b, noCase);
    return x < y ? -1 : 1;
}

// The date and time forms the lists show. Nothing when the text is none of them.
std::optional<QDateTime> ParseDateTime(std::u16string_view text)
{
    const QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    static const char* const forms[] = {"yyyy-MM-dd HH:mm:ss.zzz",
                                        "yyyy-MM-dd HH:mm:ss",
                                        "yyyy-MM-dd HH:mm",
                                        "yyyy-MM-dd",
                                        "yyyy/MM/dd HH:mm:ss.zzz",
                                        "yyyy/MM/dd HH:mm:ss",
                                        "yyyy/MM/dd HH:mm",
                                        "yyyy/MM/dd",
                                        "yyyy.MM.dd HH:mm:ss.zzz",
                                        "yyyy.MM.dd HH:mm:ss",
                                        "yyyy.MM.dd HH:mm",
                                        "yyyy.MM.dd",
                                        "yyyyMMdd",
                                        "HH:mm:ss.zzz",
                                        "HH:mm:ss",
                                        "HH:mm"};
    // The whole text has to match a form, so "2024-05-01 10:20" fails the two forms with seconds
    // and is taken by the third.
    for (const char* f : forms) {
        const QString form = QString::fromLatin1(f);
        if (form.startsWith(QLatin1String("HH"))) {
            // A bare time is pinned to one fixed day, so 09:30 and 14:00 compare by the clock
            // alone.
            const QTime t = QTime::fromString(s, form);
            if (t.isValid())
                return QDateTime(QDate(2000, 1, 1), t);
            continue;
        }
        const QDateTime d = QDateTime::fromString(s, form);
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

// A merge sort that stays within its ranges whatever the comparison answers (the list's rules
// are not all orders: a date that does not parse compares after everything, both ways round).
template <class T, class Less>
void SafeStableSort(std::vector<T>& v, Less less)
{
    // T needs a default constructor and a move, as the buffer is filled with empty elements and
    // then written by moves.
    std::vector<T> tmp(v.size());
    // Merges neighbouring runs of doubling width: five rows take passes of width 1, 2 and 4. Both
    // bounds are capped at the size, so a last run without a partner is just carried over.
    for (std::size_t width = 1; width < v.size(); width *= 2) {
        for (std::size_t lo = 0; lo < v.size(); lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, v.size());
            const std::size_t hi = std::min(lo + 2 * width, v.size());
            std::size_t i = lo, j = mid, k = lo;
            // The right element goes first only when it is strictly less; on a tie the left one
            // does, which keeps equal rows in their earlier order.
            while (i < mid && j < hi)
                tmp[k++] = less(v[j], v[i]) ? std::move(v[j++]) : std::move(v[i++]);
            while (i < mid)
                tmp[k++] = std::move(v[i++]);
            while (j < hi)
                tmp[k++] = std::move(v[j++]);
        }
        // The pass has moved every element into tmp, so the swap makes the merged result the input
        // of the next pass.
        v.swap(tmp);
    }
}

}  // namespace

int CListCtrlEx::CompareCells(int sortType, std::u16string_view a, std::u16string_view b)
{
    switch (sortType) {
    case 0:
        // Every pair is equal, so the stable sort leaves the rows as they stand.
        return 0;
    case 1: {
        // Compared, not subtracted: far-apart values must not wrap around.
        const int x = ParseDecimalInt32(WithoutCommas(a));
        const int y = ParseDecimalInt32(WithoutCommas(b));
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2: {
        const double x = ParseDecimalDouble(a);
        const double y = ParseDecimalDouble(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 4:
        return IntOrText(a, b, false);
    case 5:
        return TextCompare(a, b, true);
    case 6:
        return IntOrText(a, b, true);
    case 7: {
        const bool nullA = a.empty();
        const bool nullB = b.empty();
        if (nullA && nullB)
            return 0;
        // An empty text is treated like one that does not parse, but two empty texts have already
        // been answered as equal.
        const auto x = nullA ? std::nullopt : ParseDateTime(a);
        const auto y = nullB ? std::nullopt : ParseDateTime(b);
        if (!x || !y)
            return 1;
        const qint64 ms = x->msecsTo(*y);
        // Times less than half a second apart count as equal: 10:00:00.000 against 10:00:00.400
        // gives 0, against 10:00:00.500 it gives -1.
        if (ms > -500 && ms < 500)
            return 0;
        return *x < *y ? -1 : 1;
    }
    // Type 3 and unlisted types end here, as case-sensitive text.
    default:
        return TextCompare(a, b, false);
    }
}

CListCtrlEx::CListCtrlEx() = default;
CListCtrlEx::~CListCtrlEx()
{
    FreeAllRowData();
    FreeAllColumnInfo();
}

void CListCtrlEx::SetColumnCount(int n)
{
    // A negative count becomes 0. Below, every row is brought to the same number of texts, which
    // lets the other methods index texts by any column under columns_; shrinking drops the texts
    // beyond the new count.
    columns_ = std::max(0, n);
    // Clears the arrows of all columns, while the rows keep their sorted order.
    arrows_.assign(columns_, 0);
    for (Row& r : rows_)
        r.texts.resize(columns_);
}

int CListCtrlEx::InsertRow(std::vector<std::u16string> texts)
{
    // Missing cells become empty and surplus ones are dropped, so the row fits columns_ from the
    // start.
    texts.resize(columns_);
    rows_.push_back(Row{std::move(texts), nullptr, false});
    return static_cast<int>(rows_.size()) - 1;
}

void CListCtrlEx::SetItemImage(int row, int column, int image)
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= columns_)
        return;
    auto& images = rows_[row].images;
    // Image slots are made on first use and filled with -1; rows without images carry an empty
    // vector, which GetItemImage also reads as -1.
    if (static_cast<int>(images.size()) <= column)
        images.resize(columns_, -1);
    images[column] = image;
}

int CListCtrlEx::GetItemImage(int row, int column) const
{
    if (row < 0 || row >= GetItemCount() || column < 0)
        return -1;
    const auto& images = rows_[row].images;
    return column < static_cast<int>(images.size()) ? images[column] : -1;
}

void CListCtrlEx::SetStateImage(int row, int state)
{
    if (row >= 0 && row < GetItemCount())
        rows_[row].stateImage = state;
}

int CListCtrlEx::GetStateImage(int row) const
{
    return row >= 0 && row < GetItemCount() ? rows_[row].stateImage : 0;
}

void CListCtrlEx::SetItemOverlay(int row, int overlay)
{
    if (row >= 0 && row < GetItemCount())
        rows_[row].overlay = overlay;
}

int CListCtrlEx::GetItemOverlay(int row) const
{
    return row >= 0 && row < GetItemCount() ? rows_[row].overlay : 0;
}

std::u16string CListCtrlEx::GetItemText(int row, int column) const
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= columns_)
        return {};
    return rows_[row].texts[column];
}

void CListCtrlEx::SetItemText(int row, int column, std::u16string text)
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= columns_)
        return;
    rows_[row].texts[column] = std::move(text);
}

void CListCtrlEx::DeleteItem(int row)
{
    if (row < 0 || row >= GetItemCount())
        return;
    // Must come before the erase: the record is found through the row, and once the row is gone
    // its index means the next one.
    FreeRowData(row);
    rows_.erase(rows_.begin() + row);
}

void CListCtrlEx::DeleteAllItems()
{
    FreeAllRowData();
    rows_.clear();
}

bool CListCtrlEx::IsSelected(int row) const
{
    return row >= 0 && row < GetItemCount() && rows_[row].selected;
}

void CListCtrlEx::SetSelected(int row, bool selected)
{
    if (row >= 0 && row < GetItemCount())
        rows_[row].selected = selected;
}

void CListCtrlEx::SetRowUserData(int row, void* data)
{
    if (row < 0 || row >= GetItemCount())
        return;
    // The record is created on the first call even when data is null; AddCellInfo relies on this
    // to get an empty record.
    if (!rows_[row].record) {
        rowRecords_.push_back(std::make_unique<ItemData>());
        rows_[row].record = rowRecords_.back().get();
    }
    rows_[row].record->userData = data;
}

void* CListCtrlEx::GetRowUserData(int row) const
{
    ItemData* d = GetRowRecord(row);
    return d ? d->userData : nullptr;
}

CListCtrlEx::ItemData* CListCtrlEx::GetRowRecord(int row) const
{
    return row >= 0 && row < GetItemCount() ? rows_[row].record : nullptr;
}

int CListCtrlEx::FreeRowData(int row)
{
    if (row < 0 || row >= GetItemCount())
        return 0;
    ItemData* d = rows_[row].record;
    rows_[row].record = nullptr;
    if (d) {
        // The current edit head may sit in this record or in one of its cells. It is reset before
        // the record is destroyed, or CurrentEditHead would return a dangling pointer.
        if (current_ && (current_ == &d->head ||
                         std::any_of(d->cells.begin(), d->cells.end(), [&](auto& c) { return current_ == &c->head; })))
            current_ = nullptr;
        std::erase_if(rowRecords_, [&](const std::unique_ptr<ItemData>& p) { return p.get() == d; });
    }
    // A valid row gives 1 even if it had no record to free.
    return 1;
}

int CListCtrlEx::FreeAllRowData()
{
    for (Row& r : rows_)
        r.record = nullptr;
    // A head that is neither the list's nor a column's can only lie in a row record or cell, all
    // of which go away here. List and column heads survive and stay current.
    if (current_ != &listHead &&
        !std::any_of(columnRecords_.begin(), columnRecords_.end(), [&](auto& c) { return current_ == &c->head; }))
        current_ = nullptr;
    rowRecords_.clear();
    return 1;
}

int CListCtrlEx::FreeAllColumnInfo()
{
    // Has to run before the clear, since it compares against heads inside the column records.
    if (std::any_of(columnRecords_.begin(), columnRecords_.end(), [&](auto& c) { return current_ == &c->head; }))
        current_ = nullptr;
    columnRecords_.clear();
    return 1;
}

void CListCtrlEx::LockColumnWidth(int column)
{
    // The column number is not checked against columns_, so a width can be locked before the
    // column is added.
    ColumnInfo* c = FindColumnInfo(column);
    if (!c) {
        columnRecords_.push_back(std::make_unique<ColumnInfo>());
        c = columnRecords_.back().get();
        c->column = column;
    }
    c->lockedWidth = 1;
}

CListCtrlEx::ColumnInfo* CListCtrlEx::FindColumnInfo(int column) const
{
    for (const auto& c : columnRecords_)
        if (c->column == column)
            return c.get();
    return nullptr;
}

CListCtrlEx::CellInfo* CListCtrlEx::FindCellInfo(int row, int column) const
{
    ItemData* d = GetRowRecord(row);
    if (!d)
        return nullptr;
    for (const auto& c : d->cells)
        if (c->column == column)
            return c.get();
    return nullptr;
}

int CListCtrlEx::AddCellInfo(int row, int column)
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= columns_)
        return 0;
    CellInfo* c = FindCellInfo(row, column);
    if (!c) {
        // Only a row without a record gets here, because passing null to SetRowUserData would wipe
        // the userData of an existing one.
        if (!rows_[row].record)
            SetRowUserData(row, nullptr);
        rows_[row].record->cells.push_back(std::make_unique<CellInfo>());
        c = rows_[row].record->cells.back().get();
        c->column = column;
    }
    // Reached for new and existing cells alike; an existing cell keeps its colours and its editor.
    c->reserved = 0;
    return 1;
}

int CListCtrlEx::IsColumnReadOnly(int column) const
{
    if (column < 0 || column >= columns_)
        return 0;
    const ColumnInfo* c = FindColumnInfo(column);
    return c ? c->head.readOnly : 0;
}

int CListCtrlEx::IsRowReadOnly(int row) const
{
    const ItemData* d = GetRowRecord(row);
    return d ? d->head.readOnly : 0;
}

int CListCtrlEx::IsCellReadOnly(int row, int column) const
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= columns_)
        return 0;
    // A cell's own record decides alone: a writable cell in a read-only row answers 0 here.
    // BeginEdit still refuses it, as it asks about the row and the column separately.
    if (const CellInfo* c = FindCellInfo(row, column))
        return c->head.readOnly;
    return IsRowReadOnly(row) || IsColumnReadOnly(column) ? 1 : 0;
}

bool CListCtrlEx::RefusesResize(int column) const
{
    const ColumnInfo* c = column >= 0 ? FindColumnInfo(column) : nullptr;
    return c && c->lockedWidth == 1;
}

CListCtrlEx::CellColors CListCtrlEx::ColorsAt(int row, int column) const
{
    auto sets = [](ListColor b, ListColor t) { return b != kNoColor || t != kNoColor; };
    ListColor back = kNoColor, text = kNoColor;
    bool found = false;
    // Colours are not mixed between levels. If the cell sets only text 0xFF0000 and the row sets
    // back 0xFFFF00, the row is ignored and the back colour is the list's default.
    if (const CellInfo* c = FindCellInfo(row, column); c && sets(c->backColor, c->textColor)) {
        back = c->backColor, text = c->textColor, found = true;
    } else if (const ItemData* d = GetRowRecord(row); d && sets(d->backColor, d->textColor)) {
        back = d->backColor, text = d->textColor, found = true;
    } else if (const ColumnInfo* k = FindColumnInfo(column); k && sets(k->backColor, k->textColor)) {
        back = k->backColor, text = k->textColor, found = true;
    }
    (void)found;
    return CellColors{back == kNoColor ? defaultBackColor : back, text == kNoColor ? defaultTextColor : text};
}

int CListCtrlEx::HeaderArrow(int column) const
{
    return column >= 0 && column < static_cast<int>(arrows_.size()) ? arrows_[column] : 0;
}

// Reads sortColumn_ as an index into the texts, so it may run only after SortByColumn has set it.
// It is not const because it can adopt a column's compare function.
int CListCtrlEx::CompareRowsCallback(const Row& a, const Row& b)
{
    int d = 0;
    const ColumnInfo* c = sortColumn_ >= 0 ? FindColumnInfo(sortColumn_) : nullptr;
    if (c && (c->sortFlags & 7) != 0) {
        // The direction multiplies the result. With descending flags, 3 against 5 compares as -1,
        // times -1 gives 1, and 5 goes first.
        d = (c->sortFlags & 1) ? 1 : -1;
        // The first column compare function becomes the list's, and stays so.
        if (!listCompare && c->compareFn)
            listCompare = c->compareFn;
    }
    if (listCompare) {
        const int r = listCompare(a.record ? a.record->userData : nullptr, b.record ? b.record->userData : nullptr,
                                  compareParam ? compareParam : sortColumn_);
        if (!compareParam)
            return r * d;
    }
    if (d == 0)
        return 0;
    return CompareCells(c ? c->sortType : 0, a.texts[sortColumn_], b.texts[sortColumn_]) * d;
}

int CListCtrlEx::SortByColumn(int column)
{
    ColumnInfo* c = column >= 0 && column < columns_ ? FindColumnInfo(column) : nullptr;
    if (!c || (c->sortFlags & 7) == 0)
        return 0;
    // Toggling flips the two direction bits. With flags 4 no direction is set yet, so descending
    // is added first (6) and the flip makes it ascending (5); the next click gives 6, descending.
    // Columns without bit 2 sort the same way on each click.
    if (c->sortFlags & 4) {
        if ((c->sortFlags & 3) == 0)
            c->sortFlags |= 2;
        c->sortFlags ^= 3;
    }
    // The bound check matters because the column count may have shrunk since the last sort.
    if (sortColumn_ >= 0 && sortColumn_ < static_cast<int>(arrows_.size()))
        arrows_[sortColumn_] = 0;
    // Set before sorting, as the comparison looks up its column through this member.
    sortColumn_ = column;
    SafeStableSort(rows_, [&](const Row& a, const Row& b) { return CompareRowsCallback(a, b) < 0; });
    arrows_[column] = (c->sortFlags & 1) ? 1 : 2;
    return 1;
}

int CListCtrlEx::BeginEdit(int row, int column)
{
    // Every failed attempt clears the current edit head.
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= columns_ || IsColumnReadOnly(column) ||
        IsRowReadOnly(row) || IsCellReadOnly(row, column)) {
        current_ = nullptr;
        return 0;
    }
    // Starts with the list's head and lets column, row and cell replace it in that order, so the
    // most specific head with an editor wins. A record without an editor leaves the earlier choice
    // standing.
    EditHead* head = &listHead;
    int readOnly = 0;
    if (ColumnInfo* c = FindColumnInfo(column)) {
        readOnly |= c->head.readOnly;
        if (!c->head.readOnly && c->head.HasEditor())
            head = &c->head;
    }
    if (ItemData* d = GetRowRecord(row)) {
        readOnly |= d->head.readOnly;
        if (!d->head.readOnly && d->head.HasEditor())
            head = &d->head;
    }
    if (CellInfo* cell = FindCellInfo(row, column)) {
        if (readOnly || cell->head.readOnly) {
            current_ = nullptr;
            return 0;
        }
        if (cell->head.HasEditor())
            head = &cell->head;
    } else if (readOnly) {
        current_ = nullptr;
        return 0;
    }
    // Only the chosen head's flag counts here: a read-only listHead does not block a column that
    // brings its own editor.
    if (!head->HasEditor() || head->readOnly) {
        current_ = nullptr;
        return 0;
    }
    // The head and the position are stored before the callback runs, so it can already query them.
    // Moving the tab position too makes the next Tab continue from a cell opened by a double
    // click.
    current_ = head;
    editRow_ = tabRow_ = row;
    editCol_ = tabCol_ = column;
    // A copy, so what the callback does to the text does not reach the stored cell.
    std::u16string text = rows_[row].texts[column];
    if (head->editorInit) {
        // The callback may fill the editor slot but must not free the record that holds this head,
        // which is used again right after.
        head->editorInit(&head->editor, row, column, text, rows_[row].record ? rows_[row].record->userData : nullptr);
        // A callback that leaves the slot null declines the edit.
        if (!head->editor) {
            current_ = nullptr;
            return 0;
        }
    }
    for (Row& r : rows_)
        r.selected = false;
    head->editor->Begin(row, column, text, !head->editorInit);
    return 1;
}

CListCtrlEx::Key CListCtrlEx::OnTab(bool shift)
{
    const bool forward = !shift;
    // An empty list asks for a row whatever appendOnTab says; Shift+Tab never does.
    if (forward && rows_.empty()) {
        if (OnAppendRow() == 0)
            return Key::Default;
        tabCol_ = 0;
    }
    if (rows_.empty() || columns_ == 0)
        return Key::Default;
    const int step = forward ? 1 : -1;
    auto inside = [&] { return tabRow_ >= 0 && tabRow_ < GetItemCount() && tabCol_ >= 0 && tabCol_ < columns_; };
    auto move = [&] {
        // A position outside the list enters at the first cell going forward and at the last going
        // back. This is also how Tab starts over after it has run off an end.
        if (!inside()) {
            if (forward) {
                tabRow_ = 0;
                tabCol_ = 0;
            } else {
                tabRow_ = GetItemCount() - 1;
                tabCol_ = columns_ - 1;
            }
            return;
        }
        tabCol_ += step;
        // With three columns, forward from (0, 2) leads to (1, 0), and back from (1, 0) to (0, 2).
        // The row may now be out of range; the loop below deals with that.
        if (tabCol_ < 0 || tabCol_ >= columns_) {
            tabRow_ += step;
            tabCol_ = forward ? 0 : columns_ - 1;
        }
    };
    // Every cell is tried at most once per key, plus the rows an append may add.
    for (int guard = 0; guard < (GetItemCount() + 2) * (columns_ + 1) + 2; ++guard) {
        move();
        // The position is one past the last row, which is the index an appended row gets. If the
        // owner adds none, the key still counts as handled and the focus stays in the list.
        if (appendOnTab && forward && tabRow_ >= GetItemCount()) {
            if (OnAppendRow() == 0)
                return Key::Handled;
            tabCol_ = 0;
        }
        // Past either end the key is passed on, and the position stays outside for the next Tab to
        // re-enter.
        if (tabRow_ < 0 || tabRow_ >= GetItemCount())
            return Key::Default;
        // A refused cell leaves the tab position as it is, so the loop goes on from there.
        if (BeginEdit(tabRow_, tabCol_))
            return Key::Handled;
    }
    return Key::Default;
}

void CListCtrlEx::DeleteSelectedRows()
{
    // Runs from the end, since deleting a row shifts only those after it: with rows 1 and 3
    // selected, removing 3 leaves 1 in place.
    for (int r = GetItemCount() - 1; r >= 0; --r)
        if (rows_[r].selected)
            DeleteItem(r);
}

CListCtrlEx::Key CListCtrlEx::OnDelete()
{
    if (!deleteEnabled)
        return Key::Default;
    // Once enabled, the key counts as handled even with no row selected.
    DeleteSelectedRows();
    return Key::Handled;
}

}  // namespace ov
