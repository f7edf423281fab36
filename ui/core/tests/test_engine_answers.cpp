// The engine link's handling of the engine's answers: login state, order and rule events, the list
// answers and totals, engine messages (the missed-answer notice included), order answers with their
// log texts, the balance rows' quotes, the relay keep-alive, and the dispatch thread. The engine is
// an endpoint window on a thread of its own that keeps every packet sent to it; a flood of answers
// while the GUI thread sends (and the windows are told synchronously) must not deadlock.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <ctime>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "common/link/WindowMessages.h"
#include "engine/dispatch/PacketDispatcher.h"
#include "engine/records/AccountRecords.h"
#include "platform/clock/Clock.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/testing/MachineZone.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "platform/window/Window.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/tests/CopyDataEngine.h"

namespace ovui {
namespace {

using namespace std::chrono_literals;

// A window on its own thread that takes copy-data as the engine does and keeps the packets.
class FakeEngine : public test::CopyDataEngine {
public:
    // The kind and IDX (and CALL when present) of every packet: "1003/101", "1003/101/1".
    std::vector<std::string> Summary()
    {
        std::vector<std::string> out;
        for (const auto& p : Packets()) {
            std::string s = std::to_string(ov::ToInt(p.GetGBN())) + "/" + std::to_string(p.GetTagInt64("IDX", -1));
            if (p.GetTagInt64("CALL", -1) >= 0)
                s += "/" + std::to_string(p.GetTagInt64("CALL", -1));
            out.push_back(s);
        }
        return out;
    }
};

class Host : public CEngineLink::Host {
public:
    void Log(int level, const std::u16string& text) override
    {
        Note(std::to_string(level) + " " + ovp::Utf16ToUtf8(text));
    }
    void ShowMissingProgram() override { Note("missing"); }
    void ShowEngineNotStarted() override { Note("not started"); }
    void EngineAttached() override { Note("attached"); }
    void EngineLost() override { Note("lost"); }
    void OrderNotSent(const ov::Packet&) override { Note("order not sent"); }
    void Pause(std::chrono::milliseconds d) override
    {
        std::lock_guard l(lock_);
        pauses.push_back(d);
    }
    std::vector<std::string> Logs()
    {
        std::lock_guard l(lock_);
        return logs_;
    }
    std::vector<std::chrono::milliseconds> pauses;

private:
    void Note(std::string s)
    {
        std::lock_guard l(lock_);
        logs_.push_back(std::move(s));
    }
    std::mutex lock_;
    std::vector<std::string> logs_;
};

class Windows : public CEngineLink::Windows {
public:
    void EngineRetry() override { Note("retry"); }
    void EngineReady() override { Note("ready"); }
    void Notify(std::unique_ptr<ov::Packet> n) override { Note("notify " + ovp::Utf16ToUtf8(n->GetText())); }
    void BalanceListClear() override { Note("clear 101"); }
    void ListChanged(ov::ListKind list, bool pane, bool view) override
    {
        Note("changed " + std::to_string(ov::ToInt(list)) + (pane ? " pane" : "") + (view ? " view" : ""));
    }
    void RecordChanged(ov::PacketKind kind, const std::u16string& key) override
    {
        Note("record " + std::to_string(ov::ToInt(kind)) + " " + ovp::Utf16ToUtf8(key));
    }
    void QuotesRefreshed() override { Note("3025"); }
    void OrderQuantity(std::unique_ptr<ov::Packet> p) override { Note("qty " + ovp::Utf16ToUtf8(p->GetTag("QTY"))); }
    void LogAndSend(int level, const std::u16string& text) override
    {
        Note("send " + std::to_string(level) + " " + ovp::Utf16ToUtf8(text));
    }
    std::vector<std::string> Take()
    {
        std::lock_guard l(lock_);
        return std::exchange(events_, {});
    }

protected:
    void Note(std::string s)
    {
        std::lock_guard l(lock_);
        events_.push_back(std::move(s));
    }
    std::mutex lock_;
    std::vector<std::string> events_;
};

class Hub : public CEngineLink::HubHost {
public:
    Hub()
    {
        stocks_[u"005930"] = std::make_shared<ov::Packet>(
            u"<PKT><GBN>0</GBN><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><MARKET>1</MARKET></PKT>");
        stocks_[u"035720"] = std::make_shared<ov::Packet>(
            u"<PKT><GBN>0</GBN><SHCODE>035720</SHCODE><HNAME>카카오</HNAME><MARKET>2</MARKET></PKT>");
    }
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const override
    {
        auto it = stocks_.find(std::u16string(code));
        return it == stocks_.end() ? nullptr : it->second;
    }
    int TradingDate() const override { return 20261214; }
    int ServerHour() const override { return 10; }
    void SetServerTime(const std::u16string& t) override { serverTime = t; }
    void SetMarketStatus(int m, int s) override { market[m] = s; }
    int DatePlus2() const override { return 20261216; }
    std::u16string serverTime;
    std::map<int, int> market;

private:
    std::map<std::u16string, std::shared_ptr<const ov::Packet>> stocks_;
};

// A balance line: code, loan date, purchase amount, quantity, strategy number, price seed.
std::u16string Balance(const char16_t* code, int loan, int purchase, int qty, int strategy, int seed)
{
    auto s = [](auto v) { return ovp::Utf8ToUtf16(std::to_string(v)); };
    return std::u16string(code) + u"|" + s(loan) + u"|0|" + s(purchase) + u"|0|" + s(qty) + u"|" + s(qty) +
           u"|-1|3|-3|-3|0|0|0|10|30|" + s(strategy) + u"|" + s(seed) + u"|00|0|0|0|0";
}

ov::Packet P(std::u16string text)
{
    return ov::Packet(u"<PKT>" + text + u"</PKT>");
}

class EngineAnswers : public ::testing::Test {
protected:
    void SetUp() override
    {
        link.Wire(&windows, &hub);
        link.AttachForTesting(engine.hwnd());
        engine.FollowSends([this](std::chrono::milliseconds limit) { return link.WaitSent(limit); });
    }
    // Two holdings of 삼성전자 (cash and a loan) and one of 카카오: purchase 1,000,000 + 500,000 +
    // 300,000; the engine's five amounts.
    void LoadBalances()
    {
        link.SetShownList(ov::lists::kBalance);
        ov::Packet p(ov::kind::kQuery);
        p.AddTagInt64("IDX", 101);
        p.AddTag("DATA", Balance(u"005930", 0, 1000000, 10, 7, 70000) + u"\n" +
                             Balance(u"005930", 20261215, 500000, 5, 0, 70000) + u"\n" +
                             Balance(u"035720", 20261220, 300000, 6, 7, 50000) + u"\nshort\n");
        p.AddTag("DATA1", u"|1800000|5000000|12000|34000|2000000");
        link.ProcessPacket(p);
    }

