// The relay's store of chart drawings: saved per logged-on member and stock, sent back with a
// chart request that asks for them, kept in the data folder across a restart, in the order the
// switch sets against the chart answer, and never under a code that is not a stock code.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

#include "MarketSession.h"
#include "sim/relay/RelayDrawings.h"

namespace {

const std::string kSave =
    "<PKT><GBN>8102</GBN><SHCODE>005930</SHCODE><OVSEQ>77</OVSEQ><CAN>H|D|000000012345|||||$</CAN><VOL></VOL>"
    "<OV></OV><MA5>1</MA5><MA10>0</MA10><MA20>1</MA20><MA60>1</MA60><MA120>0</MA120></PKT>";
const std::string kStored =
    "<CAN>H|D|000000012345|||||$</CAN><VOL></VOL><OV></OV><MA5>1</MA5><MA10>0</MA10><MA20>1</MA20><MA60>1</MA60>"
    "<MA120>0</MA120>";

std::string Ask(int chartId, bool drawings, const char* code = "005930")
{
    return "<PKT><GBN>3011</GBN><STKCD>" + std::string(code) + "</STKCD><TM>D</TM><CHART_ID>" +
           std::to_string(chartId) + "</CHART_ID>" + (drawings ? "<MBRDATA>1</MBRDATA>" : "") + "<CNT>30</CNT></PKT>";
}

// Waits for a condition that no packet to the client announces (a save has no answer).
bool Until(const std::function<bool()>& done)
{
    for (int i = 0; i < 2000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

// Logs a second session on as another member.
std::unique_ptr<RelayTestClient> Member(RelayServer& relay, int member)
{
    auto c = std::make_unique<RelayTestClient>(relay.Port());
    c->Send("<PKT><GBN>1</GBN><ID></ID><VER>2</VER><OVSEQ>" + std::to_string(member) + "</OVSEQ></PKT>");
    EXPECT_TRUE(c->WaitFor([](auto& ps) { return !ps.empty(); }));
    return c;
}

struct Store : ::testing::Test {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("relay-drawings-" + std::to_string(::getpid()));
    MarketSession session{3, 150, 10};
    std::unique_ptr<RelayDrawings> drawings = std::make_unique<RelayDrawings>(*session.relay, folder);
    void TearDown() override
    {
        drawings.reset();
        std::filesystem::remove_all(folder);
    }
    // The chart answers (3011) and drawings (8102) the session got from `from` on, until `want` came.
    std::vector<std::string> Answers(std::size_t from, std::size_t want = 2)
    {
        std::vector<std::string> got;
        session.client->WaitFor([&](auto& ps) {
            got.clear();
            for (std::size_t i = from; i < ps.size(); ++i) {
                const int k = RelayServer::Kind(ps[i]);
                if (k == 3011 || k == 8102)
                    got.push_back(ps[i]);
            }
            return got.size() >= want;
        });
        return got;
    }
};

TEST_F(Store, SavedPerMemberAndStockAndSentWithTheChartThatAsks)
{
    ASSERT_TRUE(session.loggedIn);
    session.client->Send(kSave);
    // The packet's own OVSEQ names no one: the session's member (1234) owns the set.
    ASSERT_TRUE(Until([&] { return drawings->Stored(1234, "005930").has_value(); }));
    EXPECT_EQ(*drawings->Stored(1234, "005930"), kStored);
    EXPECT_FALSE(drawings->Stored(77, "005930"));
    std::size_t from = session.client->Packets().size();
    session.client->Send(Ask(10, true));
    auto got = Answers(from);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(RelayServer::Kind(got[0]), 3011);
    EXPECT_EQ(got[1], "<PKT><GBN>8102</GBN><CHART_ID>10</CHART_ID>" + kStored + "</PKT>");
    // A request that does not ask for them gets the chart only.
    from = session.client->Packets().size();
    session.client->Send(Ask(11, false));
    session.client->Send(Ask(12, true, "000660"));
    got = Answers(from, 3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(RelayServer::Kind(got[0]), 3011);
    EXPECT_EQ(RelayServer::Kind(got[1]), 3011);
    // A stock without drawings: an empty set.
    EXPECT_EQ(got[2], "<PKT><GBN>8102</GBN><CHART_ID>12</CHART_ID></PKT>");
    // Another member sees nothing of it.
    auto other = Member(*session.relay, 4321);
    other->Send(Ask(10, true));
    ASSERT_TRUE(other->WaitFor([](auto& ps) { return RelayServer::Kind(ps.back()) == 8102; }));
    EXPECT_EQ(other->Packets().back(), "<PKT><GBN>8102</GBN><CHART_ID>10</CHART_ID></PKT>");
}

TEST_F(Store, TheSetsOutliveARestartAndNoCodeNamesAnotherFile)
{
    session.client->Send(kSave);
    std::string hostile = kSave;
    hostile.replace(hostile.find("005930"), 6, "../../x");
    session.client->Send(hostile);
    session.client->Send("<PKT><GBN>8102</GBN><SHCODE>000660</SHCODE><CAN>x</CAN></PKT>");
    ASSERT_TRUE(Until([&] { return drawings->Stored(1234, "000660").has_value(); }));
    // A new store over the same folder, as after an ovsim restart.
    drawings.reset();
    RelayDrawings again(*session.relay, folder);
    EXPECT_EQ(again.Stored(1234, "005930").value_or(""), kStored);
    EXPECT_FALSE(again.Stored(1234, "../../x"));
    std::size_t files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        files += e.is_regular_file();
    EXPECT_EQ(files, 2u);
    for (const char* bad : {"", "12345", "1234567", "00/930", "../../"})
        EXPECT_FALSE(RelayDrawings::ValidCode(bad)) << bad;
}

TEST_F(Store, TheSwitchSendsTheDrawingsBeforeAfterOrAtTheNextStock)
{
    session.client->Send(kSave);
    ASSERT_TRUE(Until([&] { return drawings->Stored(1234, "005930").has_value(); }));
    const struct {
        RelayDrawings::Order order;
        std::vector<int> kinds;
    } cases[] = {
        {RelayDrawings::Order::AfterChart, {3011, 8102}},
        {RelayDrawings::Order::BeforeChart, {8102, 3011}},
        {RelayDrawings::Order::AfterNextStock, {3011, 8102}},
    };
    for (const auto& c : cases) {
        drawings->SetOrder(c.order);
        const std::size_t from = session.client->Packets().size();
        session.client->Send(Ask(10, true));
        if (c.order == RelayDrawings::Order::AfterNextStock) {
            ASSERT_TRUE(session.client->WaitFor([&](auto& ps) {
                return std::any_of(ps.begin() + static_cast<std::ptrdiff_t>(from), ps.end(),
                                   [](auto& p) { return RelayServer::Kind(p) == 3011; });
            }));
            // Held until the stock changes.
            const auto before = session.client->Packets();
            EXPECT_FALSE(std::any_of(before.begin() + static_cast<std::ptrdiff_t>(from), before.end(),
                                     [](auto& p) { return RelayServer::Kind(p) == 8102; }));
            session.client->Send("<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE></PKT>");
        }
        std::vector<int> kinds;
        session.client->WaitFor([&](auto& ps) {
            kinds.clear();
            for (std::size_t i = from; i < ps.size(); ++i) {
                const int k = RelayServer::Kind(ps[i]);
                if (k == 3011 || k == 8102)
                    kinds.push_back(k);
            }
            return kinds.size() >= c.kinds.size();
        });
        EXPECT_EQ(kinds, c.kinds);
    }
}

}  // namespace
