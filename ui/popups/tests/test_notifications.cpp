// The sliding notification (its look and sound by kind, the slide and the auto-close on a clock
// the test moves, reuse while open, the price alarm's confirm rule) and the notice popup (plain
// text only, read-only), with a grab of each colour.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QtEndian>

#include <chrono>
#include <cstdlib>

#include "common/link/WindowMessages.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "platform/clock/Clock.h"
#include "platform/shell/MessageBoxCodes.h"
#include "platform/shell/ProcessSoundService.h"
#include "platform/shell/SoundService.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/testing/RecordingSoundService.h"
#include "ui/popups/CPopAlarm.h"
#include "ui/popups/CPopGongji.h"

namespace ovui {
namespace {
using namespace std::chrono_literals;

// Writes a picture only when OV_SCREENSHOT_DIR is set, so an ordinary run leaves no files. The
// result of save is not checked: a folder that cannot be written leaves the test's outcome as it
// is.
void SaveShot(const QImage& img, const std::string& name)
{
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        img.save(QString::fromUtf8(dir) + "/" + QString::fromStdString(name));
}

// The main window the popup rises from; it counts the messages the popup sends it.
class MainDouble : public ovp::WidgetWindow {
public:
    std::vector<std::pair<ovp::UINT, ovp::WPARAM>> got;
    std::vector<std::pair<ovp::WPARAM, ovp::LPARAM>> packets;

protected:
    // Records before handing on, and hands on every message, so the double still behaves as an
    // ordinary window. Opened and closed messages go to got with their first parameter; packets
    // keep both parameters because the confirm test compares the pair.
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        if (msg == ov::link::UM_POPUP_OPENED || msg == ov::link::UM_POPUP_CLOSED)
            got.emplace_back(msg, w);
        if (msg == ov::link::UM_PACKET)
            packets.emplace_back(w, l);
        return WidgetWindow::WindowProc(msg, w, l);
    }
};

// Time and sound go through process-wide services, so the fixture swaps in its own for the length
// of one test. Any popup must be made after SetUp and destroyed before the fixture, since it is
// handed addresses of the fixture's members.
class Notifications : public ::testing::Test {
protected:
    void SetUp() override
    {
        ovp::SetClockForTesting(&clock);
        ovp::SetSoundServiceForTesting(&sounds);
        // The corner the popup rises from is worked out from this rectangle. Its origin is not
        // 0,0, so a position that forgot to add the window's left or top would show up as wrong.
        main->setGeometry(100, 50, 800, 600);
    }
    void TearDown() override
    {
        // Both pointers are replaced here because the clock and the recorder are members and are
        // destroyed right after TearDown.
        ovp::SetSoundServiceForTesting(nullptr);
        ovp::SetClockForTesting(nullptr);
    }
    // Settings go in by address and the category through a lambda that reads the member when
    // called. A test can therefore change either one between popups and needs no new owner for it.
    CPopAlarm::Owner Owner()
    {
        return {.mainWindow = main.get(), .settings = &settings, .view = main->handle(), .viewCategory = [this] {
                    return category;
                }};
    }
    // Two steps of the slide, one timer period each.
    void Grow(CPopAlarm& popup)
    {
        // Expects a popup still at its first height of 20 px. The manual clock makes the step due,
        // and ServeUntil runs the event loop until the new height is there. A failed ASSERT_TRUE
        // returns from Grow only, so the calling test carries on.
        for (int height : {100, 160}) {
            clock.advance(200ms);
            ASSERT_TRUE(ovp::test::ServeUntil([&] { return popup.height() == height; }));
        }
    }
    // Gives the sound ids in the order they were asked for since the fixture was made, not since
    // the last call. A caller that wants one popup's sounds has to cut off the earlier ones.
    std::vector<int> Played() const
    {
        std::vector<int> ids;
        for (const auto& r : sounds.requests())
            ids.push_back(r.soundId);
        return ids;
    }

