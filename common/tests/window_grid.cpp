// The grid window under the offscreen platform: a balance grid painted with its profit cell
// right-aligned in red, the sorted column and the highlighted row in their colours; clicks and
// the context menu post to the main view in order; one quote update repaints only the rows it
// moves; and a stress run in which a worker keeps replacing the rows while the grid sorts, paints
// and is clicked.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <thread>

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "common/tests/window_helpers.h"

#include "common/tests/grid_fixtures.h"
#include "common/ui/CommonResources.h"
#include "common/ui/grid/COVListCtrl.h"
#include "platform/clock/Clock.h"
#include "platform/testing/OffscreenWindow.h"

using namespace gridtest;
using namespace std::chrono_literals;
using windowtest::Click;
using windowtest::DoubleClick;
using windowtest::SaveGrab;

namespace {

class MainViewDouble : public ovp::Window {
public:
    std::vector<std::pair<ovp::UINT, ovp::WPARAM>> got;
    std::vector<RowPtr> records;
    MainViewDouble() { Create(); }
    ~MainViewDouble() override { Destroy(); }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        return ovp::MessageRouter(msg, w, l)
            .On<UmSelectBalance>([&](ovp::WPARAM wp, std::unique_ptr<GridMessage> m) {
                got.emplace_back(msg, wp);
                records.push_back(m->record);
            })
            .On<UmSelectStock>([&](ovp::WPARAM wp, std::unique_ptr<GridMessage> m) {
                got.emplace_back(msg, wp);
                records.push_back(m->record);
            })
            .On<UmOpenStrategy>([&](ovp::WPARAM wp, ovp::LPARAM) { got.emplace_back(msg, wp); })
            .On<UmOpenAutoTrade>([&](ovp::WPARAM wp, std::unique_ptr<GridMessage>) { got.emplace_back(msg, wp); })
            .On<GridCommand>([&](ovp::WPARAM wp, ovp::LPARAM) { got.emplace_back(msg, wp); })
            .Or([] { return ovp::LRESULT(0); });
    }
};

// The layout folder of the test grids, removed when the test program ends.
struct LayoutFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("ovgridwin_" + std::to_string(::getpid()));
    LayoutFolder() { std::filesystem::create_directories(path); }
    ~LayoutFolder() { std::filesystem::remove_all(path); }
};

// The test grids read and write their layouts in one folder.
LayoutFolders Folder()
{
    static LayoutFolder folder;
    return {folder.path, folder.path};
}

int ColumnOf(const COVListCtrl& grid, const char16_t* label)
{
    const auto& cols = grid.Model().Columns();
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (cols[i].label == label)
            return static_cast<int>(i);
    return -1;
}

QPoint CellCentre(const COVListCtrl& grid, int row, int column)
{
    const auto [x, w] = grid.ColumnSpan(column);
    return QPoint(x + w / 2, grid.RowTop(row) + COVListCtrl::kRowHeight / 2);
}