    FakeEngine engine;
    Host host;
    Windows windows;
    Hub hub;
    CEngineLink link{CEngineLink::Settings{"/nonexistent", "127.0.0.1", 8484, 42, 31}, host};
};

TEST_F(EngineAnswers, LoginStateAsksForTheBalanceOnlyWhenTheAccountIsVerified)
{
    struct Case {
        const char16_t* packet;
        std::vector<std::string> windows;
        std::vector<std::string> toEngine;
        std::vector<std::string> logs;
        int isLogin;
    };
    const Case cases[] = {
        {u"<GBN>1001</GBN><IsLogin>0</IsLogin>", {"retry"}, {}, {}, 0},
        {u"<GBN>1001</GBN><IsLogin>1</IsLogin><CERT>1</CERT>", {"ready"}, {"1003/101"}, {}, 1},
        // The same engine's answer to a later hello: the balance again, the ready step not.
        {u"<GBN>1001</GBN><IsLogin>1</IsLogin><CERT>1</CERT>", {}, {"1003/101"}, {}, 1},
        {u"<GBN>1001</GBN><IsLogin>1</IsLogin><CERT>0</CERT>", {}, {}, {"2 증권사 API 와 연결이 되었습니다."}, 1},
        // Verified again after that: a new login, a new ready step.
        {u"<GBN>1001</GBN><IsLogin>1</IsLogin><CERT>1</CERT>", {"ready"}, {"1003/101"}, {}, 1},
        {u"<GBN>1001</GBN><IsLogin>0</IsLogin>", {"retry"}, {}, {}, 0},
        {u"<GBN>1001</GBN><IsLogin>1</IsLogin><CERT>1</CERT>", {"ready"}, {"1003/101"}, {}, 1},
    };
    for (const auto& c : cases) {
        engine.Clear();
        const auto logsBefore = host.Logs().size();
        link.ProcessPacket(P(c.packet));
        EXPECT_EQ(windows.Take(), c.windows);
        EXPECT_EQ(engine.Summary(), c.toEngine);
        const auto logs = host.Logs();
        EXPECT_EQ(std::vector<std::string>(logs.begin() + logsBefore, logs.end()), c.logs);
        EXPECT_EQ(link.IsLogin(), c.isLogin);
    }
}

TEST_F(EngineAnswers, OrderEventsBecomeNoticesAndACancelRefreshesTheLists)
{
    link.ProcessPacket(P(u"<GBN>1002</GBN><RES>SC0</RES>"));
    link.ProcessPacket(P(u"<GBN>1002</GBN><RES>SC1</RES><CHE>005930|1|1|10|70000|0|0|10</CHE>"));
    EXPECT_TRUE(windows.Take().empty());  // nothing executed yet

    link.ProcessPacket(P(u"<GBN>1002</GBN><RES>SC1</RES><CHE>005930|1|1|10|70000|4|70100|6</CHE>"));
    link.ProcessPacket(P(u"<GBN>1002</GBN><RES>SC1</RES><CHE>035720|2|2|10|50000|3|50100|7</CHE>"));
    link.ProcessPacket(P(u"<GBN>1002</GBN><RES>SC2</RES><SHCODE>005930</SHCODE><PRC>69000</PRC><X>1</X>"));
    link.ProcessPacket(P(u"<GBN>1002</GBN><RES>SC4</RES><SHCODE>005930</SHCODE><QTY>3</QTY><ORDGB>2</ORDGB>"));
    EXPECT_EQ(windows.Take(),
              (std::vector<std::string>{
                  // The fill's side byte is the order's ORDGB: "1" a sell (IDX 2), "2" a buy (IDX 1).
                  "notify <PKT><GBN>0</GBN><IDX>2</IDX><SHCODE>005930</SHCODE><PRC>70100</PRC><QTY>4</QTY></PKT>",
                  "notify <PKT><GBN>0</GBN><IDX>1</IDX><SHCODE>035720</SHCODE><PRC>50100</PRC><QTY>3</QTY></PKT>",
                  "notify <PKT><GBN>0</GBN><IDX>3</IDX><SHCODE>005930</SHCODE><PRC>69000</PRC></PKT>",
                  "notify <PKT><GBN>0</GBN><IDX>9</IDX><SHCODE>005930</SHCODE><QTY>3</QTY><ORDGB>2</ORDGB></PKT>"}));
    EXPECT_TRUE(engine.Packets().empty());

    link.ProcessPacket(P(u"<GBN>1002</GBN><RES>SC3</RES><SHCODE>005930</SHCODE><QTY>5</QTY>"));
    EXPECT_EQ(windows.Take(),
              (std::vector<std::string>{"notify <PKT><GBN>0</GBN><IDX>4</IDX><SHCODE>005930</SHCODE><QTY>5</QTY></PKT>",
                                        "clear 101"}));
    EXPECT_EQ(engine.Summary(), (std::vector<std::string>{"1003/104", "1003/101/1"}));
    EXPECT_EQ(host.pauses, (std::vector<std::chrono::milliseconds>{100ms}));
}

// A fill the engine reports without a price (a market order filled at 0 won) is no trade: it is
// logged, never notified (no "[매수체결] ... 0원" line or popup) and never shown in the fills list.
TEST_F(EngineAnswers, AFillWithoutAPriceIsLoggedAndNeverBooked)
{
    link.ProcessPacket(P(u"<GBN>1002</GBN><RES>SC1</RES><CHE>035720|7|2|1|0|1|0|0</CHE>"));
    EXPECT_TRUE(windows.Take().empty());
    const auto logs = host.Logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("[체결가오류]"), std::string::npos) << logs[0];
    EXPECT_NE(logs[0].find("1주 체결에 가격이 없어 반영하지 않습니다."), std::string::npos) << logs[0];

