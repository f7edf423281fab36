#pragma once
// The account records, one class template per account line, kept by both programs: the engine
// holds them in its own text (char) and writes their lines, the user interface holds them in
// char16_t and reads the lines back. Each member is named after its field's entry in the line's
// table (AccountLines.h), and each record lists its members against the table once (`Fields`);
// the writer and the reader both go through that list, and a compile-time check holds it to the
// table (every position once, in order, of the table's type). The members after the line's
// fields are filled from the stock master. Plain data, value semantics, no lock.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/records/AccountLines.h"
#include "common/records/CPKT.h"
#include "common/records/HubView.h"

namespace ov {

namespace lines {

// The record's line, its fields in table order joined by '|' (the engine's text).
template <class R>
std::string WriteFields(const R& r)
{
    LineWriter w(R::kTable.size());
    R::Fields([&](auto field, auto member) { w.Put(field, r.*member); });
    return w.Take();
}

// Overwrites every field of the record from `line` (no leading separator): a missing field reads
// 0 or empty, not the record's default.
template <class R, class Ch>
void ReadFields(R& r, std::basic_string_view<Ch> line)
{
    const LineReader<Ch> reader(line);
    R::Fields([&](auto field, auto member) { reader.Read(field, r.*member); });
}

// The record's member list is its table: every position once and in order, each member of the
// table's type in the record's text.
template <class R>
consteval bool MatchesTable()
{
    std::size_t next = 0;
    bool ok = true;
    R::Fields([&]<FieldType T, class M>(Field<T> field, M R::*) {
        ok = ok && field.index == next++ && std::is_same_v<M, HeldAs<T, typename R::Char>>;
    });
    return ok && next == R::kTable.size();
}

}  // namespace lines

// The stock-master step of a record the user interface parsed. Code not in the master (or no
// master): nothing changes. Found: name, market and fund flag from HNAME, MARKET, ETFGUBUN; the
// quote gets the code, is cleared, and takes `priceSeed` as its price when that is above 0.
// Returns whether the code was found.
bool ApplyStockMaster(const HubView* master, const std::u16string& code, int priceSeed, std::u16string& name,
                      int& market, int& etfFlag, CPKT& quote);

// "%s_%08d" of a code and a loan date: the key of a holding in the user interface's balance map.
std::u16string BalanceKey(std::u16string_view code, int loanDate);

// One holding of one stock and loan date (the holdings list, the balance lines).
template <class Ch>
struct BasicJanData {
    using Char = Ch;
    using Text = std::basic_string<Ch>;
    static constexpr auto& kTable = lines::holding::kTable;

    Text code;
    int loanDate = 0;  // 0 for a cash holding
    int expiryDate = 0;
    std::int64_t purchaseAmount = 0;
    int avgPrice = 0;  // base of every percent line
    std::int64_t qty = 0;
    std::int64_t sellableQty = 0;  // each automatic sell takes its quantity off at once
    int holdType = -1;             // of the linked sell rule, -1 none
    double targetPct = 3.0;
    double stopPct = -3.0;
    double holdPct = -3.0;
    int targetPrice = 0;  // 0 none
    int stopPrice = 0;    // 0 none
    int holdPrice = 0;    // 0 none, 1 armed, above 1 the price
    int splitCount = 10;
    int splitSeconds = 30;
    int strategyNo = 0;  // the linked sell rule, 0 none
    int priceSeed = 0;   // current price at the engine
    Text creditCode = Text(2, Ch('0'));
    int strategyDate = 0;
    int strategyQty = 0;  // bought under the linked rule: the base of the first-sell share
    int firstSellPct = 0;
    int holdLineOnly = 0;

    // Not on the line.
    Text name;
    int market = 1;
    int etfFlag = 0;
    CPKT quote;  // the stock's last quote

