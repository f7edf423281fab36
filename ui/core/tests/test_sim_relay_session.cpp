// The relay session against ovsim's relay server: the login on connect, the keep-alive every 10
// seconds on the platform clock, a dropped link logged and logged in again, a Korean packet as its
// UTF-8 bytes, pushed packets delivered, and a frame past the receive cap closing the connection;
// a fast feed read on the socket's own thread reaches the GUI thread whole, in order and a read at a
// time, and a drop under it is still seen; the socket is read as the feed arrives; a receiver waiting in an event loop
// of its own within a hand-over does not hold back the workers it handed packets to; a feed through a link that holds
// every byte back and passes it on in large writes keeps up with the market.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <QEventLoop>
#include <QTimer>

#include "common/packet/PacketWorker.h"
#include "platform/clock/Clock.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "sim/relay/RelayServer.h"
#include "ui/core/app/FrameFeed.h"
#include "ui/core/relay/CRelaySession.h"
#include "ui/core/tests/BusyFeed.h"

namespace ovui {
namespace {
using namespace std::chrono_literals;

class SessionHost : public CRelaySession::Host {
public:
    void Log(int level, const std::u16string& text) override
    {
        logs.push_back(std::to_string(level) + " " + ovp::Utf16ToUtf8(text));
    }
    void ClearIncoming() override { ++clears; }
    bool EngineLoggedIn() override { return engineLoggedIn; }
    bool HubLoggedIn() override { return false; }
    void Deliver(std::unique_ptr<ov::Packet> p) override { delivered.push_back(p->GetText()); }
    std::vector<std::string> logs;
    std::vector<std::u16string> delivered;
    int clears = 0;
    bool engineLoggedIn = false;
};

const char kLogin[] = "<PKT><GBN>1</GBN><ID></ID><VER>2</VER><OVSEQ>1234</OVSEQ><MOBILE>2</MOBILE></PKT>";

std::vector<std::string> Texts(const ::RelayServer& relay, int session)
{
    std::vector<std::string> out;
    for (const auto& r : relay.Packets())
        if (r.session == session)
            out.push_back(r.text);
    return out;
}

class RelaySession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ovp::test::OffscreenApp();
        ovp::SetClockForTesting(&clock);
        relay = std::make_unique<::RelayServer>(
            ::RelayOptions{.dataFolder = std::filesystem::path(std::getenv("OV_SOURCE_DIR")) / "sim/data/relay"});
    }
    void TearDown() override
    {
        relay.reset();
        ovp::SetClockForTesting(nullptr);
    }
    bool Until(const std::function<bool()>& done) { return ovp::test::ServeUntil(done, 10s); }
    std::size_t KeepAlives(int session)
    {
        std::size_t n = 0;
        for (const auto& t : Texts(*relay, session))
            n += t == "<PKT><GBN>900000</GBN></PKT>";
        return n;
    }

    ovp::ManualClock clock{1000};
    std::unique_ptr<::RelayServer> relay;
    SessionHost host;
};

