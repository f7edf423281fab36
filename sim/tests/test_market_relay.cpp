// The relay server playing the market to clients over loopback: the stock master after the
// login, the snapshot of the stock made current, and then the quotes, order books and indexes of
// what each session registered for, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "RelayTestClient.h"
#include "sim/market/MarketFeed.h"
#include "sim/market/MarketRelay.h"
#include "sim/market/MarketWire.h"
#include "sim/relay/RelayServer.h"
#include "stand-ins/OVCommDEC/DecCodec.h"

using namespace std::chrono_literals;

namespace {

std::string Tag(const std::string& text, const char* tag)
{
    return RelayServer::Tag(text, tag).value_or("");
}

int Count(const std::vector<std::string>& packets, const std::string& res, const std::string& code = {})
{
    int n = 0;
    for (const auto& p : packets)
        n += RelayServer::Kind(p) == 2002 && Tag(p, "RES") == res &&
             (code.empty() || Tag(p, "STKCD") == code || Tag(p, "UPCODE") == code);
    return n;
}

class MarketAtRelay : public ::testing::Test {
protected:
    void SetUp() override
    {
        MarketConfig c;
        c.seed = 7;
        c.stocks = 300;
        c.rate = 10;
        feed_ = std::make_unique<MarketFeed>(c);
        feed_->AddListener([this](const MarketEvent& e) {
            if (e.kind == MarketEvent::Kind::Trade)
                trades_.push_back(e.quote);
        });
        relay_ = std::make_unique<RelayServer>(RelayOptions{});
        market_ = std::make_unique<MarketRelay>(*relay_, *feed_);
    }
    void TearDown() override
    {
        feed_->Stop();
        market_.reset();
        relay_.reset();
    }
    // A user-interface session logged in, with the stock master received.
    std::unique_ptr<RelayTestClient> LoggedIn()
    {
        auto c = std::make_unique<RelayTestClient>(relay_->Port());
        EXPECT_TRUE(c->Connected());
        c->Send("<PKT><GBN>1</GBN><ID></ID><VER>2</VER><OVSEQ>1234</OVSEQ><MOBILE>2</MOBILE></PKT>");
        EXPECT_TRUE(c->WaitFor([](auto& ps) {
            return std::any_of(ps.begin(), ps.end(), [](auto& p) { return RelayServer::Kind(p) == 3002; });
        }));
        return c;
    }

    std::unique_ptr<MarketFeed> feed_;
    std::unique_ptr<RelayServer> relay_;
    std::unique_ptr<MarketRelay> market_;
    std::vector<MarketQuote> trades_;  // the feed's thread only (Advance on the test thread)
};

}  // namespace

TEST_F(MarketAtRelay, TheLoginBringsTheStockMasterAndTheCurrentStockItsSnapshot)
{
    auto c = LoggedIn();
    const auto packets = c->Packets();
    ASSERT_EQ(RelayServer::Kind(packets[0]), 1);
    EXPECT_EQ(Tag(packets[0], "RTN"), "OK");
    const auto master = std::find_if(packets.begin(), packets.end(), [](auto& p) { return RelayServer::Kind(p) == 3002; });
    const std::string lines = ovdec::Decode(Tag(*master, "DATA")).value_or("");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 300);
    EXPECT_NE(lines.find("<SHCODE>035720</SHCODE><HNAME>카카오</HNAME>"), std::string::npos);

    feed_->Advance(500);
    c->Send("<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><P_SHOCODE></P_SHOCODE><MARKET>1</MARKET><SOC>1</SOC>"
            "<PXR>1</PXR></PKT>");
    ASSERT_TRUE(c->WaitFor([](auto& ps) { return RelayServer::Kind(ps.back()) == 3003; }));
    const std::string snap = c->Packets().back();
    const MarketQuote now = feed_->Model().Quote(feed_->Model().Find("005930"));
    EXPECT_EQ(Tag(snap, "SHCODE"), "005930");
    EXPECT_EQ(Tag(snap, "HNAME"), "삼성전자");
    EXPECT_EQ(Tag(snap, "CPKT"), marketwire::QuoteText(now));
    EXPECT_EQ(Tag(snap, "HPKT"), marketwire::LevelText(now));

    // A code the market does not list gets no snapshot and no quotes. The session answers its
    // packets in order, so the keep-alive's answer comes after the 3003 took effect.
    const auto keepAlive = [&](int n) {
        c->Send("<PKT><GBN>900000</GBN></PKT>");
        return c->WaitFor([n](auto& ps) {
            return std::count_if(ps.begin(), ps.end(), [](auto& p) { return RelayServer::Kind(p) == 900000; }) == n;
        });
    };
    c->Send("<PKT><GBN>3003</GBN><SHCODE>999999</SHCODE><P_SHOCODE>005930</P_SHOCODE></PKT>");
    ASSERT_TRUE(keepAlive(1));
    feed_->Advance(300);
    ASSERT_TRUE(keepAlive(2));
    const auto after = c->Packets();
    EXPECT_EQ(Count(after, "CPRC"), 0);
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](auto& p) { return RelayServer::Kind(p) == 3003; }), 1);
}

