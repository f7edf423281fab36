// The balance pane on a program double: what each tab asks for (the engine's lists, the chart
// data, nothing for the tab already chosen), the shown list rebuilt from the link's copies with
// its stocks' quotes asked and its codes handed to the link, the open-order list's change passed to
// the modify / cancel panel, the refresh button, the summary strip's values and colours; a grab.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "common/link/WindowMessages.h"
#include "common/numbers/NumberText.h"
#include "common/packet/PacketSubCodes.h"
#include "common/tests/window_helpers.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/grid/COVListCtrl.h"
#include "common/ui/grid/GridModel.h"
#include "platform/testing/OffscreenWindow.h"
#include "ui/core/records/AccountRecords.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/trading/CJANWnd.h"
#include "ui/trading/tests/trading_test_helpers.h"

namespace ovui {
namespace {

using trading_test::SaveShot;
using namespace std::chrono_literals;

// The key of an account row of the list `kind` as the engine link reports changes by it: a
// holding's "%s_%08d" (code, loan date), a strategy's code.
std::u16string AccountRowKey(ov::ListKind kind, const ov::grid::AccountRow& row)
{
    if (kind == ov::lists::kBalance || kind == ov::lists::kBalance2)
        return BalanceKey(row.Text(0), row.Int(1));
    return std::u16string(row.Text(0));
}

ov::grid::AccountRow Holding(const char16_t* code, const char16_t* name, const char16_t* qty, const char16_t* avg)
{
    ov::grid::AccountRow row;
    row.fields = {code, u"0", u"0",  u"0",  avg,  qty,  qty,   u"1", u"3.00", u"-3.00", u"-3.00", u"0",
                  u"0", u"0", u"10", u"30", u"0", u"0", u"00", u"0", u"0",    u"50",    u"0"};
    row.stockName = name;
    return row;
}

// The program as the pane sees it: its sends and the shown list and code list recorded, the
// lists, totals and changed records a test sets.
struct Program final : BalanceListsHost, BalanceRelayHost, BalanceStocksHost, BalanceScreenHost {
    std::vector<ov::Packet> engine, relay;
    ov::ListKind shown{};
    std::u16string codeList;
    std::map<ov::ListKind, std::vector<ov::grid::AccountRow>> lists;
    BalanceTotals totals;
    int openOrdersChanged = 0;
    int rowCopies = 0;
    ChangedRecords changed;
    WindowSeams seams;
    ov::grid::NoStocksHub stocks;