TEST_F(RelaySession, LoginKeepAliveAndReconnect)
{
    CRelaySession session("127.0.0.1", relay->Port(), 1234, host);
    session.Start();
    ASSERT_TRUE(Until([&] { return !Texts(*relay, 1).empty(); }));
    EXPECT_EQ(Texts(*relay, 1).front(), kLogin);
    EXPECT_EQ(host.clears, 1);
    EXPECT_EQ(host.logs.front(), "4 오르반트레이더에 로그인 합니다.");
    // The server's login answer arrives.
    ASSERT_TRUE(Until([&] { return !host.delivered.empty(); }));
    EXPECT_EQ(ov::Packet(host.delivered.front()).GetGBN(), ov::kind::kRelayLogin);

    // One keep-alive per 10 seconds of the clock, none before.
    clock.advance(9999ms);
    ovp::test::ServeFor(50ms);
    EXPECT_EQ(KeepAlives(1), 0u);
    clock.advance(1ms);
    ASSERT_TRUE(Until([&] { return KeepAlives(1) == 1; }));
    // Its answer arrives before the next tick (a keep-alive without one ends the connection).
    ASSERT_TRUE(Until([&] {
        return std::count_if(host.delivered.begin(), host.delivered.end(),
                             [](const auto& t) { return ov::Packet(t).GetGBN() == ov::kind::kKeepAlive; }) == 1;
    }));
    clock.advance(10s);
    ASSERT_TRUE(Until([&] { return KeepAlives(1) == 2; }));

    // A Korean packet leaves as its UTF-8 bytes; the full-width '％' the packet holds is '%' on
    // the wire again.
    ov::Packet memo(ov::kind::kMemo);
    memo.AddTag("SHCODE", u"005930");
    memo.AddTag("MEMO", u"똠방각하 5%");
    EXPECT_GT(session.SendPacket(memo), 0);
    ASSERT_TRUE(Until([&] { return Texts(*relay, 1).size() >= 4; }));
    EXPECT_EQ(Texts(*relay, 1)[3], "<PKT><GBN>3026</GBN><SHCODE>005930</SHCODE><MEMO>똠방각하 5%</MEMO></PKT>");

    // The link drops: at the next tick one log line, a second later a new connection and login.
    relay->CloseSessions();
    ASSERT_TRUE(Until([&] { return !session.IsConnected(); }));
    clock.advance(10s);
    ASSERT_TRUE(Until([&] { return host.logs.size() >= 2; }));
    EXPECT_EQ(host.logs[1], "0 오르반트레이더와의 접속이 끊겼습니다. 1초후 재접속합니다.");
    clock.advance(1s);
    ASSERT_TRUE(Until([&] { return !Texts(*relay, 2).empty(); }));
    EXPECT_EQ(Texts(*relay, 2).front(), kLogin);
    EXPECT_EQ(host.clears, 2);
}

TEST_F(RelaySession, PushedPacketsAndTheReceiveCap)
{
    CRelaySession session("127.0.0.1", relay->Port(), 1234, host, 1024);
    const auto ofKind = [&](int kind) {
        std::vector<std::u16string> out;
        for (const auto& t : host.delivered)
            if (ov::ToInt(ov::Packet(t).GetGBN()) == kind)
                out.push_back(t);
        return out;
    };
    session.Start();
    ASSERT_TRUE(Until([&] { return relay->Sessions() == 1 && !ofKind(1).empty(); }));
    ASSERT_EQ(relay->Push(1234, "<PKT><GBN>2002</GBN><RES>CPRC</RES><STKCD>005930</STKCD><DATA>1|2</DATA></PKT>"), 1);
    ASSERT_TRUE(Until([&] { return !ofKind(2002).empty(); }));
    EXPECT_EQ(ofKind(2002)[0], u"<PKT><GBN>2002</GBN><RES>CPRC</RES><STKCD>005930</STKCD><DATA>1|2</DATA></PKT>");

    // A frame longer than the cap: the connection is dropped rather than the buffer grown.
    relay->Push(1234, "<PKT><GBN>3013</GBN><DATA>" + std::string(4000, 'x') + "</DATA></PKT>");
    ASSERT_TRUE(Until([&] { return !session.IsConnected(); }));
    EXPECT_TRUE(ofKind(3013).empty());
    clock.advance(10s);
    ASSERT_TRUE(Until([&] { return host.logs.size() >= 2; }));
    clock.advance(1s);
    ASSERT_TRUE(Until([&] { return !Texts(*relay, 2).empty(); }));
}

