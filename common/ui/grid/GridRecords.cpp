/*
 * Builds the rows a grid holds from hub records, '|' lines and log packets, and reads account
 * fields back as text or numbers. The field readers all go through Text, so a short line yields
 * empty values instead of an access past its end.
 */
#include "common/ui/grid/GridRecords.h"

#include "common/numbers/DecimalParse.h"
#include "common/packet/PacketTags.h"
#include "common/records/COVData.h"

namespace ov::grid {

StockRow StockRow::From(COVData& record)
{
    return {record.Snapshot()};
}

AccountRow AccountRow::FromLine(std::u16string_view line, std::u16string stockName, const CPKT* quote)
{
    AccountRow row;
    std::size_t start = 0;
    // The piece after the last bar counts too: "A||5" gives "A", "" and "5", and an empty line
    // gives one empty field.
    while (true) {
        const std::size_t bar = line.find(u'|', start);
        row.fields.emplace_back(line.substr(start, bar == std::u16string_view::npos ? line.npos : bar - start));
        if (bar == std::u16string_view::npos)
            break;
        start = bar + 1;
    }
    row.stockName = std::move(stockName);
    if (quote)
        row.quote = *quote;
    return row;
}

std::u16string_view AccountRow::Text(std::size_t i) const
{
    return i < fields.size() ? std::u16string_view(fields[i]) : std::u16string_view();
}

std::int64_t AccountRow::Int64(std::size_t i) const
{
    std::u16string digits;
    for (char16_t c : Text(i))
        if (c != u',')
            digits.push_back(c);
    return ParseDecimalInt64(digits);
}

int AccountRow::Int(std::size_t i) const
{
    // Read in 64 bits and clamped, so 3,000,000,000 becomes 2147483647 instead of wrapping.
    const std::int64_t v = Int64(i);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(v);
}

double AccountRow::Double(std::size_t i) const
{
    return ParseDecimalDouble(Text(i));
}

LogRow LogRow::From(const Packet& packet)
{
    return LogRow{packet.GetTag(ov::tag::TM), packet.GetTag(ov::tag::MSG)};
}

std::u16string RowCode(const GridRecord& record, int kind)
{
    if (const auto* s = std::get_if<StockRow>(&record))
        return s->shcode;
    // A practice line has its code in field 2, other account lines in field 0.
    if (const auto* a = std::get_if<AccountRow>(&record))
        return std::u16string(a->Text(kind == kKindPractice ? 2 : 0));
    return {};
}

}  // namespace ov::grid
