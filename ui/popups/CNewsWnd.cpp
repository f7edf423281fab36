/*
 * Shows a news panel with the chosen item's text above a list of titles, divided by a movable
 * splitter. RequestNews asks feed_ for a URL and starts the download; Finished hands the reply
 * back to feed_, repaints the list and posts a message that makes ShowBody load the text of the
 * selected row. The list reads the same feed_ by reference and keeps the selection, but it fetches
 * nothing itself: clicks and scrolling past the end go to the panel as messages. The web view is
 * made on show, and body_ holds the text until its page has loaded.
 */
#include "ui/popups/CNewsWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

#include "common/packet/PacketTags.h"
#include "common/ui/CBitButton.h"
#include "common/ui/CMySplitter.h"
#include "common/ui/COVCheckbox.h"
#include "common/ui/CommonResources.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/grid/GridActions.h"
#include "common/ui/picker/CPickerOwner.h"
#include "common/ui/picker/CStkWnd.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/log/Log.h"
#include "platform/shell/HtmlPanel.h"
#include "ui/popups/PopupResources.h"

namespace ovui {
namespace {

constexpr ovp::log::Source kLog{"OV2"};
const QColor kNewsBack(238, 227, 197);
const QColor kNewsSplitterLine(208, 192, 155);
const QColor kNewsSeparator(216, 216, 216);
const QColor kNewsSelectedRow(222, 236, 231);
const QColor kNewsTimeText(119, 127, 129);
const QColor kNewsPickerFrame(128, 128, 128);
constexpr int kNewsSplitterThickness = 9;
constexpr int kNewsTimeWidth = 118;

// The body page: one block "bdy" and setBdy, which puts its argument in the block.
constexpr char16_t kNewsBodyPage[] =
    u"<html><head><meta charset=\"utf-8\"><style>body{margin:0;background:#fff}"
    u"#bdy{font-family:Gulim,Dotum,'NanumGothic',sans-serif;font-size:13px;line-height:25px;"
    u"padding:0 10px 30px 0}</style>"
    u"<script>function setBdy(s){var b=document.getElementById('bdy');b.innerHTML='';b.innerHTML=s;}</script>"
    u"</head><body><div id=\"bdy\"></div></body></html>";

using UmNewsShowBody = ovp::ValueMessage<CNewsWnd::UM_NEWS_SHOW_BODY>;
using UmNewsMore = ovp::ValueMessage<CNewsWnd::UM_NEWS_MORE>;
using UmSplitterMoved = ovp::ValueMessage<ov::link::UM_SPLITTER_MOVED>;

}  // namespace

// --- the title list --------------------------------------------------------------------------

CMyListCtrl::CMyListCtrl(CNewsWnd& owner, const NewsFeed& feed, QWidget* parent)
    : ovp::WidgetWindow({}, "CMyListCtrl", parent), owner_(owner), feed_(feed), bar_(new QScrollBar(Qt::Vertical, this))
{
    bar_->setObjectName(QStringLiteral("101"));
    // The range stays empty until the first paint sets it from the record count.
    bar_->setRange(0, 0);
    bar_->setPageStep(0);
    // Line steps 1, page steps 5, the ends and the thumb: each kept in range by the bar.
    QObject::connect(bar_, &QScrollBar::actionTriggered, bar_, [this](int action) {
        // Qt emits this signal before it changes the value, so value() is still the old position
        // and the steps are counted from it. A page step of 0 on the bar means that the 5 rows
        // come from here.
        int pos = bar_->value();
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            pos += 1;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            pos -= 1;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            pos += 5;
            break;
        case QAbstractSlider::SliderPageStepSub:
            pos -= 5;
            break;
        case QAbstractSlider::SliderToMinimum:
            pos = bar_->minimum();
            break;
        case QAbstractSlider::SliderToMaximum:
            pos = bar_->maximum();
            break;
        case QAbstractSlider::SliderMove:
            // During a drag the new place is in sliderPosition, while value() still lags behind.
            pos = bar_->sliderPosition();
            break;
        default:
            return;
        }
        pos = std::clamp(pos, bar_->minimum(), bar_->maximum());
        // Qt takes the slider position as the new value once this handler returns, so writing it
        // here replaces the step Qt had worked out. The repaint asked for by Scrolled comes later
        // and sees the new value.
        bar_->setSliderPosition(pos);
        Scrolled(pos);
    });
    setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
}

