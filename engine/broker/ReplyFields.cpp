/*
 * Turns the broker's fixed-width reply text into the engine's records. The readers go through
 * ReplyBlock::Field, which cuts the requested range to the data and hands it to ReadTrField; the
 * numeric ones then parse the text that comes back. Replies with repeated rows carry a five-digit
 * row count just before the first row: Rows limits that count, and Sub gives each row its own
 * zero-based offsets. A block only views the caller's data, which must outlive it.
 */
#include "engine/broker/ReplyFields.h"

#include <algorithm>
#include <climits>

#include "common/numbers/DecimalParse.h"
#include "engine/broker/TrField.h"

namespace ove {

std::string ReplyBlock::Field(int offset, int width, int kind) const
{
    const int len = Length();
    // Comparing with len - offset avoids adding offset and width: 10 characters asked for at 95 in
    // a reply of 100 give min(10, 5) = 5.
    const int n = offset < 0 || offset >= len ? 0 : std::min(width, len - offset);
    if (n <= 0)
        return ReadTrField("", 0, kind);
    return ReadTrField(data_.data() + offset, n, kind);
}

std::int64_t ReplyBlock::Int64(int offset, int width) const
{
    return ov::ParseDecimalInt64(Field(offset, width, kTrDigits));
}

int ReplyBlock::Int(int offset, int width) const
{
    const std::int64_t v = Int64(offset, width);
    // Limits the value instead of wrapping it: 3000000000 becomes 2147483647, not a negative
    // number.
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

double ReplyBlock::Double(int offset, int width) const
{
    return ov::ParseDecimalDouble(Field(offset, width, kTrDotted));
}

std::string ReplyBlock::Text(int offset, int width) const
{
    return Field(offset, width, kTrText);
}

int ReplyBlock::Rows(int claimed, int start, int rowWidth) const
{
    if (claimed <= 0 || rowWidth <= 0 || Length() <= start)
        return 0;
    // The division drops a last row that is cut short: 1000 characters with rows of 427 from 142
    // leave 858, so a claim of 5 gives 2.
    return std::min(claimed, (Length() - start) / rowWidth);
}

ReplyBlock ReplyBlock::Sub(int offset, int width) const
{
    // substr throws when the start lies past the end, so such a start gives an empty block; a
    // width past the end is simply cut.
    if (offset < 0 || offset >= Length())
        return ReplyBlock(std::string_view());
    return ReplyBlock(data_.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(width)));
}

HoldingsReply ReadHoldings(const ReplyBlock& b)
{
    HoldingsReply r;
    // The amounts do not lie in the order of their numbers, and one character separates
    // neighbours: 0 + 18 is 18, the next starts at 19.
    r.amount2 = b.Int64(0, 18);
    r.amount3 = b.Int64(19, 18);
    r.amount1 = b.Int64(38, 18);
    r.amount6 = b.Int64(57, 18);
    r.nextKey = b.Text(76, 22);
    // Text drops trailing blanks only; the others go here. The dispatcher asks for another page as
    // long as this key is not empty.
    r.nextKey.erase(std::remove(r.nextKey.begin(), r.nextKey.end(), ' '), r.nextKey.end());
    const int n = b.Rows(b.Int(137, 5), 142, 427);
    for (int i = 0; i < n; ++i) {
        const ReplyBlock row = b.Sub(142 + 427 * i, 427);
        CJanData h;
        h.code = row.Text(0, 12);
        h.qty = row.Int64(24, 18);
        h.sellableQty = row.Int64(43, 18);
        h.avgPrice = row.Int(62, 18);
        h.purchaseAmount = row.Int64(81, 18);
        h.expiryDate = row.Int(119, 8);
        h.loanDate = row.Int(291, 8);
        h.priceSeed = row.Int(336, 8);
        r.rows.push_back(std::move(h));
    }
    return r;
}

AccountCheckReply ReadAccountCheck(const ReplyBlock& b)
{
    AccountCheckReply r;
    r.amount2 = b.Int64(218, 16);
    r.amount6 = b.Int64(352, 16);
    r.amount5 = b.Int64(448, 16);
    r.amount4 = b.Int64(528, 16);
    r.amount7 = b.Int64(857, 16);
    return r;
}

std::vector<CCheData> ReadOrders(const ReplyBlock& b)
{
    std::vector<CCheData> out;
    const int n = b.Rows(b.Int(163, 5), 168, 196);
    for (int i = 0; i < n; ++i) {
        // Row 1 starts at 168 + 196 = 364. The name, market and ETF flag are not read here;
        // OnOrdersReply adds them from the stock's signal.
        const ReplyBlock row = b.Sub(168 + 196 * i, 196);
        CCheData c;
        c.orderNo = row.Int(0, 10);
        c.code = row.Text(11, 12);
        c.side = row.Text(24, 10);
        c.orderQty = row.Int64(35, 9);
        c.orderPrice = row.Int(45, 9);
        c.filledQty = row.Int64(55, 9);
        c.fillPrice = row.Int(65, 9);
        c.openQty = row.Int64(75, 9);
        c.rowText = row.Text(95, 10);
        c.parentOrderNo = row.Int(106, 10);
        c.orderTime = ov::ParseDecimalInt32(row.Text(138, 8));
        c.media = row.Text(147, 10);
        c.orderType = row.Text(169, 2);
        c.priceSeed = row.Int(172, 8);
        c.creditType = row.Text(184, 2);
        c.loanDate = ov::ParseDecimalInt32(row.Text(187, 8));
        out.push_back(std::move(c));
    }
    return out;
}

// Overwrites the caller's quote in place, so a short reply sets the fields it lacks to 0 or empty
// rather than keeping the old values.
void ReadQuote(const ReplyBlock& b, ov::CPKT& q)
{
    q.price = b.Int(21, 8);
    q.sign = ov::ParseDecimalInt32(b.Text(30, 1));
    q.change = b.Int(32, 8);
    q.changeRate = b.Double(41, 6);
    q.volume = b.Int(48, 12);
    q.askPrice = b.Int(70, 8);
    q.bidPrice = b.Int(79, 8);
    q.time = b.Int(822, 8);
    q.code = b.Text(899, 6);
    q.stkcd = q.code;
    q.open = b.Int(924, 8);
    q.high = b.Int(933, 8);
    q.low = b.Int(942, 8);
}

int ReadOrderNumber(std::string_view tr, const ReplyBlock& b)
{
    // The number's position depends on the request. A reply that ends before it also gives 0.
    if (tr == "CSPAT00600" || tr == "CSPAT00800")
        return b.Int(193, 10);
    if (tr == "CSPAT00700")
        return b.Int(170, 10);
    return 0;
}

std::int64_t ReadOrderableQty(std::string_view tr, const ReplyBlock& b)
{
    if (tr == "CSPBQ00200")
        return b.Int64(623, 16);
    if (tr == "CSPAQ00600")
        return b.Int64(553, 16);
    return 0;
}

}  // namespace ove
