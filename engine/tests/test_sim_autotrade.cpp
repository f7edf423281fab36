// Automatic trading end to end: the engine's frame with the broker library in this process, logged
// in at ovsim's broker, whose order desk takes the orders, sends their acceptances and fills, and
// moves prices by trade records. The periodic ticks are forced by the test (one call = one tick),
// so what a tick does and what the next one does not are checked without waiting on a clock.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "engine/PriceHelpers.h"
#include "engine/tests/InProcessEngineTest.h"
#include "platform/text/Codepage.h"
#include "sim/broker/SimOrderDesk.h"
#include "sim/broker/SimScriptPlayer.h"

namespace ove {
namespace {

using namespace std::chrono_literals;

class AutoTrade : public test::InProcessEngineTest {
protected:
    static void SetUpTestSuite() { StartApp("sim_autotrade"); }

    void PrepareBroker() override
    {
        // The orderable-quantity query of automatic buying: 1,000 shares may be bought.
        std::ofstream(dir / "broker/trinfo.dat", std::ios::app) << "CSPBQ00200,B,현물계좌주문가능수량,6,0,0,10,0,1,0\n";
        std::string data(639, '0');
        data.replace(623, 16, "0000000000001000");
        std::ofstream(dir / "broker/replies/CSPBQ00200.txt")
            << "kind=B\nmessage=00136 조회가 완료되었습니다.\ndata=" << data << "\n";
    }
    void AttachToBroker() override
    {
        desk = std::make_unique<SimOrderDesk>(*script, *sim, 1001);
        // A test may have the broker refuse new orders or hold its answers back (a slow broker);
        // the rest goes to the desk.
        auto deskOrder = script->onNewOrder;
        script->onNewOrder = [this, deskOrder](const SimTrRequest& req, std::string& message, std::string& data) {
            if (refuseOrders > 0) {
                --refuseOrders;
                ++refused;
                message = SimBrokerScript::Utf8ToCp949("02714 주문가능수량이 부족합니다.");
                return true;
            }
            {
                std::unique_lock lock(gate);
                ++ordersArrived;
                opened.wait(lock, [&] { return !holdOrders; });
            }
            return deskOrder(req, message, data);
        };
    }
    // The broker answers the new orders it holds back.
    void OpenGate()
    {
        {
            std::lock_guard lock(gate);
            holdOrders = false;
        }
        opened.notify_all();
    }
    void TearDown() override
    {
        OpenGate();
        InProcessEngineTest::TearDown();
    }
    void DetachFromBroker() override
    {
        player.reset();
        desk.reset();
    }

    CStrategyManager& Manager() { return frame->Core().Manager(); }

