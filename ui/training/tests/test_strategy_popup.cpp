// The training strategy popup run modally as the training window runs it: the targets shown by
// the number of buys, the first-buy amount, a refused OK that keeps the popup open and leaves the
// strategy as it was after cancel, and an accepted OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include "common/ui/COVComboBox.h"
#include "common/ui/COVEdit.h"
#include "ui/training/CPopTrainingSTG.h"

namespace ovui::training {
namespace {

const char16_t kPopupStrategy[] =
    u"<PKT><LIMIT>4</LIMIT><MULTI>4</MULTI><TARGET1>5</TARGET1><TARGET2>2.5</TARGET2>"
    u"<TARGET3>2.5</TARGET3><TARGET4>2.5</TARGET4><SCNT>10</SCNT><SSEC>30</SSEC><CUT>0</CUT>"
    u"<SEED>100000000</SEED><RECURSIVE>0</RECURSIVE><TIT>배수 매매 전략설정</TIT><HH>540</HH></PKT>";

// The message popup's double: a nested loop, as the real one runs, then the answer.
struct Messages {
    std::vector<std::u16string> shown;
    CPopTrainingSTG::MessageFn Fn()
    {
        return [this](QWidget*, std::u16string_view message, std::u16string_view title) {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec();
            shown.push_back(std::u16string(message) + u"|" + std::u16string(title));
        };
    }
};

TEST(TrainingStrategyPopup, ARefusedOkThenCancelLeavesTheStrategyAndOkWritesIt)
{
    Messages messages;
    ov::Packet strategy(kPopupStrategy);
    const ov::Packet before = strategy;
    {
        CPopTrainingSTG popup(messages.Fn());
        QTimer::singleShot(0, &popup, [&] {
            EXPECT_TRUE(popup.Target(4)->isVisible());
            EXPECT_FALSE(popup.Target(5)->isVisible());
            EXPECT_EQ(popup.FirstBuyAmount(), 800'000);
            EXPECT_EQ(popup.Edit(CPopTrainingSTG::kSeed)->text(), QStringLiteral("100,000,000"));
            popup.Limit()->SetCurSelRedraw(2);
            popup.SelectionChanged(CPopTrainingSTG::kLimit);
            EXPECT_FALSE(popup.Target(4)->isVisible());
            EXPECT_EQ(popup.FirstBuyAmount(), 100'000'000 / 25);
            popup.Target(1)->setText(QStringLiteral("7"));
            popup.Edit(CPopTrainingSTG::kInterval)->setText(QStringLiteral("1000"));
            popup.Command(CPopTrainingSTG::kOk);
            EXPECT_TRUE(popup.isVisible()) << "a refused OK keeps the popup open";
            popup.Command(CPopTrainingSTG::kCancel);
        });
        EXPECT_EQ(popup.DoModalPacket(strategy, nullptr, false), 2);
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], u"분할매도시간은 1 ~ 999초 까지만 가능 합니다.|오르반트레이더V2");
    EXPECT_EQ(strategy, before);

    {
        CPopTrainingSTG popup(messages.Fn());
        QTimer::singleShot(0, &popup, [&] {
            popup.Limit()->SetCurSelRedraw(2);
            popup.SelectionChanged(CPopTrainingSTG::kLimit);
            popup.Edit(CPopTrainingSTG::kCut)->setText(QStringLiteral("-3"));
            popup.Command(CPopTrainingSTG::kOk);
        });
        EXPECT_EQ(popup.DoModalPacket(strategy, nullptr, false), 1);
        EXPECT_EQ(popup.Edit(CPopTrainingSTG::kCut)->text(), QStringLiteral("3.00"));
    }
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(strategy.GetTag("LIMIT"), u"3");
    EXPECT_EQ(strategy.GetTag("CUT"), u"3.00");
    EXPECT_EQ(strategy.GetTag("TARGET4"), u"2.50") << "hidden targets are written too";
    EXPECT_EQ(strategy.GetTag("SEED"), u"100,000,000");
}

}  // namespace
}  // namespace ovui::training
