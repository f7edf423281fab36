// The three strategy popups as windows: a popup with no price ends before it shows; the controls
// reach the rules (a key released in an edit, an arrow, the hold list, the credit box, the
// quantity picker); OK, delete and cancel end it as the caller expects, a refused OK keeps it open
// with the focus on the edit; letters in a number field are told once when the field is left and
// again at OK, and nothing is registered; grabs of each, new and stored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <cstdlib>
#include <vector>

#include "common/ui/COVCheckbox.h"
#include "common/ui/COVComboBox.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "platform/testing/OffscreenWindow.h"
#include "ui/popups/CPopAuto.h"
#include "ui/popups/CPopJonga.h"
#include "ui/popups/CPopSTG.h"
#include "ui/trading/SpinArrows.h"

namespace ovui {
namespace {

// Stands in as the window that owns the popups. The tests watch whether it is enabled: disabled
// while a popup runs, enabled again once it has ended.
class StrategyMain : public ovp::WidgetWindow {};

// Does nothing unless OV_SCREENSHOT_DIR is set, so an ordinary run writes no files. QImage::save
// does not create directories, so the named one must exist already.
void SaveStrategyShot(const QImage& img, const char* name)
{
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        img.save(QString::fromUtf8(dir) + "/" + name);
}

// The message box and the picker as the program's behave: each runs a nested loop before it
// answers; the questions are kept.
struct Boxes {
    // Filled together with titles on each question, so the same index in both belongs to one box.
    std::vector<std::u16string> messages;
    std::vector<std::u16string> titles;
    // What the message box returns. In the delete test 1 lets the deletion go ahead and 2 leaves
    // the popup open.
    int answer = 1;
    // The packet the picker hands back. It is read when the picker is called, so a test sets it
    // before sending the picker's command.
    ov::Packet picked{ov::kind::kPlain};

