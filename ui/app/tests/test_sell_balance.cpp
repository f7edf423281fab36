// The balance pane and the sell and modify / cancel panels in the program's own view, in this
// process (offscreen), the program started as OV2 starts with its real panes and an engine window
// that takes copy-data: a double click on a balance row's strategy cell opens the strategy popup
// once; and the engine's lists stream in through the link's thread while the user clicks the rows,
// presses the order buttons and clicks the tabs: neither side waits on the other, every order
// reaches the engine, and the pane ends on its last tab with the last list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "common/tests/window_helpers.h"
#include "common/ui/COVEdit.h"
#include "common/ui/grid/COVListCtrl.h"
#include "common/ui/grid/GridModel.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "ui/app/AppBridge.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/tests/AppInProcess.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/core/tests/CopyDataEngine.h"
#include "ui/trading/CJANWnd.h"
#include "ui/trading/COrderModify.h"
#include "ui/trading/COrderSell.h"
#include "ui/trading/COrderWnd.h"

namespace ovui {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::u16string U(const std::string& s)
{
    return ovp::Utf8ToUtf16(s);
}

// A holding line of the engine (23 fields): `qty` shares of `code` bought at `avg` under sell
// strategy `strategy`, cash or with a loan date.
std::u16string HoldingLine(const char* code, int loanDate, int qty, int avg, int strategy = 7)
{
    const std::string q = std::to_string(qty);
    return U(std::string(code) + "|" + std::to_string(loanDate) + "|0|" + std::to_string(std::int64_t(qty) * avg) +
             "|" + std::to_string(avg) + "|" + q + "|" + q + "|1|3.00|-3.00|-3.00|0|0|0|10|30|" +
             std::to_string(strategy) + "|0|00|0|0|50|0");
}

// An open order line (16 fields): a sell of `open` shares at `price`, order number `no`.
std::u16string OpenOrderLine(const char* code, int no, int price, int open)
{
    return U(std::string(code) + "|" + std::to_string(no) + "|매도|" + std::to_string(open) + "|" +
             std::to_string(price) + "|0|0|" + std::to_string(open) + "|0|0||00|0||0|");
}

std::unique_ptr<ov::Packet> ListAnswer(int idx, const std::u16string& data)
{
    auto p = std::make_unique<ov::Packet>(ov::kind::kQuery);
    p->AddTagInt64("IDX", idx);
    p->AddTag("DATA", data);
    if (idx == 101)
        p->AddTag("DATA1", u"1|2000000|3000000|0|5000000");
    return p;
}

using windowtest::Click;
using windowtest::DoubleClick;

// A click on row r of a grid, left in its first text column (the pane is narrow here).
void ClickRow(ov::grid::COVListCtrl& grid, int r)
{
    const int first = grid.Model().Columns().empty() ? 0 : grid.Model().Columns()[0].label[0] == u'@' ? 1 : 0;
    const auto [x, w] = grid.ColumnSpan(first);
    Click(&grid, QPoint(x + std::min(w, grid.width() - x) / 2, grid.RowTop(r) + ov::grid::COVListCtrl::kRowHeight / 2));
}

int ColumnOf(const ov::grid::COVListCtrl& grid, const char16_t* label)
{
    const auto& cols = grid.Model().Columns();
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (cols[i].label == label)
            return static_cast<int>(i);
    return -1;
}

QPoint CellCentre(const ov::grid::COVListCtrl& grid, int row, int column)
{
    const auto [x, w] = grid.ColumnSpan(column);
    return QPoint(x + w / 2, grid.RowTop(row) + ov::grid::COVListCtrl::kRowHeight / 2);
}

class SellBalance : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = test::AppFolder("ui-app-sell-balance-tmp");
        app = test::StartApp(folder);
        ASSERT_TRUE(app);
        test::LoadMaster(*app, "<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><MARKET>1</MARKET>"
                               "<ETFGUBUN>0</ETFGUBUN><KPRC>70000</KPRC><UPLMTPRICE>91000</UPLMTPRICE>"
                               "<DNLMTPRICE>49000</DNLMTPRICE></PKT>\n"
                               "<PKT><SHCODE>000660</SHCODE><HNAME>SK하이닉스</HNAME><MARKET>1</MARKET>"
                               "<ETFGUBUN>0</ETFGUBUN><KPRC>150000</KPRC><UPLMTPRICE>195000</UPLMTPRICE>"
                               "<DNLMTPRICE>105000</DNLMTPRICE></PKT>\n");
        engine = new test::CopyDataEngine;
        app->Link().AttachForTesting(engine->hwnd());
        engine->FollowSends([](std::chrono::milliseconds limit) { return app->Link().WaitSent(limit); });
        // The link's notices reach the panes as they do once the frame has attached the engine.
        app->Bridge().SetLinkTargets(View().PaneHandle(CChildView::Pane::Balance),
                                     View().PaneHandle(CChildView::Pane::OrderEntry));
        app->MainFrame()->View().SetRelaySinkForTesting([](const ov::Packet&) { return true; });
        ASSERT_TRUE(ovp::test::ServeUntil([] { return app->Link().Running(); }));
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
        delete engine;
        engine = nullptr;
        fs::remove_all(folder);
    }
    void SetUp() override
    {
        engine->Clear();
        app->Settings().RemoveTag("SELLCF");
        app->Settings().RemoveTag("CANCLECF");
        Balance().OnTab(ov::lists::kBalance);
    }

    static CChildView& View() { return app->MainFrame()->View(); }
    static CJANWnd& Balance() { return *dynamic_cast<CJANWnd*>(View().PaneWidget(CChildView::Pane::Balance)); }
    static COrderWnd& Entry() { return *dynamic_cast<COrderWnd*>(View().PaneWidget(CChildView::Pane::OrderEntry)); }
    static ov::grid::COVListCtrl& Grid() { return *Balance().List(); }
    // The engine's answer handed to the link's thread, as the frame's copy-data intake does.
    static void Answer(int idx, const std::u16string& data) { app->Link().Push(ListAnswer(idx, data)); }
    // The 1006 orders the engine took since the last call.
    static std::vector<ov::Packet> Orders()
    {
        std::vector<ov::Packet> out;
        for (auto& p : engine->Take())
            if (p.GetGBN() == ov::kind::kOrderCommand)
                out.push_back(std::move(p));
        return out;
    }

    static inline fs::path folder;
    static inline COV2App* app = nullptr;
    static inline test::CopyDataEngine* engine = nullptr;
};

