// The stock-button strip: the recent list as tabs, newest first, three to a row; spares kept off
// screen; closing a tab removes only the newer of two entries of its code.
#include <QApplication>
#include <QMouseEvent>

#include <fstream>

#include "ui/panes/CSchBtnsWnd.h"
#include "ui/panes/tests/PaneRig.h"

namespace ovui::test {
namespace {

class RecentStrip : public PaneRig {
protected:
    // A hub whose recent list is read from sch.dat, as at program start.
    std::unique_ptr<CDataHub> HubWithRecent(const std::vector<std::pair<std::string, std::string>>& stocks)
    {
        const auto dir = folder / "recent";
        std::filesystem::create_directories(dir);
        std::ofstream out(dir / "sch.dat", std::ios::binary);
        for (const auto& [code, name] : stocks)
            out << "<PKT><GBN>0</GBN><SHCODE>" << code << "</SHCODE><HNAME>" << name << "</HNAME></PKT>\r\n";
        out.close();
        return std::make_unique<CDataHub>(dir, windows, 20261214);
    }
    static std::vector<std::u16string> Codes(const std::vector<RecentTab*>& tabs)
    {
        std::vector<std::u16string> out;
        for (auto* t : tabs)
            out.push_back(t->Stock().GetTag("SHCODE"));
        return out;
    }
};

TEST_F(RecentStrip, ThirtyStocksInTenRowsNewestFirstAndNoNewTabsOnRebuild)
{
    const char* names[] = {"삼성전자", "카카오", "SK하이닉스", "셀트리온", "에코프로비엠", "NAVER"};
    std::vector<std::pair<std::string, std::string>> stocks;
    for (int i = 0; i < 30; ++i)
        stocks.emplace_back(std::to_string(100000 + i), names[i % 6]);
    auto recentHub = HubWithRecent(stocks);
    ovp::test::Offscreen<CSchBtnsWnd> strip(*recentHub);
    strip->resize(350, 310);
    const auto& shown = strip->Shown();
    ASSERT_EQ(shown.size(), 30u);
    EXPECT_EQ(shown.front()->Stock().GetTag("SHCODE"), u"100029");
    EXPECT_EQ(shown.back()->Stock().GetTag("SHCODE"), u"100000");
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int row = static_cast<int>(i) / 3, column = static_cast<int>(i) % 3;
        EXPECT_EQ(shown[i]->geometry(), QRect(9 + 112 * column, 4 + 30 * row, 108, 24)) << i;
    }
    Save(strip.Grab(), "recent-tabs.png");
    strip->Rebuild();
    strip->Rebuild();
    EXPECT_EQ(strip->Created(), 30);
    EXPECT_TRUE(strip->Spares().empty());
}

TEST_F(RecentStrip, EmptyListKeepsSparesOffScreenAndCloseRemovesTheNewerDuplicate)
{
    auto recentHub =
        HubWithRecent({{"005930", "삼성전자"}, {"035720", "카카오"}, {"005930", "삼성전자"}, {"000660", "SK하이닉스"}});
    ovp::test::Offscreen<CSchBtnsWnd> strip(*recentHub);
    ASSERT_EQ(Codes(strip->Shown()), (std::vector<std::u16string>{u"000660", u"005930", u"035720", u"005930"}));

    // The close box of the newer 005930 tab (second shown).
    RecentTab* tab = strip->Shown()[1];
    const QPointF box(tab->width() - 8, 12);
    QMouseEvent release(QEvent::MouseButtonRelease, box, tab->mapToGlobal(box), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(tab, &release);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return strip->Shown().size() == 3; }));
    EXPECT_EQ(Codes(strip->Shown()), (std::vector<std::u16string>{u"000660", u"035720", u"005930"}));
    std::vector<std::u16string> left;
    for (const auto& p : recentHub->Recent())
        left.push_back(p->GetTag("SHCODE"));
    EXPECT_EQ(left, (std::vector<std::u16string>{u"005930", u"035720", u"000660"}));

    // A click on a tab sends its own copy of the stock to the main view.
    struct Sink : ovp::WidgetWindow {
        std::u16string got;
        ovp::LRESULT WindowProc(ovp::UINT m, ovp::WPARAM w, ovp::LPARAM l) override
        {
            return ovp::MessageRouter(m, w, l)
                .On<UmSelectRecentStock>([this](ovp::WPARAM, const ov::Packet& p) { got = p.GetTag("SHCODE"); })
                .Or([&] { return WidgetWindow::WindowProc(m, w, l); });
        }
    } sink;
    strip->mainView = sink.handle();
    RecentTab* first = strip->Shown()[0];
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(20, 12), first->mapToGlobal(QPointF(20, 12)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(first, &click);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !sink.got.empty(); }));
    EXPECT_EQ(sink.got, u"000660");

    // Emptied: no tab shown, the earlier ones wait off screen.
    for (const auto& code : {u"005930", u"035720", u"000660", u"005930"})
        recentHub->RemoveRecentStock(code);
    strip->Rebuild();
    EXPECT_TRUE(strip->Shown().empty());
    EXPECT_EQ(strip->Spares().size(), 4u);
    for (auto* t : strip->Spares())
        EXPECT_EQ(t->pos(), QPoint(-100, -100));
}

}  // namespace
}  // namespace ovui::test
