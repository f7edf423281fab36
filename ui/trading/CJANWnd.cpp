/*
 * Runs the account pane under a row of tabs: one grid shared by the list tabs, chart and news
 * windows that take the grid's place, and a strip of account totals on the balance tab. A chosen
 * tab is stored as the shown list in lists_, and a posted UM_BALANCE_LIST then makes SwitchContent
 * swap the content and send the query or chart request. Rows arrive later: UM_LIST_CHANGED makes
 * Rebuild fill the grid from lists_, while changes to single records replace one row. Two
 * single-shot timers hold back bursts, one for changed records and one for the totals. The shown
 * list is also read by the view's worker, so a window the worker will reach must exist before its
 * tab is stored there.
 */
#include "ui/trading/CJANWnd.h"

#include <utility>

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "common/link/WindowMessages.h"
#include "common/numbers/DecimalParse.h"
#include "common/numbers/NumberText.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/MarketColors.h"
#include "common/ui/grid/COVListCtrl.h"
#include "platform/fonts/FontSubstitutes.h"
#include "ui/charts/COVChartWnd.h"
#include "ui/core/app/LaterBuilds.h"
#include "ui/core/slots/NewsPanel.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/trading/PanelControls.h"

namespace ovui {
namespace {

const QColor kBack(201, 192, 172);
const QColor kLine(131, 114, 79);
const QColor kNeutral = ov::colors::kEven;

// The row's span follows from the other two: a margin of 3, eight steps of 71 and the last tab's
// 72 give 3 + 568 + 72 = 643. A change to the tabs' number, step or width has to be carried into
// it, or Scroll stops at the wrong place.
constexpr int kTabWidth = 72, kTabStep = 71, kRowSpan = 643;
// Commands of the tab row's arrows: 202 moves the row left (later tabs come into view), 203 back
// to the right. The arrow pointing right (▶) gives 202, the one pointing left (◀) 203: each shows
// the tabs on its side.
constexpr int kRowLeft = 202, kRowRight = 203, kRefresh = 101;

// Any kind without a case of its own gets the news caption, so a new tab needs a case here as well
// as its place in kTabIds.
const char* TabCaption(ov::ListKind id)
{
    switch (id) {
    case ov::lists::kBalance:
        return "계좌잔고";
    case ov::lists::kAutoTrading:
        return "자동매매";
    case ov::lists::kExecuted:
        return "체결현황";
    case ov::lists::kOpenOrders:
        return "미체결현황";
    case ov::lists::kCloseTrading:
        return "종가매매";
    case ov::lists::kStockChart:
        return "종목차트";
    case ov::lists::kOChart:
        return "O차트";
    case ov::lists::kOrderLog:
        return "O주문내역";
    default:
        return "뉴스";
    }
}

// Defined by exclusion: a kind that is not one of the three charts or the news counts as a list,
// is shown in the shared grid and is queried from the engine. A new kind with a window of its own
// has to be added here and in CJANWnd::Content.
bool IsListKind(ov::ListKind kind)
{
    return kind != ov::lists::kStockChart && kind != ov::lists::kOChart && kind != ov::lists::kPxrChart &&
           kind != ov::lists::kNews;
}

// Whether a row is the record of `key`, without building the row's own key: a quote reaches the
// pane a thousand times a second and each looks through every row.
bool RowHasKey(ov::ListKind kind, const ov::grid::AccountRow& row, std::u16string_view key)
{
    // Outside the two balance kinds the key is simply the text of column 0.
    if (kind != ov::lists::kBalance && kind != ov::lists::kBalance2)
        return row.Text(0) == key;
    // A balance key is the text of column 0, a bar and the number of column 1: "005930_12" matches
    // a row with "005930" and 12. The split is at the last bar, so an earlier one stays part of
    // the text, and a key without a bar matches no row.
    const std::size_t bar = key.rfind(u'_');
    return bar != key.npos && row.Text(0) == key.substr(0, bar) &&
           row.Int(1) == ov::ParseDecimalInt32(key.substr(bar + 1));
}

}  // namespace

// The order of the cells is their place in the strip: the first four form the upper line, the last
// four the lower one (see LabelRect). With purchases of 1,000,000 and an evaluation of 1,050,000
// the profit is 50,000 and the rate 5.00. The profit becomes a double before it is multiplied by
// 100, so the product cannot overflow the integer.
std::array<SummaryCell, 8> SummaryCells(const BalanceTotals& t)
{
    auto commas = [](std::int64_t v) { return ov::FormatNumberWithCommas(v, false); };
    const std::int64_t profit = t.totalEvaluation - t.totalPurchase;
    // No purchase, no rate: 0.00 in the neutral colour.
    const double rate =
        t.totalPurchase > 0 ? static_cast<double>(profit) * 100.0 / static_cast<double>(t.totalPurchase) : 0.0;
    const QColor profitColour = t.totalPurchase > 0 ? ov::colors::SignColor(ov::colors::MoveOf(profit)) : kNeutral;
    return {{
        {u" 총매입", commas(t.totalPurchase), kNeutral},
        {u" 총손익", commas(profit), ov::colors::SignColor(ov::colors::MoveOf(profit))},
        {u" 당일손익", commas(t.todayProfit), ov::colors::SignColor(ov::colors::MoveOf(t.todayProfit))},
        {u" 당일매도", commas(t.todaySales), kNeutral},
        {u" 총평가", commas(t.totalEvaluation), kNeutral},
        {u" 수익률(％)", ov::FormatFixed2(rate, false), profitColour},
        {u" 추정자산", commas(t.estimatedAssets), kNeutral},
        {u" 매수가능액", commas(t.buyable), kNeutral},
    }};
}

CJANMenuWnd::CJANMenuWnd(std::function<void(ov::ListKind)> onTab, QWidget* parent)
    : QWidget(parent), onTab_(std::move(onTab))
{}

void CJANMenuWnd::Check(ov::ListKind id)
{
    checked_ = id;
    update();
}

// A step to the left is taken while the row's end, 643 less the offset, still lies beyond the
// right edge. At a width of 400 the offset goes 71, 142, 213, 284 and stops there, since 643 - 284
// = 359 fits. The way back subtracts at most what is left, so the offset never falls below 0.
void CJANMenuWnd::Scroll(int command)
{
    if (command == kRowLeft) {
        if (kRowSpan - offset_ > width())
            offset_ += kTabStep;
    } else {
        offset_ -= std::min(offset_, kTabStep);
    }
    update();
}

// Tabs are 72 wide but 71 apart, so neighbours share one column of pixels and the earlier tab wins
// it: unscrolled, x = 74 belongs to both tab 0 and tab 1 and gives tab 0. A point outside the tabs
// gives the empty kind, which mousePressEvent ignores. The rectangle must stay the same as the one
// in paintEvent.
ov::ListKind CJANMenuWnd::TabAt(QPoint p) const
{
    for (int i = 0; i < 9; ++i)
        if (QRect(3 + i * kTabStep - offset_, 3, kTabWidth, 23).contains(p))
            return kTabIds[i];
    return {};
}

void CJANMenuWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBack);
    p.setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
    for (int i = 0; i < 9; ++i) {
        const QRect r(3 + i * kTabStep - offset_, 3, kTabWidth, 23);
        const bool on = kTabIds[i] == checked_;
        p.fillRect(r, on ? QColor(241, 234, 217) : QColor(214, 205, 190));
        p.setPen(on ? kLine : QColor(170, 160, 140));
        // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width, so
        // the rectangle is narrowed by one to keep the right edge in the column shared with the
        // next tab.
        p.drawRect(r.adjusted(0, 0, -1, 0));
        p.setPen(kNeutral);
        p.drawText(r, Qt::AlignCenter, QString::fromUtf8(TabCaption(kTabIds[i])));
    }
}

void CJANMenuWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        if (const ov::ListKind id = TabAt(e->position().toPoint()); id != ov::ListKind{} && onTab_)
            onTab_(id);
}

CJANSumWnd::CJANSumWnd(std::function<BalanceTotals()> totals, std::function<void()> onRefresh, QWidget* parent)
    : ovp::WidgetWindow({}, "CJANSumWnd", parent), totals_(std::move(totals)), onRefresh_(std::move(onRefresh)),
      font_(ovp::FaceFont(QStringLiteral("굴림"), 9))
{
    // The strip paints all of itself: the pane under it is not painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    refresh_ = new ov::CRoundButton(QStringLiteral("조회"), this, handle(), kRefresh);
    refresh_->backColor = QColor(241, 234, 217);
    refresh_->borderColor = kLine;
    refresh_->textColor = kNeutral;
    refresh_->font = ovp::FaceFont(QStringLiteral("굴림"), 9);
}

void CJANSumWnd::resizeEvent(QResizeEvent*)
{
    // The button takes the right end of the strip, which ValueRect keeps free by ending the last
    // column at width() - 50.
    refresh_->setGeometry(width() - 48, 1, 47, 47);
}

ovp::LRESULT CJANSumWnd::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    // The low 16 bits of wParam are the control's id. The button was given this window's handle,
    // so its command arrives here and not at the pane.
    if (msg == ov::WM_COMMAND && (wParam & 0xFFFF) == kRefresh) {
        if (onRefresh_)
            onRefresh_();
        return 0;
    }
    return WidgetWindow::WindowProc(msg, wParam, lParam);
}

