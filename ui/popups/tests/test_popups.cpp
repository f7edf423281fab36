// The message box (buttons by kind, the defaults it adds, confirm and cancel) and the exit popup
// (profit colours, APIEND from the check box, the exit and cancel areas), with grabs of both.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "platform/process/ProcessControl.h"

#include "common/ui/CBitButton.h"
#include "common/ui/COVCheckbox.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "ui/popups/CPopEnd.h"
#include "ui/popups/CPopMessageBox.h"
#include "ui/popups/UiHelpers.h"

namespace ovui {
namespace {

// Does nothing unless OV_SCREENSHOT_DIR is set. The name is appended to the folder after a slash,
// so the variable needs none at its end.
void SaveShot(const QImage& img, const char* name)
{
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        img.save(QString::fromUtf8(dir) + "/" + name);
}

// Sends the press alone, without a release, so it suits areas that act on the press. sendEvent
// delivers before it returns, which is why the event can live on the stack.
void Press(QWidget* w, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

// Adds nothing to its base; it is the owner window over which the boxes run modal.
class Main : public ovp::WidgetWindow {};

TEST(MessagePopup, ButtonsByKindDefaultsAndResults)
{
    ovp::test::Offscreen<Main> main;
    main->resize(800, 600);
    // A result of 1 stands for confirm and 2 for cancel. The confirm flag says which button is
    // clicked, a null shot that no picture is saved.
    struct Case {
        const char16_t* packet;
        bool cancelShown;
        bool confirm;
        int result;
        const char* shot;
    };
    // GBN 1 hides the cancel button, 0 and 2 show it. Only the last row brings its own title and
    // size, so only there must the defaults stay away.
    const Case cases[] = {
        {u"<PKT><GBN>1</GBN><MSG>증권사 접속에 실패하였습니다.\n프로그램을 종료합니다.</MSG></PKT>", false, true, 1,
         "message-ok.png"},
        {u"<PKT><GBN>0</GBN><MSG>선택한 종목의 매도전략을 삭제하시겠습니까? 삭제한 전략은 되돌릴 수 "
         u"없습니다.</MSG></PKT>",
         true, false, 2, "message-ok-cancel.png"},
        {u"<PKT><GBN>2</GBN><TIT>알림</TIT><WW>420</WW><HH>200</HH><MSG>확인</MSG></PKT>", true, true, 1, nullptr},
    };
    for (const auto& c : cases) {
        ov::Packet p{std::u16string_view(c.packet)};
        // Asked before the box runs, because RunModal writes the missing title and size into this
        // same packet and the answer would then be yes for each row.
        const bool hadTitle = p.Has("TIT");
        CPopMessageBox box;
        bool cancelShown = false;
        // RunModal does not return until the box is closed, so the looking and clicking are queued
        // first and run in its event loop. The visibility is copied out, as a closed box shows no
        // button at all.
        QTimer::singleShot(0, [&] {
            cancelShown = box.CancelButton()->isVisible();
            EXPECT_TRUE(box.ConfirmButton()->isVisible());
            // The buttons hang on the lower right corner. In a box of 380 by 180 confirm is at
            // 283,142 and cancel at 197,142, with 6 px between them. The place of cancel is
            // checked even where it is hidden.
            EXPECT_EQ(box.ConfirmButton()->geometry(), QRect(box.width() - 97, box.height() - 38, 80, 25));
            EXPECT_EQ(box.CancelButton()->geometry(), QRect(box.width() - 183, box.height() - 38, 80, 25));
            if (c.shot)
                SaveShot(box.grab().toImage(), c.shot);
            (c.confirm ? box.ConfirmButton() : box.CancelButton())->click();
        });
        // With the box as its context the timer dies with it at the end of the pass, so it cannot
        // fire into the box of a later row.
        QTimer::singleShot(3000, &box, [&] { box.EndCancel(); });  // never hang the suite
        EXPECT_EQ(box.RunModal(p, main.get()), c.result);
        EXPECT_EQ(cancelShown, c.cancelShown);
        if (!hadTitle) {
            EXPECT_EQ(p.GetTag("TIT"), u"오르반트레이더V2");
            EXPECT_EQ(p.GetTagInt64("WW", 0), 380);
            EXPECT_EQ(p.GetTagInt64("HH", 0), 180);
            EXPECT_EQ(box.size(), QSize(380, 180));
        } else {
            EXPECT_EQ(box.size(), QSize(420, 200));
        }
        // The owner must take input again after the box is gone; an owner left disabled would lock
        // the program.
        EXPECT_TRUE(main->isEnabled());
    }
}

// Enter answers a box as its focused button does: "확인" of a box that only tells something (the
// order panels' "주문에러"), "취소" when the user moved the focus there.
TEST(MessagePopup, EnterPressesTheFocusedButton)
{
    ovp::test::Offscreen<Main> main;
    main->resize(800, 600);
    // The first two rows leave the focus as the box sets it, which must be on confirm. The third
    // moves it to cancel, and Enter must then give 2 for the same packet.
    struct Case {
        const char16_t* packet;
        bool focusCancel;
        int result;
    } cases[] = {
        {u"<PKT><GBN>1</GBN><TIT>주문에러</TIT><MSG>주문수량을 입력하세요.</MSG></PKT>", false, 1},
        {u"<PKT><GBN>0</GBN><MSG>삭제하시겠습니까?</MSG></PKT>", false, 1},
        {u"<PKT><GBN>0</GBN><MSG>삭제하시겠습니까?</MSG></PKT>", true, 2},
    };
    for (const Case& c : cases) {
        ov::Packet p{std::u16string_view(c.packet)};
        CPopMessageBox box;
        QTimer::singleShot(0, [&] {
            if (c.focusCancel)
                box.CancelButton()->setFocus();
            // focusWidget is null when no child has taken the focus; the key then goes to the box
            // itself, as sendEvent needs a receiver.
            QWidget* target = box.focusWidget() ? box.focusWidget() : &box;
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
        });
        // Needed beside the result: the fallback timer cancels the box, which could pass for the 2
        // the third row expects although Enter did nothing.
        bool timedOut = false;
        QTimer::singleShot(3000, &box, [&] {
            timedOut = true;
            box.EndCancel();
        });
        EXPECT_EQ(box.RunModal(p, main.get()), c.result) << ovp::Utf16ToUtf8(c.packet);
        EXPECT_FALSE(timedOut) << "Enter closed the box";
    }
}

// 당일손익 reads as a loss without its colour: "-22,500" in blue beside "-0.16%", where a gain of
// the same size reads "22,500" in red (the loss read "22,500"): right-aligned, the loss's figures
// reach further left by the width of the sign.
TEST(ExitPopup, ALossCarriesItsMinusSign)
{
    ovp::test::Offscreen<Main> main;
    main->resize(800, 600);
    // The leftmost column of the amount's box that holds text (any pixel off the box's white, so
    // that a red and a blue stroke count alike).
    auto amountLeft = [&](const char16_t* profit, const char16_t* rate, const char* shotName) {
        // The caller writes the sign and leaves out the thousands separators; the grouping is the
        // popup's work.
        ov::Packet p(u"<PKT><GBN>0</GBN><PROFIT>" + std::u16string(profit) + u"</PROFIT><PROFITRT>" + rate +
                     u"</PROFITRT><WW>520</WW><HH>370</HH></PKT>");
        CPopEnd popup;
        QImage shot;
        // Takes the picture while the popup is open and cancels it at once, since only the drawing
        // matters here.
        QTimer::singleShot(0, &popup, [&] {
            shot = popup.grab().toImage();
            popup.EndCancel();
        });
        popup.DoModalPacket(p, main.get(), false);
        if (shotName)
            SaveShot(shot, shotName);
        // Goes column by column from the left and stops at the first pixel that is dark enough.
        // 765 is white, three times 255. The gain's red 231,17,14 adds up to 262 and is 503 away,
        // the loss's blue is 460 away, so both pass the threshold of 40.
        for (int x = 234; x < 366 && !shot.isNull(); ++x)
            for (int y = 176; y < 195; ++y)
                if (const QColor c = shot.pixelColor(x, y); 765 - c.red() - c.green() - c.blue() > 40)
                    return x;
        // One past the last column scanned, so 366 means that no text was found or no picture
        // taken.
        return 366;
    };
    const int gain = amountLeft(u"22500", u"0.16", nullptr);
    const int loss = amountLeft(u"-22500", u"-0.16", "exit-loss-sign.png");
    // Without this check an empty box would give 366 for the gain, and almost any drawn loss would
    // pass the comparison below.
    EXPECT_LT(gain, 366) << "no amount drawn";
    // Both amounts end at the same right edge and have the same digits, so only the sign can move
    // the start. If the gain begins at column 320, the loss must begin at 317 or before.
    EXPECT_LE(loss, gain - 3) << "the loss's amount lacks its minus sign";
}

TEST(ExitPopup, ProfitColoursAndTheApiEndChoice)
{
    ovp::test::Offscreen<Main> main;
    main->resize(800, 600);
    // click is a point in the popup's own coordinates. apiEnd is the value expected after an exit
    // and is not looked at when the row cancels.
    struct Case {
        const char16_t* profit;
        bool uncheck;
        QPoint click;
        int result;
        int apiEnd;
        QColor colour;
        const char* shot;
    };
    // A profit of 0 is neither gain nor loss and is drawn in the ordinary text colour, so the last
    // row must find no red and no blue.
    const QColor defaultText = QApplication::palette().color(QPalette::WindowText);
    const Case cases[] = {
        {u"-12345", false, {300, 268}, 1, 1, QColor(30, 40, 235), "exit-loss.png"},
        {u"250000", true, {300, 268}, 1, 0, QColor(231, 17, 14), "exit-profit.png"},
        {u"0", false, {200, 268}, 2, -1, defaultText, nullptr},
    };
    for (const auto& c : cases) {
        // APIEND starts at 9, a value the check box cannot produce. That tells a packet left alone
        // from one that was written with 0 or 1.
        ov::Packet p(u"<PKT><GBN>0</GBN><PROFIT>" + std::u16string(c.profit) +
                     u"</PROFIT><PROFITRT>-1.25</PROFITRT><WW>520</WW><HH>370</HH><APIEND>9</APIEND></PKT>");
        CPopEnd popup;
        QImage shot;
        QTimer::singleShot(0, [&] {
            // The box opens ticked although the packet says 9, so the starting state does not come
            // from APIEND.
            EXPECT_TRUE(popup.CheckBox()->GetCheck());
            if (c.uncheck)
                popup.CheckBox()->SetCheck(false);
            shot = popup.grab().toImage();
            Press(&popup, c.click);
        });
        QTimer::singleShot(3000, &popup, [&] { popup.EndCancel(); });
        EXPECT_EQ(popup.DoModalPacket(p, main.get(), false), c.result);
        // An exit writes the state of the check box, 1 in the first row and 0 in the second. A
        // cancel must leave the 9 untouched.
        EXPECT_EQ(p.GetTagInt64("APIEND", -1), c.result == 1 ? c.apiEnd : 9);
        ASSERT_FALSE(shot.isNull());
        if (c.shot)
            SaveShot(shot, c.shot);
        // The exit is taken by pressing an area of the popup, so a separate exit button may be
        // absent or hidden but must not be seen.
        EXPECT_TRUE(popup.exitButton == nullptr || !popup.exitButton->isVisible());
        // The amount's box holds pixels of the colour of the profit's sign, and none of the other.
        int red = 0, blue = 0;
        for (int x = 232; x < 368; ++x)
            for (int y = 174; y < 197; ++y) {
                // Each comparison adds 0 or 1. Only the exact colour counts; the blended pixels at
                // the edge of a stroke do not.
                red += shot.pixelColor(x, y) == QColor(231, 17, 14);
                blue += shot.pixelColor(x, y) == QColor(30, 40, 235);
            }
        EXPECT_EQ(red > 0, c.colour == QColor(231, 17, 14)) << ovp::Utf16ToUtf8(c.profit);
        EXPECT_EQ(blue > 0, c.colour == QColor(30, 40, 235)) << ovp::Utf16ToUtf8(c.profit);
    }
}

TEST(MessagePopupHelper, ModesTitleAndFreeText)
{
    ovp::test::Offscreen<Main> main;
    main->resize(800, 600);
    struct Case {
        int mode;
        std::u16string_view title;
        bool cancelShown;
        const char16_t* expectTitle;
    };
    const Case cases[] = {
        {1, u"", false, u"오르반트레이더V2"},
        {0, u"주문 확인", true, u"주문 확인"},
        {2, u"", true, u"오르반트레이더V2"},
    };
    for (const auto& c : cases) {
        bool cancelShown = false;
        QString title, message;
        QSize size;
        QTimer::singleShot(0, [&] {
            CPopMessageBox* box = nullptr;
            // ShowMessagePopup makes its box itself and hands out no pointer, so the box is looked
            // up among the program's top-level windows. Only a visible one counts.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = dynamic_cast<CPopMessageBox*>(w); b && b->isVisible())
                    box = b;
            ASSERT_NE(box, nullptr);
            cancelShown = box->CancelButton()->isVisible();
            // The texts and the size are copied before the click, because the box is out of reach
            // once ShowMessagePopup has returned.
            title = QString::fromStdU16String(box->packet->GetTag("TIT"));
            message = QString::fromStdU16String(box->packet->GetTag("MSG"));
            size = box->size();
            box->ConfirmButton()->click();
        });
        EXPECT_EQ(ShowMessagePopup(main.get(), u"가격 <0> 이하는 주문할 수 없습니다.", c.title, c.mode), 1);
        EXPECT_EQ(cancelShown, c.cancelShown) << c.mode;
        EXPECT_EQ(title, QString::fromStdU16String(c.expectTitle));
        // A '<' in the message stays in the message instead of ending its tag.
        EXPECT_EQ(message, QStringLiteral("가격 ＜0＞ 이하는 주문할 수 없습니다."));
        EXPECT_EQ(size, QSize(380, 180));
        EXPECT_TRUE(main->isEnabled());
    }
    // Cancel gives 2.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = dynamic_cast<CPopMessageBox*>(w); b && b->isVisible())
                b->CancelButton()->click();
    });
    EXPECT_EQ(ShowMessagePopup(main.get(), u"삭제하시겠습니까?", u"", 0), 2);
}

// A message is text: the letters of a tag's name in it (a stock called TITAN, an address in
// capitals, marks typed as text) leave the box its default title and size.
TEST(MessagePopupHelper, TagNamesInTheMessageAreText)
{
    ovp::test::Offscreen<Main> main;
    main->resize(800, 600);
    // The first two texts merely contain the letters TIT and WW. The third holds whole tags, which
    // would give the box the title 제목 and a width of 1 if they were read as such.
    const std::u16string_view messages[] = {u"TITAN 10주 매수 주문이 체결되었습니다.",
                                            u"WWW.ORBANT.CO.KR 에 접속할 수 없습니다.", u"<TIT>제목</TIT><WW>1</WW>"};
    for (const auto message : messages) {
        QString title;
        QSize size;
        // Starts at 0, and the title and size start empty, so the checks below fail if the timer
        // never found the box.
        std::int64_t width = 0;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = dynamic_cast<CPopMessageBox*>(w); box && box->isVisible()) {
                    title = QString::fromStdU16String(box->packet->GetTag("TIT"));
                    width = box->packet->GetTagInt64("WW", 0);
                    size = box->size();
                    if (message == messages[0])
                        SaveShot(box->grab().toImage(), "message-tag-letters.png");
                    box->ConfirmButton()->click();
                }
        });
        EXPECT_EQ(ShowMessagePopup(main.get(), message, u"", 1), 1);
        EXPECT_EQ(title, QStringLiteral("오르반트레이더V2")) << ovp::Utf16ToUtf8(message);
        EXPECT_EQ(width, 380);
        EXPECT_EQ(size, QSize(380, 180));
    }
}

