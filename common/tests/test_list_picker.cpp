// The editable list's rules (comparison types, header-click sorting with its arrows, colours by
// record, in-place editing with read-only records, Tab and Shift+Tab, Delete) and the stock
// picker's (prefix run, whole-code choice, case, keys, choices in code and name mode, the recent
// list, layout).
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ui/listctrl/CListCtrlEx.h"
#include "common/ui/picker/StockPickerModel.h"

using namespace ov;

namespace {

int SignOf(int v)
{
    return (v > 0) - (v < 0);
}

struct FakeEditor : CellEditor {
    std::vector<std::tuple<int, int, std::u16string, bool>> begun;
    void Begin(int row, int column, const std::u16string& text, bool setText) override
    {
        begun.emplace_back(row, column, text, setText);
    }
};

// A 3 x 3 list whose every cell is editable through the list-wide editor.
struct EditableList : CListCtrlEx {
    FakeEditor editor;
    int appendAnswer = 0;
    int appends = 0;
    EditableList(int rows = 3, int columns = 3)
    {
        SetColumnCount(columns);
        for (int r = 0; r < rows; ++r)
            InsertRow({u"a" + std::u16string(1, char16_t(u'0' + r)), u"b", u"c"});
        listHead.editor = &editor;
    }
    int OnAppendRow() override
    {
        ++appends;
        if (appendAnswer)
            InsertRow({u"new"});
        return appendAnswer;
    }
    std::pair<int, int> Tab(bool shift, Key* key = nullptr)
    {
        const Key k = OnTab(shift);
        if (key)
            *key = k;
        return {TabRow(), TabColumn()};
    }
};

}  // namespace

