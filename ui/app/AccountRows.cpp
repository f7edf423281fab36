/*
 * Turns the engine link's records into text rows for the account grids. One template visits a
 * record type's field table and writes each value as UTF-16 at that field's index, and three thin
 * functions pick the stock name that goes with it. ListRows and ListRow choose the link's getter
 * by list kind, for a whole list or for one key. Both build through the same functions, so a row
 * refreshed alone reads exactly as it does in the full list.
 */
#include "ui/app/AccountRows.h"

#include <cstdio>
#include <string>

#include "common/packet/PacketSubCodes.h"
#include "ui/core/link/CEngineLink.h"

namespace ovui {
namespace {

template <class T>
std::u16string RowNumber(T v)
{
    // For an integer to_string gives only ASCII digits and a sign, so widening char by char is
    // valid UTF-16: -1500 becomes the five units "-1500".
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

std::u16string RowFixed2(double v)
{
    char buf[64];
    // Two decimals, rounded: 3.14159 becomes "3.14". A text too long for the buffer is cut but
    // still terminated, so the length taken next stays inside it.
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

// The record's line as texts in the places of its fields, as the engine writes them.
template <class R>
ov::grid::AccountRow LineRow(const R& r, const std::u16string& name)
{
    ov::grid::AccountRow row;
    // Sized before the visit because values are assigned by index, not appended.
    row.fields.resize(R::kTable.size());
    R::Fields([&]<ov::lines::FieldType T>(ov::lines::Field<T> f, auto member) {
        const auto& value = r.*member;
        if constexpr (T == ov::lines::FieldType::Text)
            row.fields[f.index] = value;
        else if constexpr (T == ov::lines::FieldType::Fixed2)
            row.fields[f.index] = RowFixed2(value);
        else
            row.fields[f.index] = RowNumber(value);
    });
    row.stockName = name;
    row.quote = r.quote;
    return row;
}

}  // namespace

ov::grid::AccountRow HoldingRow(const CJanData& h)
{
    return LineRow(h, h.name);
}

ov::grid::AccountRow OrderRow(const CCheData& o)
{
    return LineRow(o, o.name);
}

ov::grid::AccountRow StrategyRow(const CMMData& m)
{
    // Only the row's stock name falls back to the record's name; the line's fields are the same
    // either way.
    return LineRow(m, m.stockName.empty() ? m.name : m.stockName);
}

std::vector<ov::grid::AccountRow> ListRows(const CEngineLink& link, ov::ListKind kind)
{
    std::vector<ov::grid::AccountRow> rows;
    switch (kind) {
    case ov::lists::kBalance:
    case ov::lists::kBalance2:
        for (const auto& [key, h] : link.Balances())
            rows.push_back(HoldingRow(h));
        break;
    case ov::lists::kAutoTrading:
        for (const auto& [key, m] : link.AutoStrategies())
            rows.push_back(StrategyRow(m));
        break;
    case ov::lists::kExecuted:
        for (const CCheData& o : link.Fills())
            rows.push_back(OrderRow(o));
        break;
    case ov::lists::kOpenOrders:
        for (const CCheData& o : link.OpenOrders())
            rows.push_back(OrderRow(o));
        break;
    case ov::lists::kCloseTrading:
        for (const CMMData& m : link.CloseStrategies())
            rows.push_back(StrategyRow(m));
        break;
    case ov::lists::kOrderLog:
        for (const CMMData& m : link.TradeLog())
            rows.push_back(StrategyRow(m));
        break;
    default:
        break;
    }
    return rows;
}

// Covers fewer kinds than ListRows: fills, open orders and the order log have no lookup by key
// here. They give nullopt just like a missing key, so nullopt alone does not prove that a record
// is gone.
std::optional<ov::grid::AccountRow> ListRow(const CEngineLink& link, ov::ListKind kind, std::u16string_view key)
{
    switch (kind) {
    case ov::lists::kBalance:
    case ov::lists::kBalance2:
        if (const auto h = link.FindBalance(key))
            return HoldingRow(*h);
        break;
    case ov::lists::kAutoTrading:
        if (const auto m = link.FindAutoStrategy(key))
            return StrategyRow(*m);
        break;
    case ov::lists::kCloseTrading:
        if (const auto m = link.FindJonga(key))
            return StrategyRow(*m);
        break;
    default:
        break;
    }
    return std::nullopt;
}

}  // namespace ovui
