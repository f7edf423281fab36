// Quotes reaching the stock-list pane end to end: ovsim's relay pushes a trade of one stock of the
// shown category, the hub takes it and leaves the stock's code for the pane, which is told by one
// post until it took them, as the program does; in the grid view that stock's row, in the tile
// view its tile, takes a fresh snapshot, and the other rows and tiles keep theirs. A burst of
// quotes of many stocks is one post, and every stock shows its last price. The grid's tips show through the pane's
// tooltip control, its badges come from the pane's 30 x 25 image list. A refresh's new strip for
// a stock reaches its tile the same way.
#include <thread>

#include "common/link/StockCodeParam.h"
#include "common/ui/grid/COVListCtrl.h"
#include "common/ui/tiles/COVTile.h"
#include "ui/core/slots/PaneSlots.h"
#include "ui/panes/COVWnd.h"
#include "ui/panes/tests/PaneRig.h"

namespace ovui::test {
namespace {

// The hub's notices as the program's bridge posts them: the list's end; each quote's or strip's
// code left in `changed`, the pane told once until it took them.
class QuoteWindows : public HubWindows {
public:
    void QuoteChanged(const std::u16string& code) override { Changed(2002, code); }
    void PxrChanged(const std::u16string& code) override { Changed(3024, code); }
    void Changed(int kind, const std::u16string& code)
    {
        ++changes;
        if (list)
            changed.AddAndTell(kind, code, [&] {
                const bool sent = ovp::Post<UmStockListQuotes>(list, 0, 0);
                posts += sent;
                return sent;
            });
    }

    ChangedRecords changed;
    std::atomic<int> posts{0}, changes{0};
};

class StockListQuotes : public PaneRig {
protected:
    void SetUp() override
    {
        PaneRig::SetUp();
        hub = std::make_unique<CDataHub>(folder, quoteWindows, 20261214);
        pane = std::make_unique<ovp::test::Offscreen<COVWnd>>(Link(), folder / "layouts");
        (*pane)->resize(900, 600);
        (*pane)->takeQuotes = [this] { return quoteWindows.changed.Take(); };
        quoteWindows.list = (*pane).handle();
    }
    void TearDown() override
    {
        quoteWindows.list = {};
        pane.reset();
        PaneRig::TearDown();
    }
    void ShowCategory(ov::Category category)
    {
        const int before = quoteWindows.completed;
        hub->ResetCategory(category);
        (*pane)->RequestCategory();
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return quoteWindows.completed > before; }, 10s));
        ovp::test::ServeFor(0ms);
    }
    // A trade packet of `code` at `price`, as the relay server sends it.
    static std::string TradeText(const std::u16string& code, int price)
    {
        const std::string c = ovp::Utf16ToUtf8(code);
        const std::string p = std::to_string(price);
        return "<PKT><GBN>2002</GBN><RES>CPRC</RES><STKCD>" + c + "</STKCD><DATA>93015|2|500|1.5|" + p + "|090000|" +
               p + "|091000|" + p + "|090500|" + p +
               "|+|10|3000|50000|2200|40|2400|41|"
               "109.1|" +
               p + "|" + p + "|" + p + "|00|2500|" + c + "</DATA></PKT>";
    }
    // A trade of `code` at `price` from the relay server.
    void Trade(const std::u16string& code, int price) { relay->Push(1234, TradeText(code, price)); }

    QuoteWindows quoteWindows;
    std::unique_ptr<ovp::test::Offscreen<COVWnd>> pane;
};

const ov::grid::StockRow* StockAt(const ov::grid::COVListCtrl& grid, int r)
{
    return std::get_if<ov::grid::StockRow>(grid.Model().Rows()[static_cast<std::size_t>(r)].get());
}

TEST(StockCodeParam, PacksCodesThatFitByValue)
{
    struct Case {
        std::u16string code;
        bool fits;
    };
    for (const Case& c : {Case{u"005930", true}, Case{u"0001A0", true}, Case{u"Q5000011", true}, Case{u"", false},
                          Case{u"123456789", false}, Case{u"삼성", false}}) {
        const ovp::LPARAM v = ov::link::PackStockCode(c.code);
        EXPECT_EQ(v != 0, c.fits) << ovp::Utf16ToUtf8(c.code);
        EXPECT_EQ(ov::link::UnpackStockCode(v), c.fits ? c.code : u"") << ovp::Utf16ToUtf8(c.code);
    }
}

