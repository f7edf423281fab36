// The order book's window: the menu a price opens, the clicks and the hover tip in a full and in a
// squeezed pane, the faded rows of the expected-auction phase, the day's high on either side, the
// strategy markers, and a grab of the whole book (saved for looking at when OV_SCREENSHOT_DIR is
// set).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

#include <QThread>

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include "common/ui/ControlMessages.h"
#include "platform/testing/OffscreenWindow.h"
#include "ui/core/slots/MiniChartSlot.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/trading/BookResources.h"
#include "ui/trading/CHogaWnd.h"
#include "ui/trading/tests/BookFixtures.h"

namespace ovui {
namespace {
using namespace booktest;
using namespace std::chrono_literals;

// The main view as the menu's owner sees it: it takes WM_COMMAND.
class CommandSink : public ovp::WidgetWindow {
public:
    std::vector<int> commands;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        if (msg == ov::WM_COMMAND)
            commands.push_back(int(w));
        return WidgetWindow::WindowProc(msg, w, l);
    }
};

void SaveGrab(const QImage& shot, const char* name)
{
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        shot.save(QString::fromUtf8(dir) + "/" + name);
}

bool Near(QRgb px, const QColor& c, int tolerance = 4)
{
    return std::abs(qRed(px) - c.red()) <= tolerance && std::abs(qGreen(px) - c.green()) <= tolerance &&
           std::abs(qBlue(px) - c.blue()) <= tolerance;
}

void Click(QWidget& w, QPoint at, Qt::MouseButton button)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(w.mapToGlobal(at)), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
}

// Ten levels a side around 10,000 with the day's high at 10,200 (an ask) and low at 9,900 (a bid);
// every bid `bidShift` higher (a book that moved: its rows stand at other prices).
Snapshot FullBook(int bidShift = 0)
{
    Snapshot s;
    s.quote = Quote{.time = 93001,
                    .change = 100,
                    .rate = "1.01",
                    .price = 10000,
                    .open = 9950,
                    .high = 10200,
                    .low = 9900,
                    .ask = 10050,
                    .bid = 10000};
    std::vector<Level> levels;
    for (int k = 0; k < 10; ++k)
        levels.push_back({10050 + 50 * k, 10000 + bidShift - 10 * k, 100 * (k + 1), 150 * (k + 1)});
    s.hpkt = LevelLine("093001", levels, 0, 0, 1);
    std::vector<MapEntry> map;
    for (int k = 10; k < 20; ++k) {
        map.push_back({10050 + 50 * k, 0, 40 * k});
        map.push_back({10000 + bidShift - 10 * k, 30 * k, 0});
    }
    s.hmap = MapText(map);
    for (int i = 0; i < 12; ++i)
        s.cmap += QuoteText(Quote{.time = 93000 - i, .side = i % 2 ? "-" : "+", .tradeVolume = 10 + i}) + "\n";
    s.jho = "|x|1200|3400|-15|25";
    return s;
}

struct Book {
    explicit Book(int height = book::kDesignHeight) : h({kSamsung}), window(h.hub)
    {
        window->resize(book::kDesignWidth, height);
        ovp::test::ServeFor(0ms);
    }
    void Feed(const ov::Packet& p)
    {
        window->OnPacket(p);
        const auto serial = window->Model().Snapshot()->serial;
        ovp::test::ServeUntil([&] { return window->Shown()->serial == serial; });
    }
    BookHub h;
    ovp::test::Offscreen<CHogaWnd> window;
};