    template <class Each>
    static constexpr void Fields(Each&& each)
    {
        namespace f = lines::holding;
        each(f::code, &BasicJanData::code);
        each(f::loanDate, &BasicJanData::loanDate);
        each(f::expiryDate, &BasicJanData::expiryDate);
        each(f::purchaseAmount, &BasicJanData::purchaseAmount);
        each(f::avgPrice, &BasicJanData::avgPrice);
        each(f::qty, &BasicJanData::qty);
        each(f::sellableQty, &BasicJanData::sellableQty);
        each(f::holdType, &BasicJanData::holdType);
        each(f::targetPct, &BasicJanData::targetPct);
        each(f::stopPct, &BasicJanData::stopPct);
        each(f::holdPct, &BasicJanData::holdPct);
        each(f::targetPrice, &BasicJanData::targetPrice);
        each(f::stopPrice, &BasicJanData::stopPrice);
        each(f::holdPrice, &BasicJanData::holdPrice);
        each(f::splitCount, &BasicJanData::splitCount);
        each(f::splitSeconds, &BasicJanData::splitSeconds);
        each(f::strategyNo, &BasicJanData::strategyNo);
        each(f::priceSeed, &BasicJanData::priceSeed);
        each(f::creditCode, &BasicJanData::creditCode);
        each(f::strategyDate, &BasicJanData::strategyDate);
        each(f::strategyQty, &BasicJanData::strategyQty);
        each(f::firstSellPct, &BasicJanData::firstSellPct);
        each(f::holdLineOnly, &BasicJanData::holdLineOnly);
    }

    std::string ToText() const requires std::same_as<Ch, char> { return lines::WriteFields(*this); }
    void Parse(std::basic_string_view<Ch> line) { lines::ReadFields(*this, line); }
    // The fields, then the stock-master step (`master` may be null).
    void Parse(std::u16string_view line, const HubView* master) requires std::same_as<Ch, char16_t>
    {
        Parse(line);
        ApplyStockMaster(master, code, priceSeed, name, market, etfFlag, quote);
    }
    std::u16string Key() const requires std::same_as<Ch, char16_t> { return BalanceKey(code, loanDate); }

    // The strategy's first target is behind it: its stop rate marks it done (-99.95), or it keeps
    // a hold price with no first-sell share, or the share sold since the buy reached that share.
    bool IsTargetPhaseOver() const
    {
        // The engine writes the mark as a decimal text, so it is compared within half a hundredth.
        if (std::fabs(stopPct - -99.95) < 0.005)
            return true;
        if (holdPrice > 0 && firstSellPct == 0)
            return true;
        if (strategyQty == 0)
            return false;
        return double(strategyQty - qty) * 100.0 / double(strategyQty) >= double(firstSellPct);
    }
};

// One order of the day, executed or open, or one fill (the order lists, the fill events).
template <class Ch>
struct BasicCheData {
    using Char = Ch;
    using Text = std::basic_string<Ch>;
    static constexpr auto& kTable = lines::order::kTable;

    Text code;
    int orderNo = 0;
    Text side;  // a name containing "매도" for sells; in a fill event a one-character code
    std::int64_t orderQty = 0;
    int orderPrice = 0;
    std::int64_t filledQty = 0;  // in a fill event the quantity of this fill
    int fillPrice = 0;
    std::int64_t openQty = 0;  // above 0: the order is open
    int parentOrderNo = 0;     // the order a modification or cancellation refers to
    int orderTime = 0;
    Text media;
    Text orderType;  // the price type of the order ("보통", "시장가" ... in a fill event)
    int priceSeed = 0;
    Text creditType;  // cash or the credit kind ("현금" ... in a fill event)
    int loanDate = 0;
    Text rowText;  // a text of the broker's order row, carried as received

    // Not on the line.
    Text name;
    int market = 1;
    int etfFlag = 0;
    CPKT quote;

    template <class Each>
    static constexpr void Fields(Each&& each)
    {
        namespace f = lines::order;
        each(f::code, &BasicCheData::code);
        each(f::orderNo, &BasicCheData::orderNo);
        each(f::side, &BasicCheData::side);
        each(f::orderQty, &BasicCheData::orderQty);
        each(f::orderPrice, &BasicCheData::orderPrice);
        each(f::filledQty, &BasicCheData::filledQty);
        each(f::fillPrice, &BasicCheData::fillPrice);
        each(f::openQty, &BasicCheData::openQty);
        each(f::parentOrderNo, &BasicCheData::parentOrderNo);
        each(f::orderTime, &BasicCheData::orderTime);
        each(f::media, &BasicCheData::media);
        each(f::orderType, &BasicCheData::orderType);
        each(f::priceSeed, &BasicCheData::priceSeed);
        each(f::creditType, &BasicCheData::creditType);
        each(f::loanDate, &BasicCheData::loanDate);
        each(f::rowText, &BasicCheData::rowText);
    }