    // The account is confirmed and the market open: a holding of 35 shares of 005930 bought at
    // 10,000 under the member's rule 7 (CUT -3: stop line 9,700), the order and trade feeds
    // registered at the broker.
    // With `fromBroker` the holding comes from the broker's holdings query, as the desk keeps it.
    void OpenMarket(bool fromBroker = false)
    {
        {
            // The relay's signal list, which the engine decodes with the decoder library; this
            // process has the decoder's stand-in only as a library for OVE1, so the list goes in
            // as decoded text.
            std::lock_guard lock(frame->EngineMutex());
            Manager().SetDecoder([](const std::string& s) { return s; });
            Manager().StoreSignals(SimBrokerScript::ReadFile(std::filesystem::path(std::getenv("OV_SOURCE_DIR")) /
                                                             "sim/data/relay/1234/signals.txt"));
        }
        if (fromBroker) {
            desk->Hold("005930", 35, 10000);
            frame->DispatchPacket(
                std::make_unique<ov::EnginePacket>("<PKT><GBN>1003</GBN><IDX>101</IDX><CALL>1</CALL></PKT>"), {});
            ASSERT_TRUE(test::PumpUntil(
                [&] {
                    std::lock_guard lock(frame->EngineMutex());
                    const CJanData* h = Manager().Holding("005930", 0);
                    return h && h->rule && h->sellableQty == 35 && h->stopPrice == 9700;
                },
                10s))
                << Requests("t0424").size() << " "
                << (endpoint.Packets(1003).empty() ? std::string("-") : endpoint.Packets(1003).back().GetText());
        }
        {
            std::lock_guard lock(frame->EngineMutex());
            frame->Core().Dispatcher().accountConfirmed = true;
            Manager().marketStatus = 21;
        }
        if (!fromBroker) {
            std::lock_guard lock(frame->EngineMutex());
            auto h = std::make_unique<CJanData>();
            h->code = "005930";
            h->avgPrice = 10000;
            h->qty = h->sellableQty = 35;
            auto& slot = Manager().CurrentHoldings()[CStrategyManager::HoldingKey("005930", 0)];
            slot = std::move(h);
            ASSERT_TRUE(Manager().LinkSellRule(*slot));
            ASSERT_EQ(slot->stopPrice, 9700);
        }
        {
            std::lock_guard lock(frame->EngineMutex());
            frame->Core().Dispatcher().AdviseStockRealData("005930");
        }
        frame->Session().RegisterFeeds();
        ASSERT_TRUE(test::PumpUntil(
            [&] {
                const auto r = script->Registered();
                return r.count({"SC1", ""}) && r.count({"SC0", ""}) && r.count({"S3_", "005930"}) &&
                       r.count({"S3_", "035720"});
            },
            5s))
            << Dump();
    }
    std::string Dump()
    {
        std::string out;
        for (const auto& [c, k] : script->Registered())
            out += c + "/" + k + " ";
        for (const auto& m : sim->Messages())
            out += std::to_string(m.channel) + m.type + (m.type == 'A' ? "[" + m.payload + "]" : "") + " ";
        return out;
    }
    // Sends a trade record and waits until the engine's quote shows it.
    void Quote(const std::string& code, int price, int ask = 0, int bid = 0)
    {
        ASSERT_TRUE(desk->SendQuote({.code = code, .price = price, .open = 10000, .ask = ask, .bid = bid}));
        ASSERT_TRUE(test::PumpUntil(
            [&] {
                std::lock_guard lock(frame->EngineMutex());
                const auto* q = Manager().Quote(code);
                return q && q->price == price;
            },
            5s));
    }
    // Lets what the engine posted, sent and received settle.
    void Settle(std::chrono::milliseconds t = 300ms)
    {
        test::PumpUntil([] { return false; }, t);
    }
    bool Booked(int orderNo)
    {
        std::lock_guard lock(frame->EngineMutex());
        return Manager().TradeLog().count(orderNo) == 1;
    }
    std::vector<std::string> Relay(int kind, const char* tag)
    {
        std::vector<std::string> out;
        for (const auto& p : relay->Packets())
            if (RelayServer::Kind(p.text) == kind)
                out.push_back(RelayServer::Tag(p.text, tag).value_or(""));
        return out;
    }
    std::vector<std::string> UiFills()
    {
        std::vector<std::string> out;
        for (const auto& p : endpoint.Packets(1002))
            if (p.GetTag("RES") == "SC1")
                out.push_back(std::to_string(CCheDataOrderNo(p.GetTag("CHE"))));
        return out;
    }
    static int CCheDataOrderNo(const std::string& line)
    {
        // The fill line's second field is the order number.
        const auto a = line.find('|');
        return a == std::string::npos ? 0 : std::atoi(line.c_str() + a + 1);
    }
    // The stop-loss: one tick with the price under the stop sells the 35 shares as order 1001.
    void SellAtTheStop()
    {
        Quote("005930", 9690);
        frame->Core().OnHoldingsTick();
        ASSERT_TRUE(test::PumpUntil([&] { return Booked(1001); }, 10s));
    }