namespace {
constexpr int kLabelX[4] = {0, 154, 289, 443};
constexpr int kValueX[4] = {68, 223, 357, 511};
}  // namespace

// Cells run left to right, four to a line of 25 pixels: cell 5 is column 1 of the second line, so
// its label starts at x = 154, y = 25 and is 223 - 154 = 69 wide.
QRect CJANSumWnd::LabelRect(int cell) const
{
    const int col = cell % 4, top = (cell / 4) * 25;
    return QRect(kLabelX[col], top, kValueX[col] - kLabelX[col], 25);
}

// A value ends where the next column's label starts; the last column takes what remains before the
// button. At the full strip width of 640 that is 590 - 511 = 79 pixels, and below 561 nothing is
// left for it.
QRect CJANSumWnd::ValueRect(int cell) const
{
    const int valueEnd[4] = {154, 289, 443, width() - 50};
    const int col = cell % 4, top = (cell / 4) * 25;
    return QRect(kValueX[col], top, valueEnd[col] - kValueX[col], 25);
}

// Compares the new cells with those last shown and invalidates just the value boxes whose text or
// colour differs. Labels are left out because SummaryCells gives the same ones each time. The
// first call has nothing to compare with and repaints the whole strip.
void CJANSumWnd::Refresh()
{
    const auto cells = SummaryCells(totals_ ? totals_() : BalanceTotals{});
    if (!cells_) {
        cells_ = cells;
        update();
        return;
    }
    QRegion changed;
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].value != (*cells_)[i].value || cells[i].colour != (*cells_)[i].colour)
            changed += ValueRect(int(i));
    cells_ = cells;
    if (!changed.isEmpty())
        update(changed);
}

void CJANSumWnd::paintEvent(QPaintEvent* e)
{
    ++paints_;
    // A paint can come before the first Refresh, so the cells are then worked out here; later
    // paints draw the stored cells and do not ask for the totals again.
    if (!cells_)
        cells_ = SummaryCells(totals_ ? totals_() : BalanceTotals{});
    QPainter p(this);
    // The strip is marked opaque, so Qt does not clear it beforehand: the exposed area has to be
    // filled here, including the parts outside the cells.
    p.fillRect(e->rect(), Qt::white);
    p.setFont(font_);
    for (int i = 0; i < 8; ++i) {
        const QRect label = LabelRect(i), value = ValueRect(i);
        // After a Refresh that changed one value, the other cells are skipped here.
        if (!e->region().intersects(label.united(value)))
            continue;
        const SummaryCell& cell = (*cells_)[std::size_t(i)];
        p.fillRect(label, QColor(232, 232, 232));
        p.setPen(QColor(160, 160, 160));
        p.drawRect(label.adjusted(0, 0, 0, -1));
        p.drawRect(value.adjusted(0, 0, -1, -1));
        p.setPen(kNeutral);
        texts_.Draw(p, label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromUtf16(cell.label));
        p.setPen(cell.colour);
        texts_.Draw(p, value.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                    QString::fromStdU16String(cell.value));
    }
}

