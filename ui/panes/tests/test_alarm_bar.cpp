// The alarm-price bar against ovsim's relay server: the registration (3010) with both prices on
// the tick grid, the server's answer refilling the boxes, stepping by one tick, what sends
// nothing, and a price taken from a tile.
#include <QApplication>
#include <QKeyEvent>
#include <tuple>

#include "common/numbers/TickSize.h"
#include "common/ui/COVEdit.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/grid/GridActions.h"
#include "platform/fonts/FontSubstitutes.h"
#include "ui/panes/CAlarmTopReg.h"
#include "ui/panes/tests/PaneRig.h"

namespace ovui::test {
namespace {

class AlarmBar : public PaneRig {};

// The bar shows only in the alarm category: its controls are made when it is first shown (or first
// used, or after the first frame), and they show with it.
TEST_F(AlarmBar, MakesItsControlsWhenFirstShownAndTheyShowWithIt)
{
    QWidget pane;
    pane.resize(520, 40);
    pane.show();
    ovp::test::ServeFor(0ms);
    auto* bar = new CAlarmTopReg(Link(), &pane);
    EXPECT_TRUE(MadeChildren<ov::COVEdit>(*bar).empty());
    bar->show();
    const auto boxes = MadeChildren<ov::COVEdit>(*bar);
    ASSERT_EQ(boxes.size(), 3);
    for (ov::COVEdit* box : boxes)
        EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(bar->RegisterButton()->isVisible());
    EXPECT_EQ(bar->PriceBox(1)->font().family(), ovp::MakeFont(QStringLiteral("굴림"), 9).family());
}

TEST_F(AlarmBar, RegistersOnTheTickGridAndTheAnswerRefills)
{
    Connect();
    ovp::test::Offscreen<CAlarmTopReg> bar(Link());
    std::vector<std::u16string> logs;
    bar->log = [&](int level, const std::u16string& text) {
        EXPECT_EQ(level, 3);
        logs.push_back(text);
    };

    // Without a stock nothing is sent.
    bar->PriceBox(0)->setText(QStringLiteral("25,025"));
    bar.Send(ov::WM_COMMAND, CAlarmTopReg::kRegister);
    bar->SelectStock(u"005930");
    EXPECT_EQ(bar->NameBox()->text(), QStringLiteral("삼성전자"));
    EXPECT_TRUE(bar->PriceBox(0)->text().isEmpty());

    // Both prices 0, or a negative one: nothing.
    bar.Send(ov::WM_COMMAND, CAlarmTopReg::kRegister);
    bar->PriceBox(0)->setText(QStringLiteral("-100"));
    bar.Send(ov::WM_COMMAND, CAlarmTopReg::kRegister);
    ovp::test::ServeFor(50ms);
    EXPECT_TRUE(Received(3010).empty());

    bar->PriceBox(0)->setText(QStringLiteral("25,025"));
    bar->PriceBox(1)->setText(QStringLiteral("25,026"));
    Save(bar.Grab(), "alarm-bar.png");
    bar.Send(ov::WM_COMMAND, CAlarmTopReg::kRegister);
    ASSERT_TRUE(WaitReceived(3010, 1));
    const std::string sent = Received(3010).front();
    EXPECT_EQ(sent.substr(0, sent.find("<DT>")), "<PKT><GBN>3010</GBN><SHCODE>005930</SHCODE>");
    EXPECT_NE(sent.find("</DT><SEQ>0</SEQ><PRC>25000</PRC><PRC1>25050</PRC1></PKT>"), std::string::npos) << sent;
    EXPECT_EQ(bar->PriceBox(0)->text(), QStringLiteral("25,000"));
    EXPECT_EQ(bar->PriceBox(1)->text(), QStringLiteral("25,050"));
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], u"삼성전자 의 알람가가 25,000, 25,050 로 설정되었습니다.");

    // ovsim numbers the registration; the hub stores it and the bar shows the stored prices.
    ASSERT_TRUE(ovp::test::ServeUntil(
        [&] {
            auto a = hub->AlarmPrice(u"005930");
            return a && a->seq == 1;
        },
        10s));
    bar->PriceBox(0)->clear();
    bar.Send(ov::link::UM_LIST_CHANGED);
    EXPECT_EQ(bar->PriceBox(0)->text(), QStringLiteral("25,000"));
    EXPECT_EQ(bar->PriceBox(1)->text(), QStringLiteral("25,050"));

