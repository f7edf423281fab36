// The automatic checks of the strategy manager, tick by tick: stop, target and hold lines with
// split selling, the trailing hold line by kind, automatic buying between two bounds at its
// cadence, and the close-price buy of the closing period. What the checks post (sell commands,
// rule events, queries) is collected as the frame would receive it.
#include <gtest/gtest.h>

#include "engine/records/AccountRecords.h"
#include "engine/tests/DispatchTestSupport.h"

namespace ove {
namespace {

using test::K;

// Drives the strategy manager's checks by hand, one call a tick, and compares what they post with
// worked figures. A test puts rules, holdings or strategies straight into the manager's lists,
// sets a quote, calls the check, then reads the packets that the poster callback collected.
// AutoRig serves the selling tests; BuyRig and CloseRig add strategies for the two kinds of
// buying. Sells(), Ticks() and Queries() empty the collected packets, so a test that needs the
// rule events must look at `posted` first.
struct AutoRig : test::Rig {
    std::vector<std::pair<ov::PacketKind, ov::EnginePacket>> posted;

    AutoRig()
    {
        // The packet is copied into `posted` because the callback's unique_ptr destroys the
        // original on return.
        manager.SetPoster(
            [this](ov::PacketKind kind, std::unique_ptr<ov::EnginePacket> p) { posted.emplace_back(kind, *p); });
        // Under 21 the selling checks and the interval buying act. Tests of a closed market change
        // it to 22, and the close-price buying needs 42.
        manager.marketStatus = 21;
    }
    // A holding of 005930 linked to its rule: base price, sellable quantity, the rule's settings.
    CJanData& Holding(int base, long long qty, double cut, double target, int holdKind, int ssec, int unitQty)
    {
        auto rule = std::make_unique<MMSTG>();
        rule->seqNo = 7;
        rule->code = "005930";
        rule->cut = cut;
        rule->target = target;
        rule->holdKind = holdKind;
        rule->splitInterval = ssec;
        rule->unitQty = unitQty;
        rule->qty = static_cast<int>(qty);
        rule->targetQty = static_cast<int>(qty);
        // The rule must be in the manager's list before LinkSellRule below, which is given only
        // the holding and has to find the rule itself.
        manager.SellRules().push_back(std::move(rule));
        auto h = std::make_unique<CJanData>();
        h->code = "005930";
        h->avgPrice = base;
        h->qty = h->sellableQty = qty;
        auto& slot = manager.CurrentHoldings()[CStrategyManager::HoldingKey("005930", 0)];
        slot = std::move(h);
        // Linking also leaves the price lines on the holding: base 10000 with cut -3.0 and target
        // 3.0 gives a stop at 9700 and a target at 10300.
        EXPECT_TRUE(manager.LinkSellRule(*slot));
        return *slot;
    }
    // The rule added last; call it only after Holding(), since back() on an empty list is
    // undefined.
    MMSTG& Rule() { return *manager.SellRules().back(); }
    void Quote(int price, int bid = 0, int ask = 0, const std::string& code = "005930")
    {
        ov::CPKT& q = manager.AddQuote(code);
        q.code = q.stkcd = code;
        q.price = price;
        q.open = 10000;
        // Zero means "same as the price", so this helper cannot make a quote without a bid or ask.
        // Tests that need one write the field afterwards.
        q.bidPrice = bid ? bid : price;
        q.askPrice = ask ? ask : price;
    }
    // The sell commands posted since the last call, as "STEP qty".
    std::vector<std::string> Sells()
    {
        std::vector<std::string> out;
        for (auto& [kind, p] : posted)
            if (kind == ov::kind::kOrderCommand && p.GetTag("IDX") == "2")
                out.push_back(p.GetTag("STEP") + " " + p.GetTag("QTY"));
        // Drops everything collected, rule events included, not only the sells returned.
        posted.clear();
        return out;
    }
    // Runs n ticks and returns how many sell commands they posted, not how many shares were sold.
    int Ticks(int n)
    {
        int sells = 0;
        for (int i = 0; i < n; ++i) {
            manager.CheckHoldings();
            sells += static_cast<int>(Sells().size());
        }
        return sells;
    }
};

using Sells = std::vector<std::string>;

TEST(AutoSelling, APriceUnderTheStopSellsEverythingOnceAtTheMarket)
{
    AutoRig r;
    CJanData& h = r.Holding(10000, 35, -3.0, 3.0, 1, 30, 10);
    h.loanDate = 0;
    EXPECT_EQ(h.stopPrice, 9700);
    // 9690 is below the stop at 9700, so all 35 shares go in one order; the split size of 10 and
    // the interval of 30 play no part.
    r.Quote(9690);
    r.manager.CheckHoldings();
    ASSERT_EQ(r.posted.size(), 1u);
    const auto& sell = r.posted[0].second;
    EXPECT_EQ(r.posted[0].first, ov::kind::kOrderCommand);
    EXPECT_EQ(sell.GetTag("MM"), "1");
    EXPECT_EQ(sell.GetTag("STEP"), "CUT");
    EXPECT_EQ(sell.GetTag("IDX"), "2");
    EXPECT_EQ(sell.GetTag("QTY"), "35");
    EXPECT_EQ(sell.GetTag("SINCODE"), "000");
    EXPECT_EQ(sell.GetTag("LOANDT"), "0");
    EXPECT_EQ(sell.GetTag("HOCODE"), "03");
    EXPECT_EQ(sell.GetTag("HOCODE_NM"), K("시장가"));
    EXPECT_EQ(sell.GetTag("SHCODE"), "005930");
    EXPECT_EQ(sell.GetTag("HNAME"), K("삼성전자"));
    EXPECT_EQ(sell.GetTag("MARKET"), "1");
    EXPECT_EQ(sell.GetTag("ETFGUBUN"), "0");
    EXPECT_EQ(h.sellableQty, 0);
    r.posted.clear();
    EXPECT_EQ(r.Ticks(5), 0);  // the shares are already on their way
}

TEST(AutoSelling, AtTheStopTheSplitsComeEverySsecTicks)
{
    AutoRig r;
    CJanData& h = r.Holding(10000, 35, -3.0, 3.0, 1, 30, 10);
    // The price is still above the stop and only the bid has come down to 9700. That is the case
    // for selling in splits instead of everything at once.
    r.Quote(9750, 9700);
    r.manager.CheckHoldings();
    EXPECT_EQ(r.Sells(), Sells{"CUT 10"});
    EXPECT_EQ(h.sellableQty, 25);
    // The first split goes out at once and the next on the 30th tick after it, so 29 ticks stay
    // silent. The sellable quantity runs 35, 25, 15, 5, 0.
    EXPECT_EQ(r.Ticks(29), 0);
    r.manager.CheckHoldings();
    EXPECT_EQ(r.Sells(), Sells{"CUT 10"});
    r.Ticks(30);
    EXPECT_EQ(h.sellableQty, 5);
    r.Ticks(30);
    EXPECT_EQ(h.sellableQty, 0);  // the last split is what is left
    // A bid back above the stop waits.
    AutoRig r2;
    r2.Holding(10000, 35, -3.0, 3.0, 1, 30, 10);
    r2.Quote(9750, 9710);
    EXPECT_EQ(r2.Ticks(3), 0);
}

TEST(AutoSelling, TargetSplitsStopAtTheTargetQuantity)
{
    AutoRig r;
    CJanData& h = r.Holding(10000, 35, -3.0, 3.0, 0, 30, 10);
    r.Rule().targetQty = 25;
    // Of the 25 shares meant for the target, 20 are sold, so the next split is the remaining 5 and
    // not the unit of 10.
    r.Rule().targetSold = 20;
    EXPECT_EQ(h.targetPrice, 10300);
    r.Quote(10350, 10300);
    r.manager.CheckHoldings();
    EXPECT_EQ(r.Sells(), Sells{"TARGET 5"});
    EXPECT_EQ(r.Rule().targetSold, 25);
    EXPECT_EQ(h.sellableQty, 30);
    // The quota is used up, so the check refuses with -5 although 30 shares are still sellable.
    EXPECT_EQ(r.manager.CheckTarget(h, h.quote), -5);
    // A bid under the target line waits.
    AutoRig r2;
    r2.Holding(10000, 35, -3.0, 3.0, 0, 30, 10);
    r2.Quote(10350, 10250);
    EXPECT_EQ(r2.Ticks(3), 0);
}

TEST(AutoSelling, HoldLinesTrailTheHighestPriceByKindAndNeverMoveDown)
{
    struct Case {
        int kind;
        double holdValue;
        std::vector<int> prices;  // one quote per tick
        int line;                 // the hold line after the last
    } cases[] = {
        {1, -3.0, {10300, 10450}, 10250},  // g 4.5 -> 2.5
        {1, -3.0, {10300, 11700}, 11200},  // g 17 -> 12
        {1, -3.0, {10300, 11700, 11000}, 11200},
        {1, -3.0, {10300, 10150}, 10100},  // armed at 10,300 (g 3 -> 1.0), a lower price keeps it
        {3, -3.0, {10300, 10600}, 10300},  // 6 - 3
        {3, -3.0, {10300, 10600, 10400}, 10300},
        {2, -3.0, {10300}, 10300},  // the target line at once
        {2, -3.0, {10300, 10800}, 10700},
        {4, 9800, {10300}, 9800},
        {4, 9800, {10300, 12000, 10900}, 9800},  // fixed
        {1, -3.0, {10250}, 0},                   // below the target: not armed
    };
    for (const auto& c : cases) {
        AutoRig r;
        CJanData& h = r.Holding(10000, 35, -3.0, 3.0, c.kind, 30, 10);
        // Holding() has already linked the rule, so the value is written by hand to both the rule
        // and the holding.
        r.Rule().holdValue = c.holdValue;
        h.holdPct = c.holdValue;
        int highest = 0;
        for (int p : c.prices) {
            r.Quote(p, p, p);
            r.manager.CheckHoldings();
            // `highest` takes in the current line first, so the comparison below fails only if the
            // line has dropped under an earlier value.
            highest = std::max(highest, h.holdPrice);
            EXPECT_EQ(h.holdPrice, highest) << "kind " << c.kind << " at " << p;
        }
        EXPECT_EQ(h.holdPrice, c.line) << "kind " << c.kind << " last " << c.prices.back();
        // Leaves out the row whose line stays 0: a line that was never armed has no arming date to
        // check.
        if (c.line > 1) {
            EXPECT_EQ(r.Rule().armedDate, r.manager.Today());
        }
    }
}

TEST(AutoSelling, SettingOrRaisingTheHoldLineIsARuleEvent)
{
    AutoRig r;
    CJanData& h = r.Holding(10000, 35, -3.0, 3.0, 2, 30, 10);
    r.Quote(10500, 10500);
    r.manager.CheckHoldings();
    std::vector<ov::EnginePacket> events;
    for (auto& [kind, p] : r.posted)
        if (kind == ov::kind::kOrderEvent)
            events.push_back(p);
    // Set to the target line (from the price), then raised to g - 1 = 3.0 %.
    ASSERT_EQ(events.size(), 2u);
    // One tick posts both events, and each is compared as a whole text. Only the hold price
    // differs between them: 10300, then 10400.
    CMMEventData want;
    want.kind = '1';
    want.code = "005930";
    want.strategyNo = 7;
    want.date = r.manager.Today();
    want.value4 = 10500;
    want.value5 = 10500;
    want.targetPrice = 10300;
    want.holdPrice = 10300;
    want.stopPrice = 9700;
    EXPECT_EQ(events[0].GetTag("RES"), "OV1");
    EXPECT_EQ(events[0].GetTag("DATA"), want.ToText());
    want.holdPrice = 10400;  // g 5 - 1 = 4 %
    EXPECT_EQ(events[1].GetTag("DATA"), want.ToText());
    EXPECT_EQ(h.holdPrice, 10400);
    // The rule carries the same line as the holding, so both must be updated together.
    EXPECT_EQ(r.Rule().holdPrice, h.holdPrice);
}

TEST(AutoSelling, APriceUnderTheHoldLineSellsEverything)
{
    AutoRig r;
    CJanData& h = r.Holding(10000, 35, -3.0, 3.0, 1, 30, 10);
    // A gain of 17 % puts the kind 1 line at 12 %, which is 11200.
    r.Quote(11700, 11700);
    r.manager.CheckHoldings();
    r.Sells();  // the target split of the rising price
    ASSERT_EQ(h.holdPrice, 11200);
    const auto left = h.sellableQty;
    // Price and bid are still far above the target of 10300, yet the only order is a HOLD for all
    // that is left, because the price fell below 11200.
    r.Quote(11150, 11100);
    r.manager.CheckHoldings();
    EXPECT_EQ(r.Sells(), Sells{"HOLD " + std::to_string(left)});
    EXPECT_EQ(h.sellableQty, 0);
    EXPECT_EQ(r.Ticks(3), 0);
}

TEST(AutoSelling, AtTheHoldLineSplitsFollowTheSsecMultipleAndSsecZeroCountsAsOne)
{
    for (int ssec : {3, 0, -2}) {
        AutoRig r;
        // With 100 shares, seven splits of 10 leave 30, so the ticks without a sell come from the
        // interval and not from running out of shares.
        CJanData& h = r.Holding(10000, 100, -3.0, 3.0, 4, ssec, 10);
        r.Rule().holdValue = 9800;
        r.Rule().targetQty = 0;  // no target sells in the way
        r.Quote(10300, 10300);
        r.manager.CheckHoldings();
        r.Sells();
        ASSERT_EQ(h.holdPrice, 9800);
        r.Quote(9800, 9800, 9810);  // price at the line, bid at the line
        std::vector<int> fired;
        for (int tick = 0; tick < 7; ++tick) {
            r.manager.CheckHoldings();
            if (!r.Sells().empty())
                fired.push_back(tick);
        }
        // The counter reads tick + 1 here and fires at 1 and at multiples of 3, so the second
        // split comes after two ticks and later ones after three. Intervals 0 and -2 act as 1,
        // which every count is a multiple of.
        if (ssec == 3)
            EXPECT_EQ(fired, (std::vector<int>{0, 2, 5}));  // counter 0 -> 1, then 3, 6
        else
            EXPECT_EQ(fired, (std::vector<int>{0, 1, 2, 3, 4, 5, 6})) << ssec;
        // Works on a copy, so the stored quote keeps its ask; without an ask the hold check
        // refuses with -4.
        ov::CPKT noAsk = *r.manager.Quote("005930");
        noAsk.askPrice = 0;
        EXPECT_EQ(r.manager.CheckHoldPrice(h, noAsk), -4);
    }
}

TEST(AutoSelling, HoldOnlyRulesAndClosedMarketsSellNothingButHoldLinesStillWork)
{
    AutoRig r;
    CJanData& h = r.Holding(10000, 35, -3.0, 3.0, 4, 30, 10);
    r.Rule().holdMode = 1;
    r.Rule().holdValue = 9800;
    // Below the stop at 9700 and also below the later hold line of 9800, yet nothing sells: the
    // rule's holdMode blocks the stop, and the hold line is not armed yet.
    r.Quote(9690);
    EXPECT_EQ(r.Ticks(2), 0);
    EXPECT_EQ(r.manager.CheckStop(h, h.quote), -5);
    // Passing the target of 10300 arms the hold line at 9800 but sells nothing, as holdMode blocks
    // target sells too.
    r.Quote(10400, 10400);
    EXPECT_EQ(r.Ticks(1), 0);
    EXPECT_EQ(r.manager.CheckTarget(h, h.quote), -5);
    EXPECT_EQ(h.holdPrice, 9800);
    r.Quote(9700, 9700);
    EXPECT_EQ(r.Ticks(1), 1);  // under the hold line: everything

    AutoRig closed;
    closed.Holding(10000, 35, -3.0, 3.0, 1, 30, 10);
    // The price of 9000 would trigger the stop at once under status 21, so only the status can
    // hold it back.
    closed.manager.marketStatus = 22;
    closed.Quote(9000);
    EXPECT_EQ(closed.Ticks(2), 0);
    // No quote, no opening price, no rule: skipped.
    AutoRig bare;
    CJanData& b = bare.Holding(10000, 35, -3.0, 3.0, 1, 30, 10);
    bare.Quote(9000);
    bare.manager.Quote("005930")->open = 0;
    EXPECT_EQ(bare.Ticks(1), 0);
    // The opening price is put back first, so that the missing rule is the only reason left for no
    // sale.
    bare.manager.Quote("005930")->open = 10000;
    b.rule = nullptr;
    EXPECT_EQ(bare.Ticks(1), 0);
}

// --- buying ---

struct BuyRig : AutoRig {
    AUTOSTG& Strategy(int lower, int upper, int sec, int qty)
    {
        auto s = std::make_unique<AUTOSTG>();
        s->seq = 21;
        s->code = "005930";
        // The query carries this code without its leading zero: "03" goes out as "3" in SIN.
        s->creditCode = "03";
        s->lowerBound = lower;
        s->upperBound = upper;
        s->interval = sec;
        s->qty = qty;
        s->unitQty = 2;
        manager.AutoBuys().push_back(std::move(s));
        return *manager.AutoBuys().back();
    }
    // Returns every collected packet whatever its kind, so the size checks also catch packets a
    // test did not expect.
    std::vector<ov::EnginePacket> Queries()
    {
        std::vector<ov::EnginePacket> out;
        for (auto& [kind, p] : posted)
            out.push_back(p);
        posted.clear();
        return out;
    }
};

TEST(AutoBuying, QueriesComeAtTheStrategysCadenceWhileThePriceIsInRange)
{
    BuyRig r;
    r.Strategy(9000, 10500, 3, 10);
    r.Quote(10000, 9990, 10010);
    std::vector<int> at;
    for (int tick = 1; tick <= 8; ++tick) {
        r.manager.CheckAutoBuy();
        for (const auto& q : r.Queries()) {
            at.push_back(tick);
            EXPECT_EQ(q.GetTag("IDX"), "8");
            EXPECT_EQ(q.GetTag("AUTO"), "1");
            EXPECT_EQ(q.GetTag("SEQ"), "21");
            EXPECT_EQ(q.GetTag("BS"), "2");
            EXPECT_EQ(q.GetTag("SHCODE"), "005930");
            EXPECT_EQ(q.GetTag("SIN"), "3");
            // The query asks at the ask of 10010, not at the last price of 10000.
            EXPECT_EQ(q.GetTag("PRC"), "10010");
        }
    }
    EXPECT_EQ(at, (std::vector<int>{1, 4, 7}));  // the counter runs 1..4 and fires when it passes 3
    // SEC 0: every tick.
    BuyRig every;
    every.Strategy(9000, 10500, 0, 10);
    every.Quote(10000, 9990, 10010);
    for (int i = 0; i < 3; ++i)
        every.manager.CheckAutoBuy();
    EXPECT_EQ(every.Queries().size(), 3u);
}

TEST(AutoBuying, NoQueryWithoutAnAskAboveTheUpperBoundOrOutsideTheSession)
{
    // The first row is the one that buys. Each other row breaks one condition: the status, a
    // missing ask, a price above the upper bound of 10500, or a bought quantity that has reached
    // the 10 wanted.
    struct Case {
        int status, price, ask, bought;
        std::size_t queries;
    } cases[] = {
        {21, 10000, 10010, 0, 1}, {22, 10000, 10010, 0, 0},  {21, 10000, 0, 0, 0},
        {21, 10600, 10600, 0, 0}, {21, 10000, 10010, 10, 0},
    };
    for (const auto& c : cases) {
        BuyRig r;
        r.manager.marketStatus = c.status;
        r.Strategy(9000, 10500, 3, 10).boughtQty = c.bought;
        r.Quote(c.price, c.price, c.ask);
        // Needed for the row with ask 0, which Quote() has just replaced by the price.
        r.manager.Quote("005930")->askPrice = c.ask;
        r.manager.CheckAutoBuy();
        EXPECT_EQ(r.Queries().size(), c.queries) << c.status << " " << c.price << " " << c.ask;
    }
}

TEST(AutoBuying, APriceUnderTheLowerBoundAsksOnceForTheStrategysRemoval)
{
    BuyRig r;
    AUTOSTG& s = r.Strategy(10000, 10500, 0, 10);
    // 9990 is under the lower bound of 10000. With interval 0 the check could post on each of the
    // four ticks, so the single packet is due to the belowBound flag.
    r.Quote(9990);
    for (int i = 0; i < 4; ++i)
        r.manager.CheckAutoBuy();
    const auto posted = r.Queries();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].GetTag("IDX"), "6");
    EXPECT_EQ(posted[0].GetTag("PROC"), "4");
    EXPECT_EQ(posted[0].GetTag("SEQNO"), "21");
    EXPECT_EQ(posted[0].GetTag("SHCODE"), "005930");
    EXPECT_EQ(posted[0].GetTag("KK"), "1");
    EXPECT_EQ(s.belowBound, 1);
    // Clearing the flags lets the strategy ask again, once, while the price is still too low.
    r.manager.ResetAutoBuyFlags();
    r.manager.CheckAutoBuy();
    EXPECT_EQ(r.Queries().size(), 1u);
}