    ov::Packet fills(ov::kind::kQuery);
    fills.AddTagInt64("IDX", 103);
    fills.AddTag("DATA", u"005930|1|1|10|70000|4|70100|6\n035720|7|2|1|0|1|0|0\n035720|8|2|5|0|0|0|5");
    link.ProcessPacket(fills);
    const auto shown = link.Fills();
    ASSERT_EQ(shown.size(), 2u) << "the priced fill and the order not filled yet stay";
    EXPECT_EQ(shown[0].fillPrice, 70100);
    EXPECT_EQ(shown[1].filledQty, 0);
    ASSERT_EQ(host.Logs().size(), 2u);
    EXPECT_NE(host.Logs()[1].find("가격 없는 체결 1건은 체결현황에 반영하지 않습니다."), std::string::npos);
}

TEST_F(EngineAnswers, BalanceAnswerReplacesTheListAndTheTotalsMoveWithPrices)
{
    LoadBalances();
    const auto balances = link.Balances();
    ASSERT_EQ(balances.size(), 3u);
    EXPECT_EQ(balances.at(u"005930_20261215").name, u"삼성전자");
    EXPECT_EQ(balances.at(u"035720_20261220").quote.price, 50000);
    // The engine's five amounts; the evaluation is the holdings' own: 15 x 70,000 + 6 x 50,000.
    auto totals = link.GetTotals();
    EXPECT_EQ(totals, (CEngineLink::Totals{1800000, 5000000, 12000, 34000, 2000000, 1350000, 0}));
    EXPECT_EQ(windows.Take(), (std::vector<std::string>{"changed 101 pane view"}));

    // A recalculation with unchanged quotes changes nothing.
    link.RecalcTotals();
    totals = link.GetTotals();
    EXPECT_EQ(totals.totalEvaluation, 1350000);
    EXPECT_EQ(totals.estimatedAssets, 5000000);

    // A quote of a held stock moves the estimated assets by as much as the evaluation.
    link.ProcessPacket(P(u"<GBN>2002</GBN><RES>CPRC</RES><STKCD>005930</STKCD><DATA>093000|2|1000|1.4|71000</DATA>"));
    totals = link.GetTotals();
    EXPECT_EQ(totals.totalEvaluation, 1365000);
    EXPECT_EQ(totals.estimatedAssets, 5015000);
    EXPECT_EQ(windows.Take(), (std::vector<std::string>{"record 2002 005930_00000000", "record 2002 005930_20261215"}));

    // Other quote kinds change nothing.
    link.ProcessPacket(P(u"<GBN>2002</GBN><RES>HOGA</RES><STKCD>005930</STKCD><DATA>093000|2|1000|1.4|90000</DATA>"));
    EXPECT_EQ(link.GetTotals(), totals);
    EXPECT_TRUE(windows.Take().empty());

    // An answer with ERR 1 leaves the list as it was.
    link.ProcessPacket(P(u"<GBN>1003</GBN><IDX>101</IDX><ERR>1</ERR><DATA></DATA>"));
    EXPECT_EQ(link.Balances().size(), 3u);

    // Fields beyond the five amounts are not amounts: the evaluation stays the holdings' own and
    // the practice account's game money stays as it was.
    link.SetGameMoney(5000000000);
    ov::Packet seven(ov::kind::kQuery);
    seven.AddTagInt64("IDX", 101);
    seven.AddTag("DATA", Balance(u"005930", 0, 1000000, 10, 7, 70000) + u"\n" +
                             Balance(u"005930", 0, 900000, 9, 7, 70000) + u"\n" + Balance(u"05930", 0, 1, 1, 0, 1));
    seven.AddTag("DATA1", u"|1|2|3|4|5|6|7");
    link.ProcessPacket(seven);
    const auto again = link.Balances();
    ASSERT_EQ(again.size(), 1u);  // the same key twice is one record; a 5-character code is dropped
    EXPECT_EQ(again.begin()->second.qty, 9);
    EXPECT_EQ(link.GetTotals(), (CEngineLink::Totals{1, 2, 3, 4, 5, 9 * 70000, 5000000000}));
}

// The engine's holdings answer, as its writer puts the account amounts, read by the link: every
// amount lands in the summary's member it names (64-bit, signed), the evaluation is the holdings'
// sum at their quotes and the game money is left alone.
TEST_F(EngineAnswers, HoldingsAnswerAmountsReachTheSummaryAsTheEngineWroteThem)
{
    struct Case {
        std::array<std::int64_t, 8> engine;  // the engine's account amounts 1-7
        CEngineLink::Totals shown;
    };
    const std::int64_t evaluation = 10 * 70000;
    const std::int64_t money = 5000000000;
    const Case cases[] = {
        {{0, 1800000, 5000000, 12000, 34000, 2000000, 777, 888},
         {1800000, 5000000, 12000, 34000, 2000000, evaluation, money}},
        {{0, 3000000001, 3000000002, -3000000003, 3000000004, 3000000005, 3000000006, 3000000007},
         {3000000001, 3000000002, -3000000003, 3000000004, 3000000005, evaluation, money}},
        {{}, {0, 0, 0, 0, 0, evaluation, money}},
    };
    link.SetShownList(ov::lists::kBalance);
    for (const auto& c : cases) {
        link.SetGameMoney(money);
        ov::Packet p(ov::kind::kQuery);
        p.AddTagInt64("IDX", 101);
        p.AddTag("DATA", Balance(u"005930", 0, 1000000, 10, 7, 70000));
        p.AddTag("DATA1", ovp::Utf8ToUtf16(ove::PacketDispatcher::AmountsLine(c.engine)));
        link.ProcessPacket(p);
        EXPECT_EQ(link.GetTotals(), c.shown) << ove::PacketDispatcher::AmountsLine(c.engine);
    }
}

TEST_F(EngineAnswers, ListAnswersTellTheWindowsTheirListChanged)
{
    const std::u16string strategy = u"005930|0|7|x|0|0|0|0|00|0|70000|1|0|0|10|69000|71000";
    struct Case {
        int idx;
        std::u16string data;
        std::string told;
    };
    const Case cases[] = {
        {102, strategy + u"\n" + strategy, "changed 102 pane view"},
        {103, u"005930|1|1|10|70000|4|70100|6", "changed 103 pane"},
        {104, u"005930|1|1|10|70000|4|70100|6\n035720|2|2|10|50000|3|50100|7", "changed 104 pane view"},
        {105, strategy, "changed 105 pane view"},
        {110, strategy + u"\n" + strategy, "changed 110 pane"},
        {112, u"|10|20|30|40|50|60|70", "changed 112 pane"},
        {109, strategy, ""},
    };
    for (const auto& c : cases) {
        ov::Packet p(ov::kind::kQuery);
        p.AddTagInt64("IDX", c.idx);
        p.AddTag("DATA", c.data);
        link.ProcessPacket(p);
        const auto told = windows.Take();
        EXPECT_EQ(told, c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told}) << c.idx;
    }
    EXPECT_EQ(link.AutoStrategies().size(), 1u);
    EXPECT_EQ(link.Fills().size(), 1u);
    EXPECT_EQ(link.OpenOrders().size(), 2u);
    EXPECT_EQ(link.CloseStrategies().size(), 1u);
    EXPECT_EQ(link.TradeLog().size(), 2u);
    EXPECT_EQ(link.GetTotals(), (CEngineLink::Totals{10, 20, 30, 40, 50, 0, 0}));
    ASSERT_TRUE(link.FindJonga(u"005930"));
    EXPECT_EQ(link.FindJonga(u"005930")->buyHigh, 71000);
    EXPECT_FALSE(link.FindJonga(u"035720"));

