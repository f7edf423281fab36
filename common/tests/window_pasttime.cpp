// The past-time picker and the recent-stock tab under the offscreen platform: the dates and
// minutes from the hub, a chosen minute's request and category switch, the date kept across a
// refill; the tab's name, its click and its close box.
#include <QApplication>
#include <QMouseEvent>

#include <cstdlib>
#include <filesystem>

#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "common/tests/window_helpers.h"

#include "common/ui/tiles/PastTimeWindows.h"
#include "platform/testing/OffscreenWindow.h"

using namespace ov;
using namespace ov::tiles;
using namespace std::chrono_literals;

namespace {

class Hub : public PastTimeHub {
public:
    std::vector<std::u16string> dates = {u"20261214", u"20261211", u"20261210"};
    ov::Category category = ov::category::kCurrent;
    std::vector<std::u16string> removed;
    std::vector<std::u16string> sent;
    std::u16string pastTime;
    std::shared_ptr<const Packet> samsung;

    Hub()
    {
        auto p = std::make_shared<Packet>(ov::kind::kPlain);
        p->AddTag("SHCODE", u"005930");
        p->AddTag("HNAME", u"삼성전자");
        samsung = p;
    }
    std::shared_ptr<const Packet> FindStock(std::u16string_view code) const override
    {
        return code == u"005930" ? samsung : nullptr;
    }
    bool IsFavorite(std::u16string_view) const override { return false; }
    bool IsClosePriceStock(std::u16string_view) const override { return false; }
    void SetContextStock(std::u16string_view, int) override {}
    std::vector<std::u16string> TradingDates() const override { return dates; }
    int TradingDate() const override { return 20261214; }
    int ServerDate() const override { return 20261214; }
    int ServerHhmm() const override { return 1123; }
    ov::Category Category() const override { return category; }
    int Market() const override { return 1; }
    int Check() const override { return 0; }
    // Each category's codes; the past-time category has none until the relay's answer came.
    std::map<ov::Category, std::u16string> codes = {{ov::category::kCurrent, u"005930|000660|"}};
    std::u16string ResetCategory(ov::Category c) override
    {
        std::u16string old = std::exchange(codes[category], std::u16string());
        category = c;
        return old;
    }
    void SetPastTime(const std::u16string& t) override { pastTime = t; }
    void SendToRelay(const Packet& p) override { sent.push_back(p.GetText()); }
    bool RemoveRecentStock(const std::u16string& code) override
    {
        removed.push_back(code);
        return true;
    }
};

class MainView : public ovp::Window {
public:
    std::vector<std::shared_ptr<const Packet>> selected;
    int recentChanges = 0;
    MainView() { Create(); }
    ~MainView() override { Destroy(); }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        return ovp::MessageRouter(msg, w, l)
            .On<grid::UmSelectStock>(
                [&](ovp::WPARAM, std::unique_ptr<grid::GridMessage> m) { selected.push_back(m->master); })
            .On<UmRecentStocksChanged>([&](ovp::WPARAM, ovp::LPARAM) { ++recentChanges; })
            .Or([] { return ovp::LRESULT(0); });
    }
};

}  // namespace

// Arrow keys in the minute list choose one minute after another, faster than the relay answers:
// every request asks for the stocks of the category shown before the past-time one, never for
// the past-time category's (empty or already past) list.
TEST(PastTimePicker, EveryMinuteAsksForTheCategoryBeforeThePastTime)
{
    Hub hub;
    ovp::test::Offscreen<COVTime> picker(hub);
    picker->resize(120, 300);
    picker->FillDates();
    picker->Dates()->setCurrentIndex(1);
    struct Step {
        int row;
        const char16_t* answer;  // what the relay answered before the next minute (null: nothing yet)
    };
    const Step steps[] = {{10, nullptr}, {11, nullptr}, {12, u"005930|"}, {13, nullptr}};
    for (const Step& st : steps) {
        picker->Minutes()->setCurrentRow(st.row);
        if (st.answer)
            hub.codes[category::kPastTime] = st.answer;
    }
    ASSERT_EQ(hub.sent.size(), 4u);
    for (const std::u16string& text : hub.sent)
        EXPECT_EQ(Packet(text).GetTag("P_SHCODES"), u"005930|000660|");
    // Another category in between: its codes from then on.
    hub.category = category::kAlarms;
    hub.codes[category::kAlarms] = u"000660|";
    picker->Minutes()->setCurrentRow(20);
    picker->Minutes()->setCurrentRow(21);
    ASSERT_EQ(hub.sent.size(), 6u);
    EXPECT_EQ(Packet(hub.sent[4]).GetTag("P_SHCODES"), u"000660|");
    EXPECT_EQ(Packet(hub.sent[5]).GetTag("P_SHCODES"), u"000660|");
}

