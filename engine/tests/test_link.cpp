// The engine's side of the user-interface link: pieces of 4,096 bytes, the stale window found
// again, the relay code's one-piece rule, the held-codes split, the token and the pending queries.
#include <gtest/gtest.h>

#include <csignal>
#include <mutex>

#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/link/PendingQueryList.h"
#include "engine/link/UiLink.h"

namespace ove {
namespace {

using ovp::Hwnd;

// Records every piece; windows are alive while listed.
class RecordingTransport : public UiTransport {
public:
    struct Piece { Hwnd to; ovp::WPARAM code; std::string bytes; };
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
        for (auto& p : pieces) s.push_back(p.bytes.size());
        return s;
    }
};

ov::EnginePacket PacketOfSize(std::size_t size)
{
    ov::EnginePacket p(1001);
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
    struct Case { std::size_t text; std::vector<std::size_t> pieces; } cases[] = {
        {10000, {4096, 4096, 1809}}, {4095, {4096}}, {4096, {4096, 1}}, {60, {61}},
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
        EXPECT_EQ(p.GetGBN(), 8003);
        EXPECT_EQ(p.GetTag("EVT_SEQ"), "1");
        all += (all.empty() ? "" : ",") + p.GetTag("HOLD_STOCK");
    }
    EXPECT_EQ(all.size(), 1000u * 7 - 1);  // every code once, none cut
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
        auto p = std::make_unique<ov::EnginePacket>(1002);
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
    auto p = std::make_unique<ov::EnginePacket>(1003);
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
    EXPECT_EQ(list.QueueUiQuery(Query(101, -1, "b")), nullptr);   // CALL missing = 0: another query
    auto replaced = list.QueueUiQuery(Query(102, 0, "second"));  // CALL 0 equals CALL missing
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->GetTag("MARK"), "first");
    auto order = std::make_unique<ov::EnginePacket>(2001);
    order->AddTag("MARK", "quote");
    list.Append(std::move(order));
    list.PushFront(Query(101, -1, "next-page"));

    std::vector<std::string> taken;
    while (auto p = list.TakeFront())
        taken.push_back(p->GetTag("MARK"));
    EXPECT_EQ(taken, (std::vector<std::string>{"next-page", "a", "b", "second", "quote"}));
}

}  // namespace
}  // namespace ove
