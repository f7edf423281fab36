// The alarm-price bar against ovsim's relay server: the registration (3010) with both prices on
// the tick grid, the server's answer refilling the boxes, stepping by one tick, what sends
// nothing, and a price taken from a tile.
#include "common/ui/COVEdit.h"
#include "common/ui/ControlMessages.h"
#include "ui/panes/CAlarmTopReg.h"
#include "ui/panes/tests/PaneRig.h"

namespace ovui::test {
namespace {

class AlarmBar : public PaneRig {};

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
    bar->PriceBox(0)->setText(QStringLiteral("10,025"));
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

    bar->PriceBox(0)->setText(QStringLiteral("10,025"));
    bar->PriceBox(1)->setText(QStringLiteral("10,026"));
    Save(bar.Grab(), "alarm-bar.png");
    bar.Send(ov::WM_COMMAND, CAlarmTopReg::kRegister);
    ASSERT_TRUE(WaitReceived(3010, 1));
    const std::string sent = Received(3010).front();
    EXPECT_EQ(sent.substr(0, sent.find("<DT>")), "<PKT><GBN>3010</GBN><SHCODE>005930</SHCODE>");
    EXPECT_NE(sent.find("</DT><SEQ>0</SEQ><PRC>10000</PRC><PRC1>10050</PRC1></PKT>"), std::string::npos) << sent;
    EXPECT_EQ(bar->PriceBox(0)->text(), QStringLiteral("10,000"));
    EXPECT_EQ(bar->PriceBox(1)->text(), QStringLiteral("10,050"));
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], u"삼성전자 의 알람가가 10,000, 10,050 로 설정되었습니다.");

    // ovsim numbers the registration; the hub stores it and the bar shows the stored prices.
    ASSERT_TRUE(ovp::test::ServeUntil(
        [&] {
            auto a = hub->AlarmPrice(u"005930");
            return a && a->seq == 1;
        },
        10s));
    bar->PriceBox(0)->clear();
    bar.Send(ov::link::UM_LIST_CHANGED);
    EXPECT_EQ(bar->PriceBox(0)->text(), QStringLiteral("10,000"));
    EXPECT_EQ(bar->PriceBox(1)->text(), QStringLiteral("10,050"));

    // A second registration names the stored sequence number.
    bar.Send(ov::WM_COMMAND, CAlarmTopReg::kRegister);
    ASSERT_TRUE(WaitReceived(3010, 2));
    EXPECT_NE(Received(3010).back().find("<SEQ>1</SEQ><PRC>10000</PRC><PRC1>10050</PRC1>"), std::string::npos);
}

TEST_F(AlarmBar, StepsByOneTickAndTakesTilePrices)
{
    Connect();
    ovp::test::Offscreen<CAlarmTopReg> bar(Link());
    bar->SelectStock(u"005930");
    bar->PriceBox(0)->setText(QStringLiteral("10,000"));
    bar->StepPrice(0, true);
    EXPECT_EQ(bar->PriceBox(0)->text(), QStringLiteral("10,050"));
    bar->StepPrice(0, false);
    bar->StepPrice(0, false);
    EXPECT_EQ(bar->PriceBox(0)->text(), QStringLiteral("9,950"));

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

}  // namespace
}  // namespace ovui::test