void Drag(QWidget* w, QPoint from, QPoint to)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), w->mapToGlobal(QPointF(from)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    for (int i = 1; i <= 4; ++i) {
        const QPointF at = QPointF(from) + (QPointF(to) - QPointF(from)) * (i / 4.0);
        QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

bool IsColour(QRgb px, Rgb want)
{
    return (px & 0xFFFFFF) == want;
}

}  // namespace

TEST(GridWindow, BalanceGridPaintsAndClicks)
{
    FakeHub hub;
    hub.Add(u"005930", u"삼성전자");
    hub.Add(u"000660", u"SK하이닉스");
    MainViewDouble mainView;
    ovp::test::Offscreen<COVListCtrl> grid(hub, Folder());
    grid->mainView = mainView.handle();
    grid->Model().kind = 1;
    grid->SetGridType(101);
    grid->resize(1000, 120);
    grid->SetRows({MakeRow(Holding(u"005930", u"삼성전자", 10, 10000, 1200, 2)),  // +2,000 (red)
                   MakeRow(Holding(u"000660", u"SK하이닉스", 10, 10000, 900))});  // -1,000 (blue)

    const int price = ColumnOf(*grid, u"현재가");
    const int profit = ColumnOf(*grid, u"평가손익");
    const int name = ColumnOf(*grid, u"종목명");
    // Sort by price (ascending): SK하이닉스 (900) first.
    const auto [px, pw] = grid->ColumnSpan(price);
    Click(&grid->GetHeaderCtrl(), QPoint(px + pw / 2, 10));
    EXPECT_EQ(grid->Model().Sort().column, price);
    EXPECT_EQ(std::get<AccountRow>(*grid->Model().Rows()[0]).stockName, u"SK하이닉스");

    // Click the second row (삼성전자): it is highlighted and selected at the main view.
    Click(grid.get(), CellCentre(*grid, 1, name));
    EXPECT_EQ(grid->CurrentRow(), 1);
    ovp::test::ServeFor(0ms);
    ASSERT_EQ(mainView.got.size(), 1u);
    EXPECT_EQ(mainView.got[0].first, UM_SELECT_BALANCE);
    EXPECT_EQ(std::get<AccountRow>(*mainView.records[0]).stockName, u"삼성전자");

    const QImage shot = grid.Grab();
    SaveGrab(shot, "balance_grid.png");

    // Row 1's profit cell: red text, all of it in the right half of the cell.
    const auto [fx, fw] = grid->ColumnSpan(profit);
    const int top = grid->RowTop(1);
    int red = 0, redLeft = fx + fw;
    for (int y = top; y < top + COVListCtrl::kRowHeight; ++y)
        for (int x = fx; x < fx + fw; ++x) {
            const QRgb c = shot.pixel(x, y);
            if (qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90) {
                ++red;
                redLeft = std::min(redLeft, x);
            }
        }
    EXPECT_GT(red, 10);
    EXPECT_GT(redLeft, fx + fw / 2);
    // Row 0's profit is blue.
    int blue = 0;
    for (int y = grid->RowTop(0); y < grid->RowTop(1); ++y)
        for (int x = fx; x < fx + fw; ++x) {
            const QRgb c = shot.pixel(x, y);
            if (qBlue(c) > 150 && qRed(c) < 100)
                ++blue;
        }
    EXPECT_GT(blue, 10);
    // The sorted column's background on the plain row, the highlight on every cell of row 1.
    EXPECT_TRUE(IsColour(shot.pixel(px + 2, grid->RowTop(0) + 2), kSortedColor));
    EXPECT_TRUE(IsColour(shot.pixel(fx + 2, grid->RowTop(0) + 2), kRowColor));
    EXPECT_TRUE(IsColour(shot.pixel(px + 2, top + 2), kSelectedColor));
    EXPECT_TRUE(IsColour(shot.pixel(fx + 2, top + 2), kSelectedColor));

    // A right click on row 0 makes it current first, then shows 전략삭제 disabled (no strategy).
    int shownPopup = -1;
    std::vector<MenuItem> shownItems;
    grid->menuRunner = [&](int popup, const std::vector<MenuItem>& items, QPoint) {
        shownPopup = popup;
        shownItems = items;
        return ID_STRATEGY_REGISTER;
    };
    mainView.got.clear();
    mainView.records.clear();
    Click(grid.get(), CellCentre(*grid, 0, name), Qt::RightButton);
    EXPECT_EQ(grid->CurrentRow(), 0);
    EXPECT_EQ(shownPopup, 4);
    ASSERT_EQ(shownItems.size(), 2u);
    EXPECT_TRUE(shownItems[1].disabled);
    ovp::test::ServeFor(0ms);
    ASSERT_EQ(mainView.got.size(), 2u);
    EXPECT_EQ(mainView.got[0].first, UM_SELECT_BALANCE);
    EXPECT_EQ(std::get<AccountRow>(*mainView.records[0]).stockName, u"SK하이닉스");
    EXPECT_EQ(mainView.got[1], std::make_pair(ov::WM_COMMAND, ovp::WPARAM(ID_STRATEGY_REGISTER)));
    // A click below the rows posts nothing.
    mainView.got.clear();
    Click(grid.get(), QPoint(50, 110));
    ovp::test::ServeFor(0ms);
    EXPECT_TRUE(mainView.got.empty());
}

TEST(GridWindow, StockListHeaderAndOneQuoteUpdate)
{
    FakeHub hub;
    ovp::test::Offscreen<COVListCtrl> grid(hub, Folder());
    grid->Model().kind = 0;
    grid->SetGridType(3004);
    grid->resize(800, COVListCtrl::kHeaderHeight + 30 * COVListCtrl::kRowHeight);
    std::vector<RowPtr> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back(
            MakeRow(Stock(Num(100000 + i), u"종목" + Num(i), i, Quote(1000 + 10 * i, i % 2 ? 2 : 5, 10, 0.5))));
    grid->SetRows(rows);
    const int price = ColumnOf(*grid, u"현재가");
    grid->Model().HeaderClick(price);
    grid->Model().HeaderClick(price);  // descending: row 0 = the highest price
    grid->repaint();
    const QImage shot = grid.Grab();
    SaveGrab(shot, "stock_grid.png");
    grid->TakePaintedRows();

    // Row 5 (price 2940) rises to 2995, above row 0 (2990): only rows 0-5 change place.
    StockRow moved = std::get<StockRow>(*grid->Model().Rows()[5]);
    moved.quote->price = 2995;
    const auto range = grid->UpdateRow(5, MakeRow(moved));
    EXPECT_EQ(range, std::make_pair(0, 5));
    grid->repaint(QRect());  // nothing more than the queued region
    ovp::test::ServeFor(0ms);
    const int painted = grid->TakePaintedRows();
    EXPECT_GT(painted, 0);
    EXPECT_LE(painted, 6);
    EXPECT_EQ(std::get<StockRow>(*grid->Model().Rows()[0]).quote->price, 2995);
    // An update that keeps the row in place repaints that row alone.
    StockRow same = std::get<StockRow>(*grid->Model().Rows()[10]);
    same.quote->volume = 5;
    EXPECT_EQ(grid->UpdateRow(10, MakeRow(same)), std::make_pair(10, 10));
}

TEST(GridWindow, WorkerReplacesTheRowsWhileTheGridSortsPaintsAndIsClicked)
{
    FakeHub hub;
    for (int i = 0; i < 50; ++i)
        hub.Add(Num(100000 + i), u"종목" + Num(i));
    MainViewDouble mainView;
    ovp::test::Offscreen<COVListCtrl> grid(hub, Folder());
    grid->mainView = mainView.handle();
    grid->menuRunner = [](int, const std::vector<MenuItem>&, QPoint) { return 0; };
    grid->Model().kind = 0;
    grid->SetGridType(3007);
    grid->resize(700, 400);
    const ovp::Hwnd target = grid.handle();

    std::atomic<bool> stop{false};
    std::atomic<int> lists{0};
    std::thread worker([&] {
        std::mt19937 rng(7);
        while (!stop) {
            // The hub's worker makes a new list of snapshots and hands it over whole.
            auto rows = std::make_unique<std::vector<RowPtr>>();
            for (int i = 0; i < 50; ++i) {
                std::optional<CPKT> q;
                if (rng() % 5)
                    q = Quote(int(rng() % 5) * 100, 1 + int(rng() % 5), int(rng() % 3), 0.5);
                if (q)
                    q->sellVolume = rng() % 3;
                StockRow s = Stock(Num(100000 + i), u"종목" + Num(i), int(rng() % 10), q);
                s.deviation = rng() % 4 == 0 ? std::numeric_limits<double>::quiet_NaN() : 1.0;
                rows->push_back(MakeRow(std::move(s)));
            }
            ovp::Post<UmGridRows>(target, 0, std::move(rows));
            ++lists;
            std::this_thread::sleep_for(1ms);
        }
    });
    // At least two seconds and enough rounds on both sides to meet each other, however slow the
    // machine: a loaded one gives fewer rounds in the same time.
    const auto start = std::chrono::steady_clock::now();
    int round = 0;
    const int columns = static_cast<int>(grid->Model().Columns().size());
    const auto enough = [&] {
        return std::chrono::steady_clock::now() - start >= 2s && round > 10 && lists.load() > 10;
    };
    while (!enough() && std::chrono::steady_clock::now() - start < 60s) {
        ovp::test::ServeFor(0ms);
        grid->Model().HeaderClick(round % columns);
        grid->repaint();
        Click(grid.get(), CellCentre(*grid, round % 20, 1));
        Click(grid.get(), CellCentre(*grid, round % 20, 1), Qt::RightButton);
        if (!grid->Model().Rows().empty())
            grid->UpdateRow(round % static_cast<int>(grid->Model().Rows().size()),
                            MakeRow(Stock(u"100001", u"x", 1, Quote(round))));
        ++round;
    }
    stop = true;
    worker.join();
    ovp::test::ServeFor(10ms);
    EXPECT_GT(lists.load(), 10);
    EXPECT_GT(round, 10);
    EXPECT_FALSE(mainView.got.empty());
}

TEST(GridWindow, HeaderMovesAColumnAndTheLayoutKeepsIt)
{
    ovp::ManualClock clock{0};
    ovp::SetClockForTesting(&clock);
    auto advance = [&](int ms) {
        clock.advance(std::chrono::milliseconds(ms));
        while (ovp::PumpOneMessage()) {}
    };
    FakeHub hub;
    {
        ovp::test::Offscreen<COVListCtrl> grid(hub, Folder());
        grid->Model().kind = 0;
        grid->SetGridType(3007);
        grid->resize(700, 100);
        grid->SetRows({MakeRow(Stock(u"005930", u"삼성전자", 0, Quote(70000, 2))),
                       MakeRow(Stock(u"000660", u"SK하이닉스", 1, Quote(120000, 5)))});
        advance(1000);  // the write that defining the columns arms
        COVHeaderCtrl& header = grid->GetHeaderCtrl();
        const int name = ColumnOf(*grid, u"종목명");
        const int price = ColumnOf(*grid, u"현재가");
        const std::vector<int> before = grid->Model().DisplayOrder();

        // 현재가 dropped on the left half of 종목명 goes before it; a move is not a sort click.
        const auto [px, pw] = grid->ColumnSpan(price);
        const auto [nx, nw] = grid->ColumnSpan(name);
        Drag(&header, QPoint(px + pw / 2, 10), QPoint(nx + 5, 10));
        std::vector<int> expected = before;
        expected.erase(std::find(expected.begin(), expected.end(), price));
        expected.insert(std::find(expected.begin(), expected.end(), name), price);
        EXPECT_EQ(grid->Model().DisplayOrder(), expected);
        EXPECT_EQ(grid->Model().Sort().column, -1);
        EXPECT_EQ(grid->ColumnSpan(price).first, nx);
        // A plain click still sorts.
        Click(&header, QPoint(grid->ColumnSpan(price).first + 10, 10));
        EXPECT_EQ(grid->Model().Sort().column, price);

        // The list is redrawn whole 100 ms after the drop; the layout is written a second after it.
        grid->TakePaintedRows();
        const int saves = grid->Model().SaveCount();
        advance(99);
        EXPECT_EQ(grid->TakePaintedRows(), 0);
        advance(1);
        EXPECT_EQ(grid->TakePaintedRows(), 2);
        advance(899);
        EXPECT_EQ(grid->Model().SaveCount(), saves);
        advance(1);
        EXPECT_EQ(grid->Model().SaveCount(), saves + 1);
        const auto file = ReadLayoutFile(Folder().user / "grid_0_3007.grd");
        ASSERT_TRUE(file.has_value());
        ASSERT_EQ(file->size(), before.size());
        EXPECT_EQ((*file)[price].GetTagInt64("IORDER", -9), 1);
        EXPECT_EQ((*file)[name].GetTagInt64("IORDER", -9), 2);
        // The next grid of that sub-type reads the order back.
        ovp::test::Offscreen<COVListCtrl> again(hub, Folder());
        again->SetGridType(3007);
        EXPECT_EQ(again->Model().DisplayOrder(), expected);

        // A header image from the image list at the cell's left; '@' labels show no text.
        header.SetImageList(CommonResources().Bitmap(IDB_BADGES), 30);
        header.SetItemImage(name, 0);
        grid->repaint();
        const QImage shot = grid.Grab();
        SaveGrab(shot, "grid_header_moved.png");
        const int nameX = grid->ColumnSpan(name).first;
        int red = 0;
        for (int x = nameX + 1; x < nameX + 31; ++x)
            for (int y = 1; y < COVListCtrl::kHeaderHeight - 1; ++y)
                red += qRed(shot.pixel(x, y)) > 200 && qGreen(shot.pixel(x, y)) < 60;
        EXPECT_GT(red, 50);
        const auto [ox, ow] = grid->ColumnSpan(ColumnOf(*grid, u"@OV"));
        for (int x = ox + 2; x < ox + ow - 2; ++x)
            for (int y = 2; y < COVListCtrl::kHeaderHeight - 2; ++y)
                ASSERT_TRUE(IsColour(shot.pixel(x, y), kHeaderFill)) << x << "," << y;
    }
    ovp::SetClockForTesting(nullptr);
}

TEST(GridWindow, FillsListWithoutHeaderDrawsThePriceInItsBand)
{
    FakeHub hub;
    ovp::test::Offscreen<COVListCtrl> grid(hub, Folder());
    grid->Model().kind = kKindFill;
    grid->SetHeaderVisible(false);
    grid->Model().DefineColumns({MakeColumnPacket(u"", 120, 0, 0, 0), MakeColumnPacket(u"", 80, 1, 0, 1)});
    grid->resize(200, 3 * COVListCtrl::kRowHeight);
    grid->SetRows({MakeRow(Fill(1234567, 2, 12, "+")), MakeRow(Fill(99, 5, 3, "-"))});
    EXPECT_EQ(grid->RowTop(0), 0);
    const QImage shot = grid.Grab();
    SaveGrab(shot, "fills_list.png");
    // Row 0: the red price lies in the band 3..64 of column 0; the red volume at the row's right.
    int left = 200, right = -1;
    for (int y = 0; y < COVListCtrl::kRowHeight; ++y)
        for (int x = 0; x < 200; ++x)
            if (qRed(shot.pixel(x, y)) > 150 && qGreen(shot.pixel(x, y)) < 90) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GE(left, 3);
    EXPECT_GT(right, 180);  // the volume, right-aligned to the row's edge
    int inBand = 0, pastBand = 0;
    for (int y = 0; y < COVListCtrl::kRowHeight; ++y)
        for (int x = 0; x < 120; ++x)
            if (qRed(shot.pixel(x, y)) > 150 && qGreen(shot.pixel(x, y)) < 90)
                (x < 64 ? inBand : pastBand)++;
    EXPECT_GT(inBand, 10);
    EXPECT_EQ(pastBand, 0);
    // Banded rows: even rows grey, odd rows white; under the last row the list's own colour.
    EXPECT_TRUE(IsColour(shot.pixel(1, 1), kFillRowEven));
    EXPECT_TRUE(IsColour(shot.pixel(1, COVListCtrl::kRowHeight + 1), kFillRowOdd));
    EXPECT_TRUE(IsColour(shot.pixel(1, 2 * COVListCtrl::kRowHeight + 1), grid->Model().rowColor));
}

// A scroll bar asks its style for its size once, and again when its style changes: a grid placed
// by a wider bar leaves it the room.
TEST(GridWindow, ScrollBarExtentFollowsItsStyle)
{
    FakeHub hub;
    ovp::test::Offscreen<COVListCtrl> grid(hub, Folder());
    grid->Model().DefineColumns({MakeColumnPacket(u"", 100, 0, 0, 0)});
    grid->resize(200, 5 * COVListCtrl::kRowHeight);
    std::vector<RowPtr> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back(MakeRow(Fill(1000 + i, 2, 1, "+")));
    grid->SetRows(rows);
    const int before = grid->VerticalBar().sizeHint().width();
    EXPECT_EQ(grid->VerticalBar().sizeHint().width(), before);
    grid->VerticalBar().setStyleSheet(QStringLiteral("QScrollBar:vertical { width: %1px; }").arg(before + 9));
    EXPECT_EQ(grid->VerticalBar().sizeHint().width(), before + 9);
    grid->SetRows(rows);
    EXPECT_EQ(grid->VerticalBar().geometry().width(), before + 9);
    EXPECT_EQ(grid->VerticalBar().geometry().left(), 200 - (before + 9));
}

// A grid smaller than its rows and columns shows both scroll bars; scrolling sideways moves the
// header and the cells together, and clicks still find the column under the cursor. A name cut
// by its column shows whole as a tip, with the row's other cells; a text that fits shows none.
TEST(GridWindow, ScrollBarsAndTips)
{
    FakeHub hub;
    MainViewDouble mainView;
    ovp::test::Offscreen<COVListCtrl> grid(hub, Folder());
    grid->mainView = mainView.handle();
    grid->Model().kind = 0;
    grid->SetGridType(3016);  // 32 + 100 + 35 + 80 + 80 + 60 + 80 + 60 = 527 pixels of columns
    grid->resize(300, COVListCtrl::kHeaderHeight + 8 * COVListCtrl::kRowHeight);
    std::vector<RowPtr> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back(MakeRow(Stock(Num(100000 + i), i == 0 ? u"아주아주긴이름의종목주식회사" : u"종목" + Num(i), i,
                                     Quote(1000 + 10 * i, 2, 10, 0.5))));
    grid->SetRows(rows);
    ovp::test::ServeFor(0ms);
    ASSERT_TRUE(grid->VerticalBar().isVisible());
    ASSERT_TRUE(grid->HorizontalBar().isVisible());
    EXPECT_EQ(grid->HorizontalBar().maximum(), 527 - (300 - grid->VerticalBar().width()));
    SaveGrab(grid.Grab(), "grid_scroll_start.png");

    // The tips: the long name whole (with the price below it); the short name and the price none.
    const int name = ColumnOf(*grid, u"종목명");
    const int price = ColumnOf(*grid, u"현재가");
    const QString tip = grid->TipAt(CellCentre(*grid, 0, name));
    EXPECT_TRUE(tip.startsWith(QStringLiteral("종목명: 아주아주긴이름의종목주식회사\n"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("현재가: 1,000"))) << tip.toStdString();
    EXPECT_EQ(grid->TipAt(CellCentre(*grid, 1, name)), QString());
    EXPECT_EQ(grid->TipAt(CellCentre(*grid, 0, price)), QString());

    // Sideways: the bar moves the cells and the header by the same amount.
    const int before = grid->ColumnSpan(price).first;
    grid->HorizontalBar().setValue(150);
    EXPECT_EQ(grid->ScrollX(), 150);
    EXPECT_EQ(grid->ColumnSpan(price).first, before - 150);
    EXPECT_EQ(grid->GetHeaderCtrl().x(), -150);
    // Down: the vertical bar shows row 30 at the top; a click on its price cell selects row 30.
    grid->VerticalBar().setValue(30);
    EXPECT_EQ(grid->FirstRow(), 30);
    // The bar ends where the last row shows whole above the horizontal bar.
    const int wholeRows =
        (grid->height() - grid->HorizontalBar().height() - COVListCtrl::kHeaderHeight) / COVListCtrl::kRowHeight;
    EXPECT_EQ(grid->VerticalBar().maximum(), 40 - wholeRows);
    Click(grid.get(), CellCentre(*grid, 30, price));
    EXPECT_EQ(grid->CurrentRow(), 30);
    const QImage shot = grid.Grab();
    SaveGrab(shot, "grid_scroll_moved.png");
    // The wheel scrolls rows; it stops at the last row.
    QWheelEvent wheel(QPointF(50, 50), grid->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -1200), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.get(), &wheel);
    EXPECT_EQ(grid->FirstRow(), 39);
}

// The grid's tips show through a tooltip control its owner shares: resting half a second over a
// cut name shows the row; moving to a cell whose text fits takes the tip away; the owner's image
// list gives the badges.
TEST(GridWindow, TipsThroughASharedToolTipControlAndTheOwnersImageList)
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
        ovp::test::Offscreen<COVListCtrl> grid(hub, Folder());
        CToolTipCtrl shared(grid.get());
        grid->SetToolTips(&shared);
        EXPECT_EQ(&grid->GetToolTips(), &shared);
        EXPECT_EQ(shared.GetToolCount(), 1);
        CImageList images;
        ASSERT_TRUE(images.Create(IDB_BADGES, 30, 25, QColor(Qt::white)));
        grid->SetImageList(images, COVListCtrl::LVSIL_SMALL);
        grid->SetImageList(images, COVListCtrl::LVSIL_NORMAL);
        EXPECT_EQ(grid->GetImageList(COVListCtrl::LVSIL_SMALL).ImageSize(), QSize(30, 25));
        grid->Model().kind = 0;
        grid->SetGridType(3016);
        grid->resize(600, COVListCtrl::kHeaderHeight + 8 * COVListCtrl::kRowHeight);
        grid->SetRows({MakeRow(Stock(u"000001", u"아주아주긴이름의종목주식회사", 0, Quote(1000, 2, 10, 0.5))),
                       MakeRow(Stock(u"000002", u"종목", 1, Quote(1010, 2, 10, 0.5)))});
        auto move = [&](QPoint at) {
            QMouseEvent e(QEvent::MouseMove, QPointF(at), grid->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(grid.get(), &e);
        };
        const int name = ColumnOf(*grid, u"종목명");
        const int r = 0;  // rows in insertion order (no sort)
        move(CellCentre(*grid, r, name));
        advance(400);
        EXPECT_FALSE(shared.IsTipShown());
        advance(100);
        ASSERT_TRUE(shared.IsTipShown());
        EXPECT_TRUE(shared.ShownText().startsWith(QStringLiteral("종목명: 아주아주긴이름의종목주식회사\n")))
            << shared.ShownText().toStdString();
        SaveGrab(shared.grab().toImage(), "grid_shared_tip.png");
        // The other row's name fits: no tip there, even after a rest.
        move(CellCentre(*grid, 1 - r, name));
        EXPECT_FALSE(shared.IsTipShown());
        advance(1000);
        EXPECT_FALSE(shared.IsTipShown());
        // A click ends a tip.
        move(CellCentre(*grid, r, name));
        advance(500);
        ASSERT_TRUE(shared.IsTipShown());
        Click(grid.get(), CellCentre(*grid, r, name));
        EXPECT_FALSE(shared.IsTipShown());
        grid->SetToolTips(nullptr);
        EXPECT_EQ(shared.GetToolCount(), 0);
    }
    ovp::SetClockForTesting(nullptr);
}