    ovp::ManualClock clock{1000};
    ovp::RecordingSoundService sounds;
    ovp::test::Offscreen<MainDouble> main;
    ov::Packet settings{u"<PKT></PKT>"};
    ov::Category category{};
};

TEST_F(Notifications, EachKindHasItsCaptionColoursAndSound)
{
    // The settings text holds the sound switches for the row, sounds the ids expected from this
    // row alone, and a null shot means that no picture is saved.
    struct Case {
        const char16_t* packet;
        const char16_t* settings;
        const char* caption;
        QColor back, panel;
        std::vector<int> sounds;
        const char* shot;
    };
    // The rows pair packets with switches that must not affect them: BUYSD 0 silences the buy but
    // not the sell, which still plays 369, and the price alarm plays 373 with both BUYSD and
    // SELLSD at 0. Only ALARMSD 0 silences that one.
    const Case cases[] = {
        {u"<PKT><IDX>1</IDX><HNAME>삼성전자</HNAME><SHCODE>005930</SHCODE><PRC>72500</PRC><QTY>10</QTY></PKT>",
         u"<PKT></PKT>",
         "매수체결",
         QColor(0xF4, 0xCC, 0xC6),
         QColor(0xF8, 0xE0, 0xDD),
         {370},
         "alarm-buy.png"},
        {u"<PKT><IDX>1</IDX><HNAME>삼성전자</HNAME></PKT>",
         u"<PKT><BUYSD>0</BUYSD></PKT>",
         "매수체결",
         QColor(0xF4, 0xCC, 0xC6),
         QColor(0xF8, 0xE0, 0xDD),
         {},
         nullptr},
        {u"<PKT><IDX>2</IDX><HNAME>SK하이닉스</HNAME><SHCODE>000660</SHCODE><PRC>-131000</PRC><QTY>35</QTY></PKT>",
         u"<PKT><BUYSD>0</BUYSD></PKT>",
         "매도체결",
         QColor(0xCC, 0xDC, 0xEE),
         QColor(0xE6, 0xEE, 0xF5),
         {369},
         "alarm-sell.png"},
        {u"<PKT><IDX>2</IDX></PKT>",
         u"<PKT><SELLSD>0</SELLSD></PKT>",
         "매도체결",
         QColor(0xCC, 0xDC, 0xEE),
         QColor(0xE6, 0xEE, 0xF5),
         {},
         nullptr},
        {u"<PKT><IDX>3</IDX><HNAME>카카오</HNAME><SHCODE>035720</SHCODE><PRC>41000</PRC><QTY>5</QTY></PKT>",
         u"<PKT></PKT>",
         "주문정정",
         QColor(0xD1, 0xDA, 0xB8),
         QColor(0xEE, 0xE9, 0xD5),
         {},
         "alarm-modify.png"},
        {u"<PKT><IDX>4</IDX><HNAME>카카오</HNAME><SHCODE>035720</SHCODE><PRC>41000</PRC><QTY>5</QTY></PKT>",
         u"<PKT></PKT>",
         "주문취소",
         QColor(0xD6, 0xCE, 0xBE),
         QColor(0xF1, 0xEA, 0xD9),
         {},
         "alarm-cancel.png"},
        {u"<PKT><IDX>9</IDX><HNAME>NAVER</HNAME><SHCODE>035420</SHCODE><PRC>180000</PRC><QTY>3</QTY></PKT>",
         u"<PKT></PKT>",
         "주문거부",
         QColor(Qt::white),
         QColor(0xF2, 0xCA, 0x69),
         {},
         "alarm-refused.png"},
        {u"<PKT><IDX>1004</IDX><R_MSG>서버 점검으로 주문이 제한됩니다. 100% 복구 예정</R_MSG></PKT>",
         u"<PKT></PKT>",
         "시스템알림",
         QColor(Qt::white),
         QColor(0xF2, 0xCA, 0x69),
         {},
         "alarm-system.png"},
        {u"<PKT><IDX>3010</IDX><HNAME>셀트리온</HNAME><SHCODE>068270</SHCODE><PRC>180500</PRC></PKT>",
         u"<PKT><BUYSD>0</BUYSD><SELLSD>0</SELLSD></PKT>",
         "종목알림",
         QColor(0xF1, 0xEA, 0xD9),
         QColor(0xF1, 0xEA, 0xD9),
         {373},
         "alarm-price.png"},
        {u"<PKT><IDX>3010</IDX></PKT>",
         u"<PKT><ALARMSD>0</ALARMSD></PKT>",
         "종목알림",
         QColor(0xF1, 0xEA, 0xD9),
         QColor(0xF1, 0xEA, 0xD9),
         {},
         nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.caption);
        // Owner passes this packet by address, so the row's switches have to be in it before
        // ApplyPacket decides about the sound.
        settings.SetText(k.settings);
        // The recorder lives through the whole loop, so its length is noted here to tell this
        // row's sounds from those of earlier rows.
        const std::size_t before = sounds.requests().size();
        ovp::test::Offscreen<CPopAlarm> popup(main->handle(), Owner());
        popup->ApplyPacket(ov::Packet(k.packet));
        EXPECT_EQ(popup->IsNotification(), 1);
        EXPECT_EQ(popup->Caption(), QString::fromUtf8(k.caption));
        EXPECT_EQ(popup->Back(), k.back);
        EXPECT_EQ(popup->Panel(), k.panel);
        EXPECT_EQ(popup->OkButton()->backColor, QColor(0xC8, 0x2A, 0x48));
        EXPECT_EQ(popup->OkButton()->textColor, QColor(Qt::white));
        std::vector<int> played = Played();
        // In the third row, for example, before is 1 because the first row played 370. Played
        // gives 370 and 369, and dropping one leaves the 369 the row expects.
        played.erase(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(played, k.sounds);
        // Grown to its full height, the content shows.
        Grow(*popup);
        const QImage shot = popup.Grab();
        // Both points lie below y = 100, so they exist only once the popup has reached 160 px. The
        // first is in the margin at the left edge, the second inside the panel.
        EXPECT_EQ(shot.pixelColor(3, 140), k.back);
        EXPECT_EQ(shot.pixelColor(200, 110), k.panel);
        if (k.shot)
            SaveShot(shot, k.shot);
    }
    // A kind the table does not know, and a packet without IDX, keep the look they found.
    settings.SetText(u"<PKT></PKT>");
    // Starts from a known kind, the sell, so that a look which is kept can be told from one that
    // was never set.
    ovp::test::Offscreen<CPopAlarm> popup(main->handle(), Owner());
    popup->ApplyPacket(ov::Packet(u"<PKT><IDX>2</IDX></PKT>"));
    for (const char16_t* other :
         {u"<PKT><IDX>7</IDX><HNAME>카카오</HNAME></PKT>", u"<PKT><HNAME>카카오</HNAME></PKT>"}) {
        // The content is replaced even where the look is not: the new HNAME must be readable while
        // the caption and the background remain those of the sell.
        popup->SetNotification(ov::Packet(other));
        EXPECT_EQ(popup->Caption(), QStringLiteral("매도체결"));
        EXPECT_EQ(popup->Back(), QColor(0xCC, 0xDC, 0xEE));
        EXPECT_EQ(popup->Notification().GetTag("HNAME"), u"카카오");
    }
    // The last packet had no IDX, so the kind reads 0 although the sell's caption is still shown.
    // Kind and look must not be taken for one another.
    EXPECT_EQ(popup->Kind(), 0);
}

// What the program plays: each sound the kind table names is a short wave file beside the
// program, where the platform's sound service looks for it.
TEST(NotificationSounds, EachSoundOfTheKindTableIsAShortWaveBesideTheProgram)
{
    const ovp::ProcessSoundService service(QCoreApplication::applicationDirPath() + QStringLiteral("/sounds"));
    std::vector<int> ids;
    // These are the kinds of the first test's table. A sound id of 0 means a silent kind and is
    // skipped, which leaves the buy, the sell and the price alarm in that order.
    for (int idx : {1, 2, 3, 4, 9, 1004, 3010}) {
        const CPopAlarm::Look* look = CPopAlarm::LookOf(idx);
        ASSERT_TRUE(look) << idx;
        if (look->soundId != 0)
            ids.push_back(look->soundId);
    }
    EXPECT_EQ(ids, (std::vector<int>{370, 369, 373}));
    for (int id : ids) {
        SCOPED_TRACE(id);
        QFile f(service.fileOf(id));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        // 44 bytes is the length of a plain PCM wave header. The size is asserted because the
        // reads at offsets 20 and 28 below would otherwise run past the data.
        const QByteArray head = f.read(44);
        ASSERT_EQ(head.size(), 44);
        // Bytes 4 to 7 between the two marks hold the RIFF chunk's size, which differs by file and
        // is not compared.
        EXPECT_EQ(head.mid(0, 4), "RIFF");
        EXPECT_EQ(head.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(qFromLittleEndian<quint16>(head.constData() + 20), 1);  // PCM
        // Offset 28 holds the bytes played per second, so 22050 bytes of samples at 44100 per
        // second last 0.5 s. The sum takes everything after the header as samples. A rate of 0
        // gives infinity or NaN in floating point, and the bounds below fail on either.
        const double seconds = double(f.size() - 44) / qFromLittleEndian<quint32>(head.constData() + 28);
        EXPECT_GT(seconds, 0.1);
        EXPECT_LT(seconds, 1.0);
    }
}

TEST_F(Notifications, ItSlidesUpFromTheCornerAndClosesAfterAutoExit)
{
    ovp::test::Offscreen<CPopAlarm> popup(main->handle(), Owner());
    // The width of 240 is kept, but the height of 10 is not what is shown: the popup sets its own
    // heights, from 20 to 160.
    popup->CreatePopup(QRect(0, 0, 240, 10), nullptr, "OV-POPUP");
    popup->ApplyPacket(ov::Packet(u"<PKT><IDX>1</IDX><AUTOEXIT>3</AUTOEXIT><PRC>1000</PRC></PKT>"));
    const QRect m = main->geometry();
    // QRect::right and bottom give the last pixel inside, one less than the edge needed here, so
    // the edges are computed from the width and height. With the main window at 100,50 and 800 by
    // 600 they are 900 and 650, and the target is 660,490.
    const int right = m.left() + m.width();
    const int bottom = m.top() + m.height();
    EXPECT_EQ(popup->Target(), QRect(right - 240, bottom - 160, 240, 160));
    // 20, 100, then 160 px high, the bottom edge on the main window's.
    for (int height : {20, 100, 160}) {
        // The height is checked before the clock moves, so the first 20 px must be there without
        // any time passing. The tops to expect are 630, 550 and 490, as the bottom edge stays at
        // 650.
        SCOPED_TRACE(height);
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return popup->height() == height; }));
        EXPECT_EQ(popup->geometry(), QRect(right - 240, bottom - height, 240, height));
        // Below 81 px only the background and the caption show.
        const QImage shot = popup.Grab();
        if (height == 20) {
            EXPECT_EQ(shot.pixelColor(3, 10), QColor(64, 64, 64));
        }
        // Also runs after the full height is reached, so one more timer period passes in which the
        // popup must not grow further.
        clock.advance(200ms);
    }
    // The loop used 600 ms, so the popup is now 1.6 s old and the 3 s of AUTOEXIT are not over.
    // The 2 s added further down bring it to 3.6 s.
    clock.advance(1s);
    // Nothing is expected to happen, so there is no condition to wait for; the event loop is given
    // 50 ms in which a wrong close or step would show.
    ovp::test::ServeFor(50ms);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->geometry().height(), 160);  // the slide stopped
    clock.advance(2s);
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return !popup->isVisible(); }));
    // Two messages in all, one for opening and one for closing. The wait is separate from the one
    // above because the window may be hidden before the message arrives.
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return main->got.size() == 2; }));
    EXPECT_EQ(main->got.back().first, ov::link::UM_POPUP_CLOSED);
}