TEST_F(MarketAtRelay, EachSessionGetsTheQuotesOfTheCodesItRegisteredAndNothingElse)
{
    auto a = LoggedIn();
    auto b = LoggedIn();
    // a: the current stock 005930; b: its balance pane holds 000660 and 035720, and the indexes.
    a->Send("<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><P_SHOCODE></P_SHOCODE></PKT>");
    b->Send("<PKT><GBN>3025</GBN><SHCODES>000660|035720|</SHCODES></PKT>");
    b->Send("<PKT><GBN>3021</GBN><UPCODES>001|301</UPCODES></PKT>");
    ASSERT_TRUE(a->WaitFor([](auto& ps) { return RelayServer::Kind(ps.back()) == 3003; }));
    ASSERT_TRUE(b->WaitFor([](auto& ps) { return Count(ps, "JISU") == 2; }));
    ASSERT_TRUE(b->WaitFor([](auto& ps) {
        return std::any_of(ps.begin(), ps.end(), [](auto& p) { return RelayServer::Kind(p) == 3025; });
    }));
    EXPECT_EQ(market_->Codes(1), (std::set<std::string>{"005930"}));

    ASSERT_EQ(feed_->Advance(3000), 3000);  // five minutes of market time
    std::map<std::string, int> traded;
    for (const auto& t : trades_)
        ++traded[t.code];
    ASSERT_GT(traded["005930"], 10);
    ASSERT_GT(traded["000660"], 10);

    ASSERT_TRUE(a->WaitFor([&](auto& ps) { return Count(ps, "CPRC") == traded["005930"]; }));
    ASSERT_TRUE(b->WaitFor([&](auto& ps) {
        return Count(ps, "CPRC") == traded["000660"] + traded["035720"] && Count(ps, "JISU") == 2 + 2 * 300;
    }));
    const auto pa = a->Packets(), pb = b->Packets();
    EXPECT_EQ(Count(pa, "CPRC", "005930"), traded["005930"]);
    EXPECT_EQ(Count(pa, "HOGA", "005930"), traded["005930"]);  // the order book of the current stock
    EXPECT_EQ(Count(pa, "JISU"), 0);
    EXPECT_EQ(Count(pb, "HOGA"), 0);
    EXPECT_EQ(Count(pb, "CPRC", "000660"), traded["000660"]);

    // The quotes are the trades, in order, with the figures the market had.
    std::vector<std::string> sent, want;
    for (const auto& p : pa)
        if (Count({p}, "CPRC"))
            sent.push_back(Tag(p, "DATA"));
    for (const auto& t : trades_)
        if (t.code == "005930")
            want.push_back(marketwire::QuoteText(t));
    EXPECT_EQ(sent, want);

    // Making another stock current moves a's quotes to it.
    a->Send("<PKT><GBN>3003</GBN><SHCODE>000660</SHCODE><P_SHOCODE>005930</P_SHOCODE></PKT>");
    ASSERT_TRUE(a->WaitFor([](auto& ps) { return RelayServer::Kind(ps.back()) == 3003; }));
    trades_.clear();
    const int before = Count(a->Packets(), "CPRC");
    feed_->Advance(1000);
    traded.clear();
    for (const auto& t : trades_)
        ++traded[t.code];
    ASSERT_TRUE(a->WaitFor([&](auto& ps) { return Count(ps, "CPRC") == before + traded["000660"]; }));
    EXPECT_EQ(Count(a->Packets(), "CPRC", "005930"), int(want.size()));
}

// ovsim's own stepping thread: quotes arrive with nobody stepping by hand.
TEST_F(MarketAtRelay, TheRunningFeedPushesQuotesOfItsOwnAccord)
{
    auto a = LoggedIn();
    a->Send("<PKT><GBN>3021</GBN><UPCODES>001|301</UPCODES></PKT>");
    ASSERT_TRUE(a->WaitFor([](auto& ps) { return Count(ps, "JISU") == 2; }));
    feed_->Start();
    // Ten trades a second: an index update every market second.
    EXPECT_TRUE(a->WaitFor([](auto& ps) { return Count(ps, "JISU", "001") >= 3; }, 20s));
    feed_->Stop();
}
