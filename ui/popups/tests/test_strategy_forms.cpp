// The rules of the three strategy popups on their fields, without a window: what loading shows,
// what each arrow and key release makes of a field, what OK refuses (with the edit to focus) and
// what it writes for the engine, in its order; deleting; letters in any number field, refused when
// the field is left and at OK, never turned into a number.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "common/numbers/NumberText.h"
#include "ui/popups/AutoTradeForm.h"
#include "ui/popups/ClosingTradeForm.h"
#include "ui/popups/HoldingStrategyForm.h"

namespace ovui {
namespace {

// The caller's tags follow GBN and end right before `</PKT>`, so a tag appended by a form lands
// after them. Tests that compare the tail of the packet rely on that layout.
ov::Packet P(const std::u16string& tags)
{
    return ov::Packet(u"<PKT><GBN>1006</GBN>" + tags + u"</PKT>");
}

// The defaults describe the poorest context: an empty settings packet, no assets and no current
// price. A test that passes nothing therefore gets the forms' own defaults, and a price check that
// needs a quote has none to work with.
StrategyContext Ctx(const std::u16string& settings = {}, std::int64_t assets = 0,
                    std::optional<std::int64_t> price = std::nullopt)
{
    StrategyContext c;
    c.settings = ov::Packet(u"<PKT><GBN>0</GBN>" + settings + u"</PKT>");
    c.estimatedAssets = assets;
    c.currentPrice = price;
    // A fixed date as yyyymmdd, so the buy periods expected further down do not depend on the day
    // the tests run.
    c.serverDate = 20261214;
    return c;
}

// The tags after the caller's ones, as OK leaves them.
std::u16string After(const ov::Packet& p, const std::u16string& from)
{
    // The search finds the first occurrence of the tag, and the result runs to the end of the
    // packet, `</PKT>` included. An unexpected tag written at the end therefore fails the
    // comparison as well as a missing or misplaced one.
    const std::u16string& t = p.GetText();
    const auto at = t.find(from);
    // substr with npos would throw std::out_of_range. Returning a readable text instead lets
    // EXPECT_EQ print which tag was not found.
    return at == std::u16string::npos ? u"(missing " + from + u")" : t.substr(at);
}

// Quantity is amount divided by price, rounded down; the amount shown is then quantity times
// price, not the amount asked for. At 1,003 without a WON setting, 100,000 / 1,003 gives 99
// shares, and 99 x 1,003 shows 99,297. The low price is the high less the range percent: 1,003 x
// 0.99 = 992.97, cut to 992.
TEST(AutoTradeForm, LoadingResolvesPriceAmountQuantityAndTheRangeOnTheTickGrid)
{
    struct Case {
        const char* name;
        std::u16string packet, settings;
        std::int64_t assets;
        std::optional<std::int64_t> quote;
        std::u16string qty, high, low, amount, perSplit;
    };
    // A stored APRC is moved to the nearest tick, an exact half going down: with a tick of 10,
    // 10,025 becomes 10,020 and 10,026 becomes 10,030. The ETF row has a tick of 5, so 10,003
    // becomes 10,005. Shares per split buy are the quantity over the split count, at least 1: 9 /
    // 10 shows 1. With WP 1, 10 % of 12,345,678 is 1,234,567, which buys 123 shares at 10,000. A
    // stored split count of 0 leaves the per-split field blank.
    const Case cases[] = {
        {"range 1 % of 10,000",
         u"<BPRC>10000</BPRC><MARKET>1</MARKET>",
         u"<WON>1000000</WON>",
         0,
         {},
         u"100",
         u"10,000",
         u"9,900",
         u"1,000,000",
         u"10"},
        {"1,003 truncated then tick 1",
         u"<BPRC>1003</BPRC><MARKET>1</MARKET>",
         u"",
         0,
         {},
         u"99",
         u"1,003",
         u"992",
         u"99,297",
         u"9"},
        {"exact half tick goes down",
         u"<BPRC>10100</BPRC><APRC>10025</APRC><MARKET>1</MARKET>",
         u"",
         0,
         {},
         u"9",
         u"10,100",
         u"10,020",
         u"90,900",
         u"1"},
        {"past the half goes up",
         u"<BPRC>10100</BPRC><APRC>10026</APRC><MARKET>1</MARKET>",
         u"",
         0,
         {},
         u"9",
         u"10,100",
         u"10,030",
         u"90,900",
         u"1"},
        {"an ETF's tick is 5",
         u"<BPRC>10100</BPRC><APRC>10003</APRC><MARKET>1</MARKET><ETFGUBUN>1</ETFGUBUN>",
         u"",
         0,
         {},
         u"9",
         u"10,100",
         u"10,005",
         u"90,900",
         u"1"},
        {"WP 1: BJ % of the assets",
         u"<BPRC>10000</BPRC><MARKET>1</MARKET>",
         u"<WP>1</WP><BJ>10</BJ>",
         12345678,
         {},
         u"123",
         u"10,000",
         u"9,900",
         u"1,230,000",
         u"12"},
        {"WP 1 without assets: 0 shares",
         u"<BPRC>10000</BPRC><MARKET>1</MARKET>",
         u"<WP>1</WP>",
         0,
         {},
         u"0",
         u"10,000",
         u"9,900",
         u"0",
         u"1"},
        {"CPRC when BPRC is 0",
         u"<BPRC>0</BPRC><CPRC>5000</CPRC><MARKET>1</MARKET>",
         u"",
         0,
         {},
         u"20",
         u"5,000",
         u"4,950",
         u"100,000",
         u"2"},
        {"the main view's price", u"<SHCODE>005930</SHCODE><MARKET>1</MARKET>", u"<CNT>0</CNT>", 0, 20000, u"5",
         u"20,000", u"19,800", u"100,000", u""},
        {"a stored quantity wins",
         u"<BPRC>10000</BPRC><QTY>7</QTY><MARKET>1</MARKET>",
         u"",
         0,
         {},
         u"7",
         u"10,000",
         u"9,900",
         u"70,000",
         u"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The form works on this packet rather than on a copy of it: the check of BPRC at the end
        // of the loop reads from p what Load wrote. The packet therefore has to outlive the form.
        ov::Packet p = P(c.packet);
        AutoTradeForm f(p, Ctx(c.settings, c.assets, c.quote));
        // Load reports whether a price was found, and the fields are only meaningful after it
        // returned true.
        ASSERT_TRUE(f.Load());
        EXPECT_EQ(f.Text(101), c.qty);
        EXPECT_EQ(f.Text(103), c.high);
        EXPECT_EQ(f.Text(104), c.low);
        EXPECT_EQ(f.Text(102), c.amount);
        // Field 107 is derived from quantity and split count, so this column fails if either one
        // is resolved wrongly.
        EXPECT_EQ(f.Text(107), c.perSplit);
        // The resolved price is in the packet for the engine.
        EXPECT_EQ(p.GetTagInt64("BPRC", 0), ov::ParseInt64(c.high));
    }
    // No price anywhere: the popup cannot open, and the packet is untouched.
    ov::Packet none = P(u"<SHCODE>005930</SHCODE>");
    // A copy made before Load, so that the comparison below would catch even a partial write by a
    // Load that fails.
    const ov::Packet before = none;
    AutoTradeForm f(none, Ctx());
    EXPECT_FALSE(f.Load());
    EXPECT_EQ(none, before);
}

// With neither settings nor stored values the form starts from its own defaults. The amount of
// 100,000 at 10,000 gives 10 shares, and the first sell of 50 % of them gives the 5 in field 115.
TEST(AutoTradeForm, DefaultsCreditAndTheDeleteButton)
{
    ov::Packet fresh = P(u"<BPRC>10000</BPRC><MARKET>1</MARKET>");
    AutoTradeForm f(fresh, Ctx());
    ASSERT_TRUE(f.Load());
    // The first element names std::pair because the other braces have no type of their own from
    // which the list's element type could be deduced.
    for (auto [id, text] : {std::pair{105, u"10"},
                            {106, u"30"},
                            {145, u"1"},
                            {109, u"3.00"},
                            {113, u"-3.00"},
                            {111, u"-3.00"},
                            {114, u"50"},
                            {116, u"10"},
                            {117, u"30"},
                            {115, u"5"}})
        EXPECT_EQ(f.Text(id), text) << id;
    EXPECT_EQ(f.HoldType(), 3);
    EXPECT_FALSE(f.DeleteShown());
    // 102, 107 and 115 are results of other fields (amount, shares per split buy, shares of the
    // first sell). They are disabled so that the user cannot type a value that contradicts its
    // sources.
    EXPECT_FALSE(f.Field(102).enabled);
    EXPECT_FALSE(f.Field(107).enabled);
    EXPECT_FALSE(f.Field(115).enabled);

    struct Credit {
        std::u16string tags;
        bool shown, checked;
        std::u16string label;
    };
    // The presence of SINCODE_S decides whether the credit box is shown, and its value whether it
    // is checked: 01 checks it, while 00, 0 and an empty tag show it unchecked. ET_SJKRATE alone
    // does not bring the box up.
    const Credit credits[] = {
        {u"<SINCODE_S>01</SINCODE_S>", true, true, u"신용자동매수"},
        {u"<SINCODE_S>00</SINCODE_S>", true, false, u"자동매수"},
        {u"<SINCODE_S>0</SINCODE_S>", true, false, u"자동매수"},
        {u"<SINCODE_S></SINCODE_S><SEQNO>12</SEQNO>", true, false, u"자동매수"},
        {u"<ET_SJKRATE>100</ET_SJKRATE>", false, false, u"자동매수"},
    };
    for (const Credit& c : credits) {
        ov::Packet p = P(u"<BPRC>10000</BPRC>" + c.tags);
        AutoTradeForm g(p, Ctx());
        ASSERT_TRUE(g.Load());
        EXPECT_EQ(g.CreditShown(), c.shown);
        EXPECT_EQ(g.Credit(), c.checked);
        // The OK button's label and background both follow the credit check, so the user sees
        // before confirming which kind of order is registered.
        EXPECT_EQ(g.OkLabel(), c.label);
        EXPECT_EQ(g.OkBack(), c.checked ? 0x1E28EBu : 0x8544F4u);
        // In this popup a SEQNO in the packet is what shows the delete button. The expectation is
        // read from the row's own tags, so a new row needs no extra column for it.
        EXPECT_EQ(g.DeleteShown(), c.tags.find(u"SEQNO") != std::u16string::npos);
    }
}

// One row per rule of the arrows and key releases: the fields set before, the event, the fields
// expected after. The form starts at 10,000 (market 1, 100 shares, range 9,900).
TEST(AutoTradeForm, ArrowsAndKeyReleasesRowByRow)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::u16string>> set;
        std::function<void(AutoTradeForm&)> act;
        std::vector<std::pair<int, std::u16string>> expect;
        // The BPRC tag expected after the event. Of these rows, only those that step the high
        // price with its own arrow change it. When the low price pushes the high to 10,110, field
        // 103 shows that, but the tag still holds 10,000 at this point.
        std::int64_t packetHigh = 10000;
    };
    // The inner lambda captures by value because it is called from the table after the outer
    // lambda's parameters are gone.
    const auto arrow = [](int a, int d) { return [a, d](AutoTradeForm& f) { f.Arrow(a, d); }; };
    const auto key = [](int id) { return [id](AutoTradeForm& f) { f.KeyUp(id); }; };
    // Negative is up, as with the delta of a spin button. The row with a step of 0 pins down that
    // only a positive step goes down.
    const int up = -1, down = 1;
    // Quantity 101 gives 101 x 10,000 = 1,010,000, 10 shares per split and 50 for the first sell
    // (50.5 cut). The high price moved alone leaves the low where it is until they would cross;
    // then the other end is set one range away: high 9,990 gives low 9,890, and low 10,010 gives
    // high 10,110. At a band edge, a step down uses the tick of the band being entered: 20,000
    // goes to 19,990, not 19,950. A hold percentage that would reach or pass 0 stops at -0.10.
    const Case cases[] = {
        {"qty up", {}, arrow(132, up), {{101, u"101"}, {102, u"1,010,000"}, {107, u"10"}, {115, u"50"}}},
        {"qty 1 down stays 1", {{101, u"1"}}, arrow(132, down), {{101, u"1"}, {102, u"10,000"}}},
        {"a change of 0 counts as up", {}, arrow(132, 0), {{101, u"101"}}},
        {"split buys down", {{105, u"4"}}, arrow(135, down), {{105, u"3"}, {107, u"33"}}},
        {"split buys 1 down stays 1", {{105, u"1"}}, arrow(135, down), {{105, u"1"}}},
        {"seconds up", {}, arrow(136, up), {{106, u"31"}}},
        {"split sells down", {{116, u"0"}}, arrow(140, down), {{116, u"1"}}},
        {"sell seconds up", {}, arrow(141, up), {{117, u"31"}}},
        {"first sell by 5", {}, arrow(139, up), {{114, u"55"}, {115, u"55"}}},
        {"first sell not above 100", {{114, u"98"}}, arrow(139, up), {{114, u"100"}}},
        {"first sell not below 0", {{114, u"3"}}, arrow(139, down), {{114, u"0"}, {115, u"0"}}},
        {"target by 0.5", {}, arrow(137, up), {{109, u"3.50"}}},
        {"stop by 0.5", {}, arrow(138, down), {{113, u"-3.50"}}},
        {"range up moves the low price", {}, arrow(146, up), {{145, u"1.50"}, {104, u"9,850"}}},
        {"range not below 0", {{145, u"0.3"}}, arrow(146, down), {{145, u"0.00"}, {104, u"10,000"}}},
        {"range not above 100", {{145, u"99.8"}}, arrow(146, up), {{145, u"100.00"}, {104, u"0"}}},
        {"high up by its tick", {}, arrow(133, up), {{103, u"10,010"}, {104, u"9,900"}}, 10010},
        {"high down below the low moves the low",
         {{104, u"10,000"}},
         arrow(133, down),
         {{103, u"9,990"}, {104, u"9,890"}},
         9990},
        {"low up above the high moves the high",
         {{104, u"10,000"}},
         arrow(134, up),
         {{104, u"10,010"}, {103, u"10,110"}}},
        {"low not below 0", {{104, u"0"}}, arrow(134, down), {{104, u"0"}}},
        {"low down across a band edge by the lower band's tick",
         {{104, u"20,000"}},
         arrow(134, down),
         {{104, u"19,990"}}},
        {"high down across a band edge", {{103, u"50,000"}}, arrow(133, down), {{103, u"49,950"}}, 49950},
        {"hold % never reaches 0", {{111, u"-0.05"}}, arrow(144, up), {{111, u"-0.10"}}},
        {"hold % up by 0.1", {}, arrow(144, up), {{111, u"-2.90"}}},
        {"typed quantity", {{101, u"1234"}}, key(101), {{101, u"1,234"}, {102, u"12,340,000"}, {107, u"123"}}},
        {"typed prices get commas", {{103, u"12345"}, {104, u"9000"}}, key(103), {{103, u"12,345"}, {104, u"9000"}}},
        {"split buys above 999", {{105, u"1500"}}, key(105), {{105, u"999"}}},
        {"split buys negative", {{105, u"-3"}}, key(105), {{105, u"1"}}},
        {"split buys 0 kept, divided as 1", {{105, u"0"}}, key(105), {{105, u"0"}, {107, u"100"}}},
        {"seconds clamped", {{106, u"5000"}}, key(106), {{106, u"999"}}},
        {"first sell above 100", {{114, u"150"}}, key(114), {{114, u"100"}, {115, u"100"}}},
        {"first sell negative", {{114, u"-5"}}, key(114), {{114, u"0"}, {115, u"0"}}},
        {"range below 1 typed is 0", {{145, u"0.5"}}, key(145), {{145, u"0"}, {104, u"10,000"}}},
        {"range typed 2", {{145, u"2"}}, key(145), {{145, u"2"}, {104, u"9,800"}}},
        {"target sign on focus loss", {{109, u"-2"}}, [](AutoTradeForm& f) { f.FocusLost(109); }, {{109, u"2.00"}}},
        {"stop sign on focus loss", {{113, u"3"}}, [](AutoTradeForm& f) { f.FocusLost(113); }, {{113, u"-3.00"}}},
    };
    // Each row gets a fresh packet and form, so a row never sees what an earlier one stepped or
    // wrote, and rows can be added or moved freely.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ov::Packet p = P(u"<BPRC>10000</BPRC><MARKET>1</MARKET>");
        AutoTradeForm f(p, Ctx(u"<WON>1000000</WON>"));
        ASSERT_TRUE(f.Load());
        // SetText stores the text as typed and formats nothing: in the row on typed prices, 9000
        // in field 104 keeps its missing comma after a key release in 103. The rules run only with
        // the event that follows.
        for (const auto& [id, text] : c.set)
            f.SetText(id, text);
        c.act(f);
        for (const auto& [id, text] : c.expect)
            EXPECT_EQ(f.Text(id), text) << id;
        EXPECT_EQ(p.GetTagInt64("BPRC", 0), c.packetHigh);
    }
}