// The end lies one row past the point where the last record comes into view. With 30 records and a
// height of 250, 10 rows fit and the result is 21, which leaves one blank row at the bottom; with
// 5 records the sum is -4 and the result 0.
int CMyListCtrl::RangeMax() const
{
    // Never below 0, however few the records.
    return std::max(0, feed_.Count() - height() / kRowHeight + 1);
}

void CMyListCtrl::Reset()
{
    // The old row number would point into another set of records after a reload, so the selection
    // returns to the first one. The next paint sets the range again.
    selected = 0;
    bar_->setRange(0, 0);
    bar_->setValue(0);
}

void CMyListCtrl::Scrolled(int position)
{
    // An empty range of 0 to 0 also counts as being at the end, so a scroll in a list that does
    // not fill its height asks for more.
    if (position < bar_->maximum())
        update();
    else
        ovp::SendMessage(owner_.handle(), CNewsWnd::UM_NEWS_MORE, 0, 0);
}

void CMyListCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kNewsBack);
    const int right = width() - bar_->width();
    // One row more than fits covers the part row at the bottom: a height of 260 gives 11.
    const int rows = height() / kRowHeight + 1;
    const int first = bar_->value();
    const auto& records = feed_.Records();
    for (int i = 0; i < rows; ++i) {
        const int index = first + i;
        const QRect row(0, i * kRowHeight, right, kRowHeight);
        // The fill and the separator come before the bounds check, so rows without a record still
        // get their lines.
        if (index == selected)
            p.fillRect(row, kNewsSelectedRow);
        p.setPen(kNewsSeparator);
        p.drawLine(row.left(), row.bottom(), row.right(), row.bottom());
        if (index < 0 || index >= static_cast<int>(records.size()))
            continue;
        const ov::Packet& r = records[static_cast<std::size_t>(index)];
        // The title stops where the time column starts; in a very narrow list its width becomes 0,
        // not negative.
        const QRect title(row.left() + 5, row.top(), std::max(0, right - kNewsTimeWidth - 5), kRowHeight);
        p.setPen(Qt::black);
        p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(QString::fromStdU16String(r.GetTag(ov::tag::TIT)), Qt::ElideRight,
                                              title.width()));
        p.setPen(kNewsTimeText);
        p.drawText(QRect(right - kNewsTimeWidth, row.top(), kNewsTimeWidth, kRowHeight),
                   Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, NewsFeed::FormatDt(r.GetTag(ov::tag::DT)));
    }
    if (!notice.isEmpty()) {
        // The notice takes the first free row under the records, for example row 3 when 3 records
        // are shown from the top. When the records fill the view it is drawn over the last painted
        // row.
        const int shown = std::max(0, static_cast<int>(records.size()) - first);
        const QRect line(5, std::min(shown, rows - 1) * kRowHeight, std::max(0, right - 10), kRowHeight);
        p.setPen(QColor(207, 0, 0));
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(notice, Qt::ElideRight, line.width()));
    }
    // Every paint refreshes the range, which picks up both new records and a new height. Qt pulls
    // the value back by itself if the range has shrunk.
    bar_->setRange(0, RangeMax());
}

void CMyListCtrl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // With the bar at 4, a click at y 60 falls in painted row 2 and so picks record 6. Clicks on
    // the scroll bar strip or below the last record change nothing.
    const int row = bar_->value() + e->position().toPoint().y() / kRowHeight;
    if (e->position().x() >= width() - bar_->width() || row < 0 || row >= feed_.Count())
        return;
    // Set before the message goes out: SendMessage runs ShowBody at once, and that reads the
    // selection.
    selected = row;
    ovp::SendMessage(owner_.handle(), CNewsWnd::UM_NEWS_SHOW_BODY, 0, 0);
    update();
}

void CMyListCtrl::wheelEvent(QWheelEvent* e)
{
    // The position before the turn decides, so a turn that reaches the end repaints, and one that
    // starts there asks for the next page.
    const int before = bar_->value();
    bar_->setValue(before + (e->angleDelta().y() > 0 ? -1 : 1));
    if (before < bar_->maximum())
        update();
    else
        ovp::SendMessage(owner_.handle(), CNewsWnd::UM_NEWS_MORE, 0, 0);
    e->accept();
}

void CMyListCtrl::resizeEvent(QResizeEvent*)
{
    if (width() > 0 && height() > 0) {
        // The bar is placed by hand along the right edge; painting and clicks subtract its width,
        // so it must keep to this strip.
        const int w = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        bar_->setGeometry(width() - w, 0, w, height());
    }
}