CJANWnd::CJANWnd(const BalanceHosts& hosts, const ov::grid::LayoutFolders& folders, QWidget* parent)
    : ovp::WidgetWindow({}, "CJANWnd", parent), lists_(hosts.lists), relay_(hosts.relay), stocks_(hosts.stocks),
      screen_(hosts.screen)
{
    auto arrow = [&](const QString& text, int id) {
        auto* b = new ov::CRoundButton(text, this, handle(), id);
        b->backColor = QColor(214, 205, 190);
        b->borderColor = kLine;
        b->textColor = kNeutral;
        b->font = ovp::FaceFont(QStringLiteral("굴림"), 8);
        return b;
    };
    scrollLeft_ = arrow(QStringLiteral("◀"), kRowRight);
    scrollRight_ = arrow(QStringLiteral("▶"), kRowLeft);
    summary_ = new CJANSumWnd([this] { return lists_.Totals(); }, [this] { OnRefresh(); }, this);
    summaryTimer_ = new QTimer(this);
    summaryTimer_->setSingleShot(true);
    summaryTimer_->setInterval(kSummaryPeriodMs);
    // Changes that came while the timer ran are drawn by one call at its end. The flag is cleared
    // before the call, and the timer, being single-shot, is already inactive, so SummaryChanged
    // refreshes at once and starts a new period. With summary_ as the context object, the
    // connection ends when the strip is destroyed.
    QObject::connect(summaryTimer_, &QTimer::timeout, summary_, [this] {
        if (std::exchange(summaryDue_, false))
            SummaryChanged();
    });
    recordsFrame_ = new QTimer(this);
    recordsFrame_->setSingleShot(true);
    recordsFrame_->setInterval(kFrameMs);
    QObject::connect(recordsFrame_, &QTimer::timeout, this, [this] { TakeChangedRecords(); });
    list_ = new ov::grid::COVListCtrl(stocks_.StockHub(), folders, this);
    list_->Model().kind = ov::grid::kKindAccount;
    list_->SetGridType(ov::grid::kSubBalance);
    list_->setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
    list_->mainView = screen_.MainView();
    list_->parentWindow = handle();
    SetBadgeImages(*list_);
    // The two charts are made when their tab is first chosen (MakeChart); the news panel then too,
    // or after the first frame, which it is not in.
    if (const WindowSeams* seams = screen_.Seams()) {
        // MakeChart does not handle this chart, so it is made here and stays hidden until
        // SwitchContent shows it.
        pxrChart_ = seams->Make(ChildKind::BalancePxrChart, this);
        pxrChart_->hide();
    }
    LaterBuilds::Add(this, [this] { News(); });
    tabBar_ = new CJANMenuWnd([this](ov::ListKind id) { OnTab(id); }, this);
    // The pane starts on the balance list.
    const ov::ListKind previous = lists_.ShownList();
    // The list is stored before the message is posted, because SwitchContent reads the shown list
    // and not the message's parameter. If the balance list was already the shown one, nothing is
    // posted and no query goes out from here.
    lists_.SetShownList(ov::lists::kBalance);
    tabBar_->Check(ov::lists::kBalance);
    if (previous != ov::lists::kBalance)
        ovp::PostMessage(handle(), ov::link::UM_BALANCE_LIST, ov::ToInt(ov::lists::kBalance), 0);
}

CJANWnd::~CJANWnd() = default;

// The list kinds share the one grid. A chart or the news gives null until its window has been
// made, and stays null when the screen has no seams, so callers have to check.
QWidget* CJANWnd::Content(ov::ListKind kind) const
{
    switch (kind) {
    case ov::lists::kStockChart:
        return stockChart_.get();
    case ov::lists::kOChart:
        return oChart_.get();
    case ov::lists::kPxrChart:
        return pxrChart_.get();
    case ov::lists::kNews:
        return news_.get();
    default:
        return list_;
    }
}

ov::ListKind CJANWnd::Shown() const
{
    return lists_.ShownList();
}

void CJANWnd::SetChartData(int chartId, const std::u16string& data, const std::u16string& quote)
{
    charts_.SetChartData(chartId, data, quote);
}

std::u16string CJANWnd::ChartPeriod(int chartId) const
{
    return charts_.ChartPeriod(chartId);
}

bool CJANWnd::ApplyQuote(int chartId, const ov::Packet& trade)
{
    return charts_.ApplyQuote(chartId, trade);
}

// Makes the panel on the first call and returns the same one afterwards, so it does not matter
// whether the deferred build or a click on the tab comes first. Without seams it returns null.
QWidget* CJANWnd::News()
{
    const WindowSeams* seams = screen_.Seams();
    if (!news_ && seams) {
        news_ = seams->Make(ChildKind::BalanceNews, this);
        news_->hide();
    }
    return news_.get();
}