    // The relay server drops the engine's session; the keep-alive tick connects again and the
    // logon reply loads the member's rules.
    void Reconnect()
    {
        {
            std::lock_guard lock(frame->EngineMutex());
            Manager().FindSellRule("005930", 0)->stopSold = -7;  // gone with the reload
        }
        relay->CloseSessions();
        ASSERT_TRUE(test::PumpUntil([&] { return !frame->Relay().IsConnected(); }, 5s));
        ovp::SendMessage(frame->handle(), ovp::WM_TIMER, CMainFrame::kTimerKeepAlive, 0);
        ASSERT_TRUE(test::PumpUntil(
            [&] {
                std::lock_guard lock(frame->EngineMutex());
                const MMSTG* r = Manager().FindSellRule("005930", 0);
                return r && r->stopSold != -7;
            },
            5s));
        // Its quote queries go first, so that the day's quotes are the last word.
        DrainQueries();
    }
    // Sends every query the engine has waiting and waits for their answers.
    void DrainQueries()
    {
        ASSERT_TRUE(test::PumpUntil(
            [&] {
                frame->Core().OnDrainOne();
                std::lock_guard lock(frame->EngineMutex());
                return frame->Pending().Size() == 0 && frame->Core().Dispatcher().InFlight() == 0;
            },
            10s));
    }
    // The member adds a close-price buy `seq` of `qty` shares of 035720 for today.
    void AddCloseBuyToday(int seq, int qty)
    {
        int today = 0;
        {
            std::lock_guard lock(frame->EngineMutex());
            today = Manager().Today();
        }
        ASSERT_EQ(relay->Push(1234, "<PKT><GBN>5004</GBN><PROC>1</PROC><SEQ>" + std::to_string(seq) +
                                        "</SEQ><SHCODE>035720</SHCODE><ST>" + std::to_string(today) + "</ST><ED>" +
                                        std::to_string(today) + "</ED><QTY>" + std::to_string(qty) + "</QTY></PKT>"),
                  1);
        ASSERT_TRUE(test::PumpUntil(
            [&] {
                std::lock_guard lock(frame->EngineMutex());
                return Manager().FindCloseBuy(seq) != nullptr;
            },
            5s));
    }

    std::unique_ptr<SimOrderDesk> desk;
    std::unique_ptr<SimScriptPlayer> player;  // plays through the desk: ends before it
    std::atomic<int> refuseOrders{0};
    std::atomic<int> refused{0};
    std::mutex gate;
    std::condition_variable opened;
    bool holdOrders = false;
    int ordersArrived = 0;
    int OrdersArrived()
    {
        std::lock_guard lock(gate);
        return ordersArrived;
    }
};

TEST_F(AutoTrade, AQuoteUnderTheStopSellsTheHoldingOnTheNextTickAndOnlyOnce)
{
    OpenMarket();
    Quote("005930", 9750, 9760, 9740);
    frame->Core().OnHoldingsTick();
    Settle();
    EXPECT_TRUE(desk->Orders().empty());  // above the stop: nothing

    SellAtTheStop();
    const auto orders = desk->Orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].code, "005930");
    EXPECT_EQ(orders[0].side, '1');
    EXPECT_EQ(orders[0].qty, 35);
    EXPECT_EQ(orders[0].hocode, "03");
    EXPECT_EQ(orders[0].price, 0);
    {
        std::lock_guard lock(frame->EngineMutex());
        const CMMData& e = *Manager().TradeLog().at(1001);
        EXPECT_EQ(e.code, "005930");
        EXPECT_EQ(e.side, 1);
        EXPECT_EQ(e.orderQty, 35);
        EXPECT_EQ(e.logStrategyNo, 7);
        EXPECT_EQ(e.buyPrice, 10000);
        const MMSTG* rule = Manager().FindSellRule("005930", 0);
        ASSERT_TRUE(rule);
        EXPECT_EQ(rule->stopSold, 35);  // booked as a stop-loss sell
        EXPECT_EQ(Manager().Holding("005930", 0)->sellableQty, 0);
    }
    // The relay server hears of the stop-loss sell with its step and quantity.
    ASSERT_TRUE(test::PumpUntil(
        [&] {
            for (const auto& p : relay->Packets())
                if (RelayServer::Kind(p.text) == 1006 && RelayServer::Tag(p.text, "STEP") == "CUT" &&
                    RelayServer::Tag(p.text, "CQTY") == "35" && RelayServer::Tag(p.text, "ORDNO") == "1001")
                    return true;
            return false;
        },
        5s));
    // The user interface hears of it too, on its own connection: not necessarily before the relay.
    ASSERT_TRUE(test::PumpUntil([&] { return !endpoint.Packets(1006).empty(); }, 5s));
    const auto ui = endpoint.Packets(1006);
    EXPECT_EQ(ui.back().GetTag("STEP"), "CUT");
    EXPECT_EQ(ui.back().GetTag("ORDNO"), "1001");