TEST(ProgramHelpers, WindowTextFolderAndEndingAProgramByName)
{
    // Each kind of widget gives its text from a different place: the edit's content, the button's
    // caption, the combo's current item, and for others the window title. The first item added to
    // an empty combo becomes the current one.
    QLineEdit edit(QStringLiteral("12,345"));
    QPushButton button(QStringLiteral("확인"));
    QComboBox combo;
    combo.addItem(QStringLiteral("코스피"));
    QWidget plain;
    plain.setWindowTitle(QStringLiteral("OV-POPUP"));
    EXPECT_EQ(GetWindowTextString(&edit), u"12,345");
    EXPECT_EQ(GetWindowTextString(&button), u"확인");
    EXPECT_EQ(GetWindowTextString(&combo), u"코스피");
    EXPECT_EQ(GetWindowTextString(&plain), u"OV-POPUP");
    EXPECT_EQ(GetWindowTextString(nullptr), u"");

    const std::filesystem::path dir = GetExeDir();
    EXPECT_TRUE(std::filesystem::exists(dir / "ui_popups_test_popups")) << dir;
    // Callers put their own slash before a file name, so the folder must come without one.
    EXPECT_NE(dir.string().back(), '/');

    // A program of a name of its own (a copy of sleep), ended by its name with ".exe" as the
    // callers write it; a name it merely contains ends nothing, and this program never ends itself.
    const std::string name = "ovkilltarget" + std::to_string(::getpid());
    const auto exe = std::filesystem::temp_directory_path() / name;
    std::filesystem::copy_file("/bin/sleep", exe, std::filesystem::copy_options::overwrite_existing);
    // Sleeps for 30 s, so the copy goes away by itself even if ending it should fail.
    const pid_t pid = ovp::StartProgram(exe, {"30"});
    ASSERT_GT(pid, 0);
    // A new process may not carry its final name at once. The calls below search by name, so they
    // must wait until it can be found.
    ovp::test::ServeUntil([&] { return !ovp::FindProcessesByName(name).empty(); });
    // The name without its last character is still a beginning of the real one, and must not be
    // enough for a match.
    EXPECT_FALSE(KillProcessByName(name.substr(0, name.size() - 1)));
    EXPECT_FALSE(KillProcessByName("ui_popups_test_popups.exe"));
    // The suffix is dropped whatever its case: the program's file has no extension, and the row
    // above used small letters.
    EXPECT_TRUE(KillProcessByName(name + ".EXE"));
    // Ten seconds is well under the 30 s of sleep, so an end within that time comes from the kill
    // and not from the program running out.
    EXPECT_TRUE(ovp::WaitForProcess(pid, std::chrono::seconds(10)));
    EXPECT_FALSE(KillProcessByName(name));
    std::filesystem::remove(exe);
}

}  // namespace
}  // namespace ovui