TEST(ListCtrlEx, CompareCellsTable)
{
    struct Case {
        int type;
        const char16_t* a;
        const char16_t* b;
        int expected;
    } cases[] = {
        {0, u"1", u"2", 0},
        {1, u"1,200", u"900", 1},
        {1, u"-2,000,000,000", u"2,000,000,000", -1},  // compared, never subtracted
        {1, u"5", u"5", 0},
        {2, u"2.5", u"2.0", 1},
        {2, u"2.0", u"2.5", -1},
        {2, u"-1.5", u"-1.50", 0},
        {3, u"abc", u"abd", -1},
        {3, u"B", u"a", -1},  // case-sensitive: 'B' before 'a'
        {9, u"가", u"나", -1},
        {4, u"007", u"7", -1},  // the rendering of 7 is shorter than "007": text
        {4, u"12", u"9", 1},    // numbers
        {4, u"0", u"5", -1},    // a zero compares as text
        {4, u"-2000000000", u"2000000000", -1},
        {5, u"B", u"a", 1},  // case ignored
        {5, u"abc", u"ABC", 0},
        {6, u"x12", u"X9", -1},
        {6, u"12", u"9", 1},
        {7, u"2024-01-05 10:00:00.000", u"2024-01-05 10:00:00.400", 0},  // within half a second
        {7, u"2024-01-05 10:00:00", u"2024-01-05 10:00:01", -1},
        {7, u"2024/01/06", u"2024.01.05", 1},
        {7, u"10:00:00", u"09:59:00", 1},
        {7, u"어제", u"2024-01-05", 1},  // an unparsable text gives 1 on either side
        {7, u"2024-01-05", u"어제", 1},
        {7, u"", u"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SignOf(CListCtrlEx::CompareCells(c.type, c.a, c.b)), c.expected) << "case " << (&c - cases);
}

TEST(ListCtrlEx, HeaderClickSortingAndArrows)
{
    CListCtrlEx list;
    list.SetColumnCount(3);
    for (const char16_t* t : {u"30", u"4", u"100"})
        list.InsertRow({t, t, t});
    // No record or no sort flags: nothing.
    EXPECT_EQ(list.SortByColumn(0), 0);
    list.LockColumnWidth(0);
    EXPECT_EQ(list.SortByColumn(0), 0);

    list.LockColumnWidth(1);
    list.FindColumnInfo(1)->sortFlags = 4;  // toggle
    list.FindColumnInfo(1)->sortType = 1;
    auto column = [&](int c) {
        std::vector<std::u16string> v;
        for (int r = 0; r < list.GetItemCount(); ++r)
            v.push_back(list.GetItemText(r, c));
        return v;
    };
    ASSERT_EQ(list.SortByColumn(1), 1);
    EXPECT_EQ(column(1), (std::vector<std::u16string>{u"4", u"30", u"100"}));
    EXPECT_EQ(list.HeaderArrow(1), 1);
    ASSERT_EQ(list.SortByColumn(1), 1);
    EXPECT_EQ(column(1), (std::vector<std::u16string>{u"100", u"30", u"4"}));
    EXPECT_EQ(list.HeaderArrow(1), 2);
    ASSERT_EQ(list.SortByColumn(1), 1);
    EXPECT_EQ(list.HeaderArrow(1), 1);

    // Text order on column 2; the arrow moves there.
    list.LockColumnWidth(2);
    list.FindColumnInfo(2)->sortFlags = 2;
    list.FindColumnInfo(2)->sortType = 3;
    ASSERT_EQ(list.SortByColumn(2), 1);
    EXPECT_EQ(column(2), (std::vector<std::u16string>{u"4", u"30", u"100"}));  // descending text
    EXPECT_EQ(list.HeaderArrow(1), 0);
    EXPECT_EQ(list.HeaderArrow(2), 2);

    // A locked column refuses a resize; the others do not.
    EXPECT_TRUE(list.RefusesResize(0));
    EXPECT_FALSE(list.RefusesResize(-1));
    list.FindColumnInfo(2)->lockedWidth = 0;
    EXPECT_FALSE(list.RefusesResize(2));

    // A column's compare function becomes the list's and stays so.
    list.FindColumnInfo(1)->compareFn = [](void* a, void* b, int) {
        return SignOf(int(reinterpret_cast<std::intptr_t>(a) - reinterpret_cast<std::intptr_t>(b)));
    };
    for (int r = 0; r < 3; ++r)
        list.SetRowUserData(r, reinterpret_cast<void*>(std::intptr_t(10 - r)));
    list.SortByColumn(1);
    EXPECT_NE(list.listCompare, nullptr);
}

TEST(ListCtrlEx, ColoursByRecord)
{
    CListCtrlEx list;
    list.SetColumnCount(2);
    list.InsertRow({u"a", u"b"});
    list.defaultBackColor = 0xFFFFFF;
    list.defaultTextColor = 0x000000;
    EXPECT_EQ(list.ColorsAt(0, 0).back, 0xFFFFFF);
    list.LockColumnWidth(1);
    list.FindColumnInfo(1)->backColor = 0x00FF00;
    EXPECT_EQ(list.ColorsAt(0, 1).back, 0x00FF00);
    list.SetRowUserData(0, nullptr);
    list.GetRowRecord(0)->backColor = 0x0000FF;
    EXPECT_EQ(list.ColorsAt(0, 1).back, 0x0000FF);  // the row before the column
    // A cell with only a text colour takes the list's default back colour, not the row's.
    list.AddCellInfo(0, 1);
    list.FindCellInfo(0, 1)->textColor = 0x123456;
    EXPECT_EQ(list.ColorsAt(0, 1).back, 0xFFFFFF);
    EXPECT_EQ(list.ColorsAt(0, 1).text, 0x123456);
    EXPECT_EQ(list.ColorsAt(0, 0).back, 0x0000FF);
}

TEST(ListCtrlEx, EditingWithReadOnlyRecords)
{
    EditableList list;
    EXPECT_EQ(list.BeginEdit(0, 1), 1);
    EXPECT_EQ(list.editor.begun.back(), std::make_tuple(0, 1, std::u16string(u"b"), true));
    EXPECT_EQ(list.CurrentEditHead(), &list.listHead);
    EXPECT_EQ(list.BeginEdit(3, 0), 0);
    EXPECT_EQ(list.BeginEdit(0, 3), 0);

    // Read-only column, row or cell.
    list.LockColumnWidth(2);
    list.FindColumnInfo(2)->head.readOnly = 1;
    EXPECT_EQ(list.BeginEdit(1, 2), 0);
    EXPECT_EQ(list.IsCellReadOnly(1, 2), 1);
    list.SetRowUserData(1, nullptr);
    list.GetRowRecord(1)->head.readOnly = 1;
    EXPECT_EQ(list.BeginEdit(1, 0), 0);
    EXPECT_EQ(list.CurrentEditHead(), nullptr);
    list.AddCellInfo(2, 0);
    list.FindCellInfo(2, 0)->head.readOnly = 1;
    EXPECT_EQ(list.BeginEdit(2, 0), 0);
    EXPECT_EQ(list.BeginEdit(2, 1), 1);

    // A narrower head's editor wins; an init callback makes the editor and fills it itself.
    FakeEditor cellEditor;
    list.AddCellInfo(0, 0);
    int inits = 0;
    list.FindCellInfo(0, 0)->head.editorInit = [&](CellEditor** e, int row, int col, std::u16string& text, void*) {
        ++inits;
        EXPECT_EQ(row, 0);
        EXPECT_EQ(col, 0);
        EXPECT_EQ(text, u"a0");
        *e = &cellEditor;
    };
    list.SetSelected(2, true);
    EXPECT_EQ(list.BeginEdit(0, 0), 1);
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(std::get<3>(cellEditor.begun.back()), false);
    EXPECT_FALSE(list.IsSelected(2));  // editing deselects the rows
    // An init that makes no editor opens nothing.
    list.FindCellInfo(0, 0)->head.editorInit = [](CellEditor** e, int, int, std::u16string&, void*) { *e = nullptr; };
    list.FindCellInfo(0, 0)->head.editor = nullptr;
    EXPECT_EQ(list.BeginEdit(0, 0), 0);
    // Without any editor nothing opens.
    CListCtrlEx bare;
    bare.SetColumnCount(1);
    bare.InsertRow({u"x"});
    EXPECT_EQ(bare.BeginEdit(0, 0), 0);
}

TEST(ListCtrlEx, TabAndShiftTab)
{
    using Key = CListCtrlEx::Key;
    EditableList list(2, 3);
    // Column 1 cannot be edited: it is skipped.
    list.LockColumnWidth(1);
    list.FindColumnInfo(1)->head.readOnly = 1;
    Key key;
    EXPECT_EQ(list.Tab(false, &key), std::make_pair(0, 0));
    EXPECT_EQ(key, Key::Handled);
    EXPECT_EQ(list.Tab(false), std::make_pair(0, 2));
    EXPECT_EQ(list.Tab(false), std::make_pair(1, 0));
    EXPECT_EQ(list.Tab(false), std::make_pair(1, 2));
    // Past the last cell without append: the key goes on (focus moves on in the dialog).
    list.Tab(false, &key);
    EXPECT_EQ(key, Key::Default);
    EXPECT_EQ(list.appends, 0);
    // Backward from outside starts at the last cell; before the first it passes the key on.
    EXPECT_EQ(list.Tab(true, &key), std::make_pair(1, 2));
    EXPECT_EQ(list.Tab(true), std::make_pair(1, 0));
    EXPECT_EQ(list.Tab(true), std::make_pair(0, 2));
    EXPECT_EQ(list.Tab(true), std::make_pair(0, 0));
    list.Tab(true, &key);
    EXPECT_EQ(key, Key::Default);

    // Append on Tab: past the last row a new row is asked for; a refusal swallows the key.
    EditableList app(1, 2);
    app.appendOnTab = 1;
    app.Tab(false);
    app.Tab(false);
    app.Tab(false, &key);
    EXPECT_EQ(key, Key::Handled);
    EXPECT_EQ(app.appends, 1);
    EXPECT_EQ(app.GetItemCount(), 1);
    // The refused Tab left the cursor past the end: the next one starts again at the first cell.
    app.appendAnswer = 1;
    EXPECT_EQ(app.Tab(false), std::make_pair(0, 0));
    EXPECT_EQ(app.Tab(false), std::make_pair(0, 1));
    EXPECT_EQ(app.Tab(false, &key), std::make_pair(1, 0));
    EXPECT_EQ(key, Key::Handled);
    EXPECT_EQ(app.GetItemCount(), 2);
    // An empty list asks for a row on a forward Tab.
    EditableList empty(0, 2);
    EXPECT_EQ(empty.OnTab(false), Key::Default);
    EXPECT_EQ(empty.appends, 1);
}

TEST(ListCtrlEx, DeleteRemovesTheSelectedRowsAndRecords)
{
    EditableList list(4, 3);
    list.SetRowUserData(1, reinterpret_cast<void*>(1));
    list.SetRowUserData(2, reinterpret_cast<void*>(2));
    list.SetSelected(1, true);
    list.SetSelected(3, true);
    EXPECT_EQ(list.OnDelete(), CListCtrlEx::Key::Default);  // off
    EXPECT_EQ(list.GetItemCount(), 4);
    list.deleteEnabled = 1;
    EXPECT_EQ(list.OnDelete(), CListCtrlEx::Key::Handled);
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 0), u"a0");
    EXPECT_EQ(list.GetItemText(1, 0), u"a2");
    EXPECT_EQ(list.GetRowUserData(1), reinterpret_cast<void*>(2));
    EXPECT_EQ(list.FreeRowData(9), 0);
    EXPECT_EQ(list.FreeRowData(1), 1);
    EXPECT_EQ(list.GetRowUserData(1), nullptr);
}