TEST_F(Notifications, ASecondNotificationReplacesTheContentWithoutANewSlide)
{
    ovp::test::Offscreen<CPopAlarm> popup(main->handle(), Owner());
    popup->ApplyPacket(ov::Packet(u"<PKT><IDX>1</IDX><HNAME>삼성전자</HNAME><AUTOEXIT>5</AUTOEXIT></PKT>"));
    Grow(*popup);
    const QRect placed = popup->geometry();
    clock.advance(2s);
    // Called directly on the open popup, 2.4 s after the first packet: 400 ms went into Grow and 2
    // s into the line above.
    popup->SetNotification(ov::Packet(u"<PKT><IDX>2</IDX><HNAME>카카오</HNAME><AUTOEXIT>30</AUTOEXIT></PKT>"));
    EXPECT_EQ(popup->Caption(), QStringLiteral("매도체결"));
    EXPECT_EQ(popup->Notification().GetTag("HNAME"), u"카카오");
    EXPECT_EQ(Played(), (std::vector<int>{370, 369}));
    ovp::test::ServeFor(50ms);
    EXPECT_EQ(popup->geometry(), placed);
    // The first notification's auto-close still runs: 5 s from the first, not 30 from the second.
    clock.advance(3s);
    EXPECT_TRUE(ovp::test::ServeUntil([&] { return !popup->isVisible(); }));
}