    link.ClearList(ov::lists::kHoldingChanged);  // not a list: nothing
    EXPECT_EQ(link.TradeLog().size(), 2u);
    link.ClearList(ov::lists::kOrderLog);
    EXPECT_TRUE(link.TradeLog().empty());
}

TEST_F(EngineAnswers, HasBalanceWithTheFlagCountsOnlyLoansFromTwoDaysAhead)
{
    LoadBalances();
    EXPECT_TRUE(link.HasBalance(u"005930", 0));
    EXPECT_FALSE(link.HasBalance(u"005930", 1));  // cash (0) and 20261215 are before 20261216
    EXPECT_TRUE(link.HasBalance(u"035720", 1));
    EXPECT_FALSE(link.HasBalance(u"000660", 0));
}

TEST_F(EngineAnswers, RuleEventsSetHoldLinesAndLogStrategyOrders)
{
    LoadBalances();
    windows.Take();
    // Strategy 7 is linked to two holdings; with list 101 shown both are posted.
    link.ProcessPacket(P(u"<GBN>1002</GBN><RES>OV1</RES><DATA>1|005930|7|0|T|0|0|0|0|0|0|75000|68000|65000</DATA>"));
    EXPECT_EQ(windows.Take(), (std::vector<std::string>{"record 1002 005930_00000000", "record 1002 035720_20261220"}));
    const auto b = link.Balances().at(u"005930_00000000");
    EXPECT_EQ(b.targetPrice, 75000);
    EXPECT_EQ(b.holdPrice, 68000);
    EXPECT_EQ(b.stopPrice, 65000);
    EXPECT_EQ(host.Logs().back(), "3 [삼성전자]보유가 :  68,000 설정");

    // Another list shown: the prices change, nothing is posted.
    link.SetShownList(ov::lists::kExecuted);
    link.ProcessPacket(P(u"<GBN>1002</GBN><RES>OV1</RES><DATA>1|005930|7|0|T|0|0|0|0|0|0|76000|0|66000</DATA>"));
    EXPECT_TRUE(windows.Take().empty());
    EXPECT_EQ(link.Balances().at(u"035720_20261220").targetPrice, 76000);

    link.ProcessPacket(P(u"<GBN>1002</GBN><RES>OV1</RES><DATA>2|035720|0|0|S|0|0|0|0|0|0|0|0|0|0|0|1200</DATA>"));
    EXPECT_EQ(host.Logs().back(), "1 [카카오]종가주문 :  1,200 주");
    const auto n = host.Logs().size();
    link.ProcessPacket(P(u"<GBN>1002</GBN><RES>OV1</RES><DATA>2|035720|0|0|X|0|0|0|0|0|0|0|0|0|0|0|1200</DATA>"));
    link.ProcessPacket(P(u"<GBN>1002</GBN><RES>OV1</RES><DATA>2|999999|0|0|W|0|0|0|0|0|0|0|0|0|0|0|1200</DATA>"));
    EXPECT_EQ(host.Logs().size(), n);  // other sub-kinds, and codes outside the master, log nothing
}

// The buy panel's "5/10주" reads the link's automatic-trading record: each buy the engine books
// (its rule event, as the engine writes it) counts there at once, whatever list the balance pane
// shows; the list shown is read anew as well. Another strategy's event changes nothing.
TEST_F(EngineAnswers, AnAutomaticBuyTheEngineBooksCountsInItsStrategyAtOnce)
{
    link.SetShownList(ov::lists::kBalance);
    ov::Packet list(ov::kind::kQuery);
    list.AddTagInt64("IDX", 102);
    list.AddTag("DATA", u"005930|0|51|삼성전자|0|10|0|0|00|0|70000|x|0|0|10|69000|71000");
    link.ProcessPacket(list);
    ASSERT_EQ(link.AutoStrategies().at(u"005930").remainingQty, 10);
    windows.Take();
    engine.Clear();
    auto booked = [](int strategy, int toBuy, int qty) {
        ove::CMMEventData e;
        e.kind = '2';
        e.code = "005930";
        e.strategyNo = strategy;
        e.date = 20261214;
        e.subKind = "O";
        e.value3 = toBuy;
        e.qty = qty;
        return P(u"<GBN>1002</GBN><RES>OV1</RES><DATA>" + ovp::Utf8ToUtf16(e.ToText()) + u"</DATA>");
    };
    link.ProcessPacket(booked(51, 5, 5));
    EXPECT_EQ(link.AutoStrategies().at(u"005930").remainingQty, 5) << "the row would read 0/10주";
    EXPECT_EQ(windows.Take(), std::vector<std::string>{"changed 102 view"});
    ASSERT_FALSE(host.Logs().empty());
    EXPECT_EQ(host.Logs().back(), "1 [삼성전자]자동매수 :  5 주");
    EXPECT_TRUE(engine.Packets().empty()) << "the counter needs no list answer";

    link.ProcessPacket(booked(52, 1, 9));  // a strategy the list does not hold
    EXPECT_EQ(link.AutoStrategies().at(u"005930").remainingQty, 5);
    EXPECT_TRUE(windows.Take().empty());

    link.SetShownList(ov::lists::kAutoTrading);
    link.ProcessPacket(booked(51, 2, 3));
    EXPECT_EQ(link.AutoStrategies().at(u"005930").remainingQty, 2);
    EXPECT_EQ(windows.Take(), std::vector<std::string>{"changed 102 pane view"});
    EXPECT_EQ(engine.Summary(), std::vector<std::string>{"1003/102"});
}