    std::string ToText() const requires std::same_as<Ch, char> { return lines::WriteFields(*this); }
    void Parse(std::basic_string_view<Ch> line) { lines::ReadFields(*this, line); }
    void Parse(std::u16string_view line, const HubView* master) requires std::same_as<Ch, char16_t>
    {
        Parse(line);
        ApplyStockMaster(master, code, priceSeed, name, market, etfFlag, quote);
    }
    // Lets one record be reused row after row.
    void Clear() { *this = BasicCheData(); }
};

// One automatic-buy or close-price-buy strategy, or one trade-log entry (40 fields; the fields
// named "field<n>" are carried as the relay server sent them).
template <class Ch>
struct BasicMMData {
    using Char = Ch;
    using Text = std::basic_string<Ch>;
    static constexpr auto& kTable = lines::strategy::kTable;

    Text code;
    int field1 = 0;
    int strategyNo = 0;
    Text name;
    Text field4 = Text(1, Ch('0'));
    std::int64_t remainingQty = 0;
    int availableQty = 0;
    int field7 = 0;  // the holding's base price in manual-sell entries
    Text creditCode = Text(2, Ch('0'));
    int loanDate = 0;
    int priceSeed = 0;
    Text execNote = Text(1, Ch('1'));  // the trade log's order kind: "O", "S", "N", "1"
    int startDate = 0;
    int endDate = 0;
    std::int64_t targetQty = 0;
    int buyLow = 0;
    int buyHigh = 0;
    int splitBuyCount = 0;
    int splitBuySeconds = 0;
    double targetPct = 0.0;
    double stopPct = 0.0;
    int holdType = 1;
    double holdValue = 0.0;
    int firstSellPct = 0;
    int splitSellCount = 0;
    int splitSellSeconds = 0;
    Text field26 = Text(1, Ch('1'));
    int orderNo = 0;  // the trade log's key
    int orderDate = 0;
    int orderTime = 0;
    int side = 0;
    Text field31;
    std::int64_t orderQty = 0;
    int buyPrice = 0;
    int execQty = 0;
    int execPrice = 0;
    int execTime = 0;
    Text confirmText;
    Text field38;
    int logStrategyNo = 0;  // the strategy or rule that placed the order, 0 manual

    // Not on the line.
    Text stockName;  // from the stock master; copied into `name` when found
    int market = 1;
    int etfFlag = 0;
    CPKT quote;

    template <class Each>
    static constexpr void Fields(Each&& each)
    {
        namespace f = lines::strategy;
        each(f::code, &BasicMMData::code);
        each(f::field1, &BasicMMData::field1);
        each(f::strategyNo, &BasicMMData::strategyNo);
        each(f::name, &BasicMMData::name);
        each(f::field4, &BasicMMData::field4);
        each(f::remainingQty, &BasicMMData::remainingQty);
        each(f::availableQty, &BasicMMData::availableQty);
        each(f::field7, &BasicMMData::field7);
        each(f::creditCode, &BasicMMData::creditCode);
        each(f::loanDate, &BasicMMData::loanDate);
        each(f::priceSeed, &BasicMMData::priceSeed);
        each(f::execNote, &BasicMMData::execNote);
        each(f::startDate, &BasicMMData::startDate);
        each(f::endDate, &BasicMMData::endDate);
        each(f::targetQty, &BasicMMData::targetQty);
        each(f::buyLow, &BasicMMData::buyLow);
        each(f::buyHigh, &BasicMMData::buyHigh);
        each(f::splitBuyCount, &BasicMMData::splitBuyCount);
        each(f::splitBuySeconds, &BasicMMData::splitBuySeconds);
        each(f::targetPct, &BasicMMData::targetPct);
        each(f::stopPct, &BasicMMData::stopPct);
        each(f::holdType, &BasicMMData::holdType);
        each(f::holdValue, &BasicMMData::holdValue);
        each(f::firstSellPct, &BasicMMData::firstSellPct);
        each(f::splitSellCount, &BasicMMData::splitSellCount);
        each(f::splitSellSeconds, &BasicMMData::splitSellSeconds);
        each(f::field26, &BasicMMData::field26);
        each(f::orderNo, &BasicMMData::orderNo);
        each(f::orderDate, &BasicMMData::orderDate);
        each(f::orderTime, &BasicMMData::orderTime);
        each(f::side, &BasicMMData::side);
        each(f::field31, &BasicMMData::field31);
        each(f::orderQty, &BasicMMData::orderQty);
        each(f::buyPrice, &BasicMMData::buyPrice);
        each(f::execQty, &BasicMMData::execQty);
        each(f::execPrice, &BasicMMData::execPrice);
        each(f::execTime, &BasicMMData::execTime);
        each(f::confirmText, &BasicMMData::confirmText);
        each(f::field38, &BasicMMData::field38);
        each(f::logStrategyNo, &BasicMMData::logStrategyNo);
    }