// The type comes from the settings because the packet has none, while the value comes from the
// packet. Entries count from 0, so here entry 3 stands for type 4.
TEST(AutoTradeForm, HoldTypesShowTheirValue)
{
    ov::Packet p = P(u"<BPRC>10020</BPRC><MARKET>1</MARKET><HOLDV>-1.50</HOLDV>");
    AutoTradeForm f(p, Ctx(u"<HOLDTP>7</HOLDTP>"));
    ASSERT_TRUE(f.Load());
    EXPECT_EQ(f.HoldType(), 7);
    EXPECT_EQ(f.Text(111), u"-1.50");
    EXPECT_TRUE(f.ArrowShown(144));
    f.SelectHoldEntry(3);  // fixed hold price: the price on its grid
    EXPECT_TRUE(f.Field(111).enabled);
    EXPECT_EQ(f.Text(111), u"10,020");
    // For a fixed price the same arrow steps by the tick, 10 at this price, instead of by the 0.1
    // used for percentages.
    f.Arrow(144, -1);
    EXPECT_EQ(f.Text(111), u"10,030");
    // An entry without a value shows a dash in a disabled field and hides its arrow, so the price
    // of the entry chosen before cannot remain visible.
    f.SelectHoldEntry(0);
    EXPECT_FALSE(f.Field(111).enabled);
    EXPECT_EQ(f.Text(111), u"-");
    EXPECT_FALSE(f.ArrowShown(144));
}

