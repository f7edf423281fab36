// A stock tile under the offscreen platform: a fixture record's bars, volume colours, reference
// label, strip cells and information line in a grab; header mode; a click selects the stock by
// its code and, in the alarm list, suggests the price under the cursor; a flat series draws
// nothing.
#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "common/tests/window_helpers.h"

#include "common/tests/grid_fixtures.h"
#include "common/ui/tiles/COVTile.h"
#include "platform/clock/Clock.h"
#include "platform/testing/OffscreenWindow.h"

using namespace ov;
using namespace ov::tiles;
using namespace ov::grid;
using namespace gridtest;
using namespace std::chrono_literals;

namespace {

TICK Bar(int open, int close, std::int64_t volume)
{
    TICK t;
    t.date = 20261214;
    t.open = open;
    t.close = close;
    t.high = std::max(open, close) + 20;
    t.low = std::min(open, close) - 20;
    t.volume = volume;
    return t;
}

std::shared_ptr<TileData> Fixture()
{
    auto d = std::make_shared<TileData>();
    d->valid = 1;
    d->shcode = u"005930";
    d->hname = u"삼성전자";
    d->pxrYmd = u"255,0,128";
    d->prc = 1000;
    d->soc = u"반도체 대형주";
    d->regdt = u"20261203";
    CPKT q = Quote(1050, 2, 50, 5.0);
    d->quote = q;
    // Newest first: down, up, flat, down, up (the oldest).
    d->bars = {Bar(1150, 1100, 60), Bar(1050, 1150, 90), Bar(1050, 1050, 80), Bar(1100, 1000, 50),
               Bar(1000, 1100, 100)};
    d->barCount = 5;
    d->maxPrice = 1200;
    d->minPrice = 900;
    d->maxVolume = 100;
    return d;
}

QColor Px(const QImage& shot, int x, int y)
{
    return QColor(shot.pixel(x, y));
}

class TileReceiver : public ovp::Window {
public:
    std::vector<std::shared_ptr<const Packet>> selected;
    std::vector<AlarmPriceSuggestion> alarms;
    std::vector<int> commands;
    std::vector<std::u16string> doubleClicks;
    TileReceiver() { Create(); }
    ~TileReceiver() override { Destroy(); }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        return ovp::MessageRouter(msg, w, l)
            .On<UmSelectStock>([&](ovp::WPARAM, std::unique_ptr<GridMessage> m) { selected.push_back(m->master); })
            .On<UmSetAlarmPrice>([&](ovp::WPARAM, std::unique_ptr<AlarmPriceSuggestion> a) { alarms.push_back(*a); })
            .On<GridCommand>([&](ovp::WPARAM id, ovp::LPARAM) { commands.push_back(static_cast<int>(id)); })
            .On<UmTileDoubleClick>(
                [&](ovp::WPARAM, std::unique_ptr<TileDoubleClick> d) { doubleClicks.push_back(d->code); })
            .Or([] { return ovp::LRESULT(0); });
    }
};

}  // namespace