void CJANWnd::RequestNews()
{
    // Made before its tab is first shown (OnTab) and kept to the end: the view's worker asks only
    // while the tab shows, and may read its handle from its thread then.
    if (news_)
        ovp::Post<UmNewsRequest>(news_->handle(), 1, 0);
}

// Does nothing for kinds other than the stock chart and the O chart, or when the chart exists
// already, so OnTab can call it for any tab.
void CJANWnd::MakeChart(ov::ListKind kind)
{
    const bool stock = kind == ov::lists::kStockChart;
    const WindowSeams* seams = screen_.Seams();
    if (!seams || (!stock && kind != ov::lists::kOChart))
        return;
    std::unique_ptr<ovp::WidgetWindow>& chart = stock ? stockChart_ : oChart_;
    if (chart)
        return;
    chart = seams->Make(stock ? ChildKind::BalanceStockChart : ChildKind::BalanceOChart, this);
    chart->hide();
    // The model is attached under the chart id that SetChartData, ChartPeriod and ApplyQuote pass
    // on: 5 for the stock chart, 6 for the O chart. A window of another type made by the seams is
    // still shown but has no model attached.
    if (auto* c = dynamic_cast<charts::COVChartWnd*>(chart.get()))
        charts_.Attach(stock ? 5 : 6, c->Model());
}

void CJANWnd::OnTab(ov::ListKind id)
{
    // Before the view's worker can read the tab as shown: it reaches the chart's model and the news
    // panel's handle from then on.
    MakeChart(id);
    if (id == ov::lists::kNews)
        News();
    // The former tab is read before it is overwritten. Choosing the tab already shown posts
    // nothing, so its rows stay and no new request is sent.
    const ov::ListKind previous = Shown();
    lists_.SetShownList(id);
    tabBar_->Check(id);
    if (previous != id)
        ovp::PostMessage(handle(), ov::link::UM_BALANCE_LIST, static_cast<ovp::WPARAM>(ov::ToInt(id)), 0);
}

void CJANWnd::OnRefresh()
{
    // Posted before the query is sent, so a UM_LIST_CHANGED posted for the answer lies behind it
    // in the queue. In the other order the clear could wipe the fresh rows.
    ovp::PostMessage(handle(), ov::link::UM_BALANCE_LIST_CLEAR, ov::ToInt(ov::lists::kBalance), 0);
    ov::Packet p(ov::kind::kQuery);
    p.AddTagInt64(ov::tag::IDX, ov::ToInt(ov::lists::kBalance));
    p.AddTagInt64(ov::tag::CALL, 1);
    lists_.SendEngine(p);
}

// Asks for the current stock's data in the period the chart is set to. The chart gets the code
// before the request goes out; a window that is not a COVChartWnd, or none at all, leaves the
// period at "m1".
void CJANWnd::SendChartRequest(QWidget* chart, int chartId)
{
    const std::u16string code = screen_.CurrentCode();
    std::u16string period = u"m1";
    if (auto* c = dynamic_cast<charts::COVChartWnd*>(chart)) {
        c->SetCode(code);
        const std::string tm = c->Period();
        // Copies the period character by character into 16-bit units, which is right for ASCII
        // texts such as "m1" but would not decode UTF-8.
        period.assign(tm.begin(), tm.end());
    }
    ov::Packet p(ov::kind::kChartData);
    p.AddTag(ov::tag::STKCD, ov::Packet::FreeText(code));
    p.AddTag(ov::tag::TM, period);
    p.AddTagInt64(ov::tag::CHART_ID, chartId);
    p.AddTagInt64(ov::tag::CNT, 1200);
    relay_.SendRelay(p);
}

// SwitchContent hides the other content windows, so the first visible one is the content. While
// the pane itself is hidden Qt reports its children as not visible, and the result is null.
QWidget* CJANWnd::Visible() const
{
    for (QWidget* w : {static_cast<QWidget*>(list_), Content(ov::lists::kStockChart), Content(ov::lists::kOChart),
                       Content(ov::lists::kPxrChart), Content(ov::lists::kNews)})
        if (w && w->isVisible())
            return w;
    return nullptr;
}

