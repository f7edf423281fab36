// The strategy manager: the logon reply's lists, linking holdings to sell rules with their price
// lines, the purge, and the relay server's pushes by PROC, through the dispatcher where the
// follow-up is the dispatcher's.
#include <gtest/gtest.h>

#include "engine/tests/DispatchTestSupport.h"
#include "platform/testing/MachineZone.h"

namespace ove {
namespace {

using test::K;
using test::Rig;

// Puts a holding into the manager's own map under HoldingKey(code, loanDate), so a second call
// with the same code and loan date replaces the first holding. Only these four fields are set. A
// test that needs a rule link sets it by hand or gets it through LinkSellRule or a push.
CJanData& Hold(Rig& r, const char* code, int loanDate, int base, long long qty)
{
    auto h = std::make_unique<CJanData>();
    h->code = code;
    h->loanDate = loanDate;
    h->avgPrice = base;
    h->qty = qty;
    auto& slot = r.manager.CurrentHoldings()[CStrategyManager::HoldingKey(code, loanDate)];
    slot = std::move(h);
    // The map owns the holding through the unique_ptr, so the reference stays good while other
    // holdings are added and ends when this entry is replaced or erased.
    return *slot;
}

// Checks that a line lands on a valid price step after the percentage is applied. 20010 plus 3% is
// 20610.3, which becomes 20600 on a step of 50, while 10010 plus 3% is 10310.3 and becomes 10310
// on a step of 10. The two ETF rows use a step of 5 and show rounding to the nearest: 10002 goes
// down to 10000, 10003 up to 10005.
TEST(StrategyManager, PriceLines)
{
    struct Case {
        int base;
        double percent;
        int market, etf;
        int line;
    } cases[] = {
        {10000, 3.0, 1, 0, 10300}, {10010, 3.0, 1, 0, 10310}, {20010, 3.0, 1, 0, 20600},
        {9990, -3.0, 1, 0, 9690},  {10002, 0.0, 1, 1, 10000}, {10003, 0.0, 1, 1, 10005},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CStrategyManager::PriceLine(c.base, c.percent, c.market, c.etf), c.line)
            << c.base << " " << c.percent;
}

// One reply carries every list at once, and the row counts below depend on the untidy parts of it:
// trailing line ends, a blank line between two auto-buys and a trade-log row that is cut short.
TEST(StrategyManager, LogonReplyLoadsTheListsAndDeletesExpiredCloseBuys)
{
    Rig r;
    // The rig's day is 2025-12-13: two close-price strategies ended before it.
    r.Dispatch("<PKT><GBN>5001</GBN>"
               "<STG>11|005930|0|x|-3.0|3.0|0|1|0|10|30|0|0|1|0|0|0|10|0|0\r\n</STG>"
               "<AUTO>21|x|005930|03|60000|70000|3|5|10|2|0|-2.0|4.0|0|1|10|30|0\r\n\r\n22|x|035720|00|1|2|3|4|5|1|0|0|"
               "0|0|1|0|0|0</AUTO>"
               "<JONGA>31|x|005930|20251201|20251210|5\r\n32|x|035720|20251201|20251212|5\r\n33|x|005930|20251201|"
               "20251231|7</JONGA>"
               "<MMLOG>005930|0|21|a|0|0|0|0|00|0|0|O|0|0|0|0|0|0|0|0|0|1|0|0|0|0|1|555\r\n0059301|0|21|a\r\n</MMLOG>"
               "<JIF>|1|21\n|2|42</JIF><DT>20251213090000</DT></PKT>");
    EXPECT_EQ(r.manager.SellRules().size(), 1u);
    // The blank line between rows 21 and 22 makes no entry.
    EXPECT_EQ(r.manager.AutoBuys().size(), 2u);
    // The reply has no such name in it, so the name must come from a lookup by stock code.
    EXPECT_EQ(r.manager.AutoBuys()[0]->name, K("삼성전자"));
    // The two expired strategies are still in the list: the manager has asked the relay server to
    // delete them but has not dropped them itself.
    EXPECT_EQ(r.manager.CloseBuys().size(), 3u);
    // The second row, with a seven-character code and only four fields, is left out.
    EXPECT_EQ(r.manager.TradeLog().size(), 1u);
    // The log is keyed by the row's last field, 555 here.
    EXPECT_EQ(r.manager.TradeLog().count(555), 1u);
    // The status comes from the row for market 1; the later row for market 2, with 42, does not
    // overwrite it.
    EXPECT_EQ(r.manager.marketStatus, 21);
    EXPECT_EQ(r.host.logonLoaded, 1);
    // Strategies 31 and 32 ended on the 10th and the 12th, before the 13th; 33 runs to the 31st
    // and gets no delete. The requests go out from the last entry to the first, so 32 precedes 31.
    ASSERT_EQ(r.host.toRelay.size(), 2u);
    EXPECT_EQ(r.host.toRelay[0].GetText(), "<PKT><GBN>1006</GBN><IDX>7</IDX><PROC>3</PROC><SEQNO>32</SEQNO></PKT>");
    EXPECT_EQ(r.host.toRelay[1].GetTag("SEQNO"), "31");

    r.Dispatch("<PKT><GBN>1003</GBN><IDX>102</IDX></PKT>");
    const std::string autoList = r.LastUi().GetTag("DATA");
    // The whole first row is compared because the receiver reads fields by position. The reply had
    // the percentages as -2.0 then 4.0; the list shows 4.00 before -2.00, each with two decimals.
    EXPECT_EQ(autoList.substr(0, autoList.find('\n')),
              "005930|0|21|" + K("삼성전자") +
                  "|0|10|0|0|03|0|0|1|0|0|10|60000|70000|3|5|4.00|-2.00|1|0.00|0|10|30|1|0|0|0|0||0|0|0|0|0|||0");
    r.Dispatch("<PKT><GBN>1003</GBN><IDX>105</IDX></PKT>");
    const std::string closeList = r.LastUi().GetTag("DATA");
    // Each row ends in a line feed, so three of them mean three strategies, the expired ones
    // included.
    EXPECT_EQ(std::count(closeList.begin(), closeList.end(), '\n'), 3);
    r.Dispatch("<PKT><GBN>1003</GBN><IDX>110</IDX></PKT>");
    EXPECT_EQ(r.LastUi().GetTag("DATA").substr(0, 12), "005930|0|21|");
}

TEST(StrategyManager, LinkMatchesLoanDatesAndKeepsTheRuleUpToDate)
{
    Rig r;
    // Records what the manager sends when it is called directly, with no packet dispatched first.
    // The callback holds the rig by reference and must not be called after the rig is gone.
    r.manager.SetRelaySend([&](const ov::EnginePacket& p) { r.host.toRelay.push_back(p); });
    // today 20251213, today+2 20251215.
    r.manager.LoadSellRules("1|005930|1|x|-3.0|3.0|0|1|0|10|30|0|0|1|0|0|0|50|0|0\n"
                            "2|005930|0|x|-5.0|5.0|0|1|0|10|30|0|0|1|0|0|0|0|0|0\n");
    // The rows run in order on one manager, so what a link changes in a rule is still there for
    // the next row. The relay checks after the loop count on exactly these three.
    struct Case {
        int loanDate;
        bool linked;
        int rule;
    } cases[] = {
        {20251215, true, 1},   // credit due today+2: the LOANDT-1 rule
        {20251214, false, 0},  // due before today+2: no rule
        {0, true, 2},          // cash: only the LOANDT-0 rule
    };
    for (const auto& c : cases) {
        CJanData h;
        h.code = "005930";
        h.loanDate = c.loanDate;
        h.avgPrice = 10000;
        // Ten shares are below rule 1's quantity of 50 and above rule 2's 0, which is why only
        // rule 2 has its quantity raised.
        h.qty = 10;
        EXPECT_EQ(r.manager.LinkSellRule(h), c.linked) << c.loanDate;
        EXPECT_EQ(h.strategyNo, c.rule) << c.loanDate;
    }
    // The first link gave rule 1 the holding's loan date (PROC 5); the cash holding raised rule 2's
    // quantity to the holding's (PROC 6).
    ASSERT_EQ(r.host.toRelay.size(), 2u);
    EXPECT_EQ(r.host.toRelay[0].GetTag("PROC"), "5");
    EXPECT_EQ(r.host.toRelay[0].GetTag("LOANDT"), "20251215");
    EXPECT_EQ(r.host.toRelay[1].GetTag("PROC"), "6");
    EXPECT_EQ(r.host.toRelay[1].GetTag("QTY"), "10");

    CJanData h;
    h.code = "005930";
    h.avgPrice = 10000;
    r.manager.LinkSellRule(h);
    // Rule 2 has 5% both ways: 10000 gives 10500 as the target and 9500 as the stop.
    EXPECT_EQ(h.targetPrice, 10500);
    EXPECT_EQ(h.stopPrice, 9500);
    // The holding was left without a name; linking fills it in from the stock code.
    EXPECT_EQ(h.name, K("삼성전자"));
}

TEST(StrategyManager, PurgeFinishesRulesWithoutAHolding)
{
    Rig r;
    r.manager.SetRelaySend([&](const ov::EnginePacket& p) { r.host.toRelay.push_back(p); });
    // Rule 1 will have a holding. Rules 2 and 4 have a quantity of 10 and no holding, and rule 3
    // has neither, so each outcome of the purge is covered.
    r.manager.LoadSellRules("1|005930|0|x|-3|3|0|1|0|0|0|0|0|0|0|0|0|10|0|0\n"
                            "2|035720|0|x|-3|3|0|1|0|0|0|0|0|0|0|0|0|10|0|0\n"
                            "3|000660|0|x|-3|3|0|1|0|0|0|0|0|0|0|0|0|0|0|0\n"
                            "4|000270|0|x|-3|3|0|1|0|0|0|0|0|0|0|0|0|10|0|0\n");
    CJanData& held = Hold(r, "005930", 0, 10000, 10);
    // The order matters: clear the links, link each current holding again, then purge. Purging
    // before the holdings are linked again would treat rule 1 as unused too.
    r.manager.ClearRuleLinks();
    r.manager.LinkSellRule(held);
    r.manager.PurgeUnlinkedRules();
    ASSERT_EQ(r.host.toRelay.size(), 2u);  // last to first; rule 3 has no quantity and stays
    EXPECT_EQ(r.host.toRelay[0].GetText(), "<PKT><GBN>1006</GBN><IDX>5</IDX><PROC>3</PROC><SEQNO>4</"
                                           "SEQNO><SHCODE>000270</SHCODE><FIN>1</FIN><LOANDT>0</LOANDT></PKT>");
    EXPECT_EQ(r.host.toRelay[1].GetTag("SEQNO"), "2");
    // Rules 1 and 3 are left.
    EXPECT_EQ(r.manager.SellRules().size(), 2u);
    EXPECT_NE(held.rule, nullptr);
}

// A sell-rule push by PROC, straight into the manager: 1 adds (or renews) a rule, 2 changes one
// and moves the hold line of the holdings that follow it, 3 deletes, 5 finds, 6 sets the
// quantities. Each row starts from one added rule, number 9, and a holding that follows it.
TEST(StrategyManager, SellRuleMergeByProc)
{
    // Stock code and loan date together pick the rule, so the rows aimed at a missing rule alter
    // just one of the two.
    const std::string head = "<PKT><SHCODE>005930</SHCODE><LOANDT>0</LOANDT>";
    const std::string kind3 = head + "<PROC>1</PROC><SEQ>9</SEQ><HOLDTP>3</HOLDTP><HOLDPRC>9500</HOLDPRC></PKT>";
    const std::string kind4 = head + "<PROC>1</PROC><SEQ>9</SEQ><HOLDTP>4</HOLDTP><HOLDV>5000.7</HOLDV></PKT>";
    // A change names the rule in SEQNO, while an add gives its number in SEQ.
    const std::string change = head + "<PROC>2</PROC><SEQNO>9</SEQNO>";
    // An empty push means the add itself is under test. The fields from holdMode to targetQty are
    // the rule's expected state, and holdLine is the price expected in the holding that follows
    // it.
    struct Case {
        const char* what;
        std::string added, push;
        bool returned;
        std::size_t rules;
        int holdMode, holdPrice, highPrice, splitInterval, unitQty, qty, targetQty, holdLine;
    } cases[] = {
        {"add, hold line only", kind3, "", true, 1, 1, 9500, 0, 30, 1, 0, 0, 0},
        {"add, hold price absent", head + "<PROC>1</PROC><SEQ>9</SEQ><HOLDTP>3</HOLDTP></PKT>", "", true, 1, 1, 1, 0,
         30, 1, 0, 0, 0},
        {"add with a stop",
         head + "<PROC>1</PROC><SEQ>9</SEQ><CUT>-3</CUT><SSEC>15</SSEC><UNITQTY>4</UNITQTY>"
                "<HOLDTP>3</HOLDTP><HOLDPRC>9500</HOLDPRC></PKT>",
         "", true, 1, 0, 0, 0, 15, 4, 0, 0, 0},
        {"change to a hold price", kind3,
         change + "<HOLDMM>1</HOLDMM><HOLDTP>3</HOLDTP><HHPRC>12000</HHPRC><HOLDPRC>9900</HOLDPRC></PKT>", true, 1, 1,
         9900, 12000, 0, 0, 0, 0, 9900},
        {"change to HOLDV's whole part", kind4,
         change + "<HOLDMM>1</HOLDMM><HOLDTP>4</HOLDTP><HOLDV>5200</HOLDV></PKT>", true, 1, 1, 5200, 0, 0, 0, 0, 0,
         5200},
        {"change of a priced rule out of hold mode", kind3,
         change + "<HOLDMM>0</HOLDMM><HOLDTP>3</HOLDTP><HOLDPRC>9700</HOLDPRC><CUT>-3</CUT></PKT>", true, 1, 0, 9700, 0,
         0, 0, 0, 0, 9700},
        {"change of kind 4 out of hold mode", kind4,
         change + "<HOLDMM>0</HOLDMM><HOLDTP>4</HOLDTP><HOLDPRC>5100</HOLDPRC><CUT>-3</CUT></PKT>", true, 1, 0, 5100, 0,
         0, 0, 0, 0, 0},
        {"change of an unpriced rule", head + "<PROC>1</PROC><SEQ>9</SEQ><CUT>-3</CUT><HOLDTP>3</HOLDTP></PKT>",
         change + "<HOLDMM>0</HOLDMM><HOLDTP>3</HOLDTP><HOLDPRC>9700</HOLDPRC></PKT>", true, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        {"change of a rule that does not exist", kind3,
         "<PKT><SHCODE>035720</SHCODE><LOANDT>0</LOANDT><PROC>2</PROC><SEQNO>9</SEQNO></PKT>", false, 1, 1, 9500, 0, 30,
         1, 0, 0, 0},
        {"quantities", kind3, head + "<PROC>6</PROC><TARGETQTY>1000</TARGETQTY><QTY>50</QTY><UNITQTY>5</UNITQTY></PKT>",
         true, 1, 1, 9500, 0, 30, 5, 50, 1000, 0},
        {"quantities of a rule that does not exist", kind3,
         "<PKT><SHCODE>005930</SHCODE><LOANDT>1</LOANDT><PROC>6</PROC><QTY>50</QTY></PKT>", false, 1, 1, 9500, 0, 30, 1,
         0, 0, 0},
        {"find", kind3, head + "<PROC>5</PROC></PKT>", true, 1, 1, 9500, 0, 30, 1, 0, 0, 0},
        {"delete", kind3, head + "<PROC>3</PROC><SEQNO>9</SEQNO></PKT>", false, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"delete of another number", kind3, head + "<PROC>3</PROC><SEQNO>8</SEQNO></PKT>", false, 1, 1, 9500, 0, 30, 1,
         0, 0, 0},
        {"unknown PROC", kind3, head + "<PROC>7</PROC></PKT>", false, 1, 1, 9500, 0, 30, 1, 0, 0, 0},
    };
    // With no SSEC in the configuration, an add without that tag gets a split interval of 30.
    const ov::EnginePacket config("");
    for (const auto& c : cases) {
        Rig r;
        CJanData& h = Hold(r, "005930", 0, 10000, 5);
        h.strategyNo = 9;
        MMSTG* added = r.manager.MergeSellRule(ov::EnginePacket(c.added), config);
        ASSERT_NE(added, nullptr) << c.what;
        // Linked by hand, since the test calls the merge alone, without the dispatcher's
        // follow-up.
        h.rule = added;
        MMSTG* got = c.push.empty() ? added : r.manager.MergeSellRule(ov::EnginePacket(c.push), config);
        // Stops the test on a wrong count, because the checks below read the first rule.
        ASSERT_EQ(r.manager.SellRules().size(), c.rules) << c.what;
        // A delete returns null whether or not it found its rule, so only the rule count tells the
        // two delete rows apart.
        EXPECT_EQ(got != nullptr, c.returned) << c.what;
        if (c.rules == 0) {
            EXPECT_EQ(h.rule, nullptr) << c.what;  // no holding points at a deleted rule
            continue;
        }
        const MMSTG& rule = *r.manager.SellRules()[0];
        if (got) {
            EXPECT_EQ(got, &rule) << c.what;
        }
        // A change works on the rule in place; a new object would leave the holding with a
        // dangling pointer.
        EXPECT_EQ(h.rule, &rule) << c.what;
        EXPECT_EQ(rule.seqNo, 9) << c.what;
        EXPECT_EQ(rule.holdMode, c.holdMode) << c.what;
        // An add with CUT ignores HOLDPRC and leaves 0, while a hold-only add without a price
        // stores 1.
        EXPECT_EQ(rule.holdPrice, c.holdPrice) << c.what;
        EXPECT_EQ(rule.highPrice, c.highPrice) << c.what;
        // A change overwrites rather than merges: without SSEC and UNITQTY in the push both become
        // 0, not the 30 and 1 that an add would give.
        EXPECT_EQ(rule.splitInterval, c.splitInterval) << c.what;
        EXPECT_EQ(rule.unitQty, c.unitQty) << c.what;
        EXPECT_EQ(rule.qty, c.qty) << c.what;
        EXPECT_EQ(rule.targetQty, c.targetQty) << c.what;
        // An add leaves the holding's line alone, hence 0 in those rows. A change out of hold mode
        // still moves the line for the priced kind 3 rule, to 9700, but not for kind 4, whose rule
        // takes 5100 while the holding stays at 0.
        EXPECT_EQ(h.holdPrice, c.holdLine) << c.what;
    }
}

TEST(StrategyPushes, SellRuleByProc)
{
    Rig r;
    r.host.config.AddTag("SSEC", "20");
    // Add without CUT, TARGET and HOLDMM: hold line only; kind 4 takes HOLDV's whole part.
    r.Dispatch("<PKT><GBN>5002</GBN><PROC>1</PROC><SEQ>9</SEQ><SHCODE>005930</SHCODE><LOANDT>0</LOANDT><HOLDTP>4</"
               "HOLDTP><HOLDV>5000.7</HOLDV></PKT>");
    ASSERT_EQ(r.manager.SellRules().size(), 1u);
    // This reference is read again after the second add, which works only because a renewal keeps
    // the same object. It must not be used after the PROC 3 push below.
    MMSTG& rule = *r.manager.SellRules()[0];
    EXPECT_EQ(rule.holdMode, 1);
    EXPECT_EQ(rule.holdPrice, 5000);
    EXPECT_EQ(rule.splitInterval, 20);  // the configuration's SSEC
    EXPECT_EQ(rule.unitQty, 1);
    // The holdings list goes to the user interface after every push.
    EXPECT_EQ(r.LastUi().GetTag("IDX"), "101");
    // The same code and loan date again updates that rule.
    r.host.config.RemoveTag("SSEC");
    r.Dispatch("<PKT><GBN>5002</GBN><PROC>1</PROC><SEQ>9</SEQ><SHCODE>005930</SHCODE><LOANDT>0</LOANDT><CUT>-3</"
               "CUT><TARGET>4</TARGET></PKT>");
    ASSERT_EQ(r.manager.SellRules().size(), 1u);
    // The interval is worked out afresh on renewal: with SSEC gone from the configuration it falls
    // back to 30 instead of keeping 20.
    EXPECT_EQ(rule.splitInterval, 30);
    // CUT and TARGET are present this time, so the rule is no longer hold line only.
    EXPECT_EQ(rule.holdMode, 0);

    // A holding of the rule's stock takes the rule's settings, and its stock is watched.
    CJanData& h = Hold(r, "005930", 0, 10000, 5);
    r.Dispatch("<PKT><GBN>5002</GBN><PROC>2</PROC><SEQNO>9</SEQNO><SHCODE>005930</SHCODE><LOANDT>0</LOANDT><CUT>-3</"
               "CUT><TARGET>5</TARGET><HOLDMM>1</HOLDMM><HOLDTP>4</HOLDTP><HOLDV>9800</HOLDV></PKT>");
    // Nothing linked this holding by hand: the dispatched push did it, unlike in the test that
    // calls the merge directly.
    EXPECT_EQ(h.strategyNo, 9);
    EXPECT_EQ(h.targetPrice, 10500);
    EXPECT_EQ(h.holdPrice, 9800);
    EXPECT_NE(r.manager.Quote("005930"), nullptr);
    // A modify of a rule that does not exist changes nothing.
    r.Dispatch("<PKT><GBN>5002</GBN><PROC>2</PROC><SEQNO>1</SEQNO><SHCODE>005930</SHCODE><LOANDT>5</LOANDT></PKT>");
    EXPECT_EQ(r.manager.SellRules().size(), 1u);
    EXPECT_EQ(h.strategyNo, 9);
    r.Dispatch("<PKT><GBN>5002</GBN><PROC>3</PROC><SEQNO>9</SEQNO><SHCODE>005930</SHCODE><LOANDT>0</LOANDT></PKT>");
    EXPECT_TRUE(r.manager.SellRules().empty());
    EXPECT_EQ(h.rule, nullptr);
    EXPECT_EQ(h.strategyNo, 0);
    // Deleting the rule also clears the three price lines, so none is left in the holding without
    // a rule behind it.
    EXPECT_EQ(h.targetPrice + h.stopPrice + h.holdPrice, 0);
}

TEST(StrategyPushes, AutoBuyAndCloseBuyByProc)
{
    Rig r;
    auto push = [&](const std::string& tags) { r.Dispatch("<PKT><GBN>5003</GBN>" + tags + "</PKT>"); };
    push("<PROC>1</PROC><SEQ>5</SEQ><SHCODE>005930</SHCODE><QTY>10</QTY>");
    push("<PROC>1</PROC><SEQ>5</SEQ><SHCODE>035720</SHCODE><QTY>20</QTY>");  // no duplicate check
    EXPECT_EQ(r.LastUi().GetTag("IDX"), "102");
    ASSERT_EQ(r.manager.AutoBuys().size(), 2u);
    // An auto-buy without UNITQTY keeps 0, where a sell rule would get 1.
    EXPECT_EQ(r.manager.AutoBuys()[1]->unitQty, 0);
    // Modify finds by SEQNO, the later of two with the same number; SHCODE keeps its value.
    push("<PROC>2</PROC><SEQNO>5</SEQNO><SEQ>0</SEQ><SHCODE>000000</SHCODE><QTY>30</QTY>");
    EXPECT_EQ(r.manager.AutoBuys()[1]->qty, 30);
    EXPECT_EQ(r.manager.AutoBuys()[1]->code, "035720");
    EXPECT_EQ(r.manager.AutoBuys()[0]->qty, 10);
    // Removal below the lower bound: by SEQ, and the user is told.
    push("<PROC>4</PROC><SEQ>5</SEQ><SHCODE>035720</SHCODE>");
    // Both entries carry number 5; the one for 035720 goes and the other stays.
    ASSERT_EQ(r.manager.AutoBuys().size(), 1u);
    EXPECT_EQ(r.manager.AutoBuys()[0]->code, "005930");
    // The push holds only the code, so the name in the message is looked up. The message is the
    // last packet the user interface gets.
    EXPECT_EQ(r.LastUi().GetTag("MSG"), K("[카카오] 매수가 하단이탈로 자동매매에서 제거 하였습니다."));
    push("<PROC>3</PROC><SEQ>5</SEQ>");
    EXPECT_TRUE(r.manager.AutoBuys().empty());

    auto close = [&](const std::string& tags) { r.Dispatch("<PKT><GBN>5004</GBN>" + tags + "</PKT>"); };
    close("<PROC>1</PROC><SEQ>3</SEQ><SHCODE>005930</SHCODE><ST>20251201</ST><ED>20251231</ED><QTY>7</QTY>");
    EXPECT_EQ(r.LastUi().GetTag("IDX"), "105");
    // Set by hand because the pushes here carry no order number; the change below must leave it as
    // it is.
    r.manager.CloseBuys()[0]->orderNo = 44;
    // Close-price strategies are changed by SEQ, where auto-buys use SEQNO.
    close("<PROC>2</PROC><SEQ>3</SEQ><SHCODE>005930</SHCODE><QTY>9</QTY>");
    EXPECT_EQ(r.manager.CloseBuys()[0]->qty, 9);
    EXPECT_EQ(r.manager.CloseBuys()[0]->orderNo, 44);
    close("<PROC>3</PROC><SEQ>3</SEQ>");
    EXPECT_TRUE(r.manager.CloseBuys().empty());
}

TEST(StrategyManager, SignalsAndServerDate)
{
    Rig r;
    // DATA holds one packet per line, and a line that is not a packet is skipped.
    r.Dispatch(
        "<PKT><GBN>3002</GBN><DATA>short\n<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자우</HNAME></PKT>\n</DATA></PKT>");
    // The name differs from the usual one for this code, which proves that it was taken from the
    // push.
    EXPECT_EQ(r.manager.SignalName("005930"), K("삼성전자우"));
    EXPECT_EQ(r.manager.SignalName("short"), "");
    r.manager.SetServerDate("2025121509300");  // 13 characters: ignored
    EXPECT_EQ(r.manager.Today(), 20251213);
    r.manager.SetServerDate("20251230093000");
    EXPECT_EQ(r.manager.Today(), 20251230);
    // Two calendar days on, across the end of the month and the year; adding 2 to the number would
    // give 20251232.
    EXPECT_EQ(r.manager.TodayPlus2(), 20260101);
    for (int s : {31, 42, 43, 44}) {
        r.manager.marketStatus = s;
        EXPECT_TRUE(r.manager.IsClosingSession()) << s;
    }
    // 41 lies between the closing states 31 and 42, so the check cannot be a plain range.
    r.manager.marketStatus = 41;
    EXPECT_FALSE(r.manager.IsClosingSession());

    // The trading day is Korea's on a machine of any zone, before the server's time and after.
    for (const char* zone : ovp::test::kMachineZones) {
        SCOPED_TRACE(zone);
        // Declared before the manager, so that the manager is built and asked for its dates while
        // the machine has this zone.
        ovp::test::MachineZone machine(zone);
        // In zones west of UTC the local date at this moment is still the 12th, so a manager using
        // local time would fail here.
        CStrategyManager m(std::time_t(1765584000));  // 2025-12-13 00:00 UTC, 09:00 in Korea
        EXPECT_EQ(m.Today(), 20251213);
        EXPECT_EQ(m.TodayPlus2(), 20251215);
        m.SetServerDate("20260306233000");  // two days on crosses New York's change of clocks
        EXPECT_EQ(m.Today(), 20260306);
        EXPECT_EQ(m.TodayPlus2(), 20260308);
    }
}

}  // namespace
}  // namespace ove
