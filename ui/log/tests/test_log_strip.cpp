// The log strip: lines from every thread arrive in order with their time, the arrows step (up
// wraps, down stops), the strip paints as the system does, a marked line reaches ovsim's relay
// server through the relay session (once, also when the link is down), and the open popup lists a
// new line within a second.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <thread>

#include "common/ui/grid/COVListCtrl.h"
#include "common/ui/grid/GridRecords.h"
#include "platform/clock/Clock.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "platform/window/Messages.h"
#include "sim/relay/RelayServer.h"
#include "ui/core/relay/CRelaySession.h"
#include "ui/log/CLogWnd.h"
#include "ui/log/CPopLog.h"

namespace ovui {
namespace {
using namespace std::chrono_literals;

// Writes a picture only when OV_SCREENSHOT_DIR is set. The result of the save is ignored, so a
// folder that cannot be written does not fail a test.
void SaveShot(const QImage& image, const char* name)
{
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name) + ".png"));
}

// The index is not checked: wait until the strip holds entry i before asking for its text.
std::u16string Msg(const CLogWnd& strip, int i)
{
    return strip.Entries()[static_cast<std::size_t>(i)]->GetTag("MSG");
}

// The clock is declared before the strip, so it is built first and destroyed last.
class LogStrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        ovp::SetClockForTesting(&clock);
        clock.setEpochSeconds(1'765'700'000);  // a moment whose local time the test reads back
        strip->resize(600, 23);
    }
    // The installed pointer leads to a member of this fixture, so it is taken back before the
    // members are destroyed.
    void TearDown() override { ovp::SetClockForTesting(nullptr); }
    ovp::ManualClock clock{1000};
    ovp::test::Offscreen<CLogWnd> strip;
};

// Four threads post 50 lines each. How the threads interleave is left open; what must hold is the
// order within one thread.
TEST_F(LogStrip, LinesFromEveryThreadArriveInTheirOrderWithTheirTime)
{
    constexpr int kThreads = 4, kLines = 50;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) {
                const std::string text = "스레드 " + std::to_string(t) + " 줄 " + std::to_string(i);
                EXPECT_TRUE(PostLog(strip.handle(), 2, ovp::Utf8ToUtf16(text)));
            }
        });
    for (auto& w : workers)
        w.join();
    // The workers have been joined, so all 200 lines are posted by now; this thread still has to
    // serve messages until the strip holds them.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return strip->Entries().size() == kThreads * kLines; }));
    // next[t] is the line number due from thread t. After "스레드 2 줄 0" it is 1 for thread 2, so a
    // lost, repeated or swapped line of that thread fails the comparison below.
    std::vector<int> next(kThreads, 0);
    for (const auto& e : strip->Entries()) {
        const std::string msg = ovp::Utf16ToUtf8(e->GetTag("MSG"));
        int t = -1, i = -1;
        // Skips the prefix by its length in UTF-8 bytes and reads the digits up to the next space.
        // A failed read ends the test here, before t, still -1, could index next.
        ASSERT_EQ(std::sscanf(msg.c_str() + std::string("스레드 ").size(), "%d", &t), 1) << msg;
        ASSERT_EQ(msg, "스레드 " + std::to_string(t) + " 줄 " + std::to_string(next[t]));
        ++next[t];
        (void)i;
        EXPECT_EQ(e->GetGBN(), ov::kind::kLogLine);
        EXPECT_EQ(e->GetTagInt64("CD", -1), 2);
    }
    // The clock was not advanced since the lines were posted, so reading it now gives the time
    // they must carry.
    const std::tm lt = clock.localTime();
    char tm[16];
    std::snprintf(tm, sizeof tm, "%02d:%02d:%02d", lt.tm_hour, lt.tm_min, lt.tm_sec);
    EXPECT_EQ(ovp::Utf16ToUtf8(strip->Entries().back()->GetTag("TM")), tm);
    // Current is a zero-based index: with 200 lines the newest, shown without any arrow pressed,
    // is 199.
    EXPECT_EQ(strip->Current(), kThreads * kLines - 1);
}

