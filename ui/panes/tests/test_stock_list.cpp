// The category menu and the stock-list pane against ovsim's relay server: the exact category
// request per category, nothing for the category already shown, the refresh every 60 s of the
// injected clock, the watch-list editor's groups, the list time and the tile sort bar.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"

#include "common/ui/COVEdit.h"
#include "common/ui/grid/GridActions.h"
#include "common/ui/tiles/COVTile.h"
#include "common/ui/tiles/PastTimeWindows.h"
#include "ui/core/app/LaterBuilds.h"
#include "ui/panes/CAlarmTopReg.h"
#include "ui/panes/COVMenuWnd.h"
#include "ui/panes/COVWnd.h"
#include "ui/panes/CSocWnd.h"
#include "ui/panes/tests/PaneRig.h"

namespace ovui::test {
namespace {

class StockList : public PaneRig {
protected:
    void SetUp() override
    {
        PaneRig::SetUp();
        list = std::make_unique<ovp::test::Offscreen<COVWnd>>(Link(), folder / "layouts");
        windows.list = (*list).handle();
        menu = std::make_unique<ovp::test::Offscreen<COVMenuWnd>>(Link(), [this] { return (*list)->Filter(); });
    }
    void TearDown() override
    {
        windows.list = {};
        menu.reset();
        list.reset();
        PaneRig::TearDown();
    }
    // Chooses a category in the menu and serves until its list is complete.
    void Choose(ov::Category category)
    {
        const int before = windows.completed;
        (*menu)->RequestCategory(category);
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return windows.completed > before; }, 10s)) << category;
        ovp::test::ServeFor(0ms);
    }

    std::unique_ptr<ovp::test::Offscreen<COVWnd>> list;
    std::unique_ptr<ovp::test::Offscreen<COVMenuWnd>> menu;
};

// In the tile view the grid and the alarm bar are hidden: a new pane makes neither's controls
// until the first frame is on the screen, then in the passes of the loop after it; the grid stands
// where it would have (over the band's controls, under the time picker) and is the one handed out.
TEST_F(StockList, WhatTheFirstFrameDoesNotShowIsBuiltAfterIt)
{
    ASSERT_EQ(hub->ViewMode(), 0);
    COVWnd pane(Link(), folder / "layouts");
    pane.resize(700, 400);
    pane.show();
    EXPECT_TRUE(MadeChildren<ov::grid::COVListCtrl>(pane).empty());
    EXPECT_TRUE(MadeChildren<ov::COVEdit>(*pane.AlarmBar()).empty());
    LaterBuilds::FirstFrameShown();
    ASSERT_TRUE(ovp::test::ServeUntil([&] {
        return !MadeChildren<ov::grid::COVListCtrl>(pane).empty() &&
               !MadeChildren<ov::COVEdit>(*pane.AlarmBar()).empty();
    }));
    ov::grid::COVListCtrl* grid = MadeChildren<ov::grid::COVListCtrl>(pane).front();
    EXPECT_EQ(pane.Grid(), grid);
    EXPECT_TRUE(grid->isHidden());
    EXPECT_EQ(grid->geometry(), pane.ListArea());
    const QObjectList& order = pane.children();
    EXPECT_GT(order.indexOf(grid), order.indexOf(pane.BuyStrengthBox()));
    EXPECT_LT(order.indexOf(grid), order.indexOf(pane.TimePicker()));
}

