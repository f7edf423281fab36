// The account lines from the engine's writer to the user interface's reader. Each line's table
// binds the engine's member to the user interface's member of every position; the engine record
// gets a distinct value per position (quantities above 2^31), writes its line, the user interface
// parses it, and every member must read back what was written. A position written in one place and
// read in another, a 64-bit quantity read as 32 bits, or a table field either side leaves out fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/records/AccountLines.h"
#include "engine/records/CCheData.h"
#include "engine/records/CJanData.h"
#include "engine/records/CMMData.h"
#include "engine/records/CMMEventData.h"
#include "platform/text/Codepage.h"
#include "ui/core/records/CCheData.h"
#include "ui/core/records/CJanData.h"
#include "ui/core/records/CMMData.h"
#include "ui/core/records/OV1EVENT.h"

namespace {

using ov::lines::Field;
using ov::lines::FieldType;
using ov::lines::HeldAs;

// A value per position that no neighbour shares; 64-bit fields are above 2^31.
template <FieldType T, class Ch>
HeldAs<T, Ch> Sample(std::size_t index)
{
    const auto i = static_cast<int>(index);
    if constexpr (T == FieldType::Text) {
        const std::string text = "t" + std::to_string(i) + (i % 2 ? "-x" : "");
        return HeldAs<T, Ch>(text.begin(), text.end());
    } else if constexpr (T == FieldType::Char) {
        return static_cast<Ch>('A' + i);
    } else if constexpr (T == FieldType::Int) {
        return i % 3 ? 100000 + i : -(2000000 + i);
    } else if constexpr (T == FieldType::Int64) {
        return 3000000000LL + i * 1000000007LL;
    } else {
        return i % 2 ? i + 0.25 : -(i + 0.75);
    }
}

template <class Engine, class Ui>
struct Binding {
    std::size_t index;
    std::function<void(Engine&)> write;
    std::function<void(const Ui&)> check;
};

// One position: the engine's member and the user interface's member, each of exactly the table's
// type in its program.
template <class Engine, class Ui, FieldType T, class E, class U>
Binding<Engine, Ui> Bind(Field<T> f, E& (*engineMember)(Engine&), const U& (*uiMember)(const Ui&))
{
    static_assert(std::is_same_v<E, HeldAs<T, char>> && std::is_same_v<U, HeldAs<T, char16_t>>);
    return {f.index, [f, engineMember](Engine& e) { engineMember(e) = Sample<T, char>(f.index); },
            [f, uiMember](const Ui& u) { EXPECT_EQ(uiMember(u), (Sample<T, char16_t>(f.index))) << f.name; }};
}
template <class Engine, class Ui, FieldType T, class E, class U>
Binding<Engine, Ui> Bind(Field<T> f, E Engine::*engineMember, U Ui::*uiMember)
{
    static_assert(std::is_same_v<E, HeldAs<T, char>> && std::is_same_v<U, HeldAs<T, char16_t>>);
    return {f.index, [f, engineMember](Engine& e) { e.*engineMember = Sample<T, char>(f.index); },
            [f, uiMember](const Ui& u) { EXPECT_EQ(u.*uiMember, (Sample<T, char16_t>(f.index))) << f.name; }};
}

template <class Engine, class Ui, class Parse, std::size_t N>
void RoundTrip(const std::array<ov::lines::FieldInfo, N>& table, const std::vector<Binding<Engine, Ui>>& bindings,
               Parse parse)
{
    std::set<std::size_t> bound;
    for (const auto& b : bindings)
        EXPECT_TRUE(bound.insert(b.index).second) << "position " << b.index << " bound twice";
    for (const auto& field : table)
        EXPECT_TRUE(bound.count(field.index)) << field.name << " is bound on both sides";
    EXPECT_EQ(bound.size(), N);

    Engine e;
    for (const auto& b : bindings)
        b.write(e);
    const std::string line = e.ToText();
    EXPECT_EQ(static_cast<std::size_t>(std::count(line.begin(), line.end(), '|')), N - 1) << line;
    const std::u16string text = ovp::Utf8ToUtf16(line);
    Ui u;
    parse(u, text);
    for (const auto& b : bindings)
        b.check(u);
}

namespace h = ov::lines::holding;
namespace o = ov::lines::order;
namespace s = ov::lines::strategy;
namespace ev = ov::lines::ruleEvent;
using EJan = ove::CJanData;
using UJan = ovui::CJanData;
using ECje = ove::CCheData;
using UCje = ovui::CCheData;
using EMm = ove::CMMData;
using UMm = ovui::CMMData;
using EEv = ove::CMMEventData;
using UEv = ovui::OV1EVENT;

TEST(AccountLineRoundTrip, Holding)
{
    RoundTrip<EJan, UJan>(h::kTable,
                          {Bind(h::code, &EJan::code, &UJan::code),
                           Bind(h::loanDate, &EJan::loanDate, &UJan::loanDate),
                           Bind(h::expiryDate, &EJan::secondDate, &UJan::expiryDate),
                           Bind(h::purchaseAmount, &EJan::amount, &UJan::purchaseAmount),
                           Bind(h::avgPrice, &EJan::basePrice, &UJan::avgPrice),
                           Bind(h::qty, &EJan::holdingQty, &UJan::qty),
                           Bind(h::sellableQty, &EJan::sellableQty, &UJan::sellableQty),
                           Bind(h::holdType, &EJan::holdKind, &UJan::holdType),
                           Bind(h::targetPct, &EJan::targetPercent, &UJan::targetPct),
                           Bind(h::stopPct, &EJan::stopPercent, &UJan::stopPct),
                           Bind(h::holdPct, &EJan::holdPercent, &UJan::holdPct),
                           Bind(h::targetPrice, &EJan::targetLine, &UJan::targetPrice),
                           Bind(h::stopPrice, &EJan::stopLine, &UJan::stopPrice),
                           Bind(h::holdPrice, &EJan::holdLine, &UJan::holdPrice),
                           Bind(h::splitCount, &EJan::splitCount, &UJan::splitCount),
                           Bind(h::splitSeconds, &EJan::splitInterval, &UJan::splitSeconds),
                           Bind(h::strategyNo, &EJan::ruleNumber, &UJan::strategyNo),
                           Bind(h::priceSeed, &EJan::currentPrice, &UJan::priceSeed),
                           Bind(h::creditCode, &EJan::text, &UJan::creditCode),
                           Bind(h::strategyDate, &EJan::reserved1, &UJan::strategyDate),
                           Bind(h::strategyQty, &EJan::reserved2, &UJan::strategyQty),
                           Bind(h::firstSellPct, &EJan::targetSplitBase, &UJan::firstSellPct),
                           Bind(h::holdLineOnly, &EJan::holdMode, &UJan::holdLineOnly)},
                          [](UJan& u, const std::u16string& line) { u.Parse(line, nullptr); });
}

TEST(AccountLineRoundTrip, Order)
{
    RoundTrip<ECje, UCje>(
        o::kTable,
        {Bind(o::code, &ECje::code, &UCje::code), Bind(o::orderNo, &ECje::orderNo, &UCje::orderNo),
         Bind(o::side, &ECje::text1, &UCje::side), Bind(o::orderQty, &ECje::orderQty, &UCje::orderQty),
         Bind(o::orderPrice, &ECje::orderPrice, &UCje::orderPrice),
         Bind(o::filledQty, &ECje::execQty, &UCje::filledQty), Bind(o::fillPrice, &ECje::execPrice, &UCje::fillPrice),
         Bind(o::openQty, &ECje::remainQty, &UCje::openQty),
         Bind(o::parentOrderNo, &ECje::parentOrderNo, &UCje::field8),
         Bind(o::orderTime, &ECje::orderTime, &UCje::field9), Bind(o::media, &ECje::text2, &UCje::media),
         Bind(o::field11, &ECje::code2, &UCje::field11), Bind(o::priceSeed, &ECje::currentPrice, &UCje::priceSeed),
         Bind(o::field13, &ECje::code3, &UCje::field13), Bind(o::loanDate, &ECje::number, &UCje::loanDate),
         Bind(o::field15, &ECje::text3, &UCje::field15)},
        [](UCje& u, const std::u16string& line) { u.Parse(line, nullptr); });
}

TEST(AccountLineRoundTrip, StrategyAndTradeLog)
{
    RoundTrip<EMm, UMm>(s::kTable,
                        {Bind(s::code, &EMm::code, &UMm::code),
                         Bind(s::field1, &EMm::number2, &UMm::field1),
                         Bind(s::strategyNo, &EMm::strategyNo, &UMm::strategyNo),
                         Bind(s::name, &EMm::name, &UMm::name),
                         Bind(s::field4, &EMm::text5, &UMm::field4),
                         Bind(s::remainingQty, &EMm::qtyToGo, &UMm::remainingQty),
                         Bind(s::availableQty, &EMm::number7, &UMm::availableQty),
                         Bind(s::field7, &EMm::number8, &UMm::field7),
                         Bind(s::creditCode, &EMm::creditCode, &UMm::creditCode),
                         Bind(s::loanDate, &EMm::loanDate, &UMm::loanDate),
                         Bind(s::priceSeed, &EMm::number11, &UMm::priceSeed),
                         Bind(s::execNote, &EMm::orderKind, &UMm::execNote),
                         Bind(s::startDate, &EMm::startDate, &UMm::startDate),
                         Bind(s::endDate, &EMm::endDate, &UMm::endDate),
                         Bind(s::targetQty, &EMm::strategyQty, &UMm::targetQty),
                         Bind(s::buyLow, &EMm::lowerBound, &UMm::buyLow),
                         Bind(s::buyHigh, &EMm::upperBound, &UMm::buyHigh),
                         Bind(s::splitBuyCount, &EMm::count, &UMm::splitBuyCount),
                         Bind(s::splitBuySeconds, &EMm::interval, &UMm::splitBuySeconds),
                         Bind(s::targetPct, &EMm::targetPercent, &UMm::targetPct),
                         Bind(s::stopPct, &EMm::stopPercent, &UMm::stopPct),
                         Bind(s::holdType, &EMm::holdKind, &UMm::holdType),
                         Bind(s::holdValue, &EMm::holdValue, &UMm::holdValue),
                         Bind(s::firstSellPct, &EMm::targetSplitBase, &UMm::firstSellPct),
                         Bind(s::splitSellCount, &EMm::splitCount, &UMm::splitSellCount),
                         Bind(s::splitSellSeconds, &EMm::splitInterval, &UMm::splitSellSeconds),
                         Bind(s::field26, &EMm::text27, &UMm::field26),
                         Bind(s::orderNo, &EMm::orderNo, &UMm::orderNo),
                         Bind(s::orderDate, &EMm::date, &UMm::field28),
                         Bind(s::orderTime, &EMm::time, &UMm::field29),
                         Bind(s::side, &EMm::side, &UMm::side),
                         Bind(s::field31, &EMm::text32, &UMm::field31),
                         Bind(s::orderQty, &EMm::orderQty, &UMm::field32),
                         Bind(s::buyPrice, &EMm::basePrice, &UMm::buyPrice),
                         Bind(s::execQty, &EMm::number35, &UMm::execQty),
                         Bind(s::execPrice, &EMm::number36, &UMm::execPrice),
                         Bind(s::execTime, &EMm::number37, &UMm::execTime),
                         Bind(s::confirmText, &EMm::text38, &UMm::confirmText),
                         Bind(s::field38, &EMm::text39, &UMm::field38),
                         Bind(s::logStrategyNo, &EMm::orderStrategyNo, &UMm::logStrategyNo)},
                        [](UMm& u, const std::u16string& line) { u.Parse(line, nullptr); });

    // The engine reads its own trade-log lines back through the same table.
    EMm written;
    written.code = "005930";
    written.orderQty = 5000000000LL;
    written.strategyQty = 4000000000LL;
    written.holdValue = -1.25;
    EMm back;
    back.Parse(written.ToText());
    EXPECT_EQ(back.ToText(), written.ToText());
    EXPECT_EQ(back.orderQty, 5000000000LL);
}

TEST(AccountLineRoundTrip, RuleEvent)
{
    std::vector<Binding<EEv, UEv>> b{Bind(ev::kind, &EEv::kind, &UEv::kind),
                                     Bind(ev::code, &EEv::code, &UEv::code),
                                     Bind(ev::strategyNo, &EEv::ruleNo, &UEv::strategyNo),
                                     Bind(ev::date, &EEv::date, &UEv::field3),
                                     Bind(ev::subKind, &EEv::orderKind, &UEv::subKind),
                                     Bind(ev::field5, &EEv::flag6, &UEv::field5),
                                     Bind(
                                         ev::targetPrice, +[](EEv& e) -> int& { return e.values[5]; },
                                         +[](const UEv& u) -> const int& { return u.targetPrice; }),
                                     Bind(
                                         ev::holdPrice, +[](EEv& e) -> int& { return e.values[6]; },
                                         +[](const UEv& u) -> const int& { return u.holdPrice; }),
                                     Bind(
                                         ev::stopPrice, +[](EEv& e) -> int& { return e.values[7]; },
                                         +[](const UEv& u) -> const int& { return u.stopPrice; }),
                                     Bind(ev::field14, &EEv::flag15, &UEv::field14),
                                     Bind(ev::field15, &EEv::flag16, &UEv::field15),
                                     Bind(ev::qty, &EEv::qty, &UEv::qty),
                                     Bind(ev::price, &EEv::price, &UEv::field17),
                                     Bind(ev::field18, &EEv::flag19, &UEv::field18)};
    // Values 1-5 are carried in an array on both sides.
    for (std::size_t i = 0; i < 5; ++i) {
        const auto f = ev::kValues[i];
        b.push_back(
            {f.index, [f, i](EEv& e) { e.values[i] = Sample<FieldType::Int, char>(f.index); },
             [f, i](const UEv& u) { EXPECT_EQ(u.fields6to10[i], (Sample<FieldType::Int, char16_t>(f.index))); }});
    }
    RoundTrip<EEv, UEv>(ev::kTable, b, [](UEv& u, const std::u16string& line) { u.Parse(line); });
}

}  // namespace