TEST_F(EngineAnswers, EngineMessagesNoticesLogsAndTheMissedAnswers)
{
    link.ProcessPacket(P(u"<GBN>1004</GBN><FATAL>1</FATAL><R_CODE>00007</R_CODE><R_MSG>비밀번호 오류</R_MSG>"));
    EXPECT_EQ(windows.Take(),
              (std::vector<std::string>{"notify <PKT><GBN>0</GBN><IDX>1004</IDX><R_MSG>비밀번호 오류</R_MSG></PKT>"}));
    EXPECT_EQ(host.Logs().back(), "3 [00007]비밀번호 오류");

    link.ProcessPacket(P(u"<GBN>1004</GBN><FATAL>0</FATAL><R_CODE>00001</R_CODE><R_MSG>%s%n 안내</R_MSG>"));
    EXPECT_EQ(host.Logs().back(), "3022 [00001]％s％n 안내");  // text (the packet's '％'), never a format
    const auto n = host.Logs().size();
    link.ProcessPacket(P(u"<GBN>1004</GBN><FATAL>0</FATAL><R_CODE>00001</R_CODE><R_MSG></R_MSG>"));
    EXPECT_EQ(host.Logs().size(), n);

    // The engine could not hand answers over: the lists it names are asked for again.
    link.ProcessPacket(P(u"<GBN>1004</GBN><R_CODE>99990</R_CODE><R_MSG>화면이 응답하지 않아 3건의 알림을 전달하지 "
                         u"못했습니다.</R_MSG><FATAL>0</FATAL><MISSED>3</MISSED><MISSED_KINDS>1003:2,1002:1</"
                         u"MISSED_KINDS><MISSED_IDX>101,104</MISSED_IDX>"));
    EXPECT_EQ(host.Logs().back(), "3022 [99990]화면이 응답하지 않아 3건의 알림을 전달하지 못했습니다.");
    EXPECT_EQ(engine.Summary(), (std::vector<std::string>{"1003/101", "1003/104"}));

    // Other fatal errors go to the log and the relay server.
    link.ProcessPacket(P(u"<GBN>1004</GBN><FATAL>1</FATAL><R_CODE>00100</R_CODE><R_MSG>주문 불가</R_MSG>"));
    EXPECT_EQ(windows.Take(), (std::vector<std::string>{"send 3 [00100]주문 불가"}));
}

// Today at hh:mm in Korea.
std::int64_t KoreaEpoch(int hour, int minute)
{
    std::tm tm = ovp::KoreaTimeAt(std::time(nullptr));
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = 0;
    return ovp::KoreaEpoch(tm);
}

// The broker's night maintenance is Korea's 03:00-07:59, on a machine of any zone.
TEST_F(EngineAnswers, BrokerLossWaitsOutTheNightMaintenanceThenAsksForTheBalance)
{
    ovp::ManualClock clock;
    ovp::SetClockForTesting(&clock);
    struct Case {
        int hour, minute;
        std::vector<std::chrono::milliseconds> pauses;
    };
    const Case cases[] = {{4, 10, {5min}}, {3, 0, {5min}}, {7, 59, {5min}}, {8, 0, {}}, {2, 59, {}}, {13, 0, {}}};
    for (const char* zone : ovp::test::kMachineZones) {
        ovp::test::MachineZone machine(zone);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + std::to_string(c.hour) + ":" + std::to_string(c.minute));
            clock.setEpochSeconds(KoreaEpoch(c.hour, c.minute));
            host.pauses.clear();
            engine.Clear();
            link.ProcessPacket(P(u"<GBN>1004</GBN><FATAL>1</FATAL><R_CODE>99999</R_CODE><R_MSG>끊김</R_MSG>"));
            EXPECT_EQ(host.pauses, c.pauses);
            // No engine process of this link to end, and not logged in: the engine is forgotten
            // and the balance request dropped (logged in, that send would start the engine).
            EXPECT_TRUE(engine.Summary().empty());
            EXPECT_FALSE(link.EngineWindow());
            link.AttachForTesting(engine.hwnd());
            EXPECT_EQ(windows.Take(), (std::vector<std::string>{"send 3 [99999]끊김"}));
        }
    }
    ovp::SetClockForTesting(nullptr);
}

