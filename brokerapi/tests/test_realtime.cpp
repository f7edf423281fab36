// Real-time registration and dispatch: the registration texts sent for new keys only, the
// unregistration texts for keys nobody wants any more, record splitting with bounds, and delivery
// to exactly the windows whose keys match, '*' wildcards included.
#include <gtest/gtest.h>

#include "RequestTestSupport.h"
#include "brokerapi/realtime/CRealTimeFeed.h"
#include "brokerapi/realtime/RealRecordSplitter.h"

using namespace vexa;
using namespace vexa::test;

namespace {

// A record is its body behind a two-byte length, high byte first, and the length does not count
// itself. "S3_005930price=100" is 3 + 6 + 9 = 18 characters, so it starts with the bytes 0x00
// 0x12. A body over 65535 bytes would get a wrong length, since only two bytes are kept.
std::string Record(const std::string& body)
{
    std::string r;
    r.push_back(char(body.size() >> 8));
    r.push_back(char(body.size() & 0xFF));
    return r + body;
}

// The view points into the string and copies nothing, so the string has to outlive the call that
// reads it. A temporary passed directly in the call expression lasts just long enough.
ByteView V(const std::string& s)
{
    return ByteView(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// Holds copies taken from the block while the handler runs, so the later comparisons do not depend
// on how long the block itself lives.
struct Delivered {
    ovp::Hwnd window;
    std::string code, receivedKey, registeredKey, data;
    int keyLength;
};

class RealTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session is shared beyond the fixture, so it is reset here; otherwise a lastError
        // left by one test would show up in the next.
        Session() = SessionInfo{};
        SetLoginSessionForTesting(LoggedIn());
        for (auto* w : {&a, &b, &c}) {
            ASSERT_TRUE(w->Create("rt"));
            // The loop pointer is captured by value because it changes on each pass; by reference,
            // the handlers would not each keep their own window.
            w->onMessage = [this, w](const Msg& m) {
                // 1024 is the messageBase given to the transport below, and 4 is the offset of the
                // real-time data message. Other messages are ignored, so they cannot disturb the
                // delivery counts.
                if (m.msg != 1024 + 4)
                    return;
                const auto& blk = *reinterpret_cast<const RealDataBlock*>(m.l);
                delivered.push_back({w->handle(), blk.code, blk.receivedKey, blk.registeredKey,
                                     std::string(blk.data, std::size_t(blk.dataLength)), blk.keyLength});
            };
        }
        CRealTimeFeed::Transport t;
        // The flag is read at each call rather than copied, so a test can drop and restore the
        // connection in the middle of its run.
        t.hasSocket = [this] { return socket; };
        // Both senders write to one list with the type character in front, so a test sees the
        // order across them: 'A' registers, 'B' unregisters and 'H' is sent at logout.
        t.sendRealText = [this](char type, ByteView text) { texts.push_back(std::string(1, type) + Str(text)); };
        t.sendFrame = [this](char type, ByteView p) { texts.push_back(std::string(1, type) + Str(p)); };
        t.messageBase = [] { return 1024; };
        t.localError = [this](ovp::Hwnd, int code) { localErrors.push_back(code); };
        feed = std::make_unique<CRealTimeFeed>(t);
    }
    void TearDown() override
    {
        // texts and localErrors are declared after feed and would be destroyed before it. Ending
        // the feed here keeps them alive for any callback made during its destruction.
        feed.reset();
        SetLoginSessionForTesting({});
    }
    // Keys are passed as one run of characters cut into pieces of len: "005930000660" with 6 is
    // two keys. An empty string with 0 registers the code without a key.
    int Advise(CallerWindow& w, const char* code, const std::string& keys, int len)
    {
        return feed->AdviseRealData(w.handle(), code, keys.c_str(), len);
    }
    int Unadvise(CallerWindow& w, const char* code, const std::string& keys, int len)
    {
        return feed->UnadviseRealData(w.handle(), code, keys.c_str(), len);
    }

    CallerWindow a, b, c;
    std::unique_ptr<CRealTimeFeed> feed;
    std::vector<std::string> texts;
    std::vector<int> localErrors;
    std::vector<Delivered> delivered;
    bool socket = true;
};

TEST_F(RealTime, OneRegistrationPerKeyAndUnregistrationWhenNobodyWantsIt)
{
    EXPECT_EQ(Advise(a, "S3_", "005930000660", 6), 1);
    EXPECT_EQ(Advise(a, "S3_", "005930", 6), 1);  // again from the same window: nothing new
    EXPECT_EQ(Advise(b, "S3_", "005930", 6), 1);  // a second window: nothing new
    // 035720 is new but 005930 is already registered, so the text sent carries only the first:
    // "AS3_|035720;".
    EXPECT_EQ(Advise(b, "S3_", "035720005930", 6), 1);
    EXPECT_EQ(Advise(a, "MS1", "", 0), 1);
    ASSERT_EQ(texts, (std::vector<std::string>{"AS3_|005930000660;", "AS3_|035720;", "AMS1|;"}));
    texts.clear();

    EXPECT_EQ(Unadvise(a, "S3_", "005930", 6), 1);  // b still wants it
    EXPECT_TRUE(texts.empty());
    // b was the last window holding either key, so both leave in one text, in the order given
    // here.
    EXPECT_EQ(Unadvise(b, "S3_", "005930035720", 6), 1);
    EXPECT_EQ(texts, (std::vector<std::string>{"BS3_|005930035720;"}));
    texts.clear();

    // A window's own removal writes one group per key left empty.
    EXPECT_EQ(feed->UnadviseWindow(a.handle()), 1);
    EXPECT_EQ(texts, (std::vector<std::string>{"BS3_|000660;MS1|;"}));
    // The window has no registrations left after the call above, which is reported as -3 rather
    // than as success.
    EXPECT_EQ(feed->UnadviseWindow(a.handle()), -3);
    EXPECT_TRUE(feed->registry().empty());
}

TEST_F(RealTime, RefusalsWithoutLoginSocketOrWithOverlongKeys)
{
    SetLoginSessionForTesting({});
    EXPECT_EQ(Advise(a, "S3_", "005930", 6), 0);
    // A missing login is reported twice with the same code, through the callback and in the
    // session's lastError.
    EXPECT_EQ(localErrors, std::vector<int>{-7});
    EXPECT_EQ(Session().lastError, -7);
    SetLoginSessionForTesting(LoggedIn());
    socket = false;
    EXPECT_EQ(Advise(a, "S3_", "005930", 6), 0);
    EXPECT_EQ(Unadvise(a, "S3_", "005930", 6), 0);
    // The window holds nothing here either, yet the answer is -2 and not -3: the socket is checked
    // before the registrations.
    EXPECT_EQ(feed->UnadviseWindow(a.handle()), -2);
    socket = true;
    // The record's key fields hold 32 characters: a wider key could never be delivered whole.
    EXPECT_EQ(Advise(a, "XX_", std::string(33, 'k'), 33), 0);
    EXPECT_EQ(Advise(a, "XX_", std::string(32, 'k'), 32), 1);
    // One text in total also proves that none of the refused calls above sent anything.
    EXPECT_EQ(texts, (std::vector<std::string>{"AXX_|" + std::string(32, 'k') + ";"}));
}

TEST_F(RealTime, RecordsReachExactlyTheMatchingWindows)
{
    Advise(a, "S3_", "005930", 6);
    Advise(b, "S3_", "0059**", 6);  // the first four characters decide
    Advise(c, "S3_", "******", 6);  // every key of the code
    Advise(c, "H1_", "00*930", 6);  // '*' inside the span is compared literally
    Advise(a, "JIF", "", 0);
    // The last two records belong to codes nobody registered. H1_001930 must miss as well: c's key
    // 00*930 has its '*' inside the compared span, so only a literal '*' in that position matches.
    const std::string payload = Record("S3_005930price=100") + Record("S3_005999p2") + Record("S3_123456p3") +
                                Record("H1_00*930h") + Record("H1_001930x") + Record("JIFmarket") +
                                Record("IJ_999keepalive") + Record("K3_005930nobody");
    // The explicit size 5 is needed because the literal begins with a zero byte; without it the
    // string would be empty. The two length bytes stay zero, and the expected deliveries do not
    // depend on them.
    const std::string inner = std::string("\0\0\x03\0D", 5) + payload;
    feed->OnFrame(V(inner));
    PumpAll();
    struct Want {
        ovp::Hwnd w;
        const char* code;
        const char* recv;
        const char* reg;
        const char* data;
    };
    // Order matters: records come in payload order, and within one record the windows follow their
    // order of registration. S3_005930 therefore goes to a, b and c, while S3_005999 misses a's
    // whole key and goes to b and c.
    const Want want[] = {
        {a.handle(), "S3_", "005930", "005930", "price=100"}, {b.handle(), "S3_", "005930", "0059**", "price=100"},
        {c.handle(), "S3_", "005930", "******", "price=100"}, {b.handle(), "S3_", "005999", "0059**", "p2"},
        {c.handle(), "S3_", "005999", "******", "p2"},        {c.handle(), "S3_", "123456", "******", "p3"},
        {c.handle(), "H1_", "00*930", "00*930", "h"},         {a.handle(), "JIF", "", "", "market"},
    };
    // Stops the test on a mismatch, because the loop below indexes delivered by the size of want.
    ASSERT_EQ(delivered.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(delivered[i].window, want[i].w);
        EXPECT_EQ(delivered[i].code, want[i].code);
        EXPECT_EQ(delivered[i].receivedKey, want[i].recv);
        EXPECT_EQ(delivered[i].registeredKey, want[i].reg);
        EXPECT_EQ(delivered[i].data, want[i].data);
    }
}

// A code whose keys are all whole (no '*') is matched through an index, which must follow every
// registration and removal; a '*' key added later brings back the look at every key, in order.
TEST_F(RealTime, WholeKeysFollowRegistrationsAndRemovals)
{
    Advise(a, "S3_", "005930000660", 6);
    Advise(b, "S3_", "000660", 6);
    // Clears earlier deliveries first, so each result covers one frame only. Every entry joins
    // received key, registered key and data, as in "005930/005930/p1", which shows which
    // registration matched.
    auto send = [&](const std::string& records) {
        delivered.clear();
        feed->OnFrame(V(std::string("\0\0\x03\0D", 5) + records));
        PumpAll();
        std::vector<std::pair<ovp::Hwnd, std::string>> got;
        for (const auto& d : delivered)
            got.emplace_back(d.window, d.receivedKey + "/" + d.registeredKey + "/" + d.data);
        return got;
    };
    using Got = std::vector<std::pair<ovp::Hwnd, std::string>>;
    const std::string three = Record("S3_005930p1") + Record("S3_000660p2") + Record("S3_035720p3");
    EXPECT_EQ(
        send(three),
        (Got{{a.handle(), "005930/005930/p1"}, {a.handle(), "000660/000660/p2"}, {b.handle(), "000660/000660/p2"}}));

    // a keeps 000660, so p2 must still reach it while p1 now reaches nobody. c's new key picks up
    // p3, which had no taker before.
    Unadvise(a, "S3_", "005930", 6);
    Advise(c, "S3_", "035720", 6);
    EXPECT_EQ(
        send(three),
        (Got{{a.handle(), "000660/000660/p2"}, {b.handle(), "000660/000660/p2"}, {c.handle(), "035720/035720/p3"}}));

    Advise(c, "S3_", "0357**", 6);  // registered after the whole keys: delivered after them
    EXPECT_EQ(
        send(Record("S3_035720p4") + Record("S3_035799p5")),
        (Got{{c.handle(), "035720/035720/p4"}, {c.handle(), "035720/0357**/p4"}, {c.handle(), "035799/0357**/p5"}}));

    // With the '*' key gone only whole keys remain for the code, and c must still receive 035720
    // through its other registration.
    Unadvise(c, "S3_", "0357**", 6);
    feed->UnadviseWindow(b.handle());
    EXPECT_EQ(send(three), (Got{{a.handle(), "000660/000660/p2"}, {c.handle(), "035720/035720/p3"}}));
}

TEST_F(RealTime, SplittingStopsAtTheEndOrALengthPastItAndSkipsUnfitRecords)
{
    struct Case {
        const char* name;
        std::string payload;
        std::vector<std::string> records;
    };
    // A zero length or one running past the payload ends the split, so S3_c is lost in the first
    // case and the claimed 9 bytes with 3 left yield nothing. A record of unfit size is only
    // stepped over, and S3_ok behind it still arrives. The upper limit is 5120 bytes with the code
    // included: 3 + 5117 fits, 3 + 5118 does not.
    const Case cases[] = {
        {"two records then a zero length",
         Record("S3_a") + Record("S3_bb") + std::string(2, '\0') + Record("S3_c"),
         {"S3_a", "S3_bb"}},
        {"a length running past the payload", Record("S3_a") + std::string("\x00\x09S3_", 5), {"S3_a"}},
        {"a lone length byte", Record("S3_a") + std::string(1, '\x01'), {"S3_a"}},
        {"too short to hold a code", Record("S3") + Record("S3_ok"), {"S3_ok"}},
        {"larger than the work area", Record("S3_" + std::string(5118, 'x')) + Record("S3_ok"), {"S3_ok"}},
        {"exactly the work area", Record("S3_" + std::string(5117, 'x')), {"S3_" + std::string(5117, 'x')}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        std::vector<std::string> got;
        RealRecordSplitter::Split(V(tc.payload), [&](ByteView r) { got.push_back(Str(r)); });
        EXPECT_EQ(got, tc.records);
    }
}

TEST_F(RealTime, ARecordShorterThanItsKeyReachesNobody)
{
    Advise(a, "S3_", "005930", 6);
    // "0059" has four of the six key characters and is passed over. The second record ends exactly
    // at its key, which is enough: it is delivered with empty data.
    const std::string inner = std::string("\0\0\x03\0D", 5) + Record("S3_0059") + Record("S3_005930");
    feed->OnFrame(V(inner));
    PumpAll();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].data, "");
}

