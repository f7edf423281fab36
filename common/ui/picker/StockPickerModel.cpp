/*
 * Each function works only from its arguments and returns a new value, so no state survives
 * between calls. FilterStocks and RecentRows produce rows in the form CurrentStock indexes, and
 * MoveSelection needs only their count. Choose describes an outcome without carrying it out, and
 * takes a reference, so a null from CurrentStock has to be caught before it.
 */
#include "common/ui/picker/StockPickerModel.h"

#include "common/packet/PacketTags.h"

namespace ov::picker {

std::u16string UpperLatin(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        else if (c >= 0xFF41 && c <= 0xFF5A)
            c = static_cast<char16_t>(c - 0xFF41 + 0xFF21);
    }
    return out;
}

FilterResult FilterStocks(const StockList& stocks, std::u16string_view typed)
{
    FilterResult r;
    const std::u16string t = UpperLatin(typed);
    const std::size_t n = t.size();
    bool found = false;
    for (const StockPtr& p : stocks) {
        // A null entry is passed over without ending a run of matches.
        if (!p)
            continue;
        if (n == 6 && t == p->GetTag(ov::tag::SHCODE)) {
            // Rows collected before this point stay in the result, with show false.
            r.codeMatch = p;
            r.show = false;
            return r;
        }
        const std::u16string m = UpperLatin(p->GetTag(ov::tag::HNAME));
        if (m.compare(0, n, t) == 0 && m.size() >= n) {
            r.rows.push_back(p);
            found = true;
        } else if (found) {
            break;
        }
    }
    r.show = found;
    return r;
}

StockList RecentRows(const StockList& recent)
{
    return StockList(recent.rbegin(), recent.rend());
}

int MoveSelection(int current, int count, NavKey key)
{
    if (count <= 0)
        return current;
    switch (key) {
    case NavKey::Down:
    case NavKey::PageUp:
        // From -1, Down gives row 0; on the last row it stays put, with no wrap to the top.
        if (current < count - 1)
            ++current;
        break;
    case NavKey::Up:
    case NavKey::PageDown:
        if (current > 0)
            --current;
        break;
    case NavKey::Home:
        current = 0;
        break;
    case NavKey::End:
        current = count - 1;
        break;
    }
    // Still none (Up or Page Down on a fresh list): selecting every row in turn leaves the last
    // one selected in a single-selection list.
    if (current < 0)
        current = count - 1;
    return current;
}

StockPtr CurrentStock(const StockList& rows, int currentRow, bool anySelected)
{
    if (rows.empty())
        return nullptr;
    // An index left over from a longer list falls through to the first row.
    if (anySelected && currentRow >= 0 && static_cast<std::size_t>(currentRow) < rows.size())
        return rows[currentRow];
    return rows.front();
}

Choice Choose(const Packet& stock, bool codeMode, int selectTag)
{
    Choice c;
    const std::u16string name = stock.GetTag(ov::tag::HNAME);
    // The default Choice has post false and an empty editText.
    if (name.empty())
        return c;
    c.post = true;
    if (codeMode) {
        c.editText = stock.GetTag(ov::tag::SHCODE);
        c.lParam = 0;
    } else {
        c.hidePicker = true;
        c.editText = name;
        c.lParam = selectTag;
    }
    return c;
}

PickerLayout LayoutPicker(int width, int height, int searchW, int searchH, int dropW, int dropH, bool hasSearchBitmap)
{
    PickerLayout l;
    if (!hasSearchBitmap) {
        l.edit = Rect{1, 2, width - 2, height - 3};
        return l;
    }
    l.buttons = true;
    // With width 200, searchW 20 and dropW 16, the edit is 160 wide and ends before x 161, the
    // drop button starts at 163 and the search button at 179, leaving one pixel at the right edge.
    l.edit = Rect{1, 2, width - 4 - dropW - searchW, searchH + 2};
    l.search = Rect{width - searchW - 1, 1, searchW, searchH};
    l.drop = Rect{width - searchW - dropW - 1, 1, dropW, dropH};
    return l;
}

}  // namespace ov::picker
