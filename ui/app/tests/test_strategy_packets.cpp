// The packets of the main view's strategy commands, exactly as the engine gets them (tags in
// order): the registration popups' parameters, what a confirmed popup sends while a hold line
// runs, the automatic-trading popup taking the buy panel's inputs only for the panel's own stock,
// the deletions, and the target, stop and hold lines set at a clicked price of the order book with
// their refusals and questions.
#include <gtest/gtest.h>

#include "platform/text/Codepage.h"
#include "ui/app/CChildView/StrategyPackets.h"

namespace ovui {
namespace {

// The stock record the builders copy from. It holds more tags than each packet takes, so the exact
// strings also pin the selection: ET_SJKRATE goes into the automatic-trading packets only,
// UPLMTPRICE into the close-price ones only, and the sell strategy takes neither.
const ov::Packet kMaster(u"<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><MARKET>1</MARKET><ETFGUBUN>0</ETFGUBUN>"
                         u"<KPRC>10000</KPRC><UPLMTPRICE>13000</UPLMTPRICE><ET_SJKRATE>45</ET_SJKRATE></PKT>");

// A holding of 10 shares bought at 10,000 with sell strategy 7 (target 3 %, stop -5 %).
CJanData Holding()
{
    // The base record that the tests bend to their case. The prices agree with the percentages:
    // 10000 plus 3 % is 10300 and 10000 less 5 % is 9500. The hold price and the loan date are
    // left unset, and the packets below expect them as 0, so by default no hold line runs.
    CJanData h;
    h.code = u"005930";
    h.avgPrice = 10000;
    h.qty = 10;
    h.holdType = 1;
    h.targetPct = 3.0;
    h.stopPct = -5.0;
    h.holdPct = -3.0;
    h.targetPrice = 10300;
    h.stopPrice = 9500;
    h.splitCount = 10;
    h.splitSeconds = 30;
    h.strategyNo = 7;
    h.creditCode = u"00";
    // One day later than the date the strategy popup's test passes in, so the expected YMD tells
    // which of the two was used.
    h.strategyDate = 20261215;
    h.strategyQty = 10;
    h.firstSellPct = 50;
    return h;
}

// The order book of the same stock as the holding, with a current and a clicked price. A current
// price of 0 stands for a missing one.
OrderBookState Book(int current, int clicked)
{
    OrderBookState s;
    s.code = u"005930";
    s.price = current;
    s.clickedPrice = clicked;
    // A copy of the constant, since the state shares ownership of its record.
    s.master = std::make_shared<const ov::Packet>(kMaster);
    return s;
}

// Turns a missing packet into a visible word, so one text comparison covers both "nothing to send"
// and the exact tags.
std::u16string Text(const std::optional<ov::Packet>& p)
{
    return p ? p->GetText() : u"(none)";
}

// Whether the holding already has a strategy decides the form: number 0 gives PROC 1 without SEQNO
// or any strategy values, another number gives PROC 2 with the stored ones. The buy price and the
// quantity come from the holding in both.
TEST(StrategyPackets, TheStrategyPopupOpensWithTheStoredStrategyOrWithDefaults)
{
    CJanData none = Holding();
    none.strategyNo = 0;
    // Without a stored strategy YMD is the date passed in, 20261214; the holding's own 20261215
    // must not appear.
    EXPECT_EQ(cmd::StrategyParams(none, kMaster, 20261214).GetText(),
              u"<PKT><GBN>1006</GBN><IDX>5</IDX><TIT>매매전략설정</TIT><WW>510</WW><HH>400</HH><SHCODE>005930</SHCODE>"
              u"<HNAME>삼성전자</HNAME><MARKET>1</MARKET><ETFGUBUN>0</ETFGUBUN><PROC>1</PROC><YMD>20261214</YMD>"
              u"<LOANDT>0</LOANDT><SINCODE_S>00</SINCODE_S><BPRC>10000</BPRC><QTY>10</QTY></PKT>");
    CJanData fixed = Holding();
    fixed.holdType = 4;
    // For hold type 4 this field carries a price, not a percentage. The fraction is there to catch
    // rounding: HOLDV_PRC must read 9800, not 9801.
    fixed.holdPct = 9800.7;
    fixed.holdPrice = 9800;
    fixed.loanDate = 20261201;
    EXPECT_EQ(
        cmd::StrategyParams(fixed, kMaster, 20261214).GetText(),
        u"<PKT><GBN>1006</GBN><IDX>5</IDX><TIT>매매전략설정</TIT><WW>510</WW><HH>400</HH><SHCODE>005930</SHCODE>"
        u"<HNAME>삼성전자</HNAME><MARKET>1</MARKET><ETFGUBUN>0</ETFGUBUN><PROC>2</PROC><SEQNO>7</SEQNO>"
        u"<TARGET>3.00</TARGET><CUT>-5.00</CUT><HOLDTP>4</HOLDTP><TARGETPRC>10300</TARGETPRC><CUTPRC>9500</CUTPRC>"
        u"<HOLDPRC>9800</HOLDPRC><HOLDV_PRC>9800</HOLDV_PRC><YMD>20261215</YMD><SCNT>10</SCNT><SSEC>30</SSEC>"
        u"<MQTY>10</MQTY><TARGETBJ>50</TARGETBJ><HOLDMM>0</HOLDMM><LOANDT>20261201</LOANDT>"
        u"<SINCODE_S>00</SINCODE_S><BPRC>10000</BPRC><QTY>10</QTY></PKT>");
}

// While a hold line runs only a change of the hold line is sent, marked ISJAN 3; a deletion is
// sent as it is; without a running line everything is sent.
TEST(StrategyPackets, AConfirmedStrategyWithARunningHoldLineSendsOnlyAChangedHoldLine)
{
    struct Case {
        int holdType;
        // Stored in holdPct below. It is a percentage for types 3 and 7 and a price for types 4
        // and 8, so the comparison with the answer depends on the type.
        double holdValue;
        // Above 0 a hold line runs. The last row repeats the first with 0 here: the same unchanged
        // answer is then sent, and without the mark.
        int holdPrice;
        // A fixed hold price may come back as HOLDV_PRC or as HOLDV, and both are compared with
        // the stored one. A changed type counts as a change too, as in the row from 3 to 4. A new
        // TARGET alone does not, so that row sends nothing.
        const char16_t* answer;  // tags the popup returned
        bool sent;
        // Whether the answer must carry ISJAN 3 afterwards. A deletion is sent without it even
        // while a line runs.
        bool isjan;
    } cases[] = {
        {3, -2.5, 9800, u"<PROC>2</PROC><HOLDTP>3</HOLDTP><HOLDV>-2.50</HOLDV>", false, false},
        {3, -2.5, 9800, u"<PROC>2</PROC><HOLDTP>3</HOLDTP><HOLDV>-3.00</HOLDV>", true, true},
        {3, -2.5, 9800, u"<PROC>3</PROC><HOLDTP>3</HOLDTP><HOLDV>-2.50</HOLDV>", true, false},
        {3, -2.5, 9800, u"<PROC>2</PROC><HOLDTP>4</HOLDTP><HOLDV>9800</HOLDV>", true, true},
        {4, 9800, 9800, u"<PROC>2</PROC><HOLDTP>4</HOLDTP><HOLDV_PRC>9800</HOLDV_PRC>", false, false},
        {4, 9800, 9800, u"<PROC>2</PROC><HOLDTP>4</HOLDTP><HOLDV>9900</HOLDV>", true, true},
        {8, 9800, 9800, u"<PROC>2</PROC><HOLDTP>8</HOLDTP><HOLDV>9800</HOLDV>", false, false},
        {7, -1.0, 9800, u"<PROC>2</PROC><HOLDTP>7</HOLDTP><HOLDV>-1.50</HOLDV>", true, true},
        {1, -3.0, 9800, u"<PROC>2</PROC><HOLDTP>1</HOLDTP><TARGET>9.00</TARGET>", false, false},
        {3, -2.5, 0, u"<PROC>2</PROC><HOLDTP>3</HOLDTP><HOLDV>-2.50</HOLDV>", true, false},
    };
    for (const Case& c : cases) {
        // A fresh holding for each row, so no row sees the changes of the one before.
        CJanData h = Holding();
        h.holdType = c.holdType;
        h.holdPct = c.holdValue;
        h.holdPrice = c.holdPrice;
        ov::Packet answer(u"<PKT><GBN>1006</GBN><IDX>5</IDX>" + std::u16string(c.answer) + u"</PKT>");
        // This call must come before the next check: it decides on sending and also writes ISJAN
        // into the answer it is given.
        EXPECT_EQ(cmd::StrategyAnswerSends(answer, h), c.sent) << ovp::Utf16ToUtf8(answer.GetText());
        // The default 0 makes an absent tag count as unmarked.
        EXPECT_EQ(answer.GetTagInt64("ISJAN", 0) == 3, c.isjan) << ovp::Utf16ToUtf8(answer.GetText());
    }
}

// Three sources compete here: the stored record, the buy panel's typed text and the price passed
// in. Each call changes one of them, and the expected string shows which one won for the values
// and which for CPRC.
TEST(StrategyPackets, AutoTradingTakesTheRecordOrThePanelsInputsOnlyForThePanelsOwnStock)
{
    BuyPanelInputs panel;
    panel.visible = true;
    panel.code = u"005930";
    // Typed text with its thousands separator; it has to reach the packet as the plain number
    // 10100.
    panel.price = u"10,100";
    panel.quantity = u"20";
    panel.target = u"5";
    panel.stop = u"-2";
    // Goes out as SINCODE_S 01, where the holding and the stored record use 00.
    panel.credit = true;
    panel.holdType = 2;  // HOLDTP 3
    panel.holdValue = u"-1.5";
    const std::u16string head = u"<PKT><GBN>1006</GBN><IDX>6</IDX><TIT>자동매매설정</TIT><WW>510</WW><HH>470</HH>";
    // These tags follow the strategy values and come just before CPRC in each packet for this
    // stock.
    const std::u16string stock = u"<SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><MARKET>1</MARKET>"
                                 u"<ETFGUBUN>0</ETFGUBUN><ET_SJKRATE>45</ET_SJKRATE>";
    // A new registration of the panel's stock takes its inputs and its price.
    EXPECT_EQ(cmd::AutoTradeParams(u"005930", 9900, std::nullopt, panel, kMaster, 10000).GetText(),
              head +
                  u"<PROC>1</PROC><TARGET>5.00</TARGET><CUT>-2.00</CUT><BPRC>10100</BPRC><QTY>20</QTY>"
                  u"<SINCODE_S>01</SINCODE_S><HOLDTP>3</HOLDTP><HOLDV>-1.50</HOLDV>" +
                  stock + u"<CPRC>10100</CPRC></PKT>");
    // Another stock (a stock list's context menu) takes none of them: the price it was given.
    ov::Packet other(u"<PKT><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME><MARKET>1</MARKET></PKT>");
    // The panel holds 005930, so for 000660 neither its values nor its 10,100 may leak in: CPRC is
    // the 180000 passed in. This record has no ETFGUBUN or ET_SJKRATE, and such tags are left out
    // rather than sent empty.
    EXPECT_EQ(cmd::AutoTradeParams(u"000660", 180000, std::nullopt, panel, other, 10000).GetText(),
              head + u"<PROC>1</PROC><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME><MARKET>1</MARKET>"
                     u"<CPRC>180000</CPRC></PKT>");
    // A hidden panel gives only its price; no price at all falls back on the book's base price.
    BuyPanelInputs hidden;
    hidden.code = u"005930";
    // The price is looked for in order: the panel's is empty, the one passed in is 0, so the last
    // argument, 10000, becomes CPRC.
    EXPECT_EQ(cmd::AutoTradeParams(u"005930", 0, std::nullopt, hidden, kMaster, 10000).GetText(),
              head + u"<PROC>1</PROC>" + stock + u"<CPRC>10000</CPRC></PKT>");
    // A stored strategy opens with its values, the panel's ignored.
    CMMData r;
    r.code = u"005930";
    r.strategyNo = 12;
    // Sent twice, as QTY at the front and as TARGETQTY further back.
    r.targetQty = 30;
    r.holdType = 4;
    // A price, since the hold type is 4. It leaves as HOLDV_PRC without decimals; other types send
    // a percentage as HOLDV.
    r.holdValue = 10500;
    r.targetPct = 4;
    r.stopPct = -2.5;
    r.splitBuyCount = 3;
    r.splitSellCount = 5;
    r.splitBuySeconds = 60;
    r.splitSellSeconds = 20;
    // The buy range maps to APRC for the lower bound and BPRC for the upper. In a new registration
    // BPRC carries the panel's price instead.
    r.buyLow = 9800;
    r.buyHigh = 10200;
    r.firstSellPct = 40;
    r.startDate = 20261210;
    r.creditCode = u"00";
    // The record supplies the strategy values, but CPRC still follows the panel of the same stock:
    // 10100, not the 9900 passed in.
    EXPECT_EQ(cmd::AutoTradeParams(u"005930", 9900, r, panel, kMaster, 10000).GetText(),
              head +
                  u"<QTY>30</QTY><PROC>2</PROC><HOLDTP>4</HOLDTP><HOLDV_PRC>10500</HOLDV_PRC><TARGET>4.00</TARGET>"
                  u"<CUT>-2.50</CUT><CNT>3</CNT><SCNT>5</SCNT><SEC>60</SEC><SSEC>20</SSEC><APRC>9800</APRC>"
                  u"<BPRC>10200</BPRC><TARGETBJ>40</TARGETBJ><TARGETQTY>30</TARGETQTY><SEQNO>12</SEQNO>"
                  u"<SET_DATE>20261210</SET_DATE><LOANDT>0</LOANDT><SINCODE_S>00</SINCODE_S>" +
                  stock + u"<CPRC>10100</CPRC></PKT>");

    // The buy range goes out lower bound first.
    ov::Packet reversed(u"<PKT><GBN>1006</GBN><APRC>10500</APRC><BPRC>10000</BPRC></PKT>");
    // Works on the packet in place and swaps the two values, 10500 and 10000, while the tags keep
    // their positions.
    cmd::OrderBuyRange(reversed);
    EXPECT_EQ(reversed.GetTagInt64("APRC", 0), 10000);
    EXPECT_EQ(reversed.GetTagInt64("BPRC", 0), 10500);

    // With no stored trade the packet is PROC 1 and carries only the stock's tags and the price.
    // Unlike automatic trading it includes the upper limit price.
    EXPECT_EQ(cmd::CloseTradeParams(10000, std::nullopt, kMaster).GetText(),
              u"<PKT><GBN>1006</GBN><IDX>7</IDX><TIT>종가매매설정</TIT><WW>510</WW><HH>470</HH><PROC>1</PROC>"
              u"<SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><MARKET>1</MARKET><ETFGUBUN>0</ETFGUBUN>"
              u"<UPLMTPRICE>13000</UPLMTPRICE><CPRC>10000</CPRC></PKT>");
    // A stored close-price trade is changed with its values, its dates and its hold line.
    CMMData close;
    close.strategyNo = 3;
    // Goes out twice, as SET_DATE next to SEQNO and as ST, the start of the period that ED closes.
    close.startDate = 20261201;
    close.endDate = 20261231;
    close.targetQty = 7;
    close.stopPct = -3;
    close.targetPct = 5;
    close.firstSellPct = 50;
    close.splitSellCount = 4;
    close.splitSellSeconds = 30;
    close.holdType = 3;
    // Type 3 is a percentage, so it is written with two decimals as HOLDV 1.50.
    close.holdValue = 1.5;
    EXPECT_EQ(cmd::CloseTradeParams(10000, close, kMaster).GetText(),
              u"<PKT><GBN>1006</GBN><IDX>7</IDX><TIT>종가매매설정</TIT><WW>510</WW><HH>470</HH><PROC>2</PROC>"
              u"<SET_DATE>20261201</SET_DATE><SEQNO>3</SEQNO><CUT>-3.00</CUT><TARGET>5.00</TARGET>"
              u"<TARGETBJ>50</TARGETBJ><SCNT>4</SCNT><SSEC>30</SSEC><QTY>7</QTY><ST>20261201</ST><ED>20261231</ED>"
              u"<HOLDTP>3</HOLDTP><HOLDV>1.50</HOLDV><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><MARKET>1</MARKET>"
              u"<ETFGUBUN>0</ETFGUBUN><UPLMTPRICE>13000</UPLMTPRICE><CPRC>10000</CPRC></PKT>");
}

// A deletion is built in two steps on one packet: the question with its title and text first, then
// the record's tags appended behind them. The popup's tags therefore stay in what is sent, and the
// kind chosen in the first step fixes IDX: 6, 5 or 7.
TEST(StrategyPackets, DeletionsRepeatTheStoredRecordAfterTheQuestion)
{
    ov::Packet q = cmd::DeletionQuestion(cmd::kAutoTrade, u"삼성전자");
    EXPECT_EQ(q.GetText(), u"<PKT><GBN>1006</GBN><IDX>6</IDX><TIT>자동매매삭제확인</TIT>"
                           u"<MSG>삼성전자의 자동매매를 삭제하시겠습니까?</MSG><WW>380</WW><HH>180</HH></PKT>");
    CMMData r;
    r.code = u"005930";
    r.strategyNo = 12;
    r.targetQty = 30;
    r.holdType = 4;
    r.holdValue = 10500;
    r.buyLow = 9800;
    r.buyHigh = 10200;
    r.creditCode = u"00";
    // PROC becomes 3 here. Fields the record never set are still sent, as 0 or 0.00, so the engine
    // gets the complete set of tags.
    cmd::AddAutoTradeDeletion(q, u"005930", r);
    // A fixed hold price goes out as HOLDV in two decimals, unlike the registration.
    EXPECT_EQ(q.GetText(),
              u"<PKT><GBN>1006</GBN><IDX>6</IDX><TIT>자동매매삭제확인</TIT>"
              u"<MSG>삼성전자의 자동매매를 삭제하시겠습니까?</MSG><WW>380</WW><HH>180</HH>"
              u"<SHCODE>005930</SHCODE><QTY>30</QTY><PROC>3</PROC><HOLDTP>4</HOLDTP><HOLDV>10500.00</HOLDV>"
              u"<TARGET>0.00</TARGET><CUT>0.00</CUT><CNT>0</CNT><SCNT>0</SCNT><SEC>0</SEC><SSEC>0</SSEC>"
              u"<APRC>9800</APRC><BPRC>10200</BPRC><TARGETBJ>0</TARGETBJ><TARGETQTY>30</TARGETQTY>"
              u"<SEQNO>12</SEQNO><SET_DATE>0</SET_DATE><LOANDT>0</LOANDT><SINCODE_S>00</SINCODE_S></PKT>");

    ov::Packet s = cmd::DeletionQuestion(cmd::kSellStrategy, u"삼성전자");
    // The result tells whether there was a strategy to delete. HOLDPRC is 0 because the holding
    // has no hold price, and no HOLDV is sent.
    EXPECT_TRUE(cmd::AddStrategyDeletion(s, Holding()));
    EXPECT_EQ(s.GetText(),
              u"<PKT><GBN>1006</GBN><IDX>5</IDX><TIT>전략삭제확인</TIT>"
              u"<MSG>삼성전자의 전략을 삭제하시겠습니까?</MSG><WW>380</WW><HH>180</HH><PROC>3</PROC>"
              u"<SHCODE>005930</SHCODE><SEQNO>7</SEQNO><TARGET>3.00</TARGET><CUT>-5.00</CUT><HOLDTP>1</HOLDTP>"
              u"<TARGETPRC>10300</TARGETPRC><CUTPRC>9500</CUTPRC><HOLDPRC>0</HOLDPRC><YMD>20261215</YMD>"
              u"<SCNT>10</SCNT><SSEC>30</SSEC><MQTY>10</MQTY><TARGETBJ>50</TARGETBJ><LOANDT>0</LOANDT>"
              u"<SINCODE_S>00</SINCODE_S><BPRC>10000</BPRC><QTY>10</QTY></PKT>");
    CJanData none = Holding();
    none.strategyNo = 0;
    ov::Packet n = cmd::DeletionQuestion(cmd::kSellStrategy, u"삼성전자");
    // Strategy number 0 means nothing is stored, so the call reports false and the caller has
    // nothing to send.
    EXPECT_FALSE(cmd::AddStrategyDeletion(n, none));

    ov::Packet c = cmd::DeletionQuestion(cmd::kCloseTrade, u"삼성전자");
    CMMData close;
    close.code = u"005930";
    close.strategyNo = 3;
    close.targetQty = 7;
    close.startDate = 20261201;
    // Shorter than the change packet of the same kind: the start date goes out only as SET_DATE,
    // without ST and ED, and the hold line's tags are absent.
    cmd::AddCloseTradeDeletion(c, close);
    EXPECT_EQ(c.GetText(),
              u"<PKT><GBN>1006</GBN><IDX>7</IDX><TIT>종가매매삭제확인</TIT>"
              u"<MSG>삼성전자의 종가매매를 삭제하시겠습니까?</MSG><WW>380</WW><HH>180</HH><PROC>3</PROC>"
              u"<SHCODE>005930</SHCODE><SET_DATE>20261201</SET_DATE><SEQNO>3</SEQNO><CUT>0.00</CUT>"
              u"<TARGET>0.00</TARGET><TARGETBJ>0</TARGETBJ><SCNT>0</SCNT><SSEC>0</SSEC><QTY>7</QTY></PKT>");
}

// The target, stop and hold lines at a clicked price: the packet in tag order, or the refusal, or
// the question asked first. A missing buy or current price is refused, never sent as inf or nan.
TEST(StrategyPackets, LinesAtAClickedPriceOfTheBook)
{
    // No TIT, WW or HH here, unlike the popups' packets: these lines are set straight from the
    // book.
    const std::u16string head = u"<PKT><GBN>1006</GBN><IDX>5</IDX><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME>";
    // Kept apart because its place differs: the target packet has it before TARGETBJ, SCNT and
    // SSEC, the stop and hold packets after them.
    const std::u16string tail = u"<LOANDT>0</LOANDT><SINCODE_S>00</SINCODE_S>";
    enum Line { Target, Stop, Hold };
    struct Case {
        const char* name;
        Line line;
        // Target and stop percentages are taken from the buy price of 10000: a click at 10500
        // gives 5.00, one at 9700 gives -3.00. The current price only sets the allowed side, and a
        // target exactly at it is accepted.
        int current, clicked;
        // A plain function pointer, so the lambdas in the rows cannot capture; null leaves the
        // holding as it is.
        void (*change)(CJanData&);
        // The defaults let a refusal's row end after its text; its empty packet then means that
        // none may be built.
        std::u16string refusal{}, question{}, title{}, packet{};
    } cases[] = {
        {"target 5 %", Target, 10300, 10500, nullptr, u"", u"", u"",
         head +
             u"<PROC>2</PROC><SEQNO>7</SEQNO><TARGET>5.00</TARGET><CUT>-5.00</CUT><HOLDTP>1</HOLDTP><HOLDV>-3.00</"
             u"HOLDV>" +
             tail + u"<TARGETBJ>50</TARGETBJ><SCNT>10</SCNT><SSEC>30</SSEC><YMD>20261215</YMD></PKT>"},
        {"target at the current price", Target, 10300, 10300, nullptr, u"", u"", u"",
         head +
             u"<PROC>2</PROC><SEQNO>7</SEQNO><TARGET>3.00</TARGET><CUT>-5.00</CUT><HOLDTP>1</HOLDTP><HOLDV>-3.00</"
             u"HOLDV>" +
             tail + u"<TARGETBJ>50</TARGETBJ><SCNT>10</SCNT><SSEC>30</SSEC><YMD>20261215</YMD></PKT>"},
        {"target below", Target, 10300, 10200, nullptr, u"목표가는 현재가 보다 높아야 합니다."},
        {"target without a buy price", Target, 10300, 10500, [](CJanData& h) { h.avgPrice = 0; },
         u"매입단가가 없어 목표가를 설정할 수 없습니다."},
        {"target without a current price", Target, 0, 10500, nullptr, u"현재가가 없어 목표가를 설정할 수 없습니다."},
        {"stop -3 % with a fixed hold price", Stop, 10300, 9700,
         [](CJanData& h) {
             h.holdType = 4;
             // The fraction must be cut, not rounded: HOLDV is expected as 9500. Moving the stop
             // leaves the hold line's type and value untouched.
             h.holdPct = 9500.9;
         },
         u"", u"", u"",
         head +
             u"<PROC>2</PROC><SEQNO>7</SEQNO><TARGET>3.00</TARGET><CUT>-3.00</CUT><HOLDTP>4</HOLDTP><HOLDV>9500</HOLDV>"
             u"<SCNT>10</SCNT><SSEC>30</SSEC><TARGETBJ>50</TARGETBJ>" +
             tail + u"<YMD>20261215</YMD></PKT>"},
        {"stop above", Stop, 10300, 10350, nullptr, u"손절가는 현재가 보다 낮아야 합니다."},
        {"stop without a buy price", Stop, 10300, 9700, [](CJanData& h) { h.avgPrice = -1; },
         u"매입단가가 없어 손절가를 설정할 수 없습니다."},
        {"hold above", Hold, 10000, 10050, nullptr, u"보유가는 현재가 보다 낮아야 합니다."},
        {"hold without a current price", Hold, 0, 9750, nullptr, u"현재가가 없어 보유가를 설정할 수 없습니다."},
        {"hold: a fixed hold line runs", Hold, 10200, 10000,
         [](CJanData& h) {
             h.holdType = 4;
             h.holdPct = 9800;
             // A hold price above 0 marks the line as running, which brings ISJAN 3 and leaves out
             // HOLDMM. As the type is fixed, the clicked 10000 itself becomes HOLDV. With other
             // types HOLDV is a percentage: 9750 against 10000 gives -2.50, and the type becomes
             // 3.
             h.holdPrice = 9800;
         },
         u"", u"고정보유가 10,000원으로설정됩니다.계속하시겠습니까?", u"매매전략",
         head +
             u"<PROC>2</PROC><ISJAN>3</ISJAN><SEQNO>7</SEQNO><TARGET>3.00</TARGET><CUT>-5.00</CUT><HOLDTP>4</HOLDTP>"
             u"<HOLDV>10000</HOLDV><TARGETBJ>50</TARGETBJ><SSEC>30</SSEC><SCNT>10</SCNT>" +
             tail + u"<YMD>20261215</YMD></PKT>"},
        {"hold: another line runs", Hold, 10000, 9750, [](CJanData& h) { h.holdPrice = 9500; }, u"",
         u"보유선 타입은 최고가대비 약 -2.50% 로설정됩니다.계속하시겠습니까?", u"매매전략",
         head +
             u"<PROC>2</PROC><ISJAN>3</ISJAN><SEQNO>7</SEQNO><TARGET>3.00</TARGET><CUT>-5.00</CUT><HOLDTP>3</HOLDTP>"
             u"<HOLDV>-2.50</HOLDV><HOLDPRC>9750</HOLDPRC><HHPRC>10000</HHPRC><TARGETBJ>50</TARGETBJ><SSEC>30</SSEC>"
             u"<SCNT>10</SCNT>" +
             tail + u"<YMD>20261215</YMD></PKT>"},
        {"hold: none runs, fixed type", Hold, 10000, 9750, [](CJanData& h) { h.holdType = 8; }, u"",
         u"고정보유선 매매로만 진행됩니다.\n보유가는 9,750원으로설정됩니다.계속하시겠습니까?", u"매매전략",
         head +
             u"<PROC>2</PROC><SEQNO>7</SEQNO><TARGET>3.00</TARGET><CUT>-5.00</CUT><HOLDTP>4</HOLDTP><HOLDV>9750</HOLDV>"
             u"<TARGETBJ>50</TARGETBJ><SSEC>30</SSEC><SCNT>10</SCNT>" +
             tail + u"<YMD>20261215</YMD><HOLDMM>1</HOLDMM></PKT>"},
        {"hold: none runs", Hold, 10000, 9750, nullptr, u"",
         u"보유선 매매로만 진행 됩니다.\n보유선 타입은 최고가대비 약 -2.50% 로설정됩니다.계속하시겠습니까?",
         u"매매전략",
         head +
             u"<PROC>2</PROC><SEQNO>7</SEQNO><TARGET>3.00</TARGET><CUT>-5.00</CUT><HOLDTP>3</HOLDTP><HOLDV>-2.50</"
             u"HOLDV>"
             u"<HOLDPRC>9750</HOLDPRC><HHPRC>10000</HHPRC><TARGETBJ>50</TARGETBJ><SSEC>30</SSEC><SCNT>10</SCNT>" +
             tail + u"<YMD>20261215</YMD><HOLDMM>1</HOLDMM></PKT>"},
        {"hold: no strategy", Hold, 10000, 9750, [](CJanData& h) { h.strategyNo = 0; }, u"",
         u"보유선 매매로만 진행됩니다.\n보유선은 최고가 대비 -2.50% 입니다.\n계속진행 하시겠습니까?", u"보유선매매",
         head +
             u"<PROC>1</PROC><ISJAN>1</ISJAN><HOLDTP>3</HOLDTP><HOLDV>-2.50</HOLDV><TARGETBJ>0</TARGETBJ><SSEC>20</"
             u"SSEC>"
             u"<SCNT>5</SCNT>" +
             tail + u"<YMD>20261215</YMD><HOLDPRC>9750</HOLDPRC><HOLDMM>1</HOLDMM></PKT>"},
    };
    // Used only for a hold line on a holding without a strategy: that row expects SCNT 5 and SSEC
    // 20 from here, while the others keep the holding's 10 and 30.
    const ov::Packet settings(u"<PKT><GBN>0</GBN><SCNT>5</SCNT><SSEC>20</SSEC></PKT>");
    for (const Case& c : cases) {
        CJanData h = Holding();
        if (c.change)
            c.change(h);
        const OrderBookState book = Book(c.current, c.clicked);
        // Only the hold line takes the settings as well; all three return the same result type, so
        // one set of checks serves them.
        const cmd::BookLine line = c.line == Target ? cmd::TargetAtPrice(h, book)
                                   : c.line == Stop ? cmd::StopAtPrice(h, book)
                                                    : cmd::HoldAtPrice(h, book, settings);
        // All four parts are compared for each row, so a refusal must come without question or
        // packet, and a question must already carry the packet that it asks about.
        EXPECT_EQ(line.refusal, c.refusal) << c.name;
        EXPECT_EQ(line.question, c.question) << c.name;
        EXPECT_EQ(line.questionTitle, c.title) << c.name;
        // An empty expectation is turned into the same word that Text gives for a missing packet.
        EXPECT_EQ(Text(line.packet), c.packet.empty() ? u"(none)" : c.packet) << c.name;
    }
}

}  // namespace
}  // namespace ovui
