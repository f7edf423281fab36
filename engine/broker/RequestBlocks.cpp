/*
 * Builds the text of each broker request from the account, an order packet or a paging key, and
 * decides whether an order packet fits its fields. Each builder makes a Block of the request's
 * full length, writes fields at fixed positions and takes the finished string. Block checks no
 * bounds and FormatTrField cuts long values silently, so ValidateOrder has to run before the order
 * builders; its widths follow theirs and must change with them. Positions that no Put covers stay
 * blank.
 */
#include "engine/broker/RequestBlocks.h"

#include <algorithm>

#include <cctype>

#include "common/numbers/DecimalParse.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "engine/PriceHelpers.h"
#include "engine/broker/TrField.h"

namespace ove::blocks {
namespace {

// Put returns the block so that calls chain. It writes straight into the string, so at + width
// must not exceed the size given to the constructor. Take moves the string out and therefore comes
// last.
class Block {
public:
    explicit Block(std::size_t size) : b_(size, ' ') {}
    Block& Put(int at, int width, std::string_view text, int kind = kTrText, int decimals = 0)
    {
        FormatTrField(&b_[static_cast<std::size_t>(at)], width, text, kind, decimals);
        return *this;
    }
    std::string Take() { return std::move(b_); }

private:
    std::string b_;
};

// Numbers may carry thousands separators; the broker's fields take the digits.
std::string Digits(const ov::EnginePacket& p, std::string_view tag, std::string_view def)
{
    std::string v = p.GetTag(tag, def);
    v.erase(std::remove(v.begin(), v.end(), ','), v.end());
    return v;
}

// The prefix uses one of the field's 12 characters, which is why ValidateOrder accepts a code of
// at most 11.
std::string Stock(const ov::EnginePacket& p)
{
    return "A" + p.GetTag(ov::tag::SHCODE);
}

// True for an empty string, so an absent optional tag passes; a sign or a decimal point does not.
bool AllDigits(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string T0167(const BrokerAccount& a)
{
    return Block(8).Put(0, 8, a.userId).Take();
}

// One blank separates neighbouring fields: 0 + 11 is 11, the next starts at 12. An empty key
// leaves its 22 characters blank.
std::string T0424(const BrokerAccount& a, std::string_view next)
{
    return Block(52)
        .Put(0, 11, a.account)
        .Put(12, 8, a.password)
        .Put(21, 1, "1")
        .Put(23, 1, "2")
        .Put(25, 1, "0")
        .Put(27, 1, "0")
        .Put(29, 22, next.empty() ? std::string_view(" ") : next)
        .Take();
}

// Put copies the character before `filter` goes out of scope, so the one-character view of it is
// enough. Positions 20 to 33 stay blank.
std::string T0425(const BrokerAccount& a, char filter, std::string_view next)
{
    return Block(51)
        .Put(0, 11, a.account)
        .Put(12, 8, a.password)
        .Put(34, 1, std::string_view(&filter, 1))
        .Put(36, 1, "0")
        .Put(38, 1, "1")
        .Put(40, 10, next.empty() ? std::string_view(" ") : next)
        .Take();
}

std::string CSPAQ12200(const BrokerAccount& a)
{
    return Block(37)
        .Put(0, 5, "00001")
        .Put(5, 1, "0")
        .Put(8, 20, a.account)
        .Put(28, 8, a.password)
        .Put(36, 1, "0")
        .Take();
}

// Buy and sell share the layout but differ in the side digit, the default of SINCODE (000 for a
// buy, blank for a sell) and the tag read for the last character. A quantity of 1,000 is written
// as 0000000000001000, a price of 50,000 as 0000050000.00.
std::string CSPAT00600(const BrokerAccount& a, const ov::EnginePacket& o, bool buy)
{
    return Block(84)
        .Put(0, 20, a.account)
        .Put(20, 8, a.password)
        .Put(28, 12, Stock(o))
        .Put(40, 16, Digits(o, "QTY", ""), kTrDigits)
        .Put(56, 13, Digits(o, "PRC", buy ? "" : "0"), kTrDotted, 2)
        .Put(69, 1, buy ? "2" : "1")
        .Put(70, 2, o.GetTag(ov::tag::HOCODE))
        .Put(72, 3, o.GetTag(ov::tag::SINCODE, buy ? "000" : ""))
        .Put(75, 8, o.GetTag(ov::tag::LOANDT))
        .Put(83, 1, o.GetTag(buy ? "HORDTP" : "ORDTP", "0"))
        .Take();
}

// The number of the order to change comes first and the price last, unlike in a new order.
std::string CSPAT00700(const BrokerAccount& a, const ov::EnginePacket& o)
{
    return Block(82)
        .Put(0, 10, Digits(o, "ODRNO", ""), kTrDigits)
        .Put(10, 20, a.account)
        .Put(30, 8, a.password)
        .Put(38, 12, Stock(o))
        .Put(50, 16, Digits(o, "QTY", ""), kTrDigits)
        .Put(66, 2, o.GetTag(ov::tag::HOCODE))
        .Put(68, 1, o.GetTag(ov::tag::ORDTP, "0"))
        .Put(69, 13, Digits(o, "PRC", ""), kTrDotted, 2)
        .Take();
}

// Has the same fields at the same positions as the first 66 characters of CSPAT00700, and no
// price.
std::string CSPAT00800(const BrokerAccount& a, const ov::EnginePacket& o)
{
    return Block(66)
        .Put(0, 10, Digits(o, "ODRNO", ""), kTrDigits)
        .Put(10, 20, a.account)
        .Put(30, 8, a.password)
        .Put(38, 12, Stock(o))
        .Put(50, 16, Digits(o, "QTY", ""), kTrDigits)
        .Take();
}

std::string CSPAQ00600(const BrokerAccount& a, const ov::EnginePacket& o)
{
    return Block(60)
        .Put(0, 5, "1", kTrDigits)
        .Put(5, 20, a.account)
        .Put(25, 8, a.password)
        .Put(33, 2, "03")
        .Put(35, 12, Stock(o))
        .Put(47, 13, Digits(o, "PRC", ""), kTrDotted, 2)
        .Take();
}

// The price has 15 characters here, room for 12 whole digits; the limit of 10 in ValidateOrder
// comes from the 13-character price fields of the other requests.
std::string CSPBQ00200(const BrokerAccount& a, const ov::EnginePacket& o, std::string_view media)
{
    return Block(63)
        .Put(0, 5, "1", kTrDigits)
        .Put(5, 1, o.GetTag(ov::tag::BS))
        .Put(6, 20, a.account)
        .Put(26, 8, a.password)
        .Put(34, 12, Stock(o))
        .Put(46, 15, Digits(o, "PRC", ""), kTrDotted, 2)
        .Put(61, 2, media)
        .Take();
}

std::string T1101(std::string_view code)
{
    return Block(7).Put(0, 6, code).Take();
}

std::optional<std::string> ValidateOrder(const ov::EnginePacket& o)
{
    // An absent IDX reads as 0, which is no order command, so the packet passes unchecked.
    const std::int64_t idx = o.GetTagInt64(ov::tag::IDX, 0);
    const bool order = idx >= ov::command::kBuy && idx <= ov::command::kCancel;
    if (!order && idx != ov::command::kOrderableQty)
        return std::nullopt;
    // The field widths of the blocks the order becomes.
    struct Numeric {
        std::string_view tag;
        std::size_t width;
    };
    // A longer number would lose its last digits in the field: 12345678901 in ten characters
    // becomes 1234567890, a different order number. For PRC, 13 characters less two decimals and
    // the point leave 10.
    const Numeric numerics[] = {{"QTY", 16}, {"PRC", 10}, {"ODRNO", 10}, {"LOANDT", 8}};
    for (const auto& n : numerics) {
        const std::string v = Digits(o, n.tag, "");
        if (!AllDigits(v))
            return std::string(n.tag) + AnsiText(" 값이 숫자가 아닙니다.");
        if (v.size() > n.width)
            return std::string(n.tag) + AnsiText(" 값이 너무 깁니다.");
    }
    // An empty QTY passes the digit check but counts as 0 and stops here; the orderable-quantity
    // query may leave it out.
    if (order && ov::ParseDecimalInt64(Digits(o, "QTY", "")) <= 0)
        return AnsiText("주문수량을 확인해 주세요.");
    const std::string code = o.GetTag(ov::tag::SHCODE);
    // isalnum is undefined for negative values, which a plain char can hold for Korean text, hence
    // the cast.
    if (code.empty() || code.size() > 11 ||
        !std::all_of(code.begin(), code.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        return AnsiText("종목코드를 확인해 주세요.");
    const struct {
        std::string_view tag;
        std::size_t width;
    } texts[] = {{"HOCODE", 2}, {"SINCODE", 3}, {"HORDTP", 1}, {"ORDTP", 1}};
    for (const auto& t : texts)
        if (o.GetTag(t.tag).size() > t.width)
            return std::string(t.tag) + AnsiText(" 값이 너무 깁니다.");
    // The side goes into the orderable-quantity query only; a modification or cancellation
    // carries the order's side text there, which no request reads.
    if (idx == ov::command::kOrderableQty && o.GetTag(ov::tag::BS).size() > 1)
        return std::string("BS") + AnsiText(" 값이 너무 깁니다.");
    return std::nullopt;
}

}  // namespace ove::blocks