TEST(PastTimePicker, DatesMinutesAndTheRequest)
{
    Hub hub;
    ovp::test::Offscreen<COVTime> picker(hub);
    picker->resize(120, 300);
    picker->FillDates();
    ASSERT_EQ(picker->Dates()->count(), 3);
    EXPECT_EQ(picker->selectedDate, u"20261214");
    // Today at 11:23: 11:23 first.
    ASSERT_GT(picker->Minutes()->count(), 0);
    EXPECT_EQ(picker->Minutes()->item(0)->text(), QStringLiteral("11:23"));
    windowtest::SaveGrab(picker.Grab(), "past_time_picker.png");
    // The date combo is made over the picker less 5 px a side: its field on top, the rest its list;
    // the minutes start 25 px below the top.
    const auto* combo = static_cast<const ov::COVCombo*>(picker->Dates());
    EXPECT_EQ(combo->geometry().topLeft(), QPoint(5, 5));
    EXPECT_EQ(combo->DropListHeight(), 290 - combo->height());
    EXPECT_EQ(picker->Minutes()->geometry(), QRect(5, 30, 110, 265));
    // A past date runs from 15:31, then 15:19.
    picker->Dates()->setCurrentIndex(1);
    EXPECT_EQ(picker->selectedDate, u"20261211");
    EXPECT_EQ(picker->Minutes()->item(0)->text(), QStringLiteral("15:31"));
    EXPECT_EQ(picker->Minutes()->item(1)->text(), QStringLiteral("15:19"));
    // Choosing 10:05 switches the hub to the past-time category and sends the request.
    const auto found = picker->Minutes()->findItems(QStringLiteral("10:05"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    picker->Minutes()->setCurrentItem(found[0]);
    EXPECT_EQ(hub.category, category::kPastTime);
    EXPECT_EQ(hub.pastTime, u"20261211100500");
    ASSERT_EQ(hub.sent.size(), 1u);
    const Packet sent(hub.sent[0]);
    EXPECT_EQ(sent.GetTag("GBN"), u"3014");
    EXPECT_EQ(sent.GetTag("P_SHCODES"), u"005930|000660|");
    EXPECT_EQ(sent.GetTag("HTIME"), u"20261211100500");
    // A refill with today's date among the items keeps them and the chosen date.
    hub.dates = {u"20261214", u"20261201"};
    picker->FillDates();
    EXPECT_EQ(picker->Dates()->count(), 3);
    EXPECT_EQ(picker->Dates()->currentText(), QStringLiteral("20261211"));
}

TEST(RecentStockTab, NameClickAndCloseBox)
{
    Hub hub;
    MainView mainView;
    ovp::test::Offscreen<CClosableButton> tab(hub, mainView.handle());
    tab->resize(110, 24);
    tab->SetStock(hub.samsung.get());
    const QImage shot = tab.Grab();
    windowtest::SaveGrab(shot, "recent_stock_tab.png");
    int dark = 0;
    for (int y = 3; y < 20; ++y)
        for (int x = 7; x < 80; ++x)
            dark += qGray(shot.pixel(x, y)) < 100;
    EXPECT_GT(dark, 10);  // the name is drawn
    // A click on the name selects the stock; the close box removes it from the recent list.
    windowtest::Click(tab.get(), QPoint(30, 12));
    windowtest::Click(tab->CloseButton(), QPoint(5, 5));
    ovp::test::ServeFor(0ms);
    ASSERT_EQ(mainView.selected.size(), 1u);
    EXPECT_EQ(mainView.selected[0], hub.samsung);
    EXPECT_EQ(hub.removed, std::vector<std::u16string>{u"005930"});
    EXPECT_EQ(mainView.recentChanges, 1);
    // No stock: the tab moves off to (-100, -100).
    tab->SetStock(nullptr);
    EXPECT_EQ(tab->pos(), QPoint(-100, -100));
    EXPECT_EQ(tab->Stock().GetTag("SHCODE"), u"");
}
