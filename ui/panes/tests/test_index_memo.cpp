// The index pane (its text table from the hub's index quotes and its stepping timers) and the
// material and memo pane (pages, an unsaved memo across page switches, saving with 3026 at ovsim).
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "ui/panes/CJisuWnd.h"
#include "ui/panes/CSocWnd.h"
#include "ui/panes/tests/PaneRig.h"

namespace ovui::test {
namespace {

std::u16string Jisu(const char16_t* upcode, const char16_t* data)
{
    ov::Packet p(ov::kind::kQuote);
    p.AddTag("RES", u"JISU");
    p.AddTag("UPCODE", upcode);
    p.AddTag("DATA", data);
    return p.GetText();
}

TEST(IndexLine, TextTable)
{
    const struct {
        const char16_t* upcode;
        const char16_t* data;
        const char* title;
        const char* text;
        QColor color;
        const char* volume;
    } cases[] = {
        {u"001", u"|001|2,650.12|2|12.30|0.47|5|123456789", "KOSPI 종합", "2,650.12   ▲12.30  0.47%",
         QColor(231, 17, 14), "123,456,789"},
        {u"001", u"001|2,650.12|1|12.30|0.47|5|1000", "KOSPI 종합", "2,650.12   ▲12.30  0.47%", QColor(231, 17, 14),
         "1,000"},
        {u"301", u"|301|871.45|3|0.00|0|5|98765432", "KOSDAQ ", "871.45    0.00  0.00%", QColor(50, 50, 50),
         "98,765,432"},
        {u"301", u"|301|871.45|4|3.20|0.37|5|9", "KOSDAQ ", "871.45   ▼3.20  0.37%", QColor(30, 40, 235), "9"},
        {u"301", u"|301|871.45|5|3.20|0.366|5|9", "KOSDAQ ", "871.45   ▼3.20  0.37%", QColor(30, 40, 235), "9"},
        // Fewer fields: empty texts and zeros in their places.
        {u"001", u"|001", "KOSPI 종합", "   ▲  0.00%", QColor(231, 17, 14), "0"},
    };
    for (const auto& c : cases) {
        const IndexLine line = MakeIndexLine(c.upcode, Jisu(c.upcode, c.data));
        EXPECT_TRUE(line.shown);
        EXPECT_EQ(line.title, QString::fromUtf8(c.title));
        EXPECT_EQ(line.text, QString::fromUtf8(c.text)) << ovp::Utf16ToUtf8(c.data);
        EXPECT_EQ(line.color, c.color);
        EXPECT_EQ(line.volume, QString::fromUtf8(c.volume));
    }
    EXPECT_FALSE(MakeIndexLine(u"001", u"").shown);
}

class IndexPane : public PaneRig {};

TEST_F(IndexPane, StepsAfterTwoSecondsThenEveryFiveAndByHand)
{
    ovp::test::Offscreen<CJisuWnd> pane(*hub);
    EXPECT_EQ(pane->ShownCode(), u"001");
    clock.advance(1999ms);
    ovp::test::ServeFor(30ms);
    EXPECT_EQ(pane->Counter(), 0);
    clock.advance(1ms);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return pane->Counter() == 1; }));
    EXPECT_EQ(pane->ShownCode(), u"301");
    clock.advance(4999ms);
    ovp::test::ServeFor(30ms);
    EXPECT_EQ(pane->Counter(), 1);
    clock.advance(1ms);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return pane->Counter() == 2; }));

    // A step by hand restarts the 5-second period.
    clock.advance(3s);
    pane.Send(ov::WM_COMMAND, CJisuWnd::kPrevious);
    EXPECT_EQ(pane->Counter(), 1);
    clock.advance(4999ms);
    ovp::test::ServeFor(30ms);
    EXPECT_EQ(pane->Counter(), 1);
    clock.advance(1ms);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return pane->Counter() == 2; }));
}

TEST_F(IndexPane, PreviousFromTheStartShowsKosdaqAndTheQuotesComeFromOvsim)
{
    ovp::test::Offscreen<CJisuWnd> pane(*hub);
    pane->resize(349, 25);
    // No quote yet: only the background.
    const QImage empty = pane.Grab();
    EXPECT_EQ(empty.pixelColor(30, 12), QColor(206, 206, 206));
    EXPECT_EQ(empty.pixelColor(2, 12), QColor(226, 226, 226));

    Connect();
    ov::Packet subscribe(ov::kind::kIndexSubscribe);
    subscribe.AddTag("UPCODES", u"001|301");
    socket->SendPacket(subscribe);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !hub->IndexText(u"301").empty(); }, 10s));
    Save(pane.Grab(), "index-kospi.png");
    pane.Send(ov::WM_COMMAND, CJisuWnd::kPrevious);
    EXPECT_EQ(pane->Counter(), -1);
    EXPECT_EQ(pane->ShownCode(), u"301");
    const QImage shot = pane.Grab();
    Save(shot, "index-kosdaq.png");
    // The falling KOSDAQ text is drawn in blue somewhere right of x 78.
    bool blue = false;
    for (int x = 78; x < 300 && !blue; ++x)
        for (int y = 3; y < 22 && !blue; ++y)
            blue = shot.pixelColor(x, y) == QColor(30, 40, 235);
    EXPECT_TRUE(blue);
}

class MemoPane : public PaneRig {};

