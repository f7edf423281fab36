#pragma once
// The balance pane: a tab bar ("계좌잔고", "자동매매", "체결현황", "미체결현황", "종가매매",
// "종목차트", "O차트", "O주문내역", "뉴스") over one content area that shows an account list, the
// stock chart, the O chart or the news panel, with the summary strip of the account's totals above
// the balance list. A list tab asks the engine for its list (1003); each rebuild of the shown
// list asks the relay server for its stocks' quotes (3025) and tells the engine link which codes
// these are; the chart tabs ask for their bars (3011). The engine link's changes arrive as posted
// messages (the list changed, emptied, its quotes refreshed, one record changed); the rows are
// copies taken then, never records of the link's lists. Its charts and news panel come from the
// program's factories. GUI thread, except the chart calls of BalanceSlot (the view's worker).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QWidget>

class QTimer;

#include "common/packet/Packet.h"
#include "common/ui/TextCache.h"
#include "common/ui/grid/GridRecords.h"
#include "platform/window/WidgetWindow.h"
#include "ui/charts/BalanceCharts.h"
#include "ui/core/slots/ChangedRecords.h"
#include "ui/core/slots/PaneSlots.h"

namespace ov {
class CRoundButton;
namespace grid {
class COVListCtrl;
struct LayoutFolders;
}  // namespace grid
}  // namespace ov

namespace ovui {

class WindowSeams;

// The engine link's totals the summary strip shows.
struct BalanceTotals {
    std::int64_t totalPurchase = 0;
    std::int64_t totalEvaluation = 0;
    std::int64_t todayProfit = 0;
    std::int64_t todaySales = 0;
    std::int64_t estimatedAssets = 0;
    std::int64_t buyable = 0;
};

// One cell of the summary strip: its label, its value as shown and the value's colour.
struct SummaryCell {
    const char16_t* label;
    std::u16string value;
    QColor colour;
};
// Row 1 then row 2, left to right.
std::array<SummaryCell, 8> SummaryCells(const BalanceTotals& t);

// What the pane may call of the program, one interface a role, implemented where the program wires
// it. GUI thread.

// The engine link's account lists: the shown list, the rows, the changed records, the totals, and
// the requests for them.
class BalanceListsHost {
public:
    virtual ~BalanceListsHost() = default;

    virtual int SendEngine(const ov::Packet& p) = 0;  // CEngineLink::SendPacket
    virtual ov::ListKind ShownList() = 0;             // the engine link's shown list
    virtual void SetShownList(ov::ListKind list) = 0;
    virtual void SetCodeList(std::u16string codes) = 0;
    // Copies of the engine link's list of that kind (101-105, 110) as rows.
    virtual std::vector<ov::grid::AccountRow> Rows(ov::ListKind list) = 0;
    // A copy of one record of that list by its key (a holding's "%s_%08d", a strategy's code).
    virtual std::optional<ov::grid::AccountRow> Row(ov::ListKind list, std::u16string_view key) = 0;
    // The keys of the records changed since the last call (after UmBalanceRecords).
    virtual std::vector<ChangedRecords::Key> TakeChanged() = 0;
    virtual BalanceTotals Totals() = 0;
};

// The relay socket: the charts' and the holdings' quote requests.
class BalanceRelayHost {
public:
    virtual ~BalanceRelayHost() = default;

    virtual int SendRelay(const ov::Packet& p) = 0;  // nothing goes out without a relay socket
};

// The data hub: the list's stock master and the trading date.
class BalanceStocksHost {
public:
    virtual ~BalanceStocksHost() = default;

    virtual ov::grid::GridHub& StockHub() = 0;  // the list's stock master, as long as the pane
    virtual int TradeDate() = 0;                // yyyymmdd
};

// The screen around the pane: the order entry, the main view, the chart and news windows.
class BalanceScreenHost {
public:
    virtual ~BalanceScreenHost() = default;