TEST_F(StockList, EveryCategorySendsItsExactRequestAndTheShownOneNothing)
{
    Connect();
    // Each request names the codes the hub held for the category before (sorted as the hub
    // keeps them), then what the new category needs.
    const struct {
        ov::Category category;
        const char* text;
    } cases[] = {
        {ov::category::kSurge,
         "<PKT><GBN>3014</GBN><P_SHCODES></P_SHCODES><IDX>3004</IDX><MARKET>2</MARKET><CHK>0</CHK></PKT>"},
        {ov::category::kBox,
         "<PKT><GBN>3014</GBN><P_SHCODES>091990|293490|</P_SHCODES><IDX>3005</IDX><MARKET>2</MARKET><CHK>0</"
         "CHK></PKT>"},
        {ov::category::kMaterial,
         "<PKT><GBN>3014</GBN><P_SHCODES>000660|</P_SHCODES><IDX>3006</IDX><MARKET>2</MARKET><CHK>0</CHK></PKT>"},
        {ov::category::kNewListing,
         "<PKT><GBN>3014</GBN><P_SHCODES>005930|247540|</P_SHCODES><IDX>3008</IDX><MARKET>2</MARKET><CHK>0</"
         "CHK></PKT>"},
        {ov::category::kCurrent,
         "<PKT><GBN>3014</GBN><P_SHCODES>293490|</P_SHCODES><IDX>3007</IDX><MARKET>2</MARKET><CHK>0</CHK></PKT>"},
        {ov::category::kFavorites,
         "<PKT><GBN>3014</GBN><P_SHCODES>005930|035720|091990|</P_SHCODES><IDX>3009</IDX><SHCODES></SHCODES></PKT>"},
        {ov::category::kAlarms, "<PKT><GBN>3014</GBN><P_SHCODES></P_SHCODES><IDX>3010</IDX><SHCODES></SHCODES></PKT>"},
        {ov::category::kClosePrices,
         "<PKT><GBN>3014</GBN><P_SHCODES></P_SHCODES><IDX>3020</IDX><SHCODES></SHCODES></PKT>"},
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        Choose(c.category);
        ++sent;
        const auto requests = Received(3014);
        ASSERT_EQ(requests.size(), sent) << c.category;
        EXPECT_EQ(requests.back(), c.text);
        EXPECT_EQ(hub->Category(), c.category);
        for (const auto& e : COVMenuWnd::kEntries)
            EXPECT_EQ((*menu)->IsChecked(e.category), e.category == c.category);
    }
    // The category already shown: its button stays checked, nothing goes out.
    (*menu)->RequestCategory(ov::category::kClosePrices);
    (*menu).Send(ov::WM_COMMAND, 32785);  // the menu command of "종가종목"
    ovp::test::ServeFor(100ms);
    EXPECT_EQ(Received(3014).size(), sent);
    EXPECT_TRUE((*menu)->IsChecked(ov::category::kClosePrices));
    // The menu command of another row requests its category.
    (*menu).Send(ov::WM_COMMAND, 32781);
    ASSERT_TRUE(WaitReceived(3014, sent + 1));
    EXPECT_EQ(hub->Category(), ov::category::kSurge);
}

TEST_F(StockList, NoSocketChecksTheButtonOnly)
{
    ovp::test::Offscreen<COVMenuWnd> bare(PaneHost{*hub, {}}, [] { return CategoryFilter{}; });
    bare->RequestCategory(ov::category::kBox);
    EXPECT_TRUE(bare->IsChecked(ov::category::kBox));
    EXPECT_EQ(hub->Category(), ov::category::kCurrent);
}

TEST_F(StockList, NarrowMenuScrollsOneButtonAtATimeAndBackWhenWidened)
{
    auto& strip = **menu;
    strip.resize(300, 37);
    ovp::test::ServeFor(0ms);
    int scrolls = 0;
    while (scrolls < 10) {
        const int before = strip.ContentRect().left();
        strip.ScrollLeft();
        if (strip.ContentRect().left() == before)
            break;
        EXPECT_EQ(strip.ContentRect().left(), before - 68);
        ++scrolls;
    }
    // The last button's right edge (2 + 68 * 7 + 66 = 544) is inside the 300 pixels.
    EXPECT_EQ(scrolls, 4);
    EXPECT_LE(strip.Button(ov::category::kCurrent)->geometry().right(), 299);
    EXPECT_EQ(strip.Button(ov::category::kFavorites)->x(), 2 - 272);
    Save((*menu).Grab(), "category-menu-scrolled.png");
    strip.resize(500, 37);
    ovp::test::ServeFor(0ms);
    EXPECT_EQ(strip.ContentRect().left(), -44);
    strip.resize(700, 37);
    ovp::test::ServeFor(0ms);
    EXPECT_EQ(strip.ContentRect().left(), 0);
    EXPECT_EQ(strip.Button(ov::category::kFavorites)->x(), 2);
    strip.RequestCategory(ov::category::kSurge);  // no socket traffic needed for the check state
    Save((*menu).Grab(), "category-menu.png");
}