TEST_F(StockListQuotes, AQuoteRedrawsItsRowInTheGridAndItsTileInTheTileView)
{
    Connect();
    COVWnd& list = **pane;
    // The grid's tips and images are the pane's.
    EXPECT_EQ(list.Grid()->GetToolTips().parentWidget(), &list);
    EXPECT_EQ(list.Grid()->GetImageList(ov::grid::COVListCtrl::LVSIL_SMALL).ImageSize(), QSize(30, 25));
    EXPECT_EQ(list.Grid()->GetImageList(ov::grid::COVListCtrl::LVSIL_NORMAL).GetImageCount(), 15);

    list.SetViewMode(1);
    ShowCategory(ov::category::kSurge);
    ov::grid::COVListCtrl& grid = *list.Grid();
    ASSERT_GE(grid.Model().Rows().size(), 2u);
    const std::u16string code = StockAt(grid, 1)->shcode;
    const ov::grid::RowPtr untouched = grid.Model().Rows()[0];
    ovp::test::ServeFor(0ms);
    (void)grid.TakePaintedRows();

    // Grid view: the row of the traded stock shows the new price; the others keep their records.
    Trade(code, 77700);
    const auto rowPrice = [&] {
        const int r = grid.FindStockRow(code);
        const auto* row = r >= 0 ? StockAt(grid, r) : nullptr;
        return row && row->quote ? row->quote->price : 0;
    };
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return rowPrice() == 77700; }, 10s));
    EXPECT_EQ(grid.Model().Rows()[0], untouched);
    (void)grid.grab();
    EXPECT_GE(grid.TakePaintedRows(), 1);
    Save((*pane).Grab(), "stock-list-grid-quote.png");

    // A trade of a stock the category does not hold changes no row.
    Trade(u"999999", 1234);
    ovp::test::ServeFor(100ms);
    EXPECT_EQ(grid.FindStockRow(u"999999"), -1);

    // Tile view: only the traded stock's tile takes a new snapshot.
    list.SetViewMode(0);
    ovp::test::ServeFor(0ms);
    const auto& tiles = list.Tiles()->ShownTiles();
    ASSERT_GE(tiles.size(), 2u);
    std::map<std::u16string, const ov::tiles::TileData*> before;
    for (const ov::tiles::CSTKItem* t : tiles)
        before[t->Data()->shcode] = t->Data();
    Trade(code, 77800);
    const auto tilePrice = [&] {
        for (const ov::tiles::CSTKItem* t : tiles)
            if (t->Data() && t->Data()->shcode == code && t->Data()->quote)
                return t->Data()->quote->price;
        return 0;
    };
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return tilePrice() == 77800; }, 10s));
    for (const ov::tiles::CSTKItem* t : tiles)
        if (t->Data()->shcode != code) {
            EXPECT_EQ(t->Data(), before[t->Data()->shcode]) << ovp::Utf16ToUtf8(t->Data()->shcode);
        }
    Save((*pane).Grab(), "stock-list-tile-quote.png");

    // A refresh's answer with a new strip for the stock: its tile shows the new strip.
    relay->Push(1234, "<PKT><GBN>3024</GBN><DATA>" + ovp::Utf16ToUtf8(code) + "|255,0,128\n</DATA></PKT>");
    const auto strip = [&] {
        for (const ov::tiles::CSTKItem* t : tiles)
            if (t->Data() && t->Data()->shcode == code)
                return t->Data()->pxrYmd;
        return std::u16string();
    };
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return strip() == u"255,0,128"; }, 10s));
}

TEST_F(StockListQuotes, ABurstOfQuotesIsOnePostAndEveryStockShowsItsLastPrice)
{
    Connect();
    COVWnd& list = **pane;
    ShowCategory(ov::category::kSurge);
    ov::grid::COVListCtrl& grid = *list.Grid();
    // From here the hub takes its packets on its own thread, as in the program.
    hub->StartThread();

    // Prices rise round by round, so a stock that shows an older trade shows a lower price.
    const auto lastPrice = [&](int round, std::size_t stock) { return 50000 + round * 100 + static_cast<int>(stock); };
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "tiles" : "grid");
        list.SetViewMode(mode);
        ovp::test::ServeFor(100ms);
        // The stocks on show: the grid's rows, or the tiles in view.
        std::vector<std::u16string> codes;
        if (mode == 1) {
            for (int r = 0; r < static_cast<int>(grid.Model().Rows().size()); ++r)
                if (const auto* row = StockAt(grid, r))
                    codes.push_back(row->shcode);
        } else {
            for (const ov::tiles::CSTKItem* t : list.Tiles()->ShownTiles())
                if (t->Data())
                    codes.push_back(t->Data()->shcode);
        }
        ASSERT_GE(codes.size(), 2u);
        const int base = (mode + 1) * 10;
        const int postsBefore = quoteWindows.posts;
        const int changesBefore = quoteWindows.changes;
        // Ten rounds of a trade of every stock reach the hub's thread with the GUI thread busy
        // until the hub has told of them all.
        for (int round = base; round < base + 10; ++round)
            for (std::size_t i = 0; i < codes.size(); ++i)
                hub->Push(std::make_unique<ov::Packet>(ovp::Utf8ToUtf16(TradeText(codes[i], lastPrice(round, i)))));
        const int quotes = static_cast<int>(codes.size()) * 10;
        for (int waited = 0; quoteWindows.changes - changesBefore < quotes && waited < 10000; ++waited)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(quoteWindows.changes - changesBefore, quotes);
        EXPECT_EQ(quoteWindows.posts - postsBefore, 1);

        const auto shownPrice = [&](const std::u16string& code) {
            if (mode == 1) {
                const int r = grid.FindStockRow(code);
                const auto* row = r >= 0 ? StockAt(grid, r) : nullptr;
                return row && row->quote ? row->quote->price : 0;
            }
            for (const ov::tiles::CSTKItem* t : list.Tiles()->ShownTiles())
                if (t->Data() && t->Data()->shcode == code && t->Data()->quote)
                    return t->Data()->quote->price;
            return 0;
        };
        const auto allLast = [&] {
            for (std::size_t i = 0; i < codes.size(); ++i)
                if (shownPrice(codes[i]) != lastPrice(base + 9, i))
                    return false;
            return true;
        };
        EXPECT_TRUE(ovp::test::ServeUntil(allLast, 10s));
        for (std::size_t i = 0; i < codes.size(); ++i)
            EXPECT_EQ(shownPrice(codes[i]), lastPrice(base + 9, i)) << ovp::Utf16ToUtf8(codes[i]);
        EXPECT_EQ(quoteWindows.posts - postsBefore, 1);
    }
}

}  // namespace
}  // namespace ovui::test