TEST_F(EngineAnswers, OrderAnswersWriteTheirLogTexts)
{
    struct Case {
        const char16_t* tags;
        std::vector<std::string> told;
        std::vector<std::string> toEngine;
    };
    const Case cases[] = {
        {u"<IDX>1</IDX><SHCODE>005930</SHCODE><QTY>10</QTY><HOCODE_NM>지정가</HOCODE_NM><PRC>70000</PRC><TARGET>5.00</"
         u"TARGET><CUT>-3.00</CUT><TARGETBJ>50</TARGETBJ>",
         {"send 3 [매수주문] 삼성전자 를 10 주 (지정가) 주문가격 70,000 , 목표 : 5.00 , 손절 -3.00, 1차매도 비중 50"},
         {}},
        {u"<IDX>1</IDX><AUTO>1</AUTO><R_MSG>자동 %s 매수</R_MSG>", {"send 3 자동 ％s 매수"}, {}},
        {u"<IDX>2</IDX><HNAME>엘지</HNAME><QTY>3</QTY><HOCODE_NM>시장가</HOCODE_NM><PRC>0</PRC>",
         {"send 3 [매도주문] 엘지 를 3 주 시장가 (0)로 주문"},
         {}},
        {u"<IDX>3</IDX><SHCODE>035720</SHCODE><ODRNO>77</ODRNO><PRC>51000</PRC>",
         {"send 3 [정정주문] 주문번호 77 , 카카오 를 51,000 정정"},
         {}},
        {u"<IDX>4</IDX><SHCODE>035720</SHCODE><ODRNO>78</ODRNO><QTY>1500</QTY>",
         {"send 3 [취소주문] 주문번호 78 , 카카오 를 1,500 주 주문취소"},
         {}},
        {u"<IDX>5</IDX><SHCODE>005930</SHCODE><PROC>3</PROC>",
         {"send 3 [전략삭제] 삼성전자 의 매도전략을 삭제 하였습니다."},
         {"1003/101/1"}},
        {u"<IDX>5</IDX><SHCODE>005930</SHCODE><TARGET>5.00</TARGET><CUT>-3.00</CUT><HOLDTP>4</HOLDTP><HOLDTP_NM>고정</"
         u"HOLDTP_NM><HOLDV>68500.00</HOLDV><TARGETBJ>50</TARGETBJ>",
         {"send 3 [매매전략] 삼성전자 목표가 5.00, 손절가 -3.00, 보유선 고정 68,500 1차매도 비중 50 로설정",
          "changed 101 view"},
         {"1003/101/1"}},
        {u"<IDX>5</IDX><SHCODE>005930</SHCODE><HOLDMM>1</HOLDMM><HOLDTP>8</HOLDTP><HOLDV>68500</HOLDV>",
         {"send 3 [매매전략] 삼성전자 고정 보유선 68,500 로 설정", "changed 101 view"},
         {"1003/101/1"}},
        {u"<IDX>5</IDX><SHCODE>005930</SHCODE><HOLDMM>1</HOLDMM><HOLDTP>2</HOLDTP><HOLDV>-2.5</HOLDV>",
         {"send 3 [매매전략] 삼성전자 보유선 최고가대비 -2.50%로 설정", "changed 101 view"},
         {"1003/101/1"}},
        {u"<IDX>6</IDX><SHCODE>005930</SHCODE><PROC>4</PROC>",
         {"send 3 [자동매매 삭제] 삼성전자 가 매수가 하단 이탈로 삭제되었습니다."},
         {"1003/102"}},
        {u"<IDX>6</IDX><SHCODE>005930</SHCODE><APRC>69000</APRC><BPRC>70000</BPRC><QTY>10</QTY>",
         {"send 3 [자동매매 설정] 삼성전자 를 69000 ~ 70000 에서 10 주 만큼 매수합니다."},
         {"1003/102"}},
        {u"<IDX>7</IDX><SHCODE>005930</SHCODE><ST>69000</ST><ED>70000</ED><QTY>2</QTY>",
         {"send 3 [종가매매 설정] 삼성전자 를 69000 ~ 70000 사이 종가로 2 주 만큼 매수합니다."},
         {"1003/105"}},
        {u"<IDX>7</IDX><SHCODE>005930</SHCODE><PROC>3</PROC>",
         {"send 3 [종가매매 삭제] 삼성전자 의 종가매매를 삭제하였습니다."},
         {"1003/105"}},
        {u"<IDX>8</IDX><QTY>123</QTY>", {"qty 123"}, {}},
        {u"<IDX>9</IDX>", {}, {}},
    };
    for (const auto& c : cases) {
        engine.Clear();
        link.ProcessPacket(P(u"<GBN>1006</GBN>" + std::u16string(c.tags)));
        EXPECT_EQ(windows.Take(), c.told) << ovp::Utf16ToUtf8(c.tags);
        EXPECT_EQ(engine.Summary(), c.toEngine) << ovp::Utf16ToUtf8(c.tags);
    }
}

// An order the engine answers with ERR was refused or could not be sent (1), or the broker never
// answered it (TIMEOUT): the user is told so, and never with the line of a placed order.
TEST_F(EngineAnswers, FailedOrderAnswersAreToldAsFailuresNotAsPlacedOrders)
{
    struct Case {
        const char16_t* tags;
        std::string told;
    };
    const Case cases[] = {
        {u"<IDX>1</IDX><SHCODE>005930</SHCODE><QTY>10</QTY><HOCODE_NM>지정가</HOCODE_NM><PRC>70000</PRC><ERR>TIMEOUT</"
         u"ERR>",
         "1 [매수주문] 삼성전자 주문에 증권사 응답이 없습니다. 주문내역을 확인하세요."},
        {u"<IDX>1</IDX><SHCODE>005930</SHCODE><QTY>10</QTY><PRC>70000</PRC><ORDNO>0</ORDNO><ERR>1</ERR><R_MSG>02714 "
         u"초과</R_MSG>",
         "1 [매수주문거부] 삼성전자 , 70,000원,10주"},
        {u"<IDX>1</IDX><AUTO>1</AUTO><SHCODE>035720</SHCODE><QTY>2</QTY><PRC>51000</PRC><ERR>TIMEOUT</ERR>",
         "1 [매수주문] 카카오 주문에 증권사 응답이 없습니다. 주문내역을 확인하세요."},
        // An order without a price is told by its kind, never as "0원".
        {u"<IDX>2</IDX><HNAME>엘지</HNAME><QTY>3</QTY><PRC>0</PRC><ERR>1</ERR>", "1 [매도주문거부] 엘지 , 3주"},
        {u"<IDX>2</IDX><HNAME>엘지</HNAME><QTY>3</QTY><HOCODE>03</HOCODE><PRC>0</PRC><ERR>1</ERR>",
         "1 [매도주문거부] 엘지 , 시장가,3주"},
        {u"<IDX>1</IDX><SHCODE>005930</SHCODE><QTY>4</QTY><HOCODE>06</HOCODE><HOCODE_NM>최유리지정가</"
         u"HOCODE_NM><PRC>0</PRC><ERR>1</ERR>",
         "1 [매수주문거부] 삼성전자 , 최유리지정가,4주"},
        {u"<IDX>4</IDX><SHCODE>035720</SHCODE><ODRNO>77</ODRNO><QTY>5</QTY><ERR>1</ERR>",
         "1 [취소주문거부] 카카오 , 5주"},
        {u"<IDX>2</IDX><HNAME>엘지</HNAME><QTY>3</QTY><PRC>0</PRC><ERR>TIMEOUT</ERR>",
         "1 [매도주문] 엘지 주문에 증권사 응답이 없습니다. 주문내역을 확인하세요."},
        {u"<IDX>3</IDX><SHCODE>035720</SHCODE><ODRNO>77</ODRNO><QTY>5</QTY><PRC>51000</PRC><ERR>1</ERR>",
         "1 [정정주문거부] 카카오 , 51,000원,5주"},
        {u"<IDX>4</IDX><SHCODE>035720</SHCODE><ODRNO>78</ODRNO><QTY>1500</QTY><ERR>TIMEOUT</ERR>",
         "1 [취소주문] 카카오 주문에 증권사 응답이 없습니다. 주문내역을 확인하세요."},
    };
    for (const auto& c : cases) {
        const std::size_t before = host.Logs().size();
        link.ProcessPacket(P(u"<GBN>1006</GBN>" + std::u16string(c.tags)));
        EXPECT_EQ(windows.Take(), std::vector<std::string>{}) << ovp::Utf16ToUtf8(c.tags);
        const auto logs = host.Logs();
        EXPECT_EQ(std::vector<std::string>(logs.begin() + std::ptrdiff_t(before), logs.end()),
                  std::vector<std::string>{c.told})
            << ovp::Utf16ToUtf8(c.tags);
    }
    // An orderable-quantity answer with ERR still goes to the order panel, which tells the user.
    link.ProcessPacket(P(u"<GBN>1006</GBN><IDX>8</IDX><QTY>0</QTY><ERR>1</ERR>"));
    EXPECT_EQ(windows.Take(), std::vector<std::string>{"qty 0"});
}

