// OV2's life with boxes open, in this process (offscreen), a fresh program per case. Every box is
// answered by a dialog double that runs a nested event loop on the GUI thread first, as a real box
// does: closing while a worker waits for a box or pauses, closing while the relay's notice or page
// is open, the feed going on (bounded) behind an open notice or page, the relay's broadcast request
// asking its consent while the link drops, and the decoder called from two threads.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "common/packet/RelayFramer.h"
#include "platform/clock/Clock.h"
#include "platform/dynlib/NativeName.h"
#include "platform/shell/DialogService.h"
#include "platform/shell/ProgramClosing.h"
#include "platform/testing/ModalLoopDialogService.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/testing/Watchdog.h"
#include "platform/text/Codepage.h"
#include "ui/app/CChildView.h"
#include "ui/app/CChildView/ViewQueue.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/UiMessages.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/tests/CopyDataEngine.h"
#include "ui/log/CLogWnd.h"

namespace ovui {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Question = ovp::ModalLoopDialogService::Question;

using ovp::test::Watchdog;

ov::Packet P(std::u16string_view text)
{
    return ov::Packet(text);
}

std::unique_ptr<ov::Packet> Quote(const std::u16string& code, int price)
{
    return std::make_unique<ov::Packet>(P(u"<PKT><GBN>2002</GBN><STKCD>" + code +
                                          u"</STKCD><RES>CPRC</RES><DATA>093001|2|500|0.70|" +
                                          ovp::Utf8ToUtf16(std::to_string(price)) + u"|||||||||123456</DATA></PKT>"));
}

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        ovp::test::OffscreenApp();
        ::setenv("OV2_TEST_ANSWERS", "", 1);
    }
    void TearDown() override { End(); }
    // A fresh program folder, the program not closing.
    void Fresh()
    {
        End();
        const fs::path bin = std::getenv("OV_BIN_DIR");
        folder = bin / ".." / "ui-life-tmp" / (std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::create_symlink(bin / "libOVCommDEC.so", folder / "libOVCommDEC.so");
        ovp::ResetClosingForTesting();
    }
    void End()
    {
        DeleteApp();
        ovp::SetDialogServiceForTesting(nullptr);
        if (!folder.empty())
            fs::remove_all(folder);
        folder.clear();
    }
    // The program on a relay address (nobody answers port 1), its questions put to `boxes`.
    void StartApp(ovp::ModalLoopDialogService& boxes, int relayPort = 1)
    {
        if (folder.empty())
            Fresh();
        app = std::make_unique<COV2App>(folder);
        ovp::SetDialogServiceForTesting(&boxes);
        ASSERT_TRUE(app->InitInstance({"127.0.0.1", std::to_string(relayPort), "1234"}));
    }
    // The end of the program as after its event loop: the frame, the workers and the threads go.
    void DeleteApp()
    {
        if (!app)
            return;
        Watchdog dog(20s, "the program's end");
        app.reset();
    }
    CMainFrame& Main() { return *app->MainFrame(); }
    CChildView& View() { return Main().View(); }
    // The newest line of the log strip.
    QString LastLine()
    {
        auto* log = dynamic_cast<CLogWnd*>(View().PaneWidget(CChildView::Pane::LogStrip));
        if (!log || log->Entries().empty())
            return {};
        return QString::fromStdU16String(log->Entries().back()->GetTag("MSG"));
    }

    static inline int serial = 0;
    fs::path folder;
    std::unique_ptr<COV2App> app;
};

// --- closing while a worker asks a box or pauses ---