TEST_F(Notifications, OkClosesAndAConfirmedPriceAlarmShowsTheAlarmCategory)
{
    // A packet is posted only when the kind is the price alarm and the view shows another
    // category. The second row fails the latter condition, the third the former.
    struct Case {
        const char16_t* packet;
        ov::Category viewCategory;
        bool posted;
    };
    const Case cases[] = {
        {u"<PKT><IDX>3010</IDX><AUTOEXIT>30</AUTOEXIT></PKT>", ov::Category{}, true},
        {u"<PKT><IDX>3010</IDX><AUTOEXIT>30</AUTOEXIT></PKT>", ov::category::kAlarms, false},
        {u"<PKT><IDX>1</IDX><AUTOEXIT>30</AUTOEXIT></PKT>", ov::Category{}, false},
    };
    for (const Case& k : cases) {
        // The main window outlives the loop, so the packet of an earlier row would otherwise be
        // counted again.
        main->packets.clear();
        category = k.viewCategory;
        ovp::test::Offscreen<CPopAlarm> popup(main->handle(), Owner());
        popup->ApplyPacket(ov::Packet(k.packet));
        // The command is what a press of OK amounts to. The manual clock never moves in this test,
        // so the 30 s AUTOEXIT cannot be what closes the popup.
        ovp::SendMessage(popup->handle(), ov::WM_COMMAND, CPopAlarm::kOkButton, 0);
        EXPECT_TRUE(ovp::test::ServeUntil([&] { return !popup->isVisible(); }));
        // Lets a posted packet arrive before the list is compared; without it the rows that expect
        // none could pass too early.
        ovp::test::ServeFor(50ms);
        if (k.posted)
            EXPECT_EQ(main->packets, (std::vector<std::pair<ovp::WPARAM, ovp::LPARAM>>{{3014, 3010}}));
        else
            EXPECT_TRUE(main->packets.empty());
    }
}

