// What the relay adds for the order book of the stock made current: the day's recent trades in
// the snapshot (newest first, as many as the relay keeps), the expected-auction, after-hours and
// UHO texts with it and every market second, and the day's book samples after a snapshot asked
// with PXR 1. The market is played by hand (Advance), so every packet is the test's doing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "RelayTag.h"
#include "RelayTestClient.h"
#include "sim/market/MarketFeed.h"
#include "sim/market/MarketRelay.h"
#include "sim/market/MarketWire.h"
#include "sim/market/RelayBook.h"
#include "sim/relay/RelayServer.h"

namespace {

// Counts a line only when a newline ends it: "a\nb\n" gives two, "a\nb" gives one, and an empty
// text gives none.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        out.push_back(text.substr(at, nl - at));
    return out;
}

// Plays a hand-driven market into a real relay server, with one logged-on client reading the
// packets. The trades of 005930 are recorded straight from the feed, so a test can compare what
// the client got with what the market did.
class RelayBookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MarketConfig c;
        c.seed = 3;
        c.stocks = 40;  // 005930 trades often among few
        c.rate = 50;
        feed = std::make_unique<MarketFeed>(c);
        // Added before the first Advance, so the record starts with the first trade the feed
        // reports and no trade of the stock is missed.
        feed->AddListener([this](const MarketEvent& e) {
            if (e.kind == MarketEvent::Kind::Trade && e.quote.code == "005930")
                samsung.push_back(e.quote);
        });
        relay = std::make_unique<RelayServer>(RelayOptions{});
        market = std::make_unique<MarketRelay>(*relay, *feed);
        client = std::make_unique<RelayTestClient>(relay->Port());
        client->Send("<PKT><GBN>1</GBN><ID></ID><VER>2</VER><OVSEQ>1234</OVSEQ><MOBILE>2</MOBILE></PKT>");
        // The tests count packets from a position in the client's list, so the logon has to be
        // answered before they start.
        EXPECT_TRUE(client->WaitFor([](auto& ps) {
            return std::any_of(ps.begin(), ps.end(), [](auto& p) { return RelayServer::Kind(p) == 3002; });
        }));
    }
    void TearDown() override
    {
        // The market part was made on the relay and the feed, so it goes first, then the relay;
        // the feed is left to the fixture's own destruction.
        market.reset();
        relay.reset();
    }
    // Sends a packet and waits until the keep-alive sent after it is answered: the session answers
    // in order, so everything the packet brought has arrived.
    std::vector<std::string> Answers(const std::string& request)
    {
        const std::size_t before = client->Packets().size();
        client->Send(request);
        client->Send("<PKT><GBN>900000</GBN></PKT>");
        // The size check matters from the second call on: the last packet may then still be the
        // keep-alive answer of the call before, which would end the wait at once.
        EXPECT_TRUE(client->WaitFor(
            [before](auto& ps) { return ps.size() > before && RelayServer::Kind(ps.back()) == 900000; }));
        auto all = client->Packets();
        // Leaves out the closing keep-alive answer, so a test sees just what its request brought.
        return {all.begin() + std::ptrdiff_t(before), all.end() - 1};
    }

    std::unique_ptr<MarketFeed> feed;
    std::unique_ptr<RelayServer> relay;
    std::unique_ptr<MarketRelay> market;
    std::unique_ptr<RelayTestClient> client;
    // Oldest first, so back() is the latest trade.
    std::vector<MarketQuote> samsung;
};