TEST(StockTile, FixtureTilePaintsBarsStripLabelAndInfo)
{
    FakeHub hub;
    ovp::test::Offscreen<CSTKItem> tile(hub);
    tile->resize(200, 200);
    tile->SetStock(Fixture());
    const QImage shot = tile.Grab();
    windowtest::SaveGrab(shot, "stock_tile.png");
    // Pitch 191 / 5 = 38. The oldest bar (up) at the left in red, the next (down) in blue.
    EXPECT_EQ(tile->Pitch(), 38);
    EXPECT_EQ(Px(shot, 20, 55), QColor(231, 17, 14));
    EXPECT_EQ(Px(shot, 60, 55), QColor(30, 40, 235));
    // The flat bar: a 1-px body in the colour of the bar before it (blue).
    const int flatY = 10 + 101 * (1200 - 1050) / 300;
    EXPECT_EQ(Px(shot, 90, flatY), QColor(30, 40, 235));
    // Volume: bar 1 (90) above bar 2 (80) is red, bar 0 (60) below bar 1 is blue.
    EXPECT_EQ(Px(shot, 4 + 3 * 38 + 10, 138), QColor(231, 17, 14));
    EXPECT_EQ(Px(shot, 4 + 4 * 38 + 10, 138), QColor(30, 40, 235));
    // The reference label of prc at the plot's left.
    const int prcY = 10 + 101 * (1200 - 1000) / 300;
    EXPECT_EQ(Px(shot, 4, prcY), QColor(203, 23, 67));
    // Strip: 255 rightmost solid red, 0 white, 128 half red.
    EXPECT_EQ(Px(shot, 180, 193), QColor(255, 0, 0));
    EXPECT_EQ(Px(shot, 160, 193), QColor(255, 255, 255));
    const QColor half = Px(shot, 140, 193);
    EXPECT_EQ(half.red(), 255);
    EXPECT_NEAR(half.green(), 127, 2);
    // The price line in the up colour under the name line.
    int red = 0;
    for (int y = 160; y < 177; ++y)
        for (int x = 1; x < 199; ++x)
            red += Px(shot, x, y) == QColor(207, 0, 0);
    EXPECT_GT(red, 10);

    // Header mode moves the chart 20 px down and shows the SOC text and the date, red in the
    // trading month.
    tile->headerMode = 1;
    tile->tradingDate = 20261214;
    tile->SetStock(Fixture());
    const QImage header = tile.Grab();
    windowtest::SaveGrab(header, "stock_tile_header.png");
    EXPECT_EQ(tile->Areas().priceBox.top, 20);
    int redDate = 0;
    for (int y = 23; y < 40; ++y)
        for (int x = 5; x < 60; ++x)
            redDate += Px(header, x, y).red() > 150 && Px(header, x, y).green() < 90 && Px(header, x, y).blue() < 90;
    EXPECT_GT(redDate, 5);
}

// A new record of the stock shown repaints the parts that differ (the price line without the name
// line above it, the changed bars with the neighbours whose colours follow them), and what stands on
// the screen after each is what a whole paint of the record draws.
TEST(StockTile, ANewRecordRepaintsWhatChangedAndTheScreenMatchesAWholePaint)
{
    FakeHub hub;
    ovp::test::Offscreen<CSTKItem> tile(hub);
    tile->resize(200, 200);
    auto record = Fixture();
    tile->SetStock(record);
    // What stands in the tile's backing store once the repaints it asked for are done.
    auto screen = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        return QGuiApplication::primaryScreen()
            ->grabWindow(tile->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    screen();
    const std::vector<std::function<void(TileData&)>> steps = {
        // The newest bar trades and the price moves.
        [](TileData& d) {
            d.bars[0] = Bar(1150, 1120, 70);
            d.quote->price = 1060;
        },
        // An older bar turns up: the flat bar after it takes its colour.
        [](TileData& d) { d.bars[3] = Bar(1000, 1100, 50); },
        // A volume falls under its newer neighbour's: that one's volume turns red.
        [](TileData& d) { d.bars[1].volume = 40; },
        // The strip.
        [](TileData& d) { d.pxrYmd = u"0,255,128"; },
        // The price alone, falling: the price line alone (its name line above stays).
        [](TileData& d) {
            d.quote->price = 1040;
            d.quote->sign = 5;
        },
    };
    for (std::size_t k = 0; k < steps.size(); ++k) {
        auto next = std::make_shared<TileData>(*record);
        steps[k](*next);
        tile->SetStock(next);
        record = next;
        const QImage shown = screen();
        const QImage whole = tile.Grab().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), whole.size());
        EXPECT_TRUE(shown == whole) << "step " << k;
    }
}

TEST(StockTile, ClicksSelectByCodeAndSuggestAlarmPrices)
{
    FakeHub hub;
    hub.Add(u"005930", u"삼성전자");
    TileReceiver mainView, pane;
    ovp::test::Offscreen<CSTKItem> tile(hub);
    tile->resize(200, 200);
    tile->mainView = mainView.handle();
    tile->stockPane = pane.handle();
    tile->SetStock(Fixture());
    auto click = [&](QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), tile->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tile.get(), &press);
        ovp::test::ServeFor(0ms);
    };
    click(QPoint(50, 60));
    ASSERT_EQ(mainView.selected.size(), 1u);
    EXPECT_EQ(mainView.selected[0], hub.master[u"005930"]);
    EXPECT_TRUE(pane.alarms.empty());  // not the alarm list
    // The alarm list: the price under the cursor goes to the pane with the code.
    tile->category = category::kAlarms;
    click(QPoint(50, 10 + 101 / 2));
    ASSERT_EQ(pane.alarms.size(), 1u);
    EXPECT_EQ(pane.alarms[0].code, u"005930");
    EXPECT_EQ(pane.alarms[0].price, 1200 - 300 * 50 / 101);
    // Below the price box: only the selection.
    click(QPoint(50, 130));
    EXPECT_EQ(pane.alarms.size(), 1u);
    EXPECT_EQ(mainView.selected.size(), 3u);
}