TEST_F(RealTime, LogoutUnregistersAccountsThenTheUser)
{
    // No feed was registered in this test, so the texts come from the login session set in SetUp
    // alone.
    EXPECT_EQ(feed->Logout(), 1);
    EXPECT_EQ(texts, (std::vector<std::string>{"H55501012345", "H55501099999", "HSSC6XYZdemo"}));
}

TEST_F(RealTime, TheManagersOwnAndNoticeFeeds)
{
    EXPECT_EQ(feed->RegisterOwnFeeds(), 1);
    feed->RegisterNoticeFeeds(1);
    feed->RegisterNoticeFeeds(1);  // no change of the flag: nothing
    // The first two texts come from RegisterOwnFeeds and the last two from the notice feeds.
    // Setting the flag back to 0 withdraws just those two, leaving EXT and LOC registered.
    EXPECT_EQ(texts, (std::vector<std::string>{"AEXT|;", "ALOC|;", "AMS1|;", "AMST|88888888888;"}));
    texts.clear();
    feed->RegisterNoticeFeeds(0);
    EXPECT_EQ(texts, (std::vector<std::string>{"BMS1|;", "BMST|88888888888;"}));
    texts.clear();
    // After a failed login the duplicate-login feeds are refused.
    feed->Clear();
    SetLoginSessionForTesting({});
    EXPECT_EQ(feed->RegisterOwnFeeds(), 0);
    EXPECT_TRUE(texts.empty());
}

}  // namespace