// --- the pickers' owner ----------------------------------------------------------------------

// --- the panel -------------------------------------------------------------------------------

CNewsWnd::CNewsWnd(NewsHost link, QWidget* parent)
    : ovp::WidgetWindow({}, "CNewsWnd", parent), link_(std::move(link)), feed_(link_.server)
{
    // Qt does not clear the background with this attribute, so paintEvent has to fill the whole
    // area itself. In the initializers above, feed_ takes its server from link_ because the
    // parameter has already been moved from; link_ must therefore stay declared before feed_.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto box = [this](int id, const QString& text) {
        auto* b = new ov::COVCheckbox(text, this, handle(), id);
        b->style = 1;
        b->backColor = kNewsBack;
        b->setObjectName(QString::number(id));
        return b;
    };
    stockBox_ = box(kStockNews, QStringLiteral("종목뉴스"));
    allBox_ = box(kAllNews, QStringLiteral("전체뉴스"));
    // Sets the starting choice without a request; the first download waits for a message, a
    // command or a chosen stock.
    stockBox_->SetCheck(true);
    popoutButton_ = new ov::CBitButton(this, handle(), kPopout, &PopupResources());
    popoutButton_->hoverImage = true;
    popoutButton_->LoadFaceBitmap(IDB_NEWS_POPOUT);
    list_ = new CMyListCtrl(*this, feed_, this);
    splitter_ = new ov::CMySplitter;
    splitter_->Create(this, handle(), false, this, 0, kNewsSplitterThickness, kNewsBack, kNewsSplitterLine);
    // Has to be set before Layout, which reads a ratio of 0 or less as one half.
    ratio_ = 0.7;
    body_ = feed_.BodyHtml(0);
    Layout();
}

CNewsWnd::~CNewsWnd() = default;

ov::COVCheckbox* CNewsWnd::Box(int id) const
{
    return id == kStockNews ? stockBox_ : id == kAllNews ? allBox_ : nullptr;
}

bool CNewsWnd::StockNews() const
{
    return stockBox_->GetCheck();
}

void CNewsWnd::RequestNews(const std::u16string& dt, bool reload)
{
    // Stands for the whole market, and also remains when stock news is wanted but the host gives
    // no source for the current code.
    std::u16string code = u"ALL";
    if (StockNews()) {
        if (popup_)
            code = codePicker_->GetText().toStdU16String();
        else if (link_.currentCode)
            code = link_.currentCode();
    }
    // Selection and scroll range are cleared before the new request, while a further page leaves
    // both alone.
    if (reload)
        list_->Reset();
    const NewsFeed::Request r = feed_.Ask(code, dt, reload);
    // The reply may come after the window is gone, so the callback checks this handle before it
    // touches the object. The generation travels with the request and lets feed_ recognise a reply
    // that a later request has overtaken.
    ovp::Hwnd self = handle();
    // One page of the list is small: a larger or endless answer is cut off at the page's cap.
    http_.get(
        r.url, r.headers,
        [this, self, generation = r.generation](ovp::HttpResponse reply) {
            if (ovp::IsWindow(self))
                Finished(generation, reply);
        },
        {}, ovp::LimitsFor(ovp::DownloadKind::NewsPage));
    if (reload)
        list_->update();
}

void CNewsWnd::Finished(int generation, const ovp::HttpResponse& reply)
{
    const NewsFeed::Outcome outcome = feed_.Finish(generation, reply);
    // A stale reply must not touch the notice or the list, which belong to a newer request by now.
    if (outcome == NewsFeed::Outcome::Stale)
        return;
    // A page that did not come (no answer in time, too large, cut short) is said in the list;
    // the next request tries again.
    list_->notice = outcome == NewsFeed::Outcome::Failed
                        ? QStringLiteral("뉴스를 받지 못했습니다. 잠시 후 다시 시도해 주십시오.")
                        : QString();
    list_->update();
    if (outcome != NewsFeed::Outcome::Taken) {
        // With a reply from the server the log gets its status, otherwise the transport error.
        kLog.warn("news page not loaded: %s",
                  (reply.ok ? QStringLiteral("status %1").arg(reply.status) : reply.error).toUtf8().constData());
        return;
    }
    // Posted, not sent, so the body is refreshed after this handler has returned. A further page
    // comes through here too; the selection has not moved, so the same item is shown again.
    ovp::PostMessage(handle(), UM_NEWS_SHOW_BODY, 0, 0);
}