struct CloseRig : AutoRig {
    // Both dates are inclusive: a strategy that starts and ends today takes part.
    JONGASTG& Strategy(int seq, const std::string& code, int st, int ed)
    {
        auto s = std::make_unique<JONGASTG>();
        s->seq = seq;
        s->code = code;
        s->startDate = st;
        s->endDate = ed;
        s->qty = 5;
        manager.CloseBuys().push_back(std::move(s));
        return *manager.CloseBuys().back();
    }
};

TEST(CloseBuying, OneQueryPerTickAtThePricePlusOnePercentOnTheTick)
{
    CloseRig r;
    r.manager.marketStatus = 42;
    const int today = r.manager.Today();
    r.manager.StoreSignals("<PKT><SHCODE>000660</SHCODE><HNAME>SK</HNAME><MARKET>1</MARKET></PKT>\n");
    r.Strategy(31, "000660", today - 1, today + 1);
    r.Strategy(32, "005930", today, today);
    r.Quote(10000, 0, 0, "000660");
    r.Quote(12345, 0, 0, "005930");
    // The codes come back in the order the strategies were added, while the check below starts
    // from the last one. The preparation has to run before the first check.
    EXPECT_EQ(r.manager.PrepareCloseBuys(), (std::vector<std::string>{"000660", "005930"}));
    r.manager.CheckCloseBuy();
    ASSERT_EQ(r.posted.size(), 1u);  // the later strategy first, one per tick
    EXPECT_EQ(r.posted[0].second.GetTag("SEQ"), "32");
    EXPECT_EQ(r.posted[0].second.GetTag("JONGA"), "1");
    EXPECT_EQ(r.posted[0].second.GetTag("IDX"), "8");
    EXPECT_EQ(r.posted[0].second.GetTag("BS"), "2");
    // 12345 plus 1 % is 12468.45, which is not a valid step of 10; 10000 plus 1 % is 10100 and
    // needs no rounding.
    EXPECT_EQ(r.posted[0].second.GetTag("PRC"), "12470");  // 12,468 on the tick of 10
    r.posted.clear();
    // The skip mark takes strategy 32 out, so the next tick reaches strategy 31.
    r.manager.FindCloseBuy(32)->skip = 1;  // its order was accepted
    r.manager.CheckCloseBuy();
    ASSERT_EQ(r.posted.size(), 1u);
    EXPECT_EQ(r.posted[0].second.GetTag("PRC"), "10100");
    r.posted.clear();
    // An open order of the stock holds the query back.
    r.manager.openOrderCodes = ",000660";
    r.manager.CheckCloseBuy();
    EXPECT_TRUE(r.posted.empty());
    // Outside the closing period nothing.
    r.manager.openOrderCodes.clear();
    // The open order is cleared first and strategy 31 is still unskipped, so status 41 alone stops
    // the query.
    r.manager.marketStatus = 41;
    r.manager.CheckCloseBuy();
    EXPECT_TRUE(r.posted.empty());
}