// A double click is one click (the stock selected once, in the alarm list the price suggested
// once) and a double-click notice to the pane with the stock's code.
TEST(StockTile, ADoubleClickIsOneClickAndANotice)
{
    FakeHub hub;
    hub.Add(u"005930", u"삼성전자");
    struct Case {
        Category category;
        QPoint at;
        std::size_t alarms;
    };
    for (const Case& c : {Case{Category{}, QPoint(50, 60), 0}, Case{category::kAlarms, QPoint(50, 10 + 101 / 2), 1}}) {
        TileReceiver mainView, pane;
        ovp::test::Offscreen<CSTKItem> tile(hub);
        tile->resize(200, 200);
        tile->mainView = mainView.handle();
        tile->stockPane = pane.handle();
        tile->category = c.category;
        tile->SetStock(Fixture());
        windowtest::DoubleClick(tile.get(), c.at);
        ovp::test::ServeFor(0ms);
        EXPECT_EQ(mainView.selected.size(), 1u) << c.category;
        EXPECT_EQ(pane.alarms.size(), c.alarms) << c.category;
        ASSERT_EQ(pane.doubleClicks.size(), 1u) << c.category;
        EXPECT_EQ(pane.doubleClicks[0], u"005930");
    }
}

TEST(StockTile, FlatOrEmptySeriesDrawsNoBars)
{
    FakeHub hub;
    ovp::test::Offscreen<CSTKItem> tile(hub);
    tile->resize(200, 200);
    auto flat = Fixture();
    flat->maxPrice = flat->minPrice = 1000;
    flat->maxVolume = 0;
    tile->SetStock(flat);
    QImage shot = tile.Grab();
    for (int x = 5; x < 195; x += 7)
        ASSERT_EQ(Px(shot, x, 60), QColor(Qt::white)) << x;
    auto empty = Fixture();
    empty->bars.clear();
    empty->barCount = 0;
    tile->SetStock(empty);
    shot = tile.Grab();
    EXPECT_EQ(Px(shot, 20, 55), QColor(Qt::white));
    tile->SetStock(nullptr);
    shot = tile.Grab();
    EXPECT_EQ(Px(shot, 180, 193), QColor(Qt::white));
}

TEST(TileView, PoolPlacementAndHeaderCategory)
{
    FakeHub hub;
    ovp::test::Offscreen<COVTile> view(hub);
    // The tiles' area ends at x = 300 (the vertical bar beside it).
    view->resize(300 + view->VerticalBar().sizeHint().width(), 400);
    ASSERT_EQ(view->Canvas().width(), 300);
    // Ten empty tiles before any data.
    EXPECT_EQ(view->ShownTiles().size(), 10u);
    EXPECT_EQ(view->SpareCount(), 0);

    std::vector<std::shared_ptr<const TileData>> records;
    const char16_t* names[] = {u"삼성전자", u"SK하이닉스", u"LG전자"};
    const char16_t* dates[] = {u"20261203", u"20261210", u"20261120"};
    for (int i = 0; i < 3; ++i) {
        auto d = Fixture();
        d->hname = names[i];
        d->shcode = u"00000" + std::u16string(1, char16_t(u'1' + i));
        d->order = i;
        d->regdt = dates[i];
        records.push_back(d);
    }
    view->Rebuild(records, category::kCurrent);
    // Three tiles shown in the order of entry (sort key 0, direction 0: newest entry first), seven
    // hidden in the pool; two to a row at this width.
    ASSERT_EQ(view->ShownTiles().size(), 3u);
    EXPECT_EQ(view->SpareCount(), 7);
    EXPECT_EQ(view->ShownTiles()[0]->Data()->hname, u"LG전자");
    EXPECT_EQ(view->ShownTiles()[0]->geometry(), QRect(5, 5, 145, 170));
    EXPECT_EQ(view->ShownTiles()[1]->geometry(), QRect(158, 5, 145, 170));
    EXPECT_EQ(view->ShownTiles()[2]->geometry(), QRect(5, 185, 145, 170));
    for (CSTKItem* t : view->ShownTiles())
        EXPECT_TRUE(t->isVisible());
    windowtest::SaveGrab(view.Grab(), "tile_view.png");

    // The header category: header tiles in 190-pixel cells, and the sort key becomes the
    // registration date, newest first, for good.
    view->Rebuild(records, category::kMaterial);
    EXPECT_EQ(view->sortKey, 5);
    EXPECT_EQ(view->sortDirection, 1);
    EXPECT_EQ(view->ShownTiles()[0]->Data()->hname, u"SK하이닉스");
    EXPECT_EQ(view->ShownTiles()[0]->headerMode, 1);
    EXPECT_EQ(view->ShownTiles()[2]->geometry(), QRect(5, 205, 145, 190));
    view->Rebuild(records, category::kCurrent);
    EXPECT_EQ(view->sortKey, 5);
    EXPECT_EQ(view->ShownTiles()[0]->headerMode, 0);
    // An empty category leaves every tile in the pool.
    view->Rebuild({}, category::kFavorites);
    EXPECT_TRUE(view->ShownTiles().empty());
    EXPECT_EQ(view->SpareCount(), 10);
}