    std::string ToText() const requires std::same_as<Ch, char> { return lines::WriteFields(*this); }
    void Parse(std::basic_string_view<Ch> line) { lines::ReadFields(*this, line); }
    // The fields, then the stock-master step (`master` may be null); a stock found there also
    // gives `name` the master's name.
    void Parse(std::u16string_view line, const HubView* master) requires std::same_as<Ch, char16_t>
    {
        Parse(line);
        if (ApplyStockMaster(master, code, priceSeed, stockName, market, etfFlag, quote))
            name = stockName;
    }
};

// One rule event: a hold line raised or set ('1'), an order a strategy placed ('2'), another ('3').
template <class Ch>
struct BasicRuleEvent {
    using Char = Ch;
    using Text = std::basic_string<Ch>;
    static constexpr auto& kTable = lines::ruleEvent::kTable;

    Ch kind = Ch('0');
    Text code;
    int strategyNo = 0;  // the sell rule of a hold line, the buy strategy of an order
    int date = 0;
    Text subKind;  // for an order: "O" automatic buy, "S" close-price buy
    Ch field5 = Ch('0');
    int value1 = 0;
    int value2 = 0;
    int value3 = 0;  // an order: the quantity still to buy
    int value4 = 0;  // a hold line: the current price
    int value5 = 0;  // a hold line: the highest price since it was armed
    int targetPrice = 0;
    int holdPrice = 0;
    int stopPrice = 0;
    Ch field14 = Ch('0');
    Ch field15 = Ch('0');
    std::int64_t qty = 0;
    int price = 0;
    Ch field18 = Ch('0');

    template <class Each>
    static constexpr void Fields(Each&& each)
    {
        namespace f = lines::ruleEvent;
        each(f::kind, &BasicRuleEvent::kind);
        each(f::code, &BasicRuleEvent::code);
        each(f::strategyNo, &BasicRuleEvent::strategyNo);
        each(f::date, &BasicRuleEvent::date);
        each(f::subKind, &BasicRuleEvent::subKind);
        each(f::field5, &BasicRuleEvent::field5);
        each(f::value1, &BasicRuleEvent::value1);
        each(f::value2, &BasicRuleEvent::value2);
        each(f::value3, &BasicRuleEvent::value3);
        each(f::value4, &BasicRuleEvent::value4);
        each(f::value5, &BasicRuleEvent::value5);
        each(f::targetPrice, &BasicRuleEvent::targetPrice);
        each(f::holdPrice, &BasicRuleEvent::holdPrice);
        each(f::stopPrice, &BasicRuleEvent::stopPrice);
        each(f::field14, &BasicRuleEvent::field14);
        each(f::field15, &BasicRuleEvent::field15);
        each(f::qty, &BasicRuleEvent::qty);
        each(f::price, &BasicRuleEvent::price);
        each(f::field18, &BasicRuleEvent::field18);
    }

    std::string ToText() const requires std::same_as<Ch, char> { return lines::WriteFields(*this); }
    void Parse(std::basic_string_view<Ch> line) { lines::ReadFields(*this, line); }
};

static_assert(lines::MatchesTable<BasicJanData<char>>() && lines::MatchesTable<BasicJanData<char16_t>>());
static_assert(lines::MatchesTable<BasicCheData<char>>() && lines::MatchesTable<BasicCheData<char16_t>>());
static_assert(lines::MatchesTable<BasicMMData<char>>() && lines::MatchesTable<BasicMMData<char16_t>>());
static_assert(lines::MatchesTable<BasicRuleEvent<char>>() && lines::MatchesTable<BasicRuleEvent<char16_t>>());

}  // namespace ov