TEST_F(Lifecycle, ClosingAnswersTheWorkersBoxesAndEndsTheirPausesAtOnce)
{
    // An engine program that never shows its window: the attach thread pauses (31 x 1 s), then
    // asks its two boxes.
    Fresh();
    const fs::path engine = folder / ovp::NativeProgramPath("OVE1.exe");
    {
        std::ofstream script(engine);
        script << "#!/bin/sh\ntouch \"$(dirname \"$0\")/engine-started\"\nexec sleep 600\n";
    }
    ::chmod(engine.c_str(), 0755);
    ovp::ModalLoopDialogService boxes(60s);
    boxes.setWhileOpen([&](const Question& q) {
        if (q.fromWorker) {
            // The worker's box is open; the user closes the program instead (the engine's tray
            // exit) and the box stays open meanwhile.
            ovp::Post<msg::CloseApp>(Main().handle(), 0, 0);
            return;
        }
        boxes.closeInnermost();
    });
    boxes.answerMessageBox(ovp::IDNO);  // the exit question: leave the engine running
    StartApp(boxes);
    ovp::Post<msg::AttachEngine>(Main().handle(), 5, 0);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return fs::exists(folder / "engine-started"); }, 20s));

    // A worker asks while the program runs: the GUI thread shows its box (the double's loop runs).
    std::atomic<int> answer{-1};
    std::thread asker([&] { answer = AppMessageBox(u"API 연결을 확인해 주세요", ovp::MB_YESNO); });
    {
        Watchdog dog(20s, "the close with a worker's box open");
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return answer != -1; }, 15s));
        asker.join();
    }
    EXPECT_EQ(answer, ovp::IDNO);  // refused at once, not left waiting
    EXPECT_FALSE(Main().isVisible());
    // A worker that asks now is refused at once too; the attach thread in its pauses ends with
    // the program.
    std::thread late([] { EXPECT_EQ(AppMessageBox(u"늦은 질문", ovp::MB_YESNO), ovp::IDNO); });
    late.join();
    DeleteApp();
}

TEST_F(Lifecycle, ClosingEndsTheEngineLinksNightPause)
{
    ovp::ModalLoopDialogService boxes(60s);
    boxes.setWhileOpen([&](const Question&) { boxes.closeInnermost(); });
    boxes.answerMessageBox(ovp::IDNO);
    StartApp(boxes);
    // The broker lost at 04:00 in Korea: the dispatch thread waits five minutes before starting again.
    std::tm night{};
    night.tm_year = 2026 - 1900;
    night.tm_mon = 11;
    night.tm_mday = 15;
    night.tm_hour = 4;
    ovp::ManualClock clock(0, ovp::KoreaEpoch(night));
    ovp::SetClockForTesting(&clock);
    app->SetLogStrip(View().PaneHandle(CChildView::Pane::LogStrip));
    CEngineLink& link = app->Link();
    link.StartThread();
    const std::size_t handled = link.ProcessedCount();
    link.Push(std::make_unique<ov::Packet>(
        P(u"<PKT><GBN>1004</GBN><FATAL>1</FATAL><R_CODE>99999</R_CODE><R_MSG>끊김</R_MSG></PKT>")));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return LastLine() == QStringLiteral("[99999]끊김"); }, 10s));
    EXPECT_EQ(link.ProcessedCount(), handled);  // still in its pause
    ovp::Post<msg::CloseApp>(Main().handle(), 0, 0);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !Main().isVisible(); }, 10s));
    DeleteApp();
    ovp::SetClockForTesting(nullptr);
}

// The user leaves with the engine while the engine is busy: its thread still holds a packet, then
// takes a while to save. The program asks it to close after that packet and waits for it within
// the bound, its window painting and its timers running meanwhile.
TEST_F(Lifecycle, LeavingWithABusyEngineWaitsForItWhileTheWindowGoesOn)
{
    ovp::ModalLoopDialogService boxes(60s);
    boxes.setWhileOpen([&](const Question&) { boxes.closeInnermost(); });
    boxes.answerMessageBox(ovp::IDYES);  // the exit question: the engine too
    StartApp(boxes);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    test::CopyDataEngine engine([&](const ov::Packet&) { released.wait_for(20s); },
                                [] { std::this_thread::sleep_for(1500ms); });
    engine.FollowSends([&](std::chrono::milliseconds limit) { return app->Link().WaitSent(limit); });
    app->Link().AttachForTesting(engine.hwnd());
    app->Link().SetLogin(1);
    ov::Packet query(ov::kind::kQuery);
    query.AddTagInt64("IDX", 101);
    query.AddTag("NOTE", u"mine");
    EXPECT_EQ(app->Link().SendPacket(query), 0);  // the engine's thread holds it

    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (++ticks == 10)
            release.set_value();  // the engine takes the packet, then saves for 1.5 s
    });
    tick.start(20);
    {
        Watchdog dog(20s, "the close with a busy engine");
        ASSERT_TRUE(Main().close());
    }
    tick.stop();
    EXPECT_FALSE(Main().isVisible());
    // The timer ran on while the program waited: through the held packet and the engine's save.
    EXPECT_GE(ticks, 10 + 1500 / 20 / 2);
    // Asked to close after the packets given before (the held one first, then the program's own
    // balance query), none after.
    const auto packets = engine.Packets();
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets.front().GetTag("NOTE"), u"mine");
    EXPECT_EQ(engine.ClosedAfter(), std::optional<std::size_t>(packets.size()));
    DeleteApp();
}

