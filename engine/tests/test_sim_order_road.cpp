// The road of an order through the engine's frame, the broker library and ovsim: a buy packet from
// a user interface endpoint becomes the new-order request that ovsim's broker receives, the
// accepted order comes back with its order number, books a trade-log entry and registers a sell
// rule at ovsim's relay server; a refused order books nothing; a malformed one reaches nothing; a
// change (정정 / 취소) of an order that filled meanwhile is answered as refused, never as placed.
//
// The library runs in this process (its manager window and request core) and logs in through
// its own chain against ovsim's broker with the demo user's kit certificate.
#include "engine/tests/InProcessEngineTest.h"
#include "sim/broker/SimOrderDesk.h"

namespace ove {
namespace {

using namespace std::chrono_literals;

class OrderRoad : public test::InProcessEngineTest {
protected:
    static void SetUpTestSuite() { StartApp("sim_order_road"); }
    void PrepareBroker() override { Accept(); }

    // The new-order reply as ovsim's broker sends it: a message, then the data with the order
    // number where the engine reads it.
    void Accept()
    {
        std::string data(203, '0');
        data.replace(193, 10, "0000012345");
        std::ofstream(dir / "broker/replies/CSPAT00601.txt")
            << "kind=B\nmessage=00039 현물매수 주문이 완료되었습니다.\ndata=" << data << "\n";
    }
    void Refuse()
    {
        std::ofstream(dir / "broker/replies/CSPAT00601.txt")
            << "kind=B\nmessage=02714 주문가능수량을 초과하였습니다.\n";
    }
};

TEST_F(OrderRoad, ABuyReachesTheBrokerAndComesBackWithItsOrderNumber)
{
    // A stock the member has no sell rule for (the relay's stored rules cover 005930).
    frame->DispatchPacket(
        std::make_unique<ov::EnginePacket>(
            "<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>000660</SHCODE><QTY>10</QTY><PRC>70000</PRC></PKT>"),
        ui.handle());
    ASSERT_TRUE(test::PumpUntil([&] { return !endpoint.Packets(1006).empty(); }, 5s));
    const auto orders = Orders();
    ASSERT_EQ(orders.size(), 1u);
    const std::string block = orders[0].body.substr(0, 188);
    EXPECT_EQ(block.substr(5, 20), std::string(vexa::Login().accounts[0].number, 11) + std::string(9, ' '));
    EXPECT_EQ(block.substr(25, 8), "pass0000");
    EXPECT_EQ(block.substr(33, 12), "A000660     ");
    EXPECT_EQ(block.substr(45, 16), "0000000000000010");
    EXPECT_EQ(block.substr(61, 13), "0000070000.00");

    const auto reply = endpoint.Packets(1006).back();
    EXPECT_EQ(reply.GetTag("ORDNO"), "12345");
    EXPECT_EQ(reply.GetTag("ERR"), "");
    {
        std::lock_guard lock(frame->EngineMutex());
        EXPECT_EQ(frame->Core().Manager().TradeLog().count(12345), 1u);
    }
    // The engine's socket writes on this thread's event loop: pump while waiting.
    ASSERT_TRUE(test::PumpUntil(
        [&] {
            for (const auto& p : relay->Packets())
                if (RelayServer::Kind(p.text) == 1006 && RelayServer::Tag(p.text, "IDX") == "5" &&
                    RelayServer::Tag(p.text, "PROC") == "1" && RelayServer::Tag(p.text, "ODRNO") == "12345" &&
                    RelayServer::Tag(p.text, "SHCODE") == "000660" && RelayServer::Tag(p.text, "LOANDT") == "0")
                    return true;
            return false;
        },
        5s));
}

TEST_F(OrderRoad, ARefusedOrderBooksNothingAndAMalformedOneReachesNothing)
{
    Refuse();
    frame->DispatchPacket(
        std::make_unique<ov::EnginePacket>(
            "<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><QTY>10</QTY><PRC>70000</PRC></PKT>"),
        ui.handle());
    ASSERT_TRUE(test::PumpUntil([&] { return !endpoint.Packets(1006).empty(); }, 5s));
    const auto back = endpoint.Packets(1006).back();
    EXPECT_EQ(back.GetTag("ERR"), "1");
    EXPECT_EQ(back.GetTag("ORDNO"), "0");
    EXPECT_NE(back.GetTag("R_MSG").find(SimBrokerScript::Utf8ToCp949("주문가능수량을 초과하였습니다.")),
              std::string::npos);
    {
        std::lock_guard lock(frame->EngineMutex());
        EXPECT_TRUE(frame->Core().Manager().TradeLog().empty() || frame->Core().Manager().TradeLog().count(12345) == 0);
    }
    test::PumpUntil([] { return false; }, 300ms);  // anything the engine wrote has reached the relay
    for (const auto& p : relay->Packets())
        EXPECT_NE(RelayServer::Tag(p.text, "PROC").value_or(""), "1") << p.text;

    const std::size_t sent = Orders().size();
    frame->DispatchPacket(
        std::make_unique<ov::EnginePacket>(
            "<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><QTY>1O</QTY><PRC>70000</PRC></PKT>"),
        ui.handle());
    ASSERT_TRUE(test::PumpUntil([&] { return endpoint.Packets(1006).size() == 2; }, 5s));
    EXPECT_EQ(endpoint.Packets(1006).back().GetTag("ERR"), "1");
    test::PumpUntil([] { return false; }, 200ms);
    EXPECT_EQ(Orders().size(), sent);
}

// The relay server pushes strategy changes while the engine runs: the rules change and the user
// interface gets the refreshed lists.
TEST_F(OrderRoad, StrategyPushesFromTheRelayChangeTheRulesWhileRunning)
{
    ASSERT_EQ(relay->Push(1234, "<PKT><GBN>5003</GBN><PROC>1</PROC><SEQ>99</SEQ><SHCODE>000660</SHCODE><QTY>5</QTY>"
                                "<UNITQTY>1</UNITQTY></PKT>"),
              1);
    ASSERT_EQ(relay->Push(1234, "<PKT><GBN>5002</GBN><PROC>3</PROC><SEQNO>7</SEQNO><SHCODE>005930</SHCODE></PKT>"), 1);
    ASSERT_TRUE(test::PumpUntil(
        [&] {
            std::lock_guard lock(frame->EngineMutex());
            return frame->Core().Manager().FindAutoBuy(99) && frame->Core().Manager().SellRules().empty();
        },
        5s));
    ASSERT_TRUE(test::PumpUntil(
        [&] {
            for (const auto& p : endpoint.Packets(1003))
                if (p.GetTag("IDX") == "102" && p.GetTag("DATA").find("000660|0|99|") != std::string::npos)
                    return true;
            return false;
        },
        5s));
    ASSERT_TRUE(test::PumpUntil(
        [&] {
            for (const auto& p : endpoint.Packets(1003))
                if (p.GetTag("IDX") == "101" && !p.GetTag("DATA1").empty())
                    return true;
            return false;
        },
        5s));
}

// ovsim's order desk behind the broker: orders rest until the test fills them.
class ChangeRoad : public OrderRoad {
protected:
    void PrepareBroker() override {}
    void AttachToBroker() override { desk = std::make_unique<SimOrderDesk>(*script, *sim, 1011); }
    void DetachFromBroker() override { desk.reset(); }

