// The account lines from the engine's writer to the user interface's reader. The engine's record
// gets a distinct value in every field of its line (quantities above 2^31), writes its line, the
// user interface's record parses it, and every field must read back what was written. A position
// written in one place and read in another, a 64-bit quantity read as 32 bits, or a number form
// one side does not read fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/records/AccountLines.h"
#include "engine/records/AccountRecords.h"
#include "engine/records/CJanData.h"
#include "platform/text/Codepage.h"
#include "ui/core/records/AccountRecords.h"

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

// Writes the engine's record with a sample in every field, parses its line into the user
// interface's record (`parse`), and checks every field of it.
template <class Engine, class Ui, class Parse>
void RoundTrip(Parse parse)
{
    Engine e;
    Engine::Fields([&]<FieldType T>(Field<T> f, auto member) { e.*member = Sample<T, char>(f.index); });
    const std::string line = e.ToText();
    EXPECT_EQ(static_cast<std::size_t>(std::count(line.begin(), line.end(), '|')), Engine::kTable.size() - 1) << line;
    const std::u16string text = ovp::Utf8ToUtf16(line);
    Ui u;
    parse(u, text);
    Ui::Fields(
        [&]<FieldType T>(Field<T> f, auto member) { EXPECT_EQ(u.*member, (Sample<T, char16_t>(f.index))) << f.name; });
}

TEST(AccountLineRoundTrip, Holding)
{
    RoundTrip<ove::CJanData, ovui::CJanData>(
        [](ovui::CJanData& u, const std::u16string& line) { u.Parse(line, nullptr); });
}

TEST(AccountLineRoundTrip, Order)
{
    RoundTrip<ove::CCheData, ovui::CCheData>(
        [](ovui::CCheData& u, const std::u16string& line) { u.Parse(line, nullptr); });
}

TEST(AccountLineRoundTrip, StrategyAndTradeLog)
{
    RoundTrip<ove::CMMData, ovui::CMMData>(
        [](ovui::CMMData& u, const std::u16string& line) { u.Parse(line, nullptr); });

    // The engine reads its own trade-log lines back through the same table.
    ove::CMMData written;
    written.code = "005930";
    written.orderQty = 5000000000LL;
    written.targetQty = 4000000000LL;
    written.holdValue = -1.25;
    ove::CMMData back;
    back.Parse(written.ToText());
    EXPECT_EQ(back.ToText(), written.ToText());
    EXPECT_EQ(back.orderQty, 5000000000LL);
}

TEST(AccountLineRoundTrip, RuleEvent)
{
    RoundTrip<ove::CMMEventData, ovui::OV1EVENT>([](ovui::OV1EVENT& u, const std::u16string& line) { u.Parse(line); });
}

}  // namespace