// Places the children for the shown tab and also shows or hides the totals strip, so it has to run
// after a change of tab as well as on a resize. The tab bar ends 50 pixels short of the right edge
// to leave room for the two arrows, and heights are kept from going negative in a very low pane.
void CJANWnd::Layout()
{
    const int w = width(), h = height();
    tabBar_->setGeometry(0, 0, std::max(0, w - 50), kTabHeight - 1);
    scrollLeft_->setGeometry(w - 43, 2, 17, 20);
    scrollRight_->setGeometry(w - 25, 2, 17, 20);
    const bool balance = Shown() == ov::lists::kBalance;
    summary_->setVisible(balance);
    summary_->setGeometry(0, kTabHeight, std::min(w, 640), kSummaryHeight);
    // One content top for switching and resizing alike, and every content window placed.
    const int top = balance ? kTabHeight + kSummaryHeight : kTabHeight;
    const QRect area(0, top, w, std::max(0, h - top));
    for (QWidget* c : {static_cast<QWidget*>(list_), Content(ov::lists::kStockChart), Content(ov::lists::kOChart),
                       Content(ov::lists::kPxrChart), Content(ov::lists::kNews)})
        if (c)
            c->setGeometry(area);
}

// Goes by the list shown at the time the message is handled. After two quick clicks both messages
// therefore switch to the second tab, and its request is sent twice.
void CJANWnd::SwitchContent()
{
    // A chart tab's window was made when the tab was chosen (OnTab), the only way a chart is shown.
    const ov::ListKind kind = Shown();
    Layout();
    QWidget* shown = Content(kind);
    for (QWidget* c : {static_cast<QWidget*>(list_), Content(ov::lists::kStockChart), Content(ov::lists::kOChart),
                       Content(ov::lists::kPxrChart), Content(ov::lists::kNews)})
        if (c && c != shown)
            c->hide();
    if (!IsListKind(kind)) {
        if (shown)
            shown->show();
        if (const int chartId = ov::lists::BalanceChartId(kind))
            SendChartRequest(shown, chartId);
        // The news tab shows the current stock's news afresh.
        if (kind == ov::lists::kNews)
            RequestNews();
        return;
    }
    ov::Packet p(ov::kind::kQuery);
    p.AddTagInt64(ov::tag::IDX, ov::ToInt(kind));
    // The order log is asked for a range of dates; both ends are the trade date, so it covers that
    // one day.
    if (kind == ov::lists::kOrderLog) {
        const int date = stocks_.TradeDate();
        p.AddTagInt64(ov::tag::FROMDT, date);
        p.AddTagInt64(ov::tag::TODT, date);
    }
    // The order matters: the old rows go first, the layout is saved while the grid still has the
    // type it belongs to, and then the type changes. The query comes last, when the grid is empty
    // and ready for Rebuild to fill.
    list_->SetRows({}, false);
    list_->Model().SaveLayout();
    list_->SetGridType(ov::ToInt(kind));
    list_->show();
    lists_.SendEngine(p);
}

void CJANWnd::Rebuild(ov::ListKind kind)
{
    // Open orders and account amounts matter outside their own list, so both are handled before
    // the return for kinds that are not shown.
    if (kind == ov::lists::kOpenOrders)
        screen_.OpenOrdersChanged();
    if (kind == ov::lists::kAccountAmounts && summary_->isVisible())
        summary_->Refresh();
    if (kind != Shown() || !IsListKind(kind))
        return;
    std::vector<ov::grid::RowPtr> rows;
    std::u16string codes;
    for (ov::grid::AccountRow& row : lists_.Rows(kind)) {
        // The code is read before the row is moved from. Each row adds its code and a bar, so two
        // rows give "005930|000660|"; a stock with two rows appears twice, and an empty list gives
        // an empty text, which is sent and stored too.
        codes += row.Text(0);
        codes += u'|';
        rows.push_back(ov::grid::MakeRow(std::move(row)));
    }
    list_->SetRows(std::move(rows), true);
    if (kind == ov::lists::kBalance)
        summary_->Refresh();
    ov::Packet p(ov::kind::kBalanceQuotes);
    p.AddTag(ov::tag::SHCODES, ov::Packet::FreeText(codes));
    relay_.SendRelay(p);
    lists_.SetCodeList(codes);
}

// Renews the rows like Rebuild, but asks for no quotes and leaves the code list alone.
void CJANWnd::RedrawRows()
{
    if (!IsListKind(Shown()) || !list_->isVisible())
        return;
    std::vector<ov::grid::RowPtr> rows;
    for (ov::grid::AccountRow& row : lists_.Rows(Shown()))
        rows.push_back(ov::grid::MakeRow(std::move(row)));
    list_->SetRows(std::move(rows), true);
}