// The engine takes an order only after the send has given up waiting: it still acts on it, so the
// user is told the order is unconfirmed, never that it did not reach the engine.
TEST_F(EngineAnswers, AnOrderTheEngineTakesLateIsToldAsUnconfirmedNotAsUndelivered)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    test::CopyDataEngine slow([released](const ov::Packet&) { released.wait_for(20s); });
    CEngineLink late{CEngineLink::Settings{"/nonexistent", "127.0.0.1", 8484, 42, 31}, host};
    late.AttachForTesting(slow.hwnd());
    late.SetLogin(1);

    ov::Packet order(ov::kind::kOrderCommand);
    order.AddTagInt64("IDX", 1);
    order.AddTag("SHCODE", u"005930");
    // The caller does not wait for the busy engine: its sending thread does, up to the time-out.
    EXPECT_EQ(late.SendPacket(order), 0);
    EXPECT_TRUE(late.WaitSent(20s));
    release.set_value();
    EXPECT_EQ(host.Logs(), (std::vector<std::string>{
                               "1 증권사 접속 프로그램의 응답이 없어 주문 전달을 확인하지 못했습니다: 005930"}));
    // The engine took it after all.
    for (int i = 0; i < 500 && slow.Packets().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(slow.Packets().size(), 1u);
    EXPECT_EQ(slow.Packets()[0].GetTag("SHCODE"), u"005930");
}

ov::Packet Order(int idx, const char16_t* code)
{
    ov::Packet order(ov::kind::kOrderCommand);
    order.AddTagInt64("IDX", idx);
    order.AddTag("SHCODE", code);
    return order;
}

// The caller hands packets over and goes on while the engine is busy; one thread sends them, so an
// order, its modification and its cancel reach the engine in that order once it is free.
TEST_F(EngineAnswers, ABusyEngineGetsTheOrderItsModificationAndItsCancelInTheirOrderAndNoCallerWaits)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> taken{0};
    test::CopyDataEngine busy([&](const ov::Packet&) {
        if (taken++ == 0)
            released.wait_for(20s);
    });
    CEngineLink own{CEngineLink::Settings{"/nonexistent", "127.0.0.1", 8484, 42, 31}, host};
    own.AttachForTesting(busy.hwnd());
    own.SetLogin(1);
    busy.FollowSends([&](std::chrono::milliseconds limit) { return own.WaitSent(limit); });

    EXPECT_EQ(own.SendPacket(Order(1, u"005930")), 0);
    EXPECT_EQ(own.SendPacket(Order(3, u"005930")), 0);
    EXPECT_EQ(own.SendPacket(Order(4, u"005930")), 0);
    EXPECT_LE(taken, 1);  // all handed over while the engine holds the first
    release.set_value();
    std::vector<std::int64_t> idx;
    for (const auto& p : busy.Packets())
        idx.push_back(p.GetTagInt64("IDX", -1));
    EXPECT_EQ(idx, (std::vector<std::int64_t>{1, 3, 4}));
    EXPECT_TRUE(host.Logs().empty());
}

// A link that ends while the engine is busy waits for the packet being sent only; an order still
// waiting is reported as not sent, and nothing is sent after the end.
TEST_F(EngineAnswers, ALinkThatEndsReportsTheOrdersItDidNotSend)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> holding;
    std::atomic<int> taken{0};
    test::CopyDataEngine busy([&](const ov::Packet&) {
        if (taken++ == 0) {
            holding.set_value();
            released.wait_for(20s);
        }
    });
    auto own = std::make_unique<CEngineLink>(CEngineLink::Settings{"/nonexistent", "127.0.0.1", 8484, 42, 31}, host);
    own->AttachForTesting(busy.hwnd());
    own->SetLogin(1);
    EXPECT_EQ(own->SendPacket(Order(1, u"005930")), 0);
    holding.get_future().wait();
    EXPECT_EQ(own->SendPacket(Order(2, u"000660")), 0);
    EXPECT_EQ(own->SendPacket(ov::Packet(ov::kind::kQuery)), 0);

    std::thread ending([&] { own.reset(); });
    std::this_thread::sleep_for(50ms);
    release.set_value();
    ending.join();
    const auto packets = busy.Packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].GetTag("SHCODE"), u"005930");
    EXPECT_EQ(host.Logs(), std::vector<std::string>{"order not sent"});
}

// The program closing: the engine is asked to close after the packets given before, and nothing
// given after goes out (an order is reported as not sent).
TEST_F(EngineAnswers, ClosingTheEngineComesAfterThePacketsBeforeItAndEndsTheSending)
{
    EXPECT_EQ(link.SendPacket(Order(1, u"005930")), 0);
    std::future<void> closed = link.CloseEngine(2s);
    link.SendPacket(Order(2, u"000660"));  // given after: never sent
    ASSERT_EQ(closed.wait_for(10s), std::future_status::ready);
    const auto packets = engine.Packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].GetTag("SHCODE"), u"005930");
    EXPECT_EQ(engine.ClosedAfter(), std::optional<std::size_t>(1));
    EXPECT_EQ(host.Logs(), std::vector<std::string>{"order not sent"});
    EXPECT_EQ(link.SendPacket(ov::Packet(ov::kind::kQuery)), -1);
}

