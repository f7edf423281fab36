// ovsim's broker as the engine's orders meet it: the orderable-quantity queries answered from the
// account's cash where the engine reads the quantity, the desk's switch that refuses new orders
// with the broker's message, modifications and cancellations of open orders with their
// confirmation records where the engine reads them, and the desk as an exchange: prices off the
// tick or past the day's limits refused, limit orders resting until the book reaches them, every
// fill at a price the book offered; a script's day played at the pace asked. Requests go in as the
// broker library frames them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"
#include "sim/broker/SimOrderDesk.h"
#include "sim/broker/SimOrderableQuantity.h"
#include "sim/broker/SimScriptPlayer.h"
#include "sim/market/MarketStock.h"

namespace {

// A TR request of `code` with the kind header of kind `kind` (blanks) and the input block.
SimMessage Request(const std::string& code, char kind, std::size_t kindLength, const std::string& block)
{
    std::string h(16, ' ');
    h.replace(1, 5, code.substr(0, 5));
    h[6] = 'T';
    h[7] = kind;
    h[8] = char(kindLength >> 8);
    h[9] = char(kindLength & 0xFF);
    h.replace(10, 5, code.size() > 5 ? code.substr(5, 5) : "#####");
    h[15] = '#';
    return {
        .channel = 0, .requestId = 7, .type = 'E', .frames = 1, .payload = h + std::string(kindLength, ' ') + block};
}

// A field of `width` characters: `text` right-aligned in zeros.
std::string Zeros(const std::string& text, std::size_t width)
{
    return std::string(width - text.size(), '0') + text;
}

// The query blocks as the engine builds them for a stock and a price text.
std::string CashQuery(const std::string& stock, const std::string& price)
{
    return "00001" + std::string("2") + std::string(20, ' ') + std::string(8, ' ') + "A" + stock + "     " +
           Zeros(price, 15) + "40";
}
std::string CreditQuery(const std::string& stock, const std::string& price)
{
    return "00001" + std::string(20, ' ') + std::string(8, ' ') + "03" + "A" + stock + "     " + Zeros(price, 13);
}

struct BrokerAnswer {
    std::string message, data;
    bool error = false;
};

// The reply's message, its data (after the TR header and the kind header) and whether the broker
// answered with a system error.
BrokerAnswer Read(const std::vector<SimBrokerServer::Reply>& replies)
{
    BrokerAnswer a;
    for (const auto& r : replies) {
        if (r.type == 'P')
            a.message += r.payload;
        else if (r.type == 'Q')
            a.error = true;
        else if (r.type == 'E' && r.payload.size() >= 16) {
            const std::size_t k = (std::size_t(std::uint8_t(r.payload[8])) << 8) | std::uint8_t(r.payload[9]);
            a.data += r.payload.substr(16 + k);
        }
    }
    return a;
}

TEST(BrokerOrders, OrderableQuantityQueriesAnswerWhatTheCashBuysWhereTheEngineReadsIt)
{
    SimBrokerScript script(std::filesystem::path("no-such-folder"));
    SimOrderableQuantity orderable(
        script, [](const std::string& code) { return code == "005930" ? 71000 : 0; }, 10'000'000);
    struct Case {
        const char* what;
        std::string code, block;
        std::size_t at;
        std::string quantity;
    };
    const Case cases[] = {
        {"cash, limit price", "CSPBQ00200", CashQuery("005930", "70000.00"), 623, "142"},
        {"credit, limit price", "CSPAQ00600", CreditQuery("005930", "70000.00"), 553, "142"},
        {"cash, a price above the cash", "CSPBQ00200", CashQuery("000660", "20000000.00"), 623, "0"},
        {"cash, market order at the last price", "CSPBQ00200", CashQuery("005930", "0.00"), 623, "140"},
        {"credit, market order at the last price", "CSPAQ00600", CreditQuery("005930", "0.00"), 553, "140"},
        {"market order, no price known", "CSPAQ00600", CreditQuery("000660", "0.00"), 553, "0"},
        {"blank price", "CSPBQ00200", CashQuery("005930", "").replace(46, 15, std::string(15, ' ')), 623, "140"},
    };
    for (const auto& c : cases) {
        const BrokerAnswer a = Read(script.Answer(Request(c.code, 'D', 226, c.block)));
        EXPECT_FALSE(a.error) << c.what;
        EXPECT_EQ(a.message, "") << c.what;
        ASSERT_GE(a.data.size(), c.at + 16) << c.what;
        EXPECT_EQ(a.data.substr(c.at, 16), Zeros(c.quantity, 16)) << c.what;
    }
    // Less cash, fewer shares; a block too short to name the stock is refused with a message.
    orderable.SetCash(1'000'000);
    EXPECT_EQ(
        Read(script.Answer(Request("CSPBQ00200", 'D', 226, CashQuery("005930", "70000.00")))).data.substr(623, 16),
        Zeros("14", 16));
    const BrokerAnswer shortBlock = Read(script.Answer(Request("CSPAQ00600", 'D', 226, "00001")));
    EXPECT_NE(shortBlock.message.find(SimBrokerScript::Utf8ToCp949("주문 내용을 확인해 주세요.")), std::string::npos);
    EXPECT_EQ(shortBlock.data, "");
}

// The new-order block as the engine builds it: account, password, stock, quantity, price, side,
// price type, credit code and loan date at their offsets.
std::string NewOrder(const std::string& stock, int qty, int price, char side = '2', const std::string& credit = "000",
                     const std::string& loanDate = "")
{
    std::string b(98, ' ');
    b.replace(0, 5, "00001");
    b.replace(33, 12, "A" + stock + "     ");
    b.replace(45, 16, Zeros(std::to_string(qty), 16));
    b.replace(61, 13, Zeros(std::to_string(price) + ".00", 13));
    b[74] = side;
    b.replace(75, 2, "00");
    b.replace(83, credit.size(), credit);
    b.replace(86, loanDate.size(), loanDate);
    return b;
}

TEST(BrokerOrders, TheRefusalSwitchRefusesNewOrdersWithTheBrokersMessageUntilItIsOff)
{
    SimBrokerServer server;
    SimBrokerScript script(std::filesystem::path("no-such-folder"));
    SimOrderDesk desk(script, server);
    const auto order = [&] {
        return Read(script.Answer(Request("CSPAT00601", 'B', 154, NewOrder("005930", 10, 70000))));
    };

    const BrokerAnswer taken = order();
    EXPECT_EQ(taken.data.substr(193, 10), "0000001001");
    EXPECT_NE(taken.message.find(SimBrokerScript::Utf8ToCp949("주문이 완료되었습니다.")), std::string::npos);

    desk.RefuseNewOrders("02714 주문가능수량을 초과하였습니다.");
    const BrokerAnswer refused = order();
    EXPECT_EQ(refused.message, SimBrokerScript::Utf8ToCp949("02714 주문가능수량을 초과하였습니다."));
    EXPECT_EQ(refused.data, "") << "a refused order has no order number";
    EXPECT_EQ(desk.Orders().size(), 1u) << "a refused order is not kept";

    desk.RefuseNewOrders("");
    EXPECT_EQ(order().data.substr(193, 10), "0000001002");
    EXPECT_EQ(desk.Orders().size(), 2u);
}

TEST(BrokerOrders, CreditHoldingsAreKeptByLoanDateAndACreditSellRepaysItsLoan)
{
    SimBrokerServer server;
    SimBrokerScript script(std::filesystem::path("no-such-folder"));
    SimOrderDesk desk(script, server);
    const std::filesystem::path day =
        std::filesystem::temp_directory_path() / ("sim-credit-day-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(day) << "hold 005930 35 72000\nhold 005930 20 70000 loan=20261201\n"
                          "hold 005930 10 69000 loan=20261110 credit=05\n";
    ASSERT_TRUE(SimScriptPlayer(desk, script).Play(day));
    std::filesystem::remove(day);

    // The holdings rows: code, credit code, quantity, sellable quantity, loan date.
    struct Row {
        std::string code, credit;
        int qty, sellable;
        std::string loanDate;
    };
    const auto holdings = [&] {
        const BrokerAnswer a = Read(script.Answer(Request("t0424", 'D', 0, "")));
        std::vector<Row> rows;
        const int n = std::atoi(a.data.substr(137, 5).c_str());
        for (int i = 0; i < n && a.data.size() >= 142 + 427 * std::size_t(i + 1); ++i) {
            const std::string r = a.data.substr(142 + 427 * i, 427);
            rows.push_back({r.substr(0, 6), r.substr(13, 2), std::atoi(r.substr(24, 18).c_str()),
                            std::atoi(r.substr(43, 18).c_str()), r.substr(291, 8)});
        }
        return rows;
    };
    const auto expect = [&](const std::vector<Row>& want, const char* when) {
        const auto got = holdings();
        ASSERT_EQ(got.size(), want.size()) << when;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].code, want[i].code) << when << " row " << i;
            EXPECT_EQ(got[i].credit, want[i].credit) << when << " row " << i;
            EXPECT_EQ(got[i].qty, want[i].qty) << when << " row " << i;
            EXPECT_EQ(got[i].sellable, want[i].sellable) << when << " row " << i;
            EXPECT_EQ(got[i].loanDate, want[i].loanDate) << when << " row " << i;
        }
    };
    expect({{"005930", "00", 35, 35, "00000000"},
            {"005930", "05", 10, 10, "20261110"},
            {"005930", "03", 20, 20, "20261201"}},
           "as held");

    // A cash sell (no credit code) takes from the cash holding, a repayment from its own loan; the
    // fills carry the credit type and the loan date where the engine reads them.
    struct Sale {
        int qty;
        std::string credit, loanDate, fillCredit;
    };
    const Sale sales[] = {{5, "   ", "", "00 "}, {8, "103", "20261201", "33 "}, {10, "103", "20261110", "33 "}};
    for (const Sale& s : sales) {
        Read(script.Answer(
            Request("CSPAT00601", 'B', 154, NewOrder("005930", s.qty, 71000, '1', s.credit, s.loanDate))));
        if (&s == &sales[1])  // while the repayment is open, the loan's shares in it are not sellable
            expect({{"005930", "00", 30, 30, "00000000"},
                    {"005930", "05", 10, 10, "20261110"},
                    {"005930", "03", 20, 12, "20261201"}},
                   "a repayment open");
        ASSERT_EQ(desk.FillAll(), 1);
        const SimOrderDesk::Order o = desk.Orders().back();
        const std::string sc1 = SimOrderDesk::FillRecord(o, o.qty, 71000, "090000000");
        EXPECT_EQ(sc1.substr(689, 3), s.fillCredit) << s.qty;
        EXPECT_EQ(sc1.substr(696, 8), s.loanDate.empty() ? "00000000" : s.loanDate) << s.qty;
    }
    expect({{"005930", "00", 30, 30, "00000000"}, {"005930", "03", 12, 12, "20261201"}}, "after the sales");
}