// What stands in the window's backing store once the repaints the copy asked for are done (a
// child's repaint may paint the book too: a paint counted is not yet the copy's).
QImage Painted(Book& b)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    return QGuiApplication::primaryScreen()
        ->grabWindow(b.window->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

CJanData Holding(int strategyNo, int holdPrice, int target = 10300, int stop = 9700)
{
    CJanData j;
    j.code = u"005930";
    j.qty = 100;
    j.strategyQty = 100;
    j.firstSellPct = 50;
    j.strategyNo = strategyNo;
    j.holdPrice = holdPrice;
    j.targetPrice = target;
    j.stopPrice = stop;
    return j;
}

TEST(BookWindow, MenuEnablesByHoldingAndPrice)
{
    struct Case {
        const char* what;
        std::optional<CJanData> holding;
        int price;                     // the current price is 10,000
        std::array<bool, 5> disabled;  // 알람가, 목표가, 보유가, 손절가, 매매전략
    };
    const std::vector<Case> cases = {
        {"no holding", std::nullopt, 10000, {false, true, true, true, true}},
        {"strategy, no hold price, below", Holding(7, 0), 9950, {false, true, false, false, false}},
        {"strategy, no hold price, above", Holding(7, 0), 10050, {false, false, true, true, false}},
        {"strategy, no hold price, at the price", Holding(7, 0), 10000, {false, false, false, false, false}},
        {"strategy with a hold price, above", Holding(7, 9800), 10050, {false, true, false, true, false}},
        {"strategy with a hold price, below", Holding(7, 9800), 9950, {false, true, false, true, false}},
        {"no strategy, above", Holding(0, 0), 10050, {false, true, true, true, false}},
        {"no strategy, below", Holding(0, 0), 9950, {false, true, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BookSnapshot b;
        b.quote.price = 10000;
        b.holding = c.holding;
        const auto items = book::BookMenu(b, c.price);
        ASSERT_EQ(items.size(), 6u);
        const std::array<int, 5> ids = {32800, 32802, 32804, 32806, 32808};
        const std::array<std::size_t, 5> at = {0, 1, 2, 3, 5};
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_EQ(items[at[k]].id, ids[k]);
            EXPECT_EQ(items[at[k]].disabled, c.disabled[k]) << ids[k];
        }
        EXPECT_EQ(items[4].id, 0);  // the separator
    }
}

TEST(BookWindow, SqueezedPaneRowsClicksAndTips)
{
    const double s = book::ScaleFor(416);
    EXPECT_DOUBLE_EQ(book::PaintFactor(s), 0.49);  // the viewport extent (100, 49)
    // Rows of h × s ≈ 9.99 pixels; from 40 on nothing.
    struct Row {
        int y, row;
    };
    for (const Row r : {Row{0, 0}, Row{9, 0}, Row{10, 1}, Row{199, 19}, Row{200, 20}, Row{399, 39}, Row{400, -1}})
        EXPECT_EQ(book::RowAt(r.y, s), r.row) << r.y;
    EXPECT_EQ(book::RowAt(799, 1.0), 39);
    EXPECT_EQ(book::RowAt(800, 1.0), -1);

    Book b(416);
    b.Feed(SnapshotPacket(FullBook()));
    EXPECT_DOUBLE_EQ(b.window->Scale(), s);
    std::vector<int> handed;
    b.window->setPrice = [&](int price) { handed.push_back(price); };
    // Side row 5 (the upper limit) at x 220, where a hit area grown to 100 units would have
    // taken the click for the ladder; ask row 19 − 3 = 16 (row 3); a bid row; below the ladder.
    Click(*b.window, {220, int(5.5 * 20 * s)}, Qt::LeftButton);
    Click(*b.window, {170, int(3.5 * 20 * s)}, Qt::LeftButton);
    Click(*b.window, {170, int(22.5 * 20 * s)}, Qt::LeftButton);
    Click(*b.window, {170, 405}, Qt::LeftButton);
    Click(*b.window, {220, int(3.5 * 20 * s)}, Qt::LeftButton);  // side row 3: no value
    EXPECT_EQ(handed, (std::vector<int>{12870, 10050 + 50 * 16, 9980}));

    // The tip over the upper limit: its distance from the base, at that row's top in pixels.
    const auto tip = book::TipAt(*b.window->Shown(), b.window->CurrentLayout(), {220, int(5.5 * 20 * s)}, s);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->text, u"30.00％");
    EXPECT_EQ(tip->at, QPoint(292, int(5 * 20 * s) + 1));
    const auto ladder = book::TipAt(*b.window->Shown(), b.window->CurrentLayout(), {170, int(22.5 * 20 * s)}, s);
    ASSERT_TRUE(ladder);
    EXPECT_EQ(ladder->text, u"0.81％");
    EXPECT_FALSE(book::TipAt(*b.window->Shown(), b.window->CurrentLayout(), {20, 20}, s));
    b.window->CheckHover({220, int(5.5 * 20 * s)});
    EXPECT_TRUE(b.window->TipWindow().isVisible());
    EXPECT_EQ(b.window->TipWindow().Text(), QStringLiteral("30.00％"));
    // Its 60 x 17 pixels, inside the margin of 3 lower than a line of the desktop's font (14
    // pixels here): the text is drawn all the same (cut at the bottom), never left out.
    {
        QFont font = b.window->TipWindow().font();
        font.setPixelSize(14);
        b.window->TipWindow().setFont(font);
        const QImage tip = b.window->TipWindow().grab().toImage();
        int ink = 0;
        for (int y = 3; y < tip.height() - 3; ++y)
            for (int x = 3; x < tip.width() - 3; ++x)
                ink += qGray(tip.pixel(x, y)) < 128;
        EXPECT_GT(ink, 10) << "the tip shows no text";
    }
    b.window->CheckHover({20, 20});
    EXPECT_FALSE(b.window->TipWindow().isVisible());
    // The children moved into the squeezed rows.
    EXPECT_EQ(b.window->FillsList().geometry(), QRect(1, 200, 140, 96));
}

TEST(BookWindow, TipTexts)
{
    EXPECT_EQ(book::DistanceText(13000, 10000), u"30.00％");
    EXPECT_EQ(book::DistanceText(7000, 10000), u"-30.00％");
    EXPECT_EQ(book::DistanceText(10000, 10000), u"0.00％");
    EXPECT_FALSE(book::DistanceText(10000, 0));  // no base, no tip
}

// A holding under a strategy shows its marks, read when first drawn, at their prices: the target's
// mark stands at 10,300 where its bitmap has ink.
TEST(BookWindow, AStrategysMarksAreDrawnAtTheirPrices)
{
    Book b;
    b.Feed(SnapshotPacket(FullBook()));
    b.window->SetHolding(Holding(7, 9950, 10300, 9700));
    ovp::test::ServeUntil([&] { return b.window->Shown()->holding.has_value(); });
    const QImage shot = b.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage mark = BookResources().Bitmap(book_res::kTargetMarker).toImage().convertToFormat(QImage::Format_RGB32);
    const int top = book::MarkerTop(*b.window->Shown(), 10300);
    ASSERT_GE(top, 0);
    int inked = 0, drawn = 0;
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x)
            if (mark.pixel(x, y) != qRgb(0, 0, 0)) {
                ++inked;
                drawn += shot.pixel(210 + x, top + y) == mark.pixel(x, y);
            }
    EXPECT_GT(inked, 50);
    EXPECT_EQ(drawn, inked);
}