TEST(AutoTradeForm, OkWritesInOrderAndRefusesNoQuantityDeleteAsks)
{
    // A new registration at 10,000 with 1,000,000 won: the packet the engine gets.
    ov::Packet p = P(u"<IDX>6</IDX><PROC>1</PROC><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME>"
                     u"<BPRC>10000</BPRC><MARKET>1</MARKET>");
    AutoTradeForm f(p, Ctx(u"<WON>1000000</WON>"));
    ASSERT_TRUE(f.Load());
    // OK reports 1 when the popup may close and 0 when it has to stay open. In the second case the
    // message and the edit to focus come with it.
    EXPECT_EQ(f.Ok().result, 1);
    // The whole tail is compared as one string, because both the order and the plain format
    // matter: numbers go without commas, although the fields show them with commas. SINCODE_S is
    // written as 00 even though the packet came without the tag.
    EXPECT_EQ(After(p, u"<QTY>"), u"<QTY>100</QTY><BPRC>10000</BPRC><APRC>9900</APRC><CNT>10</CNT><SEC>30</SEC>"
                                  u"<HOLDTP>3</HOLDTP><HOLDV>-3.00</HOLDV><CUT>-3.00</CUT><TARGET>3.00</TARGET>"
                                  u"<TARGETBJ>50</TARGETBJ><SCNT>10</SCNT><SSEC>30</SSEC><SINCODE_S>00</SINCODE_S>"
                                  u"</PKT>");
    // OK leaves the request kind as it came; only confirming a deletion changes it.
    EXPECT_EQ(p.GetTag("PROC"), u"1");

    // Credit, a fixed hold price, a typed target: written as shown.
    f.SetCredit(true);
    f.SelectHoldEntry(3);
    // A value chosen for its rounding. As a double, 2.675 lies slightly below itself, so plain
    // printf formatting would give 2.67. The expected 2.68 requires rounding the decimal digits
    // half up.
    f.SetText(109, u"2.675");
    EXPECT_EQ(f.Ok().result, 1);
    EXPECT_EQ(p.GetTag("SINCODE_S"), u"01");
    EXPECT_EQ(p.GetTag("HOLDTP"), u"4");
    // For a fixed hold price HOLDV carries a price, without comma or decimals; for a percentage
    // type the same tag carries two decimals, as in -3.00 above.
    EXPECT_EQ(p.GetTag("HOLDV"), u"10000");
    EXPECT_EQ(p.GetTag("TARGET"), u"2.68");

    // No quantity: the message, the focus on the quantity, the popup stays.
    f.SetText(101, u"0");
    const FormOutcome zero = f.Ok();
    EXPECT_EQ(zero.result, 0);
    EXPECT_EQ(zero.message, u"수량을 입력하세요");
    EXPECT_EQ(zero.focus, 101);

    // A full-sell hold type without a first sell quantity writes nothing.
    f.SetText(101, u"1");
    // The key release derives the first sell shares from the new quantity: 50 % of 1 share is cut
    // to 0. Without it field 115 would keep the count of the former quantity, and the check below
    // would have nothing to refuse.
    f.KeyUp(101);
    f.SelectHoldEntry(4);
    // Taken after the last edit, so that the comparison covers only what the refused OK does.
    const std::u16string before = p.GetText();
    const FormOutcome full = f.Ok();
    EXPECT_EQ(full.result, 0);
    EXPECT_EQ(full.message, u"완매도 환경설정에서는 1차 목표 수량이 1주라도 설정되어야 합니다.");
    EXPECT_EQ(p.GetText(), before);

    EXPECT_EQ(f.DeleteQuestion(), u"삼성전자의 자동매수를 삭제하시겠습니까?");
    EXPECT_EQ(f.DeleteTitle(), u"자동매수삭제확인");
    // Confirming sets PROC to 3 and returns 1, so a deletion leaves the popup the same way as a
    // successful OK. The question itself changes nothing; it takes the name from HNAME.
    EXPECT_EQ(f.ConfirmDelete().result, 1);
    EXPECT_EQ(p.GetTag("PROC"), u"3");
}

// The quantity is reckoned at the upper limit price, the most a share can cost that day: 1,000,000
// / 13,000 gives 76 shares and 76 x 13,000 = 988,000. Without an upper limit, or with one of 0, it
// is 0 shares rather than a division by zero.
TEST(ClosingTradeForm, QuantityFromTheUpperLimitAndTheBuyPeriod)
{
    struct Case {
        const char* name;
        std::u16string packet;
        std::u16string qty, amount;
        bool deleteShown;
        int start, end;
    };
    // 300,000 x 10,000 is 3,000,000,000, above the 2,147,483,647 a 32-bit int can hold, so the
    // product has to be formed in 64 bits. The last row has a month 13 and a date with dashes;
    // both ends then fall back to the server's date. In this table PROC 2 shows the delete button
    // and PROC 1 does not.
    const Case cases[] = {
        {"new: 1,000,000 at 13,000", u"<PROC>1</PROC><UPLMTPRICE>13000</UPLMTPRICE>", u"76", u"988,000", false,
         20261214, 20261214},
        {"new without an upper limit: 0 shares", u"<PROC>1</PROC>", u"0", u"0", false, 20261214, 20261214},
        {"new with an upper limit of 0", u"<PROC>1</PROC><UPLMTPRICE>0</UPLMTPRICE>", u"0", u"0", false, 20261214,
         20261214},
        {"stored, 64-bit amount",
         u"<PROC>2</PROC><QTY>300000</QTY><UPLMTPRICE>10000</UPLMTPRICE><ST>20261201</ST><ED>20261231</ED>", u"300,000",
         u"3,000,000,000", true, 20261201, 20261231},
        {"dates that are no days", u"<PROC>2</PROC><ST>20261340</ST><ED>2026-12-31</ED>", u"0", u"0", true, 20261214,
         20261214},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ov::Packet p = P(c.packet);
        ClosingTradeForm f(p, Ctx(u"<WON>1000000</WON>"));
        f.Load();
        EXPECT_EQ(f.Text(101), c.qty);
        EXPECT_EQ(f.Text(102), c.amount);
        EXPECT_EQ(f.DeleteShown(), c.deleteShown);
        EXPECT_EQ(f.StartDate(), c.start);
        EXPECT_EQ(f.EndDate(), c.end);
    }
}