TEST_F(StockList, RefreshEverySixtySecondsWithTheCodesAndNoneWhenEmpty)
{
    Connect();
    Choose(ov::category::kSurge);
    const std::string refresh = "<PKT><GBN>3024</GBN><SHCODES>091990|293490|</SHCODES></PKT>";
    clock.advance(59999ms);
    ovp::test::ServeFor(50ms);
    EXPECT_TRUE(Received(3024).empty());
    clock.advance(1ms);
    ASSERT_TRUE(WaitReceived(3024, 1));
    EXPECT_EQ(Received(3024).back(), refresh);
    clock.advance(60s);
    ovp::test::ServeUntil([&] { return Received(3024).size() == 2; }, 10s);
    ASSERT_EQ(Received(3024).size(), 2u);
    EXPECT_EQ(Received(3024).back(), refresh);

    // An empty category (the default watch-list group holds nothing) refreshes nothing.
    Choose(ov::category::kFavorites);
    clock.advance(60s);
    ovp::test::ServeFor(100ms);
    clock.advance(60s);
    ovp::test::ServeFor(100ms);
    EXPECT_EQ(Received(3024).size(), 2u);
}

TEST_F(StockList, WatchListEditorOkSendsGroupsAndTheAnswerRefillsTheCombo)
{
    Connect();
    (*list)->FillGroupCombo();
    ASSERT_EQ((*list)->GroupCombo()->count(), 1);
    EXPECT_EQ((*list)->GroupCombo()->itemText(0), QStringLiteral("관심종목"));

    // Cancel sends nothing.
    (*list)->watchListEditor = [](ov::Packet& params) {
        EXPECT_EQ(params.GetTagInt64("WW", 0), 536);
        EXPECT_EQ(params.GetTagInt64("HH", 0), 480);
        return 0;
    };
    (*list).Send(ov::WM_COMMAND, COVWnd::kPlus);
    ovp::test::ServeFor(100ms);
    EXPECT_TRUE(Received(3023).empty());

    const std::u16string data = u"1|7|내 종목|293490,005930,000660,\n2|9|반도체|000660,\n";
    (*list)->watchListEditor = [&](ov::Packet& params) {
        params.AddTag("DATA", data);
        return 1;
    };
    (*list).Send(ov::WM_COMMAND, COVWnd::kPlus);
    ASSERT_TRUE(WaitReceived(3023, 1));
    EXPECT_EQ(Received(3023).front(), "<PKT><GBN>3023</GBN><IDX>3009</IDX><DATA>1|7|내 "
                                      "종목|293490,005930,000660,\n2|9|반도체|000660,\n</DATA></PKT>");
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return (*list)->GroupCombo()->count() == 2; }, 10s));
    EXPECT_EQ((*list)->GroupCombo()->itemText(0), QStringLiteral("내 종목"));
    EXPECT_EQ((*list)->GroupCombo()->itemText(1), QStringLiteral("반도체"));

    // The watch-list category now asks for the first group's codes; in the grid its rows stand
    // in reverse group order (each row went in at the top).
    (*list)->SetViewMode(1);
    Choose(ov::category::kFavorites);
    EXPECT_NE(Received(3014).back().find("<SHCODES>293490,005930,000660,</SHCODES>"), std::string::npos);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return (*list)->Grid()->Model().Rows().size() == 3; }, 10s));
    const auto& rows = (*list)->Grid()->Model().Rows();
    std::vector<std::u16string> codes;
    for (const auto& r : rows)
        codes.push_back(std::get<ov::grid::StockRow>(*r).shcode);
    EXPECT_EQ(codes, (std::vector<std::u16string>{u"000660", u"005930", u"293490"}));
    Save((*list).Grab(), "stock-list-grid.png");

    // The server changes the shown group: the list asks again with the group's new codes.
    const std::size_t asked = Received(3014).size();
    relay->Push(1234, "<PKT><GBN>3009</GBN><SEQ>7</SEQ><SRT>1</SRT><GRP>내 종목</GRP><SHCODES>005930,</SHCODES></PKT>");
    ASSERT_TRUE(WaitReceived(3014, asked + 1));
    EXPECT_NE(Received(3014).back().find("<IDX>3009</IDX><SHCODES>005930,</SHCODES>"), std::string::npos)
        << Received(3014).back();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return (*list)->Grid()->Model().Rows().size() == 1; }, 10s));
}