TEST_F(RelaySession, ARelayThatFallsSilentIsLeftAndLoggedInAgain)
{
    // The connection stays open but the server answers nothing, not even the keep-alive: after a
    // whole keep-alive period without a byte the session drops it, tells the user and logs in anew.
    CRelaySession session("127.0.0.1", relay->Port(), 1234, host);
    session.Start();
    ASSERT_TRUE(Until([&] { return !host.delivered.empty(); }));  // the login answer
    relay->SetFaults(RelayFaults{.silent = true});
    // Bytes the server sent before it fell silent may still arrive during the first period; the
    // connection is dropped at the latest one whole period after them.
    for (std::size_t tick = 1; tick <= 3 && host.logs.size() < 2; ++tick) {
        clock.advance(10s);
        Until([&] { return KeepAlives(1) == tick || host.logs.size() >= 2; });
        ovp::test::ServeFor(100ms);
    }
    ASSERT_GE(KeepAlives(1), 1u);
    ASSERT_TRUE(Until([&] { return host.logs.size() >= 2; }));
    EXPECT_EQ(host.logs[1], "0 오르반트레이더와의 접속이 끊겼습니다. 1초후 재접속합니다.");
    EXPECT_FALSE(session.IsConnected());
    relay->SetFaults(RelayFaults{});
    clock.advance(1s);
    ASSERT_TRUE(Until([&] { return !Texts(*relay, 2).empty(); }));
    EXPECT_EQ(Texts(*relay, 2).front(), kLogin);
    ASSERT_TRUE(Until([&] { return session.IsConnected() && host.delivered.size() >= 2; }));
}