namespace {

void Mouse(QWidget* w, QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The parent of a grid: counts its double-click notices.
class ParentDouble : public ovp::Window {
public:
    std::vector<std::pair<ovp::WPARAM, RowPtr>> doubleClicks;
    ParentDouble() { Create(); }
    ~ParentDouble() override { Destroy(); }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        return ovp::MessageRouter(msg, w, l)
            .On<UmGridDoubleClick>(
                [&](ovp::WPARAM wp, std::unique_ptr<GridMessage> m) { doubleClicks.emplace_back(wp, m->record); })
            .Or([] { return ovp::LRESULT(0); });
    }
};

}  // namespace

// A double click is one click (its actions once) and a double-click notice to the parent: the
// delete cell of an automatic-trading row sends its command once, the strategy cell opens its
// popup once.
TEST(GridWindow, ADoubleClickIsOneClickAndANotice)
{
    FakeHub hub;
    hub.Add(u"005930", u"삼성전자");
    struct Case {
        const char16_t* label;
        ovp::UINT action;
        ovp::WPARAM wParam;
    };
    for (const Case& c : {Case{u"@DEL", ov::WM_COMMAND, ID_AUTO_DELETE}, Case{u"@STG", UM_OPEN_AUTOTRADE, 0}}) {
        MainViewDouble mainView;
        ParentDouble parent;
        ovp::test::Offscreen<COVListCtrl> grid(hub, Folder());
        grid->mainView = mainView.handle();
        grid->parentWindow = parent.handle();
        grid->Model().kind = kKindAccount;
        grid->SetGridType(kSubAutoTrade);
        grid->resize(900, 100);
        grid->SetRows({MakeRow(Line({{0, u"005930"}, {10, u"70000"}}, u"삼성전자"))});
        const int column = ColumnOf(*grid, c.label);
        DoubleClick(grid.get(), CellCentre(*grid, 0, column));
        ovp::test::ServeFor(0ms);
        const auto count = std::count_if(mainView.got.begin(), mainView.got.end(), [&](const auto& m) {
            return m.first == c.action && (c.action != ov::WM_COMMAND || m.second == c.wParam);
        });
        EXPECT_EQ(count, 1) << std::string(c.label, c.label + 4).size();
        EXPECT_EQ(std::count_if(mainView.got.begin(), mainView.got.end(),
                                [](const auto& m) { return m.first == UM_SELECT_STOCK; }),
                  1);
        ASSERT_EQ(parent.doubleClicks.size(), 1u);
        EXPECT_EQ(parent.doubleClicks[0].first, static_cast<ovp::WPARAM>(column));
        EXPECT_EQ(parent.doubleClicks[0].second, grid->Model().Rows()[0]);
    }
}

