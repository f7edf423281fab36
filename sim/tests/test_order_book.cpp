// The exchange's book alone, with no socket, thread or clock: what it reports for each order type
// the order pages offer, the prices its fills take (only prices the book showed, a resting order's
// own), and its modifications and cancellations. Times are made up: the book reads none.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "sim/broker/SimOrderBook.h"
#include "sim/market/MarketStock.h"

// A namespace of its own: the sim's tests are built as one unit.
namespace order_book_test {
namespace {

using Order = SimOrderBook::Order;
using Book = SimOrderBook::Book;
const SimOrderBook::TimePoint kT0{};
const SimOrderBook::TimePoint kT1 = kT0 + std::chrono::milliseconds(1);

// Every report as one line, in the order the book made them.
struct Reports : SimOrderBook::Listener {
    void OnAccept(const Order& o) override { lines.push_back("accept " + No(o) + " at " + std::to_string(o.price)); }
    void OnRefuse(const Order&, const std::string& reason) override { lines.push_back("refuse " + reason); }
    void OnFill(const Order& o, std::int64_t qty, int price) override
    {
        lines.push_back("fill " + No(o) + " " + std::to_string(qty) + " at " + std::to_string(price));
    }
    void OnCancel(const Order& original, const Order& change, bool modify) override
    {
        lines.push_back((modify ? "modify " : "cancel ") + No(original) + " by " + No(change) + " " +
                        std::to_string(change.qty) + " at " + std::to_string(change.price));
    }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    static std::string No(const Order& o) { return std::to_string(o.orderNo); }
    std::vector<std::string> lines;
};

// SK하이닉스 as the market lists it: KOSPI, closed at 125,000 (tick 100, limits 87,500 and 162,500).
MarketStock Hynix()
{
    for (const MarketStock& s : MakeStockMaster(1, 10))
        if (s.code == "000660")
            return s;
    return {};
}

struct Exchange {
    Exchange()
    {
        book.AddListener(reports);
        book.List(Hynix());
    }
    int Place(char side, const std::string& hocode, int price, std::int64_t qty = 1, const std::string& code = "000660")
    {
        Order o;
        o.code = code;
        o.side = side;
        o.hocode = hocode;
        o.price = price;
        o.qty = qty;
        o.tradesFrom = kT0;
        return book.Place(o);
    }
    // A trade of the market at `price` that leaves the book `asks` / `bids` (price, shares; best first).
    void Trade(int price, std::vector<SimOrderBook::Level> asks, std::vector<SimOrderBook::Level> bids)
    {
        MarketQuote q;
        q.code = "000660";
        q.price = price;
        book.Trade(q, Book{std::move(asks), std::move(bids)});
        book.Match("000660", kT1);
    }
    SimOrderBook book;
    Reports reports;
};

// Each price type of the order pages, placed on a book of 140,500 x 3 over 140,000 x 5 and matched
// once: what the book reports.
TEST(OrderBook, EveryPriceTypeThePagesOfferIsTakenAsTheExchangeTakesIt)
{
    struct Case {
        const char* what;
        char side;
        const char* hocode;
        int price;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"지정가 under the ask rests", '2', "00", 140000, {"accept 1001 at 140000"}},
        {"지정가 over the ask takes the ask", '2', "00", 141000, {"accept 1001 at 141000", "fill 1001 2 at 140500"}},
        {"지정가 at the ask takes it", '2', "00", 140500, {"accept 1001 at 140500", "fill 1001 2 at 140500"}},
        {"지정가 sell under the bid takes the bid",
         '1',
         "00",
         139000,
         {"accept 1001 at 139000", "fill 1001 2 at 140000"}},
        {"시장가 takes the best levels", '2', "03", 0, {"accept 1001 at 0", "fill 1001 2 at 140500"}},
        {"시장가 sell", '1', "03", 0, {"accept 1001 at 0", "fill 1001 2 at 140000"}},
        {"조건부지정가 is a limit order", '1', "05", 140000, {"accept 1001 at 140000", "fill 1001 2 at 140000"}},
        {"최유리 buy at the best ask", '2', "06", 0, {"accept 1001 at 140500", "fill 1001 2 at 140500"}},
        {"최유리 sell at the best bid", '1', "06", 0, {"accept 1001 at 140000", "fill 1001 2 at 140000"}},
        {"최우선 buy joins the bid", '2', "07", 0, {"accept 1001 at 140000"}},
        {"최우선 sell joins the ask", '1', "07", 0, {"accept 1001 at 140500"}},
        {"장개시전시간외종가",
         '2',
         "61",
         0,
         {"refuse 02721 장개시전시간외종가 주문 가능 시간(08:30~08:40)이 아닙니다."}},
        {"시간외종가", '1', "81", 0, {"refuse 02722 시간외종가 주문 가능 시간(15:40~16:00)이 아닙니다."}},
        {"시간외단일가", '2', "82", 140000, {"refuse 02723 시간외단일가 주문 가능 시간(16:00~18:00)이 아닙니다."}},
        {"지정가 off the tick", '2', "00", 140050, {"refuse 02705 주문가격이 호가단위에 맞지 않습니다."}},
        {"지정가 without a price", '2', "00", 0, {"refuse 02705 주문가격이 호가단위에 맞지 않습니다."}},
        {"조건부지정가 over the upper limit", '1', "05", 162600, {"refuse 02706 주문가격이 상한가를 초과하였습니다."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Exchange x;
        x.Trade(140000, {{140500, 3}}, {{140000, 5}});
        x.reports.Take();
        x.Place(c.side, c.hocode, c.price, 2);
        x.book.Match("000660", kT1);
        EXPECT_EQ(x.reports.Take(), c.reports);
    }
    // 최유리 and 최우선 need a level to take their price from.
    Exchange x;
    EXPECT_EQ(x.Place('2', "06", 0), 0);
    EXPECT_EQ(x.Place('1', "07", 0), 0);
    x.Trade(140000, {}, {{140000, 5}});
    EXPECT_EQ(x.Place('2', "06", 0), 0);
    EXPECT_EQ(x.reports.Take(), (std::vector<std::string>{"refuse 02724 최유리지정가 주문의 상대호가가 없습니다.",
                                                          "refuse 02725 최우선지정가 주문의 우선호가가 없습니다.",
                                                          "refuse 02724 최유리지정가 주문의 상대호가가 없습니다."}));
    EXPECT_TRUE(x.book.Orders().empty());
}

// What the exchange (and, first, the broker's switch) refuses: an order of no stock or no shares, a
// price off the stock's tick or past the day's limits (87,500 to 162,500), whatever its price type
// carries a price. A refused order is not kept and uses no number.
TEST(OrderBook, RefusedOrdersAreNeitherKeptNorNumbered)
{
    struct Case {
        const char* what;
        const char* code;
        const char* hocode;
        int price;
        std::int64_t qty;
        const char* brokerRefusal;  // the broker's switch, empty when off
        const char* report;
    };
    const Case cases[] = {
        {"no shares", "000660", "00", 140000, 0, "", "refuse 02701 주문 내용을 확인해 주세요."},
        {"fewer than no shares", "000660", "03", 0, -5, "", "refuse 02701 주문 내용을 확인해 주세요."},
        {"no stock", "", "00", 140000, 1, "", "refuse 02701 주문 내용을 확인해 주세요."},
        {"a stock code cut short", "00066", "00", 140000, 1, "", "refuse 02701 주문 내용을 확인해 주세요."},
        {"지정가 off the 100-won tick", "000660", "00", 140010, 1, "",
         "refuse 02705 주문가격이 호가단위에 맞지 않습니다."},
        {"지정가 over the upper limit", "000660", "00", 162600, 1, "",
         "refuse 02706 주문가격이 상한가를 초과하였습니다."},
        {"지정가 under the lower limit", "000660", "00", 87400, 1, "", "refuse 02707 주문가격이 하한가 미만입니다."},
        {"조건부지정가 under the lower limit", "000660", "05", 87400, 1, "",
         "refuse 02707 주문가격이 하한가 미만입니다."},
        {"조건부지정가 off the tick", "000660", "05", 140050, 1, "",
         "refuse 02705 주문가격이 호가단위에 맞지 않습니다."},
        {"the upper limit itself", "000660", "00", 162500, 1, "", "accept 1001 at 162500"},
        {"the lower limit itself", "000660", "05", 87500, 1, "", "accept 1001 at 87500"},
        {"the broker's switch", "000660", "00", 140000, 1, "02714 주문가능수량을 초과하였습니다.",
         "refuse 02714 주문가능수량을 초과하였습니다."},
        {"the broker's switch before the exchange's checks", "000660", "00", 140010, 1,
         "02714 주문가능수량을 초과하였습니다.", "refuse 02714 주문가능수량을 초과하였습니다."},
        {"the order's form before the broker's switch", "000660", "00", 140000, 0,
         "02714 주문가능수량을 초과하였습니다.", "refuse 02701 주문 내용을 확인해 주세요."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Exchange x;
        x.book.RefuseNewOrders(c.brokerRefusal);
        const bool taken = x.Place('2', c.hocode, c.price, c.qty, c.code) != 0;
        EXPECT_EQ(x.reports.Take(), std::vector<std::string>{c.report});
        EXPECT_EQ(x.book.Orders().size(), taken ? 1u : 0u);
        // The switch off, the next order takes the first number whatever came before.
        x.book.RefuseNewOrders("");
        EXPECT_EQ(x.Place('2', "00", 140000), taken ? 1002 : 1001);
    }
}

// Every fill is at a price the book showed: an arriving order takes the levels it reaches, each at
// its own price and for no more than it holds; a resting order that the market comes through fills
// at its own price, first in line there; an order trades only from its time on.
TEST(OrderBook, FillsTakeThePricesTheBookShowedAndRestingOrdersTheirOwn)
{
    struct Step {
        const char* what;
        char side;  // 0: a trade of the market with the book below
        const char* hocode;
        int price;
        std::int64_t qty;
        std::vector<SimOrderBook::Level> asks, bids;
        std::vector<std::string> reports;
    };
    const Step steps[] = {
        {"a book of three asks", 0, "", 140000, 0, {{140500, 2}, {140600, 3}, {140700, 9}}, {{140000, 5}}, {}},
        {"a buy through two levels takes each at its price",
         '2',
         "00",
         140600,
         6,
         {},
         {},
         {"accept 1001 at 140600", "fill 1001 2 at 140500", "fill 1001 3 at 140600"}},
        {"a sell over the bid rests", '1', "00", 141000, 4, {}, {}, {"accept 1002 at 141000"}},
        {"the market comes down under the resting buy",
         0,
         "",
         140500,
         0,
         {{140400, 1}},
         {{140300, 5}},
         {"fill 1001 1 at 140600"}},
        {"the bid jumps over the resting sell",
         0,
         "",
         141500,
         0,
         {{141600, 5}},
         {{141500, 3}, {141400, 9}},
         {"fill 1002 3 at 141000", "fill 1002 1 at 141000"}},
        {"a market sell takes the bids left", '1', "03", 0, 20, {}, {}, {"accept 1003 at 0", "fill 1003 8 at 141400"}},
    };
    Exchange x;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.side == 0)
            x.Trade(s.price, s.asks, s.bids);
        else {
            x.Place(s.side, s.hocode, s.price, s.qty);
            x.book.Match("000660", kT1);
        }
        EXPECT_EQ(x.reports.Take(), s.reports);
    }
    // What a market order did not find waits for the next book; an order not yet due does not trade.
    EXPECT_EQ(x.book.Find(1003)->Open(), 12);
    Order late;
    late.code = "000660";
    late.side = '2';
    late.hocode = "03";
    late.qty = 1;
    late.tradesFrom = kT1 + std::chrono::seconds(1);
    x.book.Place(late);
    x.book.Match("000660", kT1);
    EXPECT_EQ(x.reports.Take(), (std::vector<std::string>{"accept 1004 at 0"}));
}

// A fill asked for (the desk without an exchange's latency): what is left of a limit order at its
// own price, of a market order at the best level of the other side; never without a price, never
// twice.
TEST(OrderBook, AnAskedFillTakesTheOrdersPriceOrTheBestLevel)
{
    struct Case {
        const char* what;
        char side;
        const char* hocode;
        int price;
        bool booked;  // a book of 140,500 x 3 over 140,000 x 5 came first
        bool fills;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"지정가 buy at its price", '2', "00", 139000, true, true, {"fill 1001 7 at 139000"}},
        {"지정가 without a book", '1', "05", 141000, false, true, {"fill 1001 7 at 141000"}},
        {"시장가 buy at the best ask", '2', "03", 0, true, true, {"fill 1001 7 at 140500"}},
        {"시장가 sell at the best bid", '1', "03", 0, true, true, {"fill 1001 7 at 140000"}},
        {"시장가 without a book", '2', "03", 0, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Exchange x;
        if (c.booked)
            x.Trade(140000, {{140500, 3}}, {{140000, 5}});
        ASSERT_EQ(x.Place(c.side, c.hocode, c.price, 7), 1001);
        x.reports.Take();
        EXPECT_EQ(x.book.FillWhole(1001), c.fills);
        EXPECT_EQ(x.reports.Take(), c.reports);
        EXPECT_EQ(x.book.Find(1001)->Open(), c.fills ? 0 : 7);
        EXPECT_FALSE(c.fills && x.book.FillWhole(1001)) << "filled twice";
        EXPECT_FALSE(x.book.FillWhole(4242)) << "no such order";
        EXPECT_TRUE(x.reports.Take().empty());
    }
}

// A modification takes its quantity off the order and rests as an order of its own, checked as a
// new one is; a cancellation takes it off; a change of a filled order is refused as filled.
TEST(OrderBook, ModificationsAndCancellationsChangeOpenOrdersOnly)
{
    Exchange x;
    x.Trade(140000, {{140500, 1}}, {{140000, 5}});
    x.Place('2', "00", 139000, 5);  // 1001 rests
    x.Place('2', "00", 140500, 1);  // 1002 fills
    x.book.Match("000660", kT1);
    x.reports.Take();
    struct Case {
        const char* what;
        int originalNo;
        std::int64_t qty;
        bool modify;
        int price;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"two shares to a new price", 1001, 2, true, 139500, {"modify 1001 by 1003 2 at 139500"}},
        {"a price off the tick", 1001, 1, true, 139550, {"refuse 02705 주문가격이 호가단위에 맞지 않습니다."}},
        {"one share cancelled", 1001, 1, false, 0, {"cancel 1001 by 1005 1 at 139000"}},
        {"a filled order", 1002, 1, false, 0, {"refuse 02712 이미 체결된 주문이라 취소할 수 없습니다."}},
        {"no such order", 9999, 1, true, 139000, {"refuse 02703 정정할 주문이 없습니다."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        x.book.ChangeOrder(c.originalNo, c.qty, c.modify, "00", c.price, kT0, false);
        EXPECT_EQ(x.reports.Take(), c.reports);
    }
    EXPECT_EQ(x.book.Find(1001)->Open(), 2);
    EXPECT_EQ(x.book.Find(1003)->Open(), 2);
    // Held back by the broker: a number, and nothing changes.
    const SimOrderBook::Change held = x.book.ChangeOrder(1001, 1, false, "00", 0, kT0, true);
    EXPECT_EQ(held.change.orderNo, 1006);
    EXPECT_EQ(x.book.Find(1001)->Open(), 2);
    EXPECT_TRUE(x.reports.Take().empty());
}

}  // namespace
}  // namespace order_book_test