// --- stock picker ----------------------------------------------------------------------------

namespace {

using namespace ov::picker;

StockPtr S(const char16_t* code, const char16_t* name)
{
    auto p = std::make_shared<Packet>(ov::kind::kPlain);
    p->AddTag("SHCODE", code);
    p->AddTag("HNAME", name);
    return p;
}

std::vector<std::u16string> Names(const StockList& l)
{
    std::vector<std::u16string> v;
    for (auto& p : l)
        v.push_back(p->GetTag("HNAME"));
    return v;
}

// Sorted by name, as the hub keeps it.
const StockList kStocks = {S(u"000010", u"KODEX 200"), S(u"000020", u"Kbank"),    S(u"000030", u"LG전자"),
                           S(u"005930", u"삼성전기"),  S(u"005935", u"삼성전자"), S(u"000040", u"삼성중공업"),
                           S(u"000050", u"신한지주"),  S(u"000060", u"삼성화재")};

}  // namespace

TEST(StockPicker, Filtering)
{
    struct Case {
        const char16_t* typed;
        std::vector<std::u16string> rows;
        const char16_t* chosen;  // nullptr: none
    } cases[] = {
        {u"삼성",
         {u"삼성전기", u"삼성전자", u"삼성중공업"},
         nullptr},  // the run only: the later 삼성화재 is not listed
        {u"삼성전", {u"삼성전기", u"삼성전자"}, nullptr},
        {u"k", {u"KODEX 200", u"KBANK"}, nullptr},  // case ignored (names are upper-cased)
        {u"kodex", {u"KODEX 200"}, nullptr},
        {u"없는", {}, nullptr},
        {u"005935", {}, u"삼성전자"},  // a whole code chooses at once
    };
    for (const Case& c : cases) {
        const FilterResult r = FilterStocks(kStocks, c.typed);
        std::vector<std::u16string> names;
        for (auto& p : r.rows)
            names.push_back(UpperLatin(p->GetTag("HNAME")));
        std::vector<std::u16string> expected;
        for (auto& n : c.rows)
            expected.push_back(UpperLatin(n));
        if (c.chosen) {
            ASSERT_TRUE(r.codeMatch) << "case " << (&c - cases);
            EXPECT_EQ(r.codeMatch->GetTag("HNAME"), c.chosen);
            continue;
        }
        EXPECT_EQ(names, expected) << "case " << (&c - cases);
        EXPECT_EQ(r.show, !expected.empty());
        EXPECT_FALSE(r.codeMatch);
    }
    // An empty text lists every stock.
    EXPECT_EQ(FilterStocks(kStocks, u"").rows.size(), kStocks.size());
    // A code behind a run of name matches that ended is never reached.
    const StockList tricky = {S(u"X1", u"100002 ETF"), S(u"X2", u"100002 ETN"), S(u"X3", u"가"), S(u"100002", u"나")};
    const FilterResult r = FilterStocks(tricky, u"100002");
    EXPECT_FALSE(r.codeMatch);
    EXPECT_EQ(r.rows.size(), 2u);
    EXPECT_TRUE(r.show);
    // Reached before any name matched, the code chooses its stock.
    const FilterResult r2 = FilterStocks({tricky[2], tricky[3]}, u"100002");
    ASSERT_TRUE(r2.codeMatch);
    EXPECT_EQ(r2.codeMatch->GetTag("HNAME"), u"나");
    EXPECT_TRUE(FilterStocks({}, u"삼").rows.empty());
}