// With no watch-list group the pane makes the default one in the hub, so the server's first group
// update (the member's first watch-listed stock) lands there and the shown list asks again.
TEST_F(StockList, TheServersFirstGroupUpdateLandsInTheDefaultGroup)
{
    Connect();
    ASSERT_TRUE(hub->Favorites().empty());
    Choose(ov::category::kFavorites);
    ASSERT_EQ(hub->Favorites().size(), 1u);
    EXPECT_EQ(hub->Favorites()[0].GetTag("GRP"), u"관심종목");
    EXPECT_NE(Received(3014).back().find("<IDX>3009</IDX><SHCODES></SHCODES>"), std::string::npos);
    const std::size_t asked = Received(3014).size();
    relay->Push(1234, "<PKT><GBN>3009</GBN><SEQ>12</SEQ><GRP>관심종목</GRP><SHCODES>035720,</SHCODES></PKT>");
    ASSERT_TRUE(WaitReceived(3014, asked + 1));
    EXPECT_NE(Received(3014).back().find("<IDX>3009</IDX><SHCODES>035720,</SHCODES>"), std::string::npos)
        << Received(3014).back();
    EXPECT_TRUE(hub->IsFavorite(u"035720"));
}

TEST_F(StockList, ListTimeAndTileSortBar)
{
    const struct {
        std::u16string in;
        const char* out;
    } times[] = {{u"20260105093000", "01/05 09:30"}, {u"20261231235959", "12/31 23:59"}, {u"2026", ""}};
    for (const auto& t : times)
        EXPECT_EQ(COVWnd::FormatListTime(t.in), QString::fromUtf8(t.out));

    auto& pane = **list;
    // Three clicks on one cell: down, up, none; x 250 lies in "등락률"; right of the fourth
    // cell nothing changes.
    pane.ClickSortBar(250);
    EXPECT_EQ(pane.SortDirection(), 1);
    EXPECT_EQ(pane.SortKey(), 3);
    pane.ClickSortBar(250);
    EXPECT_EQ(pane.SortDirection(), 2);
    EXPECT_EQ(pane.SortKey(), 3);
    const QImage shot = (*list).Grab();
    Save(shot, "stock-list-tiles.png");
    // The check box stands on the band's colour; the view buttons are their bitmaps, TILE pressed.
    const QRect box = pane.BuyStrengthBox()->geometry();
    EXPECT_EQ(shot.pixelColor(box.right() - 2, box.center().y()), QColor(201, 192, 172));
    EXPECT_EQ(shot.pixelColor(pane.width() - 70 + 17, 4), QColor(0xa2, 0x84, 0x5e));  // pressed
    EXPECT_EQ(shot.pixelColor(pane.width() - 35 + 17, 4), QColor(0xeb, 0xda, 0xb5));  // released
    pane.ClickSortBar(250);
    EXPECT_EQ(pane.SortDirection(), 0);
    EXPECT_EQ(pane.SortKey(), 0);
    pane.ClickSortBar(450);
    EXPECT_EQ(pane.SortDirection(), 0);
}

TEST_F(StockList, TileViewShowsTheCategoryInTheSortBarsOrder)
{
    Connect();
    auto& pane = **list;
    (*list)->resize(900, 600);
    Choose(ov::category::kSurge);
    const auto names = [&] {
        std::vector<std::u16string> out;
        for (const ov::tiles::CSTKItem* t : pane.Tiles()->ShownTiles())
            out.push_back(t->Data() ? t->Data()->hname : u"");
        return out;
    };
    const auto codes = [](std::vector<std::u16string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    std::vector<std::u16string> held;
    for (const auto& r : hub->Records())
        held.push_back(r.code);
    std::vector<std::u16string> shown;
    for (const ov::tiles::CSTKItem* t : pane.Tiles()->ShownTiles())
        shown.push_back(t->Data()->shcode);
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(codes(shown), codes(held));
    EXPECT_TRUE(pane.Tiles()->isVisible());
    EXPECT_FALSE(pane.Grid()->isVisible());
    // The tile view fills the list area left of the time picker (category 3004 has none).
    EXPECT_EQ(pane.Tiles()->geometry(), pane.ListArea());

    // "종목명" once: by name one way; twice: the other way; a third time back to arrival order.
    const std::vector<std::u16string> arrival = names();
    pane.ClickSortBar(50);
    EXPECT_EQ(pane.Tiles()->sortKey, 1);
    const std::vector<std::u16string> first = names();
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()) || std::is_sorted(first.rbegin(), first.rend()));
    pane.ClickSortBar(50);
    std::vector<std::u16string> second = names();
    std::reverse(second.begin(), second.end());
    if (first.size() > 1 && first.front() != first.back()) {
        EXPECT_EQ(second, first);
    }
    pane.ClickSortBar(50);
    EXPECT_EQ(pane.Tiles()->sortKey, 0);
    EXPECT_EQ(names(), arrival);

    // The grid hides the tiles; back to tiles shows them again.
    pane.SetViewMode(1);
    EXPECT_FALSE(pane.Tiles()->isVisible());
    pane.SetViewMode(0);
    EXPECT_TRUE(pane.Tiles()->isVisible());
    Save((*list).Grab(), "stock-list-tile-view.png");
}