    BalanceHosts Hosts() { return {*this, *this, *this, *this}; }
    int SendEngine(const ov::Packet& p) override { return trading_test::Keep(engine, p); }
    int SendRelay(const ov::Packet& p) override { return trading_test::Keep(relay, p); }
    ov::ListKind ShownList() override { return shown; }
    void SetShownList(ov::ListKind k) override { shown = k; }
    void SetCodeList(std::u16string c) override { codeList = std::move(c); }
    std::vector<ov::grid::AccountRow> Rows(ov::ListKind k) override { return lists[k]; }
    std::optional<ov::grid::AccountRow> Row(ov::ListKind k, std::u16string_view key) override
    {
        ++rowCopies;
        for (const auto& row : lists[k])
            if (AccountRowKey(k, row) == key)
                return row;
        return std::nullopt;
    }
    std::vector<ChangedRecords::Key> TakeChanged() override { return changed.Take(); }
    BalanceTotals Totals() override { return totals; }
    int TradeDate() override { return 20261215; }
    std::u16string CurrentCode() override { return u"005930"; }
    void OpenOrdersChanged() override { ++openOrdersChanged; }
    ov::grid::GridHub& StockHub() override { return stocks; }
    const WindowSeams* Seams() override { return &seams; }
    ovp::Hwnd MainView() override { return {}; }
};

struct Pane {
    Program program;
    ovp::test::Offscreen<QWidget> main;
    CJANWnd* pane;
    Pane()
    {
        main->resize(700, 300);
        pane = new CJANWnd(program.Hosts(), ov::grid::LayoutFolders({}, {}), main.get());
        pane->setGeometry(0, 0, 700, 300);
        pane->show();
        // The first list is asked for once the pane runs.
        ovp::test::ServeUntil([&] { return !program.engine.empty(); });
    }
    // Handles what is posted to the pane by now (its messages are events of the GUI thread).
    static void Drain()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    void Post(ovp::UINT msg, ov::ListKind kind) const
    {
        ovp::PostMessage(pane->handle(), msg, static_cast<ovp::WPARAM>(ov::ToInt(kind)), 0);
        Drain();
    }
};

TEST(BalancePane, EachTabAsksForItsContent)
{
    Pane p;
    ASSERT_EQ(p.program.engine.size(), 1u);
    EXPECT_EQ(p.program.engine[0].GetText(), u"<PKT><GBN>1003</GBN><IDX>101</IDX></PKT>");
    EXPECT_EQ(p.program.shown, ov::lists::kBalance);
    // The news panel is not in the first frame: made when its tab is first chosen (below).
    EXPECT_EQ(p.pane->Content(ov::lists::kNews), nullptr);
    // The rows' icons: the badge strip's 15 images.
    EXPECT_EQ(p.pane->List()->GetImageList(ov::grid::COVListCtrl::LVSIL_SMALL).GetImageCount(), 15);
    struct Case {
        ov::ListKind tab;
        std::u16string engine;  // the 1003 sent, empty for none
        std::u16string relay;   // the 3011 sent, empty for none
        bool summary;
    };
    const Case cases[] = {
        {ov::lists::kBalance, u"", u"", true},  // the tab already chosen
        {ov::lists::kOrderLog,
         u"<PKT><GBN>1003</GBN><IDX>110</IDX><FROMDT>20261215</FROMDT><TODT>20261215</TODT></PKT>", u"", false},
        {ov::lists::kStockChart, u"",
         u"<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>m1</TM><CHART_ID>5</CHART_ID><CNT>1200</CNT></PKT>", false},
        {ov::lists::kOChart, u"",
         u"<PKT><GBN>3011</GBN><STKCD>005930</STKCD><TM>m1</TM><CHART_ID>6</CHART_ID><CNT>1200</CNT></PKT>", false},
        {ov::lists::kNews, u"", u"", false},
        {ov::lists::kOpenOrders, u"<PKT><GBN>1003</GBN><IDX>104</IDX></PKT>", u"", false},
        {ov::lists::kBalance, u"<PKT><GBN>1003</GBN><IDX>101</IDX></PKT>", u"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        const std::size_t engineBefore = p.program.engine.size(), relayBefore = p.program.relay.size();
        p.pane->OnTab(c.tab);
        Pane::Drain();
        EXPECT_EQ(p.program.shown, c.tab);
        EXPECT_EQ(p.pane->TabBar()->Checked(), c.tab);
        EXPECT_EQ(p.program.engine.size(), engineBefore + (c.engine.empty() ? 0 : 1));
        if (!c.engine.empty() && p.program.engine.size() > engineBefore) {
            EXPECT_EQ(p.program.engine.back().GetText(), c.engine);
        }
        EXPECT_EQ(p.program.relay.size(), relayBefore + (c.relay.empty() ? 0 : 1));
        if (!c.relay.empty() && p.program.relay.size() > relayBefore) {
            EXPECT_EQ(p.program.relay.back().GetText(), c.relay);
        }
        EXPECT_EQ(p.pane->Summary()->isVisible(), c.summary);
        // The content shown, and one content top for every window.
        QWidget* content = p.pane->Content(c.tab);
        ASSERT_NE(content, nullptr);
        EXPECT_TRUE(content->isVisible());
        EXPECT_EQ(content->geometry().top(), c.summary ? 75 : 25);
        SaveShot(p.pane->grab().toImage(), ("balance_tab_" + std::to_string(ov::ToInt(c.tab)) + ".png").c_str());
    }
}

TEST(BalancePane, ListsRebuildTheirRowsAndAskForTheirQuotes)
{
    Pane p;
    p.program.lists[ov::lists::kBalance] = {Holding(u"005930", u"삼성전자", u"35", u"72000"),
                                            Holding(u"000660", u"SK하이닉스", u"10", u"150000")};
    p.program.lists[ov::lists::kOpenOrders] = {};
    p.program.totals = {3720000, 3900000, 12000, 0, 10000000, 6000000};
    p.Post(ov::link::UM_LIST_CHANGED, ov::lists::kBalance);
    ovp::test::ServeUntil([&] { return !p.program.relay.empty(); });
    EXPECT_EQ(p.pane->List()->Model().Rows().size(), 2u);
    ASSERT_EQ(p.program.relay.size(), 1u);
    EXPECT_EQ(p.program.relay[0].GetText(), u"<PKT><GBN>3025</GBN><SHCODES>005930|000660|</SHCODES></PKT>");
    EXPECT_EQ(p.program.codeList, u"005930|000660|");
    SaveShot(p.pane->grab().toImage(), "balance_pane.png");

    // Another kind than the shown one leaves the list alone; 104 still reaches the modify panel.
    p.Post(ov::link::UM_LIST_CHANGED, ov::lists::kOpenOrders);
    ovp::test::ServeUntil([&] { return p.program.openOrdersChanged > 0; });
    EXPECT_EQ(p.program.openOrdersChanged, 1);
    EXPECT_EQ(p.pane->List()->Model().Rows().size(), 2u);
    EXPECT_EQ(p.program.relay.size(), 1u);

    // The refresh button empties the list at once and asks the engine again.
    p.pane->OnRefresh();
    ovp::test::ServeUntil([&] { return p.pane->List()->Model().Rows().empty(); });
    EXPECT_TRUE(p.pane->List()->Model().Rows().empty());
    EXPECT_EQ(p.program.engine.back().GetText(), u"<PKT><GBN>1003</GBN><IDX>101</IDX><CALL>1</CALL></PKT>");
    p.Post(ov::link::UM_LIST_CHANGED, ov::lists::kBalance);
    ovp::test::ServeUntil([&] { return p.pane->List()->Model().Rows().size() == 2; });
    EXPECT_EQ(p.pane->List()->Model().Rows().size(), 2u);
}

// A holding at a loss reads as one without its colour: "-73,500" and "-2.92" in blue, in the row
// and the summary strip (the row read "73,500 / 2.92").
TEST(BalancePane, ALossCarriesItsMinusSignBesideItsColour)
{
    Pane p;
    ov::grid::AccountRow row = Holding(u"005930", u"삼성전자", u"35", u"72000");
    row.fields[3] = u"2520000";  // bought 35 at 72,000
    row.quote.price = 69900;     // now 2,446,500: 73,500 less
    p.program.lists[ov::lists::kBalance] = {row};
    p.program.totals = {2520000, 2446500, -22500, 0, 9000000, 1000000};
    p.Post(ov::link::UM_LIST_CHANGED, ov::lists::kBalance);
    ovp::test::ServeUntil([&] { return p.pane->List()->Model().Rows().size() == 1; });
    const ov::grid::GridModel& model = p.pane->List()->Model();
    auto cell = [&](std::u16string_view label) {
        for (std::size_t c = 0; c < model.Columns().size(); ++c)
            if (model.Columns()[c].label == label)
                return model.CellAt(0, static_cast<int>(c));
        return ov::grid::Cell{};
    };
    EXPECT_EQ(cell(u"평가손익"), (ov::grid::Cell{u"-73,500", ov::grid::kTextDown, ov::grid::Align::Right}));
    EXPECT_EQ(cell(u"수익률(％)"), (ov::grid::Cell{u"-2.92", ov::grid::kTextDown, ov::grid::Align::Right}));
    const auto summary = SummaryCells(p.program.totals);
    EXPECT_EQ(summary[1].value, u"-73,500");
    EXPECT_EQ(summary[2].value, u"-22,500");
    EXPECT_EQ(summary[5].value, u"-2.92");
    SaveShot(p.pane->grab().toImage(), "balance-pane-loss.png");
}

// A record the link reports changed (a quote, a sell rule's prices) is looked up by its key and
// redrawn alone: the other rows keep their records; a key no row has changes nothing.
TEST(BalancePane, ARecordChangedRedrawsItsRowAlone)
{
    Pane p;
    p.program.lists[ov::lists::kBalance] = {Holding(u"005930", u"삼성전자", u"35", u"72000"),
                                            Holding(u"000660", u"SK하이닉스", u"10", u"150000")};
    p.Post(ov::link::UM_LIST_CHANGED, ov::lists::kBalance);
    const std::vector<ov::grid::RowPtr> before = p.pane->List()->Model().Rows();
    ASSERT_EQ(before.size(), 2u);
    auto rowOf = [&](const std::vector<ov::grid::RowPtr>& rows, std::u16string_view code) {
        for (const auto& r : rows)
            if (std::get<ov::grid::AccountRow>(*r).Text(0) == code)
                return r;
        return ov::grid::RowPtr{};
    };
    p.program.lists[ov::lists::kBalance][1].quote.price = 151000;
    p.program.lists[ov::lists::kBalance][0].quote.price = 1;  // not reported: its row keeps the old copy
    ovp::Post<UmBalanceRecord>(p.pane->handle(), 2002, std::make_unique<std::u16string>(u"000660_00000000"));
    Pane::Drain();
    const std::vector<ov::grid::RowPtr> after = p.pane->List()->Model().Rows();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(std::get<ov::grid::AccountRow>(*rowOf(after, u"000660")).quote.price, 151000);
    EXPECT_EQ(rowOf(after, u"005930"), rowOf(before, u"005930"));
    EXPECT_EQ(p.program.rowCopies, 1);

    // A loan of the same stock is another record; a key of no row is passed over.
    ovp::Post<UmBalanceRecord>(p.pane->handle(), 1002, std::make_unique<std::u16string>(u"000660_20261201"));
    Pane::Drain();
    EXPECT_EQ(p.program.rowCopies, 1);
    EXPECT_EQ(p.pane->List()->Model().Rows(), after);
}

// The link leaves the keys of changed records and tells the pane once until it took them: the
// pane copies each waiting record once (a key changed twice, once), and takes what comes within
// the frame after a pass at the frame's end; the summary strip repaints when a total changed and
// stays when none did.
TEST(BalancePane, ChangedRecordsAreTakenOnceAFrame)
{
    Pane p;
    p.program.lists[ov::lists::kBalance] = {Holding(u"005930", u"삼성전자", u"35", u"72000"),
                                            Holding(u"000660", u"SK하이닉스", u"10", u"150000")};
    p.Post(ov::link::UM_LIST_CHANGED, ov::lists::kBalance);
    ovp::test::ServeUntil([&] { return p.pane->Summary()->Paints() > 0; });
    auto price = [&](std::u16string_view code) {
        for (const auto& r : p.pane->List()->Model().Rows())
            if (std::get<ov::grid::AccountRow>(*r).Text(0) == code)
                return std::get<ov::grid::AccountRow>(*r).quote.price;
        return -1;
    };
    p.program.lists[ov::lists::kBalance][0].quote.price = 73000;
    p.program.lists[ov::lists::kBalance][1].quote.price = 151000;
    EXPECT_TRUE(p.program.changed.Add(2002, u"005930_00000000"));
    EXPECT_FALSE(p.program.changed.Add(2002, u"000660_00000000"));
    EXPECT_FALSE(p.program.changed.Add(2002, u"005930_00000000"));
    ovp::Post<UmBalanceRecords>(p.pane->handle(), 0, 0);
    Pane::Drain();
    EXPECT_EQ(price(u"005930"), 73000);
    EXPECT_EQ(price(u"000660"), 151000);
    EXPECT_EQ(p.program.rowCopies, 2);

    // Within the frame: taken at its end. The totals did not change: the strip is not repainted.
    const int summaryPaints = p.pane->Summary()->Paints();
    p.program.lists[ov::lists::kBalance][1].quote.price = 152000;
    EXPECT_TRUE(p.program.changed.Add(2002, u"000660_00000000"));
    ovp::Post<UmBalanceRecords>(p.pane->handle(), 0, 0);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return price(u"000660") == 152000; }));
    EXPECT_EQ(p.program.rowCopies, 3);
    ovp::test::ServeFor(2 * CJANWnd::kSummaryPeriodMs * 1ms);
    EXPECT_EQ(p.pane->Summary()->Paints(), summaryPaints);