// The stock-list pane redefines the columns on every list it gets, also while the user drags a
// header cell: the press and the drag belong to the old columns and are dropped (before, the
// drop erased past the end of the order and the painter read past the columns).
TEST(GridWindow, ColumnsRedefinedDuringAHeaderDrag)
{
    FakeHub hub;
    enum class How { SetGridType, DefineColumns };
    for (const How how : {How::SetGridType, How::DefineColumns}) {
        ovp::test::Offscreen<COVListCtrl> grid(hub, Folder());
        grid->Model().kind = 0;
        grid->SetGridType(3007);
        grid->resize(900, 100);
        COVHeaderCtrl& header = grid->GetHeaderCtrl();
        const std::vector<int> order = grid->Model().DisplayOrder();
        const int last = order.back();
        const auto [lx, lw] = grid->ColumnSpan(last);
        const QPoint from(lx + lw / 2, 10);
        Mouse(&header, QEvent::MouseButtonPress, from);
        Mouse(&header, QEvent::MouseMove, from - QPoint(40, 0));
        ASSERT_EQ(header.DraggedColumn(), last);
        if (how == How::SetGridType) {
            grid->SetGridType(3016);
        } else {
            grid->Model().DefineColumns(
                {MakeColumnPacket(u"종목명", 100, 0, 0, 0), MakeColumnPacket(u"현재가", 80, 1, 0, 1)});
        }
        const std::vector<int> now = grid->Model().DisplayOrder();
        Mouse(&header, QEvent::MouseMove, QPoint(20, 10));
        header.repaint();
        Mouse(&header, QEvent::MouseButtonRelease, QPoint(20, 10));
        header.repaint();
        EXPECT_EQ(header.DraggedColumn(), -1);
        EXPECT_EQ(grid->Model().DisplayOrder(), now);
        EXPECT_EQ(grid->Model().Sort().column, -1);  // nor a click
        // The header works on the new columns.
        Drag(&header, QPoint(grid->ColumnSpan(now[1]).first + 10, 10), QPoint(2, 10));
        EXPECT_EQ(grid->Model().DisplayOrder().front(), now[1]);
    }
}