// Each hold type a packet or the settings may carry: the entry it shows and what OK writes back.
// The fixed hold lines are not offered here: 4 shows as 3 and 8 as 7, never as another type, and
// OK never writes 0.
TEST(ClosingTradeForm, HoldTypeMappingRoundTrip)
{
    struct Case {
        // P puts the type into the packet, S into the settings. In an S row the packet has no
        // HOLDTP, so the settings decide.
        std::u16string where;
        int given, entry, written;
    };
    // Type 4 is missing from the list, so from entry 3 on the type is the entry plus 2: entry 3 is
    // type 5 and entry 5 is type 7. Using entry + 1 here would store the wrong rule. 0 and 9 are
    // no known types and fall back to 3.
    const Case cases[] = {
        {u"P", 1, 0, 1}, {u"P", 2, 1, 2}, {u"P", 3, 2, 3}, {u"P", 5, 3, 5}, {u"P", 6, 4, 6},
        {u"P", 7, 5, 7}, {u"S", 4, 2, 3}, {u"P", 8, 5, 7}, {u"P", 0, 2, 3}, {u"P", 9, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        std::u16string h;
        // The digits of a decimal number are ASCII, so widening each char gives the same digit in
        // UTF-16; the standard library has no to_string for char16_t.
        for (char ch : std::to_string(c.given))
            h += static_cast<char16_t>(ch);
        // 50 % of 10 shares gives 5 for the first sell. A full-sell type such as 5 is refused
        // without any, so these two tags let OK succeed for every row.
        ov::Packet p = P(u"<PROC>2</PROC><QTY>10</QTY><TARGETBJ>50</TARGETBJ>" +
                         (c.where == u"P" ? u"<HOLDTP>" + h + u"</HOLDTP>" : u""));
        ClosingTradeForm f(p, Ctx(c.where == u"S" ? u"<HOLDTP>" + h + u"</HOLDTP>" : u""));
        f.Load();
        EXPECT_EQ(f.HoldEntry(), c.entry);
        EXPECT_EQ(f.HoldEntries().size(), 6u);
        EXPECT_EQ(f.Ok().result, 1);
        // The default of -1 differs from each expected type, so a tag that was not written fails
        // here instead of passing as 0.
        EXPECT_EQ(p.GetTagInt64("HOLDTP", -1), c.written);
        // Only the two percentage types, 3 and 7, have a value to edit in this popup.
        EXPECT_EQ(f.Field(111).enabled, c.written == 3 || c.written == 7);
    }
}

TEST(ClosingTradeForm, OkWritesInOrderAndRefuses)
{
    ov::Packet p = P(u"<IDX>7</IDX><PROC>1</PROC><HNAME>카카오</HNAME><UPLMTPRICE>13000</UPLMTPRICE>"
                     u"<CPRC>10000</CPRC><MARKET>1</MARKET>");
    // The target comes from the settings and is shown with two decimals, 4 as 4.00; the stop has
    // no setting and falls back to -3.00.
    ClosingTradeForm f(p, Ctx(u"<WON>1000000</WON><TARGET>4</TARGET>"));
    f.Load();
    EXPECT_EQ(f.Text(109), u"4.00");
    EXPECT_EQ(f.Text(113), u"-3.00");
    EXPECT_EQ(f.Ok().result, 1);
    // The order differs from the auto popup's: the buy period follows the quantity, and there are
    // no BPRC, APRC, CNT, SEC or SINCODE_S tags after it.
    EXPECT_EQ(After(p, u"<QTY>"), u"<QTY>76</QTY><ST>20261214</ST><ED>20261214</ED><HOLDTP>3</HOLDTP>"
                                  u"<HOLDV>-3.00</HOLDV><CUT>-3.00</CUT><TARGET>4.00</TARGET><TARGETBJ>50</TARGETBJ>"
                                  u"<SCNT>10</SCNT><SSEC>30</SSEC></PKT>");

    // The picker: an amount against CPRC.
    ov::Packet won(u"<PKT><GBN>0</GBN><EA>WON</EA><VV>500000</VV></PKT>");
    // Two prices are at work: the picked amount is divided by CPRC, 500,000 / 10,000 = 50 shares,
    // but the amount shown is still reckoned at the upper limit, 50 x 13,000 = 650,000.
    f.PickedQuantity(won);
    EXPECT_EQ(f.Text(101), u"50");
    EXPECT_EQ(f.Text(102), u"650,000");

    // A full-sell type without a first sell quantity: QTY, ST and ED are written, nothing else.
    f.SetText(101, u"1");
    f.KeyUp(101);
    // Entry 3 is a full-sell type here, while the auto popup reaches one with entry 4, because
    // this list leaves out the fixed hold price before it.
    f.SelectHoldEntry(3);
    const FormOutcome full = f.Ok();
    EXPECT_EQ(full.result, 0);
    EXPECT_EQ(full.message, u"완매도 환경설정에서는 1차 목표 수량이 1주라도 설정되어야 합니다.");
    EXPECT_EQ(p.GetTag("QTY"), u"1");
    // The 3 was written by the successful OK above. It shows that the refused one stopped before
    // it reached the hold type.
    EXPECT_EQ(p.GetTag("HOLDTP"), u"3");

    // Back to a percentage type, so the full-sell rule cannot interfere and the quantity is what
    // OK refuses.
    f.SelectHoldEntry(2);
    f.SetText(101, u"0");
    const FormOutcome zero = f.Ok();
    EXPECT_EQ(zero.message, u"수량을 입력해 주세요");
    EXPECT_EQ(zero.focus, 101);
    EXPECT_EQ(f.DeleteQuestion(), u"카카오의 종가매수를 삭제하시겠습니까?");
}

// The buy period opens on the server's date at both ends, whatever the machine's date (a machine
// west of Korea is a day behind it for hours); a period that ends before it starts is refused
// with nothing written, and one of a single day goes.
TEST(ClosingTradeForm, TheBuyPeriodIsTheServersAndNeverEndsBeforeItStarts)
{
    StrategyContext ctx = Ctx(u"<WON>1000000</WON>");
    // Deliberately not the date that Ctx sets, so the expected dates can only come from the
    // context given to the form.
    ctx.serverDate = 20261218;
    struct Case {
        const char* name;
        // 0 can stand for "leave it" because it is no date; a row with 0 skips SetDates and keeps
        // the period Load has set.
        int start, end;  // 0: as loaded
        int result;
    };
    // yyyymmdd numbers sort like the dates they stand for, across a year's end too: 20270104 is
    // greater than 20261230. The row a year back has the same month and day at both ends, so a
    // check that ignored the year would let it through.
    const Case cases[] = {
        {"as loaded", 0, 0, 1},
        {"the end a day before the start", 20261218, 20261217, 0},
        {"a year before", 20261218, 20251218, 0},
        {"over the year's end", 20261230, 20270104, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ov::Packet p = P(u"<IDX>7</IDX><PROC>1</PROC><HNAME>카카오</HNAME><UPLMTPRICE>13000</UPLMTPRICE>");
        ClosingTradeForm f(p, ctx);
        f.Load();
        EXPECT_EQ(f.StartDate(), 20261218);
        EXPECT_EQ(f.EndDate(), 20261218);
        if (c.start)
            f.SetDates(c.start, c.end);
        const FormOutcome out = f.Ok();
        EXPECT_EQ(out.result, c.result);
        if (c.result == 1) {
            EXPECT_EQ(p.GetTagInt64("ST", 0), c.start ? c.start : 20261218);
            EXPECT_EQ(p.GetTagInt64("ED", 0), c.end ? c.end : 20261218);
        } else {
            EXPECT_EQ(out.message, u"매수기간의 종료일이 시작일보다 앞설 수 없습니다. 기간을 다시 선택해 주세요.");
            // The packet came without ST and QTY, so their absence proves that the period is
            // checked before the first tag is written. That is earlier than the full-sell check,
            // which runs after QTY, ST and ED.
            EXPECT_FALSE(p.Has("ST"));
            EXPECT_FALSE(p.Has("QTY"));
        }
    }
}

// OK applies the sign rules itself (Enter confirms without a focus loss): a stop typed 3 goes as
// -3.00 and a target typed -2 as 2.00, and the fields show what was written. What is not wholly a
// number, or lies past what the market allows, is refused with the field to correct; the amounts
// drawn from such fields while typing never overflow.
TEST(RegistrationForms, OkAppliesTheSignRulesAndRefusesWhatIsNoNumberOrPastTheBounds)
{
    // One table serves both registration popups, since they share the field ids and the messages
    // for the edits tested here.
    enum class Form { Auto, Closing };
    struct Case {
        const char* name;
        Form form;
        int id;
        const char16_t* typed;
        // This pointer selects the branch at the end of the loop. A refused row uses focus and
        // leaves tag and written null; an accepted row uses tag and written.
        const char16_t* refusal;  // nullptr: accepted
        int focus;
        const char* tag;  // accepted: the tag written, and its text
        const char16_t* written;
    };
    // Twenty 9s exceed what 64 bits can hold, yet must be reported as over the limit, not as no
    // number. Zero is judged after rounding to two decimals: 0.001 becomes 0.00 and is refused,
    // while 0.01 stays a line. A stop may go down to -99.99, so -100 is out. The typed price
    // 10,025 is refused because the tick is 10, whereas a stored price off the grid is silently
    // moved onto it when loading.
    const Case cases[] = {
        {"auto: a stop typed 3", Form::Auto, 113, u"3", nullptr, 0, "CUT", u"-3.00"},
        {"auto: a target typed -2", Form::Auto, 109, u"-2", nullptr, 0, "TARGET", u"2.00"},
        {"closing: a stop typed 3", Form::Closing, 113, u"3", nullptr, 0, "CUT", u"-3.00"},
        {"closing: a target typed -2", Form::Closing, 109, u"-2", nullptr, 0, "TARGET", u"2.00"},
        {"auto: quantity 1a0", Form::Auto, 101, u"1a0", u"수량은 숫자로만 입력하세요.", 101, nullptr, nullptr},
        {"closing: quantity 1a0", Form::Closing, 101, u"1a0", u"수량은 숫자로만 입력하세요.", 101, nullptr, nullptr},
        {"auto: twenty 9s as quantity", Form::Auto, 101, u"99999999999999999999",
         u"수량은 99,999,999주까지 입력할 수 있습니다.", 101, nullptr, nullptr},
        {"closing: twenty 9s as quantity", Form::Closing, 101, u"99999999999999999999",
         u"수량은 99,999,999주까지 입력할 수 있습니다.", 101, nullptr, nullptr},
        {"auto: a target of letters", Form::Auto, 109, u"abc", u"목표가: 숫자로만 입력하세요.", 109, nullptr, nullptr},
        {"auto: a target of 99,999,999,999 %", Form::Auto, 109, u"99,999,999,999",
         u"목표가: 0.00% ~ 1000.00% 사이로 입력하세요.", 109, nullptr, nullptr},
        {"closing: a stop of -100 %", Form::Closing, 113, u"-100", u"손절가: -99.99% ~ 0.00% 사이로 입력하세요.", 113,
         nullptr, nullptr},
        // A line of 0 % lies on the buy price: the rule would sell right after every buy.
        {"auto: a target of 0 %", Form::Auto, 109, u"0", u"목표가: 0%로는 설정할 수 없습니다.", 109, nullptr, nullptr},
        {"closing: a target of 0.00 %", Form::Closing, 109, u"0.00", u"목표가: 0%로는 설정할 수 없습니다.", 109,
         nullptr, nullptr},
        {"auto: a stop of -0 %", Form::Auto, 113, u"-0", u"손절가: 0%로는 설정할 수 없습니다.", 113, nullptr, nullptr},
        {"closing: a stop of 0.001 % (written as 0.00)", Form::Closing, 113, u"0.001",
         u"손절가: 0%로는 설정할 수 없습니다.", 113, nullptr, nullptr},
        {"auto: a target of 0.01 % is a line", Form::Auto, 109, u"0.01", nullptr, 0, "TARGET", u"0.01"},
        {"auto: a hold line of letters", Form::Auto, 111, u"x", u"보유선: 숫자로만 입력하세요.", 111, nullptr, nullptr},
        {"auto: 3,000,000,000 as the range's top", Form::Auto, 103, u"3,000,000,000",
         u"매수범위 상단: 가격범위를 초과했습니다.", 103, nullptr, nullptr},
        {"auto: a range top off the tick", Form::Auto, 103, u"10,025",
         u"매수범위 상단: 호가단위에 맞지 않는 가격입니다.\n(10원 단위로 입력하세요)", 103, nullptr, nullptr},
        {"auto: a range percent of 150", Form::Auto, 145, u"150", u"매수범위: 0.00% ~ 100.00% 사이로 입력하세요.", 145,
         nullptr, nullptr},
        {"closing: split sells 1a", Form::Closing, 116, u"1a", u"분할매도 횟수: 숫자로만 입력하세요.", 116, nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The packet is declared before the form that writes into it, so it is destroyed after the
        // form.
        ov::Packet p = c.form == Form::Auto
                           ? P(u"<IDX>6</IDX><PROC>1</PROC><HNAME>삼성전자</HNAME><BPRC>10000</BPRC><MARKET>1</MARKET>")
                           : P(u"<IDX>7</IDX><PROC>1</PROC><HNAME>카카오</HNAME><UPLMTPRICE>13000</UPLMTPRICE>"
                               u"<CPRC>10000</CPRC><MARKET>1</MARKET>");
        // The common base lets the steps below run once for both popups. Load is called on the
        // concrete type first, because only the auto form returns a result that has to be
        // asserted.
        std::unique_ptr<RegistrationForm> f;
        if (c.form == Form::Auto) {
            auto a = std::make_unique<AutoTradeForm>(p, Ctx(u"<WON>1000000</WON>"));
            ASSERT_TRUE(a->Load());
            f = std::move(a);
        } else {
            auto a = std::make_unique<ClosingTradeForm>(p, Ctx(u"<WON>1000000</WON>"));
            a->Load();
            f = std::move(a);
        }
        // The text is set three times because a key release and the arrows may clamp or reformat
        // it. Each stage, and OK at the end, has to start from exactly what the user typed.
        f->SetText(c.id, c.typed);
        // What the popup recomputes while the user types and steps: no overflow, whatever the text.
        f->KeyUp(c.id);
        f->SetText(c.id, c.typed);
        // A step of 0 counts as up, so these arrows really recompute: they read the odd text, step
        // it and derive the amounts from it.
        for (int arrow : {132, 133, 134, 139})
            f->Arrow(arrow, 0);
        f->SetText(c.id, c.typed);
        // This has to come after the arrows, because stepping the high price writes BPRC at once;
        // an earlier copy would blame OK for that change.
        const std::u16string before = p.GetText();
        const FormOutcome out = f->Ok();
        if (c.refusal) {
            EXPECT_EQ(out.result, 0);
            EXPECT_EQ(out.message, c.refusal);
            EXPECT_EQ(out.focus, c.focus);
            EXPECT_EQ(p.GetText(), before) << "a refused OK writes nothing";
        } else {
            // The message is narrowed only to give a failing assertion something to print; nothing
            // is compared with it.
            EXPECT_EQ(out.result, 1) << std::string(out.message.begin(), out.message.end());
            EXPECT_EQ(p.GetTag(c.tag), c.written);
            EXPECT_EQ(f->Text(c.id), c.written) << "the popup shows what it wrote";
        }
    }
}

// The ids mean other things in this popup than in the two registration popups: 101 and 102 are the
// target's price and percentage, 105 and 106 the stop's, 104 the hold value. An id must not be
// carried over from one popup to another.
TEST(HoldingStrategyForm, NewStrategyDefaultsOnTheTickGrid)
{
    struct Case {
        const char* name;
        std::u16string packet;
        std::u16string target, targetPct, stop, stopPct;
    };
    // The default lines are 3 % away from the base, put on the tick grid, and the percentage is
    // then worked out again from the rounded price. For 20,010 the target is 20,610.3, with a tick
    // of 50 that is 20,600, and 590 / 20,010 shows 2.95 instead of 3.00. In the HOCODE 03 row the
    // order price HOPRC replaces the buy price as base. Stored values are shown as they are.
    const Case cases[] = {
        {"10,000 on market 1", u"<BPRC>10000</BPRC><MARKET>1</MARKET>", u"10,300", u"3.00", u"9,700", u"-3.00"},
        {"20,010 on market 1", u"<BPRC>20010</BPRC><MARKET>1</MARKET>", u"20,600", u"2.95", u"19,410", u"-3.00"},
        {"10,010 as an ETF", u"<BPRC>10010</BPRC><MARKET>1</MARKET><ETFGUBUN>1</ETFGUBUN>", u"10,310", u"3.00",
         u"9,710", u"-3.00"},
        {"the order price as base", u"<BPRC>10000</BPRC><HOCODE>03</HOCODE><HOPRC>20000</HOPRC><MARKET>1</MARKET>",
         u"20,600", u"3.00", u"19,400", u"-3.00"},
        {"stored prices and percentages",
         u"<BPRC>10000</BPRC><TARGETPRC>11000</TARGETPRC><TARGET>10.00</TARGET><CUTPRC>9000</CUTPRC><CUT>-10.00</CUT>",
         u"11,000", u"10.00", u"9,000", u"-10.00"},
        {"no buy price: no percentage", u"<MARKET>1</MARKET>", u"0", u"0.00", u"0", u"0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten shares explain the derived fields below: 50 % of them is 5 in field 108, and 10
        // shares over 10 split sells is 1 in field 111.
        ov::Packet p = P(c.packet + u"<QTY>10</QTY>");
        HoldingStrategyForm f(p, Ctx());
        f.Load();
        EXPECT_EQ(f.Text(101), c.target);
        EXPECT_EQ(f.Text(102), c.targetPct);
        EXPECT_EQ(f.Text(105), c.stop);
        EXPECT_EQ(f.Text(106), c.stopPct);
        EXPECT_EQ(f.Text(107), u"50");
        EXPECT_EQ(f.Text(108), u"5");
        EXPECT_EQ(f.Text(109), u"10");
        EXPECT_EQ(f.Text(110), u"30");
        EXPECT_EQ(f.Text(111), u"1");
        // Unlike the registration popups, which fall back to type 3, this one starts with type 1,
        // which has no value; hence the dash in field 104.
        EXPECT_EQ(f.HoldType(), 1);
        EXPECT_EQ(f.Text(104), u"-");
        EXPECT_FALSE(f.DeleteShown());
    }
    // A percentage typed without a buy price shows 0.00 again, never a division by zero.
    ov::Packet p = P(u"<BPRC>0</BPRC>");
    HoldingStrategyForm f(p, Ctx());
    f.Load();
    f.SetText(101, u"5000");
    // The key release is what derives the percentage from the price, so the zero buy price is met
    // here.
    f.KeyUp(101);
    EXPECT_EQ(f.Text(102), u"0.00");
}

// Price and percentage of a line follow each other: a stepped or typed price sets the percentage,
// a percentage applied by Enter or by leaving the field sets the price. In both directions the buy
// price of 10,000 is the base.
TEST(HoldingStrategyForm, ArrowsKeysAndPercentagesRowByRow)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::u16string>> set;
        std::function<void(HoldingStrategyForm&)> act;
        std::vector<std::pair<int, std::u16string>> expect;
    };
    const auto arrow = [](int a, int d) { return [a, d](HoldingStrategyForm& f) { f.Arrow(a, d); }; };
    const auto key = [](int id) { return [id](HoldingStrategyForm& f) { f.KeyUp(id); }; };
    const int up = -1, down = 1;
    // One tick of 10 on 10,000 is 0.10 %, so 10,310 shows 3.10. The stop going down from 5,000
    // lands on 4,995, the tick of the band below. Shares per split sell are the whole quantity
    // over the count, at least 1: with 100 shares a count of 1 gives 100, and 999 gives 1. Weight,
    // count and interval do not go below 1 here.
    const Case cases[] = {
        {"target up a tick", {}, arrow(112, up), {{101, u"10,310"}, {102, u"3.10"}}},
        {"stop down a tick", {}, arrow(113, down), {{105, u"9,690"}, {106, u"-3.10"}}},
        {"stop not below 0", {{105, u"0"}}, arrow(113, down), {{105, u"0"}}},
        {"stop down across a band edge by the lower band's tick",
         {{105, u"5,000"}},
         arrow(113, down),
         {{105, u"4,995"}}},
        {"weight down not below 1", {{107, u"1"}}, arrow(114, down), {{107, u"1"}, {108, u"1"}}},
        {"weight up", {}, arrow(114, up), {{107, u"51"}, {108, u"51"}}},
        {"count down not below 1", {{109, u"1"}}, arrow(115, down), {{109, u"1"}, {111, u"100"}}},
        {"interval up", {}, arrow(116, up), {{110, u"31"}}},
        {"typed weight 150", {{107, u"150"}}, key(107), {{107, u"100"}, {108, u"100"}}},
        {"typed count 0", {{109, u"0"}}, key(109), {{109, u"1"}, {111, u"100"}}},
        {"typed count 1500", {{109, u"1500"}}, key(109), {{109, u"999"}, {111, u"1"}}},
        {"typed interval 0", {{110, u"0"}}, key(110), {{110, u"1"}}},
        {"typed target price", {{101, u"11000"}}, key(101), {{101, u"11,000"}, {102, u"10.00"}}},
        {"typed stop price", {{105, u"9000"}}, key(105), {{105, u"9,000"}, {106, u"-10.00"}}},
        {"target % on Enter",
         {{102, u"5"}},
         [](HoldingStrategyForm& f) { f.EnterOrTab(102); },
         {{101, u"10,500"}, {102, u"5.00"}}},
        {"stop % on focus loss",
         {{106, u"-5"}},
         [](HoldingStrategyForm& f) { f.FocusLost(106); },
         {{105, u"9,500"}, {106, u"-5.00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ov::Packet p = P(u"<BPRC>10000</BPRC><MARKET>1</MARKET><QTY>100</QTY>");
        HoldingStrategyForm f(p, Ctx());
        f.Load();
        for (const auto& [id, text] : c.set)
            f.SetText(id, text);
        c.act(f);
        for (const auto& [id, text] : c.expect)
            EXPECT_EQ(f.Text(id), text) << id;
    }
}

// The packet keeps one value for the percentage types and another for the fixed prices, so
// switching between entries must show the one that belongs to the type.
TEST(HoldingStrategyForm, HoldValueByTypeAndTheArrowsWriteAtOnce)
{
    ov::Packet p = P(u"<BPRC>10020</BPRC><MARKET>1</MARKET><QTY>10</QTY><HOLDTP>3</HOLDTP><HOLDV>-0.05</HOLDV>");
    HoldingStrategyForm f(p, Ctx(u"<HOLDV>-4.00</HOLDV>"));
    f.Load();
    EXPECT_EQ(f.Text(104), u"-0.05");
    // One step up from -0.05 would give 0.05, past the buy price, so the value goes to -0.10. It
    // is in the packet at once, without OK.
    f.Arrow(120, -1);
    EXPECT_EQ(f.Text(104), u"-0.10");
    EXPECT_EQ(p.GetTag("HOLDV"), u"-0.10");
    f.SelectHoldEntry(6);  // type 7 of a packet with type 3: its own value
    EXPECT_EQ(f.Text(104), u"-0.10");
    f.SelectHoldEntry(7);  // type 8: the buy price on its grid, stepped by a tick
    EXPECT_EQ(f.Text(104), u"10,020");
    f.Arrow(120, 1);
    EXPECT_EQ(f.Text(104), u"10,010");
    // A fixed price is kept in its own tag, HOLDPRCF, so stepping it does not overwrite the
    // percentage in HOLDV.
    EXPECT_EQ(p.GetTag("HOLDPRCF"), u"10010");
    f.SelectHoldEntry(1);
    EXPECT_FALSE(f.Field(104).enabled);
    EXPECT_FALSE(f.ArrowShown(120));

    // A packet of type 1: types 3 and 7 show the settings' value.
    ov::Packet q = P(u"<BPRC>10000</BPRC><HOLDTP>1</HOLDTP><HOLDV>-1.00</HOLDV>");
    HoldingStrategyForm g(q, Ctx(u"<HOLDV>-4.00</HOLDV>"));
    g.Load();
    // The -1.00 in the packet is passed over because type 1 has no percentage that it could belong
    // to.
    g.SelectHoldEntry(2);
    EXPECT_EQ(g.Text(104), u"-4.00");
}

// OK's checks on the full path, each with the edit that gets the focus.
TEST(HoldingStrategyForm, OkValidationTable)
{
    struct Case {
        const char* name;
        std::u16string packet;
        // The current price the lines are compared with. nullopt means no quote has arrived, and
        // OK then leaves out the comparisons with it.
        std::optional<std::int64_t> quote;
        int entry;
        std::vector<std::pair<int, std::u16string>> set;
        std::u16string message;
        int focus;
    };
    const std::u16string base = u"<SEQNO>4</SEQNO><BPRC>10000</BPRC><MARKET>1</MARKET><QTY>100</QTY>";
    // The untouched form has its target at 10,300 and its stop at 9,700, and the prices in the
    // rows are chosen around these: a hold of 10,400 lies above the target, a quote of 9,500 below
    // the stop, a quote of 10,400 above the target. The row with the target at the buy price sets
    // 101 and 102 together, since SetText does not make one follow the other; the refusal then
    // focuses the percentage.
    const Case cases[] = {
        {"all good", base, 10000, 0, {}, u"", 0},
        {"no quote: no price checks", base, std::nullopt, 0, {{105, u"20,000"}}, u"", 0},
        {"fixed hold above the target", base, 10000, 3, {{104, u"10,400"}}, u"보유가가 목표가보다 높습니다.", 104},
        {"stop above the current price", base, 9500, 0, {}, u"손절가가 현재가보다 높습니다.", 105},
        {"target below the current price", base, 10400, 0, {}, u"목표가가 현재가보다 낮습니다.", 101},
        {"full sell with no first sell shares",
         base,
         10000,
         4,
         {{107, u"0"}},
         u"완매도 환경설정에서는 1차 목표 수량이 1주라도 설정되어야 합니다.",
         107},
        {"a delete request skips the price checks", base + u"<PROC>3</PROC>", 10400, 0, {}, u"", 0},
        // The hold line is active (HOLDPRC 1): target, stop and sell fields cannot be edited, so
        // they are not checked; the hold line still is.
        {"hold line active: disabled fields not checked",
         base + u"<HOLDPRC>1</HOLDPRC>",
         10400,
         4,
         {{107, u"0"}},
         u"",
         0},
        {"hold line active: the hold line checked",
         base + u"<HOLDPRC>1</HOLDPRC>",
         10000,
         3,
         {{104, u"10,400"}},
         u"보유가가 목표가보다 높습니다.",
         104},
        // What is not wholly a number, or past what the market allows, is refused as such.
        {"a target price of letters", base, 10000, 0, {{101, u"1a,000"}}, u"목표가: 가격은 숫자로만 입력하세요.", 101},
        {"a stop of twenty 9s",
         base,
         10000,
         0,
         {{105, u"99999999999999999999"}},
         u"손절가: 가격범위를 초과했습니다.",
         105},
        {"a target of 99,999,999,999 %",
         base,
         10000,
         0,
         {{102, u"99,999,999,999"}},
         u"목표가: -100.00% ~ 1000.00% 사이로 입력하세요.",
         102},
        {"a hold line of letters", base, 10000, 2, {{104, u"x"}}, u"보유선: 숫자로만 입력하세요.", 104},
        // A line of 0 % lies on the buy price: after any further buy the rule would sell at once.
        {"a target at the buy price",
         base,
         10000,
         0,
         {{101, u"10,000"}, {102, u"0.00"}},
         u"목표가: 0%로는 설정할 수 없습니다.",
         102},
        {"a stop typed 0 %", base, std::nullopt, 0, {{106, u"0"}}, u"손절가: 0%로는 설정할 수 없습니다.", 106},
        {"a target one tick over the buy price", base, 10000, 0, {{101, u"10,010"}, {102, u"0.10"}}, u"", 0},
        {"split sells 1a", base, 10000, 0, {{109, u"1a"}}, u"분할매도 횟수: 숫자로만 입력하세요.", 109},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // PROC 2 is added only when the row brings no PROC of its own, so a packet never holds the
        // tag twice.
        ov::Packet p = P((c.packet.find(u"PROC") == std::u16string::npos ? u"<PROC>2</PROC>" : u"") + c.packet);
        HoldingStrategyForm f(p, Ctx({}, 0, c.quote));
        f.Load();
        // The entry has to be chosen before the row's texts are set: choosing it fills field 104,
        // which would replace a typed hold value.
        f.SelectHoldEntry(c.entry);
        for (const auto& [id, text] : c.set)
            f.SetText(id, text);
        // Derives the first sell shares from the weight, which SetText alone does not do. The
        // full-sell rows need the resulting 0.
        f.KeyUp(107);
        const FormOutcome o = f.Ok();
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(o.focus, c.focus);
        EXPECT_EQ(o.result, c.message.empty() ? 1 : 0);
        // Written before any check.
        EXPECT_EQ(p.GetTag("HOLDTP_NM"), kHoldTypeNames[static_cast<std::size_t>(c.entry)]);
    }
}

TEST(HoldingStrategyForm, OkOutputsAndTheHoldOnlyPath)
{
    ov::Packet p = P(u"<IDX>5</IDX><PROC>1</PROC><HNAME>삼성전자</HNAME><BPRC>10000</BPRC><MARKET>1</MARKET>"
                     u"<QTY>100</QTY><SINCODE_S>00</SINCODE_S>");
    HoldingStrategyForm f(p, Ctx({}, 0, 10000));
    f.Load();
    f.SelectHoldEntry(2);
    ASSERT_EQ(f.Ok().result, 1);
    // The search text includes the closing bracket, so it cannot stop at a TARGETPRC tag. The hold
    // type goes out both as a number and as its name.
    EXPECT_EQ(After(p, u"<TARGET>"), u"<TARGET>3.00</TARGET><CUT>-3.00</CUT><HOLDTP>3</HOLDTP>"
                                     u"<HOLDTP_NM>최고가대비</HOLDTP_NM><HOLDV>-3.00</HOLDV><TARGETBJ>50</TARGETBJ>"
                                     u"<SCNT>10</SCNT><SSEC>30</SSEC></PKT>");
    // The credit code is carried through as it came; this popup neither offers nor rewrites it.
    EXPECT_EQ(p.GetTag("SINCODE_S"), u"00");

    // The engine acts on the hold line: only the hold fields are editable, OK returns the hold.
    struct Case {
        int entry;
        std::u16string hold;
        std::optional<std::int64_t> quote;
        std::u16string holdv, holdprc, message;
    };
    // A percentage goes to HOLDV with the sign made negative, 2.5 as -2.50, and HOLDPRC becomes 1.
    // A fixed price goes into both tags as a plain number, 9500. A refused price or an entry
    // without a value leaves HOLDPRC at the 2 it came with and HOLDV unwritten. With no quote the
    // percentage row still passes.
    const Case cases[] = {
        {2, u"2.5", 10000, u"-2.50", u"1", u""},
        {6, u"-1", std::nullopt, u"-1.00", u"1", u""},
        {3, u"9,500", 10000, u"9500", u"9500", u""},
        {7, u"10,500", 10000, u"", u"2", u"보유가가 현재가 보다 높습니다."},
        {0, u"-", 10000, u"", u"2", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        ov::Packet h = P(u"<BPRC>10000</BPRC><MARKET>1</MARKET><QTY>100</QTY><HOLDPRC>2</HOLDPRC>");
        HoldingStrategyForm g(h, Ctx({}, 0, c.quote));
        g.Load();
        // These are the target, stop and split sell inputs. The hold type in 103 stays open, as
        // the check after the selection shows.
        for (int id : {101, 102, 105, 106, 107, 109, 110})
            EXPECT_FALSE(g.Field(id).enabled) << id;
        EXPECT_FALSE(g.ArrowEnabled(112));
        g.SelectHoldEntry(c.entry);
        EXPECT_TRUE(g.Field(103).enabled);
        // Set after the selection, which would otherwise put the entry's own value in its place.
        g.SetText(104, c.hold);
        const FormOutcome o = g.Ok();
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(o.focus, c.message.empty() ? 0 : 104);
        // Holds for the refused row too: the type is written before the hold price is compared
        // with the quote. Here the list is complete, so the type is the entry plus 1.
        EXPECT_EQ(h.GetTagInt64("HOLDTP", 0), c.entry + 1);
        EXPECT_EQ(h.GetTag("HOLDV"), c.holdv);
        EXPECT_EQ(h.GetTag("HOLDPRC"), c.holdprc);
        // Target and stop cannot be edited in this state, and the short path does not write the
        // target.
        EXPECT_EQ(h.GetTag("TARGET"), u"");
    }

    EXPECT_EQ(f.DeleteQuestion(), u"삼성전자의 전략을 삭제하시겠습니까?");
    ov::Packet d = P(u"<BPRC>10000</BPRC><SEQNO>3</SEQNO><PROC>2</PROC>");
    HoldingStrategyForm g(d, Ctx());
    g.Load();
    const std::u16string before = d.GetText();
    EXPECT_EQ(g.ConfirmDelete().result, 1);
    std::u16string expected = before;
    // The new PROC does not take the old one's place: it is removed and appended at the end. 14 is
    // the length of the old element, and the 6 in the next line is the length of `</PKT>`, before
    // which the new one goes.
    expected.replace(expected.find(u"<PROC>2</PROC>"), 14, u"");
    expected.insert(expected.size() - 6, u"<PROC>3</PROC>");
    EXPECT_EQ(d.GetText(), expected);
}

// Letters typed into any number field of the three popups stay as typed while keys are released,
// are refused when the field is left (with OK's message, the focus kept there) and again at OK,
// which writes nothing. "abc" in 목표가 once became 0.00 on leaving the field and was registered.
TEST(StrategyForms, LettersInANumberFieldAreRefusedOnLeavingItAndAtOk)
{
    enum class Form { Auto, Closing, Holding };
    // The two endings separate prices from other numbers; the field's label goes in front. The
    // quantity has a sentence of its own and uses neither.
    const char16_t* notNumber = u": 숫자로만 입력하세요.";
    const char16_t* notPrice = u": 가격은 숫자로만 입력하세요.";
    struct Case {
        Form form;
        int id;
        const char16_t* typed;
        std::u16string refusal;
    };
    // The texts are near misses as well as plain words: a letter o for a zero, a lone minus sign,
    // a second decimal point. A parser that stops at the first bad character would read 1a as 1
    // and 1.5. as 1.5. The hold line is refused as a number in the auto and closing popups but as
    // a price in the holding popup, because the hold types set below differ.
    const Case cases[] = {
        {Form::Auto, 101, u"abc", u"수량은 숫자로만 입력하세요."},
        {Form::Auto, 103, u"1o,000", std::u16string(u"매수범위 상단") + notPrice},
        {Form::Auto, 104, u"x", std::u16string(u"매수범위 하단") + notPrice},
        {Form::Auto, 105, u"1a", std::u16string(u"분할매수 횟수") + notNumber},
        {Form::Auto, 106, u"abc", std::u16string(u"분할매수 간격") + notNumber},
        {Form::Auto, 109, u"abc", std::u16string(u"목표가") + notNumber},
        {Form::Auto, 111, u"x", std::u16string(u"보유선") + notNumber},
        {Form::Auto, 113, u"-", std::u16string(u"손절가") + notNumber},
        {Form::Auto, 114, u"5o", std::u16string(u"1차 매도수량") + notNumber},
        {Form::Auto, 116, u"abc", std::u16string(u"분할매도 횟수") + notNumber},
        {Form::Auto, 117, u"abc", std::u16string(u"분할매도 간격") + notNumber},
        {Form::Auto, 145, u"1.5.", std::u16string(u"매수범위") + notNumber},
        {Form::Closing, 101, u"1a0", u"수량은 숫자로만 입력하세요."},
        {Form::Closing, 109, u"abc", std::u16string(u"목표가") + notNumber},
        {Form::Closing, 111, u"x", std::u16string(u"보유선") + notNumber},
        {Form::Closing, 113, u"abc", std::u16string(u"손절가") + notNumber},
        {Form::Closing, 114, u"abc", std::u16string(u"1차 매도수량") + notNumber},
        {Form::Closing, 117, u"3o", std::u16string(u"분할매도 간격") + notNumber},
        {Form::Holding, 101, u"1a,000", std::u16string(u"목표가") + notPrice},
        {Form::Holding, 102, u"abc", std::u16string(u"목표가") + notNumber},
        {Form::Holding, 104, u"x", std::u16string(u"보유선") + notPrice},
        {Form::Holding, 105, u"abc", std::u16string(u"손절가") + notPrice},
        {Form::Holding, 106, u"abc", std::u16string(u"손절가") + notNumber},
        {Form::Holding, 107, u"abc", std::u16string(u"1차 매도수량") + notNumber},
        {Form::Holding, 109, u"1a", std::u16string(u"분할매도 횟수") + notNumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.form) << " field " << c.id);
        // The hold line of the auto and closing popups as a percentage (type 3), the holding's as a
        // fixed price (type 4).
        ov::Packet p =
            c.form == Form::Auto ? P(u"<IDX>6</IDX><PROC>1</PROC><BPRC>48550</BPRC><MARKET>1</MARKET>")
            : c.form == Form::Closing
                ? P(u"<IDX>7</IDX><PROC>1</PROC><UPLMTPRICE>63100</UPLMTPRICE><CPRC>48550</CPRC><MARKET>1</MARKET>")
                : P(u"<IDX>5</IDX><BPRC>48550</BPRC><MARKET>1</MARKET><QTY>10</QTY><HOLDTP>4</HOLDTP>");
        // StrategyForm is the base of all three popups, so the events below are the same calls for
        // each; only creating and loading need the concrete type.
        std::unique_ptr<StrategyForm> f;
        if (c.form == Form::Auto) {
            auto a = std::make_unique<AutoTradeForm>(p, Ctx(u"<WON>1000000</WON><HOLDTP>3</HOLDTP>"));
            ASSERT_TRUE(a->Load());
            f = std::move(a);
        } else if (c.form == Form::Closing) {
            auto a = std::make_unique<ClosingTradeForm>(p, Ctx(u"<WON>1000000</WON><HOLDTP>3</HOLDTP>"));
            a->Load();
            f = std::move(a);
        } else {
            auto a = std::make_unique<HoldingStrategyForm>(p, Ctx());
            a->Load();
            f = std::move(a);
        }
        // auto takes the fields by value. A reference into the form would change along with it,
        // and the loop below would compare the form with itself.
        const auto shown = f->Fields();
        const std::u16string before = p.GetText();
        f->SetText(c.id, c.typed);
        f->KeyUp(c.id);
        EXPECT_EQ(f->Text(c.id), c.typed) << "a key released rewrote the letters";
        // The outcome of leaving the field asks for the focus to return to the same edit, so the
        // user cannot move on past the letters.
        const FormOutcome left = f->FocusLost(c.id);
        EXPECT_EQ(left.message, c.refusal);
        EXPECT_EQ(left.focus, c.id);
        EXPECT_EQ(left.result, 0);
        EXPECT_EQ(f->Text(c.id), c.typed) << "leaving the field rewrote the letters";
        // Fields derived from the bad text must keep their last good values: letters in the
        // quantity, for example, must not turn the amount into 0.
        for (const auto& [id, field] : shown) {
            if (id != c.id) {
                EXPECT_EQ(f->Text(id), field.text) << "field " << id << " changed";
            }
        }
        // OK has to find the letters again by itself, because it can be reached without a focus
        // loss, for instance with Enter.
        const FormOutcome ok = f->Ok();
        EXPECT_EQ(ok.result, 0);
        EXPECT_EQ(ok.message, c.refusal);
        EXPECT_EQ(ok.focus, c.id);
        // The holding popup is left out because its OK writes the hold type's name before it
        // checks anything.
        if (c.form != Form::Holding) {
            EXPECT_EQ(p.GetText(), before) << "a refused OK writes nothing";
        }
    }
    // A number still follows its rules on leaving the field: the sign rule of the target.
    ov::Packet p = P(u"<IDX>6</IDX><PROC>1</PROC><BPRC>48550</BPRC><MARKET>1</MARKET>");
    AutoTradeForm f(p, Ctx(u"<WON>1000000</WON>"));
    ASSERT_TRUE(f.Load());
    f.SetText(109, u"-2");
    // An empty message means the focus may move on. The correction of the sign happens silently.
    EXPECT_TRUE(f.FocusLost(109).message.empty());
    EXPECT_EQ(f.Text(109), u"2.00");
}

}  // namespace
}  // namespace ovui
