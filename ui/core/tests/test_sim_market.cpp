// The user interface's relay session and data hub against ovsim's relay playing a market: the
// whole stock master after the login, a category list with the market's quotes, the records
// following the trades, and the indexes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/clock/Clock.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "sim/market/MarketFeed.h"
#include "sim/market/MarketRelay.h"
#include "sim/market/MarketWire.h"
#include "sim/relay/RelayServer.h"
#include "stand-ins/OVCommDEC/DecCodec.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/relay/CRelaySession.h"

namespace ovui {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The relay session hands every packet to the hub, on this thread, as the dispatch thread would.
class MarketHost : public CRelaySession::Host, public CDataHub::Windows {
public:
    // Relay session.
    void Log(int, const std::u16string&) override {}
    void ClearIncoming() override {}
    bool EngineLoggedIn() override { return false; }
    // The host exists before the hub does, so the pointer may still be null here. Deliver does not
    // check it: the hub must be set before a session starts.
    bool HubLoggedIn() override { return hub && hub->LoggedIn(); }
    void Deliver(std::unique_ptr<ov::Packet> p) override { hub->ProcessPacket(*p); }
    // Hub windows.
    void LoginRefused() override {}
    void LoginDone(int) override {}
    void QuoteChanged(const std::u16string&) override { ++quotes; }
    void AlarmReached(std::unique_ptr<ov::Packet>) override {}
    void FavoritesChanged(bool) override {}
    void AlarmsChanged(bool) override {}
    // Stays -1 until the category is complete, then holds the number the hub reports; the test
    // waits for it to leave -1.
    void CategoryComplete(int e) override { end = e; }
    void FavoritesReloaded() override {}
    void PxrChanged(const std::u16string&) override {}
    // The codec works on UTF-8, so the text is converted on the way in and back. Text that does
    // not decode becomes empty.
    std::u16string DecodeData(const std::u16string& text) override
    {
        return ovp::Utf8ToUtf16(ovdec::Decode(ovp::Utf16ToUtf8(text)).value_or(""));
    }
    // Returns at once, so a pause asked for by the session or the hub does not hold up the test.
    void Pause(std::chrono::milliseconds) override {}

    // Not owned. The hub is built with this host, so the pointer back can only be filled in
    // afterwards, at the end of SetUp.
    CDataHub* hub = nullptr;
    int end = -1;
    int quotes = 0;
};

class MarketAtTheHub : public ::testing::Test {
protected:
    void SetUp() override
    {
        ovp::test::OffscreenApp();
        ovp::SetClockForTesting(&clock);
        folder = fs::temp_directory_path() / ("ui-market-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        MarketConfig c;
        // A fixed seed, and 20 steps to a second of trading: the tests write Advance(20 *
        // seconds).
        c.seed = 4;
        c.rate = 20;
        feed = std::make_unique<MarketFeed>(c);
        relay = std::make_unique<::RelayServer>(::RelayOptions{});
        market = std::make_unique<MarketRelay>(*relay, *feed);
        hub = std::make_unique<CDataHub>(folder, host, 20261214);
        host.hub = hub.get();
    }
    void TearDown() override
    {
        // The feed stops first, then the market goes before the relay and feed it was built on. A
        // test's session is a local and is gone by now, so the hub outlives it.
        feed->Stop();
        market.reset();
        relay.reset();
        hub.reset();
        ovp::SetClockForTesting(nullptr);
        fs::remove_all(folder);
    }
    // Serves events while it waits, for at most 20 s; false means that the condition was not met
    // in time.
    bool Until(const std::function<bool()>& done) { return ovp::test::ServeUntil(done, 20s); }

    ovp::ManualClock clock{1000};
    fs::path folder;
    MarketHost host;
    std::unique_ptr<MarketFeed> feed;
    std::unique_ptr<::RelayServer> relay;
    std::unique_ptr<MarketRelay> market;
    std::unique_ptr<CDataHub> hub;
};

TEST_F(MarketAtTheHub, TheMasterACategoryAndItsQuotesReachTheHub)
{
    CRelaySession session("127.0.0.1", relay->Port(), 1234, host);
    session.Start();
    // The login alone is not enough: the stocks are looked up right after this, so the whole
    // master of 2500 must be in.
    ASSERT_TRUE(Until([&] { return hub->LoggedIn() && hub->StocksByName().size() == 2500; }));
    const auto samsung = hub->FindStock(u"005930");
    ASSERT_NE(samsung, nullptr);
    EXPECT_EQ(samsung->GetTag("HNAME"), u"삼성전자");
    EXPECT_EQ(samsung->GetTag("KPRC"), u"71500");
    EXPECT_EQ(samsung->GetTag("UPLMTPRICE"), u"92900");

    // The risers of the whole market, after ten minutes of trading.
    feed->Advance(20 * 600);
    // Done before the request is sent, so that the category is in place when its first record
    // arrives.
    hub->ResetCategory(ov::category::kSurge);
    ov::Packet request(ov::kind::kCategoryRequest);
    request.AddTag("P_SHCODES", u"");
    request.AddTag("IDX", u"3004");
    request.AddTag("MARKET", u"0");
    request.AddTag("CHK", u"0");
    ASSERT_GT(session.SendPacket(request), 0);
    ASSERT_TRUE(Until([&] { return host.end >= 0; }));
    EXPECT_EQ(host.end, MarketRelay::kCategorySize);
    ASSERT_EQ(int(hub->Records().size()), MarketRelay::kCategorySize);
    // The first eight characters are the date. Trading starts at 09:00:00, and 12000 steps at 20 a
    // second are 600 seconds, which gives 09:10:00.
    EXPECT_EQ(hub->LastTime().substr(8), u"091000");

    // Trading goes on: every record follows its stock's trades to the market's last price.
    feed->Advance(20 * 120);
    // Reachable because the feed is not advanced again, so the last prices stand still while the
    // quotes catch up. A record whose code the market does not know never settles. An empty list
    // would pass, but its size was checked above.
    const auto settled = [&] {
        for (const auto& r : hub->Records()) {
            const int stock = feed->Model().Find(ovp::Utf16ToUtf8(r.code));
            if (stock < 0 || r.price != feed->Model().Quote(stock).price)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(Until(settled));
    EXPECT_GT(host.quotes, 0);

    // The indexes asked for arrive as the market computes them.
    ov::Packet indexes(ov::kind::kIndexSubscribe);
    indexes.AddTag("UPCODES", u"001|301");
    ASSERT_GT(session.SendPacket(indexes), 0);
    // Waits for 301, the last one asked for; the loop then reads 001 without a wait of its own.
    ASSERT_TRUE(Until([&] { return !hub->IndexText(u"301").empty(); }));
    for (const MarketIndexValue& v : feed->Model().Indexes()) {
        // Not among the codes asked for above.
        if (v.upcode == "101")
            continue;
        // Searched for and not compared whole, since the hub's text may hold more than the
        // market's values.
        EXPECT_NE(ovp::Utf16ToUtf8(hub->IndexText(ovp::Utf8ToUtf16(v.upcode))).find(marketwire::IndexText(v)),
                  std::string::npos)
            << v.upcode;
    }
}

}  // namespace
}  // namespace ovui