QString CNewsWnd::Notice() const
{
    return list_->notice;
}

void CNewsWnd::More()
{
    // The DT of the last record held is the key for the page after it, and the records already
    // listed stay.
    if (feed_.WantsMore())
        RequestNews(feed_.LastDt(), false);
}

void CNewsWnd::ShowBody()
{
    // Kept even when the page cannot take it yet; the loadFinished handler in MakeBrowser passes
    // it on later.
    body_ = feed_.BodyHtml(list_->selected);
    if (browser_ && browserLoaded_)
        browser_->callScript(QStringLiteral("setBdy"), body_);
}

void CNewsWnd::SelectStock(const std::shared_ptr<const ov::Packet>& stock)
{
    // News of the whole market does not depend on a stock, so a new choice is ignored while that
    // box is ticked.
    if (!StockNews() || !stock)
        return;
    // The pickers must be filled before the request, since in pop-out mode RequestNews reads the
    // code from the picker's text. In the pane it asks the host for the current code instead.
    if (popup_) {
        codePicker_->Edit()->setText(QString::fromStdU16String(stock->GetTag(ov::tag::SHCODE)));
        namePicker_->Edit()->setText(QString::fromStdU16String(stock->GetTag(ov::tag::HNAME)));
    }
    RequestNews(u"N", true);
}

void CNewsWnd::Command(int id)
{
    switch (id) {
    case kStockNews:
    case kAllNews:
        // The two boxes work as a pair with exactly one ticked. Clicking the ticked one leaves it
        // ticked and loads the news again.
        stockBox_->SetCheck(id == kStockNews);
        allBox_->SetCheck(id == kAllNews);
        RequestNews(u"N", true);
        break;
    case kPopout:
        if (link_.openFloating)
            link_.openFloating();
        break;
    default:
        break;
    }
}

void CNewsWnd::SetPopupMode()
{
    // From here on Layout and paintEvent count on the pickers, so both must be created before this
    // method returns or calls Layout.
    popup_ = true;
    popoutButton_->hide();
    // The pickers report to this owner, whose callback leads a choice into SelectStock like one
    // made elsewhere.
    pickerOwner_ = std::make_unique<ov::picker::CPickerOwner>(
        this, "CNewsPickers", [this](const ov::picker::StockPtr& stock) { SelectStock(stock); });
    codePicker_ = new ov::picker::CStkWnd(pickerOwner_->handle(), link_.mainWindow, this, ov::IDB_PICKER_SEARCH,
                                          ov::IDB_PICKER_DROP);
    codePicker_->codeMode = 1;
    codePicker_->setObjectName(QString::number(kCodePicker));
    // Both corners belong to the rectangle, so (5,5) to (101,24) is 97 wide and 20 high.
    codePicker_->setGeometry(QRect(QPoint(5, 5), QPoint(101, 24)));
    namePicker_ = new ov::picker::CStkWnd(pickerOwner_->handle(), link_.mainWindow, this);
    namePicker_->setObjectName(QString::number(kNamePicker));
    namePicker_->setGeometry(QRect(QPoint(110, 5), QPoint(226, 24)));
    for (auto* picker : {codePicker_, namePicker_}) {
        picker->setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
        if (link_.stocks)
            picker->stockList = link_.stocks();
        picker->show();
    }
    if (link_.recentStocks)
        codePicker_->recentList = link_.recentStocks();
    setTabOrder(codePicker_->Edit(), namePicker_->Edit());
    Layout();
    // The view's stock, when it has one, is the window's first.
    const std::u16string code = link_.currentCode ? link_.currentCode() : std::u16string();
    // The first stock is sent as a posted message, so its request starts only after the pop-out
    // setup is complete. Without a code or a lookup function nothing is posted, and the pickers
    // stay as they are.
    if (auto stock = code.empty() || !link_.findStock ? nullptr : link_.findStock(code))
        ovp::Post<ov::grid::UmSelectStock>(
            handle(), 0, std::make_unique<ov::grid::GridMessage>(ov::grid::GridMessage{stock, nullptr, 0}));
}