    p.program.totals.totalEvaluation = 1234567;
    EXPECT_TRUE(p.program.changed.Add(2002, u"005930_00000000"));
    ovp::Post<UmBalanceRecords>(p.pane->handle(), 0, 0);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return p.pane->Summary()->Paints() > summaryPaints; }));
}

// Under a fast market every quote of a holding moves the totals: the rows follow once a frame,
// the summary strip at most once a period.
TEST(BalancePane, TheSummaryStripIsPacedUnderAFastMarket)
{
    Pane p;
    p.program.lists[ov::lists::kBalance] = {Holding(u"005930", u"삼성전자", u"35", u"72000")};
    p.Post(ov::link::UM_LIST_CHANGED, ov::lists::kBalance);
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return p.pane->Summary()->Paints() > 0; }));
    ovp::test::ServeFor(2 * CJANWnd::kSummaryPeriodMs * 1ms);
    const int before = p.pane->Summary()->Paints();
    const auto start = std::chrono::steady_clock::now();
    const auto run = std::chrono::milliseconds(5 * CJANWnd::kSummaryPeriodMs);
    int copies = 0;
    for (std::int64_t total = 1000000; std::chrono::steady_clock::now() - start < run; total += 1000) {
        p.program.totals.totalEvaluation = total;
        if (p.program.changed.Add(2002, u"005930_00000000"))
            ovp::Post<UmBalanceRecords>(p.pane->handle(), 0, 0);
        ovp::test::ServeFor(2ms);
        copies = p.program.rowCopies;
    }
    const double periods = double((std::chrono::steady_clock::now() - start) / 1ms) / CJANWnd::kSummaryPeriodMs;
    ovp::test::ServeFor(2 * CJANWnd::kSummaryPeriodMs * 1ms);
    const int paints = p.pane->Summary()->Paints() - before;
    EXPECT_GE(copies, 2 * int(periods)) << "the rows follow once a frame";
    EXPECT_GE(paints, 2);
    EXPECT_LE(paints, int(periods) + 2) << periods << " periods";
}