    // The quit is queued before exec starts, so the loop ends by itself after giving pending
    // events a chance to run. The letters test also calls it directly to let queued focus work
    // happen.
    static void Loop()
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The callbacks keep a pointer to this object, so a Boxes must outlive the popup built on its
    // context; the tests declare it first for that reason. The default WON amount gives the
    // expected opening quantities: 1,000,000 at a price of 10,000 is 100 shares, and at 13,000 it
    // is 76.
    StrategyContext Context(const std::u16string& settings = u"<WON>1000000</WON>")
    {
        StrategyContext c;
        c.settings = ov::Packet(u"<PKT><GBN>0</GBN>" + settings + u"</PKT>");
        // Year, month and day as one number. The close price popup opens both of its date pickers
        // on this day, 14 December 2026.
        c.serverDate = 20261214;
        // The texts arrive as views, so they are copied into owned strings. They are recorded
        // after the nested loop, which means a question counts only once its box has been
        // answered.
        c.message = [this](QWidget*, std::u16string_view text, std::u16string_view title, int) {
            Loop();
            messages.emplace_back(text);
            titles.emplace_back(title);
            return answer;
        };
        // The whole packet is replaced by the prepared answer, and 1 reports that the picker was
        // confirmed.
        c.pickQuantity = [this](ov::Packet& p, QWidget*) {
            Loop();
            p = picked;
            return 1;
        };
        return c;
    }
};

// Setting the text of an edit from code raises no key event, so rules that run when a key comes up
// need this release sent by hand. sendEvent delivers it before returning, and the result can be
// checked on the next line.
void KeyUp(QWidget* w, int key = Qt::Key_0)
{
    QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Runs the popup on the packet; `inside` acts while it is open, then the popup must have ended.
int RunOpen(StrategyPopup& popup, ov::Packet& p, QWidget* parent, const std::function<void()>& inside)
{
    // Queued before the modal call because that call blocks until the popup ends; the action then
    // runs inside the popup's own loop. With the popup as context object, a timer still pending
    // when the popup is destroyed is dropped, so its references are not used too late.
    QTimer::singleShot(0, &popup, inside);
    QTimer::singleShot(5000, &popup, [&] { popup.EndCancel(); });  // never hang the suite
    return popup.DoModalPacket(p, parent, false);
}

// The packet names a share but carries no BPRC. The call must come back with 2, the same result a
// cancel gives, and leave the owner usable.
TEST(StrategyPopups, NoPriceEndsAtOnceWithTheParentEnabled)
{
    ovp::test::Offscreen<StrategyMain> main;
    Boxes boxes;
    ov::Packet p(u"<PKT><GBN>1006</GBN><IDX>6</IDX><SHCODE>005930</SHCODE></PKT>");
    CPopAuto popup(boxes.Context());
    // Called directly and not through RunOpen, since no window is expected to open and there is
    // nothing to act on.
    EXPECT_EQ(popup.DoModalPacket(p, main.get(), false), 2);
    EXPECT_TRUE(main->isEnabled());
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(p.GetTag("BPRC"), u"");
}

// One long session in a single popup: each step starts from what the previous one left, and the
// packet checks at the end depend on them. The split count of 999, the first hold type, the credit
// box and the picked 40 shares all reappear there, so moving a step can change later expectations.
TEST(StrategyPopups, AutoTradingThroughItsControls)
{
    ovp::test::Offscreen<StrategyMain> main;
    main->resize(800, 600);
    Boxes boxes;
    ov::Packet p(u"<PKT><GBN>1006</GBN><IDX>6</IDX><PROC>1</PROC><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME>"
                 u"<BPRC>10000</BPRC><MARKET>1</MARKET></PKT>");
    CPopAuto popup(boxes.Context());
    QImage shot;
    // The picture is taken inside the action, while the popup is on screen, and saved after the
    // popup has ended.
    const int result = RunOpen(popup, p, main.get(), [&] {
        EXPECT_FALSE(main->isEnabled());
        shot = popup.grab().toImage();
        // New: no delete button, OK and cancel side by side.
        EXPECT_FALSE(popup.Button(143)->isVisible());
        // Both buttons are 118 wide with a gap of 6: the left one ends at 127 + 118 = 245 and the
        // right one starts at 251.
        EXPECT_EQ(popup.Button(119)->geometry(), QRect(127, 424, 118, 32));
        EXPECT_EQ(popup.Button(120)->geometry(), QRect(251, 424, 118, 32));
        // The amount from the settings divided by the price: 1,000,000 / 10,000 = 100 shares. The
        // 9,900 below is 1% under that price.
        EXPECT_EQ(popup.Edit(101)->text(), QStringLiteral("100"));
        EXPECT_EQ(popup.Edit(104)->text(), QStringLiteral("9,900"));
        // A typed split count clamped as the key comes up.
        popup.Edit(105)->setText(QStringLiteral("1500"));
        KeyUp(popup.Edit(105));
        EXPECT_EQ(popup.Edit(105)->text(), QStringLiteral("999"));
        // The upper arrow of the quantity.
        popup.Arrows(132)->Click(1);
        // One step up adds one share, and the amount follows from the price of 10,000: 101 x
        // 10,000 = 1,010,000.
        EXPECT_EQ(popup.Edit(101)->text(), QStringLiteral("101"));
        EXPECT_EQ(popup.Edit(102)->text(), QStringLiteral("1,010,000"));
        // The hold list: a type without a value hides the arrow.
        popup.HoldList()->setCurrentIndex(0);
        // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the signal
        // is raised by hand to make the popup react to the new type.
        emit popup.HoldList()->activated(0);
        EXPECT_FALSE(popup.Edit(111)->isEnabled());
        EXPECT_FALSE(popup.Arrows(144)->isVisible());
        // The credit box relabels OK.
        popup.CreditBox()->SetCheck(true);
        // Checking the box from code does not stand for a click, so its command is sent as well.
        // Control numbers belong to one popup: 142 is the credit box here and an arrow pair in
        // CPopJonga.
        popup.Command(142);
        EXPECT_EQ(popup.Button(120)->Text(), QStringLiteral("신용자동매수"));
        // The picker's answer in shares.
        boxes.picked = ov::Packet(u"<PKT><GBN>0</GBN><EA>JU</EA><VV>40</VV></PKT>");
        popup.Command(131);
        // The 40 comes from VV in the picker's packet and replaces the 101 left by the arrow.
        EXPECT_EQ(popup.Edit(101)->text(), QStringLiteral("40"));
        EXPECT_EQ(popup.Edit(107)->text(), QStringLiteral("1"));
        // No quantity: refused, the focus on the quantity, still open.
        popup.Edit(101)->setText(QStringLiteral("0"));
        // This OK must be refused with one message; the second one, after a valid quantity is back
        // in the edit, ends the popup.
        popup.Command(120);
        EXPECT_TRUE(popup.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), popup.Edit(101));
        popup.Edit(101)->setText(QStringLiteral("40"));
        popup.Command(120);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(main->isEnabled());
    // Exactly one question in the whole session: the clamp, the hold list, the credit box and the
    // picker passed without a message. It is an ASSERT because the next lines index the first
    // entry.
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(boxes.messages[0], u"수량을 입력하세요");
    EXPECT_EQ(boxes.titles[0], u"오르반트레이더V2");
    EXPECT_EQ(p.GetTag("QTY"), u"40");
    EXPECT_EQ(p.GetTag("CNT"), u"999");
    // The first row of the hold list, index 0, is written as type 1.
    EXPECT_EQ(p.GetTag("HOLDTP"), u"1");
    EXPECT_EQ(p.GetTag("SINCODE_S"), u"01");
    EXPECT_EQ(p.GetTag("TIT"), u"자동매매설정");
    EXPECT_EQ(popup.size(), QSize(510, 470));
    SaveStrategyShot(shot, "strategy-auto-new.png");
}

// Enter typed in an edit confirms (OK is the default button) with the typed text; ESC cancels.
TEST(StrategyPopups, EnterConfirmsAndEscCancels)
{
    ovp::test::Offscreen<StrategyMain> main;
    main->resize(800, 600);
    // The popup, packet and boxes are built afresh for each key, so the Enter run leaves nothing
    // behind for the ESC run.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        Boxes boxes;
        ov::Packet p(u"<PKT><GBN>1006</GBN><IDX>7</IDX><PROC>1</PROC><UPLMTPRICE>13000</UPLMTPRICE></PKT>");
        CPopJonga popup(boxes.Context());
        const int result = RunOpen(popup, p, main.get(), [&] {
            // sendEvent goes to the widget it is given, whatever has the focus, so the target is
            // chosen to match: the edit for Enter, the popup itself for ESC.
            QWidget* target = &popup;
            if (key == Qt::Key_Return) {
                popup.Edit(101)->setFocus();
                popup.Edit(101)->setText(QStringLiteral("12"));
                target = popup.Edit(101);
            } else {
                popup.setFocus();
            }
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
        });
        EXPECT_EQ(result, key == Qt::Key_Return ? 1 : 2);
        // The typed 12 differs from the quantity the popup would work out itself (1,000,000 /
        // 13,000 gives 76), so it shows that the text in the edit was taken. After ESC the packet
        // has no quantity at all.
        EXPECT_EQ(p.GetTag("QTY"), key == Qt::Key_Return ? u"12" : u"");
        EXPECT_TRUE(main->isEnabled());
    }
}

// Enter in the stop or target edit confirms with the sign rules (no focus loss runs before it),
// and the popup opened again on what was registered shows exactly that.
TEST(StrategyPopups, EnterConfirmsWithTheSignRulesAndTheReopenedPopupShowsThem)
{
    ovp::test::Offscreen<StrategyMain> main;
    main->resize(800, 600);
    // A stop is registered as a loss and a target as a gain, whatever sign was typed: 3 in the
    // stop edit becomes -3.00, and -2 in the target edit becomes 2.00.
    const struct {
        const char* name;
        bool autoTrade;
        int edit;
        const char* tag;
    } cases[] = {
        {"자동매매설정: a stop typed 3", true, 113, "CUT"},
        {"자동매매설정: a target typed -2", true, 109, "TARGET"},
        {"종가매매설정: a stop typed 3", false, 113, "CUT"},
        {"종가매매설정: a target typed -2", false, 109, "TARGET"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Boxes boxes;
        ov::Packet p(c.autoTrade ? u"<PKT><GBN>1006</GBN><IDX>6</IDX><PROC>1</PROC><SHCODE>005930</SHCODE>"
                                   u"<HNAME>삼성전자</HNAME><BPRC>10000</BPRC><MARKET>1</MARKET></PKT>"
                                 : u"<PKT><GBN>1006</GBN><IDX>7</IDX><PROC>1</PROC><SHCODE>035720</SHCODE>"
                                   u"<HNAME>카카오</HNAME><UPLMTPRICE>13000</UPLMTPRICE><MARKET>1</MARKET></PKT>");
        const QString typed = c.edit == 113 ? QStringLiteral("3") : QStringLiteral("-2");
        const std::u16string written = c.edit == 113 ? u"-3.00" : u"2.00";
        // The focus is still in the edit when Enter arrives, so the sign must be put right on the
        // way to confirming and not by leaving the field.
        auto enter = [&](StrategyPopup& popup) {
            popup.Edit(c.edit)->setFocus();
            popup.Edit(c.edit)->setText(typed);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(popup.Edit(c.edit), &press);
        };
        // Registered with Enter, then opened again on what was registered.
        QString shown;
        // The popup class is a template parameter because two classes share these steps. No
        // argument carries the type, hence the explicit operator() calls below.
        auto registerAndReopen = [&]<class Popup>() {
            Popup popup(boxes.Context());
            EXPECT_EQ(RunOpen(popup, p, main.get(), [&] { enter(popup); }), 1);
            // Turns the packet just registered into a stored one, as the caller would have it when
            // opening the strategy again.
            p.SetTagInt64("PROC", 2);
            Popup again(boxes.Context());
            RunOpen(again, p, main.get(), [&] {
                // Copied out while the popup is open; it then ends by cancel, so a second OK
                // cannot rewrite the tag compared below.
                shown = again.Edit(c.edit)->text();
                again.EndCancel();
            });
        };
        if (c.autoTrade)
            registerAndReopen.template operator()<CPopAuto>();
        else
            registerAndReopen.template operator()<CPopJonga>();
        // The packet and the reopened edit must hold the same string, digits and sign included.
        // The sign is changed without a message, which the last check confirms.
        EXPECT_EQ(p.GetTag(c.tag), written);
        EXPECT_EQ(shown.toStdU16String(), written);
        EXPECT_TRUE(boxes.messages.empty());
    }
}

// The same stored strategy is opened twice, with the question answered differently. Answer 1 ends
// with result 1 and PROC 3, which tells the caller to delete; answer 2 keeps the popup open, and
// the cancel that follows gives result 2 with PROC still 2.
TEST(StrategyPopups, DeleteAsksAndCancelLeavesThePacket)
{
    ovp::test::Offscreen<StrategyMain> main;
    main->resize(800, 600);
    struct Case {
        int answer;
        int result;
        std::u16string proc;
    };
    for (const Case& c : {Case{1, 1, u"3"}, Case{2, 2, u"2"}}) {
        Boxes boxes;
        boxes.answer = c.answer;
        ov::Packet p(u"<PKT><GBN>1006</GBN><IDX>6</IDX><PROC>2</PROC><SEQNO>9</SEQNO><SHCODE>035720</SHCODE>"
                     u"<HNAME>카카오</HNAME><BPRC>52000</BPRC><APRC>51000</APRC><QTY>20</QTY><MARKET>1</MARKET>"
                     u"<SINCODE_S>01</SINCODE_S><ET_SJKRATE>100</ET_SJKRATE><HOLDTP>8</HOLDTP>"
                     u"<HOLDV_PRC>50500</HOLDV_PRC></PKT>");
        CPopAuto popup(boxes.Context());
        QImage shot;
        const int result = RunOpen(popup, p, main.get(), [&] {
            shot = popup.grab().toImage();
            EXPECT_TRUE(popup.Button(143)->isVisible());
            EXPECT_FALSE(popup.CreditBox()->isVisible());
            // The stored HOLDV_PRC of 50500, shown with a thousands separator.
            EXPECT_EQ(popup.Edit(111)->text(), QStringLiteral("50,500"));
            popup.Command(143);
            // With answer 1 the delete command has already ended the popup, so cancel is sent just
            // in the refused case.
            if (c.answer != 1) {
                EXPECT_TRUE(popup.isVisible());
                popup.Command(119);
            }
        });
        EXPECT_EQ(result, c.result);
        // One question in both runs: cancelling afterwards asks nothing more. The text is built
        // with the share name from HNAME.
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_EQ(boxes.messages[0], u"카카오의 자동매수를 삭제하시겠습니까?");
        EXPECT_EQ(boxes.titles[0], u"자동매수삭제확인");
        EXPECT_EQ(p.GetTag("PROC"), c.proc);
        if (c.result == 2) {
            // Only what loading adds: the title, the size and the resolved price moved last.
            EXPECT_EQ(p.GetTag("QTY"), u"20");
            EXPECT_EQ(p.GetTag("HOLDTP"), u"8");
        } else {
            // Saved in the confirmed run alone, so the picture is written once.
            SaveStrategyShot(shot, "strategy-auto-stored.png");
        }
    }
}

// Runs a new and a stored strategy through the same steps. The new one takes its dates from the
// server's day and must correct a wrong period; the stored one must come back with the dates and
// hold type it was given.
TEST(StrategyPopups, ClosePriceTradingWithItsDates)
{
    ovp::test::Offscreen<StrategyMain> main;
    main->resize(800, 600);
    struct Case {
        std::u16string packet;
        const char* shot;
    };
    const Case cases[] = {
        {u"<PROC>1</PROC><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME><UPLMTPRICE>13000</UPLMTPRICE>"
         u"<CPRC>10000</CPRC><MARKET>1</MARKET>",
         "strategy-close-new.png"},
        {u"<PROC>2</PROC><SEQNO>3</SEQNO><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME><QTY>50</QTY>"
         u"<UPLMTPRICE>13000</UPLMTPRICE><ST>20261201</ST><ED>20261231</ED><HOLDTP>7</HOLDTP><HOLDV>-2.00</HOLDV>",
         "strategy-close-stored.png"},
    };
    for (const Case& c : cases) {
        Boxes boxes;
        ov::Packet p(u"<PKT><GBN>1006</GBN><IDX>7</IDX>" + c.packet + u"</PKT>");
        CPopJonga popup(boxes.Context());
        QImage shot;
        // A sequence number marks the stored case; the new packet has none.
        const bool fresh = c.packet.find(u"SEQNO") == std::u16string::npos;
        const int result = RunOpen(popup, p, main.get(), [&] {
            shot = popup.grab().toImage();
            EXPECT_EQ(popup.Button(143)->isVisible(), !fresh);
            EXPECT_EQ(popup.Button(120)->Text(), QStringLiteral("종가매수"));
            EXPECT_EQ(popup.HoldList()->count(), 6);
            if (fresh) {
                // The quantity rests on the upper limit price and not on CPRC: 1,000,000 / 13,000
                // = 76.9, cut to 76. With 10,000 it would be 100.
                EXPECT_EQ(popup.Edit(101)->text(), QStringLiteral("76"));
                // Both days open on the server's date; an end before the start is refused.
                EXPECT_EQ(popup.StartPicker()->date(), QDate(2026, 12, 14));
                EXPECT_EQ(popup.EndPicker()->date(), QDate(2026, 12, 14));
                // One day before the start of the 14th, so OK must refuse and leave the popup
                // open. The later date set afterwards lets the shared OK below succeed.
                popup.EndPicker()->setDate(QDate(2026, 12, 13));
                popup.Command(120);
                EXPECT_TRUE(popup.isVisible());
                popup.EndPicker()->setDate(QDate(2027, 1, 8));
            } else {
                EXPECT_EQ(popup.StartPicker()->date(), QDate(2026, 12, 1));
                EXPECT_EQ(popup.EndPicker()->date(), QDate(2026, 12, 31));
                EXPECT_EQ(popup.Edit(111)->text(), QStringLiteral("-2.00"));
                EXPECT_TRUE(popup.Arrows(142)->isVisible());
            }
            popup.Command(120);
        });
        EXPECT_EQ(result, 1);
        // The whole list is compared, so the new case must have asked exactly once and the stored
        // case not at all.
        EXPECT_EQ(boxes.messages,
                  fresh ? std::vector<std::u16string>{u"매수기간의 종료일이 시작일보다 앞설 수 없습니다. 기간을 다시 "
                                                      u"선택해 주세요."}
                        : std::vector<std::u16string>{});
        // Picker dates go back as eight digits: 8 January 2027 is written as 20270108, with zeros
        // filling month and day.
        EXPECT_EQ(p.GetTag("ST"), fresh ? u"20261214" : u"20261201");
        EXPECT_EQ(p.GetTag("ED"), fresh ? u"20270108" : u"20261231");
        // The new packet named no hold type, so 3 is the popup's own starting choice; the stored 7
        // passes through unchanged.
        EXPECT_EQ(p.GetTag("HOLDTP"), fresh ? u"3" : u"7");
        SaveStrategyShot(shot, c.shot);
    }
}

// In this popup OK is 119, the number that cancels the other two. Two separate blocks keep the new
// and the stored strategy from sharing a packet or boxes.
TEST(StrategyPopups, HoldingStrategyNewAndWithAnActiveHoldLine)
{
    ovp::test::Offscreen<StrategyMain> main;
    main->resize(800, 600);
    {
        Boxes boxes;
        ov::Packet p(u"<PKT><GBN>1006</GBN><IDX>5</IDX><PROC>1</PROC><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME>"
                     u"<BPRC>10000</BPRC><QTY>100</QTY><MARKET>1</MARKET></PKT>");
        // The settings carry no WON amount here; the quantity of 100 comes with the packet.
        CPopSTG popup(boxes.Context(u""));
        QImage shot;
        const int result = RunOpen(popup, p, main.get(), [&] {
            shot = popup.grab().toImage();
            EXPECT_FALSE(popup.Button(118)->isVisible());
            EXPECT_EQ(popup.Button(117)->geometry(), QRect(133, 341, 118, 32));
            EXPECT_EQ(popup.Button(119)->geometry(), QRect(257, 341, 118, 32));
            // 3% above the price of 10,000.
            EXPECT_EQ(popup.Edit(101)->text(), QStringLiteral("10,300"));
            // Enter in the target percentage puts the price in step and does not end the popup.
            popup.Edit(102)->setText(QStringLiteral("5"));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // Unlike in the other two popups, Enter in this edit recalculates and does not
            // confirm: 5% on 10,000 gives 10,500, and OK has to be sent separately.
            QCoreApplication::sendEvent(popup.Edit(102), &enter);
            EXPECT_EQ(popup.Edit(101)->text(), QStringLiteral("10,500"));
            EXPECT_TRUE(popup.isVisible());
            popup.Command(119);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(p.GetTag("TARGET"), u"5.00");
        EXPECT_EQ(p.GetTag("HOLDTP_NM"), u"자동설정");
        SaveStrategyShot(shot, "strategy-holding-new.png");
    }
    {
        Boxes boxes;
        // This packet differs from the new one in its stored hold type 3, a hold value of -2.00
        // and HOLDPRC 2. In that state edit 101 and its arrows are locked while the hold value
        // stays editable.
        ov::Packet p(u"<PKT><GBN>1006</GBN><IDX>5</IDX><PROC>2</PROC><SEQNO>7</SEQNO><SHCODE>005930</SHCODE>"
                     u"<HNAME>삼성전자</HNAME><BPRC>10000</BPRC><QTY>100</QTY><MARKET>1</MARKET><HOLDTP>3</HOLDTP>"
                     u"<HOLDV>-2.00</HOLDV><HOLDPRC>2</HOLDPRC><TARGET>3.00</TARGET></PKT>");
        CPopSTG popup(boxes.Context(u""));
        QImage shot;
        const int result = RunOpen(popup, p, main.get(), [&] {
            shot = popup.grab().toImage();
            EXPECT_FALSE(popup.Edit(101)->isEnabled());
            EXPECT_FALSE(popup.Arrows(112)->isEnabled());
            EXPECT_TRUE(popup.Edit(104)->isEnabled());
            popup.Arrows(120)->Click(1);
            // One click moves the value up by 0.10, from -2.00 to -1.90.
            EXPECT_EQ(popup.Edit(104)->text(), QStringLiteral("-1.90"));
            popup.Command(119);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(p.GetTag("HOLDV"), u"-1.90");
        // The packet came in with 2; confirming the changed hold value writes 1.
        EXPECT_EQ(p.GetTag("HOLDPRC"), u"1");
        SaveStrategyShot(shot, "strategy-holding-holdline.png");
    }
}

// Letters in a number field, the field then left by a click elsewhere, by Tab or (the holding's
// percentages) by Enter: one message, the letters kept and the focus back on them; OK refuses
// again and the caller gets nothing. "abc" in 목표가 was made 0.00 on leaving it and registered.
TEST(StrategyPopups, LettersAreToldOnceWhenTheFieldIsLeftAndOkRegistersNothing)
{
    ovp::test::Offscreen<StrategyMain> main;
    main->resize(800, 600);
    enum class Popup { Auto, Closing, Holding };
    enum class Leave { Click, Tab, Enter };
    // Each row names the edit that gets the letters and how it is left. The field elsewhere is
    // used for a click alone, so it is 0 in the Tab and Enter rows.
    const struct {
        const char* name;
        Popup popup;
        int edit, elsewhere;
        Leave leave;
        const char16_t* message;
        const char* tag;  // what OK would have written
    } cases[] = {
        {"자동매매설정: 목표가", Popup::Auto, 109, 113, Leave::Click, u"목표가: 숫자로만 입력하세요.", "TARGET"},
        {"자동매매설정: 분할매수 by Tab", Popup::Auto, 105, 0, Leave::Tab, u"분할매수 횟수: 숫자로만 입력하세요.",
         "CNT"},
        {"종가매매설정: 손절가", Popup::Closing, 113, 109, Leave::Click, u"손절가: 숫자로만 입력하세요.", "CUT"},
        {"매매전략: 목표가 %, Enter", Popup::Holding, 102, 0, Leave::Enter, u"목표가: 숫자로만 입력하세요.", "TARGET"},
        {"매매전략: 손절가 by Tab", Popup::Holding, 105, 0, Leave::Tab, u"손절가: 가격은 숫자로만 입력하세요.", "CUT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Boxes boxes;
        ov::Packet p(c.popup == Popup::Auto ? u"<PKT><GBN>1006</GBN><IDX>6</IDX><PROC>1</PROC><SHCODE>035720</SHCODE>"
                                              u"<HNAME>카카오</HNAME><BPRC>48550</BPRC><MARKET>1</MARKET></PKT>"
                     : c.popup == Popup::Closing
                         ? u"<PKT><GBN>1006</GBN><IDX>7</IDX><PROC>1</PROC><SHCODE>035720</SHCODE><HNAME>카카오</HNAME>"
                           u"<UPLMTPRICE>63100</UPLMTPRICE><CPRC>48550</CPRC><MARKET>1</MARKET></PKT>"
                         : u"<PKT><GBN>1006</GBN><IDX>5</IDX><PROC>1</PROC><SHCODE>035720</SHCODE><HNAME>카카오</HNAME>"
                           u"<BPRC>48550</BPRC><QTY>10</QTY><MARKET>1</MARKET></PKT>");
        QImage shot;
        // The OK number is passed in because it differs: 120 in the first two popups, 119 in the
        // holding one.
        auto run = [&](StrategyPopup& popup, int ok) {
            return RunOpen(popup, p, main.get(), [&] {
                // Focus moves are told only in the active window, as the user's are.
                popup.activateWindow();
                // Activation can arrive some events later, so the loop turns until it does, at
                // most 100 times.
                for (int i = 0; i < 100 && QApplication::activeWindow() != &popup; ++i)
                    Boxes::Loop();
                // A failed ASSERT leaves this lambda and not the test; the popup then stays open
                // until the timer in RunOpen cancels it.
                ASSERT_EQ(QApplication::activeWindow(), &popup);
                ov::COVEdit* edit = popup.Edit(c.edit);
                edit->setFocus();
                edit->setText(QStringLiteral("abc"));
                // The key release must not clean up or reject the letters: the complaint belongs
                // to leaving the field.
                KeyUp(edit, Qt::Key_C);
                EXPECT_EQ(edit->text(), QStringLiteral("abc"));
                if (c.leave == Leave::Click) {
                    // The click case is a focus change with the mouse reason; for Tab and Enter
                    // the key goes to the edit, whose own handling decides what happens.
                    popup.Edit(c.elsewhere)->setFocus(Qt::MouseFocusReason);
                } else {
                    QKeyEvent key(QEvent::KeyPress, c.leave == Leave::Tab ? Qt::Key_Tab : Qt::Key_Return,
                                  Qt::NoModifier);
                    QCoreApplication::sendEvent(edit, &key);
                }
                // Turns the loop so that work queued by leaving the field, a repeated message
                // included, can run before the messages are counted.
                Boxes::Loop();
                Boxes::Loop();
                EXPECT_EQ(boxes.messages, std::vector<std::u16string>{c.message});
                EXPECT_EQ(edit->text(), QStringLiteral("abc"));
                EXPECT_EQ(QApplication::focusWidget(), edit);
                shot = popup.grab().toImage();
                // OK complains a second time with the same text, puts the focus back and keeps the
                // popup open, so the action has to end it by cancel.
                popup.Command(ok);
                EXPECT_TRUE(popup.isVisible());
                EXPECT_EQ(boxes.messages.size(), 2u);
                EXPECT_EQ(QApplication::focusWidget(), edit);
                EXPECT_EQ(edit->text(), QStringLiteral("abc"));
                popup.EndCancel();
            });
        };
        // Read before the popup opens, so the comparison at the end shows whether the refused OK
        // wrote the tag.
        const std::u16string before = p.GetTag(c.tag);
        int result = 0;
        if (c.popup == Popup::Auto) {
            CPopAuto popup(boxes.Context());
            result = run(popup, 120);
        } else if (c.popup == Popup::Closing) {
            CPopJonga popup(boxes.Context());
            result = run(popup, 120);
        } else {
            CPopSTG popup(boxes.Context(u""));
            result = run(popup, 119);
        }
        // The 2 comes from the EndCancel at the end of the action; the refused OK itself must not
        // have produced a result.
        EXPECT_EQ(result, 2);
        ASSERT_EQ(boxes.messages.size(), 2u);
        EXPECT_EQ(boxes.messages[1], c.message);
        // The holding's OK writes its percentages before its checks; the caller acts on result 1 only.
        if (c.popup != Popup::Holding) {
            EXPECT_EQ(p.GetTag(c.tag), before);
        }
        if (c.popup == Popup::Auto && c.leave == Leave::Click)
            SaveStrategyShot(shot, "strategy-auto-letters.png");
    }
}

}  // namespace
}  // namespace ovui