// --- closing while the relay's notice or page is open ---

// The box the relay's packet opens: a notice (4000) in the notice popup, a page (4001) as a modal
// window run by the dialog service in place of the HTML dialog; both are run by the dialog service.
struct BoxCase {
    const char* name;
    const char16_t* packet;  // nullptr: no box
};
const BoxCase kBoxes[] = {
    {"notice", u"<PKT><GBN>4000</GBN><MSG>장 시작 안내</MSG></PKT>"},
    {"page", u"<PKT><GBN>4001</GBN><URL>about:blank</URL><DLGTIT>안내 페이지</DLGTIT></PKT>"},
};

void RunPagesThrough(CChildView& view)
{
    view.Popups().SetPageRunnerForTesting([](const ov::Packet& page) {
        QWidget window;
        window.setWindowTitle(QString::fromStdU16String(page.GetTag("DLGTIT")));
        ovp::CurrentDialogService().runModal(window);
    });
}

bool IsTheBox(const Question& q)
{
    return q.caption == QStringLiteral("공지사항") || q.caption == QStringLiteral("안내 페이지");
}

TEST_F(Lifecycle, ClosingWhileTheRelaysNoticeOrPageIsOpenEnds)
{
    enum class Close { TrayExit, LoginRefused };
    for (const BoxCase& box : kBoxes)
        for (Close how : {Close::TrayExit, Close::LoginRefused}) {
            SCOPED_TRACE(std::string(box.name) + (how == Close::TrayExit ? " / tray exit" : " / login refused"));
            Fresh();
            ovp::ModalLoopDialogService boxes(60s);
            bool closedInside = false;
            boxes.setWhileOpen([&](const Question& q) {
                if (!IsTheBox(q)) {
                    boxes.closeInnermost();  // the exit question, "LOGIN 실패"
                    return;
                }
                // While the user reads, the program is told to close.
                if (how == Close::TrayExit)
                    ovp::Post<msg::CloseApp>(Main().handle(), 0, 0);
                else
                    ovp::Post<msg::FrameLoginRefused>(Main().handle(), 1, 0);
                closedInside = ovp::test::ServeUntil([&] { return !Main().isVisible(); }, 30s);
                boxes.closeInnermost();
            });
            boxes.answerMessageBox(ovp::IDNO);  // the exit question: leave the engine running
            StartApp(boxes);
            RunPagesThrough(View());
            {
                Watchdog dog(40s, std::string("the close with the ") + box.name + " open");
                View().PushPacket(std::make_unique<ov::Packet>(P(box.packet)));
                ASSERT_TRUE(ovp::test::ServeUntil([&] { return !Main().isVisible(); }, 35s));
            }
            EXPECT_TRUE(closedInside);
            End();
        }
}

// --- the feed behind an open notice or page ---