// Searches the grid for the record and replaces that row alone. A key that no row has is ignored,
// so a record of a list not shown does no harm. The loop ends with the first match, and rows, a
// reference into the grid's model, is not used after UpdateRow.
void CJANWnd::RedrawRecord(const std::u16string& key)
{
    const ov::ListKind kind = Shown();
    if (!IsListKind(kind) || !list_->isVisible())
        return;
    const std::vector<ov::grid::RowPtr>& rows = list_->Model().Rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto* row = rows[r] ? std::get_if<ov::grid::AccountRow>(rows[r].get()) : nullptr;
        if (!row || !RowHasKey(kind, *row, key))
            continue;
        // A record gone meanwhile keeps its row until the list's own rebuild.
        if (auto fresh = lists_.Row(kind, key))
            list_->UpdateRow(static_cast<int>(r), ov::grid::MakeRow(std::move(*fresh)));
        return;
    }
}

// The first change after a quiet time is drawn at once, then the timer starts and the changes of
// the next kFrameMs are taken together. When a turn finds no keys the timer is not started again,
// and the next UM_BALANCE_RECORDS is handled immediately.
void CJANWnd::TakeChangedRecords()
{
    const std::vector<ChangedRecords::Key> keys = lists_.TakeChanged();
    if (keys.empty())
        return;
    for (const ChangedRecords::Key& k : keys)
        RedrawRecord(k.key);
    if (Shown() == ov::lists::kBalance)
        SummaryChanged();
    recordsFrame_->start();
}

// Refreshes at once when the timer is idle and otherwise just notes that a refresh is due. Three
// changes within one period thus cost two refreshes: one for the first, one at the end for the
// other two.
void CJANWnd::SummaryChanged()
{
    if (summaryTimer_->isActive()) {
        summaryDue_ = true;
        return;
    }
    summary_->Refresh();
    summaryTimer_->start();
}

ovp::LRESULT CJANWnd::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    // The list messages' wParam is a list kind, UM_PACKET's a packet kind.
    const int code = static_cast<int>(wParam);
    const ov::ListKind kind{code};
    switch (msg) {
    case UM_BALANCE_RECORDS:
        // While the timer runs the message can be dropped, because its timeout takes the waiting
        // records anyway.
        if (!recordsFrame_->isActive())
            TakeChangedRecords();
        return 0;
    case ov::link::UM_BALANCE_LIST:
        SwitchContent();
        return 0;
    case ov::link::UM_LIST_CHANGED:
        Rebuild(kind);
        return 0;
    case ov::link::UM_BALANCE_LIST_CLEAR:
        // The user may have changed tabs since the message was posted; the rows of another list
        // must not be cleared.
        if (kind == Shown() && list_->isVisible())
            list_->SetRows({}, false);
        return 0;
    case ov::link::UM_PACKET:
        // One record changed (by an order event or a quote): its row alone; quotes refreshed: every
        // row. Then the summary.
        if (const ov::PacketKind packet{code}; packet == ov::kind::kOrderEvent || packet == ov::kind::kQuote)
            ovp::Handle<UmBalanceRecord>(
                msg, wParam, lParam, [this](ovp::WPARAM, std::unique_ptr<std::u16string> key) { RedrawRecord(*key); });
        else
            RedrawRows();
        if (Shown() == ov::lists::kBalance)
            SummaryChanged();
        return 0;
    case ov::WM_COMMAND:
        if ((wParam & 0xFFFF) == kRowLeft || (wParam & 0xFFFF) == kRowRight)
            tabBar_->Scroll(static_cast<int>(wParam & 0xFFFF));
        return 0;
    default:
        break;
    }
    // The double click is routed although it does nothing here, so that its GridMessage is taken
    // over and freed; other messages go to the base class.
    return ovp::MessageRouter(msg, wParam, lParam)
        .On<ov::grid::UmGridDoubleClick>([](ovp::WPARAM, std::unique_ptr<ov::grid::GridMessage>) {
            // The click before it did the row's action; the double click adds none.
        })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

void CJANWnd::resizeEvent(QResizeEvent*)
{
    Layout();
}

void CJANWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBack);
    p.setPen(kLine);
    p.drawLine(0, 24, width(), 24);
}

}  // namespace ovui