// A column dragged down to no width can be widened again from its border: a press right of the
// line takes the column of no width, a press left of it the column before.
TEST(GridWindow, AColumnOfNoWidthCanBeWidenedAgain)
{
    FakeHub hub;
    struct Case {
        const char16_t* label;
    };
    for (const Case& c : {Case{u"현재가"}, Case{u"만기일"}}) {  // a middle column, the last column
        ovp::test::Offscreen<COVListCtrl> grid(hub, Folder());
        grid->Model().kind = kKindAccount;
        grid->SetGridType(kSubBalance);
        grid->resize(1300, 80);
        grid->SetRows({MakeRow(Holding(u"005930", u"삼성전자", 10, 10000, 1200))});
        COVHeaderCtrl& header = grid->GetHeaderCtrl();
        const int column = ColumnOf(*grid, c.label);
        const std::vector<int> order = grid->Model().DisplayOrder();
        const int before = *(std::find(order.begin(), order.end(), column) - 1);
        const int beforeWidth = grid->Model().Columns()[before].width;
        const auto [x, w] = grid->ColumnSpan(column);
        Drag(&header, QPoint(x + w, 10), QPoint(x - 20, 10));
        ASSERT_EQ(grid->Model().Columns()[column].width, 0);
        Drag(&header, QPoint(x + 2, 10), QPoint(x + 72, 10));
        EXPECT_EQ(grid->Model().Columns()[column].width, 70);
        EXPECT_EQ(grid->Model().Columns()[before].width, beforeWidth);
        // Left of the line: the column before.
        Drag(&header, QPoint(x - 1, 10), QPoint(x + 9, 10));
        EXPECT_EQ(grid->Model().Columns()[before].width, beforeWidth + 10);
        EXPECT_EQ(grid->Model().Columns()[column].width, 70);
        grid->repaint();
        if (column == ColumnOf(*grid, u"현재가"))
            SaveGrab(grid.Grab(), "grid_zero_width_widened.png");
    }
}