TEST(BalancePane, SummaryValuesAndColours)
{
    const QColor red(231, 17, 14), blue(30, 40, 235), neutral(50, 50, 50);
    struct Case {
        BalanceTotals t;
        std::u16string profit, rate;
        QColor profitColour, todayColour;
    };
    const Case cases[] = {
        {{1000000, 1100000, 5000, 200000, 9000000, 3000000}, u"100,000", u"10.00", red, red},
        {{1000000, 950000, -7000, 0, 9000000, 3000000}, u"-50,000", u"-5.00", blue, blue},
        {{0, 0, 0, 0, 5000000, 5000000}, u"0", u"0.00", neutral, neutral},
    };
    for (const Case& c : cases) {
        const auto cells = SummaryCells(c.t);
        EXPECT_EQ(std::u16string(cells[0].label), u" 총매입");
        EXPECT_EQ(cells[1].value, c.profit);
        EXPECT_EQ(cells[1].colour, c.profitColour);
        EXPECT_EQ(cells[2].colour, c.todayColour);
        EXPECT_EQ(cells[5].value, c.rate);
        EXPECT_EQ(cells[5].colour, c.profitColour);
        EXPECT_EQ(cells[0].colour, neutral);
        EXPECT_EQ(cells[7].value, ov::FormatNumberWithCommas(c.t.buyable, false));
    }
}