    virtual std::u16string CurrentCode() = 0;  // the order entry's stock
    virtual void OpenOrdersChanged() = 0;      // the modify / cancel panel's list anew
    virtual const WindowSeams* Seams() = 0;    // the chart and news windows; null: none
    virtual ovp::Hwnd MainView() = 0;
};

// The roles the pane is given.
struct BalanceHosts {
    BalanceListsHost& lists;
    BalanceRelayHost& relay;
    BalanceStocksHost& stocks;
    BalanceScreenHost& screen;
};

// The tab bar: nine tabs in a row that scrolls sideways by 71 pixels.
class CJANMenuWnd : public QWidget {
public:
    static constexpr ov::ListKind kTabIds[9] = {
        ov::lists::kBalance,    ov::lists::kAutoTrading,  ov::lists::kExecuted,
        ov::lists::kOpenOrders, ov::lists::kCloseTrading, ov::lists::kStockChart,
        ov::lists::kOChart,     ov::lists::kOrderLog,     ov::lists::kNews};
    CJANMenuWnd(std::function<void(ov::ListKind)> onTab, QWidget* parent);
    void Check(ov::ListKind id);
    ov::ListKind Checked() const { return checked_; }
    // Scrolls the row (command 202 to the left, 203 back).
    void Scroll(int command);
    int Offset() const { return offset_; }
    // The tab at a point of the bar, none (0) for none.
    ov::ListKind TabAt(QPoint p) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    std::function<void(ov::ListKind)> onTab_;
    ov::ListKind checked_{};
    int offset_ = 0;
};

// The summary strip: eight cells in two rows and "조회". It shows the totals it read last: Refresh()
// reads them again and repaints the values that changed, nothing when none did.
class CJANSumWnd : public ovp::WidgetWindow {
public:
    CJANSumWnd(std::function<BalanceTotals()> totals, std::function<void()> onRefresh, QWidget* parent);
    void Refresh();
    // Paints done so far (tests).
    int Paints() const { return paints_; }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    // Shown again: the totals are read afresh at its paint.
    void showEvent(QShowEvent*) override { cells_.reset(); }

private:
    QRect LabelRect(int cell) const;
    QRect ValueRect(int cell) const;

    std::function<BalanceTotals()> totals_;
    std::function<void()> onRefresh_;
    ov::CRoundButton* refresh_;
    std::optional<std::array<SummaryCell, 8>> cells_;  // none until first read
    QFont font_;
    ov::TextCache texts_;
    int paints_ = 0;
};

class CJANWnd : public ovp::WidgetWindow, public BalanceSlot {
public:
    CJANWnd(const BalanceHosts& hosts, const ov::grid::LayoutFolders& folders, QWidget* parent);
    ~CJANWnd() override;

    // BalanceSlot (the view's worker).
    void SetChartData(int chartId, const std::u16string& data, const std::u16string& quote) override;
    std::u16string ChartCode(int chartId) const override { return charts_.ChartCode(chartId); }
    void SetChartCode(int chartId, const std::u16string& code) override { charts_.SetChartCode(chartId, code); }
    std::u16string ChartPeriod(int chartId) const override;
    bool ApplyQuote(int chartId, const ov::Packet& trade) override;
    void RequestNews() override;

    // A click on a tab (as the tab bar's command).
    void OnTab(ov::ListKind id);
    // The refresh button.
    void OnRefresh();

    CJANMenuWnd* TabBar() const { return tabBar_; }
    CJANSumWnd* Summary() const { return summary_; }
    ov::grid::COVListCtrl* List() const { return list_; }
    // The chart or news window of its tab; a chart's is made the first time its tab is chosen
    // (null before: most users never open it, and its window cost the program's start), the news
    // panel then or after the first frame (null before).
    QWidget* Content(ov::ListKind kind) const;
    // The news panel, made now unless it is made (null without the program's window seams).
    QWidget* News();

    // The content area's top: below the summary strip while the balance list shows.
    static constexpr int kTabHeight = 25;
    static constexpr int kSummaryHeight = 50;
    // The changed records' rows are redrawn once a frame at most.
    static constexpr int kFrameMs = 16;
    // The summary strip's totals move with every quote of a holding: they are read, not watched
    // tick by tick, so the strip is redrawn at most ten times a second (a frame each time cost the
    // pane twice the rows' own paints under a fast market).
    static constexpr int kSummaryPeriodMs = 100;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    ov::ListKind Shown() const;
    void SwitchContent();
    void Rebuild(ov::ListKind kind);
    // Redraws the row of the record `key` of the shown list from a fresh copy.
    void RedrawRecord(const std::u16string& key);
    // Every row of the shown list anew from fresh copies.
    void RedrawRows();
    // The rows of the records changed since the last pass, then the summary strip; once a frame
    // at most: a pass that found some starts the frame, and a notice within it waits for its end.
    void TakeChangedRecords();
    // A total may have changed: the strip is refreshed now, or at the end of its period when it
    // was refreshed within it.
    void SummaryChanged();
    void Layout();
    // Makes the chart window of a chart tab unless made (GUI thread), and attaches its model.
    void MakeChart(ov::ListKind kind);
    QWidget* Visible() const;
    void SendChartRequest(QWidget* chart, int chartId);

    BalanceListsHost& lists_;
    BalanceRelayHost& relay_;
    BalanceStocksHost& stocks_;
    BalanceScreenHost& screen_;
    charts::BalanceCharts charts_;
    CJANMenuWnd* tabBar_;
    CJANSumWnd* summary_;
    QTimer* summaryTimer_;     // runs for a period after the strip's refresh
    bool summaryDue_ = false;  // a change came within the period
    QTimer* recordsFrame_;     // runs for a frame after a pass over changed records
    ov::CRoundButton* scrollLeft_;
    ov::CRoundButton* scrollRight_;
    ov::grid::COVListCtrl* list_;
    std::unique_ptr<ovp::WidgetWindow> stockChart_, oChart_, pxrChart_, news_;
};

}  // namespace ovui