    // The next ticks send nothing: the shares are already sold.
    Quote("005930", 9600);
    frame->Core().OnHoldingsTick();
    frame->Core().OnHoldingsTick();
    Settle();
    EXPECT_EQ(desk->Orders().size(), 1u);
}

// With the bid at the stop line and the price above it, the rule sells a split (UNITQTY 10) and the
// next split only SSEC (30) ticks later.
TEST_F(AutoTrade, AtTheStopLineSplitsGoOutEverySsecTicks)
{
    OpenMarket();
    {
        std::lock_guard lock(frame->EngineMutex());
        Manager().FindSellRule("005930", 0)->unitQty = 10;
    }
    Quote("005930", 9750, 9760, 9700);
    frame->Core().OnHoldingsTick();
    ASSERT_TRUE(test::PumpUntil([&] { return Booked(1001); }, 10s));
    for (int i = 0; i < 29; ++i)
        frame->Core().OnHoldingsTick();
    Settle();
    ASSERT_EQ(desk->Orders().size(), 1u);
    frame->Core().OnHoldingsTick();
    ASSERT_TRUE(test::PumpUntil([&] { return Booked(1002); }, 10s));
    const auto orders = desk->Orders();
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0].qty, 10);
    EXPECT_EQ(orders[1].qty, 10);
    // Under the stop the rest goes at once.
    Quote("005930", 9690);
    frame->Core().OnHoldingsTick();
    ASSERT_TRUE(test::PumpUntil([&] { return Booked(1003); }, 10s));
    EXPECT_EQ(desk->Orders().back().qty, 15);
}

// The periodic ticks run by themselves once the account is confirmed: the 1-second holdings tick
// sells without being forced.
TEST_F(AutoTrade, TheRunningTicksSellAfterTheAccountIsConfirmed)
{
    OpenMarket();
    Quote("005930", 9690);
    {
        std::lock_guard lock(frame->EngineMutex());
        frame->Pending().Clear();  // no quote query overwrites the scripted price
        frame->Core().OnAccountConfirmed(false);
    }
    ASSERT_TRUE(test::PumpUntil([&] { return Booked(1001); }, 10s));
    EXPECT_EQ(desk->Orders().size(), 1u);
    EXPECT_EQ(desk->Orders()[0].qty, 35);
}

// The quote query the engine asks when it starts watching a stock is answered after the stock's
// first trade: the answer (the broker's quote as of that trade) leaves the automatic buy a quote it
// buys from, and the buy goes out on the next tick.
TEST_F(AutoTrade, AQuoteAnsweredAfterTheTradeStillBuys)
{
    OpenMarket();
    Quote("035720", 51000, 51100, 51000);
    DrainQueries();
    ASSERT_FALSE(Requests("t1101").empty());
    frame->Core().OnAutoBuyTick();
    ASSERT_TRUE(test::PumpUntil([&] { return desk->Orders().size() == 1; }, 10s)) << Requests("CSPBQ00200").size();
    EXPECT_EQ(desk->Orders()[0].code, "035720");
    EXPECT_EQ(desk->Orders()[0].side, '2');
}