// The keyboard moves the highlight as the system's list does, and small wheel turns (touchpads)
// add up to rows.
TEST(GridWindow, KeyboardAndSmallWheelTurns)
{
    FakeHub hub;
    MainViewDouble mainView;
    ovp::test::Offscreen<COVListCtrl> grid(hub, Folder());
    grid->mainView = mainView.handle();
    grid->Model().kind = 0;
    grid->SetGridType(3016);
    grid->resize(600, COVListCtrl::kHeaderHeight + 10 * COVListCtrl::kRowHeight);  // 10 rows a page
    std::vector<RowPtr> rows;
    for (int i = 0; i < 50; ++i)
        rows.push_back(MakeRow(Stock(Num(100000 + i), u"종목" + Num(i), i, Quote(1000 + i))));
    grid->SetRows(rows);
    EXPECT_NE(grid->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_NE(grid->focusPolicy() & Qt::ClickFocus, 0);
    struct Case {
        int key;
        int current;
        int first;
    };
    const Case cases[] = {
        {Qt::Key_Down, 0, 0},                                 // nothing highlighted: the first row shown
        {Qt::Key_Down, 1, 0},      {Qt::Key_PageDown, 9, 0},  // the page's last row
        {Qt::Key_PageDown, 18, 9}, {Qt::Key_Up, 17, 9},      {Qt::Key_PageUp, 9, 9},  // the page's first row
        {Qt::Key_PageUp, 0, 0},    {Qt::Key_Up, 0, 0},       {Qt::Key_End, 49, 40},
        {Qt::Key_Down, 49, 40},    {Qt::Key_Home, 0, 0},
    };
    for (const Case& c : cases) {
        QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(grid.get(), &key);
        EXPECT_EQ(grid->CurrentRow(), c.current) << &c - cases;
        EXPECT_EQ(grid->FirstRow(), c.first) << &c - cases;
    }
    ovp::test::ServeFor(0ms);
    EXPECT_TRUE(mainView.got.empty());  // moving the highlight is no click
    // Eight touchpad turns of 15 make one notch of 120: three rows.
    for (int i = 0; i < 8; ++i) {
        QWheelEvent wheel(QPointF(50, 50), grid->mapToGlobal(QPointF(50, 50)), QPoint(0, -3), QPoint(0, -15),
                          Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
        QApplication::sendEvent(grid.get(), &wheel);
    }
    EXPECT_EQ(grid->FirstRow(), 3);
}

// A new row list keeps the highlight on the same stock, or clears it; it never lands on whatever
// row now has the old index.
TEST(GridWindow, TheHighlightFollowsItsStockIntoANewList)
{
    FakeHub hub;
    ovp::test::Offscreen<COVListCtrl> grid(hub, Folder());
    grid->Model().kind = 0;
    grid->SetGridType(3016);
    grid->resize(600, 200);
    auto row = [](const char16_t* code, int order) { return MakeRow(Stock(code, code, order, Quote(1000))); };
    grid->SetRows({row(u"A", 0), row(u"B", 1), row(u"C", 2)});
    Click(grid.get(), CellCentre(*grid, 1, ColumnOf(*grid, u"종목명")));
    ASSERT_EQ(grid->CurrentRow(), 1);
    struct Case {
        std::vector<const char16_t*> codes;
        int current;
    };
    const Case cases[] = {
        {{u"X", u"Y", u"A", u"B"}, 3},
        {{u"B", u"Y"}, 0},
        {{u"X", u"Y", u"Z"}, -1},
        {{u"B"}, -1},  // cleared stays cleared
    };
    for (const Case& c : cases) {
        std::vector<RowPtr> rows;
        for (const char16_t* code : c.codes)
            rows.push_back(row(code, static_cast<int>(rows.size())));
        grid->SetRows(rows, false);
        EXPECT_EQ(grid->CurrentRow(), c.current) << &c - cases;
    }
}

// Grid lines: the account lists (the log and modify lists are among them) have them, the stock
// lists, the fills and the text lists do not.
TEST(GridWindow, GridLinesOnlyOnTheListsThatHaveThem)
{
    FakeHub hub;
    struct Case {
        int kind;
        int subType;
        bool lines;
    };
    for (const Case& c :
         {Case{kKindAccount, kSubBalance, true}, Case{kKindAccount, kSubLog, true},
          Case{kKindAccount, kSubModifyOrders, true}, Case{kKindStock, 3016, false}, Case{kKindText, 0, false}}) {
        ovp::test::Offscreen<COVListCtrl> grid(hub, Folder());
        grid->Model().kind = c.kind;
        if (c.kind == kKindText)
            grid->Model().DefineColumns({MakeColumnPacket(u"가", 100, 0, 0, 0), MakeColumnPacket(u"나", 100, 1, 0, 0)});
        else
            grid->SetGridType(c.subType);
        grid->resize(400, 100);
        std::vector<RowPtr> rows;
        if (c.kind == kKindStock)
            rows.push_back(MakeRow(Stock(u"005930", u"삼성전자", 0, Quote(1000))));
        else if (c.kind == kKindText)
            rows.push_back(MakeRow(TextRow{{u"a", u"b"}}));
        else
            rows.push_back(MakeRow(Line({{0, u"005930"}})));
        grid->SetRows(rows);
        const QImage shot = grid.Grab();
        const int first = grid->Model().DisplayOrder().front();
        const auto [x, w] = grid->ColumnSpan(first);
        const QRgb line = shot.pixel(x + w - 1, grid->RowTop(0) + 3);  // the cell's right edge
        EXPECT_EQ(qRed(line) == 228 && qGreen(line) == 228 && qBlue(line) == 228, c.lines)
            << c.kind << "/" << c.subType;
    }
}
