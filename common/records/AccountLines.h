#pragma once
// The '|' account lines the engine writes and the user interface reads: one table per line
// (holding, order, strategy and trade log, rule event) of every field's position, name and type.
// The records both programs keep (AccountRecords.h) are held to these tables: a field is written
// and read only through its table entry, and the value must have exactly the field's C++ type (a
// 64-bit quantity neither writes from nor reads into an int). Positions count
// from 0; quantities are 64-bit. Line rules (cleaning, missing fields, number forms) as in
// RecordLine.h. Constants and value objects only; any thread.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/records/RecordLine.h"

namespace ov::lines {

enum class FieldType { Text, Char, Int, Int64, Fixed2 };

template <FieldType T>
struct Field {
    std::size_t index;
    std::string_view name;
};
using TextField = Field<FieldType::Text>;
using CharField = Field<FieldType::Char>;
using IntField = Field<FieldType::Int>;
using Int64Field = Field<FieldType::Int64>;
using Fixed2Field = Field<FieldType::Fixed2>;  // a double written with two decimals

struct FieldInfo {
    std::size_t index;
    std::string_view name;
    FieldType type;
};
template <FieldType T>
constexpr FieldInfo Info(Field<T> f)
{
    return {f.index, f.name, T};
}

// Every position from 0 to the table's size once, in order.
template <std::size_t N>
constexpr bool Dense(const std::array<FieldInfo, N>& table)
{
    for (std::size_t i = 0; i < N; ++i)
        if (table[i].index != i)
            return false;
    return true;
}

// The C++ type a field is held in, in a program whose text unit is Ch.
template <FieldType T, class Ch>
struct Held;
template <class Ch>
struct Held<FieldType::Text, Ch> {
    using type = std::basic_string<Ch>;
};
template <class Ch>
struct Held<FieldType::Char, Ch> {
    using type = Ch;
};
template <class Ch>
struct Held<FieldType::Int, Ch> {
    using type = int;
};
template <class Ch>
struct Held<FieldType::Int64, Ch> {
    using type = std::int64_t;
};
template <class Ch>
struct Held<FieldType::Fixed2, Ch> {
    using type = double;
};
template <FieldType T, class Ch>
using HeldAs = typename Held<T, Ch>::type;

// Builds one line field by field (engine, narrow text); fields never put stay empty.
class LineWriter {
public:
    explicit LineWriter(std::size_t fieldCount) : pieces_(fieldCount) {}

    template <FieldType T, class V>
    requires std::same_as<V, HeldAs<T, char>> LineWriter& Put(Field<T> f, const V& value)
    {
        std::string& piece = At(f.index);
        if constexpr (T == FieldType::Text)
            piece = RecordLine::Clean(value);
        else if constexpr (T == FieldType::Char)
            piece = RecordLine::Clean(std::string(1, value == '\0' ? ' ' : value));
        else if constexpr (T == FieldType::Fixed2)
            piece = RecordLine::FormatFixed(value, 2);
        else
            piece = std::to_string(value);
        return *this;
    }
    // The fields joined by '|'.
    std::string Take() const;

private:
    std::string& At(std::size_t index);
    std::vector<std::string> pieces_;
};

// Reads the fields of one line (no leading separator) in either program's text.
template <class Ch>
class LineReader {
public:
    // The fields are views into `line`, which must outlive the reader.
    explicit LineReader(std::basic_string_view<Ch> line) : pieces_(RecordLine::Split(line, false)) {}
    explicit LineReader(std::basic_string<Ch>&&) = delete;

