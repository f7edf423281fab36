/*
 * Fills a parsed record's name, market, fund flag and quote from the stock master, and builds the
 * key that separates holdings of one stock by loan date.
 */
#include "common/records/AccountRecords.h"

#include <cstdio>

#include "common/packet/PacketTags.h"
#include "platform/text/Codepage.h"

namespace ov {

bool ApplyStockMaster(const HubView* master, const std::u16string& code, int priceSeed, std::u16string& name,
                      int& market, int& etfFlag, CPKT& quote)
{
    if (!master)
        return false;
    const auto stock = master->FindStock(code);
    if (!stock)
        return false;
    name = stock->GetTag(ov::tag::HNAME);
    market = static_cast<int>(stock->GetTagInt64(ov::tag::MARKET, 0));
    etfFlag = static_cast<int>(stock->GetTagInt64(ov::tag::ETFGUBUN, 0));
    quote.stkcd = ovp::Utf16ToUtf8(code);
    quote.ParseFields(std::u16string_view{}, u'|');
    // Must follow ParseFields, whose clearing would wipe the price; a seed of 0 or below leaves
    // the cleared quote as it is.
    if (priceSeed > 0)
        quote.price = priceSeed;
    return true;
}

std::u16string BalanceKey(std::u16string_view code, int loanDate)
{
    // The widest int, -2147483648, takes 13 bytes with the underscore and the NUL; loan date 0
    // gives _00000000.
    char digits[16];
    std::snprintf(digits, sizeof digits, "_%08d", loanDate);
    std::u16string key(code);
    // The digits are plain ASCII, so widening each char yields valid UTF-16.
    for (const char* p = digits; *p; ++p)
        key.push_back(static_cast<char16_t>(*p));
    return key;
}

}  // namespace ov