TEST_F(RelayBookTest, SnapshotCarriesTheDaysTradesAndSideTextsAndSamplesFollowWithPxr)
{
    // At 50 steps a market second this is 120 seconds, enough for the samples to span more than
    // one minute.
    feed->Advance(6000);
    // Strictly more trades than the relay keeps, so the snapshot has to drop some; it also keeps
    // the index counted back from the end below in range.
    ASSERT_GT(samsung.size(), RelayBook::kRecentTrades);
    const auto answers =
        Answers("<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><P_SHOCODE></P_SHOCODE><MARKET>1</MARKET><SOC>1</SOC>"
                "<PXR>1</PXR></PKT>");
    ASSERT_EQ(answers.size(), 2u);
    const std::string& snap = answers[0];
    ASSERT_EQ(RelayServer::Kind(snap), 3003);
    const MarketQuote now = samsung.back();
    const auto trades = Lines(Tag(snap, "CMAP"));
    ASSERT_EQ(trades.size(), RelayBook::kRecentTrades);
    EXPECT_EQ(trades.front(), marketwire::QuoteText(now));
    // Newest first, the last line is the oldest trade kept: with 50 trades and 20 kept it would be
    // index 30.
    EXPECT_EQ(trades.back(), marketwire::QuoteText(samsung[samsung.size() - RelayBook::kRecentTrades]));
    EXPECT_EQ(Tag(snap, "YK"), RelayBook::ExpectedText(now));
    EXPECT_EQ(Tag(snap, "JHO"), RelayBook::AfterHoursText(now));
    EXPECT_EQ(Tag(snap, "UHO"), RelayBook::UhoText(now));
    EXPECT_EQ(Tag(snap, "HPKT"), marketwire::LevelText(now));

    const std::string& samples = answers[1];
    ASSERT_EQ(RelayServer::Kind(samples), 3015);
    EXPECT_EQ(Tag(samples, "SHCODE"), "005930");
    const auto lines = Lines(Tag(samples, "DATA"));
    ASSERT_FALSE(lines.empty());
    // One a market minute in which the stock traded, oldest first: "YYYYMMDDHHMMSS|bid|ask".
    const MarketQuote& first = samsung.front();
    // Skips the eight characters of the date, which the test does not fix, and compares from the
    // time on.
    EXPECT_EQ(lines.front().substr(8), marketwire::Hms(first.time) + "|" + std::to_string(first.bidTotal) + "|" +
                                           std::to_string(first.askTotal));
    // 14 digits of date and time, two bars and the two totals: nothing else may stand in the line.
    EXPECT_EQ(lines.front().size(),
              14 + 1 + std::to_string(first.bidTotal).size() + 1 + std::to_string(first.askTotal).size());
    // Text order is time order here, because each line is meant to start with a date and time of
    // fixed width.
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));

    // Without PXR 1 no samples follow.
    const auto plain = Answers("<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><P_SHOCODE>005930</P_SHOCODE></PKT>");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(RelayServer::Kind(plain[0]), 3003);
}

TEST_F(RelayBookTest, EveryMarketSecondTheCurrentStockGetsItsSideTexts)
{
    // Makes the stock current and waits for the answers, so they lie before the position counted
    // from next.
    Answers("<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><P_SHOCODE></P_SHOCODE></PKT>");
    const std::size_t before = client->Packets().size();
    feed->Advance(50 * 3);  // three market seconds
    client->Send("<PKT><GBN>900000</GBN></PKT>");
    ASSERT_TRUE(client->WaitFor([&](auto& ps) {
        // Counts from the saved position, because the keep-alive answer from the call above is
        // already in the list. Once the new one is there, the side texts sent before it are too.
        return std::count_if(ps.begin() + std::ptrdiff_t(before), ps.end(),
                             [](auto& p) { return RelayServer::Kind(p) == 900000; }) == 1;
    }));
    const auto all = client->Packets();
    std::map<std::string, int> sides;
    for (std::size_t i = before; i < all.size(); ++i) {
        const std::string res = Tag(all[i], "RES");
        if (res == "YK" || res == "JHO" || res == "UHO") {
            EXPECT_EQ(Tag(all[i], "STKCD"), "005930");
            ++sides[res];
        }
    }
    // Comparing the whole map also catches a kind that did not come at all, which a check inside
    // the loop would miss.
    EXPECT_EQ(sides, (std::map<std::string, int>{{"JHO", 3}, {"UHO", 3}, {"YK", 3}}));
    const MarketQuote now = feed->Model().Quote(feed->Model().Find("005930"));
    EXPECT_EQ(RelayBook::SidePacket("YK", now), "<PKT><GBN>2002</GBN><RES>YK</RES><STKCD>005930</STKCD><DATA>" +
                                                    RelayBook::ExpectedText(now) + "</DATA></PKT>");
}

TEST(RelayBookTexts, ThePhaseIsTheAuctionsBeforeTheOpenAndInTheLastTenMinutes)
{
    MarketQuote q;
    // Times are whole numbers read as HHMMSS, so 85959 is 08:59:59. The pairs sit on both sides of
    // each change: 85959 to 90000 and 151959 to 152000.
    for (const auto& [time, phase] :
         std::vector<std::pair<int, char>>{{85959, '3'}, {90000, '1'}, {151959, '1'}, {152000, '3'}, {153000, '3'}}) {
        q.time = time;
        EXPECT_EQ(marketwire::LevelText(q).back(), phase) << time;
    }
    q.time = 93001;
    q.price = 70100;
    q.volume = 12345;
    q.sign = 2;
    q.change = 600;
    q.changeRate = 0.86;
    // The time is padded to six digits, 93001 to 093001, and the volume of 12345 appears as 1234,
    // a tenth with the fraction dropped.
    EXPECT_EQ(RelayBook::ExpectedText(q), "093001|70100|1234|2|600|0.86");
}

}  // namespace
