// The stock-button strip on its closable tabs: the recent list newest first, three to a row (30
// stocks give ten rows); rebuilding reuses the tabs, which wait off screen as spares; a tab's
// close box removes only the newer of two entries of its code and the main view's notice
// rebuilds the strip; a click selects the stock at the main view.
#include <QApplication>
#include <QMouseEvent>

#include <fstream>

#include "common/ui/CBitButton.h"
#include "common/ui/grid/GridActions.h"
#include "ui/panes/CSchBtnsWnd.h"
#include "ui/panes/tests/PaneRig.h"

namespace ovui::test {
namespace {

// The main view as the tabs see it: it records selections and, as the program's view does on
// UM_RECENT_STOCKS_CHANGED, rebuilds the strip.
class ViewSink : public ovp::WidgetWindow {
public:
    ViewSink() : WidgetWindow({}, "OV2View") {}
    CSchBtnsWnd* strip = nullptr;
    std::vector<std::u16string> selected;
    int changes = 0;

protected:
    ovp::LRESULT WindowProc(ovp::UINT m, ovp::WPARAM w, ovp::LPARAM l) override
    {
        return ovp::MessageRouter(m, w, l)
            .On<ov::grid::UmSelectStock>([this](ovp::WPARAM, std::unique_ptr<ov::grid::GridMessage> msg) {
                selected.push_back(msg->master ? msg->master->GetTag("SHCODE") : u"");
            })
            .On<ov::tiles::UmRecentStocksChanged>([this](ovp::WPARAM, ovp::LPARAM) {
                ++changes;
                if (strip)
                    strip->Rebuild();
            })
            .Or([&] { return WidgetWindow::WindowProc(m, w, l); });
    }
};

void Click(QWidget* w, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

class RecentStrip : public PaneRig {
protected:
    // The hub's recent list is read from sch.dat at its start, as at program start; the master
    // comes from ovsim's login (Connect).
    void WriteRecent(const std::vector<std::pair<std::string, std::string>>& stocks)
    {
        std::ofstream out(folder / "sch.dat", std::ios::binary);
        for (const auto& [code, name] : stocks)
            out << "<PKT><GBN>0</GBN><SHCODE>" << code << "</SHCODE><HNAME>" << name << "</HNAME></PKT>\r\n";
        out.close();
        hub = std::make_unique<CDataHub>(folder, windows, 20261214);
    }
    static std::vector<std::u16string> Codes(const std::vector<ov::tiles::CClosableButton*>& tabs)
    {
        std::vector<std::u16string> out;
        for (auto* t : tabs)
            out.push_back(t->Stock().GetTag("SHCODE"));
        return out;
    }
    std::vector<std::u16string> RecentCodes() const
    {
        std::vector<std::u16string> out;
        for (const auto& p : hub->Recent())
            out.push_back(p->GetTag("SHCODE"));
        return out;
    }
};

TEST_F(RecentStrip, ThirtyStocksInTenRowsNewestFirstAndNoNewTabsOnRebuild)
{
    const char* names[] = {"삼성전자", "카카오", "SK하이닉스", "셀트리온", "에코프로비엠", "NAVER"};
    std::vector<std::pair<std::string, std::string>> stocks;
    for (int i = 0; i < 30; ++i)
        stocks.emplace_back(std::to_string(100000 + i), names[i % 6]);
    WriteRecent(stocks);
    ViewSink view;
    ovp::test::Offscreen<CSchBtnsWnd> strip(Link(), view.handle());
    strip->resize(350, 310);
    const auto& shown = strip->Shown();
    ASSERT_EQ(shown.size(), 30u);
    EXPECT_EQ(strip->Created(), 30);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Newest first: the last entry of the list is the first tab.
        EXPECT_EQ(shown[i]->Stock().GetTag("SHCODE"), ovp::Utf8ToUtf16(std::to_string(100029 - i))) << i;
        const int row = static_cast<int>(i) / 3, column = static_cast<int>(i) % 3;
        EXPECT_EQ(shown[i]->geometry(), QRect(9 + 112 * column, 4 + 30 * row, 108, 24)) << i;
    }
    EXPECT_EQ(shown.back()->geometry().top(), 4 + 30 * 9);  // ten rows
    Save(strip.Grab(), "recent-tabs.png");
    strip->Rebuild();
    strip->Rebuild();
    EXPECT_EQ(strip->Created(), 30);
    EXPECT_TRUE(strip->Spares().empty());
    EXPECT_EQ(Codes(strip->Shown()).front(), u"100029");
}

TEST_F(RecentStrip, CloseRemovesOnlyTheNewerDuplicateAndAClickSelects)
{
    WriteRecent({{"005930", "삼성전자"}, {"035720", "카카오"}, {"005930", "삼성전자"}, {"000660", "SK하이닉스"}});
    Connect();  // the stock master, for the clicks
    ViewSink view;
    ovp::test::Offscreen<CSchBtnsWnd> strip(Link(), view.handle());
    view.strip = strip.get();
    ASSERT_EQ(Codes(strip->Shown()), (std::vector<std::u16string>{u"000660", u"005930", u"035720", u"005930"}));

    // The close box of the newer 005930 tab (the second shown).
    Click(strip->Shown()[1]->CloseButton(), QPoint(4, 4));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return view.changes == 1; }));
    EXPECT_EQ(RecentCodes(), (std::vector<std::u16string>{u"005930", u"035720", u"000660"}));
    EXPECT_EQ(Codes(strip->Shown()), (std::vector<std::u16string>{u"000660", u"035720", u"005930"}));
    ASSERT_EQ(strip->Spares().size(), 1u);
    EXPECT_EQ(strip->Spares()[0]->pos(), QPoint(-100, -100));
    EXPECT_EQ(strip->Spares()[0]->Stock().GetText(), u"<PKT></PKT>");

    // A click on a tab's name selects the stock's master at the main view; a stock the master
    // does not know (000660 is not in ovsim's master here) selects nothing.
    Click(strip->Shown()[0], QPoint(20, 12));
    ovp::test::ServeFor(50ms);
    EXPECT_TRUE(view.selected.empty());
    Click(strip->Shown()[2], QPoint(20, 12));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !view.selected.empty(); }));
    EXPECT_EQ(view.selected, (std::vector<std::u16string>{u"005930"}));

    // A close box whose stock already left the list only tells the view.
    ov::tiles::CClosableButton* stale = strip->Shown()[2];
    hub->RemoveRecentStock(u"005930");
    Click(stale->CloseButton(), QPoint(4, 4));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return view.changes == 2; }));
    EXPECT_EQ(RecentCodes(), (std::vector<std::u16string>{u"035720", u"000660"}));

    // Emptied: no tab shown, every tab made so far waits off screen.
    hub->RemoveRecentStock(u"035720");
    hub->RemoveRecentStock(u"000660");
    strip->Rebuild();
    EXPECT_TRUE(strip->Shown().empty());
    EXPECT_EQ(strip->Spares().size(), 4u);
    EXPECT_EQ(strip->Created(), 4);
    for (auto* t : strip->Spares())
        EXPECT_EQ(t->pos(), QPoint(-100, -100));
}

}  // namespace
}  // namespace ovui::test