TEST_F(AutoTrade, AFillIsReportedToTheUserInterfaceAndTheRelayAndTheQueriesAreQueued)
{
    OpenMarket();
    SellAtTheStop();
    {
        std::lock_guard lock(frame->EngineMutex());
        frame->Pending().Clear();
    }
    ASSERT_TRUE(desk->FillOrder(1001));
    ASSERT_TRUE(test::PumpUntil([&] { return UiFills().size() == 1; }, 5s));
    ASSERT_TRUE(test::PumpUntil([&] { return Relay(5005, "ODRNO").size() == 1; }, 5s));
    const auto fill = endpoint.Packets(1002);
    // The acceptance reached the user interface, before the fill, as the broker sends them.
    std::size_t acceptedAt = fill.size(), filledAt = fill.size();
    for (std::size_t i = fill.size(); i-- > 0;) {
        if (fill[i].GetTag("RES") == "SC0" && fill[i].GetTag("ORDNO") == "1001")
            acceptedAt = i;
        if (fill[i].GetTag("RES") == "SC1")
            filledAt = i;
    }
    EXPECT_LT(acceptedAt, filledAt);
    std::string che;
    for (const auto& p : fill)
        if (p.GetTag("RES") == "SC1")
            che = p.GetTag("CHE");
    // Code, order number, side, quantities and prices, the medium, the order type and credit names.
    EXPECT_EQ(che.substr(0, 12), "005930|1001|");
    EXPECT_NE(che.find("|35|0|35|9690|0|0|"), std::string::npos) << che;
    EXPECT_NE(che.find(AnsiText("시장가")), std::string::npos);
    EXPECT_NE(che.find(AnsiText("현금")), std::string::npos);
    {
        std::lock_guard lock(frame->EngineMutex());
        const CMMData& e = *Manager().TradeLog().at(1001);
        EXPECT_EQ(e.execQty, 35);
        EXPECT_EQ(e.execPrice, 9690);
        // The relay server keeps what it receives as UTF-8.
        EXPECT_EQ(RelayServer::Tag(relay->Packets().back().text, "DATA").value_or(""), ovp::Cp949ToUtf8(e.ToText()));
        std::vector<std::string> queued;
        while (auto q = frame->Pending().TakeFront())
            queued.push_back(q->GetTag("IDX") + "/" + q->GetTag("CALL"));
        EXPECT_EQ(queued, (std::vector<std::string>{"104/1", "101/1"}));
    }
    EXPECT_EQ(Relay(5005, "MM_SEQ"), (std::vector<std::string>{"7"}));

    // A fill of an order placed elsewhere: reported with zeros and the fixed text.
    SimOrderDesk::Order other{.orderNo = 4242, .code = "005930", .side = '2', .qty = 3, .price = 9700, .hocode = "00"};
    sim->SendFrame(1, 0x03, 0, 'D',
                   SimBrokerScript::Records({{"SC1", "", SimOrderDesk::FillRecord(other, 3, 9700, "100000000")}}));
    ASSERT_TRUE(test::PumpUntil([&] { return Relay(5005, "ODRNO").size() == 2; }, 5s));
    const std::string last = relay->Packets().back().text;
    EXPECT_EQ(RelayServer::Tag(last, "ODRNO"), "4242");
    EXPECT_EQ(RelayServer::Tag(last, "MM_TP"), "0");
    EXPECT_EQ(RelayServer::Tag(last, "MM_SEQ"), "0");
    EXPECT_EQ(RelayServer::Tag(last, "DATA"), "오르반트레이더1.5 가 아닌 다른메체의 주문이 체결되었습니다.");
}