TEST(CloseBuying, ThePreparationSkipsStrategiesOutOfDateAndStocksAlreadyHeld)
{
    CloseRig r;
    const int today = r.manager.Today();
    r.Strategy(31, "005930", today - 5, today - 1).skip = 0;  // ended
    r.Strategy(32, "035720", today + 1, today + 3);           // not yet
    r.Strategy(33, "000660", today, today);
    // The preparation rewrites the marks itself: a strategy in date loses an old skip, so 035720
    // is in the result through this entry and not through 32, which starts tomorrow.
    r.Strategy(34, "035720", today, today).skip = 1;  // cleared again
    EXPECT_EQ(r.manager.PrepareCloseBuys(), (std::vector<std::string>{"000660", "035720"}));
    r.Holding(10000, 5, -3.0, 3.0, 1, 30, 1);  // now 005930 is held
    // Strategy 31 is now in date, so only the holding of 005930 can keep it out, and the
    // preparation marks it as skipped.
    r.manager.FindCloseBuy(31)->endDate = today;
    EXPECT_EQ(r.manager.PrepareCloseBuys(), (std::vector<std::string>{"000660", "035720"}));
    EXPECT_EQ(r.manager.FindCloseBuy(31)->skip, 1);
}

}  // namespace
}  // namespace ove