TEST(RelayHandOver, OnceAFrameOrOnABusyMachineThreeTheBulkEarly)
{
    // Times within the frame that ends at `end`, in microseconds from that end, and the hand-over
    // that follows each: a hand-over's own time is past, the next one is due.
    const auto end = GridFrameEnd(std::chrono::steady_clock::now());
    struct Case {
        int nowUs;
        bool inParts;  // a busy machine's
        int dueUs;
    };
    for (const Case c : {Case{-15'900, true, -4'400}, Case{-4'401, true, -4'400}, Case{-4'400, true, -2'400},
                         Case{-3'000, true, -2'400}, Case{-2'400, true, -400}, Case{-401, true, -400},
                         Case{-400, true, 16'000 - 4'400}, Case{-100, true, 16'000 - 4'400}, Case{-15'900, false, -400},
                         Case{-3'000, false, -400}, Case{-401, false, -400}, Case{-400, false, 16'000 - 400}}) {
        SCOPED_TRACE(std::to_string(c.nowUs) + (c.inParts ? " in parts" : " once"));
        EXPECT_EQ(COVSocket::NextHandOver(end + std::chrono::microseconds(c.nowUs), c.inParts),
                  end + std::chrono::microseconds(c.dueUs));
    }
}

TEST_F(RelaySession, AFastFeedReachesTheGuiWholeInOrderAndAReadAtATime)
{
    // Each case feeds numbered trades from a thread of its own: paced as a busy market (a few a
    // millisecond), or all at once as a burst. Every one arrives, in the order sent; the GUI thread
    // is handed them a read at a time, not woken per packet; a drop under the feed is seen. As on a
    // busy machine, where frames' feeds came late second after second, a paced feed is handed on
    // in parts, not a frame's worth at once.
    ASSERT_TRUE(test::MakeFramesLateSecondAfterSecond());
    ASSERT_TRUE(feed::RecentlyLate(std::chrono::steady_clock::now()));
    struct Case {
        const char* name;
        int packets;
        int perMs;  // 0: all at once
    };
    for (const Case c : {Case{"2,000 a second", 1000, 2}, Case{"8,000 a second", 2000, 8}, Case{"a burst", 3000, 0}}) {
        SCOPED_TRACE(c.name);
        relay = std::make_unique<::RelayServer>(::RelayOptions{});
        std::vector<long> seqs;
        std::vector<std::size_t> handedAtOnce;  // the quotes of each hand-over
        int connects = 0;
        COVSocket socket(
            [&](std::unique_ptr<ov::Packet> p) {
                if (p->GetGBN() != ov::kind::kQuote)
                    return;
                seqs.push_back(static_cast<long>(p->GetTagInt64("SEQ", -1)));
                if (handedAtOnce.size() < socket.HandOvers())
                    handedAtOnce.resize(socket.HandOvers());
                ++handedAtOnce.back();
            },
            [&] { ++connects; });
        socket.Connect("127.0.0.1", relay->Port());
        ASSERT_TRUE(Until([&] { return connects == 1 && relay->Sessions() == 1; }));
        const auto start = std::chrono::steady_clock::now();
        std::thread feed([&] {
            for (int i = 0; i < c.packets; ++i) {
                const std::string text = "<PKT><GBN>2002</GBN><RES>CPRC</RES><STKCD>005930</STKCD><SEQ>" +
                                         std::to_string(i) + "</SEQ><DATA>93000|2|400|1.2|70000</DATA></PKT>";
                relay->Push(0, text);
                if (c.perMs > 0 && i % c.perMs == c.perMs - 1)
                    std::this_thread::sleep_for(1ms);
            }
        });
        const bool all = Until([&] { return seqs.size() >= std::size_t(c.packets); });
        feed.join();
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(all) << seqs.size() << " of " << c.packets;
        ASSERT_EQ(seqs.size(), std::size_t(c.packets));
        for (int i = 0; i < c.packets; ++i)
            ASSERT_EQ(seqs[std::size_t(i)], i);
        // Woken per packet, the GUI thread would be handed most of them one by one. A paced feed
        // is handed over about once per hand-over period it lasted (a slow machine stretches the
        // feed and the bound with it); a burst is read as fast as it comes, many at a time.
        const auto periods = std::uint64_t(took / COVSocket::kHandOver);
        EXPECT_LE(socket.HandOvers(), c.perMs > 0 ? 2 * periods + 10 : std::uint64_t(c.packets / 4))
            << periods << " periods";
        // Nor, on the busy machine, a frame's feed at once, whose pass just before the frame's end
        // is the one the scheduler preempts: most hand-overs of a paced feed carry at most two
        // periods of it (a stall of the machine may gather more now and then).
        if (c.perMs > 0) {
            std::erase(handedAtOnce, std::size_t(0));
            ASSERT_FALSE(handedAtOnce.empty());
            std::nth_element(handedAtOnce.begin(), handedAtOnce.begin() + handedAtOnce.size() / 2, handedAtOnce.end());
            const auto perPeriod = std::size_t(c.perMs) * std::size_t(COVSocket::kHandOver / 1ms);
            EXPECT_LE(handedAtOnce[handedAtOnce.size() / 2], 2 * perPeriod);
        }
        EXPECT_EQ(socket.Delivered(), std::uint64_t(c.packets));
        EXPECT_TRUE(socket.IsConnected());
        relay->CloseSessions();
        EXPECT_TRUE(Until([&] { return !socket.IsConnected(); }));
    }
}

// The bytes the system holds unread for a connection of this process to `port` (its receive queue),
// or -1 when no such connection is open.
long UnreadBytesFrom(quint16 port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (state != "01" || std::stoul(remote.substr(remote.find(':') + 1), nullptr, 16) != port)
            continue;
        return std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    return -1;
}

TEST_F(RelaySession, AFeedIsReadAsItArrivesWhileItsHandOverWaits)
{
    // Bytes left unread are not acknowledged on time, and the sender then holds the feed back. A
    // trade a millisecond, handed to the GUI thread once a frame: the socket is read as the trades
    // come, so the system seldom holds bytes of it unread (read once a frame, it would nearly
    // always hold some).
    relay = std::make_unique<::RelayServer>(::RelayOptions{});
    std::atomic<int> trades{0};
    int connects = 0;
    COVSocket socket([&](std::unique_ptr<ov::Packet>) { ++trades; }, [&] { ++connects; });
    socket.Connect("127.0.0.1", relay->Port());
    ASSERT_TRUE(Until([&] { return connects == 1 && relay->Sessions() == 1; }));
    constexpr int kTrades = 400;
    std::atomic<bool> fed{false};
    std::thread feed([&] {
        for (int i = 0; i < kTrades; ++i) {
            relay->Push(0, "<PKT><GBN>2002</GBN><RES>CPRC</RES><STKCD>005930</STKCD><SEQ>" + std::to_string(i) +
                               "</SEQ><DATA>93000|2|400|1.2|70000</DATA></PKT>");
            std::this_thread::sleep_for(1ms);
        }
        fed = true;
    });
    int looks = 0, unread = 0;
    while (!fed) {
        ovp::test::ServeFor(0ms);
        std::this_thread::sleep_for(300us);
        const long bytes = UnreadBytesFrom(relay->Port());
        ASSERT_GE(bytes, 0) << "no connection to the relay in /proc/net/tcp";
        ++looks;
        unread += bytes > 0;
    }
    feed.join();
    EXPECT_TRUE(Until([&] { return trades == kTrades; })) << trades;
    EXPECT_LT(unread * 2, looks) << unread << " of " << looks << " looks found bytes left unread";
}

TEST_F(RelaySession, AReceiverWaitingInANestedLoopDoesNotHoldItsWorkersBack)
{
    // The first trade is handed to a worker, and its receiver then waits in an event loop of its
    // own (as a question it asks would) until the worker has it: the worker's wake-up, held for the
    // rest of the hand-over, comes before the loop sleeps, not when the receiver returns.
    relay = std::make_unique<::RelayServer>(::RelayOptions{});
    std::atomic<int> handled{0};
    ov::PacketWorker worker([&](const ov::Packet&) { ++handled; });
    worker.Start();
    int connects = 0, received = 0;
    bool reachedWhileWaiting = false;
    COVSocket socket(
        [&](std::unique_ptr<ov::Packet> p) {
            if (p->GetGBN() != ov::kind::kQuote)
                return;
            worker.Push(std::move(p));
            if (++received > 1)
                return;
            QEventLoop loop;
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, [&] {
                if (handled >= 1) {
                    reachedWhileWaiting = true;
                    loop.quit();
                }
            });
            look.start(5);
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
        },
        [&] { ++connects; });
    socket.Connect("127.0.0.1", relay->Port());
    ASSERT_TRUE(Until([&] { return connects == 1 && relay->Sessions() == 1; }));
    for (int i = 0; i < 3; ++i)
        relay->Push(0, "<PKT><GBN>2002</GBN><RES>CPRC</RES><STKCD>005930</STKCD><SEQ>" + std::to_string(i) +
                           "</SEQ><DATA>93000|2|400|1.2|70000</DATA></PKT>");
    ASSERT_TRUE(Until([&] { return handled == 3; }));
    EXPECT_TRUE(reachedWhileWaiting);
    relay->CloseSessions();
    EXPECT_TRUE(Until([&] { return !socket.IsConnected(); }));
}

// A link between the relay and its client that holds every byte it gets from the relay for
// `delay` and passes on, every `delay`, all that is due in one write (as a tunnel or a proxy that
// buffers does); what the client sends goes on at once.
class DelayingForwarder {
public:
    DelayingForwarder(std::uint16_t upstreamPort, std::chrono::milliseconds delay)
        : upstreamPort_(upstreamPort), delay_(delay)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listener_, 1) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~DelayingForwarder()
    {
        stop_ = true;
        thread_.join();
        for (int fd : {listener_, client_, upstream_})
            if (fd >= 0)
                ::close(fd);
    }
    std::uint16_t Port() const { return port_; }

private:
    using Clock = std::chrono::steady_clock;

    void Run()
    {
        if (!Accept())
            return;
        std::deque<std::pair<Clock::time_point, std::string>> held;
        auto nextWrite = Clock::now() + delay_;
        char buffer[65536];
        while (!stop_) {
            pollfd fds[2] = {{upstream_, POLLIN, 0}, {client_, POLLIN, 0}};
            if (::poll(fds, 2, 5) < 0)
                return;
            if (fds[0].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = ::read(upstream_, buffer, sizeof buffer);
                if (n <= 0)
                    return;
                held.emplace_back(Clock::now(), std::string(buffer, std::size_t(n)));
            }
            if (fds[1].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = ::read(client_, buffer, sizeof buffer);
                if (n <= 0 || !WriteAll(upstream_, std::string_view(buffer, std::size_t(n))))
                    return;
            }
            const auto now = Clock::now();
            if (now < nextWrite)
                continue;
            nextWrite = now + delay_;
            std::string due;
            while (!held.empty() && held.front().first + delay_ <= now) {
                due += held.front().second;
                held.pop_front();
            }
            if (!WriteAll(client_, due))
                return;
        }
    }
    bool Accept()
    {
        pollfd p{listener_, POLLIN, 0};
        while (!stop_ && ::poll(&p, 1, 20) == 0) {}
        if (stop_ || (client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) < 0)
            return false;
        upstream_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(upstreamPort_);
        return ::connect(upstream_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    bool WriteAll(int fd, std::string_view bytes)
    {
        while (!bytes.empty() && !stop_) {
            const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            bytes.remove_prefix(std::size_t(n));
        }
        return true;
    }

    const std::uint16_t upstreamPort_;
    const std::chrono::milliseconds delay_;
    int listener_ = -1, client_ = -1, upstream_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(RelaySession, AFeedThroughALinkThatHoldsItBackAndWritesInLargePiecesKeepsUpWithTheMarket)
{
    // 2,000 trades a second for eight seconds through a link that delays every byte by 50 ms and
    // passes them on 50 ms at a time: each trade carries the moment the relay was handed it, and
    // every one reaches the GUI thread well within a second of it (the link's own 50-100 ms and a
    // little for a loaded machine). A receive window the client fixed small (16 KiB, on loopback
    // less than one segment) stalled such a link in bursts of hundreds of milliseconds.
    using Clock = std::chrono::steady_clock;
    // One run of the feed: every trade in order, and how late each reached the GUI thread.
    std::vector<Clock::duration> late;
    const auto run = [&] {
        relay = std::make_unique<::RelayServer>(::RelayOptions{});
        DelayingForwarder link(relay->Port(), 50ms);
        ASSERT_NE(link.Port(), 0);
        constexpr int kTrades = 16000;
        std::vector<long> seqs;
        int connects = 0;
        COVSocket socket(
            [&](std::unique_ptr<ov::Packet> p) {
                if (p->GetGBN() != ov::kind::kQuote)
                    return;
                seqs.push_back(static_cast<long>(p->GetTagInt64("SEQ", -1)));
                const Clock::time_point sent{Clock::duration(p->GetTagInt64("AT", 0))};
                late.push_back(Clock::now() - sent);
            },
            [&] { ++connects; });
        socket.Connect("127.0.0.1", link.Port());
        ASSERT_TRUE(Until([&] { return connects == 1 && relay->Sessions() == 1; }));
        std::thread feed([&] {
            // On a schedule of its own: a late step catches up, the rate stays the market's.
            const auto start = Clock::now();
            for (int i = 0; i < kTrades; ++i) {
                std::this_thread::sleep_until(start + i * 500us);
                relay->Push(0, "<PKT><GBN>2002</GBN><RES>CPRC</RES><STKCD>005930</STKCD><SEQ>" + std::to_string(i) +
                                   "</SEQ><AT>" + std::to_string(Clock::now().time_since_epoch().count()) +
                                   "</AT><DATA>93000|2|400|1.2|70000|70100|69900|12345678|1|500|1|" +
                                   std::string(300, '0') + "</DATA></PKT>");
            }
        });
        const bool all = ovp::test::ServeUntil([&] { return seqs.size() >= std::size_t(kTrades); }, 30s);
        feed.join();
        ASSERT_TRUE(all) << seqs.size() << " of " << kTrades;
        for (int i = 0; i < kTrades; ++i)
            ASSERT_EQ(seqs[std::size_t(i)], i);
    };
    // The link holds a byte 50-100 ms; a stalled window added hundreds more, in bursts of hundreds
    // of trades, on every run. A machine busy with other work may hold the GUI thread back now and
    // then: the bursts show in the 99th percentile, a scheduler's pause only in the worst trade; and
    // a machine busy for a whole run (a test beside others on two cores, or under a thread checker)
    // is given a second and a third run, where a stalling link would be late again.
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    for (int attempt = 1;; ++attempt) {
        late.clear();
        run();
        if (HasFatalFailure())
            return;
        std::sort(late.begin(), late.end());
        const auto p99 = late[late.size() * 99 / 100];
        const auto worst = late.back();
        if ((p99 >= 200ms || worst >= 1s) && attempt < 3)
            continue;
        EXPECT_LT(p99, 200ms) << duration_cast<milliseconds>(p99).count() << " ms behind at the 99th percentile";
        EXPECT_LT(worst, 1s) << duration_cast<milliseconds>(worst).count() << " ms behind";
        break;
    }
}

}  // namespace
}  // namespace ovui