// The modify (CSPAT00700) and cancel (CSPAT00800) blocks as the converter hands them on: the
// original order number, account, password, stock, quantity; a modification's price type, order
// type and price.
std::string ChangeOrder(int originalNo, const std::string& stock, int qty, const std::string& hocode, int price)
{
    std::string b = "00001" + Zeros(std::to_string(originalNo), 10) + std::string(20, ' ') + std::string(8, ' ') + "A" +
                    stock + "     " + Zeros(std::to_string(qty), 16);
    if (!hocode.empty())
        b += hocode + "0" + Zeros(std::to_string(price) + ".00", 13);
    return b;
}

TEST(BrokerOrders, ModificationsAndCancellationsChangeTheOpenOrdersAndAreConfirmedWhereTheEngineReads)
{
    SimBrokerServer server;
    SimBrokerScript script(std::filesystem::path("no-such-folder"));
    SimOrderDesk desk(script, server);
    ASSERT_EQ(Read(script.Answer(Request("CSPAT00601", 'B', 154, NewOrder("005930", 10, 70000)))).data.substr(193, 10),
              "0000001001");
    auto open = [&](int no) {
        for (const auto& o : desk.Orders())
            if (o.orderNo == no)
                return o.Open();
        return std::int64_t(-1);
    };

    // Four shares to market: a new open order, taken off the original.
    const BrokerAnswer modified =
        Read(script.Answer(Request("CSPAT00700", 'B', 154, ChangeOrder(1001, "005930", 4, "03", 0))));
    EXPECT_EQ(modified.data.substr(170, 10), "0000001002");
    EXPECT_EQ(open(1001), 6);
    ASSERT_EQ(desk.Orders().size(), 2u);
    EXPECT_EQ(desk.Orders()[1].hocode, "03");
    EXPECT_EQ(open(1002), 4);

    // The rest of the original cancelled: only the modification stays open.
    const BrokerAnswer cancelled =
        Read(script.Answer(Request("CSPAT00800", 'B', 154, ChangeOrder(1001, "005930", 6, "", 0))));
    EXPECT_EQ(cancelled.data.substr(193, 10), "0000001003");
    EXPECT_EQ(open(1001), 0);
    const std::string openOrders = desk.OrdersData('2');
    EXPECT_EQ(openOrders.substr(163, 5), "00001");
    EXPECT_EQ(openOrders.substr(168, 10), "0000001002");

    // An order that is not open, or changes while they are refused: the desk keeps its orders.
    const BrokerAnswer none =
        Read(script.Answer(Request("CSPAT00800", 'B', 154, ChangeOrder(1001, "005930", 1, "", 0))));
    EXPECT_EQ(none.data, "");
    EXPECT_NE(none.message.find(SimBrokerScript::Utf8ToCp949("취소할 주문이 없습니다.")), std::string::npos);
    desk.RefuseChanges(true);
    Read(script.Answer(Request("CSPAT00800", 'B', 154, ChangeOrder(1002, "005930", 4, "", 0))));
    EXPECT_EQ(open(1002), 4);

    // The records at the offsets the engine reads: new and original number, quantity and price.
    SimOrderDesk::Order original{.orderNo = 1001, .code = "005930", .side = '2', .qty = 10, .price = 70000};
    SimOrderDesk::Order change = original;
    change.orderNo = 1002;
    change.qty = 4;
    change.price = 70500;
    const std::string sc2 = SimOrderDesk::ChangeRecord(original, change, true);
    EXPECT_EQ(sc2.substr(362, 10), "0000001002");
    EXPECT_EQ(sc2.substr(372, 10), "0000001001");
    EXPECT_EQ(sc2.substr(450, 16), Zeros("4", 16));
    EXPECT_EQ(sc2.substr(466, 16), Zeros("70500", 16));
    EXPECT_EQ(sc2.substr(547, 7), "A005930");
    EXPECT_EQ(sc2.substr(686, 1), "2");
    const std::string sc3 = SimOrderDesk::ChangeRecord(original, change, false);
    EXPECT_EQ(sc3.substr(482, 16), Zeros("4", 16));
    EXPECT_EQ(sc3.substr(408, 13), Zeros("70000", 13));
    const std::string sc4 = SimOrderDesk::RefusalRecord(original, 4, 0);
    EXPECT_EQ(sc4.substr(372, 10), "0000001001");
    EXPECT_EQ(sc4.substr(498, 16), Zeros("4", 16));
}