// A day on ovsim: the holding comes from the broker's holdings query, the market opens, the
// automatic buy of 035720 asks for the orderable quantity and buys its first unit, a falling 005930
// is sold at the stop, the desk fills both, the closing period buys a close-price strategy. Nothing
// is lost: every order is in the trade log and every fill reaches the user interface and the relay
// server exactly once.
TEST_F(AutoTrade, AScriptedDayLosesNothing)
{
    OpenMarket(true);
    std::ofstream(dir / "day.txt") << "# the day's quotes\n"
                                      "0 quote 035720 51000 ask=51100 bid=51000\n"
                                      "0 quote 005930 10100\n"
                                      "50 quote 005930 9950\n"
                                      "100 quote 005930 9690 bid=9680\n";
    player = std::make_unique<SimScriptPlayer>(*desk, *script);
    ASSERT_TRUE(player->Play(dir / "day.txt"));
    ASSERT_TRUE(test::PumpUntil(
        [&] {
            std::lock_guard lock(frame->EngineMutex());
            const auto* a = Manager().Quote("035720");
            const auto* b = Manager().Quote("005930");
            return player->Played() && a && a->price == 51000 && b && b->price == 9690;
        },
        5s));

    // Both checks on the same second: the automatic buy asks, the stop sells.
    frame->Core().OnAutoBuyTick();
    frame->Core().OnHoldingsTick();
    ASSERT_TRUE(test::PumpUntil([&] { return desk->Orders().size() == 2; }, 10s));
    ASSERT_TRUE(test::PumpUntil([&] { return Booked(1001) && Booked(1002); }, 10s));
    EXPECT_EQ(Requests("CSPBQ00200").size(), 1u);
    std::map<std::string, SimOrderDesk::Order> byCode;
    for (const auto& o : desk->Orders())
        byCode[o.code] = o;
    EXPECT_EQ(byCode["035720"].side, '2');
    EXPECT_EQ(byCode["035720"].qty, 5);  // UNITQTY
    EXPECT_EQ(byCode["005930"].side, '1');
    EXPECT_EQ(byCode["005930"].qty, 35);
    {
        std::lock_guard lock(frame->EngineMutex());
        EXPECT_EQ(Manager().FindAutoBuy(31)->boughtQty, 5);
    }
    // Further ticks in the same state order nothing new (the buy waits its 10-second interval).
    for (int i = 0; i < 3; ++i) {
        frame->Core().OnAutoBuyTick();
        frame->Core().OnHoldingsTick();
    }
    Settle();
    EXPECT_EQ(desk->Orders().size(), 2u);

    EXPECT_EQ(desk->FillAll(), 2);
    ASSERT_TRUE(test::PumpUntil([&] { return UiFills().size() == 2 && Relay(5005, "ODRNO").size() == 2; }, 5s));

    // The close: the member adds a close-price buy of 035720 for today; the first 5-second tick
    // of status 42 asks for the open orders, the second runs the close-price check, which asks
    // for the orderable quantity and buys 3 shares at the price plus 1 % on the tick (51,000 ->
    // 51,510 -> 51,500); a status outside the closing period ends the pass.
    AddCloseBuyToday(41, 3);
    {
        std::lock_guard lock(frame->EngineMutex());
        Manager().marketStatus = 42;
        frame->Pending().Clear();
    }
    frame->Core().OnClosingTick();
    {
        std::lock_guard lock(frame->EngineMutex());
        EXPECT_EQ(Manager().closePass, 1);
        auto q = frame->Pending().TakeFront();
        ASSERT_TRUE(q);
        EXPECT_EQ(q->GetTag("IDX"), "104");
        EXPECT_EQ(q->GetTag("CALL"), "1");
    }
    frame->Core().OnClosingTick();
    frame->Core().OnHoldingsTick();  // selling stops with the session
    ASSERT_TRUE(test::PumpUntil([&] { return Booked(1003); }, 10s));
    const SimOrderDesk::Order closeBuy = desk->Orders().back();
    EXPECT_EQ(closeBuy.code, "035720");
    EXPECT_EQ(closeBuy.side, '2');
    EXPECT_EQ(closeBuy.qty, 3);
    EXPECT_EQ(closeBuy.price, 51500);
    EXPECT_EQ(closeBuy.hocode, "00");
    frame->Core().OnClosingTick();  // the order is placed: no second close-price buy
    Settle();
    EXPECT_EQ(desk->Orders().size(), 3u);
    EXPECT_EQ(desk->FillAll(), 1);
    {
        std::lock_guard lock(frame->EngineMutex());
        Manager().marketStatus = 41;
    }
    frame->Core().OnClosingTick();
    {
        std::lock_guard lock(frame->EngineMutex());
        EXPECT_EQ(Manager().closePass, 0);
    }

    // Nothing lost, nothing twice.
    Settle();
    std::vector<std::string> want;
    for (const auto& o : desk->Orders()) {
        EXPECT_TRUE(Booked(o.orderNo)) << o.orderNo;
        want.push_back(std::to_string(o.orderNo));
    }
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(UiFills()), sorted(want));
    EXPECT_EQ(sorted(Relay(5005, "ODRNO")), sorted(want));
    EXPECT_EQ(desk->Fills().size(), 3u);
}