    // The engine's answer to `packet`, the next 1006 the user interface gets.
    ov::EnginePacket Answer(const std::string& packet)
    {
        const std::size_t before = endpoint.Packets(1006).size();
        frame->DispatchPacket(std::make_unique<ov::EnginePacket>(packet), ui.handle());
        EXPECT_TRUE(test::PumpUntil([&] { return endpoint.Packets(1006).size() > before; }, 5s)) << packet;
        const auto answers = endpoint.Packets(1006);
        return answers.size() > before ? answers[before] : ov::EnginePacket("<PKT></PKT>");
    }

    std::unique_ptr<SimOrderDesk> desk;
};

TEST_F(ChangeRoad, AChangeOfAFilledOrderIsToldRefusedAndOneOfAnOpenOrderIsPlaced)
{
    const auto buy = [&](int qty) {
        return Answer("<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><QTY>" + std::to_string(qty) +
                      "</QTY><PRC>70000</PRC></PKT>")
            .GetTag("ORDNO");
    };
    ASSERT_EQ(buy(10), "1011");
    ASSERT_EQ(buy(5), "1012");
    ASSERT_TRUE(desk->FillOrder(1011));
    const struct {
        const char* name;
        std::string packet;
        const char* err;  // "" for a placed change
        const char* words;
    } cases[] = {
        {"취소 of the filled order",
         "<PKT><GBN>1006</GBN><IDX>4</IDX><ODRNO>1011</ODRNO><SHCODE>005930</SHCODE><QTY>10</QTY></PKT>", "1",
         "이미 체결된 주문이라 취소할 수 없습니다."},
        {"정정 of the filled order",
         "<PKT><GBN>1006</GBN><IDX>3</IDX><ODRNO>1011</ODRNO><SHCODE>005930</SHCODE><QTY>10</QTY><PRC>69900</PRC></"
         "PKT>",
         "1", "이미 체결된 주문이라 정정할 수 없습니다."},
        {"취소 of an order the broker does not know",
         "<PKT><GBN>1006</GBN><IDX>4</IDX><ODRNO>9999</ODRNO><SHCODE>005930</SHCODE><QTY>10</QTY></PKT>", "1",
         "취소할 주문이 없습니다."},
        {"정정 of the open order",
         "<PKT><GBN>1006</GBN><IDX>3</IDX><ODRNO>1012</ODRNO><SHCODE>005930</SHCODE><QTY>5</QTY><PRC>69900</PRC></PKT>",
         "", nullptr},
        {"취소 of the order the 정정 left", "", "", nullptr},
    };
    std::string lastPlaced;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case cancels what the modification placed, under its new number.
        const std::string packet = !c.packet.empty() ? c.packet
                                                     : "<PKT><GBN>1006</GBN><IDX>4</IDX><ODRNO>" + lastPlaced +
                                                           "</ODRNO><SHCODE>005930</SHCODE><QTY>5</QTY></PKT>";
        const auto answer = Answer(packet);
        EXPECT_EQ(answer.GetTag("ERR"), c.err);
        if (c.words) {
            EXPECT_EQ(answer.GetTag("ORDNO"), "0");
            EXPECT_NE(answer.GetTag("R_MSG").find(SimBrokerScript::Utf8ToCp949(c.words)), std::string::npos)
                << answer.GetText();
        } else {
            EXPECT_NE(answer.GetTag("ORDNO"), "0");
            lastPlaced = answer.GetTag("ORDNO");
        }
    }
}

}  // namespace
}  // namespace ove