// The stocks of the issue's examples as the market lists them: SK하이닉스 (KOSPI, closed at
// 125,000: tick 500 above 100,000, limits 87,500 and 162,500) and KODEX 200 (an ETF: tick 5).
MarketStock Listed(const std::string& code)
{
    for (const MarketStock& s : MakeStockMaster(1, 10))
        if (s.code == code)
            return s;
    ADD_FAILURE() << code << " is not listed";
    return {};
}

// A desk that plays the exchange for the listed stocks, with a latency of one millisecond.
struct Exchange {
    Exchange()
    {
        desk.List(Listed("000660"));
        desk.List(Listed("069500"));
        desk.SetFillDelay(1);
    }
    // The new order's number, or the broker's message (CP949) when it was refused.
    std::string Order(const std::string& stock, int qty, int price, char side, const std::string& hocode = "00")
    {
        std::string block = NewOrder(stock, qty, price, side);
        block.replace(75, 2, hocode);
        const BrokerAnswer a = Read(script.Answer(Request("CSPAT00601", 'B', 154, block)));
        return a.data.size() >= 203 ? a.data.substr(193, 10) : a.message;
    }
    std::string Modify(int no, const std::string& stock, int qty, int price)
    {
        const BrokerAnswer a =
            Read(script.Answer(Request("CSPAT00700", 'B', 154, ChangeOrder(no, stock, qty, "00", price))));
        return a.data.size() >= 180 ? a.data.substr(170, 10) : a.message;
    }
    // The book the market leaves: one level a side.
    void Quote(int ask, std::int64_t askQty, int bid, std::int64_t bidQty)
    {
        // Past the orders' latency, so the book meets every order taken so far.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        desk.SendQuote({.code = "000660", .price = bid, .ask = ask, .bid = bid, .askQty = askQty, .bidQty = bidQty});
    }
    std::vector<std::tuple<int, std::int64_t, int>> Fills() const
    {
        std::vector<std::tuple<int, std::int64_t, int>> out;
        for (const auto& f : desk.Fills())
            out.emplace_back(f.orderNo, f.qty, f.price);
        return out;
    }
    std::int64_t Open(int no) const
    {
        for (const auto& o : desk.Orders())
            if (o.orderNo == no)
                return o.Open();
        return -1;
    }