TEST_F(Lifecycle, TheFeedGoesOnBoundedBehindAnOpenNoticeOrPage)
{
    const BoxCase cases[] = {kBoxes[0], kBoxes[1], {"none", nullptr}};
    const std::u16string codes[] = {u"005930", u"000660", u"035720"};
    constexpr int kRounds = 1000;  // 3 quotes every millisecond
    for (const BoxCase& box : cases) {
        SCOPED_TRACE(box.name);
        Fresh();
        ovp::ModalLoopDialogService boxes(60s);
        StartApp(boxes);
        CChildView& view = View();
        RunPagesThrough(view);
        view.ProcessPacket(P(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE></PKT>"));

        std::size_t mostQueued = 0;
        bool lastShown = false;
        auto feed = [&] {
            std::atomic<bool> fed{false};
            std::thread feeder([&] {
                for (int r = 0; r < kRounds; ++r) {
                    for (const auto& code : codes)
                        view.PushPacket(Quote(code, 10000 + r));
                    mostQueued = std::max(mostQueued, view.QueuedCount());
                    std::this_thread::sleep_for(1ms);
                }
                fed = true;
            });
            // The last quote of the current stock reaches its header while the box is open.
            lastShown = ovp::test::ServeUntil(
                [&] {
                    auto header = view.HeaderSnapshot();
                    return fed && header && header->price == 10000 + kRounds - 1;
                },
                20s);
            feeder.join();
        };
        if (box.packet) {
            boxes.setWhileOpen([&](const Question& q) {
                if (!IsTheBox(q))
                    return;
                feed();
                boxes.closeInnermost();
            });
            view.PushPacket(std::make_unique<ov::Packet>(P(box.packet)));
            ASSERT_TRUE(ovp::test::ServeUntil([&] { return boxes.asked().size() == 1 && boxes.openNow() == 0; }, 40s));
        } else {
            feed();
        }
        EXPECT_TRUE(lastShown);
        // At most one waiting quote per stock and feed, whatever the user does.
        EXPECT_LE(mostQueued, std::size(codes) + 1);
        EXPECT_EQ(view.DroppedCount(), 0u);
        End();
    }
}

TEST(ViewQueue, KeepsTheLastQuoteOfAStockInItsPlaceAndIsBounded)
{
    ViewQueue q;
    q.Push(Quote(u"005930", 1));
    q.Push(std::make_unique<ov::Packet>(P(u"<PKT><GBN>3003</GBN><SHCODE>000660</SHCODE></PKT>")));
    q.Push(Quote(u"000660", 2));
    q.Push(std::make_unique<ov::Packet>(
        P(u"<PKT><GBN>2002</GBN><STKCD>005930</STKCD><RES>HOGA</RES><DATA>h1</DATA></PKT>")));
    for (int price = 3; price <= 100; ++price) {
        q.Push(Quote(u"005930", price));
        q.Push(Quote(u"000660", price + 1000));
    }
    q.Push(std::make_unique<ov::Packet>(
        P(u"<PKT><GBN>2002</GBN><STKCD>005930</STKCD><RES>HOGA</RES><DATA>h2</DATA></PKT>")));
    ASSERT_EQ(q.Size(), 4u);
    const std::u16string expected[] = {u"005930 CPRC 093001|2|500|0.70|100|||||||||123456", u"3003",
                                       u"000660 CPRC 093001|2|500|0.70|1100|||||||||123456", u"005930 HOGA h2"};
    for (const auto& want : expected) {
        auto p = q.Pop();
        ASSERT_TRUE(p);
        const std::u16string got = p->GetGBN() == ov::kind::kQuote
                                       ? p->GetTag("STKCD") + u" " + p->GetTag("RES") + u" " + p->GetTag("DATA")
                                       : ovp::Utf8ToUtf16(std::to_string(ov::ToInt(p->GetGBN())));
        EXPECT_EQ(got, want);
    }
    EXPECT_TRUE(q.Empty());
    // Once taken, a stock's next quote waits again behind what came before it.
    q.Push(std::make_unique<ov::Packet>(P(u"<PKT><GBN>3011</GBN></PKT>")));
    q.Push(Quote(u"005930", 7));
    EXPECT_EQ(q.Pop()->GetGBN(), ov::kind::kChartData);
    EXPECT_EQ(q.Pop()->GetTag("STKCD"), u"005930");

    // A flood of distinct codes stops at the cap; what is past it is dropped and counted.
    for (std::size_t i = 0; i < ViewQueue::kMaxPackets + 10; ++i)
        q.Push(Quote(ovp::Utf8ToUtf16(std::to_string(100000 + i)), 1));
    EXPECT_EQ(q.Size(), ViewQueue::kMaxPackets);
    EXPECT_EQ(q.Dropped(), 10u);
    // A quote of a waiting code still replaces its entry when the queue is full.
    q.Push(Quote(u"100000", 2));
    EXPECT_EQ(q.Dropped(), 10u);
    EXPECT_EQ(q.Pop()->GetTag("DATA"), u"093001|2|500|0.70|2|||||||||123456");
}

// The shown stock's quote goes first among the quotes waiting before the next packet of another
// kind and never passes one; what it passed keeps its order, and a queue with places taken from
// its middle still counts only what waits.
TEST(ViewQueue, TheShownStocksQuoteGoesFirstAmongTheQuotesWaitingBeforeAnyOtherPacket)
{
    std::u16string shown = u"035720";
    ViewQueue q([&] { return shown; });
    const auto text = [](const std::unique_ptr<ov::Packet>& p) {
        return p->GetGBN() == ov::kind::kQuote ? p->GetTag("STKCD") + u" " + p->GetTag("DATA").substr(18, 3)
                                               : ovp::Utf8ToUtf16(std::to_string(ov::ToInt(p->GetGBN())));
    };
    const auto other = [] { return std::make_unique<ov::Packet>(P(u"<PKT><GBN>3011</GBN></PKT>")); };
    q.Push(Quote(u"005930", 100));
    q.Push(Quote(u"000660", 200));
    q.Push(Quote(u"035720", 300));
    q.Push(other());
    q.Push(Quote(u"051910", 500));
    q.Push(Quote(u"068270", 600));
    ASSERT_EQ(q.Size(), 6u);
    std::vector<std::u16string> got;
    while (auto p = q.Pop()) {
        got.push_back(text(p));
        if (got.size() == 4)
            shown = u"068270";  // the shown stock changes meanwhile
    }
    EXPECT_EQ(got, (std::vector<std::u16string>{u"035720 300", u"005930 100", u"000660 200", u"3011", u"068270 600",
                                                u"051910 500"}));
    // Behind a packet of another kind the shown stock's quote waits its turn.
    q.Push(Quote(u"005930", 101));
    q.Push(other());
    q.Push(Quote(u"068270", 601));
    EXPECT_EQ(text(q.Pop()), u"005930 101");
    EXPECT_EQ(text(q.Pop()), u"3011");
    EXPECT_EQ(text(q.Pop()), u"068270 601");
    EXPECT_TRUE(q.Empty());
    EXPECT_EQ(q.Pop(), nullptr);

    // Taken from the middle again and again, the queue counts only what waits.
    shown = u"777777";
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 10; ++i)
            q.Push(Quote(ovp::Utf8ToUtf16(std::to_string(100000 + i)), 100 + i));
        q.Push(Quote(u"777777", 100 + round));
        EXPECT_EQ(q.Size(), 11u);
        EXPECT_EQ(text(q.Pop()), u"777777 " + ovp::Utf8ToUtf16(std::to_string(100 + round)));
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(q.Pop()->GetTag("STKCD"), ovp::Utf8ToUtf16(std::to_string(100000 + i)));
        EXPECT_TRUE(q.Empty());
    }
    // No stock shown: first in, first out.
    shown.clear();
    q.Push(Quote(u"005930", 100));
    q.Push(Quote(u"777777", 200));
    EXPECT_EQ(q.Pop()->GetTag("STKCD"), u"005930");
    EXPECT_EQ(q.Pop()->GetTag("STKCD"), u"777777");
}