// The tab row wider than the bar: the arrow pointing right shows the tabs on the right, the one
// pointing left brings back those on the left.
TEST(BalancePane, EachTabArrowShowsTheTabsOnItsSide)
{
    Pane p;
    p.pane->resize(400, 300);
    Pane::Drain();
    std::map<QString, ov::CRoundButton*> arrows;
    for (QObject* child : p.pane->children())
        if (auto* b = dynamic_cast<ov::CRoundButton*>(child))
            arrows[b->Text()] = b;
    ASSERT_TRUE(arrows.count(QStringLiteral("◀")) && arrows.count(QStringLiteral("▶")));
    const auto press = [&](const char* arrow) {
        windowtest::Click(arrows[QString::fromUtf8(arrow)], QPoint(8, 10));
        Pane::Drain();
        return p.pane->TabBar()->Offset();
    };
    EXPECT_EQ(press("◀"), 0) << "already at the first tab";
    const int right = press("▶");
    EXPECT_GT(right, 0);
    EXPECT_EQ(press("◀"), 0);
}

// The engine link's thread announces list after list while the user clicks the tabs: every
// announcement is a post, so neither side waits for the other, and the pane ends on the last tab
// with its list rebuilt from the last copies.
TEST(BalancePane, ListChangesStreamWhileTheUserClicksTheTabs)
{
    Pane p;
    p.program.lists[ov::lists::kBalance] = {Holding(u"005930", u"삼성전자", u"35", u"72000")};
    p.program.lists[ov::lists::kOpenOrders] = {};
    std::atomic<int> posted{0};
    const ovp::Hwnd pane = p.pane->handle();
    std::thread link([&] {
        for (int i = 0; i < 300; ++i) {
            for (ov::ListKind kind :
                 {ov::lists::kBalance, ov::lists::kOpenOrders, ov::lists::kAccountAmounts, ov::lists::kBalance})
                ovp::PostMessage(pane, ov::link::UM_LIST_CHANGED, static_cast<ovp::WPARAM>(kind), 0);
            ovp::PostMessage(pane, ov::link::UM_PACKET, 3025, 0);
            ++posted;
        }
    });
    for (int round = 0; round < 20; ++round)
        for (ov::ListKind tab : {ov::lists::kOpenOrders, ov::lists::kBalance, ov::lists::kOrderLog,
                                 ov::lists::kStockChart, ov::lists::kBalance}) {
            p.pane->OnTab(tab);
            Pane::Drain();
        }
    ovp::test::ServeUntil([&] { return posted == 300; });
    link.join();
    Pane::Drain();
    EXPECT_EQ(p.program.shown, ov::lists::kBalance);
    EXPECT_GT(p.program.openOrdersChanged, 0);
    p.Post(ov::link::UM_LIST_CHANGED, ov::lists::kBalance);
    EXPECT_EQ(p.pane->List()->Model().Rows().size(), 1u);
    EXPECT_EQ(p.program.codeList, u"005930|");
}

}  // namespace
}  // namespace ovui
