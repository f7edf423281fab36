#pragma once
// The editable report list: rows of cell texts, each row, cell and column with an optional
// record that gives it its own text and back colours, makes it read-only, gives it an in-place
// editor, locks a column's width or makes a column sortable by a header click with one of eight
// comparison rules. Tab and Shift+Tab walk the editable cells; Delete may remove the selected
// rows.
//
// This is the list's state and rules without a window: the list window (ListCtrlExView) shows
// it and feeds it clicks and keys, and in-place editors are reached through the CellEditor seam.
// One thread (the user-interface thread).
//
// The list owns every row, cell and column record; what a row's userData points to belongs to the
// owner. Colours are 0x00RRGGBB, -1 for "none".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

using ListColor = std::int64_t;
inline constexpr ListColor kNoColor = -1;

// An in-place editor window as the list sees it.
class CellEditor {
public:
    virtual ~CellEditor() = default;
    // Put the editor over cell (row, column) of the list, show it and give it the focus; when
    // `setText` the editor's text becomes `text` (an editor made by an init callback fills
    // itself).
    virtual void Begin(int row, int column, const std::u16string& text, bool setText) = 0;
};

class CListCtrlEx {
public:
    // Called with the head's editor slot (to create or replace the editor), the cell, its text
    // (by reference) and the row's userData.
    using EditorInit =
        std::function<void(CellEditor** editor, int row, int column, std::u16string& text, void* userData)>;
    // Compares two rows' userData (null for a row without record) for the sort column.
    using CompareFn = int (*)(void* a, void* b, int column);

    struct EditHead {
        EditorInit editorInit;
        CellEditor* editor = nullptr;  // not owned
        int readOnly = 0;
        bool HasEditor() const { return editorInit || editor; }
    };
    struct CellInfo {
        EditHead head;
        ListColor backColor = kNoColor;
        ListColor textColor = kNoColor;
        int reserved = 0;
        int column = 0;
    };
    struct ItemData {
        virtual ~ItemData() = default;
        int reserved = 0;
        EditHead head;
        std::vector<std::unique_ptr<CellInfo>> cells;
        ListColor backColor = kNoColor;
        ListColor textColor = kNoColor;
        void* userData = nullptr;
    };
    struct ColumnInfo {
        EditHead head;
        int column = 0;
        int imageColumn = 0;
        int lockedWidth = 0;
        ListColor backColor = kNoColor;
        ListColor textColor = kNoColor;
        int sortFlags = 0;  // bit 0 ascending, bit 1 descending, bit 2 toggle on each click
        int sortType = 0;
        CompareFn compareFn = nullptr;
    };

    CListCtrlEx();
    virtual ~CListCtrlEx();
    CListCtrlEx(const CListCtrlEx&) = delete;
    CListCtrlEx& operator=(const CListCtrlEx&) = delete;

    // --- the rows and columns (what the list view holds) -------------------------------------
    void SetColumnCount(int n);
    int GetColumnCount() const { return columns_; }
    int GetItemCount() const { return static_cast<int>(rows_.size()); }
    // Appends a row with these cell texts; returns its index.
    int InsertRow(std::vector<std::u16string> texts);
    std::u16string GetItemText(int row, int column) const;
    void SetItemText(int row, int column, std::u16string text);
    // Deletes the row (its record is freed with it).
    void DeleteItem(int row);
    void DeleteAllItems();
    // Images of a row, as indices into the window's image lists: the item's image per column (-1
    // none; column 0 is the item's small image, the others the sub-item images of image columns)
    // and the state image (1-based, 0 none). They move with the row when the list sorts.
    void SetItemImage(int row, int column, int image);
    int GetItemImage(int row, int column) const;
    void SetStateImage(int row, int state);
    int GetStateImage(int row) const;
    // The overlay drawn over the item's small image (1..15 of the image list's overlays, 0 none).
    void SetItemOverlay(int row, int overlay);
    int GetItemOverlay(int row) const;
    bool IsSelected(int row) const;
    void SetSelected(int row, bool selected);

    // --- records -----------------------------------------------------------------------------
    void SetRowUserData(int row, void* data);
    void* GetRowUserData(int row) const;
    ItemData* GetRowRecord(int row) const;
    int FreeRowData(int row);
    int FreeAllRowData();
    int FreeAllColumnInfo();
    void LockColumnWidth(int column);
    ColumnInfo* FindColumnInfo(int column) const;
    CellInfo* FindCellInfo(int row, int column) const;
    int AddCellInfo(int row, int column);
    int IsColumnReadOnly(int column) const;
    int IsRowReadOnly(int row) const;
    int IsCellReadOnly(int row, int column) const;
    // The header refuses to resize a locked column (both the ANSI and the wide notification).
    bool RefusesResize(int column) const;

    // --- colours --------------------------------------------------------------------------------
    ListColor defaultBackColor = 0xFFFFFF;
    ListColor defaultTextColor = 0x000000;
    struct CellColors {
        ListColor back = kNoColor;
        ListColor text = kNoColor;
    };
    // The first of cell, row and column record that sets either colour supplies both; a missing
    // one takes the list's default. Without such a record both defaults.
    CellColors ColorsAt(int row, int column) const;

    // --- sorting --------------------------------------------------------------------------------
    // A header click: 1 when the column is sortable and was sorted.
    int SortByColumn(int column);
    int SortColumn() const { return sortColumn_; }
    // Header arrow of a column: 0 none, 1 up, 2 down.
    int HeaderArrow(int column) const;
    CompareFn listCompare = nullptr;
    int compareParam = 0;  // no window of this system sets it
    static int CompareCells(int sortType, std::u16string_view a, std::u16string_view b);

    // --- editing and keys ---------------------------------------------------------------------
    EditHead listHead;
    int deleteEnabled = 0;
    int appendOnTab = 0;
    int BeginEdit(int row, int column);
    EditHead* CurrentEditHead() const { return current_; }
    int EditedRow() const { return editRow_; }
    int EditedColumn() const { return editCol_; }
    int TabRow() const { return tabRow_; }
    int TabColumn() const { return tabCol_; }

    enum class Key { Handled, Default };
    // Tab (forward) or Shift+Tab, as it arrives at the list (an editor's Tab comes back here).
    Key OnTab(bool shift);
    // Delete: removes the selected rows when enabled.
    Key OnDelete();
    void DeleteSelectedRows();
    // Asked for a new row by Tab past the end (append on Tab) or on an empty list; non-zero when
    // one was added.
    virtual int OnAppendRow() { return 0; }

private:
    struct Row {
        std::vector<std::u16string> texts;
        ItemData* record = nullptr;
        bool selected = false;
        std::vector<int> images{};
        int stateImage = 0;
        int overlay = 0;
    };
    int CompareRowsCallback(const Row& a, const Row& b);
    std::vector<Row> rows_;
    int columns_ = 0;
    std::vector<std::unique_ptr<ItemData>> rowRecords_;
    std::vector<std::unique_ptr<ColumnInfo>> columnRecords_;
    EditHead* current_ = nullptr;
    int editRow_ = -1, editCol_ = -1;
    int tabRow_ = -1, tabCol_ = -1;
    int sortColumn_ = -1;
    std::vector<int> arrows_;
};

}  // namespace ov