// --- the relay's broadcast request while the link drops ---

TEST_F(Lifecycle, TheBroadcastConsentBoxSurvivesTheLinkDroppingUnderIt)
{
    QTcpServer relay;
    ASSERT_TRUE(relay.listen(QHostAddress::LocalHost));
    ovp::ModalLoopDialogService boxes(60s);
    bool reconnected = false;
    QTcpSocket* first = nullptr;
    boxes.setWhileOpen([&](const Question& q) {
        if (q.caption != QStringLiteral("중계방송 동의")) {
            boxes.closeInnermost();
            return;
        }
        // The link drops while the user reads; the session connects again meanwhile.
        first->abort();
        reconnected = ovp::test::ServeUntil([&] { return relay.hasPendingConnections(); }, 30s);
        boxes.closeInnermost();
    });
    boxes.answerMessageBox(ovp::IDNO);  // no consent: nothing is started
    StartApp(boxes, relay.serverPort());
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return relay.hasPendingConnections(); }, 10s));
    first = relay.nextPendingConnection();
    const std::string frame = ov::RelayFramer::Encode(
        P(u"<PKT><GBN>8004</GBN><STAT>START</STAT><EVT_SEQ>5</EVT_SEQ><CONFIRM>1</CONFIRM></PKT>"));
    first->write(frame.data(), static_cast<qint64>(frame.size()));
    first->flush();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return boxes.asked().size() == 1 && boxes.openNow() == 0; }, 40s));
    EXPECT_TRUE(reconnected);
    EXPECT_EQ(app->liveRunning, 0);
    // The program goes on reading the new link.
    ovp::test::ServeFor(100ms);
    EXPECT_TRUE(Main().isVisible());
}

// --- the decoder from two threads ---

std::atomic<int> g_inside{0};
std::atomic<int> g_mostInside{0};

const char16_t* CountingDecoder(const char16_t* text)
{
    const int now = ++g_inside;
    g_mostInside = std::max(g_mostInside.load(), now);
    // Stays a moment, so that a second caller would meet it here.
    for (int i = 0; i < 20 && g_inside == 1; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(5));
    --g_inside;
    return text;
}

TEST_F(Lifecycle, TheDecoderIsCalledByOneThreadAtATime)
{
    ovp::ModalLoopDialogService boxes;
    StartApp(boxes);
    app->SetDecoderForTesting(&CountingDecoder);
    auto caller = [&] {
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(app->DecodeData(u"abc"), u"abc");
    };
    std::thread a(caller), b(caller);
    a.join();
    b.join();
    EXPECT_EQ(g_mostInside, 1);
}

}  // namespace
}  // namespace ovui