TEST_F(LogStrip, ArrowsStepUpWrappingAndDownStoppingAtTheOldest)
{
    // No lines: only the background, and the arrows change nothing.
    QImage empty = strip.Grab();
    EXPECT_EQ(empty.pixelColor(300, 12), QColor(206, 206, 206));
    EXPECT_EQ(empty.pixelColor(4, 12), QColor(226, 226, 226));
    EXPECT_EQ(empty.pixelColor(0, 12), QColor(194, 194, 194));
    EXPECT_EQ(empty.pixelColor(1, 12), QColor(255, 255, 255));
    strip.Send(ov::link::WM_COMMAND, CLogWnd::kUpButtonId);
    strip.Send(ov::link::WM_COMMAND, CLogWnd::kDownButtonId);
    // An empty strip also reports 0, so a Current of 0 does not prove that a line exists.
    EXPECT_EQ(strip->Current(), 0);

    for (const char16_t* text : {u"첫째", u"둘째", u"셋째"})
        PostLog(strip.handle(), 3, text);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return strip->Entries().size() == 3; }));
    EXPECT_EQ(strip->Current(), 2);
    // The steps build on one another, starting at 2, the newest of three. Up wraps to 0 and then
    // goes to 1; down returns to 0 and stays there; two more ups end at 2, which the check after
    // the loop relies on.
    struct Step {
        int button;
        int current;
    } steps[] = {{CLogWnd::kUpButtonId, 0},   {CLogWnd::kUpButtonId, 1}, {CLogWnd::kDownButtonId, 0},
                 {CLogWnd::kDownButtonId, 0}, {CLogWnd::kUpButtonId, 1}, {CLogWnd::kUpButtonId, 2}};
    for (const Step& s : steps) {
        strip.Send(ov::link::WM_COMMAND, s.button);
        EXPECT_EQ(strip->Current(), s.current);
    }
    EXPECT_EQ(Msg(*strip, strip->Current()), u"셋째");
    // The buttons stand 16 pixels from the right edge, at y 1 and 12, also after a resize.
    strip->resize(700, 23);
    ovp::test::ServeFor(0ms);
    const QImage shot = strip.Grab();
    SaveShot(shot, "log_strip");
    // Counts pixels that differ from the line area's background in x 13 to 131 and y 7 to 19. A
    // low threshold is used instead of an exact picture, so the check does not depend on how a
    // font draws its glyphs.
    int textPixels = 0;
    for (int x = 8 + 5; x < 8 + 64 + 60; ++x)
        for (int y = 7; y < 20; ++y)
            textPixels += shot.pixelColor(x, y) != QColor(206, 206, 206);
    EXPECT_GT(textPixels, 20) << "time and text are drawn in the line area";
    EXPECT_EQ(shot.pixelColor(700 - 20 + 2, 12), QColor(226, 226, 226)) << "right of the line area";
}

// Ignores all callbacks and reports both logins as missing, so the test judges the session by its
// connection state and by what the relay received.
class Host : public CRelaySession::Host {
public:
    void Log(int, const std::u16string&) override {}
    void ClearIncoming() override {}
    bool EngineLoggedIn() override { return false; }
    bool HubLoggedIn() override { return false; }
    void Deliver(std::unique_ptr<ov::Packet>) override {}
};