TEST_F(EngineAnswers, QuoteSnapshotsRecalculateWhateverListIsShown)
{
    LoadBalances();
    link.RecalcTotals();
    windows.Take();
    link.SetShownList(ov::lists::kOpenOrders);
    link.ProcessPacket(P(u"<GBN>3025</GBN><DATA>093000|2|1000|1.4|71000||||||||||||||||||||005930</DATA>"));
    EXPECT_EQ(windows.Take(), (std::vector<std::string>{"3025"}));
    EXPECT_EQ(link.Balances().at(u"005930_00000000").quote.price, 70000);  // list 104: no record re-parsed

    link.SetShownList(ov::lists::kBalance);
    link.ProcessPacket(P(u"<GBN>3025</GBN><DATA>093000|2|1000|1.4|71000||||||||||||||||||||005930\n"
                         u"093000|2|1000|1.4|52000||||||||||||||||||||035720</DATA>"));
    EXPECT_EQ(link.Balances().at(u"035720_20261220").quote.price, 52000);
    EXPECT_EQ(link.GetTotals().totalEvaluation, 15 * 71000 + 6 * 52000);
}

TEST_F(EngineAnswers, KeepAliveSetsServerTimeAndMarketStatus)
{
    link.ProcessPacket(P(u"<GBN>900000</GBN><DT>20261214093012</DT><JIF>|1|2</JIF>"));
    EXPECT_EQ(hub.serverTime, u"20261214093012");
    EXPECT_EQ(hub.market, (std::map<int, int>{{1, 2}}));
    link.ProcessPacket(P(u"<GBN>900000</GBN><DT>20261214073012</DT><JIF>2|3</JIF>"));
    EXPECT_EQ(hub.market, (std::map<int, int>{{1, 2}, {2, 3}}));
}

TEST_F(EngineAnswers, PracticeCodesGoToTheEngine)
{
    CMultiMM a, b;
    a.code = u"005930";
    b.code = u"035720";
    link.SetQlmRecords({a, b});
    link.SendQlmCodes();
    const auto sent = engine.Packets();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].GetText(), u"<PKT><GBN>1007</GBN><IDX>4</IDX><P_SHCODES>005930|035720|</P_SHCODES></PKT>");
}

TEST_F(EngineAnswers, DispatchThreadKeepsAtMostAThousandHandledPackets)
{
    link.StartThread();
    for (int i = 0; i < 1100; ++i)
        link.Push(std::make_unique<ov::Packet>(ov::kind::kLogLine));
    for (int i = 0; i < 500 && link.ProcessedCount() < CEngineLink::kMaxProcessed; ++i)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(link.ProcessedCount(), CEngineLink::kMaxProcessed);
    link.StopThread();
}

// The windows told synchronously on the GUI thread, as the system does with UM_LIST_CHANGED: the
// handler reads the new list and sends to the engine itself.
class GuiWindows : public Windows {
public:
    GuiWindows(CEngineLink& link) : win_(link, *this) { win_.Create("balance", "GuiWindows"); }
    ~GuiWindows() override { win_.Destroy(); }
    void ListChanged(ov::ListKind list, bool, bool) override
    {
        ovp::SendMessage(win_.handle(), ov::link::UM_LIST_CHANGED, ov::ToInt(list));
    }
    int handled = 0;

private:
    class Win : public ovp::Window {
    public:
        Win(CEngineLink& link, GuiWindows& owner) : link_(link), owner_(owner) {}
        ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
        {
            if (msg == ov::link::UM_LIST_CHANGED) {
                owner_.handled += link_.Balances().empty() ? 0 : 1;
                ov::Packet p(ov::kind::kQuery);
                p.AddTagInt64("IDX", 112);
                link_.SendPacket(p);
                return 0;
            }
            return Window::WindowProc(msg, w, l);
        }
        CEngineLink& link_;
        GuiWindows& owner_;
    };
    Win win_;
};

TEST_F(EngineAnswers, AFloodOfAnswersWhileTheGuiThreadSendsDoesNotDeadlock)
{
    ovp::test::OffscreenApp();
    GuiWindows gui(link);
    link.Wire(&gui, &hub);
    link.SetShownList(ov::lists::kBalance);
    link.StartThread();
    constexpr int kAnswers = 300;
    std::thread producer([&] {
        for (int i = 0; i < kAnswers; ++i) {
            auto p = std::make_unique<ov::Packet>(ov::kind::kQuery);
            p->AddTagInt64("IDX", 101);
            p->AddTag("DATA", Balance(u"005930", 0, 1000 + i, 10, 0, 70000));
            link.Push(std::move(p));
            auto q =
                std::make_unique<ov::Packet>(u"<PKT><GBN>2002</GBN><RES>CPRC</RES><STKCD>005930</STKCD><DATA>1|2|3|4|" +
                                             ovp::Utf8ToUtf16(std::to_string(70000 + i)) + u"</DATA></PKT>");
            link.Push(std::move(q));
        }
    });
    int sent = 0;
    const bool done = ovp::test::ServeUntil(
        [&] {
            ov::Packet p(ov::kind::kHello);
            p.AddTagInt64("OVSEQ", 42);
            sent += link.SendPacket(p) == 0 ? 1 : 0;
            (void)link.GetTotals();
            return gui.handled >= kAnswers && link.ProcessedCount() == 2 * kAnswers;
        },
        60s);
    producer.join();
    link.StopThread();
    EXPECT_TRUE(done) << gui.handled;
    EXPECT_GT(sent, 0);
    EXPECT_TRUE(link.WaitSent(30s));
    EXPECT_FALSE(engine.Packets().empty());
    EXPECT_EQ(link.Balances().begin()->second.quote.price, 70000 + kAnswers - 1);
}

// A new fill while the fills tab (체결현황) is shown reads the engine's list of fills again; under
// another tab nothing more is asked. The tab missed a fill until another one was chosen.
TEST_F(EngineAnswers, ANewFillReadsTheShownFillsListAgain)
{
    const struct {
        ov::ListKind shown;
        std::vector<std::string> toEngine;
    } cases[] = {
        {ov::lists::kExecuted, {"1003/103"}},
        {ov::lists::kBalance, {}},
        {ov::lists::kOpenOrders, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ov::ToInt(c.shown));
        link.SetShownList(c.shown);
        engine.Clear();
        link.ProcessPacket(P(u"<GBN>1002</GBN><RES>SC1</RES><CHE>005930|1|1|10|70000|4|70100|6</CHE>"));
        windows.Take();
        EXPECT_EQ(engine.Summary(), c.toEngine);
    }
}

}  // namespace
}  // namespace ovui
