#include "ui/core/records/RecordFields.h"

#include "common/records/RecordLine.h"
#include "platform/text/Codepage.h"

namespace ovui {

std::u16string RecordFields::Text(std::size_t i) const
{
    return std::u16string(Piece(i));
}
int RecordFields::Int(std::size_t i) const
{
    return ov::RecordLine::ReadInt(Piece(i));
}
std::int64_t RecordFields::Int64(std::size_t i) const
{
    return ov::RecordLine::ReadInt64(Piece(i));
}
double RecordFields::Double(std::size_t i) const
{
    return ov::RecordLine::ReadDouble(Piece(i));
}

char16_t RecordFields::Char(std::size_t i) const
{
    const auto p = Piece(i);
    return p.empty() ? u'\0' : p.front();
}

bool ApplyStockMaster(const ov::HubView* master, const std::u16string& code, int priceSeed, std::u16string& name,
                      int& market, int& etfFlag, ov::CPKT& quote)
{
    if (!master)
        return false;
    const auto stock = master->FindStock(code);
    if (!stock)
        return false;
    name = stock->GetTag("HNAME");
    market = static_cast<int>(stock->GetTagInt64("MARKET", 0));
    etfFlag = static_cast<int>(stock->GetTagInt64("ETFGUBUN", 0));
    quote.stkcd = ovp::Utf16ToUtf8(code);
    quote.ParseFields(std::u16string_view{}, u'|');
    if (priceSeed > 0)
        quote.price = priceSeed;
    return true;
}

}  // namespace ovui