TEST_F(LogStrip, MarkedLineReachesTheRelayServerOnce)
{
    ::RelayServer relay(
        ::RelayOptions{.dataFolder = std::filesystem::path(std::getenv("OV_SOURCE_DIR")) / "sim/data/relay"});
    Host host;
    // Declared after the relay and the host, so it is destroyed first, while both still exist.
    CRelaySession session("127.0.0.1", relay.Port(), 1234, host);
    session.Start();
    int sends = 0;
    // Counts attempts, not successes: a send over a dead link raises it too, which the second half
    // of the test needs.
    strip->sendToRelay = [&](const ov::Packet& p) {
        ++sends;
        return session.SendPacket(p);
    };
    // Waits for a first packet as well as the connection, so the link has already carried data
    // when the marked line is posted.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return session.IsConnected() && !relay.Packets().empty(); }));

    std::thread worker([&] {
        PostLog(strip.handle(), 3, u"알림가 도달: 삼성전자 71,500", true);
        PostLog(strip.handle(), 2, u"보내지 않는 줄");
    });
    worker.join();
    const std::tm lt = clock.localTime();
    char tm[16];
    std::snprintf(tm, sizeof tm, "%02d:%02d:%02d", lt.tm_hour, lt.tm_min, lt.tm_sec);
    // This is searched for as one piece of text, so the order of the tags matters as much as their
    // values.
    const std::string expected =
        "<PKT><GBN>3022</GBN><CD>3</CD><MSG>알림가 도달: 삼성전자 71,500</MSG><TM>" + std::string(tm) + "</TM></PKT>";
    // Counts packets containing the text, not occurrences: a packet holding it twice adds one.
    const auto count = [&](const std::string& needle) {
        int n = 0;
        for (const auto& r : relay.Packets())
            n += r.text.find(needle) != std::string::npos;
        return n;
    };
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return count(expected) == 1; }, 10s));
    // Both lines must be in the strip before sends is read; otherwise the unmarked one might not
    // have been handled yet.
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return strip->Entries().size() == 2; }));
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(count("보내지 않는 줄"), 0);

    // The link is down: the line is shown, its send fails and is not repeated after a reconnect.
    relay.CloseSessions();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !session.IsConnected(); }));
    PostLog(strip.handle(), 3, u"끊긴 동안의 줄", true);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return strip->Entries().size() == 3; }));
    EXPECT_EQ(sends, 2);
    // The session notices the loss at its next keep-alive tick and reconnects a second later.
    clock.advance(10s);
    // Messages are served between the two advances so that the session can act on the first before
    // the clock moves again.
    ovp::test::ServeFor(100ms);
    clock.advance(1s);
    // A packet from session 2 shows that the new connection carries data, so a repeated line would
    // have had a way to arrive.
    const auto secondSession = [&] {
        const auto all = relay.Packets();
        return std::any_of(all.begin(), all.end(), [](auto& r) { return r.session == 2; });
    };
    ASSERT_TRUE(ovp::test::ServeUntil(secondSession, 10s));
    // Absence cannot be waited for, so a late repeat is given a fixed time to show up before the
    // count is read.
    ovp::test::ServeFor(200ms);
    EXPECT_EQ(count("끊긴 동안의 줄"), 0);
    EXPECT_EQ(Msg(*strip, 2), u"끊긴 동안의 줄");
}

TEST_F(LogStrip, OpenPopupListsANewLineWithinASecond)
{
    for (const char16_t* text : {u"오르반트레이더를 시작합니다.", u"[매수] 삼성전자 10주 체결"})
        PostLog(strip.handle(), 2, text);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return strip->Entries().size() == 2; }));
    strip->move(100, 600);
    std::size_t rowsAtOpen = 0, rowsBefore = 0, rowsAfter = 0;
    int timeWidth = 0, cutTimes = 0;
    QRect popupRect;
    // OpenPopup below returns only after the popup ends, so this work is queued first and runs
    // inside the popup's own event loop. It records values, which are checked after the return.
    QTimer::singleShot(0, [&] {
        CPopLog* popup = strip->OpenPopupWindow();
        ASSERT_NE(popup, nullptr);
        popupRect = popup->geometry();
        rowsAtOpen = popup->Grid()->Model().Rows().size();
        PostLog(strip.handle(), 1, u"새 줄");
        ovp::test::ServeUntil([&] { return strip->Entries().size() == 3; });
        // The strip already has the third line, but the clock has not moved, so the refill timer
        // is not due and the grid still has two rows.
        rowsBefore = popup->Grid()->Model().Rows().size();
        clock.advance(1s);
        ovp::test::ServeUntil([&] { return popup->Grid()->Model().Rows().size() == 3; });
        rowsAfter = popup->Grid()->Model().Rows().size();
        SaveShot(popup->grab().toImage(), "log_popup");
        // A whole time fits the 60-pixel time column inside the cell's 6-pixel margins: the
        // grid draws it whole (it offers no tip for a text it shows whole).
        timeWidth = QFontMetrics(popup->Grid()->font()).horizontalAdvance(QStringLiteral("20:48:08"));
        // Probes the middle of the time column at 25 heights, from 0 to 96, and counts the places
        // that offer a tip.
        for (int y = 0; y < 100; y += 4)
            cutTimes += popup->Grid()->TipAt(QPoint(35 + 30, y)).isEmpty() ? 0 : 1;
        // Ends the modal loop; without it OpenPopup would not return.
        popup->EndCancel();
    });
    strip->OpenPopup();
    EXPECT_EQ(rowsAtOpen, 2u);
    EXPECT_EQ(rowsBefore, 2u);
    EXPECT_EQ(rowsAfter, 3u);
    // Guards the next check, which a width left at 0 would pass. The limit there is 60 - 12 = 48
    // pixels.
    EXPECT_GT(timeWidth, 0);
    EXPECT_LE(timeWidth, 60 - 2 * 6);
    EXPECT_EQ(cutTimes, 0);
    const QPoint at = strip->mapToGlobal(QPoint(0, 0));
    // The popup stands on the strip's top edge: for a strip at (100, 600) it starts at (100, 200),
    // 680 wide and 400 high.
    EXPECT_EQ(popupRect, QRect(at.x(), at.y() - 400, 600 + 80, 400));
    EXPECT_EQ(strip->OpenPopupWindow(), nullptr);
}