void CNewsWnd::Layout()
{
    const int w = width(), h = height();
    // The boxes move right in pop-out mode to clear the name picker, which ends at x 226.
    const int x101 = popup_ ? 232 : 5, x102 = popup_ ? 310 : 78;
    stockBox_->setGeometry(x101, 5, 74, 20);
    allBox_->setGeometry(x102, 5, 74, 20);
    popoutButton_->move(w - popoutButton_->width() - 10, 5);
    const int area = std::max(0, h - kTop);
    // A height of 529 leaves an area of 500 below the top strip. At a ratio of 0.7 the splitter
    // sits at y 379, the body gets 350 pixels and the list starts at 388.
    const int top = kTop + static_cast<int>(area * (ratio_ <= 0 ? 0.5 : ratio_));
    splitter_->area = QRect(0, kTop, w, area);
    splitter_->setGeometry(0, top, w, kNewsSplitterThickness);
    PlaceBody(QRect(0, kTop, w, std::max(0, top - kTop)));
    // Built from two corners that both count, hence the w - 1 and h - 1.
    list_->setGeometry(QRect(QPoint(0, top + kNewsSplitterThickness), QPoint(w - 1, h - 1)));
}

void CNewsWnd::PlaceBody(const QRect& r)
{
    // Remembered because Layout runs in the constructor, before there is a web view; MakeBrowser
    // uses it when it creates one.
    bodyRect_ = r;
    if (browser_)
        browser_->setGeometry(r);
}

void CNewsWnd::MakeBrowser()
{
    // showEvent calls this on every show, so an existing view is kept.
    if (browser_ || !link_.browser)
        return;
    // No bridge: the page only shows what setBdy is given.
    browser_ = ovp::HtmlPanel::make(ovp::HtmlPanel::Kind::BrowserPanel, this);
    if (!browser_)
        return;  // without the HTML library the body stays blank
    browser_->setObjectName(QString::number(kBrowser));
    browser_->setSilent(true);
    // Connected before setHtml so that the signal cannot be missed. setBdy exists only once the
    // page has loaded, which is why ShowBody holds back its calls until this flag is set.
    QObject::connect(browser_, &ovp::HtmlPanel::loadFinished, browser_, [this](bool) {
        browserLoaded_ = true;
        browser_->callScript(QStringLiteral("setBdy"), body_);
    });
    browser_->setHtml(QString::fromUtf16(kNewsBodyPage));
    browser_->setGeometry(bodyRect_);
    browser_->show();
}

void CNewsWnd::showEvent(QShowEvent*)
{
    // Made here and not in the constructor, so a panel that is never shown starts no web view.
    MakeBrowser();
}

void CNewsWnd::resizeEvent(QResizeEvent*)
{
    if (width() >= 1 && height() >= 1)
        Layout();
}

void CNewsWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kNewsBack);
    if (popup_) {
        p.setPen(kNewsPickerFrame);
        // The rectangle is widened by one pixel to the left and top, and drawRect with a thin pen
        // reaches one past the right and bottom, so the frame runs just outside each picker.
        for (QWidget* picker : {static_cast<QWidget*>(codePicker_), static_cast<QWidget*>(namePicker_)})
            p.drawRect(picker->geometry().adjusted(-1, -1, 0, 0));
    }
}

ovp::LRESULT CNewsWnd::WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l)
{
    return ovp::MessageRouter(msg, w, l)
        .On<ov::grid::UmSelectStock>(
            [this](ovp::WPARAM, std::unique_ptr<ov::grid::GridMessage> m) { SelectStock(m->master); })
        .On<UmNewsRequest>([this](ovp::WPARAM reload, ovp::LPARAM) { RequestNews(u"N", reload != 0); })
        .On<UmNewsShowBody>([this](ovp::WPARAM, ovp::LPARAM) { ShowBody(); })
        .On<UmNewsMore>([this](ovp::WPARAM, ovp::LPARAM) { More(); })
        .On<UmSplitterMoved>([this](ovp::WPARAM, ovp::LPARAM) {
            // The reverse of the sum in Layout, so a later resize keeps the place the user chose:
            // a splitter top of 279 in a height of 529 gives 250 / 500, or 0.5. The lower bound of
            // 1 prevents a division by zero in a window no taller than the top strip.
            const int area = std::max(1, height() - kTop);
            ratio_ = double(splitter_->geometry().top() - kTop) / area;
            PlaceBody(splitter_->GetFirstPaneRect());
            list_->setGeometry(splitter_->GetSecondPaneRect());
        })
        .OnValue(ov::WM_COMMAND,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     // WM_COMMAND carries the control's id in the low 16 bits; the bits above them
                     // hold the notification code.
                     Command(static_cast<int>(id & 0xFFFF));
                     return 0;
                 })
        .Or([&] { return WidgetWindow::WindowProc(msg, w, l); });
}

}  // namespace ovui