TEST_F(MemoPane, EditSurvivesPageSwitchesAndSaveSends3026)
{
    Connect();
    ovp::test::Offscreen<CSocWnd> pane(Link());
    pane->resize(320, 180);
    pane->SetMaterial(u"반도체 업황 개선 기대", u"005930");
    EXPECT_EQ(pane->Shown(), u"반도체 업황 개선 기대");
    EXPECT_TRUE(pane->Editor()->isReadOnly());
    EXPECT_FALSE(pane->SaveButton()->isVisible());

    // Saving on the material page does nothing; SetMemo there does not change the display.
    pane.Send(ov::WM_COMMAND, CSocWnd::kSave);
    pane->SetMemo(u"지난 메모");
    EXPECT_EQ(pane->Shown(), u"반도체 업황 개선 기대");
    Save(pane.Grab(), "memo-material.png");

    pane->SelectPage(2);
    EXPECT_FALSE(pane->Editor()->isReadOnly());
    EXPECT_TRUE(pane->SaveButton()->isVisible());
    EXPECT_EQ(pane->Shown(), u"지난 메모");
    pane->Editor()->setPlainText(QStringLiteral("목표 <80,000> 매도"));
    pane->SelectPage(1);
    EXPECT_EQ(pane->Shown(), u"반도체 업황 개선 기대");
    pane->SelectPage(2);
    EXPECT_EQ(pane->Shown(), u"목표 <80,000> 매도");
    Save(pane.Grab(), "memo-memo.png");

    ovp::test::ServeFor(0ms);
    EXPECT_TRUE(Received(3026).empty());
    pane.Send(ov::WM_COMMAND, CSocWnd::kSave);
    ASSERT_TRUE(WaitReceived(3026, 1));
    // The memo may not open or close tags of the relay's packet.
    EXPECT_EQ(Received(3026).front(),
              "<PKT><GBN>3026</GBN><SHCODE>005930</SHCODE><MEMO>목표 ＜80,000＞ 매도</MEMO></PKT>");
    EXPECT_EQ(hub->Memos().at(u"005930"), u"목표 <80,000> 매도");

    // "$@$" parts the memos of the login answer: inside a memo it goes out with a full-width '@'.
    pane->Editor()->setPlainText(QStringLiteral("1차$@$2차 $@$@$"));
    pane.Send(ov::WM_COMMAND, CSocWnd::kSave);
    ASSERT_TRUE(WaitReceived(3026, 2));
    EXPECT_EQ(Received(3026).back(),
              "<PKT><GBN>3026</GBN><SHCODE>005930</SHCODE><MEMO>1차$＠$2차 $＠$＠$</MEMO></PKT>");

    // Without a stock nothing is sent nor stored; the text stays in the pane.
    pane->SetMaterial(u"", u"");
    pane->SelectPage(2);
    pane->Editor()->setPlainText(QStringLiteral("어느 종목?"));
    const std::size_t memos = hub->Memos().size();
    pane.Send(ov::WM_COMMAND, CSocWnd::kSave);
    ovp::test::ServeFor(300ms);
    EXPECT_EQ(Received(3026).size(), 2u);
    EXPECT_EQ(hub->Memos().size(), memos);
    EXPECT_EQ(pane->Shown(), u"어느 종목?");
}

TEST_F(MemoPane, ClickInTheHeaderChoosesThePage)
{
    ovp::test::Offscreen<CSocWnd> pane(Link());
    pane->resize(300, 150);
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(200, 10), QPointF(200, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(pane.get(), &right);
    EXPECT_EQ(pane->Page(), 2);
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(20, 10), QPointF(20, 10), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(pane.get(), &left);
    EXPECT_EQ(pane->Page(), 1);
    QMouseEvent below(QEvent::MouseButtonPress, QPointF(200, 40), QPointF(200, 40), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(pane.get(), &below);
    EXPECT_EQ(pane->Page(), 1);
}

// Ctrl+X, Ctrl+C and Ctrl+V as the text box gets them: cut and copy on both pages (a cut on the
// material page clears the display only), paste on the memo page only; other keys are the box's.
TEST_F(MemoPane, ClipboardKeysCutAndCopyOnBothPagesPasteOnTheMemoPageOnly)
{
    ovp::test::Offscreen<CSocWnd> pane(Link());
    pane->resize(300, 150);
    QPlainTextEdit* box = pane->Editor();
    auto press = [&](int key, Qt::KeyboardModifiers mods = Qt::ControlModifier, const QString& text = {}) {
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(box, &e);
    };
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(QStringLiteral("붙여넣을 글"));

    pane->SetMaterial(u"실적 발표 예정", u"005930");
    box->selectAll();
    press(Qt::Key_C);
    EXPECT_EQ(clipboard->text(), QStringLiteral("실적 발표 예정"));
    clipboard->setText(QStringLiteral("붙여넣을 글"));
    press(Qt::Key_X);
    EXPECT_EQ(clipboard->text(), QStringLiteral("실적 발표 예정"));
    EXPECT_EQ(pane->Shown(), u"");                   // gone from the display
    EXPECT_EQ(pane->Material(), u"실적 발표 예정");  // but kept
    EXPECT_TRUE(box->isReadOnly());
    press(Qt::Key_V);
    EXPECT_EQ(pane->Shown(), u"");  // no paste on the material page
    press(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_EQ(pane->Shown(), u"");  // nor typing

    pane->SelectPage(2);
    pane->SetMemo(u"메모:");
    box->moveCursor(QTextCursor::End);
    press(Qt::Key_V);
    EXPECT_EQ(pane->Shown(), u"메모:실적 발표 예정");
    box->selectAll();
    press(Qt::Key_X);
    EXPECT_EQ(pane->Shown(), u"");
    EXPECT_EQ(clipboard->text(), QStringLiteral("메모:실적 발표 예정"));
    press(Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    EXPECT_EQ(pane->Shown(), u"z");  // any other key is the box's own
    pane->SelectPage(1);
    EXPECT_EQ(pane->Shown(), u"실적 발표 예정");  // the material text was never cut
    EXPECT_EQ(pane->Memo(), u"z");
}

}  // namespace
}  // namespace ovui::test