    template <FieldType T, class V>
    requires std::same_as<V, HeldAs<T, Ch>>
    void Read(Field<T> f, V& out) const
    {
        const auto p = RecordLine::Piece(pieces_, f.index);
        if constexpr (T == FieldType::Text)
            out.assign(p);
        else if constexpr (T == FieldType::Char)
            out = p.empty() ? Ch('\0') : p.front();
        else if constexpr (T == FieldType::Int)
            out = RecordLine::ReadInt(p);
        else if constexpr (T == FieldType::Int64)
            out = RecordLine::ReadInt64(p);
        else
            out = RecordLine::ReadDouble(p);
    }
    std::size_t Count() const { return pieces_.size(); }

protected:
    std::basic_string_view<Ch> Piece(std::size_t i) const { return RecordLine::Piece(pieces_, i); }

private:
    std::vector<std::basic_string_view<Ch>> pieces_;
};

// One holding of the account (the engine's holdings list, the user interface's balance lines).
namespace holding {
inline constexpr TextField code{0, "code"};         // SHCODE
inline constexpr IntField loanDate{1, "loanDate"};  // LOANDT, 0 for a cash holding
inline constexpr IntField expiryDate{2, "expiryDate"};
inline constexpr Int64Field purchaseAmount{3, "purchaseAmount"};
inline constexpr IntField avgPrice{4, "avgPrice"};  // base of every percent line
inline constexpr Int64Field qty{5, "qty"};
inline constexpr Int64Field sellableQty{6, "sellableQty"};
inline constexpr IntField holdType{7, "holdType"};  // HOLDTP of the linked sell rule, -1 none
inline constexpr Fixed2Field targetPct{8, "targetPct"};
inline constexpr Fixed2Field stopPct{9, "stopPct"};
inline constexpr Fixed2Field holdPct{10, "holdPct"};
inline constexpr IntField targetPrice{11, "targetPrice"};
inline constexpr IntField stopPrice{12, "stopPrice"};
inline constexpr IntField holdPrice{13, "holdPrice"};        // 0 none, 1 armed, above 1 the price
inline constexpr IntField splitCount{14, "splitCount"};      // SCNT
inline constexpr IntField splitSeconds{15, "splitSeconds"};  // SSEC
inline constexpr IntField strategyNo{16, "strategyNo"};      // SEQNO of the linked rule, 0 none
inline constexpr IntField priceSeed{17, "priceSeed"};        // current price at the engine
inline constexpr TextField creditCode{18, "creditCode"};     // "00" for cash
inline constexpr IntField strategyDate{19, "strategyDate"};  // the engine writes 0
inline constexpr IntField strategyQty{20, "strategyQty"};    // the engine writes 0
inline constexpr IntField firstSellPct{21, "firstSellPct"};  // TARGETBJ
inline constexpr IntField holdLineOnly{22, "holdLineOnly"};  // HOLDMM: 1 hold line only
inline constexpr std::array kTable{Info(code),        Info(loanDate),     Info(expiryDate),  Info(purchaseAmount),
                                   Info(avgPrice),    Info(qty),          Info(sellableQty), Info(holdType),
                                   Info(targetPct),   Info(stopPct),      Info(holdPct),     Info(targetPrice),
                                   Info(stopPrice),   Info(holdPrice),    Info(splitCount),  Info(splitSeconds),
                                   Info(strategyNo),  Info(priceSeed),    Info(creditCode),  Info(strategyDate),
                                   Info(strategyQty), Info(firstSellPct), Info(holdLineOnly)};
static_assert(kTable.size() == 23 && Dense(kTable));
}  // namespace holding

// One order or fill of the day (order lists, fill events).
namespace order {
inline constexpr TextField code{0, "code"};
inline constexpr IntField orderNo{1, "orderNo"};
inline constexpr TextField side{2, "side"};  // a name with "매도" for sells; one character in a fill
inline constexpr Int64Field orderQty{3, "orderQty"};
inline constexpr IntField orderPrice{4, "orderPrice"};
inline constexpr Int64Field filledQty{5, "filledQty"};
inline constexpr IntField fillPrice{6, "fillPrice"};
inline constexpr Int64Field openQty{7, "openQty"};  // above 0: the order is open
inline constexpr IntField parentOrderNo{8, "parentOrderNo"};
inline constexpr IntField orderTime{9, "orderTime"};
inline constexpr TextField media{10, "media"};
inline constexpr TextField orderType{11, "orderType"};    // the order's price type
inline constexpr IntField priceSeed{12, "priceSeed"};     // current price at the engine
inline constexpr TextField creditType{13, "creditType"};  // cash or the credit kind
inline constexpr IntField loanDate{14, "loanDate"};
inline constexpr TextField rowText{15, "rowText"};  // carried from the broker's order row
inline constexpr std::array kTable{Info(code),          Info(orderNo),    Info(side),      Info(orderQty),
                                   Info(orderPrice),    Info(filledQty),  Info(fillPrice), Info(openQty),
                                   Info(parentOrderNo), Info(orderTime),  Info(media),     Info(orderType),
                                   Info(priceSeed),     Info(creditType), Info(loanDate),  Info(rowText)};
static_assert(kTable.size() == 16 && Dense(kTable));
}  // namespace order

// One automatic-buy or close-price-buy strategy, or one trade-log entry (the trade log passes the
// relay server's lines on; fields named "field<n>" are carried as received).
namespace strategy {
inline constexpr TextField code{0, "code"};
inline constexpr IntField field1{1, "field1"};
inline constexpr IntField strategyNo{2, "strategyNo"};  // SEQ
inline constexpr TextField name{3, "name"};             // HNAME
inline constexpr TextField field4{4, "field4"};
inline constexpr Int64Field remainingQty{5, "remainingQty"};  // QTY less BUYQTY
inline constexpr IntField availableQty{6, "availableQty"};
inline constexpr IntField field7{7, "field7"};           // the holding's base price in manual-sell entries
inline constexpr TextField creditCode{8, "creditCode"};  // SINCODE_S
inline constexpr IntField loanDate{9, "loanDate"};
inline constexpr IntField priceSeed{10, "priceSeed"};
inline constexpr TextField execNote{11, "execNote"};                 // order kind in the trade log
inline constexpr IntField startDate{12, "startDate"};                // ST
inline constexpr IntField endDate{13, "endDate"};                    // ED
inline constexpr Int64Field targetQty{14, "targetQty"};              // QTY
inline constexpr IntField buyLow{15, "buyLow"};                      // APRC
inline constexpr IntField buyHigh{16, "buyHigh"};                    // BPRC
inline constexpr IntField splitBuyCount{17, "splitBuyCount"};        // CNT
inline constexpr IntField splitBuySeconds{18, "splitBuySeconds"};    // SEC
inline constexpr Fixed2Field targetPct{19, "targetPct"};             // TARGET
inline constexpr Fixed2Field stopPct{20, "stopPct"};                 // CUT
inline constexpr IntField holdType{21, "holdType"};                  // HOLDTP
inline constexpr Fixed2Field holdValue{22, "holdValue"};             // HOLDV
inline constexpr IntField firstSellPct{23, "firstSellPct"};          // TARGETBJ
inline constexpr IntField splitSellCount{24, "splitSellCount"};      // SCNT
inline constexpr IntField splitSellSeconds{25, "splitSellSeconds"};  // SSEC
inline constexpr TextField field26{26, "field26"};
inline constexpr IntField orderNo{27, "orderNo"};  // the trade log's key
inline constexpr IntField orderDate{28, "orderDate"};
inline constexpr IntField orderTime{29, "orderTime"};
inline constexpr IntField side{30, "side"};
inline constexpr TextField field31{31, "field31"};
inline constexpr Int64Field orderQty{32, "orderQty"};
inline constexpr IntField buyPrice{33, "buyPrice"};  // the holding's base price in sell entries
inline constexpr IntField execQty{34, "execQty"};
inline constexpr IntField execPrice{35, "execPrice"};
inline constexpr IntField execTime{36, "execTime"};
inline constexpr TextField confirmText{37, "confirmText"};
inline constexpr TextField field38{38, "field38"};
inline constexpr IntField logStrategyNo{39, "logStrategyNo"};  // rule or strategy that placed it
inline constexpr std::array kTable{Info(code),
                                   Info(field1),
                                   Info(strategyNo),
                                   Info(name),
                                   Info(field4),
                                   Info(remainingQty),
                                   Info(availableQty),
                                   Info(field7),
                                   Info(creditCode),
                                   Info(loanDate),
                                   Info(priceSeed),
                                   Info(execNote),
                                   Info(startDate),
                                   Info(endDate),
                                   Info(targetQty),
                                   Info(buyLow),
                                   Info(buyHigh),
                                   Info(splitBuyCount),
                                   Info(splitBuySeconds),
                                   Info(targetPct),
                                   Info(stopPct),
                                   Info(holdType),
                                   Info(holdValue),
                                   Info(firstSellPct),
                                   Info(splitSellCount),
                                   Info(splitSellSeconds),
                                   Info(field26),
                                   Info(orderNo),
                                   Info(orderDate),
                                   Info(orderTime),
                                   Info(side),
                                   Info(field31),
                                   Info(orderQty),
                                   Info(buyPrice),
                                   Info(execQty),
                                   Info(execPrice),
                                   Info(execTime),
                                   Info(confirmText),
                                   Info(field38),
                                   Info(logStrategyNo)};
static_assert(kTable.size() == 40 && Dense(kTable));
}  // namespace strategy

// The account amounts of the holdings answer, in won: what the engine knows from the broker and
// the balance pane's summary strip shows. The total evaluation is not among them: the user
// interface sums it from the holdings' own quotes.
namespace amounts {
inline constexpr Int64Field totalPurchase{0, "totalPurchase"};
inline constexpr Int64Field estimatedAssets{1, "estimatedAssets"};
inline constexpr Int64Field todayProfit{2, "todayProfit"};  // realised profit of the day
inline constexpr Int64Field todaySales{3, "todaySales"};
inline constexpr Int64Field buyable{4, "buyable"};
inline constexpr std::array kTable{Info(totalPurchase), Info(estimatedAssets), Info(todayProfit), Info(todaySales),
                                   Info(buyable)};
static_assert(kTable.size() == 5 && Dense(kTable));
}  // namespace amounts

// One rule event: a hold line raised ('1'), an order a strategy placed ('2').
namespace ruleEvent {
inline constexpr CharField kind{0, "kind"};
inline constexpr TextField code{1, "code"};
inline constexpr IntField strategyNo{2, "strategyNo"};
inline constexpr IntField date{3, "date"};
inline constexpr TextField subKind{4, "subKind"};
inline constexpr CharField field5{5, "field5"};
// Positions 6-13: eight values; for a hold line 11-13 are the target, hold and stop prices.
inline constexpr IntField value1{6, "value1"};
inline constexpr IntField value2{7, "value2"};
inline constexpr IntField value3{8, "value3"};
inline constexpr IntField value4{9, "value4"};
inline constexpr IntField value5{10, "value5"};
inline constexpr IntField targetPrice{11, "targetPrice"};
inline constexpr IntField holdPrice{12, "holdPrice"};
inline constexpr IntField stopPrice{13, "stopPrice"};
inline constexpr std::array<IntField, 8> kValues{value1, value2,      value3,    value4,
                                                 value5, targetPrice, holdPrice, stopPrice};
inline constexpr CharField field14{14, "field14"};
inline constexpr CharField field15{15, "field15"};
inline constexpr Int64Field qty{16, "qty"};
inline constexpr IntField price{17, "price"};
inline constexpr CharField field18{18, "field18"};
inline constexpr std::array kTable{Info(kind),    Info(code),        Info(strategyNo), Info(date),      Info(subKind),
                                   Info(field5),  Info(value1),      Info(value2),     Info(value3),    Info(value4),
                                   Info(value5),  Info(targetPrice), Info(holdPrice),  Info(stopPrice), Info(field14),
                                   Info(field15), Info(qty),         Info(price),      Info(field18)};
static_assert(kTable.size() == 19 && Dense(kTable));
}  // namespace ruleEvent

}  // namespace ov::lines