TEST_F(StockList, TimePickerAsksForTheCurrentListAtAPastMinute)
{
    Connect();
    auto& pane = **list;
    (*list)->resize(900, 600);
    // The trading dates as the hub keeps them from their list (3012), newest first.
    ov::Packet dates3012(ov::kind::kTradingDates);
    dates3012.AddTag("DATA", u"20261214\n20261211\n20261210\n");
    hub->ProcessPacket(dates3012);
    Choose(ov::category::kSurge);
    Choose(ov::category::kCurrent);
    ov::tiles::COVTime& picker = *pane.TimePicker();
    ASSERT_TRUE(picker.isVisible());
    EXPECT_EQ(picker.geometry(), QRect(900 - 100, 30, 100, 570));
    EXPECT_EQ(pane.ListArea().right(), 900 - 100 - 1);
    std::vector<std::u16string> dates;
    for (int i = 0; i < picker.Dates()->count(); ++i)
        dates.push_back(picker.Dates()->itemText(i).toStdU16String());
    EXPECT_EQ(dates, (std::vector<std::u16string>{u"20261214", u"20261211", u"20261210"}));
    picker.Dates()->setCurrentIndex(1);
    ASSERT_GT(picker.Minutes()->count(), 0);

    std::u16string codes;
    for (const auto& r : hub->Records())
        codes += r.code + u"|";
    const std::string date = "20261211";
    const std::size_t before = Received(3014).size();
    const int completed = windows.completed;
    picker.Minutes()->setCurrentRow(picker.Minutes()->count() - 1);  // 09:01
    ASSERT_TRUE(WaitReceived(3014, before + 1));
    EXPECT_EQ(Received(3014).back(), "<PKT><GBN>3014</GBN><P_SHCODES>" + ovp::Utf16ToUtf8(codes) +
                                         "</P_SHCODES><IDX>3016</IDX><MARKET>2</MARKET><CHK>0</CHK><HTIME>" + date +
                                         "090100</HTIME></PKT>");
    EXPECT_EQ(hub->Category(), ov::category::kPastTime);
    EXPECT_EQ(ovp::Utf16ToUtf8(hub->HistoryTime()), date + "090100");
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return windows.completed > completed; }, 10s));
    ovp::test::ServeFor(0ms);
    EXPECT_EQ(pane.TimeText(), QStringLiteral("12/11 09:01"));
    // The list came back: the picker keeps the chosen date.
    EXPECT_EQ(picker.Dates()->currentText(), QStringLiteral("20261211"));
    EXPECT_TRUE(picker.isVisible());
    Save((*list).Grab(), "stock-list-past-time.png");
}

// The alarm category on show: ovsim's answer to a registration changes the stored prices, the
// list asks for the category again and the alarm bar shows the stored prices once it is complete.
TEST_F(StockList, AnAlarmChangeInTheAlarmCategoryAsksAgainAndRefillsTheBar)
{
    Connect();
    Choose(ov::category::kAlarms);
    CAlarmTopReg* bar = (*list)->AlarmBar();
    ASSERT_FALSE(bar->isHidden());
    bar->SelectStock(u"005930");
    bar->PriceBox(0)->setText(QStringLiteral("70,000"));
    bar->Register();
    ASSERT_TRUE(ovp::test::ServeUntil(
        [&] {
            auto a = hub->AlarmPrice(u"005930");
            return a && a->seq == 1;
        },
        10s));
    // Not yet in the list: the answer asks for nothing. The list, asked again, holds the stock.
    ovp::test::ServeFor(50ms);
    ASSERT_EQ(Received(3014).size(), 1u);
    int completed = windows.completed;
    (*list)->RequestCategory();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return windows.completed > completed; }, 10s));
    ovp::test::ServeFor(0ms);
    ASSERT_EQ(hub->Records().size(), 1u);
    EXPECT_EQ(hub->Records()[0].prc, 70000);

    // A new registration; the boxes are scribbled over before ovsim's answer arrives.
    bar->PriceBox(0)->setText(QStringLiteral("72,000"));
    bar->PriceBox(1)->setText(QStringLiteral("68,000"));
    bar->Register();
    bar->PriceBox(0)->setText(QStringLiteral("1"));
    bar->PriceBox(1)->setText(QStringLiteral("2"));
    completed = windows.completed;
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return windows.completed > completed; }, 10s));
    ovp::test::ServeFor(0ms);
    const auto requests = Received(3014);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests.back(),
              "<PKT><GBN>3014</GBN><P_SHCODES>005930|</P_SHCODES><IDX>3010</IDX><SHCODES>005930|</SHCODES></PKT>");
    EXPECT_EQ(bar->PriceBox(0)->text(), QStringLiteral("72,000"));
    EXPECT_EQ(bar->PriceBox(1)->text(), QStringLiteral("68,000"));
    ASSERT_EQ(hub->Records().size(), 1u);
    EXPECT_EQ(hub->Records()[0].prc, 72000);
    EXPECT_EQ(hub->Records()[0].prc1, 68000);
}