TEST(StockTile, MarksAndTheContextMenu)
{
    FakeHub hub;
    hub.Add(u"005930", u"삼성전자");
    hub.favorites.insert(u"005930");
    TileReceiver mainView;
    ovp::test::Offscreen<CSTKItem> tile(hub);
    tile->resize(200, 200);
    tile->mainView = mainView.handle();
    tile->category = category::kCurrent;
    auto d = Fixture();
    d->imminent = 1;
    d->reversed = 1;
    tile->SetStock(d);
    const QImage shot = tile.Grab();
    windowtest::SaveGrab(shot, "stock_tile_marks.png");
    // The two marks side by side at the start of the name line, the name after them.
    const int y = tile->Areas().volumeBox.bottom + 4;
    EXPECT_EQ(Px(shot, 2, y), QColor(0xf0, 0x82, 0x00));
    EXPECT_EQ(Px(shot, 31, y), QColor(0x82, 0x3c, 0xaa));

    // A right click: the stock-list pop-up with 관심종목 disabled (already a favourite), the
    // hub's context stock set, the chosen command to the main view.
    int shownPopup = -1;
    std::vector<MenuItem> shownItems;
    tile->menuRunner = [&](int popup, const std::vector<MenuItem>& items, QPoint) {
        shownPopup = popup;
        shownItems = items;
        return ID_AUTO_TRADE;
    };
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), tile->mapToGlobal(QPointF(50, 50)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(tile.get(), &press);
    ovp::test::ServeFor(0ms);
    EXPECT_EQ(shownPopup, 2);
    const auto fav =
        std::find_if(shownItems.begin(), shownItems.end(), [](auto& i) { return i.id == ID_ADD_FAVORITE; });
    ASSERT_NE(fav, shownItems.end());
    EXPECT_TRUE(fav->disabled);
    EXPECT_EQ(hub.contextCode, u"005930");
    EXPECT_EQ(hub.contextPrice, 1050);
    EXPECT_EQ(mainView.commands, std::vector<int>{ID_AUTO_TRADE});
}