TEST(StockPicker, KeysChoicesRecentListAndLayout)
{
    // Down on a fresh list: the first row; Up or Page Down: the last; Page Up moves down.
    EXPECT_EQ(MoveSelection(-1, 5, NavKey::Down), 0);
    EXPECT_EQ(MoveSelection(-1, 5, NavKey::Up), 4);
    EXPECT_EQ(MoveSelection(-1, 5, NavKey::PageDown), 4);
    EXPECT_EQ(MoveSelection(2, 5, NavKey::PageUp), 3);
    EXPECT_EQ(MoveSelection(4, 5, NavKey::Down), 4);
    EXPECT_EQ(MoveSelection(0, 5, NavKey::Up), 0);
    EXPECT_EQ(MoveSelection(3, 5, NavKey::Home), 0);
    EXPECT_EQ(MoveSelection(1, 5, NavKey::End), 4);
    EXPECT_EQ(MoveSelection(-1, 0, NavKey::Down), -1);

    // Enter: the selected row, or the first when none is selected.
    const StockList rows = {kStocks[3], kStocks[4]};
    EXPECT_EQ(CurrentStock(rows, 1, true), kStocks[4]);
    EXPECT_EQ(CurrentStock(rows, -1, false), kStocks[3]);
    EXPECT_EQ(CurrentStock({}, -1, false), nullptr);

    // Code mode writes the code and posts lParam 0; name mode hides itself and posts its tag.
    Choice code = Choose(*kStocks[4], true, 77);
    EXPECT_TRUE(code.post);
    EXPECT_EQ(code.editText, u"005935");
    EXPECT_EQ(code.lParam, 0);
    EXPECT_FALSE(code.hidePicker);
    Choice name = Choose(*kStocks[4], false, 77);
    EXPECT_EQ(name.editText, u"삼성전자");
    EXPECT_EQ(name.lParam, 77);
    EXPECT_TRUE(name.hidePicker);
    EXPECT_FALSE(Choose(*S(u"123456", u""), true, 0).post);
    // In code mode, the release of Enter filters the written code again and chooses it a second time.
    EXPECT_EQ(FilterStocks(kStocks, code.editText).codeMatch, kStocks[4]);

    // The drop button lists the recent stocks newest first.
    EXPECT_EQ(Names(RecentRows({kStocks[0], kStocks[1], kStocks[2]})),
              (std::vector<std::u16string>{u"LG전자", u"Kbank", u"KODEX 200"}));

    // Layout with and without the search bitmap.
    PickerLayout l = LayoutPicker(200, 22, 20, 18, 16, 18, true);
    EXPECT_EQ(l.edit, (Rect{1, 2, 200 - 4 - 16 - 20, 20}));
    EXPECT_EQ(l.search, (Rect{179, 1, 20, 18}));
    EXPECT_EQ(l.drop, (Rect{163, 1, 16, 18}));
    EXPECT_EQ(LayoutPicker(200, 22, 0, 0, 0, 0, false).edit, (Rect{1, 2, 198, 19}));
}