// In the grid view a memo saved in the memo pane shows in its stock's row at once, and a click on a
// row selects its stock at the main view.
TEST_F(StockList, ASavedMemoShowsInItsGridRowAndARowClickSelectsItsStock)
{
    Connect();
    (*list)->SetViewMode(1);
    Choose(ov::category::kMaterial);
    ovp::test::Offscreen<CSocWnd> memo(Link());
    memo->stockList = (*list).handle();
    auto rowMemo = [&](std::u16string_view code) {
        for (const auto& r : (*list)->Grid()->Model().Rows())
            if (const auto* row = std::get_if<ov::grid::StockRow>(r.get()); row && row->shcode == code)
                return row->memo;
        return std::u16string(u"(no row)");
    };
    ASSERT_EQ(rowMemo(u"005930"), u"");
    memo->SetMaterial(u"", u"005930");
    memo->SelectPage(2);
    memo->Editor()->setPlainText(QStringLiteral("분할 매수"));
    memo.Send(ov::WM_COMMAND, CSocWnd::kSave);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return rowMemo(u"005930") == u"분할 매수"; }));
    EXPECT_EQ(rowMemo(u"247540"), u"");
    // A click on a row's name selects the stock at the main view.
    struct Sink : ovp::WidgetWindow {
        std::vector<std::u16string> selected;
        ovp::LRESULT WindowProc(ovp::UINT m, ovp::WPARAM w, ovp::LPARAM l) override
        {
            return ovp::MessageRouter(m, w, l)
                .On<ov::grid::UmSelectStock>([this](ovp::WPARAM, std::unique_ptr<ov::grid::GridMessage> g) {
                    selected.push_back(g->master ? g->master->GetTag("SHCODE") : u"");
                })
                .Or([&] { return WidgetWindow::WindowProc(m, w, l); });
        }
    } view;
    (*list)->mainView = view.handle();
    (*list)->SetViewMode(0);
    (*list)->SetViewMode(1);
    auto* grid = (*list)->Grid();
    int nameColumn = -1;
    for (std::size_t c = 0; c < grid->Model().Columns().size(); ++c)
        if (grid->Model().Columns()[c].label == u"종목명")
            nameColumn = static_cast<int>(c);
    ASSERT_GE(nameColumn, 0);
    int row = -1;
    for (std::size_t r = 0; r < grid->Model().Rows().size(); ++r)
        if (std::get<ov::grid::StockRow>(*grid->Model().Rows()[r]).shcode == u"005930")
            row = static_cast<int>(r);
    ASSERT_GE(row, 0);
    const auto [x, w] = grid->ColumnSpan(nameColumn);
    const QPointF at(x + w / 2, grid->RowTop(row) + 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, grid->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(grid, &press);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return !view.selected.empty(); }));
    EXPECT_EQ(view.selected.front(), u"005930");

    // A stock outside the list changes no row.
    memo->SetMaterial(u"", u"000660");
    memo->Editor()->setPlainText(QStringLiteral("관망"));
    memo.Send(ov::WM_COMMAND, CSocWnd::kSave);
    EXPECT_EQ(rowMemo(u"000660"), u"(no row)");
    EXPECT_EQ((*list)->Grid()->Model().Rows().size(), 2u);
}

}  // namespace
}  // namespace ovui::test