TEST(BookWindow, RightClickOpensTheMenuForThePriceAndTheCommandGoesToTheMainView)
{
    Book b;
    b.Feed(SnapshotPacket(FullBook()));
    b.window->SetHolding(Holding(7, 0));
    ovp::test::ServeUntil([&] { return b.window->Shown()->holding.has_value(); });
    ovp::test::Offscreen<CommandSink> view;
    b.window->mainView = view.handle();
    std::vector<ov::grid::MenuItem> shown;
    bool tipOverMenu = true;
    // As the real menu does: a popup with an event loop of its own, open over a few of the
    // tip's checks (every 100 ms, at the pointer, which stays on the row).
    b.window->menuRunner = [&](const std::vector<ov::grid::MenuItem>& items, QPoint at) {
        shown = items;
        QMenu menu;
        menu.addAction(QStringLiteral("알람가설정"));
        QTimer::singleShot(450ms, &menu, [&] {
            tipOverMenu = b.window->TipWindow().isVisible();
            menu.close();
        });
        menu.exec(at);
        return book::kCmdStopPrice;
    };
    // The pointer rests on the row first: its distance tip shows, and goes when the menu opens
    // and while it stays (it would stand over the menu's first entry).
    const QPoint row(170, 22 * 20 + 10);  // bid row 2: 9,980, below the price
    b.window->activateWindow();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return b.window->isActiveWindow(); }));
    QCursor::setPos(b.window->mapToGlobal(row));
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return b.window->TipWindow().isVisible(); }));
    Click(*b.window, row, Qt::RightButton);
    EXPECT_FALSE(tipOverMenu);
    ovp::test::ServeUntil([&] { return !view->commands.empty(); });
    EXPECT_EQ(view->commands, std::vector<int>{book::kCmdStopPrice});
    EXPECT_EQ(b.window->Model().Snapshot()->clickedPrice, 9980);
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_TRUE(shown[1].disabled);   // 목표가설정 below the price
    EXPECT_FALSE(shown[3].disabled);  // 손절가설정

    shown.clear();
    Click(*b.window, {20, 22 * 20 + 10}, Qt::RightButton);  // outside the prices: no menu
    EXPECT_TRUE(shown.empty());
}

