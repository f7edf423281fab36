// The practice mode with every real program under Xvfb, driven as a user drives it: the band's
// menu opens the practice window; "환경설정" with 500 (in 10,000 won) reaches the real OVE1, whose
// practice book answers and keeps 5,000,000 won in its file; "종목추가" registers the book's
// stock, the engine answers and its list (with the stock's quote from the feed) fills the window's
// rows; the row's "@STG" opens the registration again, now with "등록삭제", which removes it.
#include <gtest/gtest.h>

#include "tests/e2e/Desktop.h"
#include "tests/e2e/LoggedInChain.h"

namespace {

using namespace e2e;

class PracticeRoad : public LoggedInChain {
protected:
    void TearDown() override
    {
        desktop.reset();
        xvfb.reset();
        LoggedInChain::TearDown();
    }
    QString OpenPopup(const QString& w, const QStringList& at)
    {
        EXPECT_TRUE(desktop->Click(w, at));
        QString popup;
        if (!WaitUntil([&] { return !(popup = desktop->Popup()).isEmpty(); }, 30s)) {
            desktop->Shot("root", ScreenshotFile("practice-road-no-popup.png"));
            ADD_FAILURE() << "no popup";
        }
        return popup;
    }
    // A popup other than `other` (the question over the registration popup); a notification
    // that rises meanwhile bears the same name and is no question.
    QString PopupOtherThan(const QString& other)
    {
        for (const QString& id : desktop->Popups())
            if (id != other)
                return id;
        return {};
    }
    bool PopupGone()
    {
        return WaitUntil([&] { return desktop->Popup().isEmpty(); }, 20s);
    }
    // The registration list's first row (view y 70 to 90, the name column at x 36 to 146).
    int FirstRowInk(const QString& frame)
    {
        return Desktop::Ink(desktop->Shot(frame, ScreenshotFile("practice-road-frame.png")), {"44", "100"},
                            {"150", "116"});
    }
    std::string BookFile() const { return ReadFile(folder / "qlm.dat"); }

    std::unique_ptr<Xvfb> xvfb;
    std::unique_ptr<Desktop> desktop;
};

TEST_F(PracticeRoad, GameMoneyARegistrationAndItsRemovalGoThroughTheRealEngine)
{
    xvfb = std::make_unique<Xvfb>();
    ASSERT_TRUE(xvfb->Ready()) << "Xvfb did not start";
    desktop = std::make_unique<Desktop>(xvfb->Display());
    auto ov2 = StartOv2({{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", xvfb->Display()}});
    ASSERT_TRUE(ov2->WaitSaid("log 2 오르반트레이더를 시작합니다.", 90s)) << ov2->Log();
    QString window;
    ASSERT_TRUE(WaitUntil([&] { return !(window = desktop->MainWindow()).isEmpty(); }, 30s));
    ASSERT_TRUE(ov2->WaitSaid("notice shown: ", 60s)) << ov2->Log();
    desktop->Xdo({"key", "Escape"});
    ASSERT_TRUE(PopupGone());

    // The band's menu button, its last entry ("QLM 모의매매").
    const bool menu = !desktop->OpenMenu(window, Desktop::View(646, 38)).isEmpty();
    desktop->Shot("root", ScreenshotFile("practice-road-menu.png"));
    ASSERT_TRUE(menu) << "no menu";
    desktop->Xdo({"key", "Up", "Return"});
    QString frame;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return !(frame = desktop->WindowNamed(QStringLiteral("오르반트레이더3 QLM - Quick Lesson Mode"))).isEmpty();
        },
        20s))
        << ov2->Log();
    // The frame's view stands below its 22-pixel caption bar, in its 4-pixel border.
    const auto at = [](int x, int y) { return QStringList{QString::number(4 + x), QString::number(26 + y)}; };

    // 환경설정: 500 typed in the edit, Return.
    QString popup = OpenPopup(frame, at(746, 24));
    ASSERT_TRUE(desktop->Click(popup, {"170", "46"}));
    ASSERT_TRUE(desktop->Type(popup, "500"));
    desktop->Shot(popup, ScreenshotFile("practice-road-game-money.png"));
    ASSERT_TRUE(desktop->Keys(popup, {"Return"}));
    ASSERT_TRUE(PopupGone());
    ASSERT_TRUE(ov2->WaitSaid("log 5 QLM 환경등록이 성공 했습니다.", 30s)) << ov2->Log();
    EXPECT_EQ(BookFile().rfind("QLM1|5000000|", 0), 0u) << BookFile();

    // 종목추가: the registration popup of the book's stock, confirmed as it opens.
    popup = OpenPopup(frame, at(668, 24));
    desktop->Shot(popup, ScreenshotFile("practice-road-registration.png"));
    ASSERT_TRUE(desktop->Keys(popup, {"Return"}));
    ASSERT_TRUE(PopupGone());
    ASSERT_TRUE(ov2->WaitSaid("를 등록 했습니다.", 30s)) << ov2->Log();
    EXPECT_NE(BookFile().find("\n1|"), std::string::npos) << BookFile();
    // The list comes back from the engine (asked for after the registration) and fills the row.
    EXPECT_TRUE(WaitUntil([&] { return FirstRowInk(frame) > 20; }, 30s)) << "the row stays empty\n" << ov2->Log();

    // The row's "@STG": the popup of the registered stock offers 등록삭제; confirmed, it is gone.
    popup = OpenPopup(frame, at(16, 80));
    ASSERT_TRUE(desktop->Click(popup, {"254", "437"}));
    QString question;
    ASSERT_TRUE(WaitUntil([&] { return !(question = PopupOtherThan(popup)).isEmpty(); }, 20s));
    desktop->Shot("root", ScreenshotFile("practice-road-delete-question.png"));
    ASSERT_TRUE(desktop->Click(question, {"323", "155"}));  // its "확인" (380 x 180)
    ASSERT_TRUE(PopupGone());
    ASSERT_TRUE(ov2->WaitSaid("를 삭제 했습니다.", 30s)) << ov2->Log();
    EXPECT_EQ(BookFile(), "QLM1|5000000|2\n");
    EXPECT_TRUE(WaitUntil([&] { return FirstRowInk(frame) == 0; }, 30s)) << "the row stays";
}

}  // namespace