    SimBrokerServer server;
    SimBrokerScript script{std::filesystem::path("no-such-folder")};
    SimOrderDesk desk{script, server};
};

TEST(BrokerExchange, PricesOffTheTickOrPastTheDaysLimitsAreRefusedAsTheBrokerAnswers)
{
    Exchange x;
    struct Case {
        const char* what;
        std::string stock;
        int price;
        char side;
        std::string hocode, answer;
    };
    const Case cases[] = {
        {"a buy off the 500-won tick", "000660", 133250, '2', "00", "02705 주문가격이 호가단위에 맞지 않습니다."},
        {"a sell above the upper limit", "000660", 170000, '1', "00", "02706 주문가격이 상한가를 초과하였습니다."},
        {"a buy below the lower limit", "000660", 87000, '2', "00", "02707 주문가격이 하한가 미만입니다."},
        {"a limit order without a price", "000660", 0, '2', "00", "02705 주문가격이 호가단위에 맞지 않습니다."},
        {"an ETF off its tick of 5", "069500", 35002, '2', "00", "02705 주문가격이 호가단위에 맞지 않습니다."},
        {"the upper limit itself", "000660", 162500, '1', "00", "0000001001"},
        {"the lower limit itself", "000660", 87500, '2', "00", "0000001002"},
        {"an ETF on its tick", "069500", 35005, '2', "00", "0000001003"},
        {"a market order has no price to check", "000660", 0, '2', "03", "0000001004"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(x.Order(c.stock, 1, c.price, c.side, c.hocode), SimBrokerScript::Utf8ToCp949(c.answer)) << c.what;
    EXPECT_EQ(x.desk.Orders().size(), 4u) << "refused orders are not kept";
    // A modification is checked as a new order is: refused, the order stays as it was.
    EXPECT_EQ(x.Modify(1002, "000660", 1, 88250),
              SimBrokerScript::Utf8ToCp949("02705 주문가격이 호가단위에 맞지 않습니다."));
    EXPECT_EQ(x.Open(1002), 1);
    EXPECT_EQ(x.desk.PriceRefusal("000660", "00", 140000), "");
}

TEST(BrokerExchange, LimitOrdersRestUntilTheBookReachesThemAndThenFillAtTheirOwnPricesInPart)
{
    Exchange x;
    using F = std::tuple<int, std::int64_t, int>;
    // Taken before any book: nothing to trade against yet.
    ASSERT_EQ(x.Order("000660", 2, 139000, '2'), "0000001001");   // a buy under the ask: rests
    ASSERT_EQ(x.Order("000660", 2, 141000, '1'), "0000001002");   // a sell over the bid: rests
    ASSERT_EQ(x.Order("000660", 4, 0, '2', "03"), "0000001003");  // a market buy: the ask holds 3
    x.Quote(140500, 3, 140000, 5);
    EXPECT_EQ(x.Fills(), (std::vector<F>{{1003, 3, 140500}}));
    EXPECT_EQ(x.Open(1001), 2);
    EXPECT_EQ(x.Open(1002), 2);
    EXPECT_EQ(x.Open(1003), 1) << "what the book did not hold waits for the next book";

    // The ask comes down to the resting buy with one share: the earlier order takes it at the
    // buy's price, the market buy finds the book empty. Then the market jumps through the resting
    // buy: it fills at its own price, first in line there; the market buy takes the ask.
    x.Quote(139000, 1, 138500, 5);
    EXPECT_EQ(x.Fills(), (std::vector<F>{{1003, 3, 140500}, {1001, 1, 139000}}));
    EXPECT_EQ(x.Open(1001), 1);
    EXPECT_EQ(x.Open(1003), 1);
    x.Quote(138500, 10, 138000, 5);
    EXPECT_EQ(x.Fills(), (std::vector<F>{{1003, 3, 140500}, {1001, 1, 139000}, {1001, 1, 139000}, {1003, 1, 138500}}));
    EXPECT_EQ(x.Open(1001), 0);

    // The bid jumps over the resting sell: it sells at its own price too.
    x.Quote(142000, 5, 141500, 5);
    EXPECT_EQ(x.Fills().back(), F(1002, 2, 141000));
    EXPECT_EQ(x.Fills().size(), 5u);
    EXPECT_EQ(x.Open(1002), 0);

    // An order that meets a book as it arrives takes the book's prices: a buy over the ask.
    ASSERT_EQ(x.Order("000660", 1, 143000, '2'), "0000001004");
    x.Quote(142000, 5, 141500, 5);
    EXPECT_EQ(x.Fills().back(), F(1004, 1, 142000));
}

// Every price type the order pages offer is taken as the exchange takes it: 최유리지정가 at the best
// price of the other side, 최우선지정가 at the best of its own side, both resting as limit orders
// there; 조건부지정가 as a limit order; the after-hours kinds, which this market has no session for,
// refused with their hours. Without a book there is no price for 최유리 or 최우선 to take.
TEST(BrokerExchange, EveryPriceTypeThePagesOfferIsTakenAsTheExchangeTakesIt)
{
    Exchange x;
    EXPECT_EQ(x.Order("000660", 1, 0, '2', "06"),
              SimBrokerScript::Utf8ToCp949("02724 최유리지정가 주문의 상대호가가 없습니다."));
    EXPECT_EQ(x.Order("000660", 1, 0, '2', "07"),
              SimBrokerScript::Utf8ToCp949("02725 최우선지정가 주문의 우선호가가 없습니다."));
    x.Quote(140500, 3, 140000, 5);
    struct Case {
        const char* what;
        char side;
        std::string hocode;
        int price;
        std::string answer;
        int orderPrice;
    };
    const Case cases[] = {
        {"a 최유리 buy takes the ask", '2', "06", 0, "0000001001", 140500},
        {"a 최우선 buy joins the bid", '2', "07", 0, "0000001002", 140000},
        {"a 최유리 sell takes the bid", '1', "06", 0, "0000001003", 140000},
        {"a 최우선 sell joins the ask", '1', "07", 0, "0000001004", 140500},
        {"a 조건부지정가 buy is a limit order", '2', "05", 139000, "0000001005", 139000},
        {"시장가", '2', "03", 0, "0000001006", 0},
        {"장개시전시간외종가", '2', "61", 0, "02721 장개시전시간외종가 주문 가능 시간(08:30~08:40)이 아닙니다.", -1},
        {"시간외종가", '1', "81", 0, "02722 시간외종가 주문 가능 시간(15:40~16:00)이 아닙니다.", -1},
        {"시간외단일가", '2', "82", 140000, "02723 시간외단일가 주문 가능 시간(16:00~18:00)이 아닙니다.", -1},
        {"a 조건부지정가 off the tick", '2', "05", 139150, "02705 주문가격이 호가단위에 맞지 않습니다.", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(x.Order("000660", 1, c.price, c.side, c.hocode), SimBrokerScript::Utf8ToCp949(c.answer));
        if (c.orderPrice >= 0) {
            const auto o = x.desk.Orders().back();
            EXPECT_EQ(o.price, c.orderPrice);
            EXPECT_EQ(o.hocode, c.hocode);
        }
    }
    // The book comes again: the 최유리 orders and the market buy trade at the book's prices, the
    // 최우선 and 조건부 orders rest at theirs.
    x.Quote(140500, 3, 140000, 5);
    using F = std::tuple<int, std::int64_t, int>;
    EXPECT_EQ(x.Fills(), (std::vector<F>{{1001, 1, 140500}, {1003, 1, 140000}, {1006, 1, 140500}}));
    for (int no : {1002, 1004, 1005})
        EXPECT_EQ(x.Open(no), 1) << no;
    // The market reaches the resting 최우선 buy: it fills at its own price.
    x.Quote(140000, 5, 139500, 5);
    EXPECT_EQ(x.Fills().back(), F(1002, 1, 140000));
}

// A modification or cancellation of an order that filled whole before it came is refused with the
// broker's message that says so (the engine shows it to the user), and the order stands filled.
TEST(BrokerExchange, AChangeOfAFilledOrderIsRefusedWithAMessageThatItFilled)
{
    Exchange x;
    ASSERT_EQ(x.Order("000660", 2, 140500, '2'), "0000001001");
    x.Quote(140500, 10, 140000, 10);
    ASSERT_EQ(x.Open(1001), 0);
    EXPECT_EQ(x.Modify(1001, "000660", 2, 140000),
              SimBrokerScript::Utf8ToCp949("02711 이미 체결된 주문이라 정정할 수 없습니다."));
    const BrokerAnswer cancel =
        Read(x.script.Answer(Request("CSPAT00800", 'B', 154, ChangeOrder(1001, "000660", 2, "", 0))));
    EXPECT_EQ(cancel.data, "");
    EXPECT_EQ(cancel.message, SimBrokerScript::Utf8ToCp949("02712 이미 체결된 주문이라 취소할 수 없습니다."));
    EXPECT_EQ(x.desk.Orders().size(), 1u);
    EXPECT_EQ(x.desk.Orders()[0].filled, 2);
    EXPECT_EQ(x.desk.Orders()[0].cancelled, 0);
}

TEST(BrokerExchange, AModifiedOrderRestsAtItsNewPriceAndACancelledOneNeverTrades)
{
    Exchange x;
    x.Quote(140500, 10, 140000, 10);
    ASSERT_EQ(x.Order("000660", 2, 139000, '2'), "0000001001");
    ASSERT_EQ(x.Order("000660", 1, 138500, '2'), "0000001002");
    ASSERT_EQ(x.Modify(1001, "000660", 2, 138000), "0000001003");
    const BrokerAnswer cancelled =
        Read(x.script.Answer(Request("CSPAT00800", 'B', 154, ChangeOrder(1002, "000660", 1, "", 0))));
    EXPECT_EQ(cancelled.data.substr(193, 10), "0000001004");
    EXPECT_EQ(x.Open(1001), 0);
    EXPECT_EQ(x.Open(1002), 0);
    EXPECT_EQ(x.Open(1003), 2);

    // The old price is reached, then the cancelled one: nothing trades; then the new price.
    x.Quote(139000, 10, 138500, 10);
    x.Quote(138500, 10, 138000, 10);
    EXPECT_TRUE(x.desk.Fills().empty());
    x.Quote(138000, 10, 137500, 10);
    using F = std::tuple<int, std::int64_t, int>;
    EXPECT_EQ(x.Fills(), (std::vector<F>{{1003, 2, 138000}}));
}

TEST(BrokerExchange, AMarketOrderWithoutABookNeverFillsAtZero)
{
    SimBrokerServer server;
    SimBrokerScript script(std::filesystem::path("no-such-folder"));
    SimOrderDesk desk(script, server);
    std::string block = NewOrder("035720", 3, 0);
    block.replace(75, 2, "03");
    ASSERT_EQ(Read(script.Answer(Request("CSPAT00601", 'B', 154, block))).data.substr(193, 10), "0000001001");
    EXPECT_FALSE(desk.FillOrder(1001)) << "no price is known for the stock";
    EXPECT_EQ(desk.FillAll(), 0);
    desk.SendQuote({.code = "035720", .price = 48000, .ask = 48050, .bid = 48000});
    ASSERT_TRUE(desk.FillOrder(1001));
    ASSERT_EQ(desk.Fills().size(), 1u);
    EXPECT_EQ(desk.Fills()[0].price, 48050) << "a market buy takes the ask";
}

// The quote query of a stock the desk has a trade of answers with that trade where the engine reads
// it (a reply without the code or the open would leave the engine's quote of the stock unusable),
// the best levels as the book stands; a stock without a trade falls back to the broker's file.
TEST(BrokerExchange, TheQuoteQueryAnswersWithTheDesksLastTrade)
{
    SimBrokerServer server;
    SimBrokerScript script(std::filesystem::path("no-such-folder"));
    SimOrderDesk desk(script, server);
    const auto quote = [&](const std::string& code) {
        return Read(script.Answer(Request("t1101", 'A', 0, code + " ")));
    };
    EXPECT_TRUE(quote("035720").error) << "no trade and no reply file";
    desk.SendQuote({.code = "035720", .price = 48000, .open = 47000, .ask = 48050, .bid = 47950});
    const BrokerAnswer a = quote("035720");
    ASSERT_FALSE(a.error);
    ASSERT_GE(a.data.size(), 16u + 950u);
    const std::string d = a.data.substr(16);  // after the block's name
    struct Field {
        std::size_t at, width;
        std::string text;
    };
    for (const Field& f :
         {Field{21, 8, Zeros("48000", 8)}, Field{30, 1, "2"}, Field{32, 8, Zeros("1000", 8)}, Field{41, 6, "002.13"},
          Field{70, 8, Zeros("48050", 8)}, Field{79, 8, Zeros("47950", 8)}, Field{899, 6, "035720"},
          Field{924, 8, Zeros("47000", 8)}, Field{933, 8, Zeros("48000", 8)}, Field{942, 8, Zeros("47000", 8)}})
        EXPECT_EQ(d.substr(f.at, f.width), f.text) << "at " << f.at;
    EXPECT_TRUE(quote("000660").error) << "another stock has no trade";
}

// The account's answers follow the desk's own fills: a sale of 1,330,000 at a loss of 80,000 and a
// buy of 470,000 move the cash, the day's sales and profit, the holdings' cost and value, the
// buyable amount (less what an open buy holds back) and the orderable quantity with them.
TEST(BrokerOrders, TheAccountsAnswersAreComputedFromTheDesksFills)
{
    SimBrokerServer server;
    SimBrokerScript script(std::filesystem::path("no-such-folder"));
    SimOrderDesk desk(script, server);
    SimOrderableQuantity orderable(script);
    orderable.FollowCash([&] { return desk.Buyable(); });
    desk.Hold("000660", 10, 141000);
    const auto order = [&](const std::string& stock, int qty, int price, char side) {
        return std::atoi(Read(script.Answer(Request("CSPAT00601", 'B', 154, NewOrder(stock, qty, price, side))))
                             .data.substr(193, 10)
                             .c_str());
    };
    ASSERT_TRUE(desk.FillOrder(order("000660", 10, 133000, '1')));
    ASSERT_TRUE(desk.FillOrder(order("035720", 10, 47000, '2')));
    desk.SendQuote({.code = "035720", .price = 48000});
    order("035720", 1, 48000, '2');  // open: holds 48,000 back

    const std::string holdings = Read(script.Answer(Request("t0424", 'D', 0, ""))).data;
    EXPECT_EQ(holdings.substr(0, 18), Zeros("11340000", 18)) << "estimated assets: the cash and 10 x 48,000";
    EXPECT_EQ(holdings.substr(19, 18), "-" + Zeros("80000", 17)) << "the day's realised profit";
    EXPECT_EQ(holdings.substr(38, 18), Zeros("470000", 18)) << "the holdings' cost";
    const std::string account = Read(script.Answer(Request("CSPAQ12200", 'B', 0, ""))).data;
    ASSERT_GE(account.size(), 544u);
    EXPECT_EQ(account.substr(218, 16), Zeros("11340000", 16));
    EXPECT_EQ(account.substr(352, 16), Zeros("10860000", 16)) << "the deposit";
    EXPECT_EQ(account.substr(448, 16), Zeros("10812000", 16)) << "buyable: the open buy's 48,000 held back";
    EXPECT_EQ(account.substr(528, 16), Zeros("1330000", 16)) << "the day's sales";
    EXPECT_EQ(
        Read(script.Answer(Request("CSPBQ00200", 'D', 226, CashQuery("035720", "48000.00")))).data.substr(623, 16),
        Zeros("225", 16));
}

// The holdings keep what the shares cost exactly and show the average rounded once: three buys of
// 000660 at 125,000, 125,100 and 125,900 cost 1,882,600 for 15 shares (125,506.67 a share, shown
// 125,507); a sale of 5 at 126,000 takes a third of the cost with it. The executed list (체결현황)
// holds the orders that filled, at their average price; the unexecuted list the open ones.
TEST(BrokerOrders, HoldingsKeepTheirExactCostAndTheExecutedListHoldsOnlyFills)
{
    SimBrokerServer server;
    SimBrokerScript script(std::filesystem::path("no-such-folder"));
    SimOrderDesk desk(script, server);
    desk.Hold("005930", 1, 70000);
    const auto order = [&](int qty, int price, char side) {
        const int no =
            std::atoi(Read(script.Answer(Request("CSPAT00601", 'B', 154, NewOrder("000660", qty, price, side))))
                          .data.substr(193, 10)
                          .c_str());
        EXPECT_GT(no, 0);
        return no;
    };
    const auto holding = [&] {
        const std::string d = Read(script.Answer(Request("t0424", 'D', 0, ""))).data;
        for (std::size_t at = 142; at + 427 <= d.size(); at += 427)
            if (d.substr(at, 6) == "000660")
                return std::tuple(d.substr(at + 24, 18), d.substr(at + 62, 18), d.substr(at + 81, 18),
                                  d.substr(19, 18));
        ADD_FAILURE() << "no row of 000660";
        return std::tuple(std::string(), std::string(), std::string(), std::string());
    };
    ASSERT_TRUE(desk.FillOrder(order(3, 125000, '2')));
    ASSERT_TRUE(desk.FillOrder(order(4, 125100, '2')));
    ASSERT_TRUE(desk.FillOrder(order(8, 125900, '2')));
    EXPECT_EQ(holding(), std::tuple(Zeros("15", 18), Zeros("125507", 18), Zeros("1882600", 18), Zeros("0", 18)));
    ASSERT_TRUE(desk.FillOrder(order(5, 126000, '1')));
    // 5 x 126,000 less a third of 1,882,600 (627,533.33, rounded once).
    EXPECT_EQ(holding(), std::tuple(Zeros("10", 18), Zeros("125507", 18), Zeros("1255067", 18), Zeros("2467", 18)));

    const int open = order(2, 120000, '2');  // rests: never fills
    const auto rows = [&](char filter) {
        const std::string d = desk.OrdersData(filter);
        std::vector<std::pair<int, int>> out;  // order number, executed price
        for (std::size_t at = 168; at + 196 <= d.size(); at += 196)
            out.emplace_back(std::atoi(d.substr(at, 10).c_str()), std::atoi(d.substr(at + 65, 9).c_str()));
        EXPECT_EQ(std::atoi(d.substr(163, 5).c_str()), int(out.size()));
        return out;
    };
    EXPECT_EQ(rows('1'),
              (std::vector<std::pair<int, int>>{{1001, 125000}, {1002, 125100}, {1003, 125900}, {1004, 126000}}));
    EXPECT_EQ(rows('2'), (std::vector<std::pair<int, int>>{{open, 0}}));
}

// A script's pace divides the times of its timed lines, its end's too: at pace 4 a quote written at
// 4 s trades after 1 s and the pass ends after 1.5 s, long before the times as written; pace 1
// plays them as written. (The times are lower bounds: a timer never runs early.)
TEST(BrokerScript, ThePaceDividesTheTimesOfTheScriptsLines)
{
    using std::chrono::milliseconds;
    struct Case {
        int pace;
        int stepMs, endMs;  // as written
    };
    const Case cases[] = {{1, 300, 600}, {4, 4000, 6000}, {100, 40000, 60000}};
    const std::filesystem::path day =
        std::filesystem::temp_directory_path() / ("sim-pace-day-" + std::to_string(::getpid()) + ".txt");
    for (const Case& c : cases) {
        SimBrokerServer server;
        SimBrokerScript script(std::filesystem::path("no-such-folder"));
        SimOrderDesk desk(script, server);
        std::ofstream(day) << "0 quote 005930 71500\n" << c.stepMs << " quote 005930 69700\n" << c.endMs << " end\n";
        SimScriptPlayer player(desk, script, c.pace);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(player.Play(day));
        std::optional<milliseconds> stepped, ended;
        while (!ended && std::chrono::steady_clock::now() - start < milliseconds(c.endMs + 10000)) {
            const auto now = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
            if (!stepped && desk.LastPrice("005930") == 69700)
                stepped = now;
            if (player.Played())
                ended = now;
            std::this_thread::sleep_for(milliseconds(5));
        }
        ASSERT_TRUE(stepped && ended) << "pace " << c.pace;
        EXPECT_GE(*stepped, milliseconds(c.stepMs / c.pace)) << "pace " << c.pace;
        EXPECT_GE(*ended, milliseconds(c.endMs / c.pace)) << "pace " << c.pace;
        if (c.pace > 1) {
            EXPECT_LT(*ended, milliseconds(c.endMs)) << "pace " << c.pace;
        }
    }
    std::filesystem::remove(day);
}

}  // namespace