// A relay reconnect reloads the member's rules: the holdings are relinked and their quotes watched
// again at once, so the stop-loss sells after two reconnects as before them.
TEST_F(AutoTrade, TheStopLossStillSellsAfterRelayReconnects)
{
    OpenMarket(true);
    for (int round = 1; round <= 2; ++round) {
        Reconnect();
        std::lock_guard lock(frame->EngineMutex());
        const CJanData* h = Manager().Holding("005930", 0);
        ASSERT_TRUE(h);
        EXPECT_TRUE(h->rule) << round;
        EXPECT_EQ(h->stopPrice, 9700);
        EXPECT_TRUE(Manager().Quote("005930")) << round;
    }
    SellAtTheStop();
    ASSERT_EQ(desk->Orders().size(), 1u);
    EXPECT_EQ(desk->Orders()[0].qty, 35);
    frame->Core().OnHoldingsTick();
    Settle();
    EXPECT_EQ(desk->Orders().size(), 1u);
}

// A close-price buy whose acceptance is slower than the next 5-second tick is not bought again.
TEST_F(AutoTrade, ASlowCloseBuyReplyDoesNotBuyTwice)
{
    OpenMarket();
    AddCloseBuyToday(41, 100);
    Quote("035720", 51000);
    {
        std::lock_guard lock(frame->EngineMutex());
        Manager().marketStatus = 42;
        frame->Pending().Clear();
    }
    {
        std::lock_guard lock(gate);
        holdOrders = true;
    }
    frame->Core().OnClosingTick();  // the pass starts
    frame->Core().OnClosingTick();  // asks, and buys from the answer
    ASSERT_TRUE(test::PumpUntil([&] { return OrdersArrived() == 1; }, 10s));
    for (int i = 0; i < 3; ++i) {
        frame->Core().OnClosingTick();  // the buy is still on its way
        Settle();
    }
    OpenGate();
    ASSERT_TRUE(test::PumpUntil([&] { return Booked(1001); }, 10s));
    frame->Core().OnClosingTick();
    Settle();
    EXPECT_EQ(OrdersArrived(), 1);
    ASSERT_EQ(desk->Orders().size(), 1u);
    EXPECT_EQ(desk->Orders()[0].qty, 100);
    EXPECT_EQ(Requests("CSPBQ00200").size(), 1u);
}

// A stop-loss sell the broker refuses: the engine asks for the holdings first, the rule re-arms
// from the broker's quantity and the next tick sells; nothing is resent blindly.
TEST_F(AutoTrade, ARefusedStopLossSellReArmsFromTheBrokersHoldings)
{
    OpenMarket(true);
    {
        std::lock_guard lock(frame->EngineMutex());
        frame->Pending().Clear();
    }
    refuseOrders = 1;
    Quote("005930", 9690);
    frame->Core().OnHoldingsTick();
    ASSERT_TRUE(test::PumpUntil(
        [&] {
            for (const auto& p : endpoint.Packets(1006))
                if (p.GetTag("STEP") == "CUT" && !p.GetTag("ERR").empty())
                    return true;
            return false;
        },
        10s));
    EXPECT_EQ(refused, 1);
    frame->Core().OnHoldingsTick();  // nothing to sell until the broker's numbers are back
    Settle();
    EXPECT_EQ(refused + static_cast<int>(desk->Orders().size()), 1);
    ASSERT_TRUE(test::PumpUntil(
        [&] {
            frame->Core().OnDrainOne();
            std::lock_guard lock(frame->EngineMutex());
            const CJanData* h = Manager().Holding("005930", 0);
            return h && h->rule && h->sellableQty == 35;
        },
        10s));
    {
        std::lock_guard lock(frame->EngineMutex());
        frame->Pending().Clear();
    }
    SellAtTheStop();
    ASSERT_EQ(desk->Orders().size(), 1u);
    EXPECT_EQ(desk->Orders()[0].qty, 35);
}

