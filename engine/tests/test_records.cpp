// The '|' lines of the engine's records: fresh lines as the user interface expects them, parsing of
// short and shifted lines, 64-bit fields and text that must not break the line apart.
#include <gtest/gtest.h>

#include "engine/records/AUTOSTG.h"
#include "engine/records/AccountRecords.h"
#include "engine/records/CJanData.h"
#include "engine/records/JONGASTG.h"
#include "engine/records/MMSTG.h"
#include "engine/tests/CommaLocale.h"

namespace ove {
namespace {

TEST(Records, FreshLines)
{
    // Readers go by position, so a changed default or an added field fails here. The empty code
    // makes the line start with '|', and percentages have two decimals.
    EXPECT_EQ(CJanData().ToText(), "|0|0|0|0|0|0|-1|3.00|-3.00|-3.00|0|0|0|10|30|0|0|00|0|0|0|0");
    EXPECT_EQ(CMMEventData().ToText(), "0||0|0||0|0|0|0|0|0|0|0|0|0|0|0|0|0");
    EXPECT_EQ(CMMData().ToText(),
              "|0|0||0|0|0|0|00|0|0|1|0|0|0|0|0|0|0|0.00|0.00|1|0.00|0|0|0|1|0|0|0|0||0|0|0|0|0|||0");
    EXPECT_EQ(CCheData().ToText(), "|0||0|0|0|0|0|0|0|||0||0|");
}

TEST(Records, SixtyFourBitFieldsAndSigns)
{
    CJanData j;
    j.code = "005930";
    // Larger than 2^53, so a detour through double would change the last digits:
    // 123456789012345678 would become 123456789012345680.
    j.purchaseAmount = 123456789012345678LL;
    j.qty = -3000000000LL;
    const std::string line = j.ToText();
    EXPECT_NE(line.find("|123456789012345678|"), std::string::npos);
    EXPECT_NE(line.find("|-3000000000|"), std::string::npos);

    CMMData m;
    m.orderQty = 5000000000LL;
    CMMData back;
    back.Parse(m.ToText());
    EXPECT_EQ(back.orderQty, 5000000000LL);
}

TEST(Records, TextFieldsCannotShiftTheLine)
{
    CMMData m;
    m.code = "005930";
    // The '|', the carriage return and the newline each become one space, which is why the name
    // reads back with two spaces at its end.
    m.name = "삼성|전자\r\n";
    m.orderNo = 77;
    const std::string line = m.ToText();
    // 39 separators make 40 fields; one let through from the name would move the order number out
    // of its place.
    EXPECT_EQ(std::count(line.begin(), line.end(), '|'), 39);
    CMMData back;
    back.Parse(line);
    EXPECT_EQ(back.orderNo, 77);
    EXPECT_EQ(back.name, "삼성 전자  ");

    CMMEventData e;
    e.kind = '|';
    e.code = "A|B";
    EXPECT_EQ(e.ToText().substr(0, 6), " |A B|");
}

TEST(Records, MMDataRoundTripAndShortLine)
{
    CMMData m;
    m.code = "005930";
    m.strategyNo = 12;
    m.execNote = "O";
    m.targetPct = 3.5;
    m.stopPct = -2.25;
    m.holdType = 4;
    m.orderNo = 12345;
    m.orderDate = 20261214;
    m.side = 2;
    m.logStrategyNo = 9;
    m.confirmText = "x";
    CMMData back;
    back.Parse(m.ToText());
    // Comparing the two lines covers the fields not set above as well. Both percentages fit in two
    // decimals, so nothing is lost to rounding.
    EXPECT_EQ(back.ToText(), m.ToText());

    CMMData shortLine;
    shortLine.Parse("000660|1|2|SK");
    EXPECT_EQ(shortLine.code, "000660");
    EXPECT_EQ(shortLine.name, "SK");
    EXPECT_EQ(shortLine.field4, "");  // missing text: empty, not the default
    EXPECT_EQ(shortLine.execNote, "");
    EXPECT_EQ(shortLine.holdType, 0);  // missing number: 0
    EXPECT_EQ(shortLine.logStrategyNo, 0);
}

TEST(Records, StrategyLines)
{
    MMSTG fresh;
    EXPECT_EQ(fresh.cut, -3.0);
    EXPECT_EQ(fresh.target, 3.0);
    AUTOSTG freshAuto;
    EXPECT_EQ(freshAuto.unitQty, 1);
    EXPECT_EQ(freshAuto.holdKind, 1);

    MMSTG r;
    // The hold value 12345.6 becomes the hold price 12345: it is cut, not rounded to 12346.
    r.Parse("7|005930|0|x|-2.5|4.5|12345.6|4|0|3|30|50|100|10|1|2|3|100|1|9900");
    EXPECT_EQ(r.seqNo, 7);
    EXPECT_EQ(r.code, "005930");
    EXPECT_EQ(r.cut, -2.5);
    EXPECT_EQ(r.holdKind, 4);
    EXPECT_EQ(r.holdMode, 1);
    EXPECT_EQ(r.holdPrice, 12345);  // HOLDMM 1 without HOLDPRC takes HOLDV
    EXPECT_EQ(r.highPrice, 9900);
    EXPECT_EQ(r.qty, 100);

    AUTOSTG a;
    // The same line without the leading '|' is parsed in the locale test below, so both forms have
    // to be accepted.
    a.Parse("|31|x|035720|01|50000|52000|3|10|100|5|20|-3|5|0|2|4|30|50");
    EXPECT_EQ(a.seq, 31);  // the leading '|' shifts every piece
    EXPECT_EQ(a.code, "035720");
    EXPECT_EQ(a.creditCode, "01");
    EXPECT_EQ(a.upperBound, 52000);
    EXPECT_EQ(a.targetSplitBase, 50);

    JONGASTG j;
    j.Parse("5|x|000660|20261201|20261231");
    EXPECT_EQ(j.code, "000660");
    EXPECT_EQ(j.endDate, 20261231);
    EXPECT_EQ(j.qty, 0);  // short line: the rest stays at defaults
    EXPECT_EQ(j.cut, 0.0);
}

// The desktop's locale may write and read ',' as the decimal point; the lines are read by the user
// interface and the relay server by position and with '.', whatever locale the engine runs in.
TEST(Records, DecimalPointIsADotInEveryLocale)
{
    test::CommaLocale comma;
    // Without such a locale the test would pass without checking anything, so it is reported as
    // skipped.
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma available";

    EXPECT_EQ(CJanData().ToText(), "|0|0|0|0|0|0|-1|3.00|-3.00|-3.00|0|0|0|10|30|0|0|00|0|0|0|0");
    EXPECT_EQ(CMMData().ToText(),
              "|0|0||0|0|0|0|00|0|0|1|0|0|0|0|0|0|0|0.00|0.00|1|0.00|0|0|0|1|0|0|0|0||0|0|0|0|0|||0");

    struct Case {
        const char* piece;
        double value;
    } reads[] = {
        {"2.5", 2.5}, {"-2.25", -2.25}, {"12345.6", 12345.6}, {" 3.75abc", 3.75}, {"7", 7.0},
    };
    for (const auto& c : reads) {
        CMMData m;
        // Nineteen pieces stand in front, which makes the tested one the twentieth, the target
        // percentage. " 3.75abc" shows that a leading space is skipped and reading stops at the
        // first character that is not part of the number.
        m.Parse(std::string("000660|0|0|n|0|0|0|0|00|0|0|1|0|0|0|0|0|0|0|") + c.piece);
        EXPECT_EQ(m.targetPct, c.value) << c.piece;
    }

    MMSTG r;
    r.Parse("7|005930|0|x|-2.5|4.5|12345.6|4|0|3|30|50|100|10|1|2|3|100|1|9900");
    EXPECT_EQ(r.cut, -2.5);
    EXPECT_EQ(r.target, 4.5);
    EXPECT_EQ(r.holdPrice, 12345);
    AUTOSTG a;
    a.Parse("31|x|035720|01|50000|52000|3|10|100|5|20|-3.5|5.25|0|2|4|30|50");
    EXPECT_EQ(a.cut, -3.5);
    EXPECT_EQ(a.target, 5.25);
    JONGASTG j;
    j.Parse("5|x|000660|20261201|20261231|10|-1.5|2.5|0.5");
    EXPECT_EQ(j.cut, -1.5);
    EXPECT_EQ(j.holdValue, 0.5);

    CMMData m;
    // The line keeps two decimals, so 3.456 comes back as 3.46, and -0.004 as a zero, which
    // compares equal whatever its sign.
    m.targetPct = 3.456;
    m.stopPct = -0.004;
    m.holdValue = 12345.675;
    CMMData back;
    back.Parse(m.ToText());
    EXPECT_EQ(back.targetPct, 3.46);
    EXPECT_EQ(back.stopPct, -0.0);
    EXPECT_EQ(m.ToText().find(','), std::string::npos);
}

}  // namespace
}  // namespace ove