// The strategy cell of a balance row, double-clicked in the real pane: the row chosen once and
// the strategy popup opened once (its runner counts the runs; it runs a nested loop as a popup
// does, in which the rest of the double click arrives).
TEST_F(SellBalance, ADoubleClickOnABalanceRowsActionCellGivesOneAction)
{
    Answer(101, HoldingLine("005930", 0, 35, 72000));
    ASSERT_TRUE(ovp::test::ServeUntil([] { return Grid().Model().Rows().size() == 1; }));
    int runs = 0;
    app->Seams().SetRunner(PopupKind::Strategy, [&](ov::Packet&, QWidget*) {
        ++runs;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        return 2;
    });
    const int column = ColumnOf(Grid(), u"@STG");
    ASSERT_GE(column, 0);
    DoubleClick(&Grid(), CellCentre(Grid(), 0, column));
    ovp::test::ServeFor(300ms);
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(View().Holding().Current());
    EXPECT_EQ(View().Holding().Current()->code, u"005930");
    app->Seams().SetRunner(PopupKind::Strategy, {});
}

// The engine's holdings, open orders and quotes stream through the link's thread while the user
// clicks a holding and sells it, clicks an open order and cancels it, and clicks through the
// tabs. Every post arrives, nothing blocks (the test ends within its limit, also under the thread
// sanitizer), every order pressed reaches the engine, and the pane ends on the balance tab with
// the link's last list.
TEST_F(SellBalance, ListsStreamWhileTheUserOrdersAndClicksTheTabs)
{
    app->Settings().SetTagInt64("SELLCF", 0);
    app->Settings().SetTagInt64("CANCLECF", 0);
    const std::u16string holdings = HoldingLine("005930", 0, 35, 72000) + u"\n" + HoldingLine("000660", 0, 10, 150000);
    const std::u16string openOrders = OpenOrderLine("005930", 1001, 73000, 5);
    Answer(101, holdings);
    ASSERT_TRUE(ovp::test::ServeUntil([] { return Grid().Model().Rows().size() == 2; }));

    std::atomic<bool> stop{false};
    std::atomic<int> streamed{0};
    std::thread link([&] {
        for (int i = 0; !stop; ++i) {
            Answer(101, holdings);
            // Each rebuild of the open orders clears the modify panel's choice: now and then.
            if (i % 50 == 0)
                Answer(104, openOrders);
            for (const char* code : {"005930", "000660"}) {
                auto quote = std::make_unique<ov::Packet>(ov::kind::kQuote);
                quote->AddTag("RES", u"CPRC");
                quote->AddTag("STKCD", U(code));
                quote->AddTag("DATA", U("103000|2|100|0.14|" + std::to_string(70000 + (i % 50) * 100)));
                app->Link().Push(std::move(quote));
            }
            ++streamed;
            std::this_thread::sleep_for(2ms);
        }
    });

    const auto started = std::chrono::steady_clock::now();
    int sells = 0, cancels = 0;
    COrderSell& sell = *Entry().Sell();
    COrderModify& modify = *Entry().Modify();
    for (int round = 0; round < 15; ++round) {
        // The balance tab: the first row chosen (the sell panel takes its holding), "매도".
        Balance().OnTab(ov::lists::kBalance);
        ovp::test::ServeUntil([] { return Grid().isVisible() && !Grid().Model().Rows().empty(); }, 2s);
        if (!Grid().Model().Rows().empty()) {
            ClickRow(Grid(), 0);
            ovp::test::ServeFor(5ms);
            if (sell.Holding()) {
                // No quote of the book here: the price typed, the stock's base price (within its
                // day's limits, on its tick).
                sell.Field(COrderSell::kPrice)->SetInt64(sell.Stock() ? sell.Stock()->GetTagInt64("KPRC", 0) : 0);
                sell.Command(COrderSell::kOrder);
                ++sells;
            }
        }
        // The open-order tab: the order chosen (the modify panel shows it), "취소" at once, before
        // the next rebuild of the open orders clears the choice (a few tries).
        Balance().OnTab(ov::lists::kOpenOrders);
        for (int attempt = 0; attempt < 10; ++attempt) {
            ovp::test::ServeUntil([] { return !Grid().Model().Rows().empty(); }, 2s);
            if (Grid().Model().Rows().empty())
                continue;
            ClickRow(Grid(), 0);
            if (ovp::test::ServeUntil([&] { return modify.SelectedOrder().has_value(); }, 100ms)) {
                modify.Command(COrderModify::kCancel);
                ++cancels;
                break;
            }
        }
        for (ov::ListKind tab : {ov::lists::kExecuted, ov::lists::kOrderLog, ov::lists::kStockChart, ov::lists::kNews,
                                 ov::lists::kAutoTrading})
            Balance().OnTab(tab);
        ovp::test::ServeFor(5ms);
    }
    Balance().OnTab(ov::lists::kBalance);
    stop = true;
    link.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 120s);
    EXPECT_GT(streamed.load(), 15);

    // The link's last list shown, and every order pressed at the engine.
    Answer(101, holdings);
    EXPECT_TRUE(ovp::test::ServeUntil([] { return Grid().Model().Rows().size() == 2; }));
    EXPECT_EQ(Balance().TabBar()->Checked(), ov::lists::kBalance);
    EXPECT_EQ(app->Link().ShownList(), ov::lists::kBalance);
    EXPECT_GT(sells, 0);
    EXPECT_GT(cancels, 0);
    int sold = 0, cancelled = 0;
    ovp::test::ServeUntil([&] {
        for (const ov::Packet& p : Orders()) {
            sold += p.GetTagInt64("IDX", 0) == 2;
            cancelled += p.GetTagInt64("IDX", 0) == 4;
        }
        return sold == sells && cancelled == cancels;
    });
    EXPECT_EQ(sold, sells);
    EXPECT_EQ(cancelled, cancels);
}

}  // namespace
}  // namespace ovui