// A line wider than the 내용 column's 300 pixels but narrower than the popup is shown whole: the
// column takes the width the popup has, at its opening and when it is widened, instead of cutting
// the line with "…" beside an empty right part.
TEST_F(LogStrip, ThePopupsContentColumnTakesItsWidthAndShowsALongLineWhole)
{
    const std::u16string line = u"[정정주문] 주문번호 1003 , 삼성전자 를 71,000 정정 - 주문이 접수되었습니다.";
    PostLog(strip.handle(), 2, line.c_str());
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return strip->Entries().size() == 1; }));
    strip->move(100, 600);
    int lineWidth = 0, contentRight = 0, gridWidth = 0, widenedRight = 0, widenedWidth = 0;
    // Starts non-empty so that the check for an empty tip fails if the popup's part never ran.
    QString tip = QStringLiteral("not read");
    QTimer::singleShot(0, [&] {
        CPopLog* popup = strip->OpenPopupWindow();
        ASSERT_NE(popup, nullptr);
        ov::grid::COVListCtrl& grid = *popup->Grid();
        lineWidth = QFontMetrics(grid.font()).horizontalAdvance(QString::fromStdU16String(line));
        const auto order = grid.Model().DisplayOrder();
        // The last column in display order is measured as the content column; its left edge plus
        // its width gives where it ends.
        const auto [left, width] = grid.ColumnSpan(static_cast<int>(order.size()) - 1);
        contentRight = left + width;
        gridWidth = grid.width();
        // Five pixels below the header lies the first row, which holds the long line.
        tip = grid.TipAt(QPoint(left + 20, ov::grid::COVListCtrl::kHeaderHeight + 5));
        SaveShot(popup->grab().toImage(), "log_popup_long_line");
        // Resizing the visible popup runs its resizeEvent at once, which fits the column again, so
        // the new span can be read on the next line.
        popup->resize(popup->width() + 200, popup->height());
        const auto [left2, width2] = grid.ColumnSpan(static_cast<int>(order.size()) - 1);
        widenedRight = left2 + width2;
        widenedWidth = grid.width();
        popup->EndCancel();
    });
    strip->OpenPopup();
    // A line within 300 pixels would fit even an unwidened column, and the empty tip would then
    // prove nothing.
    ASSERT_GT(lineWidth, 300) << "the line must be wider than the column's default";
    EXPECT_GE(contentRight, gridWidth - 20) << "the column ends where the popup does (a scroll bar's room left)";
    EXPECT_LE(contentRight, gridWidth);
    EXPECT_TRUE(tip.isEmpty()) << "the line was cut: " << tip.toStdString();
    EXPECT_GE(widenedRight, widenedWidth - 20);
}

}  // namespace
}  // namespace ovui