    // A second registration names the stored sequence number.
    bar.Send(ov::WM_COMMAND, CAlarmTopReg::kRegister);
    ASSERT_TRUE(WaitReceived(3010, 2));
    EXPECT_NE(Received(3010).back().find("<SEQ>1</SEQ><PRC>25000</PRC><PRC1>25050</PRC1>"), std::string::npos);
}

TEST_F(AlarmBar, StepsByOneTickAndTakesTilePrices)
{
    Connect();
    ovp::test::Offscreen<CAlarmTopReg> bar(Link());
    bar->SelectStock(u"005930");
    bar->PriceBox(0)->setText(QStringLiteral("25,000"));
    bar->StepPrice(0, true);
    EXPECT_EQ(bar->PriceBox(0)->text(), QStringLiteral("25,050"));
    bar->StepPrice(0, false);
    bar->StepPrice(0, false);
    EXPECT_EQ(bar->PriceBox(0)->text(), QStringLiteral("24,950"));
    // Across a band edge by the tick of the band it lands in: no price is passed over.
    for (const auto& [from, up, to] : {std::tuple{"200,000", false, "199,900"}, std::tuple{"199,900", true, "200,000"},
                                       std::tuple{"20,000", false, "19,990"}, std::tuple{"2,000", false, "1,999"}}) {
        bar->PriceBox(0)->setText(QString::fromUtf8(from));
        bar->StepPrice(0, up);
        EXPECT_EQ(bar->PriceBox(0)->text(), QString::fromUtf8(to)) << from;
    }

    // The upper arrow on an empty box gives the tick of the price 0.
    bar->PriceBox(1)->clear();
    bar->StepPrice(1, true);
    EXPECT_EQ(bar->PriceBox(1)->text(), QString::number(ov::GetTickSize(0, 1)));
    // Any key released in a price box rewrites it with separators, the caret at the end.
    bar->PriceBox(1)->setText(QStringLiteral("12345"));
    bar->PriceBox(1)->setCursorPosition(2);
    QKeyEvent five(QEvent::KeyRelease, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QApplication::sendEvent(bar->PriceBox(1), &five);
    EXPECT_EQ(bar->PriceBox(1)->text(), QStringLiteral("12,345"));
    EXPECT_EQ(bar->PriceBox(1)->cursorPosition(), 6);
    EXPECT_FALSE(bar->PriceBox(1)->hasSelectedText());
    bar->PriceBox(1)->clear();

    bar->PriceBox(0)->clear();
    bar->TakePrice(71230, u"035720");  // another stock: ignored
    EXPECT_TRUE(bar->PriceBox(0)->text().isEmpty());
    bar->TakePrice(71230, u"005930");
    EXPECT_EQ(bar->PriceBox(0)->text(), QStringLiteral("71,200"));
    bar->TakePrice(80000, u"005930");
    EXPECT_EQ(bar->PriceBox(1)->text(), QStringLiteral("80,000"));
    bar->TakePrice(79000, u"005930");  // nearer to the second
    EXPECT_EQ(bar->PriceBox(0)->text(), QStringLiteral("71,200"));
    EXPECT_EQ(bar->PriceBox(1)->text(), QStringLiteral("79,000"));
}

TEST_F(AlarmBar, TheViewsSelectionEnterOnRegisterAndTheHelpPage)
{
    Connect();
    ovp::test::Offscreen<CAlarmTopReg> bar(Link());
    auto select = [&](std::shared_ptr<const ov::Packet> master) {
        ovp::Post<ov::grid::UmSelectStock>(
            bar.handle(), 0,
            std::make_unique<ov::grid::GridMessage>(ov::grid::GridMessage{std::move(master), nullptr, 0}));
        ovp::test::ServeFor(0ms);
    };
    select(hub->FindStock(u"005930"));
    EXPECT_EQ(bar->NameBox()->text(), QStringLiteral("삼성전자"));

    // Enter released on the register button registers; other keys there do not.
    bar->PriceBox(0)->setText(QStringLiteral("71,230"));
    QKeyEvent space(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(bar->RegisterButton(), &space);
    ovp::test::ServeFor(50ms);
    EXPECT_TRUE(Received(3010).empty());
    QKeyEvent enter(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(bar->RegisterButton(), &enter);
    ASSERT_TRUE(WaitReceived(3010, 1));
    EXPECT_NE(Received(3010).front().find("<PRC>71200</PRC><PRC1>0</PRC1>"), std::string::npos);

    // A stock the master does not know: the bar forgets its stock and leaves the screen as it
    // was; stepping and registering do nothing.
    select(nullptr);
    EXPECT_FALSE(bar->Stock());
    EXPECT_EQ(bar->NameBox()->text(), QStringLiteral("삼성전자"));
    EXPECT_EQ(bar->PriceBox(0)->text(), QStringLiteral("71,200"));
    bar->StepPrice(0, true);
    EXPECT_EQ(bar->PriceBox(0)->text(), QStringLiteral("71,200"));
    QApplication::sendEvent(bar->RegisterButton(), &enter);
    ovp::test::ServeFor(50ms);
    EXPECT_EQ(Received(3010).size(), 1u);

    // The help button asks for the help page (the main view shows it), once a press.
    int helps = 0;
    bar->openHelp = [&] { ++helps; };
    bar.Send(ov::WM_COMMAND, CAlarmTopReg::kHelp);
    EXPECT_EQ(helps, 1);
}

// Tab as the keyboard gives it: the press and then the release, each to the widget that has the
// focus at that moment.
TEST_F(AlarmBar, TabMovesFromEachPriceBoxToTheNextStop)
{
    Connect();
    ovp::test::Offscreen<CAlarmTopReg> bar(Link());
    bar->SelectStock(u"005930");
    struct Case {
        int from;
        QWidget* expected;
    };
    const Case cases[] = {{0, bar->PriceBox(1)}, {1, bar->RegisterButton()}};
    for (const auto& c : cases) {
        bar->PriceBox(c.from)->setFocus();
        ASSERT_EQ(bar->focusWidget(), bar->PriceBox(c.from));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(bar->focusWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(bar->focusWidget(), &release);
        EXPECT_EQ(bar->focusWidget(), c.expected) << "Tab from price box " << c.from;
    }
}

// What does not fit a price is refused in words, the box left as it was and nothing sent: a
// typed price past the relay's 32-bit field, a step below 0 or past the largest price.
TEST_F(AlarmBar, PricesThatDoNotFitAreRefusedInWords)
{
    Connect();
    ovp::test::Offscreen<CAlarmTopReg> bar(Link());
    std::vector<std::u16string> logs;
    bar->log = [&](int, const std::u16string& text) { logs.push_back(text); };
    bar->SelectStock(u"005930");
    const std::u16string tooLarge = u"알람가는 2,147,483,647원보다 크게 설정할 수 없습니다.";
    const std::u16string negative = u"알람가는 0원보다 작게 설정할 수 없습니다.";
    struct Case {
        const char* first;
        const char* second;
        int step;  // 0: register; 1 up, -1 down on the first box
        std::u16string said;
    };
    const Case cases[] = {
        {"3,000,000,000", "", 0, tooLarge},
        {"10,000", "2,147,483,648", 0, tooLarge},
        {"0", "", -1, negative},
        {"", "", -1, negative},
        {"2,147,483,647", "", 1, tooLarge},
        {"9,999,999,999", "", -1, tooLarge},
    };
    for (const auto& c : cases) {
        logs.clear();
        bar->PriceBox(0)->setText(QString::fromUtf8(c.first));
        bar->PriceBox(1)->setText(QString::fromUtf8(c.second));
        if (c.step == 0)
            bar.Send(ov::WM_COMMAND, CAlarmTopReg::kRegister);
        else
            bar->StepPrice(0, c.step > 0);
        EXPECT_EQ(logs, std::vector<std::u16string>{c.said}) << c.first << " " << c.second << " step " << c.step;
        EXPECT_EQ(bar->PriceBox(0)->text(), QString::fromUtf8(c.first));
        EXPECT_EQ(bar->PriceBox(1)->text(), QString::fromUtf8(c.second));
    }
    ovp::test::ServeFor(50ms);
    EXPECT_TRUE(Received(3010).empty());
    // The largest price itself still goes out.
    bar->PriceBox(0)->setText(QStringLiteral("2,147,483,000"));
    bar->PriceBox(1)->clear();
    bar.Send(ov::WM_COMMAND, CAlarmTopReg::kRegister);
    ASSERT_TRUE(WaitReceived(3010, 1));
    EXPECT_NE(Received(3010).front().find("<PRC>2147483000</PRC><PRC1>0</PRC1>"), std::string::npos);
}

}  // namespace
}  // namespace ovui::test