TEST(NoticePopup, ShowsTheNoticeAsPlainReadOnlyText)
{
    ovp::test::Offscreen<ovp::WidgetWindow> owner;
    owner->resize(800, 600);
    // Opens like rich text and holds HTML tags. A box that guessed the format would swallow these
    // marks, so finding them in its text proves that it is read as plain.
    std::u16string longText = u"{\\rtf1\\ansi 굵게}\n<b>태그</b> & 100%\n";
    for (int i = 0; i < 40; ++i)
        longText += u"공지 내용 " + std::u16string(1, char16_t(u'0' + i % 10)) + u"\n";
    ov::Packet notice(ov::kind::kAnnouncement);
    notice.SetTag("TIT", u"공지사항");
    // Stores the text with its angle brackets turned full-width, as the comparison below shows, so
    // nothing in the notice can end the MSG tag early. The percent sign stays as it is.
    notice.SetFreeTag("MSG", longText);
    CPopGongji popup;
    // RunNotice blocks until the popup is closed, so the checks are queued beforehand and run
    // inside its event loop, while the popup is open.
    QTimer::singleShot(0, [&] {
        QTextEdit* box = popup.TextBox();
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_TRUE(box->toPlainText().startsWith(QStringLiteral("{\\rtf1\\ansi 굵게}\n＜b＞태그＜/b＞ & 100%")));
        EXPECT_EQ(box->geometry(), popup.bodyRect.adjusted(20, 20, -20, -20));
        EXPECT_GT(box->verticalScrollBar()->maximum(), 0);  // a long notice scrolls
        SaveShot(popup.grab().toImage(), "notice.png");
        // Sent to the popup itself and not to the text box. It ends the modal loop, and RunNotice
        // returns IDCANCEL.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&popup, &esc);
    });
    EXPECT_EQ(popup.RunNotice(notice, owner.get()), ovp::IDCANCEL);
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("공지사항"));
}

}  // namespace
}  // namespace ovui
