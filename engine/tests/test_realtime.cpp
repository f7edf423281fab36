// The real-time records at the engine's frame: order events into event packets and execution
// reports, trade feeds into the quote snapshots, short records read inside their length.
#include <gtest/gtest.h>

#include "brokerapi/base/HnxRecords.h"
#include "engine/broker/ReplyFields.h"
#include "engine/realtime/RealTimeEvents.h"
#include "engine/records/AccountRecords.h"
#include "engine/records/CJanData.h"
#include "engine/tests/DispatchTestSupport.h"
#include "platform/log/Log.h"

namespace ove {
namespace {

using test::Reply;

// The members are built in order, so the mutex must stay above the events object that takes a
// reference to it; the host, manager and dispatcher come from the base and exist before both.
struct RealTimeRig : test::Rig {
    std::recursive_mutex mutex;
    RealTimeEvents events{host, manager, d, mutex};

    // Empties the queue while reading it, so a second call in the same test sees just what was
    // queued since. A packet without an IDX counts as 0.
    std::vector<int> QueuedIdx()
    {
        std::vector<int> out;
        while (auto p = pending.TakeFront())
            out.push_back(static_cast<int>(p->GetTagInt64("IDX", 0)));
        return out;
    }
};

// A fill of `qty` at `price` for order `orderNo` of 005930, as the SC1 feed carries it.
std::string Fill(int orderNo, long long qty, long long price, std::string_view orderType = "03",
                 std::string_view credit = "00 ")
{
    // Num takes offset, width and value, Put offset and text. The order is for 35 shares, so the
    // open quantity at 569 is 35 minus the fill: 25 left after a fill of 10. The time at 1035 is
    // nine characters long and ends exactly at byte 1044.
    Reply r(1044);
    r.Put(68, "HT").Num(362, 10, orderNo).Num(372, 10, 0).Num(392, 16, 35).Num(408, 13, 0);
    r.Num(421, 16, qty).Num(437, 13, price).Put(529, orderType).Put(547, "A005930  ").Num(569, 16, 35 - qty);
    r.Put(686, "1").Put(689, credit).Num(696, 8, 0).Put(1035, "093015250");
    return r.Data();
}

TEST(RealTimeEvents, AFillOfALoggedOrderUpdatesItsEntryAndIsReportedOncePerFill)
{
    RealTimeRig rig;
    // Keeps a reference to the log entry, so the checks below see what the fills write into it.
    // The note and strategy number set here must come back in the report as MM_TP and MM_SEQ.
    CMMData& entry = rig.manager.TradeLogEntry(4711);
    entry.orderNo = 4711;
    entry.execNote = "CUT";
    entry.logStrategyNo = 7;

    rig.events.OnRecord("SC1", Fill(4711, 10, 70000));
    rig.events.OnRecord("SC1", Fill(4711, 35, 69900));  // the last fill wins

    ASSERT_EQ(rig.host.toRelay.size(), 2u);
    ASSERT_EQ(rig.host.toUi.size(), 2u);
    // The quantity of the second fill replaces the first; adding them up would give 45.
    EXPECT_EQ(entry.execQty, 35);
    EXPECT_EQ(entry.execPrice, 69900);
    // The record says 093015250; the entry keeps hours, minutes and seconds and drops the last
    // three digits.
    EXPECT_EQ(entry.execTime, 93015);
    EXPECT_EQ(entry.code, "005930");
    // Fill writes no stock name into the record, so the name cannot have come from there.
    EXPECT_EQ(entry.name, AnsiText("삼성전자"));
    const auto& report = rig.host.toRelay.back();
    EXPECT_EQ(report.GetGBN(), ov::kind::kFillReport);
    EXPECT_EQ(report.GetTag("MM_TP"), "CUT");
    EXPECT_EQ(report.GetTag("MM_SEQ"), "7");
    EXPECT_EQ(report.GetTag("ODRNO"), "4711");
    // The report carries the whole entry line and must be built after the entry is updated, or it
    // would still show the values from before the fill.
    EXPECT_EQ(report.GetTag("DATA"), entry.ToText());

    const auto& ui = rig.host.toUi.back();
    EXPECT_EQ(ui.GetGBN(), ov::kind::kOrderEvent);
    EXPECT_EQ(ui.GetTag("RES"), "SC1");
    // The open quantity stays at its default 0, since 35 of 35 shares are filled. The code loses
    // its leading "A" and trailing spaces, and the credit code "00 " is matched without its space.
    CCheData want;
    want.code = "005930";
    want.orderNo = 4711;
    want.side = "1";
    want.orderQty = 35;
    want.filledQty = 35;
    want.fillPrice = 69900;
    want.media = "HT";
    want.orderType = AnsiText("시장가");
    want.creditType = AnsiText("현금");
    EXPECT_EQ(ui.GetTag("CHE"), want.ToText());
    // Open orders and holdings are asked again; the same query waits only once.
    EXPECT_EQ(rig.QueuedIdx(), (std::vector<int>{104, 101}));
}

TEST(RealTimeEvents, AFillOfAnOrderPlacedElsewhereCarriesTheFixedText)
{
    RealTimeRig rig;
    rig.events.OnRecord("SC1", Fill(900, 5, 1000));
    ASSERT_EQ(rig.host.toRelay.size(), 1u);
    const auto& report = rig.host.toRelay[0];
    EXPECT_EQ(report.GetTag("MM_TP"), "0");
    EXPECT_EQ(report.GetTag("MM_SEQ"), "0");
    EXPECT_EQ(report.GetTag("ODRNO"), "900");
    EXPECT_EQ(report.GetTag("DATA"), AnsiText("오르반트레이더1.5 가 아닌 다른메체의 주문이 체결되었습니다."));
    // Looking up an order that was not logged must not create an entry for it.
    EXPECT_TRUE(rig.manager.TradeLog().empty());
}

// A fill without a price (or without shares) is logged, not booked: no fill line for the user
// interface, no trade-log price, no execution report; the broker's holdings and orders are asked
// again instead.
TEST(RealTimeEvents, AFillWithoutAPriceIsLoggedNotBooked)
{
    // Collects the log text so that the message can be checked after both cases have run.
    struct Lines final : ovp::log::Sink {
        void write(const ovp::log::Line& l) override { text += std::string(l.text) + "\n"; }
        std::string text;
    } lines;
    // The sink is a local object, so the previous one has to be put back before it goes out of
    // scope. The loop uses EXPECT and no ASSERT for that reason: an early return would leave the
    // log writing to a destroyed object.
    ovp::log::Sink* before = ovp::log::SetSink(&lines);
    struct Case {
        const char* what;
        long long qty, price;
    };
    // One value is missing in each case, so a check of the price alone or of the quantity alone
    // fails one of them.
    for (const Case& c : {Case{"no price", 10, 0}, Case{"no shares", 0, 70000}}) {
        SCOPED_TRACE(c.what);
        RealTimeRig rig;
        CMMData& entry = rig.manager.TradeLogEntry(4711);
        entry.orderNo = 4711;
        rig.events.OnRecord("SC1", Fill(4711, c.qty, c.price));
        EXPECT_TRUE(rig.host.toUi.empty());
        EXPECT_TRUE(rig.host.toRelay.empty());
        EXPECT_EQ(entry.execPrice, 0);
        EXPECT_EQ(entry.execQty, 0);
        EXPECT_EQ(rig.QueuedIdx(), (std::vector<int>{104, 101}));
    }
    ovp::log::SetSink(before);
    // The numbers are those of the first case, 10 shares at price 0.
    EXPECT_NE(lines.text.find("fill of order 4711 without a price or quantity (10 at 0) not booked"), std::string::npos)
        << lines.text;
}

TEST(RealTimeEvents, OrderAndCreditTypeNames)
{
    // Codes outside the table, and an empty code, give an empty name rather than an error.
    const std::pair<const char*, const char*> types[] = {
        {"00", "보통"}, {"03", "시장가"}, {"13", "시장가(IOC)"}, {"82", "시간외단일가"}, {"99", ""}, {"", ""}};
    for (const auto& [code, name] : types)
        EXPECT_EQ(RealTimeEvents::OrderTypeName(code), AnsiText(name)) << code;
    // "000" must not be cut to "00" and taken for cash: the code has to match as a whole.
    const std::pair<const char*, const char*> credits[] = {
        {"00", "현금"}, {"33", "자기융자상환"}, {"80", "담보대출"}, {"000", ""}, {"01", ""}};
    for (const auto& [code, name] : credits)
        EXPECT_EQ(RealTimeEvents::CreditTypeName(code), AnsiText(name)) << code;
    // Through the record: "99" and "000" leave both fields empty.
    RealTimeRig rig;
    rig.events.OnRecord("SC1", Fill(1, 1, 1, "99", "000"));
    const CCheData c = RealTimeEvents::ReadFill(ReplyBlock(Fill(1, 1, 1, "99", "000")));
    EXPECT_EQ(c.orderType, "");
    EXPECT_EQ(c.creditType, "");
}

TEST(RealTimeEvents, AcceptedModifiedCancelledRejected)
{
    RealTimeRig rig;
    // SC0 has its own layout: offset 362 holds the price here, while in the SC1 to SC4 records it
    // holds the order number.
    Reply sc0(700);
    sc0.Put(68, "HT").Put(245, "01").Num(247, 10, 321).Put(297, "A005930  ").Num(346, 16, 35).Num(362, 13, 70000);
    sc0.Put(376, "00").Put(385, "20261214").Put(634, "2");
    rig.events.OnRecord("SC0", sc0.Data());

    // One record serves three feeds. Each quantity and price field has a different value, so
    // reading the wrong offset for a feed shows in the result.
    Reply changed(700);
    changed.Put(68, "HT").Num(362, 10, 400).Num(372, 10, 321).Num(408, 13, 69000).Num(450, 16, 20);
    changed.Num(466, 16, 69500).Num(482, 16, 15).Num(498, 16, 12).Put(547, "A005930  ").Put(686, "2");
    for (const char* feed : {"SC2", "SC3", "SC4"})
        rig.events.OnRecord(feed, changed.Data());

    ASSERT_EQ(rig.host.toUi.size(), 4u);
    const auto& a = rig.host.toUi[0];
    EXPECT_EQ(a.GetText(), "<PKT><GBN>1002</GBN><RES>SC0</RES><SHCODE>005930</SHCODE><BNSTP>2</BNSTP><ORDGB>01</ORDGB>"
                           "<ORDNO>321</ORDNO><HOCODE>00</HOCODE><QTY>35</QTY><PRC>70000</PRC><MEDIA>HT</MEDIA>"
                           "<LOANDT>20261214</LOANDT></PKT>");
    struct Want {
        const char* res;
        const char* org;
        const char* no;
        const char* qty;
        const char* prc;
    };
    // SC2 takes quantity and price from 450 and 466, SC3 from 482 and 408, SC4 from 498 and 408.
    // SC4 names the order at 372, 321, as ORDNO and sends no original order number.
    const Want want[] = {{"SC2", "321", "400", "20", "69500"},
                         {"SC3", "321", "400", "15", "69000"},
                         {"SC4", "absent", "321", "12", "69000"}};
    for (int i = 0; i < 3; ++i) {
        const auto& p = rig.host.toUi[i + 1];
        SCOPED_TRACE(want[i].res);
        EXPECT_EQ(p.GetTag("RES"), want[i].res);
        EXPECT_EQ(p.GetTag("SHCODE"), "005930");
        EXPECT_EQ(p.GetTag("ORDGB"), "2");
        // The default "absent" tells a tag that is missing from one that is there but empty.
        EXPECT_EQ(p.GetTag("ORGORDNO", "absent"), want[i].org);
        EXPECT_EQ(p.GetTag("ORDNO"), want[i].no);
        EXPECT_EQ(p.GetTag("QTY"), want[i].qty);
        EXPECT_EQ(p.GetTag("PRC"), want[i].prc);
        EXPECT_EQ(p.GetTag("MEDIA"), "HT");
        EXPECT_EQ(p.GetTag("DATA"), changed.Data());
    }
    // SC0, SC2, SC3 ask for the refresh (one waiting query each); SC4 does not.
    EXPECT_EQ(rig.QueuedIdx(), (std::vector<int>{104, 101}));
    // Only fills are reported to the relay, and none was sent here.
    EXPECT_TRUE(rig.host.toRelay.empty());
}

TEST(RealTimeEvents, TheDataBlockCannotAddTags)
{
    RealTimeRig rig;
    // SC4 takes its order number from offset 372, which is not written, so ORDNO must be 0. A 9
    // would mean that the text inside the data block was read as a tag.
    Reply r(700);
    r.Put(547, "A005930  ").Put(100, "</DATA><ORDNO>9</ORDNO>").Put(200, std::string(1, '\0'));
    rig.events.OnRecord("SC4", r.Data());
    ASSERT_EQ(rig.host.toUi.size(), 1u);
    EXPECT_EQ(rig.host.toUi[0].GetTag("ORDNO"), "0");
    EXPECT_EQ(rig.host.toUi[0].GetText().find('\0'), std::string::npos);
}

// The text fields of order events are the broker's free text: a "</PKT>" in the stock code or
// a tag in the fill's fields cannot push the later tags out of the packet or add new ones.
TEST(RealTimeEvents, TextFieldsCannotAddOrHideTags)
{
    RealTimeRig rig;
    Reply sc0(700);
    // The bad text sits in fields placed before other tags: a "</PKT>" from the stock code would
    // end the packet ahead of the order number, quantity and price checked below.
    sc0.Put(68, "<X").Put(245, "01").Num(247, 10, 321).Put(297, "A</PKT>  ").Num(346, 16, 35).Num(362, 13, 70000);
    sc0.Put(376, "00").Put(385, "</LOANDT").Put(634, "2");
    rig.events.OnRecord("SC0", sc0.Data());
    // Patches a finished fill with text of equal length, so the offsets of the later fields do not
    // move.
    std::string fill = Fill(4711, 10, 70000);
    fill.replace(68, 2, "<A");
    fill.replace(686, 1, ">");
    rig.events.OnRecord("SC1", fill);
    Reply changed(700);
    changed.Put(68, "<M").Put(547, "A</PKT>  ").Put(686, "<");
    rig.events.OnRecord("SC2", changed.Data());

    ASSERT_EQ(rig.host.toUi.size(), 3u);
    const auto& a = rig.host.toUi[0];
    EXPECT_EQ(a.GetTag("ORDNO"), "321");
    EXPECT_EQ(a.GetTag("QTY"), "35");
    EXPECT_EQ(a.GetTag("PRC"), "70000");
    // Compared with what FreeText makes of the same text, so the test does not depend on which
    // characters it substitutes.
    EXPECT_EQ(a.GetTag("LOANDT"), ov::EnginePacket::FreeText("</LOANDT"));
    EXPECT_EQ(a.GetTag("MEDIA"), ov::EnginePacket::FreeText("<X"));
    const std::string che = rig.host.toUi[1].GetTag("CHE");
    EXPECT_EQ(che.find('<'), std::string::npos) << che;
    EXPECT_EQ(che.find('>'), std::string::npos) << che;
    EXPECT_EQ(rig.host.toUi[1].GetTag("RES"), "SC1");
    const auto& c = rig.host.toUi[2];
    EXPECT_EQ(c.GetTag("MEDIA"), ov::EnginePacket::FreeText("<M"));
    EXPECT_NE(c.GetTag("DATA", "absent"), "absent");
    // The first "</PKT>" found must be the last six characters of the packet, which also means
    // there is no other one inside.
    for (const auto& p : rig.host.toUi)
        EXPECT_EQ(p.GetText().find("</PKT>"), p.GetText().size() - 6) << p.GetText();
}

TEST(RealTimeEvents, ShortRecordsReadMissingFieldsAsZeroOrEmpty)
{
    // Each record is cut in a fresh buffer of its own length, so a read past it is caught.
    for (const char* feed : {"SC0", "SC1", "SC2", "SC3", "SC4", "S3_", "K3_"}) {
        // Most lengths end inside a field: 69 halves the media code at 68, 370 cuts the order
        // number at 362, 550 the stock code at 547 and 1040 the time at 1035. 0 and 1 end before
        // the fields start.
        for (std::size_t len : {0u, 1u, 69u, 300u, 370u, 550u, 1040u}) {
            SCOPED_TRACE(std::string(feed) + " " + std::to_string(len));
            RealTimeRig rig;
            rig.manager.AddQuote("005930");
            const std::string full = Fill(4711, 10, 70000);
            // The buffer has no terminator after the data. For length 0 it still has one byte,
            // which the record's length does not cover.
            std::unique_ptr<char[]> cut(new char[len ? len : 1]);
            std::memcpy(cut.get(), full.data(), len);
            vexa::RealDataBlock record{};
            std::memcpy(record.code, feed, 3);
            record.dataLength = static_cast<int>(len);
            record.data = cut.get();
            // Nothing is compared in this loop; it is enough that each cut record is handled
            // without a crash or a read outside the buffer.
            rig.events.OnRealData(&record);
        }
    }
    RealTimeRig rig;
    // At 400 bytes the order number at 362 is complete, while the filled quantity at 421 and the
    // price at 437 are missing and read as 0, so the fill takes the path of a fill without a
    // price.
    Reply shortFill(400);
    shortFill.Num(362, 10, 4711);
    rig.events.OnRecord("SC1", shortFill.Data());
    EXPECT_TRUE(rig.host.toUi.empty()) << "a fill cut before its price is not booked";
    const CCheData c = RealTimeEvents::ReadFill(ReplyBlock(shortFill.Data()));
    EXPECT_EQ(c.orderNo, 4711);
    EXPECT_EQ(c.code, "");
    EXPECT_EQ(c.filledQty, 0);
    EXPECT_EQ(c.openQty, 0);
    rig.events.OnRealData(nullptr);
    vexa::RealDataBlock empty{};
    std::memcpy(empty.code, "SC0", 3);
    empty.dataLength = 50;  // claims data, has none
    rig.events.OnRealData(&empty);
}

TEST(RealTimeEvents, TradeFeedsUpdateOnlyWatchedStocks)
{
    RealTimeRig rig;
    // The layout shared by the trade feeds, with the stock code at 216. The volume and the traded
    // value do not fit in 32 bits, and "000.72" checks that leading zeros are accepted in the
    // rate.
    Reply t(230);
    t.Put(0, "093001").Put(7, "2").Num(9, 8, 500).Put(18, "000.72").Num(25, 8, 70500).Num(41, 8, 70000);
    t.Num(57, 8, 71000).Num(73, 8, 69800).Put(82, "+").Num(84, 8, 12).Num(93, 12, 3000000000LL);
    t.Num(106, 12, 99999999999LL).Num(182, 8, 70600).Num(191, 8, 70500).Put(200, "40").Put(216, "005930");
    // Not watched: nothing.
    rig.events.OnRecord("S3_", t.Data());
    // A trade of an unwatched stock must not create a quote for it.
    EXPECT_EQ(rig.manager.Quote("005930"), nullptr);

    auto holding = std::make_unique<CJanData>();
    holding->code = "005930";
    holding->avgPrice = 70000;
    // Taken before the pointer is moved into the map. The move passes on ownership but leaves the
    // object where it is, so h stays valid while the map holds the entry.
    CJanData* h = holding.get();
    rig.manager.CurrentHoldings()["005930_00000000"] = std::move(holding);
    rig.manager.AddQuote("005930");
    // The same trade record under other feed codes must leave the price at 0, so this has to run
    // before the S3_ record sets it.
    for (const char* ignored : {"IJ_", "NWS", "YS3", "YK3", "OV1", "XYZ"})
        rig.events.OnRecord(ignored, t.Data());
    EXPECT_EQ(rig.manager.Quote("005930")->price, 0);

    rig.events.OnRecord("S3_", t.Data());
    const ov::CPKT& q = *rig.manager.Quote("005930");
    EXPECT_EQ(q.time, 93001);
    EXPECT_EQ(q.sign, 2);
    EXPECT_EQ(q.change, 500);
    EXPECT_DOUBLE_EQ(q.changeRate, 0.72);
    EXPECT_EQ(q.price, 70500);
    EXPECT_EQ(q.open, 70000);
    EXPECT_EQ(q.high, 71000);
    EXPECT_EQ(q.low, 69800);
    EXPECT_EQ(q.tradeSide, "+");
    EXPECT_EQ(q.tradeVolume, 12);
    EXPECT_EQ(q.volume, 3000000000LL);
    EXPECT_EQ(q.tradeValue, 99999999999LL);
    EXPECT_EQ(q.askPrice, 70600);
    EXPECT_EQ(q.bidPrice, 70500);
    EXPECT_EQ(q.status, "40");
    EXPECT_EQ(q.code, "005930");
    EXPECT_EQ(q.stkcd, "005930");
    // The trade also reaches the holding of the same stock, whose own average price is a different
    // number, 70000.
    EXPECT_EQ(h->priceSeed, 70500);
    // Trades change the snapshots without sending an event to the user interface.
    EXPECT_TRUE(rig.host.toUi.empty());
}

TEST(RealTimeEvents, ALibraryTimeOutAnswersTheWaitingRequestAndReleasesTheSlot)
{
    test::Rig rig;
    rig.Dispatch("<PKT><GBN>1003</GBN><IDX>112</IDX></PKT>");
    ASSERT_EQ(rig.broker.requests.size(), 1u);
    // The id is read from the request the broker received, because the time-out is matched to the
    // waiting request by it.
    const int id = rig.broker.requests[0].id;
    rig.d.OnRequestTimeout(id);
    ASSERT_FALSE(rig.host.toUi.empty());
    EXPECT_EQ(rig.host.toUi.back().GetTag("ERR"), "TIMEOUT");
    EXPECT_EQ(rig.d.InFlight(), 0u);
    // Number 200 was never handed out here, yet its slot is given back too, after the first one.
    rig.d.OnRequestTimeout(200);  // unknown: only the slot is released
    EXPECT_EQ(rig.broker.released, (std::vector<int>{id, 200}));
}

}  // namespace
}  // namespace ove
