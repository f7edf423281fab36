// The engine's side of the user-interface link: pieces of 4,096 bytes, the stale window found
// again, the relay code's one-piece rule, the held-codes split, the token and the pending queries.
#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <mutex>
#include <thread>

#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/link/PendingQueryList.h"
#include "engine/link/UiLink.h"
#include "engine/link/UiTransport.h"
#include "platform/window/Window.h"

namespace ove {
namespace {

using ovp::Hwnd;

// Records every piece; windows are alive while listed.
class RecordingTransport : public UiTransport {
public:
    struct Piece {
        Hwnd to;
        ovp::WPARAM code;
        std::string bytes;
    };
    std::mutex lock;
    std::vector<Piece> pieces;
    std::vector<Hwnd> alive;
    Hwnd byTitle{};
    bool IsWindow(Hwnd h) override
    {
        std::lock_guard l(lock);
        return std::find(alive.begin(), alive.end(), h) != alive.end();
    }
    Hwnd FindUiWindow() override { return byTitle; }
    bool SendCopyData(Hwnd to, Hwnd, ovp::WPARAM code, std::string_view bytes, std::chrono::milliseconds,
                      ovp::LRESULT* result) override
    {
        std::lock_guard l(lock);
        pieces.push_back({to, code, std::string(bytes)});
        *result = 1;
        return true;
    }
    std::vector<std::size_t> Sizes()
    {
        std::lock_guard l(lock);
        std::vector<std::size_t> s;
        for (auto& p : pieces)
            s.push_back(p.bytes.size());
        return s;
    }
};

ov::EnginePacket PacketOfSize(std::size_t size)
{
    ov::EnginePacket p(ov::kind::kHello);
    const std::size_t base = p.GetText().size() + std::string("<PAD></PAD>").size();
    p.AddTag("PAD", std::string(size - base, 'x'));
    EXPECT_EQ(p.GetText().size(), size);
    return p;
}

// Trust is given to a running process: the user interface is this test program, the stranger
// the init process.
const Hwnd kUi = Hwnd::make(static_cast<std::uint32_t>(::getpid()), 1);
const Hwnd kUiRestarted = Hwnd::make(static_cast<std::uint32_t>(::getpid()), 2);
const Hwnd kStranger = Hwnd::make(1, 1);

TEST(UiLink, PacketsGoOutInPiecesOf4096WithOneNulAtTheEnd)
{
    struct Case {
        std::size_t text;
        std::vector<std::size_t> pieces;
    } cases[] = {
        {10000, {4096, 4096, 1809}},
        {4095, {4096}},
        {4096, {4096, 1}},
        {60, {61}},
    };
    for (const auto& c : cases) {
        RecordingTransport t;
        t.alive = {kUi};
        UiLink link(t, "token");
        link.NoteUiWindow(kUi);
        const auto packet = PacketOfSize(c.text);
        EXPECT_EQ(link.SendPacketToUi(packet), 1);
        EXPECT_EQ(t.Sizes(), c.pieces) << c.text;
        std::string joined;
        for (auto& p : t.pieces) {
            EXPECT_EQ(p.code, UiLink::kPacketCode);
            joined += p.bytes;
        }
        EXPECT_EQ(joined, packet.GetText() + std::string(1, '\0'));
    }
}

TEST(UiLink, StaleWindowIsFoundAgainOnlyWhenItIsOurUserInterface)
{
    RecordingTransport t;
    UiLink link(t, "token");
    const auto packet = PacketOfSize(100);
    EXPECT_EQ(link.SendPacketToUi(packet), -1);  // nobody spoke yet

    ASSERT_TRUE(link.PresentToken(kUi, "token"));
    link.NoteUiWindow(kUi);
    t.byTitle = kUiRestarted;  // the same process, a new window; the old one is gone
    t.alive = {kUiRestarted};
    EXPECT_EQ(link.SendPacketToUi(packet), 1);  // delivered to the window found, not dropped
    ASSERT_EQ(t.pieces.size(), 1u);
    EXPECT_EQ(t.pieces[0].to, kUiRestarted);
    EXPECT_EQ(link.UiWindow(), kUiRestarted);

    t.byTitle = kStranger;  // another program took the title
    t.alive = {kStranger};
    EXPECT_EQ(link.SendPacketToUi(packet), -1);
    EXPECT_EQ(t.pieces.size(), 1u);
}

TEST(UiLink, TokenDecidesTrust)
{
    RecordingTransport t;
    UiLink link(t, "s3cret");
    EXPECT_FALSE(link.IsTrusted(kUi));
    EXPECT_FALSE(link.PresentToken(kUi, "wrong!"));
    EXPECT_FALSE(link.PresentToken(kUi, "s3cre"));
    EXPECT_FALSE(link.IsTrusted(kUi));
    EXPECT_TRUE(link.PresentToken(kUi, "s3cret"));
    EXPECT_TRUE(link.IsTrusted(kUiRestarted));  // trust belongs to the process
    EXPECT_FALSE(link.IsTrusted(kStranger));

    // The trust goes with the process: once it has ended, its pid (free for a later process) is
    // no longer trusted.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    const Hwnd childUi = Hwnd::make(static_cast<std::uint32_t>(child), 1);
    EXPECT_TRUE(link.PresentToken(childUi, "s3cret"));
    EXPECT_TRUE(link.IsTrusted(childUi));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(link.IsTrusted(childUi));
    EXPECT_FALSE(link.PresentToken(childUi, "s3cret"));  // a process that is gone gets no trust

    UiLink noToken(t, "");
    EXPECT_FALSE(noToken.PresentToken(kUi, ""));
    EXPECT_FALSE(noToken.IsTrusted(kUi));
}

TEST(UiLink, RelayCodeKeepsOnePieceAndCodeListsAreSplit)
{
    RecordingTransport t;
    t.alive = {kUi};
    UiLink link(t, "token");
    link.NoteUiWindow(kUi);
    EXPECT_EQ(link.SendPacketToUiSync(PacketOfSize(4095)), 1);
    EXPECT_EQ(link.SendPacketToUiSync(PacketOfSize(4096)), -1);
    EXPECT_EQ(t.Sizes(), std::vector<std::size_t>{4096});
    EXPECT_EQ(t.pieces[0].code, UiLink::kRelayCode);

    std::vector<std::string> codes;
    for (int i = 0; i < 1000; ++i)
        codes.push_back(std::to_string(100000 + i));
    const auto packets = UiLink::BuildHeldCodePackets(codes);
    ASSERT_EQ(packets.size(), 2u);
    std::string all;
    for (const auto& p : packets) {
        EXPECT_LE(p.GetText().size(), 4095u);
        EXPECT_EQ(p.GetGBN(), ov::kind::kHoldingsForRelay);
        EXPECT_EQ(p.GetTag("EVT_SEQ"), "1");
        all += (all.empty() ? "" : ",") + p.GetTag("HOLD_STOCK");
    }
    EXPECT_EQ(all.size(), 1000u * 7 - 1);                    // every code once, none cut
    EXPECT_EQ(UiLink::BuildHeldCodePackets({}).size(), 1u);  // an empty list still says so
    EXPECT_EQ(link.SendHeldCodes(codes), 2);
}

TEST(UiLink, SenderThreadDeliversPostedPacketsInOrder)
{
    RecordingTransport t;
    t.alive = {kUi};
    UiLink link(t, "token");
    link.NoteUiWindow(kUi);
    link.Start();
    for (int i = 0; i < 50; ++i) {
        auto p = std::make_unique<ov::EnginePacket>(ov::kind::kOrderEvent);
        p->AddTagInt64("N", i);
        link.PostToUi(std::move(p));
    }
    for (int i = 0; i < 500 && t.Sizes().size() < 50; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    link.Stop();
    std::lock_guard l(t.lock);
    ASSERT_EQ(t.pieces.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_NE(t.pieces[i].bytes.find("<N>" + std::to_string(i) + "</N>"), std::string::npos);
}

std::unique_ptr<ov::EnginePacket> Query(int idx, int call, const char* mark)
{
    auto p = std::make_unique<ov::EnginePacket>(ov::kind::kQuery);
    p->AddTagInt64("IDX", idx);
    if (call >= 0)
        p->AddTagInt64("CALL", call);
    p->AddTag("MARK", mark);
    return p;
}

TEST(PendingQueryList, LatestListQueryReplacesTheWaitingOne)
{
    PendingQueryList list;
    EXPECT_EQ(list.QueueUiQuery(Query(102, -1, "first")), nullptr);
    EXPECT_EQ(list.QueueUiQuery(Query(101, 1, "a")), nullptr);
    EXPECT_EQ(list.QueueUiQuery(Query(101, -1, "b")), nullptr);  // CALL missing = 0: another query
    auto replaced = list.QueueUiQuery(Query(102, 0, "second"));  // CALL 0 equals CALL missing
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->GetTag("MARK"), "first");
    auto order = std::make_unique<ov::EnginePacket>(ov::kind::kQuoteQuery);
    order->AddTag("MARK", "quote");
    list.Append(std::move(order));
    list.PushFront(Query(101, -1, "next-page"));

    std::vector<std::string> taken;
    while (auto p = list.TakeFront())
        taken.push_back(p->GetTag("MARK"));
    EXPECT_EQ(taken, (std::vector<std::string>{"next-page", "a", "b", "second", "quote"}));
}

// The packets in a stream of pieces, cut at each NUL as the user interface reassembles them.
std::vector<std::string> Reassemble(const std::string& stream)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nul; (nul = stream.find('\0', start)) != std::string::npos; start = nul + 1)
        out.push_back(stream.substr(start, nul - start));
    return out;
}

// A user interface that stops taking packets: the queue stays bounded, order events are all
// kept, a list refresh is replaced by the later one of the same list, and the first thing the
// user interface gets when it takes packets again after the drops is what it missed.
TEST(UiLink, OutgoingQueueIsBoundedAndTheMissedAreTold)
{
    RecordingTransport t;
    t.alive = {kUi};
    UiLink link(t, "token");
    link.NoteUiWindow(kUi);
    constexpr int kEvents = 5000, kRefreshes = 20000;
    for (int i = 0; i < kRefreshes; ++i) {
        auto refresh = std::make_unique<ov::EnginePacket>(ov::kind::kQuery);
        refresh->AddTagInt64("IDX", 101 + i % 5);
        refresh->AddTagInt64("SEQ", i);
        link.PostToUi(std::move(refresh));
        if (i % 4 == 0) {
            auto event = std::make_unique<ov::EnginePacket>(ov::kind::kOrderEvent);
            event->AddTag("RES", "SC1");
            event->AddTagInt64("SEQ", i / 4);
            link.PostToUi(std::move(event));
        }
    }
    // Past the hard bound only order events are left (and the newest refresh), every one of them.
    EXPECT_LE(link.QueuedCount(), std::size_t(kEvents + 1));
    EXPECT_GE(link.QueuedCount(), std::size_t(kEvents));

    // Order events past even the keep bound: the oldest go, and are counted.
    for (std::size_t i = 0; i < UiLink::kKeepQueue; ++i) {
        auto event = std::make_unique<ov::EnginePacket>(ov::kind::kOrderEvent);
        event->AddTag("RES", "SC0");
        link.PostToUi(std::move(event));
    }
    EXPECT_EQ(link.QueuedCount(), UiLink::kKeepQueue);
    const std::size_t missed = link.MissedForTesting();
    EXPECT_GT(missed, 0u);

    link.Start();
    for (int i = 0; i < 2000 && link.QueuedCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    link.Stop();
    std::string stream;
    for (const auto& p : t.pieces)
        stream += p.bytes;
    const auto packets = Reassemble(stream);
    ASSERT_GE(packets.size(), 2u);
    const ov::EnginePacket notice(packets[1]);
    EXPECT_EQ(notice.GetGBN(), UiLink::kMissedKind);
    EXPECT_EQ(notice.GetTag("R_CODE"), UiLink::kMissedCode);
    EXPECT_EQ(notice.GetTagInt64("MISSED", -1), static_cast<std::int64_t>(missed));
    const std::string kinds = notice.GetTag("MISSED_KINDS");
    const auto at = kinds.find("1002:");
    ASSERT_NE(at, std::string::npos) << kinds;
    const std::size_t missedEvents = std::stoul(kinds.substr(at + 5));
    EXPECT_NE(kinds.find("1003:"), std::string::npos) << kinds;
    EXPECT_FALSE(notice.GetTag("MISSED_IDX").empty());
    std::size_t events = 0;
    for (const auto& p : packets)
        events += ov::EnginePacket(p).GetGBN() == ov::kind::kOrderEvent;
    EXPECT_EQ(events + missedEvents, kEvents + UiLink::kKeepQueue)
        << "an order event went neither out nor into the count";
}

// A receiver that stalls in the middle of a packet: the piece not taken in time is still delivered
// when it gets to it, so the rest of the packet follows and the next packet starts clean.
TEST(UiLink, APieceTimedOutDoesNotLeaveHalfAPacket)
{
    struct Receiver : ovp::Window {
        std::mutex lock;
        std::string stream;
        int pieces = 0;
        ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
        {
            if (msg == ovp::WM_APP + 1) {
                ovp::PostQuitMessage(0);
                return 0;
            }
            if (msg != ovp::WM_COPYDATA)
                return Window::WindowProc(msg, w, l);
            const auto* cd = reinterpret_cast<const ovp::COPYDATASTRUCT*>(l);
            int n;
            {
                std::lock_guard g(lock);
                stream.append(static_cast<const char*>(cd->lpData), cd->cbData);
                n = ++pieces;
            }
            if (n == 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // stalls past the time-out
            return 1;
        }
    } receiver;
    std::promise<Hwnd> ready;
    std::thread ui([&] {
        receiver.Create("stalling receiver", "OV2Frame");
        ready.set_value(receiver.handle());
        ovp::RunMessageLoop();
        receiver.Destroy();
    });
    const Hwnd to = ready.get_future().get();

    PlatformUiTransport transport;
    UiLink link(transport, "token");
    // Long enough that only the stall passes it, also on a loaded machine.
    link.SetSendTimeoutForTesting(std::chrono::milliseconds(400));
    link.NoteUiWindow(to);
    const auto first = PacketOfSize(10000), second = PacketOfSize(5000);
    EXPECT_EQ(link.SendPacketToUi(first), -1);  // told: not taken in time
    link.SendPacketToUi(second);
    for (int i = 0; i < 400; ++i) {
        {
            std::lock_guard g(receiver.lock);
            if (receiver.pieces >= 5)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ovp::PostMessage(to, ovp::WM_APP + 1);
    ui.join();
    const auto packets = Reassemble(receiver.stream);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0], first.GetText());
    EXPECT_EQ(packets[1], second.GetText());
}

}  // namespace
}  // namespace ove
