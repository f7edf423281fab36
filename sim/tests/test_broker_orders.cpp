// ovsim's broker as the engine's orders meet it: the orderable-quantity queries answered from the
// account's cash where the engine reads the quantity, the desk's switch that refuses new orders
// with the broker's message, and modifications and cancellations of open orders with their
// confirmation records where the engine reads them. Requests go in as the broker library frames them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"
#include "sim/broker/SimOrderDesk.h"
#include "sim/broker/SimOrderableQuantity.h"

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

struct Answer {
    std::string message, data;
    bool error = false;
};

// The reply's message, its data (after the TR header and the kind header) and whether the broker
// answered with a system error.
Answer Read(const std::vector<SimBrokerServer::Reply>& replies)
{
    Answer a;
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
        const Answer a = Read(script.Answer(Request(c.code, 'D', 226, c.block)));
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
    const Answer shortBlock = Read(script.Answer(Request("CSPAQ00600", 'D', 226, "00001")));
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

    const Answer taken = order();
    EXPECT_EQ(taken.data.substr(193, 10), "0000001001");
    EXPECT_NE(taken.message.find(SimBrokerScript::Utf8ToCp949("주문이 완료되었습니다.")), std::string::npos);

    desk.RefuseNewOrders("02714 주문가능수량을 초과하였습니다.");
    const Answer refused = order();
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
    ASSERT_TRUE(desk.Play(day));
    std::filesystem::remove(day);

    // The holdings rows: code, credit code, quantity, sellable quantity, loan date.
    struct Row {
        std::string code, credit;
        int qty, sellable;
        std::string loanDate;
    };
    const auto holdings = [&] {
        const Answer a = Read(script.Answer(Request("t0424", 'D', 0, "")));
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
    const Answer modified =
        Read(script.Answer(Request("CSPAT00700", 'B', 154, ChangeOrder(1001, "005930", 4, "03", 0))));
    EXPECT_EQ(modified.data.substr(170, 10), "0000001002");
    EXPECT_EQ(open(1001), 6);
    ASSERT_EQ(desk.Orders().size(), 2u);
    EXPECT_EQ(desk.Orders()[1].hocode, "03");
    EXPECT_EQ(open(1002), 4);

    // The rest of the original cancelled: only the modification stays open.
    const Answer cancelled =
        Read(script.Answer(Request("CSPAT00800", 'B', 154, ChangeOrder(1001, "005930", 6, "", 0))));
    EXPECT_EQ(cancelled.data.substr(193, 10), "0000001003");
    EXPECT_EQ(open(1001), 0);
    const std::string openOrders = desk.OrdersData('2');
    EXPECT_EQ(openOrders.substr(163, 5), "00001");
    EXPECT_EQ(openOrders.substr(168, 10), "0000001002");

    // An order that is not open, or changes while they are refused: the desk keeps its orders.
    const Answer none = Read(script.Answer(Request("CSPAT00800", 'B', 154, ChangeOrder(1001, "005930", 1, "", 0))));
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

}  // namespace