TEST(StockTile, HoverShowsTheGuideLinePriceAndTheBarAfterARest)
{
    ovp::ManualClock clock{0};
    ovp::SetClockForTesting(&clock);
    auto tick = [&] {
        clock.advance(std::chrono::milliseconds(100));
        while (ovp::PumpOneMessage()) {}
    };
    FakeHub hub;
    {
        ovp::test::Offscreen<CSTKItem> tile(hub);
        tile->resize(200, 200);
        tile->SetStock(Fixture());
        auto move = [&](QPoint at) {
            QMouseEvent e(QEvent::MouseMove, QPointF(at), tile->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(tile.get(), &e);
        };
        // Over the oldest bar's body (1000..1100): the guide line and the price at once.
        const int y = 10 + 101 * (1200 - 1050) / 300;
        move(QPoint(20, y));
        tick();
        EXPECT_TRUE(tile->GuideLine().isVisible());
        EXPECT_EQ(tile->GuideLine().geometry().top(), y);
        EXPECT_TRUE(tile->PriceTip().isVisible());
        EXPECT_EQ(tile->PriceTip().Text(),
                  QString::fromStdU16String(PriceAtY(*tile->Data(), tile->Areas().pricePlot, y)));
        EXPECT_FALSE(tile->InfoTip().isVisible());
        // Resting one tick: the bar's box.
        tick();
        ASSERT_TRUE(tile->InfoTip().isVisible());
        EXPECT_TRUE(tile->InfoTip().Text().startsWith(QStringLiteral("날짜 : 2026/12/14\n시가 : 1,000")));
        windowtest::SaveGrab(const_cast<CTipWnd&>(tile->InfoTip()).grab().toImage(), "stock_tile_bar_box.png");
        windowtest::SaveGrab(tile.Grab(), "stock_tile_hover.png");
        // Above the bar's high: no box. Below the chart: nothing at all.
        move(QPoint(20, 12));
        tick();
        tick();
        EXPECT_FALSE(tile->InfoTip().isVisible());
        move(QPoint(20, 150));
        tick();
        EXPECT_FALSE(tile->GuideLine().isVisible());
        EXPECT_FALSE(tile->PriceTip().isVisible());
        // Leaving the tile hides everything.
        move(QPoint(20, y));
        tick();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(tile.get(), &leave);
        tick();
        EXPECT_FALSE(tile->GuideLine().isVisible());
        // Another window in front: the cursor over the chart shows nothing new.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        ovp::test::ServeFor(0ms);
        ASSERT_EQ(QApplication::activeWindow(), &other);
        move(QPoint(20, y));
        tick();
        tick();
        EXPECT_FALSE(tile->GuideLine().isVisible());
        EXPECT_FALSE(tile->InfoTip().isVisible());
        QApplication::setActiveWindow(tile.get());
        ovp::test::ServeFor(0ms);
        tick();
        EXPECT_TRUE(tile->GuideLine().isVisible());
    }
    ovp::SetClockForTesting(nullptr);
}

// The bars of the tile view: disabled while the tiles fit; with more rows than fit, the vertical
// bar's lines, pages and thumb move the tiles by 60 pixels, a page and to the thumb, clamped to
// the content; the wheel moves a line a notch; a new category scrolls back to the top.
TEST(TileView, ScrollBarsMoveTheTiles)
{
    FakeHub hub;
    ovp::test::Offscreen<COVTile> view(hub);
    view->resize(300 + view->VerticalBar().sizeHint().width(), 400);
    auto records = [](int n) {
        std::vector<std::shared_ptr<const TileData>> out;
        for (int i = 0; i < n; ++i) {
            auto d = Fixture();
            d->shcode = u"A" + std::u16string(1, char16_t(u'0' + i / 10)) + std::u16string(1, char16_t(u'0' + i % 10));
            d->order = i;
            out.push_back(d);
        }
        return out;
    };
    QScrollBar& v = view->VerticalBar();
    QScrollBar& h = view->HorizontalBar();
    // Two tiles a row: ten rows end at 5 + 10 x 180 - 10 = 1795; the content is 20 px more than
    // the next free cell's bottom (1975), in a window 400 high with the bars.
    view->Rebuild(records(20), category::kCurrent);
    EXPECT_TRUE(v.isVisible());
    EXPECT_TRUE(h.isVisible());
    EXPECT_EQ(view->Scroller().contentHeight, 1995);
    EXPECT_EQ(view->Scroller().pageHeight, 400);
    EXPECT_TRUE(v.isEnabled());
    EXPECT_EQ(v.maximum(), 1995 - 400);
    EXPECT_FALSE(h.isEnabled());  // the width always fits
    // The top of the first row, from the first tile that has a window (two tiles a row).
    const auto firstRowTop = [&] {
        return view->ShownTiles().front()->geometry().top() - 180 * (view->FirstShown() / 2);
    };
    EXPECT_EQ(view->ShownTiles().front()->geometry().topLeft(), QPoint(5, 5));
    const QImage top = view.Grab();
    windowtest::SaveGrab(top, "tile_view_scroll_top.png");
    // The tiles' grey between two rows, up to the bar.
    EXPECT_EQ(QColor(top.pixel(view->Canvas().width() - 2, 180)), QColor(218, 218, 218));

    struct Step {
        const char* what;
        std::function<void()> act;
        int pos;
    };
    const Step steps[] = {
        {"line down", [&] { v.triggerAction(QAbstractSlider::SliderSingleStepAdd); }, 60},
        {"page down", [&] { v.triggerAction(QAbstractSlider::SliderPageStepAdd); }, 460},
        {"line up", [&] { v.triggerAction(QAbstractSlider::SliderSingleStepSub); }, 400},
        {"thumb", [&] { v.setSliderPosition(1590); }, 1590},
        {"line down past the end", [&] { v.triggerAction(QAbstractSlider::SliderSingleStepAdd); }, 1595},
        {"wheel up a notch",
         [&] {
             QWheelEvent e(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(view.get(), &e);
         },
         1535},
        {"wheel down two notches",
         [&] {
             QWheelEvent e(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -240), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(view.get(), &e);
         },
         1595},
        {"page up", [&] { v.triggerAction(QAbstractSlider::SliderPageStepSub); }, 1195},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(view->ScrollY(), s.pos) << s.what;
        EXPECT_EQ(v.value(), s.pos) << s.what;
        EXPECT_EQ(firstRowTop(), 5 - s.pos) << s.what;
    }
    // A sort keeps the scroll position: the tiles are placed from it.
    view->sortKey = 1;
    view->sortDirection = 0;
    view->LayoutTiles();
    EXPECT_EQ(firstRowTop(), 5 - 1195);
    windowtest::SaveGrab(view.Grab(), "tile_view_scrolled.png");

    // A category that fits: back to the top, the vertical bar disabled.
    view->Rebuild(records(2), category::kCurrent);
    EXPECT_EQ(view->ScrollY(), 0);
    EXPECT_EQ(view->ShownTiles().front()->geometry().topLeft(), QPoint(5, 5));
    EXPECT_FALSE(v.isEnabled());
    EXPECT_EQ(view->Scroller().pageHeight, 0);
}

// Resting over a strip cell puts its number in the tile's tooltip, which shows a second after
// the cursor came to rest; moving to another cell changes the shown number; leaving the tile
// takes the tip away; a tile back in the pool keeps no number.
TEST(StockTile, StripCellTooltipShowsTheCellsNumber)
{
    ovp::ManualClock clock{0};
    ovp::SetClockForTesting(&clock);
    auto advance = [&](int ms) {
        for (int t = 0; t < ms; t += 100) {
            clock.advance(std::chrono::milliseconds(100));
            while (ovp::PumpOneMessage()) {}
        }
    };
    FakeHub hub;
    {
        ovp::test::Offscreen<CSTKItem> tile(hub);
        tile->resize(200, 200);
        tile->SetStock(Fixture());  // strip 255, 0, 128 from the right
        auto move = [&](QPoint at) {
            QMouseEvent e(QEvent::MouseMove, QPointF(at), tile->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(tile.get(), &e);
        };
        const CToolTipCtrl& tips = tile->ToolTip();
        EXPECT_EQ(tips.GetToolCount(), 1);
        EXPECT_EQ(tips.InitialDelay(), 1000);
        // The rightmost cell (x 173-190 of a 199-wide strip with 18-px cells).
        move(QPoint(180, 193));
        advance(200);
        EXPECT_EQ(tile->HoveredCell(), 0);
        EXPECT_FALSE(tips.IsTipShown());  // not yet a second
        advance(800);
        ASSERT_TRUE(tips.IsTipShown());
        EXPECT_EQ(tips.ShownText(), QStringLiteral("255"));
        windowtest::SaveGrab(const_cast<CToolTipCtrl&>(tips).grab().toImage(), "stock_tile_strip_tip.png");
        // Two cells to the left, within the shown tip's tool: the number follows after a rest.
        struct Case {
            int x;
            int cell;
            const char* text;
        };
        for (const Case& c : {Case{140, 2, "128"}, Case{160, 1, "0"}, Case{3, 9, "0"}, Case{180, 0, "255"}}) {
            move(QPoint(c.x, 193));
            advance(200);
            EXPECT_EQ(tile->HoveredCell(), c.cell) << c.x;
            EXPECT_EQ(tips.ShownText(), QString::fromLatin1(c.text)) << c.x;
        }
        // Leaving the tile hides the tip; the pool's tile forgets the stock's number.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(tile.get(), &leave);
        EXPECT_FALSE(tips.IsTipShown());
        tile->SetStock(nullptr);
        EXPECT_EQ(tips.GetText(tile.get(), 0), QString());
        EXPECT_EQ(tile->HoveredCell(), -1);
    }
    ovp::SetClockForTesting(nullptr);
}

// A stock that keeps trading brings a new snapshot every 50 ms; the hover still shows a tick
// after the cursor came over the chart, and follows the new snapshots.
TEST(StockTile, HoverShowsOnAStockThatKeepsTrading)
{
    ovp::ManualClock clock{0};
    ovp::SetClockForTesting(&clock);
    FakeHub hub;
    {
        ovp::test::Offscreen<CSTKItem> tile(hub);
        tile->resize(kTileWidth, kTileHeight);
        tile->SetStock(Fixture());
        // The hover shows in the active window only (under a display server the tile may not be
        // active at once).
        QApplication::setActiveWindow(tile.get());
        const int y = 10 + 101 * (1200 - 1050) / 300;
        QMouseEvent e(QEvent::MouseMove, QPointF(20, y), tile->mapToGlobal(QPointF(20, y)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(tile.get(), &e);
        int price = 1050;
        for (int i = 0; i < 6; ++i) {  // 300 ms of trades
            clock.advance(50ms);
            auto d = Fixture();
            d->quote->price = price += 5;
            tile->SetStock(d);
            while (ovp::PumpOneMessage()) {}
        }
        EXPECT_TRUE(tile->GuideLine().isVisible());
        EXPECT_TRUE(tile->PriceTip().isVisible());
        EXPECT_EQ(tile->Data()->quote->price, 1080);
        tile->repaint();
        windowtest::SaveGrab(tile.Grab(), "stock_tile_hover_trading.png");
    }
    ovp::SetClockForTesting(nullptr);
}

// Touchpads turn the wheel in small steps: eight turns of 15 are one notch (a line of 60 px),
// not eight lines.
TEST(TileView, SmallWheelTurnsAddUpToNotches)
{
    FakeHub hub;
    ovp::test::Offscreen<COVTile> view(hub);
    view->resize(300 + view->VerticalBar().sizeHint().width(), 400);
    std::vector<std::shared_ptr<const TileData>> records;
    for (int i = 0; i < 20; ++i) {
        auto d = Fixture();
        d->shcode = u"A" + Num(i);
        records.push_back(d);
    }
    view->Rebuild(records, category::kCurrent);
    struct Case {
        int turns;
        int delta;
        int pos;
    };
    for (const Case& c : {Case{7, -15, 0}, Case{1, -15, 60}, Case{16, -15, 180}, Case{8, 15, 120}}) {
        for (int i = 0; i < c.turns; ++i) {
            QWheelEvent e(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, c.delta),
                          Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
            QApplication::sendEvent(view.get(), &e);
        }
        EXPECT_EQ(view->ScrollY(), c.pos) << c.turns << " x " << c.delta;
    }
}

// A view of many tiles: each tile is one window until the cursor comes over it (the hover's guide
// line and tips are made then), and no tile runs its hover tick while the cursor is elsewhere.
TEST(TileView, AnIdleViewOfManyTilesRunsNothingAndMakesOneWindowATile)
{
    ovp::ManualClock clock{0};
    ovp::SetClockForTesting(&clock);
    FakeHub hub;
    {
        ovp::test::Offscreen<COVTile> view(hub);
        view->resize(800, 600);
        const auto windowsBefore = QApplication::topLevelWidgets().size();
        std::vector<std::shared_ptr<const TileData>> records;
        for (int i = 0; i < 1000; ++i) {
            auto d = Fixture();
            d->shcode = u"A" + Num(100000 + i);
            records.push_back(d);
        }
        view->Rebuild(records, category::kCurrent);
        ASSERT_EQ(view->Records().size(), 1000u);
        EXPECT_EQ(view->Canvas().findChildren<ovp::WidgetWindow*>().size(),
                  view->ShownTiles().size() + static_cast<std::size_t>(view->SpareCount()));
        EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
        const auto armed = [&] {
            int n = 0;
            for (CSTKItem* t : view->ShownTiles())
                if (ovp::KillTimer(t->handle(), kHoverTimer)) {
                    ++n;
                    ovp::SetTimer(t->handle(), kHoverTimer, 100);  // put it back
                }
            return n;
        };
        EXPECT_EQ(armed(), 0);
        // The cursor over one tile: its tick runs, until a tick after the cursor left.
        CSTKItem* tile = view->ShownTiles().front();
        QMouseEvent move(QEvent::MouseMove, QPointF(20, 40), tile->mapToGlobal(QPointF(20, 40)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tile, &move);
        EXPECT_EQ(armed(), 1);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(tile, &leave);
        clock.advance(100ms);
        while (ovp::PumpOneMessage()) {}
        EXPECT_EQ(armed(), 0);
    }
    ovp::SetClockForTesting(nullptr);
}

// A category of thousands of stocks: only the rows in view and a page above and below it have
// tile windows; the others keep their records, which take new snapshots and show when scrolled
// to.
TEST(TileView, ManyRecordsHaveWindowsOnlyNearTheView)
{
    FakeHub hub;
    ovp::test::Offscreen<COVTile> view(hub);
    // Two tiles a row in a canvas 400 high: rows start at 5, 185, 365, ...
    view->resize(300 + view->VerticalBar().sizeHint().width(), 400 + view->HorizontalBar().sizeHint().height());
    ASSERT_EQ(view->Canvas().height(), 400);
    std::vector<std::shared_ptr<const TileData>> records;
    for (int i = 0; i < 2500; ++i) {
        auto d = Fixture();
        d->shcode = u"A" + Num(100000 + i);
        d->order = i;
        records.push_back(d);
    }
    view->Rebuild(records, category::kCurrent);
    const auto windows = [&] { return view->Canvas().findChildren<CSTKItem*>().size(); };
    ASSERT_EQ(view->Records().size(), 2500u);
    // At the top: the rows starting above 400 + 400 (five rows, ten tiles), all the windows there are.
    EXPECT_EQ(view->FirstShown(), 0);
    EXPECT_EQ(view->ShownTiles().size(), 10u);
    EXPECT_EQ(windows(), 10u);
    for (std::size_t k = 0; k < view->ShownTiles().size(); ++k)
        EXPECT_EQ(view->ShownTiles()[k]->Data(), view->Records()[k].get()) << k;
    EXPECT_EQ(view->Scroller().contentHeight, 5 + 1250 * 180 + 20 - 10 + 180);

    // A new snapshot of a stock far down the list, which has no window.
    const std::shared_ptr<const TileData> lastBefore = view->Records().back();
    auto fresh = std::make_shared<TileData>(*lastBefore);
    fresh->hname = u"새 스냅샷";
    EXPECT_EQ(view->RefreshStocks({{fresh->shcode, fresh}}), 1);
    EXPECT_EQ(view->Records().back().get(), fresh.get());

    // To the end: the last tile has its window, placed in view and drawn; the windows stay few.
    QScrollBar& v = view->VerticalBar();
    v.setSliderPosition(v.maximum());
    ASSERT_EQ(view->ScrollY(), v.maximum());
    const CSTKItem* last = view->ShownTiles().back();
    EXPECT_EQ(view->FirstShown() + static_cast<int>(view->ShownTiles().size()), 2500);
    EXPECT_EQ(last->Data(), fresh.get());
    EXPECT_TRUE(last->isVisible());
    // (The right column reaches a few pixels under the bar, as at the top.)
    EXPECT_GE(last->geometry().top(), 0);
    EXPECT_LE(last->geometry().bottom(), view->Canvas().height());
    EXPECT_LE(windows(), 16u);
    const QImage shot = view.Grab().convertToFormat(QImage::Format_RGB32);
    const QImage face = const_cast<CSTKItem*>(last)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect seen = last->geometry() & view->Canvas().rect();
    EXPECT_EQ(shot.copy(seen), face.copy(seen.translated(-last->geometry().topLeft())));
    EXPECT_NE(face.pixelColor(face.width() / 2, face.height() / 2), QColor(218, 218, 218));
    windowtest::SaveGrab(shot, "tile_view_many_end.png");

    // Back to the top: the first tiles show their own records again.
    v.setSliderPosition(0);
    EXPECT_EQ(view->FirstShown(), 0);
    EXPECT_EQ(view->ShownTiles().front()->Data(), view->Records().front().get());
    EXPECT_LE(windows(), 16u);
}