// A day of the engine alone (nobody asks for the holdings), with two relay reconnects and the
// library's per-second limit on the orderable-quantity query, which three strategies asking on
// every tick keep meeting.
class EngineDay : public AutoTrade {
protected:
    void PrepareBroker() override
    {
        AutoTrade::PrepareBroker();
        std::ofstream(dir / "broker/trinfo.dat", std::ios::app) << "CSPBQ00200,B,현물계좌주문가능수량,6,0,0,1,0,1,0\n";
    }
    // One second of the engine's checks and two turns of its pending list, every 100 ms.
    bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit)
    {
        auto next = std::chrono::steady_clock::now();
        return test::PumpUntil(
            [&] {
                if (std::chrono::steady_clock::now() >= next) {
                    next += 100ms;
                    frame->Core().OnAutoBuyTick();
                    frame->Core().OnHoldingsTick();
                    frame->Core().OnDrainOne();
                    frame->Core().OnDrainOne();
                }
                return done();
            },
            limit);
    }
    std::int64_t Bought(int seq)
    {
        std::lock_guard lock(frame->EngineMutex());
        const AUTOSTG* s = Manager().FindAutoBuy(seq);
        return s ? s->boughtQty : -1;
    }
};

TEST_F(EngineDay, EveryStopFiresOnceEveryRuleBuysItsQuantityAndEveryFillReachesTheRelayOnce)
{
    OpenMarket(true);
    Reconnect();
    // The day's automatic buys: three strategies of 10 shares, 4 at a time, asking on every tick.
    ASSERT_EQ(relay->Push(1234, "<PKT><GBN>5003</GBN><PROC>3</PROC><SEQ>31</SEQ></PKT>"), 1);
    for (int seq : {51, 52, 53})
        ASSERT_EQ(relay->Push(1234, "<PKT><GBN>5003</GBN><PROC>1</PROC><SEQ>" + std::to_string(seq) +
                                        "</SEQ><SHCODE>035720</SHCODE><QTY>10</QTY><UNITQTY>4</UNITQTY><SEC>0</"
                                        "SEC><APRC>50000</APRC><BPRC>52000</BPRC></PKT>"),
                  1);
    ASSERT_TRUE(test::PumpUntil(
        [&] {
            std::lock_guard lock(frame->EngineMutex());
            return !Manager().FindAutoBuy(31) && Manager().FindAutoBuy(51) && Manager().FindAutoBuy(52) &&
                   Manager().FindAutoBuy(53);
        },
        5s));
    Quote("035720", 51000, 51100, 51000);
    Quote("005930", 9950);

    ASSERT_TRUE(RunUntil([&] { return Bought(51) == 10 && Bought(52) == 10 && Bought(53) == 10; }, 60s))
        << Bought(51) << " " << Bought(52) << " " << Bought(53);
    RunUntil([] { return false; }, 1s);  // a second more buys nothing
    std::map<std::string, std::int64_t> ordered;
    for (const auto& o : desk->Orders())
        ordered[o.code] += o.qty;
    EXPECT_EQ(ordered["035720"], 30);
    EXPECT_EQ(ordered.count("005930"), 0u);
    for (const auto& o : desk->Orders())
        EXPECT_TRUE(Booked(o.orderNo)) << o.orderNo;
    EXPECT_EQ(desk->FillAll(), static_cast<int>(desk->Orders().size()));
    ASSERT_TRUE(test::PumpUntil([&] { return Relay(5005, "ODRNO").size() == desk->Fills().size(); }, 10s));

    // The relay server goes away and comes back again; then the stock falls under the stop.
    Reconnect();
    Quote("035720", 53000, 53100, 53000);  // above every buy's bound
    Quote("005930", 9690);
    ASSERT_TRUE(RunUntil(
        [&] {
            for (const auto& o : desk->Orders())
                if (o.code == "005930")
                    return true;
            return false;
        },
        10s));
    RunUntil([] { return false; }, 1s);
    int sells = 0;
    for (const auto& o : desk->Orders())
        if (o.code == "005930") {
            ++sells;
            EXPECT_EQ(o.side, '1');
            EXPECT_EQ(o.qty, 35);
        }
    EXPECT_EQ(sells, 1);
    EXPECT_TRUE(Booked(desk->Orders().back().orderNo));
    EXPECT_EQ(desk->FillAll(), 1);

    // Every fill reached the relay server once.
    std::vector<std::string> fills;
    for (const auto& f : desk->Fills())
        fills.push_back(std::to_string(f.orderNo));
    ASSERT_TRUE(test::PumpUntil([&] { return Relay(5005, "ODRNO").size() == fills.size(); }, 10s));
    Settle();
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(Relay(5005, "ODRNO")), sorted(fills));
}

}  // namespace
}  // namespace ove
