/*
 * Keeps a market-filtered view of a stock list, with one current row and a selection flag for each
 * row. SetStocks only stores the list; Fill must run afterwards before the rows show it. Fill
 * rebuilds the rows and their flags together, so both have the same length and earlier row numbers
 * no longer hold. Clicks, letters, searches and arrow steps all end in MakeCurrent, which applies
 * the single or multiple selection rule.
 */
#include "ui/popups/StockUniverse.h"

#include "common/packet/PacketTags.h"

#include <algorithm>

#include <QString>
#include <Qt>

namespace ovui {

std::optional<StockUniverse::Move> StockUniverse::MoveOfKey(int key)
{
    switch (key) {
    case Qt::Key_Down:
        return Move::Down;
    case Qt::Key_Up:
        return Move::Up;
    case Qt::Key_Home:
        return Move::Home;
    case Qt::Key_End:
        return Move::End;
    default:
        return std::nullopt;
    }
}

bool StockUniverse::IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool StockUniverse::IsNavigationKey(int key)
{
    return key == Qt::Key_PageUp || key == Qt::Key_PageDown || MoveOfKey(key).has_value();
}

void StockUniverse::SetStocks(std::vector<StockPtr> stocks)
{
    stocks_ = std::move(stocks);
    ready_ = true;
}

void StockUniverse::Fill()
{
    rows_.clear();
    current_ = -1;
    // Null entries are dropped here, which lets Row dereference without a test. A stock without
    // MARKET reads as 0 and appears only under market 0.
    for (const StockPtr& s : stocks_)
        if (s && (market_ == 0 || s->GetTagInt64(ov::tag::MARKET, 0) == market_))
            rows_.push_back(s);
    selected_.assign(rows_.size(), false);
}

bool StockUniverse::ChooseMarket(int market)
{
    // When the rule allows a refill, clicking the same market also clears the selection and the
    // current row.
    if (market == market_ && !rules_.refillOnSameMarket)
        return false;
    market_ = market;
    Fill();
    return true;
}

void StockUniverse::MakeCurrent(int row)
{
    // A row outside the list changes nothing, so the previous current row stays.
    if (row < 0 || row >= RowCount())
        return;
    if (!rules_.multiSelect)
        selected_.assign(rows_.size(), false);
    selected_[static_cast<std::size_t>(row)] = true;
    current_ = row;
}

void StockUniverse::Select(int row)
{
    MakeCurrent(row);
}

void StockUniverse::Unselect()
{
    // current_ itself is left alone, so a search that finds nothing still keeps the position for
    // the next arrow key.
    if (current_ >= 0)
        selected_[static_cast<std::size_t>(current_)] = false;
    else
        selected_.assign(rows_.size(), false);
}

bool StockUniverse::Letter(std::u16string_view letter)
{
    // The first greater name is the right one only because the stocks come sorted by name.
    for (int r = 0; r < RowCount(); ++r)
        if (std::u16string_view(Name(r)) > letter) {
            MakeCurrent(r);
            return true;
        }
    return false;
}

bool StockUniverse::Search(std::u16string_view typed)
{
    if (typed.empty())
        return false;
    if (rules_.unselectBeforeMove)
        Unselect();
    const QString wanted = QString::fromUtf16(typed.data(), static_cast<qsizetype>(typed.size()));
    const Qt::CaseSensitivity cs = rules_.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int r = 0; r < RowCount(); ++r) {
        const std::u16string name = Name(r);
        // substr stops at the end of the name, so a name shorter than the typed text is compared
        // whole and does not match.
        const QString cut = QString::fromStdU16String(name.substr(0, typed.size()));
        if (cut.compare(wanted, cs) == 0) {
            MakeCurrent(r);
            return true;
        }
    }
    return false;
}

bool StockUniverse::Step(Move move)
{
    if (rows_.empty())
        return false;
    const int last = RowCount() - 1;
    // With no current row this is -1: Down gives 0 and Up gives max(-2, 0) = 0, so both land on
    // the first row.
    int next = current_;
    switch (move) {
    case Move::Down:
        next = std::min(current_ + 1, last);
        break;
    case Move::Up:
        next = std::max(current_ - 1, 0);
        break;
    case Move::Home:
        next = 0;
        break;
    case Move::End:
        next = last;
        break;
    }
    // Matters with multiple selection, where MakeCurrent would leave the old row selected.
    if (rules_.unselectBeforeMove && current_ >= 0)
        selected_[static_cast<std::size_t>(current_)] = false;
    MakeCurrent(next);
    return true;
}

StockUniverse::StockPtr StockUniverse::CurrentStock() const
{
    return current_ >= 0 && current_ < RowCount() ? rows_[static_cast<std::size_t>(current_)] : nullptr;
}

}  // namespace ovui
