// The dispatcher against a broker and a frame double: request blocks byte by byte, the order
// check, the table of kinds and sub-codes, the replies of the broker read from fixture blocks
// (short ones included), request ids released once, and the engine's own buy orders.
#include <gtest/gtest.h>

#include "common/packet/PacketSubCodes.h"
#include "engine/tests/DispatchTestSupport.h"

namespace ove {
namespace {

using test::K;
using test::Reply;
using test::Rig;

// The account and password of the rig, as the blocks carry them.
const std::string kAcct20 = "55501012345         ";
// Text fields are filled with spaces on the right up to their fixed width, here 8; the account
// above is eleven digits and nine spaces, 20 in all.
const std::string kPwd8 = "0000    ";

// Sends one packet per row and compares the whole request block. The fields have fixed widths and
// the order and quantity blocks have no separators, so a single field of the wrong width would
// shift everything behind it.
TEST(RequestBlocks, EveryBlockByteForByte)
{
    // Numbers are filled with zeros on the left: a QTY of 1,000 loses its comma and becomes
    // sixteen digits, and a PRC of 69,900 becomes 0000069900.00, thirteen characters with two
    // decimals. A missing price is sent as zero. The stock code gets an A in front and is filled
    // to twelve. For sub-code 8 the rows with SIN 1 show the side choosing the request: BS 2 gives
    // CSPAQ00600, BS 1 gives CSPBQ00200.
    struct Case {
        const char* packet;
        const char* tr;
        std::string block;
    } cases[] = {
        {"<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><QTY>10</QTY><PRC>70000</PRC></PKT>", "CSPAT00600",
         kAcct20 + kPwd8 + "A005930     " + "0000000000000010" + "0000070000.00" + "2" + "  " + "000" + "        " +
             "0"},
        {"<PKT><GBN>1006</GBN><IDX>2</IDX><SHCODE>005930</SHCODE><QTY>1,000</QTY></PKT>", "CSPAT00600",
         kAcct20 + kPwd8 + "A005930     " + "0000000000001000" + "0000000000.00" + "1" + "  " + "   " + "        " +
             "0"},
        {"<PKT><GBN>1006</GBN><IDX>3</IDX><ODRNO>123</ODRNO><SHCODE>005930</SHCODE><QTY>5</QTY><PRC>69,900</PRC></PKT>",
         "CSPAT00700",
         "0000000123" + kAcct20 + kPwd8 + "A005930     " + "0000000000000005" + "  " + "0" + "0000069900.00"},
        {"<PKT><GBN>1006</GBN><IDX>4</IDX><ODRNO>123</ODRNO><SHCODE>005930</SHCODE><QTY>5</QTY></PKT>", "CSPAT00800",
         "0000000123" + kAcct20 + kPwd8 + "A005930     " + "0000000000000005"},
        // As the modify panel sends them: the order's side text in ORDGB and BS, which the
        // broker's requests do not carry, and the confirmation's display tags.
        {"<PKT><GBN>1006</GBN><IDX>3</IDX><ODRNO>1001</ODRNO><SHCODE>005930</SHCODE><ORDGB>매도</ORDGB><QTY>35</QTY>"
         "<HOCODE>03</HOCODE><PRC>0</PRC><BS>매도</BS><TIT>주문정정확인</TIT></PKT>",
         "CSPAT00700",
         "0000001001" + kAcct20 + kPwd8 + "A005930     " + "0000000000000035" + "03" + "0" + "0000000000.00"},
        {"<PKT><GBN>1006</GBN><IDX>4</IDX><ODRNO>1002</ODRNO><SHCODE>005930</SHCODE><QTY>35</QTY><ORDGB>매수</ORDGB>"
         "</PKT>",
         "CSPAT00800", "0000001002" + kAcct20 + kPwd8 + "A005930     " + "0000000000000035"},
        {"<PKT><GBN>1006</GBN><IDX>8</IDX><SIN>1</SIN><BS>2</BS><SHCODE>005930</SHCODE><PRC>70000</PRC></PKT>",
         "CSPAQ00600", "00001" + kAcct20 + kPwd8 + "03" + "A005930     " + "0000070000.00"},
        {"<PKT><GBN>1006</GBN><IDX>8</IDX><SIN>1</SIN><BS>1</BS><SHCODE>005930</SHCODE><PRC>70000</PRC></PKT>",
         "CSPBQ00200", "00001" + std::string("1") + kAcct20 + kPwd8 + "A005930     " + "000000070000.00" + "HT"},
        {"<PKT><GBN>1006</GBN><IDX>8</IDX><SHCODE>005930</SHCODE></PKT>", "CSPBQ00200",
         "00001" + std::string(" ") + kAcct20 + kPwd8 + "A005930     " + "000000000000.00" + "HT"},
        {"<PKT><GBN>1003</GBN><IDX>101</IDX><CALL>1</CALL></PKT>", "t0424",
         "55501012345 0000     1 2 0 0 " + std::string(22, ' ') + " "},
        {"<PKT><GBN>1003</GBN><IDX>101</IDX><CALL>1</CALL><NEXT>KEY9</NEXT></PKT>", "t0424",
         "55501012345 0000     1 2 0 0 KEY9" + std::string(18, ' ') + " "},
        {"<PKT><GBN>1003</GBN><IDX>103</IDX></PKT>", "t0425",
         "55501012345 0000     " + std::string(12, ' ') + " 1 0 1 " + std::string(10, ' ') + " "},
        {"<PKT><GBN>1003</GBN><IDX>104</IDX><CALL>1</CALL></PKT>", "t0425",
         "55501012345 0000     " + std::string(12, ' ') + " 2 0 1 " + std::string(10, ' ') + " "},
        {"<PKT><GBN>1003</GBN><IDX>112</IDX></PKT>", "CSPAQ12200", "000010  " + kAcct20 + kPwd8 + "0"},
        {"<PKT><GBN>999</GBN></PKT>", "t0167", "demo0001"},
        {"<PKT><GBN>2001</GBN><RES>CPRC</RES><SHCODE>005930</SHCODE></PKT>", "t1101", "005930 "},
    };
    for (const auto& c : cases) {
        Rig r;
        r.Dispatch(c.packet);
        // The assertion comes first because the checks below read element 0.
        ASSERT_EQ(r.broker.requests.size(), 1u) << c.packet;
        EXPECT_EQ(r.broker.requests[0].tr, c.tr) << c.packet;
        EXPECT_EQ(r.broker.requests[0].block, c.block) << c.packet;
        // Sending alone does not finish a request: it stays in flight until a reply, a message, a
        // release or the time-out ends it.
        EXPECT_EQ(r.d.InFlight(), 1u);
    }
}

// One wrong field is enough to stop an order before the broker sees it; nothing is cut or rounded
// to make it fit.
TEST(RequestBlocks, MalformedOrdersReachNothing)
{
    // Besides letters, signs and zero, the rows go one past the field widths: 17 digits for the 16
    // of a quantity, 11 for the 10 before the decimal point of a price, 11 for the 10 of an order
    // number, four characters for the three of SINCODE and two for the one of BS.
    const char* bad[] = {
        "<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><QTY>1a</QTY><PRC>70000</PRC></PKT>",
        "<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><QTY>0</QTY><PRC>70000</PRC></PKT>",
        "<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><PRC>70000</PRC></PKT>",
        "<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><QTY>-5</QTY><PRC>70000</PRC></PKT>",
        "<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><QTY>12345678901234567</QTY></PKT>",
        "<PKT><GBN>1006</GBN><IDX>2</IDX><SHCODE>005930</SHCODE><QTY>10</QTY><PRC>7e4</PRC></PKT>",
        "<PKT><GBN>1006</GBN><IDX>2</IDX><SHCODE>005930</SHCODE><QTY>10</QTY><PRC>12345678901</PRC></PKT>",
        "<PKT><GBN>1006</GBN><IDX>3</IDX><SHCODE>005930</SHCODE><QTY>10</QTY><ODRNO>12345678901</ODRNO></PKT>",
        "<PKT><GBN>1006</GBN><IDX>4</IDX><SHCODE>00 5930</SHCODE><QTY>10</QTY></PKT>",
        "<PKT><GBN>1006</GBN><IDX>1</IDX><QTY>10</QTY></PKT>",
        "<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><QTY>10</QTY><SINCODE>0031</SINCODE></PKT>",
        "<PKT><GBN>1006</GBN><IDX>8</IDX><SHCODE>005930</SHCODE><PRC>1.5</PRC></PKT>",
        "<PKT><GBN>1006</GBN><IDX>8</IDX><SHCODE>005930</SHCODE><PRC>70000</PRC><BS>12</BS></PKT>",
    };
    for (const char* p : bad) {
        Rig r;
        r.Dispatch(p);
        EXPECT_TRUE(r.broker.requests.empty()) << p;
        // One packet goes back for one refused order, so the user interface neither waits for an
        // answer nor gets two.
        ASSERT_EQ(r.host.toUi.size(), 1u) << p;
        EXPECT_EQ(r.LastUi().GetTag("ERR"), "1") << p;
        EXPECT_FALSE(r.LastUi().GetTag("R_MSG").empty()) << p;
    }
}

TEST(RequestBlocks, RefusedByTheLibraryComesBackWithErr)
{
    Rig r;
    // The double returns this value from its next requests in place of an id.
    r.broker.failWith = -13;
    r.Dispatch(
        "<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><QTY>10</QTY><PRC>70000</PRC><MINE>x</MINE></PKT>");
    ASSERT_EQ(r.host.toUi.size(), 1u);
    EXPECT_EQ(r.LastUi().GetTag("ERR"), "1");
    // The answer is the packet that was sent, with ERR added. Its other tags survive, so the user
    // interface can match the answer to its own request.
    EXPECT_EQ(r.LastUi().GetTag("MINE"), "x");
    // A refused request has no id, so no entry may remain that would later be reported as timed
    // out.
    EXPECT_EQ(r.d.InFlight(), 0u);
}

// One row per branch of the dispatcher's table: what reaches the broker, the user interface and
// the relay server.
TEST(DispatchTable, KindAndSubCodeToEffect)
{
    // toUi and toRelay are numbers of packets. Without CALL the lists 101 and 104 are answered at
    // once and nothing is asked of the broker; with CALL 1, as in the block table above, the same
    // sub-codes send a request. Sub-codes 5, 6 and 7 of kind 1006 go both to the relay server and
    // back to the user interface. Rows with an empty request and two zeros are packets that have
    // no visible effect.
    struct Case {
        const char* packet;
        const char* request;  // TR code or ""
        int toUi;
        int toRelay;
    } cases[] = {
        {"<PKT><GBN>1001</GBN></PKT>", "", 1, 0},
        {"<PKT><GBN>999</GBN></PKT>", "t0167", 0, 0},
        {"<PKT><GBN>1003</GBN><IDX>101</IDX></PKT>", "", 1, 0},
        {"<PKT><GBN>1003</GBN><IDX>104</IDX></PKT>", "", 1, 0},
        {"<PKT><GBN>1003</GBN><IDX>102</IDX></PKT>", "", 1, 0},
        {"<PKT><GBN>1003</GBN><IDX>105</IDX></PKT>", "", 1, 0},
        {"<PKT><GBN>1003</GBN><IDX>110</IDX></PKT>", "", 1, 0},
        {"<PKT><GBN>1003</GBN><IDX>109</IDX></PKT>", "", 0, 0},
        {"<PKT><GBN>1003</GBN><IDX>113</IDX></PKT>", "", 0, 0},
        {"<PKT><GBN>2001</GBN><RES>XYZ</RES><SHCODE>005930</SHCODE></PKT>", "", 0, 0},
        {"<PKT><GBN>1002</GBN></PKT>", "", 0, 0},
        {"<PKT><GBN>1004</GBN></PKT>", "", 0, 0},
        {"<PKT><GBN>1005</GBN></PKT>", "", 0, 0},
        {"<PKT><GBN>4242</GBN></PKT>", "", 0, 0},
        {"<PKT><GBN>1006</GBN><IDX>6</IDX><SEQNO>3</SEQNO></PKT>", "", 1, 1},
        {"<PKT><GBN>1006</GBN><IDX>7</IDX><SEQNO>3</SEQNO></PKT>", "", 1, 1},
        {"<PKT><GBN>1006</GBN><IDX>5</IDX><SEQNO>3</SEQNO></PKT>", "", 1, 1},
        {"<PKT><GBN>1006</GBN><IDX>9</IDX></PKT>", "", 0, 0},
    };
    for (const auto& c : cases) {
        Rig r;
        r.Dispatch(c.packet);
        // With no request sent an empty string stands in, which is what the rows without a TR code
        // expect.
        EXPECT_EQ(r.broker.requests.empty() ? std::string() : r.broker.requests[0].tr, c.request) << c.packet;
        EXPECT_EQ(static_cast<int>(r.host.toUi.size()), c.toUi) << c.packet;
        EXPECT_EQ(static_cast<int>(r.host.toRelay.size()), c.toRelay) << c.packet;
    }
}

TEST(DispatchTable, HelloCarriesTheLoginAndCertFlags)
{
    Rig r;
    r.d.loginFlag = true;
    r.Dispatch("<PKT><GBN>1001</GBN><MINE>1</MINE></PKT>");
    // The two flags are appended behind the tags the packet came with, and CERT is written as 0,
    // not left out, when its flag is not set.
    EXPECT_EQ(r.LastUi().GetText(), "<PKT><GBN>1001</GBN><MINE>1</MINE><IsLogin>1</IsLogin><CERT>0</CERT></PKT>");
}

// The list queries the engine makes for itself (a reply's next page, the refresh after the
// account check, a strategy push's list), as they go into the queue or out to the user interface.
TEST(DispatchTable, TheEnginesOwnListQueriesByteForByte)
{
    // call adds the CALL tag, which makes the list a request to the broker; without it the same
    // sub-code is answered from what the engine already has.
    struct Case {
        ov::ListKind list;
        bool call;
        const char* text;
    } cases[] = {
        {ov::lists::kBalance, true, "<PKT><GBN>1003</GBN><IDX>101</IDX><CALL>1</CALL></PKT>"},
        {ov::lists::kOpenOrders, true, "<PKT><GBN>1003</GBN><IDX>104</IDX><CALL>1</CALL></PKT>"},
        {ov::lists::kBalance, false, "<PKT><GBN>1003</GBN><IDX>101</IDX></PKT>"},
        {ov::lists::kAutoTrading, false, "<PKT><GBN>1003</GBN><IDX>102</IDX></PKT>"},
        {ov::lists::kCloseTrading, false, "<PKT><GBN>1003</GBN><IDX>105</IDX></PKT>"},
        {ov::lists::kAccountAmounts, false, "<PKT><GBN>1003</GBN><IDX>112</IDX></PKT>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PacketDispatcher::ListQuery(c.list, c.call)->GetText(), c.text);
}

TEST(DispatchTable, HoldingsReportWithoutHoldings)
{
    // Nothing has been loaded, so the report has no rows but still five amounts, all zero, and the
    // caller's own tag K comes back with it.
    Rig r;
    r.Dispatch("<PKT><GBN>1003</GBN><IDX>101</IDX><K>v</K></PKT>");
    EXPECT_EQ(r.LastUi().GetTag("DATA"), "");
    EXPECT_EQ(r.LastUi().GetTag("DATA1"), "0|0|0|0|0");
    EXPECT_EQ(r.LastUi().GetTag("K"), "v");
}

TEST(DispatchTable, SellRuleChangeAndMarketStatus)
{
    Rig r;
    // The rule change is passed on as PROC 2, and the comma is taken out of HOLDV, so the relay
    // server gets 12345 as HOLDPRC.
    r.Dispatch("<PKT><GBN>1006</GBN><IDX>5</IDX><HOLDMM>0</HOLDMM><ISJAN>3</ISJAN><HOLDV>12,345</HOLDV></PKT>");
    ASSERT_EQ(r.host.toRelay.size(), 1u);
    EXPECT_EQ(r.host.toRelay[0].GetTag("PROC"), "2");
    EXPECT_EQ(r.host.toRelay[0].GetTag("HOLDPRC"), "12345");

    // The bar in front of the fields is optional: "|1|42" and "1|41" are both read. A first field
    // of 2 leaves the status alone. Status 42 also starts the closing step, 41 does not. In a
    // 900000 packet the short "|1|21" changes nothing, while the form with a further field sets
    // 21.
    struct Case {
        const char* packet;
        int status;
        int closingStarts;
    } cases[] = {
        {"<PKT><GBN>2002</GBN><RES>JIF</RES><DATA>|1|42</DATA></PKT>", 42, 1},
        {"<PKT><GBN>2002</GBN><RES>JIF</RES><DATA>2|42</DATA></PKT>", 0, 0},
        {"<PKT><GBN>2002</GBN><RES>JIF</RES><DATA>1|41</DATA></PKT>", 41, 0},
        {"<PKT><GBN>900000</GBN><DT>20251215093000</DT><JIF>|1|21</JIF></PKT>", 0, 0},
        {"<PKT><GBN>900000</GBN><DT>20251215093000</DT><JIF>|1|21|xxxxxx</JIF></PKT>", 21, 0},
    };
    for (const auto& c : cases) {
        // A new rig per row starts with status 0, so a 0 afterwards means that the packet was not
        // taken up.
        Rig q;
        q.Dispatch(c.packet);
        EXPECT_EQ(q.manager.marketStatus, c.status) << c.packet;
        EXPECT_EQ(q.host.closingStarts, c.closingStarts) << c.packet;
    }
    Rig q;
    // The same packet whose status was passed over above still sets the clock: 20251215093000 is
    // split into the date 20251215 and the time 93000, which as a number has lost its leading
    // zero.
    q.Dispatch("<PKT><GBN>900000</GBN><DT>20251215093000</DT><JIF>|1|21</JIF></PKT>");
    EXPECT_EQ(q.manager.Today(), 20251215);
    EXPECT_EQ(q.manager.TimeOfDay(), 93000);
}

// --- broker replies ---

std::string HoldingRow(const char* code, long long qty, long long sellable, int base, int loanDate, int price)
{
    // Builds one 427-byte row of the holdings reply. Put and Num take the offset of a field, Num
    // its width too. The 18-wide numbers start 19 bytes apart, which leaves one byte between
    // neighbours.
    Reply row(427);
    row.Put(0, code)
        .Num(24, 18, qty)
        .Num(43, 18, sellable)
        .Num(62, 18, base)
        .Num(81, 18, qty * base)
        .Num(119, 8, 20251201)
        .Num(291, 8, loanDate)
        .Num(336, 8, price);
    return row.Data();
}

// Follows a holdings query through two pages and the account request the engine makes afterwards,
// up to the one report that leaves for the user interface.
TEST(BrokerReplies, HoldingsInTwoPagesThenAccountCheck)
{
    Rig r;
    r.Dispatch("<PKT><GBN>1003</GBN><IDX>101</IDX><CALL>1</CALL></PKT>");
    // The page starts with 142 bytes of header: totals at 0, 19, 38 and 57, the key of the next
    // page at 76 and the number of rows at 137. The rows follow from 142 on. A key that is not
    // blank means that another page exists.
    Reply page1(142);
    page1.Num(0, 18, 111).Num(19, 18, 222).Num(38, 18, 333).Num(57, 18, 666).Put(76, "KEY 2").Num(137, 5, 1);
    page1.Put(142, HoldingRow("005930", 10, 10, 70000, 0, 71000));
    r.Answer("t0424", page1.Data());
    // The next page goes in front of everything pending.
    ASSERT_EQ(r.pending.Size(), 2u);  // the t1101 quote query was queued first, at the end
    // Taken from the front, the entry must be the page query and not the quote query queued before
    // it. The key was sent as "KEY 2" and comes back without its space.
    auto next = r.pending.TakeFront();
    EXPECT_EQ(next->GetTag("NEXT"), "KEY2");
    EXPECT_EQ(r.host.heldCodes.back(), std::vector<std::string>{"005930"});
    // The second page is asked through the same entry as any other packet, as happens when its
    // turn in the queue comes.
    r.d.DispatchPacket(std::move(next));

    // No key is set, so this is the last page. The header announces two rows but the data holds
    // one, so the length of the data has to limit the loop.
    Reply page2(142);
    page2.Num(0, 18, 1).Num(19, 18, 2).Num(38, 18, 3).Num(57, 18, 999999999999999999LL).Num(137, 5, 2);
    page2.Put(142, HoldingRow("035720", 5, 5, 40000, 0, 41000));  // the second row is cut off: only one is read
    r.Answer("t0424", page2.Data());
    // One holding from each page: the second page adds to the first and does not replace it.
    EXPECT_EQ(r.manager.CurrentHoldings().size(), 2u);
    EXPECT_FALSE(r.d.firstLoad);
    // The value has 18 digits, the full width of the field and far beyond 32 bits, so the amounts
    // must be kept in 64 bits.
    EXPECT_EQ(r.d.amounts[6], 999999999999999999LL);
    // Nobody asked for this request: the engine sends it after the last page, and the report waits
    // for its reply.
    ASSERT_EQ(r.broker.requests.back().tr, "CSPAQ12200");

    Reply acct(873);
    acct.Num(218, 16, 20).Num(352, 16, 60).Num(448, 16, 50).Num(528, 16, 40).Num(857, 16, 70);
    r.Answer("CSPAQ12200", acct.Data());
    const auto& report = r.LastUi();
    EXPECT_EQ(report.GetTag("IDX"), "101");
    // The report joins two replies. 3 and 2 come from the header of the second page, not the 333
    // and 222 of the first; 20, 40 and 50 come from offsets 218, 528 and 448 of the account reply.
    EXPECT_EQ(report.GetTag("DATA1"), "3|20|2|40|50");
    const std::string data = report.GetTag("DATA");
    // Each holding is one line with its own line end, so two holdings give two.
    EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 2);
    EXPECT_EQ(data.substr(0, 7), "005930|");
}

TEST(BrokerReplies, ShortRepliesReadNothingBeyondTheirData)
{
    // The rows either announce more than they hold, such as 999 holdings or 50 orders with no row
    // behind the header, or end inside a field: the order number at 193 needs 10 bytes but the
    // data stops at 195, and the orderable quantity at 623 needs 16 but the data stops at 630. One
    // reply is empty.
    struct Case {
        const char* request;
        const char* tr;
        std::string data;
    } cases[] = {
        {"<PKT><GBN>1003</GBN><IDX>101</IDX><CALL>1</CALL></PKT>", "t0424", Reply(140).Num(137, 3, 999).Data()},
        {"<PKT><GBN>1003</GBN><IDX>101</IDX><CALL>1</CALL></PKT>", "t0424", Reply(0).Data()},
        {"<PKT><GBN>1003</GBN><IDX>104</IDX><CALL>1</CALL></PKT>", "t0425", Reply(168).Num(163, 5, 50).Data()},
        {"<PKT><GBN>1003</GBN><IDX>112</IDX></PKT>", "CSPAQ12200", Reply(300).Num(218, 16, 7).Data()},
        {"<PKT><GBN>2001</GBN><RES>CPRC</RES><SHCODE>005930</SHCODE></PKT>", "t1101", Reply(25).Data()},
        {"<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><QTY>1</QTY><PRC>1</PRC></PKT>", "CSPAT00600",
         Reply(195).Data()},
        {"<PKT><GBN>1006</GBN><IDX>8</IDX><SHCODE>005930</SHCODE></PKT>", "CSPBQ00200", Reply(630).Data()},
    };
    for (auto& c : cases) {
        Rig r;
        r.manager.AddQuote("005930");
        r.Dispatch(c.request);
        ASSERT_FALSE(r.broker.requests.empty()) << c.request;
        // A copy on the heap of exactly the reply's size: the sanitizer sees any read past it.
        auto exact = std::make_unique<char[]>(c.data.size() + 1);
        std::memcpy(exact.get(), c.data.data(), c.data.size());
        // The block starts zeroed and the copy below stops one byte short of the field, so the TR
        // code is terminated whatever its length.
        vexa::TrReplyBlock b{};
        b.requestId = r.broker.requests.back().id;
        std::strncpy(b.trCode, c.tr, sizeof b.trCode - 1);
        b.dataLength = static_cast<int>(c.data.size());
        b.data = exact.get();
        // The library hands over its block as an integer parameter. The block and the data it
        // points to are locals here, so they are valid only during this call.
        r.d.OnBrokerData(vexa::HNX_REPLY_DATA, reinterpret_cast<std::intptr_t>(&b));
        // Answered; only follow-ups it made itself (the account check after the last holdings page) wait.
        EXPECT_EQ(r.d.InFlight(), r.broker.requests.size() - 1) << c.tr;
    }
}

TEST(BrokerReplies, OrderListAndQuote)
{
    Rig r;
    r.Dispatch("<PKT><GBN>1003</GBN><IDX>104</IDX><CALL>1</CALL></PKT>");
    Reply list(168);
    // The order list has a header of 168 bytes with the number of rows at 163, and rows of 196
    // bytes, so the second row starts at 168 + 196 = 364.
    list.Num(163, 5, 2);
    for (int i = 0; i < 2; ++i) {
        Reply row(196);
        // The first order is for 10 with 4 executed and 6 open, the second for 10 with all 10
        // executed and nothing open; the checks below turn on this difference.
        row.Num(0, 10, 100 + i)
            .Put(11, i ? "035720" : "005930")
            .Put(24, "buy")
            .Num(35, 9, 10)
            .Num(45, 9, 70000)
            .Num(55, 9, i ? 10 : 4)
            .Num(65, 9, 70000)
            .Num(75, 9, i ? 0 : 6)
            .Put(138, "93015")
            .Num(172, 8, 70100);
        list.Put(168 + 196 * i, row.Data());
    }
    r.Answer("t0425", list.Data());
    // The report after the broker's reply lists both orders, the completed one included.
    EXPECT_EQ(r.LastUi().GetTag("DATA"), "005930|100|buy|10|70000|4|70000|6|0|93015|||70100||0|\n"
                                         "035720|101|buy|10|70000|10|70000|0|0|93015|||70100||0|\n");
    // Only the stock with an open quantity is kept, with a comma in front of its code.
    EXPECT_EQ(r.manager.openOrderCodes, ",005930");
    // Without CALL the answer comes from the engine's memory, where the completed order is no
    // longer listed.
    r.Dispatch("<PKT><GBN>1003</GBN><IDX>104</IDX></PKT>");
    EXPECT_EQ(r.LastUi().GetTag("DATA"), "005930|100|buy|10|70000|4|70000|6|0|93015|||70100||0|\n");

    // A stock needs two feeds, both under its plain code; the second call for the same stock must
    // add none.
    r.d.AdviseStockRealData("005930");
    EXPECT_EQ(r.broker.advised,
              (std::vector<std::pair<std::string, std::string>>{{"S3_", "005930"}, {"YS3", "005930"}}));
    r.d.AdviseStockRealData("005930");
    EXPECT_EQ(r.broker.advised.size(), 2u) << "a watched stock is subscribed once";
    // Sends the quote query that the engine had queued, so the reply below has a request to belong
    // to.
    r.d.DispatchPacket(r.pending.TakeFront());
    // The quote block is fixed width as well, but its change rate is text with a decimal point:
    // "000.71" at 41 must be read as 0.71. The stock code is at 899, far behind the prices.
    Reply quote(950);
    quote.Num(21, 8, 70500)
        .Put(30, "2")
        .Num(32, 8, 500)
        .Put(41, "000.71")
        .Num(48, 12, 1234567)
        .Num(70, 8, 70600)
        .Num(79, 8, 70500)
        .Num(822, 8, 93015)
        .Put(899, "005930")
        .Num(924, 8, 70000)
        .Num(933, 8, 71000)
        .Num(942, 8, 69500);
    r.Answer("t1101", quote.Data());
    const ov::CPKT* q = r.manager.Quote("005930");
    // Checked with an assertion because the lines below read through the pointer.
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->price, 70500);
    EXPECT_EQ(q->sign, 2);
    EXPECT_DOUBLE_EQ(q->changeRate, 0.71);
    EXPECT_EQ(q->volume, 1234567);
    EXPECT_EQ(q->code, "005930");
    EXPECT_EQ(q->low, 69500);
}

// --- order replies ---

const char* kBuy = "<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><QTY>10</QTY><PRC>70000</PRC></PKT>";

// One accepted order has three effects: the answer to the user with the order number, an entry in
// the trade log under that number, and a sell rule sent to the relay server. The request id must
// then be given back exactly once.
TEST(OrderReplies, AcceptedBuyBooksAndRegistersASellRule)
{
    Rig r;
    r.Dispatch(kBuy);
    // The order number is ten wide at 193, so 203 bytes are the shortest reply that holds all of
    // it.
    r.Answer("CSPAT00600", Reply(203).Num(193, 10, 12345).Data());
    const auto& reply = r.LastUi();
    EXPECT_EQ(reply.GetTag("ORDNO"), "12345");
    EXPECT_EQ(reply.GetTag("IDX"), "1");
    EXPECT_EQ(reply.GetTag("R_MSG"), K("삼성전자(005930) 10주 주문이 완료되었습니다."));
    ASSERT_EQ(r.manager.TradeLog().count(12345), 1u);
    EXPECT_EQ(r.manager.TradeLog().at(12345)->execNote, "N");
    ASSERT_EQ(r.host.toRelay.size(), 1u);
    // The registration is kind 1006 with sub-code 5 and PROC 1. LOANDT 0 stands for a purchase
    // without credit, and the order number ties the rule to this buy.
    const auto& rule = r.host.toRelay[0];
    EXPECT_EQ(rule.GetTag("GBN"), "1006");
    EXPECT_EQ(rule.GetTag("IDX"), "5");
    EXPECT_EQ(rule.GetTag("PROC"), "1");
    EXPECT_EQ(rule.GetTag("LOANDT"), "0");
    EXPECT_EQ(rule.GetTag("ODRNO"), "12345");
    EXPECT_EQ(rule.GetTag("SHCODE"), "005930");
    // The release is tried before and after the library's own notice, since both paths end at the
    // same id. The expected list has one element, the id 0 of the first request.
    r.ReleaseAll();
    r.Release(r.broker.requests.back().id);  // the library's own release notice after the data
    r.ReleaseAll();
    EXPECT_EQ(r.broker.released, std::vector<int>{0});
}

TEST(OrderReplies, RefusedOrdersBookNothing)
{
    // A reply without an order number.
    Rig r;
    // The message arrives before the reply and has to be kept with the request: the reply has a
    // blank order number, which reads as 0 and means refused, and the reason is known only from
    // the message.
    r.Dispatch(kBuy);
    r.Message(0, "02714", K("주문수량이 부족합니다"));
    r.Answer("CSPAT00600", Reply(203).Data());
    EXPECT_EQ(r.LastUi().GetTag("ORDNO"), "0");
    EXPECT_EQ(r.LastUi().GetTag("ERR"), "1");
    EXPECT_EQ(r.LastUi().GetTag("R_MSG"), K("주문수량이 부족합니다"));
    EXPECT_TRUE(r.manager.TradeLog().empty());
    EXPECT_TRUE(r.host.toRelay.empty());

    // Messages only, then the library's release: the packet comes back with the broker's words,
    // the id is released once.
    Rig s;
    // Here no data follows at all, so the release notice is what ends the request and sends the
    // kept words to the user.
    s.Dispatch(kBuy);
    s.Message(0, "02714", K("잔고가 부족합니다"));
    s.Release(0);
    const auto& back = s.host.toUi.back();
    EXPECT_EQ(back.GetGBN(), ov::kind::kOrderCommand);
    EXPECT_EQ(back.GetTag("ERR"), "1");
    EXPECT_EQ(back.GetTag("R_MSG"), K("잔고가 부족합니다"));
    EXPECT_TRUE(s.manager.TradeLog().empty());
    EXPECT_TRUE(s.host.toRelay.empty());
    // After the answer a further notice and another round of releases must change nothing, neither
    // for the id nor for the message block, which is given back once as well.
    s.ReleaseAll();
    s.Release(0);
    s.ReleaseAll();
    EXPECT_EQ(s.broker.released, std::vector<int>{0});
    EXPECT_EQ(s.broker.messagesReleased.size(), 1u);
}

TEST(OrderReplies, MessagesAndReleasesOncePerRequest)
{
    // Each row sends one message for an account query. A message may leave the request waiting
    // (left 1) with or without a notice or box, drop it silently as 00007 does, or put it back
    // into the queue as 00009 does, which gives left 0 and pending 1. The system error ends the
    // request with a notice to the user.
    struct Case {
        const char* code;
        const char* text;
        bool systemError;
        int notices;  // kind 1004 to the user interface
        int boxes;
        std::size_t left;  // requests still in the map
        std::size_t pending;
        int released;  // ids released by the engine after the library's release notice
    } cases[] = {
        {"00000", "조회 완료", false, 0, 0, 1, 0, 1},
        {"00001", "일반 안내", false, 1, 0, 1, 0, 1},
        {"-0001", "계좌 비밀번호를 확인하세요", false, 0, 1, 1, 0, 1},
        {"00008", "비밀번호 오류입니다", false, 0, 1, 1, 0, 1},
        {"00007", "무시", false, 0, 0, 0, 0, 1},
        {"00009", "시간당 전송제한에 걸렸습니다", false, 0, 0, 0, 1, 1},
        {"-0017", "시스템 오류", true, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Rig r;
        r.Dispatch("<PKT><GBN>1003</GBN><IDX>112</IDX></PKT>");
        r.Message(0, c.code, K(c.text), c.systemError);
        int notices = 0;
        // Only packets of the message kind are counted, since the user interface may also be sent
        // the query itself.
        for (const auto& p : r.host.toUi)
            notices += p.GetGBN() == ov::kind::kMessage;
        EXPECT_EQ(notices, c.notices) << c.text;
        EXPECT_EQ(static_cast<int>(r.host.boxes.size()), c.boxes) << c.text;
        EXPECT_EQ(r.d.InFlight(), c.left) << c.text;
        EXPECT_EQ(r.pending.Size(), c.pending) << c.text;
        // In the system error row no release notice follows, and the engine must not release the
        // id by itself, hence 0 in that row. In the other rows the notice leads to one release.
        if (!c.systemError)
            r.Release(0);
        r.ReleaseAll();
        EXPECT_EQ(static_cast<int>(r.broker.released.size()), c.released) << c.text;
        if (c.systemError) {
            // The message block is a resource apart from the request id: it is given back even
            // though the id is not.
            EXPECT_EQ(r.broker.messagesReleased.size(), 1u);
        }
        if (c.systemError && !r.host.toUi.empty()) {
            // The last packet carries the FATAL mark, which tells the user interface that this was
            // no ordinary refusal.
            EXPECT_EQ(r.host.toUi.back().GetTag("FATAL"), "1");
        }
    }
}

// A request can lose its answer in two ways, when its id is handed out again and when its time
// runs out. In both the sender hears TIMEOUT, once.
TEST(OrderReplies, ReusedAndUnansweredRequestsAreAnsweredTimeout)
{
    Rig r;
    r.Dispatch(kBuy);
    r.broker.nextId = 0;  // the library hands out the same id again
    r.Dispatch("<PKT><GBN>1003</GBN><IDX>112</IDX></PKT>");
    ASSERT_EQ(r.host.toUi.size(), 1u);
    EXPECT_EQ(r.host.toUi[0].GetTag("ERR"), "TIMEOUT");
    // Sub-code 1 identifies the buy: the older request is answered, and the newer one takes over
    // the id.
    EXPECT_EQ(r.host.toUi[0].GetTag("IDX"), "1");

    // Both sides of the limit are tried: one millisecond less leaves the request waiting, and
    // exactly the limit ends it.
    r.now += PacketDispatcher::kRequestTimeoutMs - 1;
    r.d.SweepTimedOut();
    EXPECT_EQ(r.host.toUi.size(), 1u);
    r.now += 1;
    r.d.SweepTimedOut();
    ASSERT_EQ(r.host.toUi.size(), 2u);
    EXPECT_EQ(r.host.toUi[1].GetTag("ERR"), "TIMEOUT");
    EXPECT_EQ(r.d.InFlight(), 0u);
}

// --- the engine's own buy orders ---

struct AutoCase {
    // qty is the strategy's total, unit the quantity per order and bought what it already has;
    // orderable is the broker's answer to the quantity query.
    int qty, unit, bought;
    long long orderable;
    int ordered;  // QTY of the buy order placed, 0 for none
    int unitAfter;
    bool skipped;
};

TEST(OrderReplies, OrderableQuantityPlacesTheAutomaticBuy)
{
    // Row one has 10 - 8 = 2 left, so the unit of 4 shrinks to 2, which 5 orderable cover. In row
    // two a unit of 0 counts as 1. In row three 3 orderable do not cover the unit of 5, so nothing
    // is bought, the unit stays and the skip is counted. In row four nothing is left to buy, so
    // there is neither an order nor a notice.
    const AutoCase cases[] = {
        {10, 4, 8, 5, 2, 2, false},
        {10, 0, 0, 5, 1, 1, false},
        {10, 5, 0, 3, 0, 5, true},
        {10, 4, 10, 100, 0, 0, false},
    };
    for (const auto& c : cases) {
        Rig r;
        r.Dispatch("<PKT><GBN>5003</GBN><PROC>1</PROC><SEQ>7</SEQ><SHCODE>005930</SHCODE><QTY>" +
                   std::to_string(c.qty) + "</QTY><UNITQTY>" + std::to_string(c.unit) + "</UNITQTY><BUYQTY>" +
                   std::to_string(c.bought) +
                   "</BUYQTY><SINCODE_S>03</SINCODE_S><TARGET>3.5</TARGET><CUT>-2</CUT><HOLDTP>1</HOLDTP></PKT>");
        // Whatever setting up the strategy sent is dropped, so the count at the end covers only
        // the quantity check.
        r.host.toUi.clear();
        r.Dispatch("<PKT><GBN>1006</GBN><IDX>8</IDX><AUTO>1</AUTO><SEQ>7</SEQ><SHCODE>005930</SHCODE></PKT>");
        r.Answer("CSPBQ00200", Reply(640).Num(623, 16, c.orderable).Data());
        const auto& s = *r.manager.FindAutoBuy(7);
        EXPECT_EQ(s.unitQty, c.unitAfter);
        EXPECT_EQ(s.belowBound, c.skipped ? 1 : 0);
        if (c.ordered) {
            ASSERT_EQ(r.broker.requests.back().tr, "CSPAT00600");
            const std::string& block = r.broker.requests.back().block;
            // The quantity starts at 40, behind 20 of account, 8 of password and 12 of stock code.
            // Sixteen digits follow, and the ordered values in the table have one digit, hence
            // fifteen zeros.
            EXPECT_EQ(block.substr(40, 16), std::string(15, '0') + std::to_string(c.ordered));
            // Behind the quantity come 13 of price and 1 of side, so 70 holds the two-digit price
            // type and the three-digit credit code. The strategy's SINCODE_S of 03 arrives there
            // as 003.
            EXPECT_EQ(block.substr(70, 5), "03003");  // market price, credit
        } else {
            // The last request is still the quantity query, so no order followed it.
            EXPECT_EQ(r.broker.requests.back().tr, "CSPBQ00200");
        }
        EXPECT_EQ(r.host.toUi.size(), c.skipped ? 1u : 0u);
        if (c.skipped) {
            EXPECT_EQ(r.host.toUi[0].GetTag("MSG"), K("[삼성전자] 주문가능 금액 부족으로 자동매수를 SKIP 합니다."));
        }
    }
}

TEST(OrderReplies, AutomaticBuyingNeverExceedsTheStrategyQuantity)
{
    Rig r;
    r.Dispatch(
        "<PKT><GBN>5003</GBN><PROC>1</PROC><SEQ>7</SEQ><SHCODE>005930</SHCODE><QTY>10</QTY><UNITQTY>4</UNITQTY></PKT>");
    // A slow broker: queries keep coming while orders wait for their replies.
    int orderedTotal = 0;
    // The ids are kept so that the orders can be answered later, in a chosen way, long after newer
    // requests have gone out.
    std::vector<int> orderIds;
    // Six rounds are more than needed: with 10 to buy in units of 4 the orders are 4, 4 and 2, and
    // the later rounds must place none although the broker reports 1000 orderable.
    for (int round = 0; round < 6; ++round) {
        const std::size_t before = r.broker.requests.size();
        r.Dispatch("<PKT><GBN>1006</GBN><IDX>8</IDX><AUTO>1</AUTO><SEQ>7</SEQ><SHCODE>005930</SHCODE></PKT>");
        // A second query while one is in flight is not sent.
        r.Dispatch("<PKT><GBN>1006</GBN><IDX>8</IDX><AUTO>1</AUTO><SEQ>7</SEQ><SHCODE>005930</SHCODE></PKT>");
        // A round in which no query went out has nothing to answer.
        if (r.broker.requests.size() == before)
            continue;
        // Two queries were dispatched but one was sent: the strategy's mark for a running query
        // stops the second.
        ASSERT_EQ(r.broker.requests.size(), before + 1);
        r.Answer("CSPBQ00200", Reply(640).Num(623, 16, 1000).Data());
        if (r.broker.requests.back().tr == "CSPAT00600") {
            orderedTotal += std::stoi(r.broker.requests.back().block.substr(40, 16));
            orderIds.push_back(r.broker.requests.back().id);
        }
    }
    // Quantities of unanswered orders count as spent. Were only accepted orders counted, the six
    // rounds would come to more than 10.
    EXPECT_EQ(orderedTotal, 10);
    // One order is refused (no order number), the others accepted: the refused quantity may be
    // bought again, never more.
    r.Answer("CSPAT00600", Reply(203).Data(), orderIds[0]);
    // Order numbers 501 and 502 answer the orders of 4 and 2.
    for (std::size_t i = 1; i < orderIds.size(); ++i)
        r.Answer("CSPAT00600", Reply(203).Num(193, 10, 500 + static_cast<int>(i)).Data(), orderIds[i]);
    const auto* s = r.manager.FindAutoBuy(7);
    ASSERT_NE(s, nullptr);
    // 4 + 2 are bought, and the refused 4 have left the pending quantity without being added to
    // the bought one.
    EXPECT_EQ(s->boughtQty, 6);
    EXPECT_EQ(s->pendingQty, 0);
    r.Dispatch("<PKT><GBN>1006</GBN><IDX>8</IDX><AUTO>1</AUTO><SEQ>7</SEQ><SHCODE>005930</SHCODE></PKT>");
    r.Answer("CSPBQ00200", Reply(640).Num(623, 16, 1000).Data());
    // 10 - 6 = 4 are open again, and the next check orders exactly these.
    EXPECT_EQ(r.broker.requests.back().block.substr(40, 16), std::string(15, '0') + "4");
}

TEST(OrderReplies, FinishedAutomaticBuyIsDeletedAtTheRelay)
{
    Rig r;
    // With 8 of 10 bought the next order is for the remaining 2, and its acceptance completes the
    // strategy.
    r.Dispatch("<PKT><GBN>5003</GBN><PROC>1</PROC><SEQ>7</SEQ><SHCODE>005930</SHCODE><QTY>10</QTY><UNITQTY>4</"
               "UNITQTY><BUYQTY>8</BUYQTY></PKT>");
    r.Dispatch("<PKT><GBN>1006</GBN><IDX>8</IDX><AUTO>1</AUTO><SEQ>7</SEQ><SHCODE>005930</SHCODE></PKT>");
    r.Answer("CSPBQ00200", Reply(640).Num(623, 16, 100).Data());
    r.Answer("CSPAT00600", Reply(203).Num(193, 10, 777).Data());
    EXPECT_EQ(r.manager.FindAutoBuy(7)->boughtQty, 10);
    // The relay server also gets the sell rule of the purchase, so the deletion is searched for
    // among all packets and not expected at a fixed place.
    bool deleted = false;
    for (const auto& p : r.host.toRelay)
        deleted = deleted || (p.GetTag("IDX") == "6" && p.GetTag("PROC") == "3" && p.GetTag("SEQNO") == "7");
    EXPECT_TRUE(deleted);
    // The closing message names the strategy's total of 10, not the 2 of the last order.
    EXPECT_EQ(r.LastUi().GetTag("R_MSG"), K("삼성전자(005930) 총10주 자동매수 주문 완료!"));
    EXPECT_EQ(r.manager.TradeLog().at(777)->execNote, "O");
}

TEST(OrderReplies, ClosePriceBuyOrdersTheSmallerQuantityAtTheCheckedPrice)
{
    Rig r;
    // The strategy wants 100 and the broker allows 40, so 40 are ordered. Unlike the automatic
    // buy, which skips when its unit is not covered, this one takes what it can get.
    r.Dispatch("<PKT><GBN>5004</GBN><PROC>1</PROC><SEQ>3</SEQ><SHCODE>005930</SHCODE><QTY>100</QTY></PKT>");
    r.Dispatch(
        "<PKT><GBN>1006</GBN><IDX>8</IDX><JONGA>1</JONGA><SEQ>3</SEQ><SHCODE>005930</SHCODE><PRC>70700</PRC></PKT>");
    r.Answer("CSPBQ00200", Reply(640).Num(623, 16, 40).Data());
    const std::string& block = r.broker.requests.back().block;
    EXPECT_EQ(r.broker.requests.back().tr, "CSPAT00600");
    EXPECT_EQ(block.substr(40, 16), std::string(14, '0') + "40");
    // The price is the 70700 that the query carried, so the order uses the price for which the
    // quantity was worked out. It stands at 56, right behind the quantity.
    EXPECT_EQ(block.substr(56, 13), "0000070700.00");
    EXPECT_EQ(block.substr(70, 2), "00");
    // The strategy records the quantity really ordered, not the 100 it asked for.
    EXPECT_EQ(r.manager.FindCloseBuy(3)->orderQty, 40);
}

TEST(OrderReplies, UsersOwnQueryAndModifyCancel)
{
    Rig r;
    // Without AUTO or JONGA no strategy stands behind the query, so the quantity goes back to the
    // user and no order is placed.
    r.Dispatch("<PKT><GBN>1006</GBN><IDX>8</IDX><SHCODE>005930</SHCODE><PRC>70000</PRC></PKT>");
    r.Answer("CSPBQ00200", Reply(640).Num(623, 16, 33).Data());
    EXPECT_EQ(r.LastUi().GetTag("QTY"), "33");
    r.Dispatch("<PKT><GBN>1006</GBN><IDX>3</IDX><ODRNO>5</ODRNO><SHCODE>005930</SHCODE><QTY>1</QTY><PRC>1</PRC></PKT>");
    // The reply to a modify has its order number at 170, not at 193 as for a new order.
    r.Answer("CSPAT00700", Reply(180).Num(170, 10, 6).Data());
    EXPECT_EQ(r.LastUi().GetTag("ORDNO"), "6");
    EXPECT_EQ(r.pending.Size(), 2u);  // open orders and holdings refreshed
}

TEST(OrderReplies, ManualSellMessageShowsThePriceAsSent)
{
    Rig r;
    // A sale is booked against a holding, so one has to exist. Its key is made of the stock code
    // and the loan date, 0 for shares held without credit.
    auto h = std::make_unique<CJanData>();
    h->code = "005930";
    h->avgPrice = 60000;
    r.manager.CurrentHoldings()[CStrategyManager::HoldingKey("005930", 0)] = std::move(h);
    r.Dispatch("<PKT><GBN>1006</GBN><IDX>2</IDX><SHCODE>005930</SHCODE><QTY>3</QTY><PRC>71,000</PRC></PKT>");
    r.Answer("CSPAT00600", Reply(203).Num(193, 10, 9).Data());
    // The price is shown with its comma as 71,000, and below a price of 0 is shown as the market
    // price, not as a number.
    EXPECT_EQ(r.LastUi().GetTag("R_MSG"), K("삼성전자(005930) 3주 71,000원 매도 주문 완료"));
    r.Dispatch("<PKT><GBN>1006</GBN><IDX>2</IDX><SHCODE>005930</SHCODE><QTY>3</QTY><PRC>0</PRC></PKT>");
    r.Answer("CSPAT00600", Reply(203).Num(193, 10, 10).Data());
    EXPECT_EQ(r.LastUi().GetTag("R_MSG"), K("삼성전자(005930) 3주 시장가 매도 주문 완료"));
    // The log entry takes its buying price from the average price of the holding, since the order
    // itself carries only the selling price.
    EXPECT_EQ(r.manager.TradeLog().at(10)->buyPrice, 60000);
}

// Every accepted new order is booked by who placed it: the user's buy or sell, an automatic
// buy, a close-price buy, a sell rule's target, stop or hold sell. What the user hears, the
// trade-log entry, what the relay server is told and the rule events, one row each.
TEST(OrderReplies, AnAcceptedOrderIsBookedByWhoPlacedIt)
{
    // The values are single bits, so a row can combine them, such as a holding together with the
    // rule that sells it.
    enum Setup { None = 0, CashHolding = 1, CreditHolding = 2, SellRule = 4, AutoBuy = 8, CloseBuy = 16 };
    // relay lists the packets in the order they were sent, with missing tags left empty. "6/3/
    // 5/1/0 " is the deletion of the finished strategy, which has no LOANDT, followed by the new
    // sell rule; "2//0 " is a rule's sell, which has no PROC. A buy registers no rule when the
    // stock is already held or has one, but a credit buy beside a cash holding does, because the
    // two are separate holdings.
    struct Case {
        const char* what;
        int setup;
        const char* order;  // the 1006 packet's tags after GBN
        const char* told;   // R_MSG, UTF-8
        const char* kind;   // the trade-log entry's order kind ("1": none given); null: no entry
        int side, strategy;
        const char* relay;  // "IDX/PROC/LOANDT " of each packet to the relay server
        std::size_t ruleEvents;
    } cases[] = {
        {"user's buy", None, "<IDX>1</IDX><SHCODE>005930</SHCODE><QTY>10</QTY><PRC>70000</PRC><TARGET>5</TARGET>",
         "삼성전자(005930) 10주 주문이 완료되었습니다.", "N", 2, 0, "5/1/0 ", 0},
        {"user's buy of a held stock", CashHolding, "<IDX>1</IDX><SHCODE>005930</SHCODE><QTY>10</QTY><PRC>70000</PRC>",
         "삼성전자(005930) 10주 주문이 완료되었습니다.", "N", 2, 0, "", 0},
        {"user's buy of a stock a rule sells", SellRule, "<IDX>1</IDX><SHCODE>005930</SHCODE><QTY>10</QTY><PRC>0</PRC>",
         "삼성전자(005930) 10주 주문이 완료되었습니다.", "N", 2, 0, "", 0},
        {"user's credit buy of a cash-held stock", CashHolding,
         "<IDX>1</IDX><SHCODE>005930</SHCODE><QTY>10</QTY><PRC>0</PRC><SINCODE>003</SINCODE>",
         "삼성전자(005930) 10주 주문이 완료되었습니다.", "N", 2, 0, "5/1/1 ", 0},
        {"user's buy of a stock not among the signals", None,
         "<IDX>1</IDX><SHCODE>000660</SHCODE><QTY>10</QTY><PRC>0</PRC>", "", "N", 2, 0, "5/1/0 ", 0},
        {"automatic buy, part", AutoBuy, "<IDX>1</IDX><AUTO>1</AUTO><SEQ>7</SEQ><SHCODE>005930</SHCODE><QTY>4</QTY>",
         "삼성전자(005930) 4주 자동매수 주문", "O", 2, 7, "5/1/0 ", 1},
        {"automatic buy, the last part", AutoBuy,
         "<IDX>1</IDX><AUTO>1</AUTO><SEQ>7</SEQ><SHCODE>005930</SHCODE><QTY>10</QTY>",
         "삼성전자(005930) 총10주 자동매수 주문 완료!", "O", 2, 7, "6/3/ 5/1/0 ", 0},
        {"automatic buy of a deleted strategy", None,
         "<IDX>1</IDX><AUTO>1</AUTO><SEQ>7</SEQ><SHCODE>005930</SHCODE><QTY>4</QTY>", "", nullptr, 0, 0, "5/1/0 ", 0},
        {"close-price buy", CloseBuy,
         "<IDX>1</IDX><JONGA>1</JONGA><SEQ>3</SEQ><SHCODE>005930</SHCODE><QTY>40</QTY><PRC>70700</PRC>",
         "삼성전자(005930) 40주 종가매수 주문", "S", 2, 3, "5/1/0 ", 1},
        {"rule's target sell", CashHolding | SellRule,
         "<IDX>2</IDX><MM>1</MM><STEP>TARGET</STEP><SHCODE>005930</SHCODE><QTY>35</QTY><LOANDT>0</LOANDT>",
         "삼성전자(005930) 35주 목표가 매도 주문", "1", 1, 9, "2//0 ", 0},
        {"rule's stop sell", CashHolding | SellRule,
         "<IDX>2</IDX><MM>1</MM><STEP>CUT</STEP><SHCODE>005930</SHCODE><QTY>35</QTY><LOANDT>0</LOANDT>",
         "삼성전자(005930) 35주 손절가 매도 주문", "1", 1, 9, "2//0 ", 0},
        {"rule's hold sell", CashHolding | SellRule,
         "<IDX>2</IDX><MM>1</MM><STEP>HOLD</STEP><SHCODE>005930</SHCODE><QTY>35</QTY><LOANDT>0</LOANDT>",
         "삼성전자(005930) 35주 보유가 매도 주문", "1", 1, 9, "2//0 ", 0},
        {"rule's sell of a holding gone", SellRule,
         "<IDX>2</IDX><MM>1</MM><STEP>CUT</STEP><SHCODE>005930</SHCODE><QTY>35</QTY><LOANDT>0</LOANDT>", "", nullptr, 0,
         0, "", 0},
        {"user's sell", CashHolding, "<IDX>2</IDX><SHCODE>005930</SHCODE><QTY>3</QTY><PRC>0</PRC><LOANDT>0</LOANDT>",
         "삼성전자(005930) 3주 시장가 매도 주문 완료", "S", 1, 0, "", 0},
        {"user's sell of a holding gone", None,
         "<IDX>2</IDX><SHCODE>005930</SHCODE><QTY>3</QTY><PRC>0</PRC><LOANDT>0</LOANDT>", "", nullptr, 0, 0, "", 0},
    };
    // Differs from the numbers in the packets, so an entry found under it can only come from the
    // reply.
    constexpr int kOrderNo = 4321;
    for (const auto& c : cases) {
        Rig r;
        for (int loan : {0, 1}) {
            // The loop value chooses the bit to test: 0 for the cash holding, 1 for the credit
            // one.
            if (!(c.setup & (loan ? CreditHolding : CashHolding)))
                continue;
            auto h = std::make_unique<CJanData>();
            h->code = "005930";
            h->avgPrice = 60000;
            h->loanDate = loan ? r.manager.TodayPlus2() : 0;
            // std::move is only a cast, so the loan date in the key is still read from the object;
            // the pointer is emptied by the assignment, which comes last.
            r.manager.CurrentHoldings()[CStrategyManager::HoldingKey("005930", h->loanDate)] = std::move(h);
        }
        // The rule gets number 9, which is the strategy number expected in the log entries of the
        // sells it triggers.
        if (c.setup & SellRule)
            r.manager.MergeSellRule(
                ov::EnginePacket(
                    "<PKT><PROC>1</PROC><SEQ>9</SEQ><SHCODE>005930</SHCODE><LOANDT>0</LOANDT><CUT>3</CUT></PKT>"),
                ov::EnginePacket(""));
        if (c.setup & AutoBuy)
            r.Dispatch("<PKT><GBN>5003</GBN><PROC>1</PROC><SEQ>7</SEQ><SHCODE>005930</SHCODE><QTY>10</QTY><UNITQTY>4</"
                       "UNITQTY></PKT>");
        if (c.setup & CloseBuy)
            r.Dispatch("<PKT><GBN>5004</GBN><PROC>1</PROC><SEQ>3</SEQ><SHCODE>005930</SHCODE><QTY>100</QTY></PKT>");
        // Setting up the strategies may itself have sent packets and events; these must not count
        // towards the row.
        r.host.toRelay.clear();
        r.host.ruleEvents.clear();
        // The order is dispatched directly, without the quantity query that would normally come
        // before it, so the row tests the booking alone.
        r.Dispatch(std::string("<PKT><GBN>1006</GBN>") + c.order + "</PKT>");
        ASSERT_EQ(r.broker.requests.back().tr, "CSPAT00600") << c.what;
        r.Answer("CSPAT00600", Reply(203).Num(193, 10, kOrderNo).Data());

        const ov::EnginePacket& reply = r.LastUi();
        EXPECT_EQ(reply.GetTag("ORDNO"), std::to_string(kOrderNo)) << c.what;
        EXPECT_EQ(reply.GetTag("ERR"), "") << c.what;
        // An empty expected text means that the order is answered with its number but without a
        // message, as when the strategy or holding behind it is gone.
        EXPECT_EQ(reply.GetTag("R_MSG"), K(c.told)) << c.what;
        if (c.kind) {
            ASSERT_EQ(r.manager.TradeLog().count(kOrderNo), 1u) << c.what;
            const CMMData& e = *r.manager.TradeLog().at(kOrderNo);
            EXPECT_EQ(e.execNote, c.kind) << c.what;
            EXPECT_EQ(e.code, reply.GetTag("SHCODE")) << c.what;
            EXPECT_EQ(e.side, c.side) << c.what;
            EXPECT_EQ(e.logStrategyNo, c.strategy) << c.what;
            // The default of -1 matches no ordered quantity, so a reply that had lost its QTY tag
            // would fail here.
            EXPECT_EQ(e.orderQty, reply.GetTagInt64("QTY", -1)) << c.what;
        } else {
            EXPECT_EQ(r.manager.TradeLog().count(kOrderNo), 0u) << c.what;
        }
        std::string relay;
        for (const auto& p : r.host.toRelay)
            relay += p.GetTag("IDX") + "/" + p.GetTag("PROC") + "/" + p.GetTag("LOANDT") + " ";
        EXPECT_EQ(relay, c.relay) << c.what;
        EXPECT_EQ(r.host.ruleEvents.size(), c.ruleEvents) << c.what;
        // The order texts start with the five characters of the IDX tag, so position 5 is the
        // sub-code digit.
        EXPECT_EQ(reply.GetTag("IDX"), std::string(c.order).substr(5, 1)) << c.what;  // the reply keeps its sub-code
    }
}

// --- orders the broker answers late, refuses or limits ---

const char* kAutoBuy10 =
    "<PKT><GBN>5003</GBN><PROC>1</PROC><SEQ>7</SEQ><SHCODE>005930</SHCODE><QTY>10</QTY><UNITQTY>10</UNITQTY></PKT>";
// Together with the strategy above, whose unit equals its total of 10, one answered query orders
// everything at once, so any further order would be one too many.
const char* kAutoQuery = "<PKT><GBN>1006</GBN><IDX>8</IDX><AUTO>1</AUTO><SEQ>7</SEQ><SHCODE>005930</SHCODE></PKT>";
// MM 1 and STEP mark the sell as placed by a rule, here by its stop price; LOANDT 0 names the
// holding.
const char* kRuleSell = "<PKT><GBN>1006</GBN><MM>1</MM><STEP>CUT</STEP><IDX>2</IDX><QTY>35</QTY><SINCODE>000</"
                        "SINCODE><LOANDT>0</LOANDT><HOCODE>03</HOCODE><SHCODE>005930</SHCODE></PKT>";

// Counts the requests sent so far with the given TR code, answered or not.
int Requests(const Rig& r, const std::string& tr)
{
    int n = 0;
    for (const auto& q : r.broker.requests)
        n += q.tr == tr;
    return n;
}

// An order the broker accepts after the engine's time-out: the user hears "TIMEOUT", but the
// order still counts, its acceptance is booked and its sell rule registered, and the strategy
// does not buy its quantity a second time.
TEST(OrderReplies, AnOrderAcceptedAfterItsTimeoutIsBookedAndNotOrderedAgain)
{
    Rig r;
    r.Dispatch(kAutoBuy10);
    r.Dispatch(kAutoQuery);
    r.Answer("CSPBQ00200", Reply(640).Num(623, 16, 1000).Data());
    ASSERT_EQ(r.broker.requests.back().tr, "CSPAT00600");
    // Kept because further requests follow, and the late reply has to be addressed to this one.
    const int buyId = r.broker.requests.back().id;
    r.host.toUi.clear();

    r.now += PacketDispatcher::kRequestTimeoutMs;
    r.d.SweepTimedOut();
    ASSERT_EQ(r.host.toUi.size(), 1u);
    EXPECT_EQ(r.LastUi().GetTag("ERR"), "TIMEOUT");
    // The tags of the automatic buy come back with the time-out, so the receiver can see which
    // order it concerns.
    EXPECT_EQ(r.LastUi().GetTag("AUTO"), "1");
    // A timed-out order is remembered for a late reply, so a second sweep still meets it and must
    // not report it again.
    r.now += PacketDispatcher::kRequestTimeoutMs;
    r.d.SweepTimedOut();
    EXPECT_EQ(r.host.toUi.size(), 1u);  // told once

    // The next check finds the quantity on its way: no second buy.
    r.Dispatch(kAutoQuery);
    // The broker reports 1000 orderable, so money is not what prevents the second order: the 10
    // still pending use up the strategy's total.
    r.Answer("CSPBQ00200", Reply(640).Num(623, 16, 1000).Data());
    EXPECT_EQ(Requests(r, "CSPAT00600"), 1);

    // The reply is matched by its id, long after the time-out. It moves the 10 from pending to
    // bought, books order 900 and registers its sell rule.
    r.Answer("CSPAT00600", Reply(203).Num(193, 10, 900).Data(), buyId);
    const AUTOSTG& s = *r.manager.FindAutoBuy(7);
    EXPECT_EQ(s.boughtQty, 10);
    EXPECT_EQ(s.pendingQty, 0);
    EXPECT_EQ(r.manager.TradeLog().count(900), 1u);
    EXPECT_EQ(r.LastUi().GetTag("ORDNO"), "900");
    bool rule = false;
    for (const auto& p : r.host.toRelay)
        rule = rule || (p.GetTag("IDX") == "5" && p.GetTag("PROC") == "1" && p.GetTag("ODRNO") == "900");
    EXPECT_TRUE(rule);
}

// A rule sell that is refused or times out leaves the holding unsold: a holdings query goes
// first, so the rule re-arms from the broker's quantities (and nothing is resent blindly).
TEST(OrderReplies, ARefusedOrTimedOutRuleSellAsksForTheHoldingsFirst)
{
    // The four ways a sell can end without an order number: a reply that lacks one, messages
    // followed by the release, no answer in time, and a system error.
    enum class End { NoOrderNumber, MessagesThenRelease, TimedOut, SystemError };
    for (End end : {End::NoOrderNumber, End::MessagesThenRelease, End::TimedOut, End::SystemError}) {
        Rig r;
        r.Dispatch("<PKT><GBN>1003</GBN><IDX>103</IDX></PKT>");  // something already waiting
        // Something must already be waiting, or the first place in the queue would prove nothing.
        r.pending.Append(std::make_unique<ov::EnginePacket>("<PKT><GBN>2001</GBN><RES>CPRC</RES></PKT>"));
        r.Dispatch(kRuleSell);
        const int id = r.broker.requests.back().id;
        switch (end) {
        case End::NoOrderNumber:
            r.Answer("CSPAT00600", Reply(203).Data(), id);
            break;
        case End::MessagesThenRelease:
            r.Message(id, "02714", K("매도가능수량이 부족합니다"));
            r.Release(id);
            break;
        case End::TimedOut:
            r.now += PacketDispatcher::kRequestTimeoutMs;
            r.d.SweepTimedOut();
            break;
        case End::SystemError:
            r.Message(id, "09999", K("시스템 오류"), true);
            break;
        }
        // The holdings query was queued last and must still come out first, ahead of the quote
        // query.
        auto first = r.pending.TakeFront();
        ASSERT_TRUE(first) << int(end);
        EXPECT_EQ(first->GetGBN(), ov::kind::kQuery) << int(end);
        EXPECT_EQ(first->GetTag("IDX"), "101") << int(end);
        // With CALL the list is asked of the broker; without it the engine would answer from the
        // quantities it already has, which are the ones in doubt.
        EXPECT_EQ(first->GetTag("CALL"), "1") << int(end);
        // One sell request in all: the failed one was not sent a second time.
        EXPECT_EQ(Requests(r, "CSPAT00600"), 1) << int(end);
        EXPECT_TRUE(r.manager.TradeLog().empty()) << int(end);
    }
}

// The library's per-period limit refuses a request before it leaves: the request waits its turn
// again with its strategy's marks undone, and the limit's notice, which names a slot that was
// never taken, leaves alone the request that holds that slot by now.
TEST(OrderReplies, ARateLimitedRequestWaitsAgainAndCountsOnce)
{
    Rig r;
    // Strategy 7 orders all 10 at once and strategy 8 in units of 4, so their pending quantities
    // cannot be confused.
    r.Dispatch(kAutoBuy10);
    r.Dispatch("<PKT><GBN>5003</GBN><PROC>1</PROC><SEQ>8</SEQ><SHCODE>035720</SHCODE><QTY>10</QTY><UNITQTY>4</"
               "UNITQTY></PKT>");
    r.pending.Clear();  // the stocks' first quotes
    r.Dispatch("<PKT><GBN>1006</GBN><IDX>8</IDX><AUTO>1</AUTO><SEQ>8</SEQ><SHCODE>035720</SHCODE></PKT>");
    // This answer places the first order of strategy 8, so 4 are pending from here on.
    r.Answer("CSPBQ00200", Reply(640).Num(623, 16, 1000).Data());
    // Strategy 7 asks while the limit holds: refused, the slot the library looked at stays free.
    r.broker.failWith = PacketDispatcher::kRateLimited;
    r.Dispatch(kAutoQuery);
    r.broker.failWith = 0;
    // The mark was set for a query that never left. If it stayed, later checks of strategy 7 would
    // be held back as if an answer were still to come.
    EXPECT_FALSE(r.manager.FindAutoBuy(7)->queryInFlight);
    ASSERT_EQ(r.pending.Size(), 1u);
    // Strategy 8's buy takes that slot; then the limit's notice for the slot arrives.
    r.Dispatch("<PKT><GBN>1006</GBN><IDX>1</IDX><AUTO>1</AUTO><SEQ>8</SEQ><SHCODE>035720</SHCODE><QTY>4</QTY><PRC>0</"
               "PRC><HOCODE>03</HOCODE></PKT>");
    // The refused query used up no id, so this buy gets the one the library had looked at.
    const int buyId = r.broker.requests.back().id;
    r.Message(buyId, "  -21", K("TR의 시간당 전송제한에 걸렸습니다."), true);
    // 4 from the earlier order and 4 from this one. Taking the notice for this request would have
    // undone 4 and queued the buy again, leaving two packets waiting where the next line expects
    // one.
    EXPECT_EQ(r.manager.FindAutoBuy(8)->pendingQty, 8);  // the reply's buy and this one, once each
    EXPECT_EQ(r.pending.Size(), 1u);
    r.Answer("CSPAT00600", Reply(203).Num(193, 10, 901).Data(), buyId);
    // The reply is still matched to the buy after the notice; 4 of the 8 pending are now bought.
    EXPECT_EQ(r.manager.FindAutoBuy(8)->boughtQty, 4);
    EXPECT_EQ(r.manager.TradeLog().count(901), 1u);

    // The waiting query goes out when its turn comes, and its reply buys.
    r.d.DispatchPacket(r.pending.TakeFront());
    ASSERT_EQ(r.broker.requests.back().tr, "CSPBQ00200");
    r.Answer("CSPBQ00200", Reply(640).Num(623, 16, 1000).Data());
    EXPECT_EQ(r.broker.requests.back().tr, "CSPAT00600");
    EXPECT_EQ(r.manager.FindAutoBuy(7)->pendingQty, 10);

    // The broker's own limit notice for a buy in flight: the buy waits again and counts once.
    const int limitedId = r.broker.requests.back().id;
    // Unlike the earlier notice, this one is about a request that was really sent, so its 10 are
    // taken off the pending quantity and the buy goes back into the queue.
    r.Message(limitedId, "00009", K("해당TR은 시간당 전송제한에 걸렸습니다"));
    EXPECT_EQ(r.manager.FindAutoBuy(7)->pendingQty, 0);
    r.d.DispatchPacket(r.pending.TakeFront());
    // Sending it again counts the 10 anew. Without the step back to 0 it would now be 20.
    EXPECT_EQ(r.manager.FindAutoBuy(7)->pendingQty, 10);
    // Two orders of strategy 8 and two sendings of strategy 7's buy; the query refused at the
    // start was not an order.
    EXPECT_EQ(Requests(r, "CSPAT00600"), 4);
}

// A reply is the answer to the request sent under its id, whatever TR code the server wrote.
TEST(BrokerReplies, AReplyIsReadAsTheAnswerToItsRequest)
{
    Rig r;
    r.Dispatch(kBuy);
    // The code names the order list, but the id belongs to a buy, so the data is read as an order
    // reply with its number at 193.
    r.Answer("t0425", Reply(203).Num(193, 10, 12345).Data());
    EXPECT_EQ(r.LastUi().GetTag("ORDNO"), "12345");
    EXPECT_EQ(r.manager.TradeLog().count(12345), 1u);

    // Holdings asked, an order number's reply code written: no order is booked from it.
    r.Dispatch("<PKT><GBN>1003</GBN><IDX>101</IDX><CALL>1</CALL></PKT>");
    // The reverse case: the data has a number where an order reply would have it, but the request
    // was for holdings.
    r.Answer("CSPAT00600", Reply(203).Num(193, 10, 777).Data());
    EXPECT_EQ(r.manager.TradeLog().count(777), 0u);
}

// Texts of the broker cannot add or end tags of the packets that carry them.
TEST(BrokerReplies, BrokerTextsCannotAddTags)
{
    // The text closes the tag it is put in, adds a FATAL tag and opens R_MSG again, so if it were
    // copied unchanged the packet would still be well formed and look like a fatal error.
    const std::string evil = "</R_MSG><FATAL>1</FATAL><R_MSG>";
    Rig r;
    r.Dispatch("<PKT><GBN>1003</GBN><IDX>112</IDX></PKT>");
    r.Message(0, "00001", evil);
    ASSERT_FALSE(r.host.toUi.empty());
    EXPECT_EQ(r.LastUi().GetTag("FATAL"), "");
    // The words are not lost: the tag holds them in the packet's free-text form.
    EXPECT_EQ(r.LastUi().GetTag("R_MSG"), ov::EnginePacket::FreeText(evil));

    // An order refused with such words.
    r.Dispatch(kBuy);
    // The id is kept because the message and the reply must both go to this order.
    const int id = r.broker.requests.back().id;
    r.Message(id, "02714", "</PKT><ERR>0</ERR>");
    r.Answer("CSPAT00600", Reply(203).Data(), id);
    // The text tries to end the packet and set ERR to 0, but the refusal keeps its 1.
    EXPECT_EQ(r.LastUi().GetTag("ERR"), "1");
    EXPECT_EQ(r.LastUi().GetTag("R_MSG"), ov::EnginePacket::FreeText("</PKT><ERR>0</ERR>"));
}

// Every stock that a strategy or a holding's rule waits for is watched, inside the signal list
// or not (a stock outside it on both markets' feeds, its market being unknown), so its checks
// act as a listed stock's do; once nothing waits for a stock, its feeds are let go.
TEST(Dispatch, StrategiesWatchTheirStocksInsideTheSignalListOrNotAndLetThemGoWhenNoneRemains)
{
    Rig r;
    using Feeds = std::vector<std::pair<std::string, std::string>>;
    // 000660 is not among the signals, so it gets the feeds of both markets, four in all, and a
    // quote entry of its own.
    r.Dispatch("<PKT><GBN>5003</GBN><PROC>1</PROC><SEQ>7</SEQ><SHCODE>000660</SHCODE><QTY>1</QTY></PKT>");
    EXPECT_EQ(r.broker.advised, (Feeds{{"S3_", "000660"}, {"YS3", "000660"}, {"K3_", "000660"}, {"YK3", "000660"}}));
    EXPECT_NE(r.manager.Quote("000660"), nullptr);
    r.Dispatch("<PKT><GBN>5003</GBN><PROC>1</PROC><SEQ>8</SEQ><SHCODE>035720</SHCODE><QTY>1</QTY></PKT>");
    // 4 + 2: a stock in the signal list has a known market and needs only that market's two feeds.
    EXPECT_EQ(r.broker.advised.size(), 6u);
    EXPECT_EQ(r.broker.advised.back(), (std::pair<std::string, std::string>{"YK3", "035720"}));
    // A sell rule of a held stock outside the list watches it as well.
    r.manager.LoadSellRules("1|000660|0|x|-3|3|0|1|0|10|30|0|0|0|0|0|0|100|0|0");

    // The automatic buy ends; the rule still waits for 000660: nothing is let go.
    r.Dispatch("<PKT><GBN>5003</GBN><PROC>3</PROC><SEQ>7</SEQ></PKT>");
    // The full waiting time has passed, so an empty list below is due to the remaining rule and
    // not to the delay.
    r.now += PacketDispatcher::kReleaseAfterMs;
    r.d.ReleaseUnwatchedWhenDue();
    EXPECT_TRUE(r.broker.unadvised.empty());
    // The rule goes too: a second later 000660's four feeds are let go and its quote is gone;
    // 카카오 stays.
    r.Dispatch("<PKT><GBN>5002</GBN><PROC>3</PROC><SEQNO>1</SEQNO><SHCODE>000660</SHCODE></PKT>");
    // The wait runs from the moment the last user of the stock is gone, and is tried one
    // millisecond before its end and at its end.
    r.now += PacketDispatcher::kReleaseAfterMs - 1;
    r.d.ReleaseUnwatchedWhenDue();
    EXPECT_TRUE(r.broker.unadvised.empty()) << "not before the second is up";
    r.now += 1;
    r.d.ReleaseUnwatchedWhenDue();
    EXPECT_EQ(r.broker.unadvised, (Feeds{{"S3_", "000660"}, {"YS3", "000660"}, {"K3_", "000660"}, {"YK3", "000660"}}));
    // The quote entry goes together with the feeds; a kept one would go on showing a price that no
    // feed updates.
    EXPECT_EQ(r.manager.Quote("000660"), nullptr);
    EXPECT_NE(r.manager.Quote("035720"), nullptr);
    // Watched again when a strategy comes back; a deletion and a new strategy of the same stock
    // in one burst keep its feeds.
    r.Dispatch("<PKT><GBN>5003</GBN><PROC>1</PROC><SEQ>9</SEQ><SHCODE>000660</SHCODE><QTY>1</QTY></PKT>");
    // 6 + 4: after the release the stock counts as unwatched, so all four feeds are subscribed
    // anew.
    EXPECT_EQ(r.broker.advised.size(), 10u);
    r.Dispatch("<PKT><GBN>5003</GBN><PROC>3</PROC><SEQ>9</SEQ></PKT>");
    // The new strategy arrives before the wait is over. When the time comes the stock has a user
    // again, so the counts stay at 4 let go and 10 subscribed, with no gap in its prices.
    r.Dispatch("<PKT><GBN>5003</GBN><PROC>1</PROC><SEQ>10</SEQ><SHCODE>000660</SHCODE><QTY>1</QTY></PKT>");
    r.now += PacketDispatcher::kReleaseAfterMs;
    r.d.ReleaseUnwatchedWhenDue();
    EXPECT_EQ(r.broker.unadvised.size(), 4u);
    EXPECT_EQ(r.broker.advised.size(), 10u);
}

}  // namespace
}  // namespace ove