// While the pointer rests on the ladder the rows keep their prices (a right click lands on the
// price aimed at) and show the quantities resting there now; the moved ladder shows as soon as the
// pointer leaves it.
TEST(BookWindow, TheLadderDoesNotMoveUnderTheRestingPointer)
{
    Book b;
    b.Feed(SnapshotPacket(FullBook()));
    ovp::test::Offscreen<CommandSink> view;
    b.window->mainView = view.handle();
    b.window->menuRunner = [](const std::vector<ov::grid::MenuItem>&, QPoint) { return book::kCmdStopPrice; };
    const QPoint row(170, 22 * 20 + 10);  // bid row 2: 9,980
    QMouseEvent move(QEvent::MouseMove, QPointF(row), QPointF(b.window->mapToGlobal(row)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(b.window.get(), &move);

    b.window->OnPacket(SnapshotPacket(FullBook(20)));
    const auto serial = b.window->Model().Snapshot()->serial;
    ovp::test::ServeFor(100ms);
    ASSERT_EQ(b.window->Model().Snapshot()->serial, serial);
    EXPECT_EQ(b.window->Shown()->bids[2].price, 9980) << "the rows stay where they were aimed at";
    // The book itself is not stale: each held row shows what rests at its price now.
    const auto now = b.window->Model().Snapshot();
    EXPECT_EQ(b.window->Shown()->serial, now->serial);
    ASSERT_EQ(now->bids[4].price, 9980);
    EXPECT_EQ(b.window->Shown()->bids[2].qty, now->bids[4].qty);
    EXPECT_NE(now->bids[4].qty, 0);
    Click(*b.window, row, Qt::RightButton);
    EXPECT_EQ(b.window->Model().Snapshot()->clickedPrice, 9980);

    // The pointer gone from the book: it moves on at once.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b.window.get(), &leave);
    EXPECT_GE(b.window->Shown()->serial, serial);
    EXPECT_EQ(b.window->Shown()->bids[2].price, 10000);
}

TEST(BookWindow, ExpectedPhaseFadesFarRowsAndTheDaysHighIsRedOnEitherSide)
{
    Book b;
    Snapshot s = FullBook();
    b.Feed(SnapshotPacket(s));
    const auto bidRow = [](int i) { return (20 + i) * 20 + 10; };
    QImage shot = b.window.Grab();
    EXPECT_TRUE(Near(shot.pixel(348, bidRow(3)), QColor(255, 236, 230)));
    // The high 10,200 is ask row 3 (display row 16): a red cell with white text.
    EXPECT_TRUE(Near(shot.pixel(145, 16 * 20 + 10), QColor(231, 17, 14)));

    b.Feed(Feed("005930", "YK", "|090000|10000|5000|3|0|0.00"));
    b.Feed(Feed("005930", "HOGA",
                LevelLine("085959",
                          {{10050, 10200, 100, 150}, {10100, 9990, 1, 2}, {10150, 9980, 1, 2}, {10200, 9970, 1, 2}}, 0,
                          0, 3)));
    shot = b.window.Grab();
    SaveGrab(shot, "order_book_expected.png");
    EXPECT_TRUE(Near(shot.pixel(348, bidRow(2)), QColor(255, 236, 230)));
    EXPECT_TRUE(Near(shot.pixel(348, bidRow(3)), QColor(248, 240, 237)));
    // A bid at the day's high is red as well; the expected block is green.
    EXPECT_TRUE(Near(shot.pixel(145, bidRow(0)), QColor(231, 17, 14)));
    EXPECT_TRUE(Near(shot.pixel(206, 13 * 20 + 2), QColor(195, 244, 174)));
    EXPECT_EQ(b.window->Shown()->timeText, u"090000");
}

TEST(BookWindow, MarkersOfAHoldingWhoseFirstTargetIsSold)
{
    BookSnapshot b;
    for (int i = 0; i < 20; ++i) {
        b.asks[std::size_t(i)].price = 10050 + 50 * i;
        b.bids[std::size_t(i)].price = 10000 - 10 * i;
    }
    CJanData j = Holding(7, 9950, 10300, 9700);
    j.qty = 40;  // 60 of 100 sold, over the first-sell share of 50
    b.holding = j;
    const auto m = book::MarkersOf(b);
    EXPECT_TRUE(m.hold);
    EXPECT_FALSE(m.stop);
    EXPECT_FALSE(m.target);
    EXPECT_EQ(book::MarkerTop(b, 9950), book::RowRect(25).top() + 3);
    EXPECT_EQ(book::MarkerTop(b, 10300), book::RowRect(14).top() + 3);
    EXPECT_EQ(book::MarkerTop(b, 9955), -100);

    j.qty = 100;
    b.holding = j;
    const auto all = book::MarkersOf(b);
    EXPECT_TRUE(all.hold && all.stop && all.target);
    j.holdLineOnly = 1;
    b.holding = j;
    EXPECT_FALSE(book::MarkersOf(b).stop);
    b.holding->strategyNo = 0;
    EXPECT_FALSE(book::MarkersOf(b).hold);
}

// The whole book as the user sees it: both sides, side panel with the holding's prices and
// markers, trades, footer with the after-hours line.
// A packet repaints only the rows and cells whose look it changed, and what stands on the screen
// after each is what a whole paint of the same copy draws: moved levels, the current price's row
// (its bold font moves), a new day's high, the footer's totals, its after-hours line alone; a copy
// whose look is the same repaints nothing. In full and in a squeezed pane.
TEST(BookWindow, ChangedCellsAloneRepaintAndTheScreenMatchesAWholePaint)
{
    for (const int height : {book::kDesignHeight, 700}) {
        Book b(height);
        b.Feed(SnapshotPacket(FullBook()));
        auto painted = [&] { return Painted(b); };
        painted();
        b.window->TakePaints();
        std::vector<Level> levels;
        for (int k = 0; k < 10; ++k)
            levels.push_back({10050 + 50 * k, 10000 - 10 * k, 100 * (k + 1), 150 * (k + 1)});
        levels[2].askQty = 777;
        levels[5].bidQty = 5;
        const ov::Packet steps[] = {
            Feed("005930", "HOGA", LevelLine("093002", levels, 0, 0, 1)),
            Feed("005930", "CPRC", QuoteText(Quote{.time = 93003, .price = 10050, .high = 10200})),
            Feed("005930", "CPRC", QuoteText(Quote{.time = 93004, .price = 10250, .high = 10250})),
            Feed("005930", "HOGA", LevelLine("093005", levels, 5000, 7000, 1)),
            // The after-hours line alone (the footer's second line).
            Feed("005930", "JHO", "|x|1500|3600|-20|30"),
        };
        for (const ov::Packet& p : steps) {
            b.Feed(p);
            const QImage screen = painted();
            EXPECT_GT(b.window->TakePaints(), 0);
            const QImage whole = b.window.Grab().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(screen.size(), whole.size());
            EXPECT_TRUE(screen == whole) << "height " << height << ", after " << ovp::Utf16ToUtf8(p.GetTag("DATA"));
            if (screen != whole) {
                SaveGrab(screen, "order_book_partial_screen.png");
                SaveGrab(whole, "order_book_partial_whole.png");
            }
        }
        // Once more, the same: the changes against the level before are gone (drawn anew); then
        // again, and nothing differs.
        b.Feed(steps[3]);
        painted();
        b.window->TakePaints();
        b.Feed(steps[3]);
        ovp::test::ServeFor(3 * CHogaWnd::kFrameMs * 1ms);
        EXPECT_EQ(b.window->TakePaints(), 0) << "height " << height;
    }
}

// The regions of a window's paint events, in its own pixels.
class PaintRegions : public QObject {
public:
    explicit PaintRegions(QWidget& window) : window_(window) { window.installEventFilter(this); }
    ~PaintRegions() override { window_.removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
    QRegion painted;

private:
    QWidget& window_;
};

// Ten levels a side from the lowest ask and the highest bid, the quantities of the levels named in
// `asks` / `bids` (level index, quantity) changed.
std::string Ladder(const std::string& time, int ask, int bid, const std::map<int, int>& asks = {},
                   const std::map<int, int>& bids = {})
{
    std::vector<Level> levels;
    for (int k = 0; k < 10; ++k)
        levels.push_back({ask + 50 * k, bid - 10 * k, asks.contains(k) ? asks.at(k) : 100 * (k + 1),
                          bids.contains(k) ? bids.at(k) : 150 * (k + 1)});
    return LevelLine(time, levels, 0, 0, 1);
}

// Through a run of the market's moves the book repaints only the ladder rows whose look changed,
// and after each what stands in the window is what a whole paint of the same copy draws, pixel for
// pixel: a level update that only stamps a new time (the near rows show none), a quantity, the
// current price moving a row (its bold font), a new day's high, a level over the largest quantity
// (every bar scales), a strategy's holding whose marks stand over the rows and move with them.
// In full and in a squeezed pane.
TEST(BookWindow, AnIncrementalPaintIsAWholePaintThroughTheMarketsMoves)
{
    struct Step {
        const char* what;
        std::optional<ov::Packet> packet;
        std::optional<CJanData> holding;
        int rowsAtMost = 40;  // of the 40 ladder rows, how many the step may repaint
    };
    auto feed = [](const std::string& res, const std::string& data) {
        return std::optional<ov::Packet>(Feed("005930", res, data));
    };
    auto quote = [&](int time, int price, int high) {
        return feed("CPRC", QuoteText(Quote{.time = time, .price = price, .high = high}));
    };
    const std::vector<Step> steps = {
        {"a new time alone", feed("HOGA", Ladder("093002", 10050, 10000)), {}, 0},
        {"one ask's quantity", feed("HOGA", Ladder("093003", 10050, 10000, {{2, 777}})), {}, 1},
        {"the current price a row up", quote(93004, 10050, 10200), {}},
        {"a new day's high", quote(93005, 10250, 10250), {}},
        {"a bid over the largest quantity", feed("HOGA", Ladder("093006", 10050, 10000, {{2, 777}}, {{0, 9000}})), {}},
        {"a holding under a strategy", {}, Holding(7, 9950, 10300, 9700)},
        {"a quantity under the hold mark",
         feed("HOGA", Ladder("093007", 10050, 10000, {{2, 777}}, {{0, 9000}, {5, 55}})),
         {},
         1},
        {"the ladder a tick up, the marks with it", feed("HOGA", Ladder("093008", 10100, 10050, {}, {{0, 9000}})), {}},
        {"the ladder a tick down", feed("HOGA", Ladder("093009", 10050, 10000, {}, {{5, 55}})), {}},
        {"the ladder far up: the target's price among the bids", feed("HOGA", Ladder("093010", 10400, 10350)), {}},
        {"the after-hours line alone", feed("JHO", "|x|1500|3600|-20|30"), {}, 0},
    };
    for (const int height : {book::kDesignHeight, 700}) {
        Book b(height);
        b.Feed(SnapshotPacket(FullBook()));
        PaintRegions regions(*b.window);
        auto painted = [&] { return Painted(b); };
        painted();
        const double factor = book::PaintFactor(b.window->Scale());
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << "height " << height << ", " << step.what);
            regions.painted = {};
            if (step.packet) {
                b.Feed(*step.packet);
            } else {
                b.window->SetHolding(step.holding);
                ovp::test::ServeUntil([&] { return b.window->Shown()->holding.has_value(); });
            }
            const QImage screen = painted();
            // A row counts as repainted when the step's paints crossed its middle (the whole paint
            // below is not the step's).
            int rows = 0;
            for (int r = 0; r < 40; ++r)
                rows += regions.painted.intersects(QRect(0, int(book::RowRect(r).center().y() * factor), 350, 1));
            EXPECT_LE(rows, step.rowsAtMost);
            const QImage whole = b.window.Grab().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(screen.size(), whole.size());
            EXPECT_TRUE(screen == whole);
            if (screen != whole) {
                SaveGrab(screen, "order_book_steps_screen.png");
                SaveGrab(whole, "order_book_steps_whole.png");
            }
        }
        SaveGrab(b.window.Grab(), height == book::kDesignHeight ? "order_book_steps.png" : "order_book_steps_700.png");
    }
}

TEST(BookWindow, Screenshot)
{
    Book b;
    b.Feed(SnapshotPacket(FullBook()));
    CJanData j = Holding(7, 9950, 10300, 9700);
    b.window->SetHolding(j);
    ovp::test::ServeUntil([&] { return b.window->Shown()->holding.has_value(); });
    const QImage shot = b.window.Grab();
    SaveGrab(shot, "order_book.png");
    EXPECT_EQ(shot.size(), QSize(350, 833));
    // The target marker's red at the 10,300 row, the hold marker's green at 9,950.
    const int targetY = book::MarkerTop(*b.window->Shown(), 10300) + 7;
    const int holdY = book::MarkerTop(*b.window->Shown(), 9950) + 7;
    bool red = false, green = false;
    for (int x = 210; x < 239; ++x) {
        red |= Near(shot.pixel(x, targetY), QColor(231, 17, 14), 12);
        green |= Near(shot.pixel(x, holdY), QColor(20, 160, 60), 12);
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(green);
    EXPECT_EQ(b.window->FillsList().Model().Rows().size(), 13u);  // the 12 trades and the quote
}

// The program's mini chart as the factory makes it: a window that takes the book's two calls.
class MiniChartDouble : public ovp::WidgetWindow, public MiniChartSlot {
public:
    explicit MiniChartDouble(QWidget* parent) : WidgetWindow({}, "CPXRChartSimpleV", parent) {}
    void AddSample(int time, std::int64_t ask, std::int64_t bid) override
    {
        EXPECT_TRUE(QThread::currentThread() == thread());
        calls.push_back("sample " + std::to_string(time) + " " + std::to_string(ask) + " " + std::to_string(bid));
    }
    void OnPxrPacket(const ov::Packet& p) override { calls.push_back("pxr " + ovp::Utf16ToUtf8(p.GetTag("DATA"))); }
    std::vector<std::string> calls;
};

// From the view's worker the book takes the day's samples and a level update; the mini chart the
// program's factory made gets both on the GUI thread, in order; the main view's commands read the
// stock, its price, its master entry and the holding from the book's state.
TEST(BookWindow, FeedFromTheWorkerReachesTheMiniChartAndTheState)
{
    BookHub h({kSamsung});
    WindowSeams seams;
    seams.SetFactory(ChildKind::BookMiniChart,
                     [](QWidget* parent) { return std::make_unique<MiniChartDouble>(parent); });
    ovp::test::Offscreen<CHogaWnd> book(h.hub, &seams);
    auto* chart = dynamic_cast<MiniChartDouble*>(book->MiniChart());
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->geometry(), book->CurrentLayout().chart);

    std::thread worker([&] {
        book->OnPacket(SnapshotPacket(FullBook()));
        book->OnPacket(
            ov::Packet(u"<PKT><GBN>3015</GBN><SHCODE>005930</SHCODE><DATA>20261215090000|5|6\n</DATA></PKT>"));
        book->OnPacket(Feed("005930", "HOGA", LevelLine("093005", {{10050, 10000, 7, 8}}, 70, 80)));
        book->OnPacket(Feed("005930", "CPRC", QuoteText(Quote{.price = 10050})));
    });
    worker.join();
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return chart->calls.size() == 2; }));
    EXPECT_EQ(chart->calls, (std::vector<std::string>{"pxr 20261215090000|5|6\n", "sample 93005 70 80"}));
    const auto state = book->State();
    EXPECT_EQ(state->code, u"005930");
    EXPECT_EQ(state->price, 10050);
    EXPECT_EQ(state->master, h.hub.FindStock(u"005930"));
    EXPECT_FALSE(state->holding);
    EXPECT_EQ(book->Shown()->asks[0].price, 10050);
}

}  // namespace
}  // namespace ovui
