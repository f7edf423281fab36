// The five account-record parsers: one table of lines and the fields they give, the rule that a
// missing field reads 0 or empty (not the constructor's default), and the stock-master step.
#include <gtest/gtest.h>

#include <map>

#include "ui/core/records/AccountRecords.h"
#include "ui/core/records/CMultiMM.h"

namespace ovui {
namespace {

// Stands in for the stock master the parsers look codes up in: three stocks held in memory, with a
// fixed date and hour so that no result hangs on the day the test runs.
class FakeMaster : public ov::HubView {
public:
    FakeMaster()
    {
        stocks_[u"005930"] = std::make_shared<ov::Packet>(u"<PKT><GBN>0</GBN><SHCODE>005930</SHCODE><HNAME>삼성전자</"
                                                          u"HNAME><MARKET>1</MARKET><ETFGUBUN>0</ETFGUBUN></PKT>");
        stocks_[u"069500"] = std::make_shared<ov::Packet>(u"<PKT><GBN>0</GBN><SHCODE>069500</SHCODE><HNAME>KODEX "
                                                          u"200</HNAME><MARKET>1</MARKET><ETFGUBUN>1</ETFGUBUN></PKT>");
        // Market 2 differs from the record's default of 1, so a market read from the master can be
        // told from one left alone. This packet also has no ETFGUBUN field.
        stocks_[u"035720"] = std::make_shared<ov::Packet>(
            u"<PKT><GBN>0</GBN><SHCODE>035720</SHCODE><HNAME>카카오</HNAME><MARKET>2</MARKET></PKT>");
    }
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const override
    {
        // The map compares whole strings, so the view is copied into one for the search. An
        // unknown code gives null, which the parsers have to take as "no such stock".
        auto it = stocks_.find(std::u16string(code));
        return it == stocks_.end() ? nullptr : it->second;
    }
    int TradingDate() const override { return 20261214; }
    int ServerHour() const override { return 10; }

private:
    std::map<std::u16string, std::shared_ptr<const ov::Packet>> stocks_;
};

// Shared by the tests below; being const, it cannot be changed by one test for the next.
const FakeMaster kMaster;

TEST(AccountRecords, BalanceLine)
{
    CJanData r;
    // All 23 fields are given, positions 0 to 22. The price seed at position 17 is 72000, unlike
    // the average price of 71500, so the snapshot's price below shows which of the two it came
    // from.
    r.Parse(u"005930|20261201|20270301|7150000|71500|100|90|6|5.50|-2.25|-1.50|75400|69900|71000|5|20|7|72000|03|"
            u"20261130|100|50|1",
            &kMaster);
    EXPECT_EQ(r.code, u"005930");
    EXPECT_EQ(r.loanDate, 20261201);
    EXPECT_EQ(r.expiryDate, 20270301);
    EXPECT_EQ(r.purchaseAmount, 7150000);
    EXPECT_EQ(r.avgPrice, 71500);
    EXPECT_EQ(r.qty, 100);
    EXPECT_EQ(r.sellableQty, 90);
    EXPECT_EQ(r.holdType, 6);
    EXPECT_DOUBLE_EQ(r.targetPct, 5.5);
    EXPECT_DOUBLE_EQ(r.stopPct, -2.25);
    EXPECT_DOUBLE_EQ(r.holdPct, -1.5);
    EXPECT_EQ(r.targetPrice, 75400);
    EXPECT_EQ(r.stopPrice, 69900);
    EXPECT_EQ(r.holdPrice, 71000);
    EXPECT_EQ(r.splitCount, 5);
    EXPECT_EQ(r.splitSeconds, 20);
    EXPECT_EQ(r.strategyNo, 7);
    EXPECT_EQ(r.priceSeed, 72000);
    EXPECT_EQ(r.creditCode, u"03");
    EXPECT_EQ(r.strategyDate, 20261130);
    EXPECT_EQ(r.strategyQty, 100);
    EXPECT_EQ(r.firstSellPct, 50);
    EXPECT_EQ(r.holdLineOnly, 1);
    // Name, market and ETF flag are not in the line: they come from the master's packet for the
    // code.
    EXPECT_EQ(r.name, u"삼성전자");
    EXPECT_EQ(r.market, 1);
    EXPECT_EQ(r.etfFlag, 0);
    // The snapshot holds the code as narrow text, while the record holds it as UTF-16; its price
    // is the line's seed.
    EXPECT_EQ(r.quote.stkcd, "005930");
    EXPECT_EQ(r.quote.price, 72000);
    // The key is the code and the loan date joined by an underscore, so two holdings of one stock
    // with different loan dates have different keys.
    EXPECT_EQ(r.Key(), u"005930_20261201");
}

TEST(AccountRecords, DefaultsAgainstMissingFields)
{
    // These defaults matter for the next step: "00", 10 and 30 are not what a missing field reads
    // as, so a default left standing would show.
    const CJanData fresh;
    EXPECT_EQ(fresh.holdType, -1);
    EXPECT_EQ(fresh.creditCode, u"00");
    EXPECT_EQ(fresh.splitCount, 10);
    EXPECT_EQ(fresh.splitSeconds, 30);
    EXPECT_DOUBLE_EQ(fresh.targetPct, 3.0);
    EXPECT_EQ(fresh.market, 1);

    // 17 fields: the rest read as empty text, so 0 and "" (not the defaults above).
    CJanData r;
    r.Parse(u"035720|0|0|500000|50000|10|10|-1|3|-3|-3|0|0|0|10|30|0", &kMaster);
    EXPECT_EQ(r.creditCode, u"");
    EXPECT_EQ(r.priceSeed, 0);
    EXPECT_EQ(r.strategyDate, 0);
    EXPECT_EQ(r.holdLineOnly, 0);
    EXPECT_EQ(r.name, u"카카오");
    EXPECT_EQ(r.market, 2);
    EXPECT_EQ(r.quote.price, 0);  // no seed: the snapshot's price stays 0
    // A loan date of 0 is padded to eight digits, so the date part of the key keeps its width.
    EXPECT_EQ(r.Key(), u"035720_00000000");

    // A code the master does not know: name empty, market 1, snapshot untouched despite a seed.
    CJanData unknown;
    // The seed of 12345 is there on purpose: it would show in the snapshot's price if the parser
    // set it without a stock found.
    unknown.Parse(u"999999|0|0|0|0|1|1|-1|3|-3|-3|0|0|0|10|30|0|12345|00|0|0|0|0", &kMaster);
    EXPECT_EQ(unknown.name, u"");
    EXPECT_EQ(unknown.market, 1);
    EXPECT_EQ(unknown.quote.stkcd, "");
    EXPECT_EQ(unknown.quote.price, 0);

    // Parsing into an existing record overwrites every field it reads.
    unknown.Parse(u"005930|0|0|1|2|3|4", &kMaster);
    // The line ends after position 6, yet the seed of 12345 from the parse before goes back to 0,
    // and the name follows the new code. A record can thus be parsed into again without being
    // cleared first.
    EXPECT_EQ(unknown.code, u"005930");
    EXPECT_EQ(unknown.qty, 3);
    EXPECT_EQ(unknown.priceSeed, 0);
    EXPECT_EQ(unknown.name, u"삼성전자");
}

TEST(AccountRecords, OrderLine)
{
    CCheData r;
    // Three prices lie close together: ordered at 35005, filled at 35010, seed 35100. The snapshot
    // must take the seed, at position 12.
    r.Parse(u"069500|12345|현금매도|10|35005|4|35010|6|1|2|HTS|x|35100|y|20261201|z", &kMaster);
    EXPECT_EQ(r.code, u"069500");
    EXPECT_EQ(r.orderNo, 12345);
    EXPECT_EQ(r.side, u"현금매도");
    EXPECT_EQ(r.orderQty, 10);
    EXPECT_EQ(r.orderPrice, 35005);
    EXPECT_EQ(r.filledQty, 4);
    EXPECT_EQ(r.fillPrice, 35010);
    EXPECT_EQ(r.openQty, 6);
    EXPECT_EQ(r.parentOrderNo, 1);
    EXPECT_EQ(r.orderTime, 2);
    EXPECT_EQ(r.media, u"HTS");
    EXPECT_EQ(r.orderType, u"x");
    EXPECT_EQ(r.priceSeed, 35100);
    EXPECT_EQ(r.creditType, u"y");
    EXPECT_EQ(r.loanDate, 20261201);
    EXPECT_EQ(r.rowText, u"z");
    EXPECT_EQ(r.name, u"KODEX 200");
    EXPECT_EQ(r.etfFlag, 1);
    EXPECT_EQ(r.quote.price, 35100);
}

TEST(AccountRecords, StrategyAndOrderLogLine)
{
    CMMData r;
    // Forty fields, positions 0 to 39. Two strategy numbers are in the line, 42 at position 2 and
    // 41 at position 39, and they differ so that a mix-up of the two fails.
    r.Parse(u"005930|9|42|옛이름|A|30|20|8|03|20261201|71000|체결|20261201|20261231|50|"
            u"69000|71000|5|10|4.50|-3.25|4|70500.00|40|3|15|Q|777|28|29|1|L|32|70000|10|73500|93015|확인|M|41",
            &kMaster);
    EXPECT_EQ(r.code, u"005930");
    EXPECT_EQ(r.field1, 9);
    EXPECT_EQ(r.strategyNo, 42);
    EXPECT_EQ(r.name, u"삼성전자");  // the master's name replaces field 3
    EXPECT_EQ(r.stockName, u"삼성전자");
    EXPECT_EQ(r.field4, u"A");
    EXPECT_EQ(r.remainingQty, 30);
    EXPECT_EQ(r.availableQty, 20);
    EXPECT_EQ(r.field7, 8);
    EXPECT_EQ(r.creditCode, u"03");
    EXPECT_EQ(r.loanDate, 20261201);
    EXPECT_EQ(r.priceSeed, 71000);
    EXPECT_EQ(r.execNote, u"체결");
    EXPECT_EQ(r.startDate, 20261201);
    EXPECT_EQ(r.endDate, 20261231);
    EXPECT_EQ(r.targetQty, 50);
    EXPECT_EQ(r.buyLow, 69000);
    EXPECT_EQ(r.buyHigh, 71000);
    EXPECT_EQ(r.splitBuyCount, 5);
    EXPECT_EQ(r.splitBuySeconds, 10);
    EXPECT_DOUBLE_EQ(r.targetPct, 4.5);
    EXPECT_DOUBLE_EQ(r.stopPct, -3.25);
    EXPECT_EQ(r.holdType, 4);
    EXPECT_DOUBLE_EQ(r.holdValue, 70500.0);
    EXPECT_EQ(r.firstSellPct, 40);
    EXPECT_EQ(r.splitSellCount, 3);
    EXPECT_EQ(r.splitSellSeconds, 15);
    EXPECT_EQ(r.field26, u"Q");
    EXPECT_EQ(r.orderNo, 777);
    EXPECT_EQ(r.orderDate, 28);
    EXPECT_EQ(r.orderTime, 29);
    EXPECT_EQ(r.side, 1);
    EXPECT_EQ(r.field31, u"L");
    EXPECT_EQ(r.orderQty, 32);
    EXPECT_EQ(r.buyPrice, 70000);
    EXPECT_EQ(r.execQty, 10);
    EXPECT_EQ(r.execPrice, 73500);
    EXPECT_EQ(r.execTime, 93015);
    EXPECT_EQ(r.confirmText, u"확인");
    EXPECT_EQ(r.field38, u"M");
    EXPECT_EQ(r.logStrategyNo, 41);
    EXPECT_EQ(r.quote.price, 71000);

    // Unknown code: the line's own name stays.
    CMMData other;
    // With no stock found, the name at position 3 is kept, but it is not copied to stockName,
    // which stays empty.
    other.Parse(u"123456|0|1|자체이름", &kMaster);
    EXPECT_EQ(other.name, u"자체이름");
    EXPECT_EQ(other.stockName, u"");
    EXPECT_EQ(other.holdType, 0);  // missing: 0, not the default 1
}

TEST(AccountRecords, RuleEventAndPracticeLine)
{
    OV1EVENT e;
    // This parser takes no master, so nothing is looked up by the code. Several values equal their
    // position in the line (3, 6 to 10, 17), so a shifted read shows at once.
    e.Parse(u"1|005930|7|3|W|x|6|7|8|9|10|75400|71000|69900|a|b|100|17|c");
    // A single character, not a number: the kind is compared with the digit '1', whose value is
    // not 1.
    EXPECT_EQ(e.kind, u'1');
    EXPECT_EQ(e.code, u"005930");
    EXPECT_EQ(e.strategyNo, 7);
    EXPECT_EQ(e.date, 3);
    EXPECT_EQ(e.subKind, u"W");
    EXPECT_EQ(e.field5, u'x');
    EXPECT_EQ(e.value1, 6);
    EXPECT_EQ(e.value5, 10);
    EXPECT_EQ(e.targetPrice, 75400);
    EXPECT_EQ(e.holdPrice, 71000);
    EXPECT_EQ(e.stopPrice, 69900);
    EXPECT_EQ(e.field14, u'a');
    EXPECT_EQ(e.field15, u'b');
    EXPECT_EQ(e.qty, 100);
    EXPECT_EQ(e.price, 17);
    EXPECT_EQ(e.field18, u'c');

    OV1EVENT empty;
    // A line of one field: the single-character fields that are missing read as the null
    // character, as missing numbers read 0.
    empty.Parse(u"2");
    EXPECT_EQ(empty.kind, u'2');
    EXPECT_EQ(empty.field18, u'\0');

    const CMultiMM blank;
    EXPECT_EQ(blank.id, 0);
    EXPECT_EQ(blank.code, u"");

    CMultiMM m;
    // Most numbers equal their position. Those at 0, 14 and 18 are near 9 billion, beyond 32 bits,
    // and end in their position, so a read cut to 32 bits fails.
    m.Parse(u"9000000001|a|005930|b|4|5|6|7|8|9|10|11|12|13|9000000014|15|16|17|9000000018|19|20|21|22|23|24|25|26|27|"
            u"28|29");
    EXPECT_EQ(m.id, 9000000001LL);
    EXPECT_EQ(m.field1, u"a");
    EXPECT_EQ(m.code, u"005930");
    EXPECT_EQ(m.field3, u"b");
    // Element k of this array is position 4 + k, so the last of the ten, [9], is position 13. In
    // fields19to25 the last is [6], position 19 + 6 = 25.
    EXPECT_EQ(m.fields4to13[0], 4);
    EXPECT_EQ(m.fields4to13[9], 13);
    EXPECT_EQ(m.field14, 9000000014LL);
    EXPECT_EQ(m.field18, 9000000018LL);
    EXPECT_EQ(m.fields19to25[6], 25);
    EXPECT_EQ(m.field28, 28);
    EXPECT_EQ(m.field29, 29);
    // A copy must carry both the text and the fields at the end of the record.
    const CMultiMM copy(m);
    EXPECT_EQ(copy.code, m.code);
    EXPECT_EQ(copy.field28, 28);
}

}  // namespace
}  // namespace ovui
