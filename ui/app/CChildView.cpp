#include "ui/app/CChildView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

#include "common/link/PacketKinds.h"
#include "common/numbers/NumberText.h"
#include "common/packet/Packet.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CBitButton.h"
#include "common/ui/CMySplitter.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/MarketColors.h"
#include "common/ui/grid/GridActions.h"
#include "platform/os/ProcessCpu.h"
#include "platform/text/Codepage.h"
#include "platform/window/TypedMessage.h"
#include "ui/app/AfterThisFrame.h"
#include "ui/app/AppBridge.h"
#include "ui/app/AppCharts.h"
#include "ui/app/AppResources.h"
#include "ui/app/AppViewHosts.h"
#include "ui/app/BalanceInstall.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/OrderEntryInstall.h"
#include "ui/app/PaneFrame.h"
#include "ui/app/UiMessages.h"
#include "ui/core/app/LaterBuilds.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/relay/RelayRoute.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/panes/CAlarmTopReg.h"
#include "ui/panes/CJisuWnd.h"
#include "ui/panes/COVMenuWnd.h"
#include "ui/panes/COVWnd.h"
#include "ui/panes/CSchBtnsWnd.h"
#include "ui/panes/CSocWnd.h"
#include "ui/trading/CHogaWnd.h"
#include "ui/trading/CJANWnd.h"
#include "ui/trading/COrderWnd.h"

namespace ovui {
namespace {
constexpr QColor kDark(64, 64, 64);
constexpr QColor kStatusGrey(226, 226, 226);
constexpr QColor kFlat = ov::colors::kEven;
// Where the stock header's texts are drawn: the header band left of the clip edge.
constexpr QRect kHeaderTexts(0, 25, kHeaderClipRight, 34);

QRect ToQRect(const ViewRect& r)
{
    return QRect(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
}

struct PaneInfo {
    const char16_t* name;
    std::string_view className;
    bool slim;
};
// In the order the panes are created; the names are what the user reads until a pane is built.
constexpr PaneInfo kPanes[] = {
    {u"호가", "CHogaWnd", false},         {u"주문", "COrderWnd", false}, {u"차트", "CCTWnd", false},
    {u"카테고리", "COVMenuWnd", true},    {u"잔고", "CJANWnd", false},   {u"종목리스트", "COVWnd", false},
    {u"재료 / 메모", "CSocWnd", false},   {u"지수", "CJisuWnd", true},   {u"로그", "CLogWnd", true},
    {u"최근 종목", "CSchBtnsWnd", false},
};

constexpr ovp::UINT_PTR kTimerNotice = 2015;
constexpr ovp::UINT_PTR kTimerEngineRetry = 2016;

// The log text of an order notification by IDX and side (ORDGB 1 is a sell).
const char* OrderNoticeFormat(int idx, bool sell)
{
    switch (idx) {
    case ov::alert::kBuyFill:
        return "[매수체결] %s , %s원,%d주";
    case ov::alert::kSellFill:
        return "[매도체결] %s , %s원,%d주";
    case ov::alert::kModified:
        return sell ? "[매도정정] %s , %s원,%d주" : "[매수정정] %s , %s원,%d주";
    case ov::alert::kCancelled:
        return sell ? "[매도취소] %s , %s원,%d주" : "[매수취소] %s , %s원,%d주";
    case ov::alert::kRejected:
        return sell ? "[매도주문거부] %s , %s원,%d주" : "[매수주문거부] %s , %s원,%d주";
    default:
        return nullptr;
    }
}

// Web pages the buttons open; addresses are settings of [web] in ovtrader.ini with these defaults,
// pages of the service's own server (ServiceUrl). The help buttons of the alarm bar and of the
// practice window have no command of the view's: they go by the view's help-page ids.
struct WebPage {
    int id;
    const char* key;
    const char* fallback;
    const char16_t* title;  // of the program's page window, when no browser shows it
};
constexpr WebPage kPages[] = {
    {CChildView::kGuide, "GuideUrl", "help/guide.html", u"이용안내"},
    {CChildView::kFeatured, "FeaturedUrl", "featured/index.html", u"장중특징주"},
    {CChildView::kRemote, "RemoteUrl", "remote.html", u"원격제어"},
    {CChildView::kInquiry, "InquiryUrl", "board.html", u"문의/제안"},
    {CChildView::kAlarmHelp, "AlarmHelpUrl", "help/alarm.html", u"알람등록 도움말"},
    {CChildView::kPracticeHelp, "PracticeHelpUrl", "help/practice.html", u"QLM 모의매매 도움말"},
};
}  // namespace

CChildView::CChildView(COV2App& app, QWidget* parent)
    : ovp::WidgetWindow({}, "OV2View", parent), app_(app), hosts_(std::make_unique<AppViewHosts>(app, *this)),
      holding_(hosts_->holding), popouts_([&app](PopoutList& list, int chartId) {
          OpenChartPopout(app, list, chartId, app.Hub().FindStock(app.Hub().CurrentCode()));
      }),
      windows_(hosts_->windows), popups_(hosts_->popups, hosts_->settings), live_(hosts_->live),
      strategy_(hosts_->strategyProgram, hosts_->strategyScreen, hosts_->strategyPopups),
      lists_(hosts_->listsHub, hosts_->lists),
      packets_(hosts_->packetScreen, hosts_->packetProgram, hosts_->practiceLists)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    const auto& r = AppResources();
    band_ = r.Bitmap(res::kBand);
    grip_ = r.Bitmap(res::kGrip);
    logo_ = r.Bitmap(res::kLogo);
    brokerMark_ = r.Bitmap(res::kBrokerMark);
    ComputeLayout();
    CreateControls();
    CreatePanes();
}

CChildView::~CChildView()
{
    // The replay player, the training and practice frames and the pop-outs close with their
    // owners, after the worker.
    StopWorker();
}

void CChildView::CreatePanes()
{
    // Every pane but the log strip gets its own window at once (InstallPanes): only the strip's
    // slot, which the main frame fills, shows a placeholder until then.
    for (std::size_t i = 0; i < panes_.size(); ++i) {
        if (static_cast<Pane>(i) == Pane::LogStrip) {
            auto* pane =
                new PaneFrame(QString::fromStdU16String(kPanes[i].name), kPanes[i].className, this, kPanes[i].slim);
            pane->SetServerSink({});  // the frame sets itself once it exists
            panes_[i] = pane;
            pane->show();
        }
        if (static_cast<Pane>(i) == Pane::Material)
            CreateSplitter();
    }
    InstallPanes();
}

void CChildView::CreateSplitter()
{
    // A horizontal bar, 3 pixels thick, under the stock list. The stock-list pane may be replaced
    // later: the bar keeps no pointer to it and takes its place from the layout.
    splitter_ = new ov::CMySplitter;
    splitter_->ratio = -1;
    splitter_->Create(this, handle(), false, nullptr, 0, 3, kDark, kDark);
    splitter_->ratio = splitRatio_;
}

double CChildView::SplitRatio() const
{
    return splitter_ ? splitter_->ratio : splitRatio_;
}

void CChildView::SetSplitRatio(double ratio)
{
    splitRatio_ = ratio;
    if (splitter_)
        splitter_->ratio = ratio;
}

QWidget* CChildView::PaneWidget(Pane pane) const
{
    return panes_[static_cast<std::size_t>(pane)];
}

ovp::Hwnd CChildView::PaneHandle(Pane pane) const
{
    if (auto* w = dynamic_cast<ovp::Window*>(PaneWidget(pane)))
        return w->handle();
    return {};
}

bool CChildView::InstallPane(Pane pane, std::unique_ptr<ovp::WidgetWindow> window)
{
    if (worker_.Running()) {
        app_.Trace("a pane offered after the worker started was refused");
        return false;
    }
    auto& slot = panes_[static_cast<std::size_t>(pane)];
    delete slot;
    window->setParent(this);
    slot = window.release();
    slot->show();
    if (auto* chart = dynamic_cast<ChartSlot*>(slot))
        chart->SetPageSink([this](int page) { chartPage = page; });
    if (!installingPanes_)
        MoveChildWindows();
    return true;
}

OrderBookSlot* CChildView::OrderBook() const
{
    return dynamic_cast<OrderBookSlot*>(PaneWidget(Pane::OrderBook));
}

OrderEntrySlot* CChildView::OrderEntry() const
{
    return dynamic_cast<OrderEntrySlot*>(PaneWidget(Pane::OrderEntry));
}

ChartSlot* CChildView::ChartPane() const
{
    return dynamic_cast<ChartSlot*>(PaneWidget(Pane::Chart));
}

BalanceSlot* CChildView::BalancePane() const
{
    return dynamic_cast<BalanceSlot*>(PaneWidget(Pane::Balance));
}

bool CChildView::SendToRelay(const ov::Packet& packet)
{
    if (relaySink_)
        return relaySink_(packet);
    CMainFrame* frame = app_.MainFrame();
    return frame && frame->SendToRelay(packet);
}

std::shared_ptr<const OrderBookState> CChildView::BookState() const
{
    const OrderBookSlot* book = OrderBook();
    return book ? book->State() : nullptr;
}

std::u16string CChildView::BookCode() const
{
    const OrderBookSlot* book = OrderBook();
    return book ? book->State()->code : CurrentCode();
}

QWidget* CChildView::Control(int id) const
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void CChildView::ComputeLayout()
{
    layout_ = ComputeViewLayout(width(), height(), SplitRatio());
}

void CChildView::MoveChildWindows()
{
    PlaceControls();
    auto move = [this](Pane pane, const ViewRect& r) {
        if (QWidget* w = PaneWidget(pane))
            w->setGeometry(ToQRect(r));
    };
    move(Pane::CategoryMenu, layout_.categoryMenu);
    move(Pane::OrderBook, layout_.orderBook);
    move(Pane::OrderEntry, layout_.orderEntry);
    move(Pane::Chart, layout_.chart);
    move(Pane::Material, layout_.material);
    move(Pane::StockList, layout_.stockList);
    move(Pane::Balance, layout_.balance);
    move(Pane::LogStrip, layout_.logStrip);
    move(Pane::Index, layout_.index);
    move(Pane::StockButtons, layout_.stockButtons);
    if (splitter_ && !splitter_->dragging) {
        splitter_->area = ToQRect(layout_.splitterRange);
        splitter_->setGeometry(ToQRect(layout_.splitter));
        splitter_->raise();
    }
    update();
}

void CChildView::resizeEvent(QResizeEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    ComputeLayout();
    MoveChildWindows();
}

void CChildView::RepaintHeader()
{
    // Only the header's rectangle is drawn again per tick.
    update(kHeaderTexts);
    ++packets_.Counts().header;
}

void CChildView::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    const int W = width(), H = height();
    // The body shows between the panes: the 3-pixel gaps and the splitter's bar.
    p.fillRect(ToQRect(layout_.body), kDark);
    p.fillRect(ToQRect(layout_.caption), kDark);
    p.fillRect(QRect(0, 59, W, 3), kDark);
    p.drawPixmap(0, 0, logo_);
    p.drawPixmap(logo_.width() + 7, 1, brokerMark_);
    p.fillRect(QRect(349, 62, 3, H - 25 - 62), kDark);
    p.fillRect(QRect(632, 62, 3, H - 25 - 62), kDark);
    p.fillRect(ToQRect(layout_.statusBand), kStatusGrey);
    // The customer-centre line, left of the status band's buttons.
    {
        p.setFont(app_.fontGulim9);
        p.setPen(kFlat);
        const QWidget* inquiry = Control(kInquiry);
        const QWidget* consent = Control(kConsentOn);
        const int x = W - (inquiry ? inquiry->width() : 0) - (consent ? consent->width() : 0) - 242;
        if (e->rect().intersects(QRect(x, H - 25, 240, 25)))
            p.drawText(QRect(x, H - 25, 240, 25), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                       QStringLiteral("고객센터 1588-0000"));
    }
    p.drawPixmap(ToQRect(layout_.sizeGrip), grip_);
    // The band is one column of pixels: stretched once per width, then drawn as it stands.
    const QRect band = ToQRect(layout_.band);
    if (bandWide_.size() != band.size() && !band.isEmpty() && !band_.isNull()) {
        bandWide_ = QPixmap(band.size());
        QPainter stretch(&bandWide_);
        stretch.drawPixmap(QRect(QPoint(0, 0), band.size()), band_);
    }
    p.drawPixmap(band.topLeft(), bandWide_);
    for (int x : {633, W - 48}) {
        p.setPen(QColor(186, 157, 89));
        p.drawLine(x, 29, x, 56);
        p.setPen(QColor(243, 226, 188));
        p.drawLine(x + 1, 29, x + 1, 56);
    }
    // The header's texts are laid out only when the paint reaches them (the header's own ticks).
    if (e->rect().intersects(kHeaderTexts))
        DrawStockHeader(p, false);
    if (!painted_) {
        painted_ = true;
        // The start ends with the first frame on the screen: Qt paints the panes after the view in
        // this same pass and hands the frame over at its end; an event posted now at high priority
        // is the first thing the loop takes after that.
        new AfterThisFrame(this, [this] {
            // With the CPU it took: read here, at the frame, and not after whatever follows it.
            app_.Trace("first paint after " +
                       QString::number(double(ovp::ProcessCpu().count()) / 1000.0, 'f', 3).toStdString() +
                       " ms of CPU");
            // What the first frame did not show is built now, between the start's own steps.
            LaterBuilds::FirstFrameShown();
        });
    }
}

void CChildView::DrawStockHeader(QPainter& p, bool background)
{
    const auto header = HeaderSnapshot();
    if (background)
        p.drawPixmap(ToQRect(layout_.header), band_);
    if (!header || header->code.empty())
        return;
    p.save();
    p.setClipRect(kHeaderTexts);
    if (!headerFonts_) {
        auto bold = [&](int pixels) {
            QFont f = app_.fontGulim9;
            f.setPixelSize(pixels);
            f.setWeight(QFont::Bold);
            return HeaderFont{f, QFontMetricsF(f).ascent(), QFontMetrics(f).ascent()};
        };
        headerFonts_ = {bold(17), bold(12)};
    }
    const HeaderFont& big = (*headerFonts_)[0];
    const HeaderFont& small = (*headerFonts_)[1];
    const QColor signColour = ov::colors::SignColor(ov::colors::MoveOfSign(header->sign));
    int x = 10;
    const int base = 33 + big.wholeAscent;
    p.setPen(kFlat);
    const QString title = QString::fromStdU16String(header->name) + ' ' + QString::fromStdU16String(header->code);
    x += DrawHeaderText(p, big, x, base, title) + 16;
    const QString price = QString::fromStdU16String(ov::FormatNumberWithCommas(header->price, false));
    p.setPen(signColour);
    x += DrawHeaderText(p, big, x, base, price) + 10;
    static const char16_t* kSymbols[] = {u" ", u"↑", u"▲", u" ", u"↓", u"▼"};
    const QString symbol =
        QString::fromStdU16String(header->sign >= 1 && header->sign <= 5 ? kSymbols[header->sign] : u" ");
    const QString change = symbol + QString::fromStdU16String(ov::FormatNumberWithCommas(header->change, true));
    x += DrawHeaderText(p, small, x, base, change) + 12;
    const QString rate = (header->rate > 0 ? QStringLiteral("+") : QString()) +
                         QString::fromStdU16String(ov::FormatFixed2(header->rate, false)) + '%';
    x += DrawHeaderText(p, small, x, base, rate) + 12;
    p.setPen(kFlat);
    const QString volume = QString::fromStdU16String(ov::FormatNumberWithCommas(header->volume, false));
    x += DrawHeaderText(p, small, x, base, volume) + 12;
    if (header->prevVolume > 0) {
        p.setPen(QColor(128, 128, 128));
        DrawHeaderText(p, small, x, base,
                       QString::number(header->volume * 100.0 / header->prevVolume, 'f', 2) + QChar(0xFF05));
    }
    p.restore();
}

int CChildView::DrawHeaderText(QPainter& p, const HeaderFont& font, int x, int base, const QString& text)
{
    p.setFont(font.font);
    return qRound(headerTexts_.DrawAt(p, QPointF(x, base - font.ascent), text));
}

void CChildView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint at = e->position().toPoint();
    QWidget* frame = window();
    if (ToQRect(layout_.caption).contains(at)) {
        if (auto* handle = frame->windowHandle())
            handle->startSystemMove();
    } else if (ToQRect(layout_.sizeGrip).contains(at)) {
        if (auto* handle = frame->windowHandle())
            handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    }
}

void CChildView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !ToQRect(layout_.caption).contains(e->position().toPoint()))
        return;
    // As a click on the maximise button: its state flips, then its command runs.
    if (auto* max = dynamic_cast<ov::CBitButton*>(Control(kMax)))
        max->Toggle();
    OnCommand(kMax);
}

// --- the worker ---

void CChildView::StartWorker()
{
    worker_.Start();
}

void CChildView::StopWorker()
{
    worker_.Stop();
    worker_.ClearWaiting();
    worker_.ClearKept();
}

void CChildView::PushPacket(std::unique_ptr<ov::Packet> packet)
{
    worker_.Push(std::move(packet));
}

std::size_t CChildView::QueuedCount() const
{
    return worker_.Waiting();
}

std::size_t CChildView::DroppedCount() const
{
    return worker_.Refused();
}

std::size_t CChildView::ProcessedCount() const
{
    return worker_.Handled();
}

// The main view's commands and window messages: each area of the view takes its own in a file of
// its own (one line here per area), the view's core last.

ovp::LRESULT CChildView::WindowProc(ovp::UINT m, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    ovp::MessageRouter r(m, wParam, lParam);
    strategy_.Route(r);
    popups_.Route(r);
    windows_.Route(r);
    holding_.Route(r);
    RouteViewMessages(r);
    return r.Or([&] { return WidgetWindow::WindowProc(m, wParam, lParam); });
}

void CChildView::OnCommand(int id)
{
    OnWindowCommand(id) || strategy_.OnCommand(id) || lists_.OnCommand(id) || popouts_.OnCommand(id) ||
        popups_.OnCommand(id) || windows_.OnCommand(id) || live_.OnCommand(id);
}

// The main view's window messages: the start-up steps after the relay login and the engine
// login, a chosen stock, list changes, notifications, the view's timers (2011, 2015, 2016).

void CChildView::RouteViewMessages(ovp::MessageRouter& r)
{
    r.On<msg::ViewPacket>([this](ovp::WPARAM code, ovp::LPARAM l) { return OnViewPacket(code, l); })
        .On<msg::SplitterMoved>([this](ovp::WPARAM w, ovp::LPARAM) { OnSplitterMoved(ovp::Hwnd::fromWParam(w)); })
        .On<msg::RecentStocksChanged>([this](ovp::WPARAM, ovp::LPARAM) { SetTimer(kTimerStockButtons, 100); })
        .On<msg::Notify>([this](ovp::WPARAM, std::unique_ptr<ov::Packet> p) { OnNotify(std::move(p)); })
        .On<msg::EngineRetry>([this](ovp::WPARAM, ovp::LPARAM) { SetTimer(kTimerEngineRetry, 1000); })
        .On<msg::ViewHeader>([this](ovp::WPARAM, ovp::LPARAM) {
            packets_.HeaderTaken();
            headerPaints_.Request();
        })
        .On<msg::ViewMaterial>([this](ovp::WPARAM, std::unique_ptr<ov::Packet> p) { ShowMaterial(*p); })
        .On<msg::ViewStock>([this](ovp::WPARAM, ovp::LPARAM) { ShowStockChecks(); })
        .On<msg::ListChanged>([this](ovp::WPARAM list, ovp::LPARAM l) {
            OnListChanged(list);
            return WidgetWindow::WindowProc(ov::link::UM_LIST_CHANGED, list, l);
        })
        .OnValue(ov::WM_COMMAND, [this](ovp::WPARAM id, ovp::LPARAM) { OnCommand(static_cast<int>(id & 0xFFFF)); })
        .OnValue(ovp::WM_TIMER, [this](ovp::WPARAM id, ovp::LPARAM) { OnTimer(id); });
}

ovp::LRESULT CChildView::OnViewPacket(ovp::WPARAM code, ovp::LPARAM lParam)
{
    CMainFrame* frame = app_.MainFrame();
    switch (code) {
    case msg::kViewRelayLoggedIn:
        // The relay login is done: the watch list is the category on show, then the engine.
        SelectCategory(ov::category::kFavorites);
        if (lParam == 0)
            AskShownAgain();
        if (frame)
            ovp::Post<msg::AttachEngine>(frame->handle(), msg::kAttachSoon, 0);
        break;
    case msg::kViewEngineReady: {
        // The order entry takes its lists and chooses its default stock.
        if (OrderEntrySlot* entry = OrderEntry())
            entry->InitPanels();
        app_.Log(2, u"오르반트레이더를 시작합니다.");
        if (!frame)
            break;
        ov::Packet index(ov::kind::kIndexSubscribe);
        index.AddTag(ov::tag::UPCODES, u"001|301");
        frame->SendToRelay(index);
        RequestCategory();
        frame->SendToRelay(ov::Packet(ov::kind::kLiveConsent));
        // The notice comes 4 s later (a second's pause, then timer 2015's three); the pause is
        // the timer's, not a sleep of this thread.
        SetTimer(kTimerNotice, 4000);
        SaveScreenshotLater();
        break;
    }
    case msg::kViewShowCategory:
        SelectCategory(ov::Category{static_cast<int>(lParam)});
        break;
    default:
        break;
    }
    return 0;
}

// A later relay login is a session the server has registered nothing on: what the screen shows
// is asked again at once (the engine's attach then asks the indexes, the category on show and,
// through the engine's lists, the balance pane's quotes).
void CChildView::AskShownAgain()
{
    // The shown stock's snapshot renews its book, trades, header, tile and charts, and makes the
    // server send its trades and book again; the pop-out charts that follow it go with it. When
    // the relay went away before the first stock's snapshot came (the order entry's default at
    // the engine's start), that stock is asked: else the screen would stay empty.
    std::u16string code = CurrentCode();
    if (code.empty())
        if (OrderEntrySlot* entry = OrderEntry())
            code = entry->ChosenCode();
    const auto stock = app_.Hub().FindStock(code);
    const bool sent = stock && SendToRelay(StockSnapshotRequest(*stock, {}));
    app_.Trace("relay login again: stock " + ovp::Utf16ToUtf8(code) + (sent ? " asked again" : " not asked"));
    popouts_.AskAgain([this](std::u16string_view chartCode) { return app_.Hub().FindStock(chartCode); });
}

void CChildView::OnSplitterMoved(ovp::Hwnd splitter)
{
    // Another splitter's drag is not the view's business.
    if (!splitter_ || !splitter || splitter != splitter_->handle())
        return;
    // The panes follow the bar's window, not the ratio: the bar stores that after this message.
    const QRect first = splitter_->GetFirstPaneRect(), second = splitter_->GetSecondPaneRect();
    const QRect bar = splitter_->geometry();
    layout_.stockList = {first.left(), first.top(), first.right() + 1, first.bottom() + 1};
    layout_.balance = {second.left(), second.top(), second.right() + 1, second.bottom() + 1};
    layout_.splitter = {bar.left(), bar.top(), bar.right() + 1, bar.bottom() + 1};
    if (QWidget* list = PaneWidget(Pane::StockList))
        list->setGeometry(first);
    if (QWidget* balance = PaneWidget(Pane::Balance))
        balance->setGeometry(second);
    update();
}

// Test seam: OV2_SCREENSHOT names a PNG file that gets the main window once the start chain ran,
// 1.5 s after the engine's login or OV2_SCREENSHOT_MS milliseconds.
void CChildView::SaveScreenshotLater()
{
    const char* path = std::getenv("OV2_SCREENSHOT");
    if (!path || !*path)
        return;
    const char* ms = std::getenv("OV2_SCREENSHOT_MS");
    const int delay = ms && *ms ? std::atoi(ms) : 1500;
    QTimer::singleShot(delay, this, [this, file = QString::fromLocal8Bit(path)] {
        if (window()->grab().save(file))
            app_.Trace("screenshot saved");
    });
}

void CChildView::OnListChanged(ovp::WPARAM list)
{
    ++packets_.Counts().listChanges;
    // The message names a list kind, or the category of a member's list (StockLists).
    const ov::ListKind kind{static_cast<int>(list)};
    if (kind == ov::lists::kBalance || kind == ov::lists::kHoldingChanged) {
        holding_.Refind();
    } else if (kind == ov::lists::kAutoTrading || kind == ov::lists::kCloseTrading) {
        if (OrderEntrySlot* entry = OrderEntry())
            entry->OnBalanceChanged();
    } else {
        lists_.ShowCheck(list, CurrentCode());
    }
    if (QWidget* book = PaneWidget(Pane::OrderBook))
        book->update();
}

void CChildView::ShowStockChecks()
{
    for (ov::Category list : {ov::category::kFavorites, ov::category::kAlarms, ov::category::kClosePrices})
        OnListChanged(static_cast<ovp::WPARAM>(ov::ToInt(list)));
}

void CChildView::OnNotify(std::unique_ptr<ov::Packet> notice)
{
    CMainFrame* frame = app_.MainFrame();
    const auto stock = app_.Hub().FindStock(notice->GetTag(ov::tag::SHCODE));
    const int idx = static_cast<int>(notice->GetTagInt64(ov::tag::IDX, 0));
    if (!stock) {
        if (idx == ov::alert::kSystem) {
            notice->SetTagInt64(ov::tag::AUTOEXIT, 5);
            if (frame)
                frame->ShowSystemAlarm(*notice);
        }
        return;
    }
    notice->SetTagInt64(ov::tag::AUTOEXIT, 5);
    notice->CopyTag(ov::tag::HNAME, stock.get());
    const std::string name = ovp::Utf16ToUtf8(stock->GetTag(ov::tag::HNAME));
    const std::string price = ovp::Utf16ToUtf8(ov::FormatNumberWithCommas(notice->GetTagInt64(ov::tag::PRC, 0), false));
    if (const char* format = OrderNoticeFormat(idx, notice->GetTagInt64(ov::tag::ORDGB, 0) == 1)) {
        app_.LogF(1, format, name.c_str(), price.c_str(), static_cast<int>(notice->GetTagInt64(ov::tag::QTY, 0)));
        if (frame)
            frame->ShowAlarm(*notice);
    } else if (idx == ov::alert::kPriceAlarm) {
        notice->SetTagInt64(ov::tag::AUTOEXIT, 30);
        app_.LogAndSendF(3, "[알람도착] %s 알람가 : %s 원", name.c_str(), price.c_str());
        if (frame)
            frame->ShowAlarm(*notice);
    }
}

void CChildView::OnTimer(ovp::UINT_PTR id)
{
    KillTimer(id);
    CMainFrame* frame = app_.MainFrame();
    switch (id) {
    case kTimerStockButtons: {
        RebuildStockButtons();
        // Open drop lists close; owners that are gone leave the list.
        auto& owners = app_.dropdownOwners;
        for (auto it = owners.end(); it != owners.begin();) {
            --it;
            if (ovp::IsWindow(*it))
                ovp::Post<msg::CloseDropdown>(*it, 0, 0);
            else
                it = owners.erase(it);
        }
        break;
    }
    case kTimerNotice:
        if (frame)
            frame->SendToRelay(ov::Packet(ov::kind::kAnnouncement));
        live_.CheckStart();
        break;
    case kTimerEngineRetry: {
        ov::Packet hello(ov::kind::kHello);
        hello.AddTagInt64(ov::tag::OVSEQ, app_.memberSeq);
        app_.Link().SendPacket(hello);
        break;
    }
    default:
        break;
    }
}

// The panes of the trading screen that have their own windows: the index, the category menu, the
// stock list, the material and memo pane and the recent-stock strip. Each reads the hub and sends
// to the relay server through the main frame. The view feeds them the current stock: the alarm
// bar after every snapshot, the memo pane with the stock's material, the strip after the recent
// list changed.

void CChildView::InstallPanes()
{
    COV2App& app = app_;
    PaneHost link{app.Hub(), [&app](const ov::Packet& p) {
                      CMainFrame* frame = app.MainFrame();
                      return frame && frame->SendToRelay(p) ? 0 : -1;
                  }};
    auto list = std::make_unique<COVWnd>(link, app.ProgramFolder());
    COVWnd* listPane = list.get();
    listPane->mainView = handle();
    listPane->takeQuotes = [&app] { return app.Bridge().TakeChangedQuotes(); };
    // "+" opens the watch-list editor; its OK's groups go to the relay server from the pane.
    listPane->watchListEditor = [&app, this](ov::Packet& params) {
        return app.Seams().Run(PopupKind::WatchListEditor, params, this);
    };
    CAlarmTopReg* alarmBar = listPane->AlarmBar();
    alarmBar->openHelp = [this] { OpenWebPage(kAlarmHelp); };
    alarmBar->log = [&app](int level, const std::u16string& text) { app.Log(level, text); };
    alarmBar_ = alarmBar->handle();
    auto memo = std::make_unique<CSocWnd>(link);
    // A saved memo shows in its row of the grid.
    memo->stockList = listPane->handle();
    // The book hands a clicked price to the order entry and its menu's commands to the view.
    auto book = std::make_unique<CHogaWnd>(app.Hub(), &app.Seams());
    book->mainView = handle();
    // The base price a snapshot implies goes into the hub's master, for the pickers and the order
    // checks, before the view goes on with the snapshot.
    book->Model().masterChanged = [&app](const std::u16string& code, const CDataHub::PacketPtr& held,
                                         const CDataHub::PacketPtr& entry) {
        app.Hub().ReplaceStock(code, held, entry);
    };
    book->setPrice = [this](int price) {
        app_.Trace("order book price " + std::to_string(price) + " to the order entry");
        if (OrderEntrySlot* entry = OrderEntry())
            entry->SetPrice(price);
    };
    // Each pane that takes its slot would place every pane again: they are placed once, below.
    installingPanes_ = true;
    InstallPane(Pane::OrderBook, std::move(book));
    InstallPane(Pane::OrderEntry, MakeOrderEntry(app, *this, link));
    InstallPane(Pane::Chart, MakeChartPane(app, handle()));
    InstallPane(Pane::Balance, MakeBalancePane(app, *this, link));
    InstallPane(Pane::Index, std::make_unique<CJisuWnd>(app.Hub()));
    InstallPane(Pane::CategoryMenu, std::make_unique<COVMenuWnd>(link, [listPane] { return listPane->Filter(); }));
    InstallPane(Pane::StockList, std::move(list));
    InstallPane(Pane::Material, std::move(memo));
    InstallPane(Pane::StockButtons, std::make_unique<CSchBtnsWnd>(link, handle()));
    if (app.installPaneDoubles)
        app.installPaneDoubles(*this);
    installingPanes_ = false;
    MoveChildWindows();
}

void CChildView::ShowMaterial(const ov::Packet& material)
{
    auto* pane = dynamic_cast<CSocWnd*>(PaneWidget(Pane::Material));
    if (!pane)
        return;
    const std::u16string code = material.GetTag(ov::tag::SHCODE);
    const std::u16string text = material.GetTag(ov::tag::DATA);
    const auto memos = app_.Hub().Memos();
    const auto memo = memos.find(code);
    pane->SetMaterial(text, code);
    pane->SetMemo(memo == memos.end() ? std::u16string() : memo->second);
    pane->SelectPage(text.empty() ? 2 : 1);
}

void CChildView::RebuildStockButtons()
{
    if (auto* strip = dynamic_cast<CSchBtnsWnd*>(PaneWidget(Pane::StockButtons)))
        strip->Rebuild();
}

void CChildView::SelectCategory(ov::Category category)
{
    if (auto* menu = dynamic_cast<COVMenuWnd*>(PaneWidget(Pane::CategoryMenu)))
        menu->RequestCategory(category);
}

void CChildView::RequestCategory()
{
    if (auto* list = dynamic_cast<COVWnd*>(PaneWidget(Pane::StockList))) {
        list->FillGroupCombo();
        list->RequestCategory();
    }
}

void CChildView::ScrollCategoryMenu(bool left)
{
    if (auto* menu = dynamic_cast<COVMenuWnd*>(PaneWidget(Pane::CategoryMenu))) {
        if (left)
            menu->ScrollLeft();
        else
            menu->ScrollRight();
    }
}

// The caption, band and status-band controls of the main view: made in their order, placed on
// every layout (normal or live mode), and the commands the view handles itself.

void CChildView::CreateControls()
{
    auto bit = [this](int id, int face, int second = 0) {
        auto* b = new ov::CBitButton(this, handle(), id, &AppResources());
        b->LoadFaceBitmap(face);
        if (second) {
            b->mode = 1;
            b->toggledBitmapId = second;
        }
        b->show();
        controls_[id] = b;
        return b;
    };
    // In the system's order of creation.
    bit(kLiveEnd, res::kLiveEnd);
    bit(kOnAir, res::kOnAir);
    bit(kExit, res::kExit);
    bit(kMax, res::kMax, res::kRestore);
    bit(kMin, res::kMin);
    bit(kScrollLeft, res::kLeft);
    bit(kScrollRight, res::kRight);
    bit(kGuide, res::kGuide);
    bit(kSettings, res::kSettings);
    bit(kCalendar, res::kCalendar);
    bit(kOChart, res::kOChart);
    bit(kFeatured, res::kFeatured);
    bit(kCloseSearch, res::kCloseSearch);
    bit(kPlayer, res::kPlayer);
    bit(kRemote, res::kRemote);
    bit(kInquiry, res::kInquiry);
    bit(kConsentOff, res::kConsentOff)->hide();
    bit(kConsentOn, res::kConsentOn)->hide();
    const std::pair<int, const char*> rounds[] = {{kFavorite, "관"}, {kAlarm, "알"}, {kClosePrice, "종"}};
    for (auto [id, text] : rounds) {
        auto* r = new ov::CRoundButton(QString::fromUtf8(text), this, handle(), id);
        r->backColor = QColor(212, 190, 144);
        r->checkedBackColor = QColor(139, 106, 77);
        r->textColor = QColor(50, 50, 50);
        r->checkedTextColor = QColor(255, 255, 255);
        r->borderColor = QColor(139, 133, 123);
        r->checkedBorderColor = QColor(70, 51, 35);
        r->font = app_.fontGulim9Bold;
        r->show();
        controls_[id] = r;
    }
    auto* menu = bit(kMenuButton, res::kMenu);
    menu->move(639, 32);
}

void CChildView::PlaceControls()
{
    const int W = width(), H = height();
    auto c = [this](int id) { return Control(id); };
    const bool live = app_.liveRunning == 1;
    int left;  // the left edge of the last placed caption button
    if (!live) {
        c(kLiveEnd)->hide();
        c(kOnAir)->hide();
        for (int id : {kExit, kMax, kMin, kSettings})
            c(id)->show();
        c(kExit)->move(W - c(kExit)->width(), 0);
        c(kMax)->move(c(kExit)->x() - c(kMax)->width(), 0);
        c(kMin)->move(c(kMax)->x() - c(kMin)->width(), 0);
        c(kSettings)->move(c(kMin)->x() - 10 - c(kSettings)->width(), 2);
        c(kGuide)->move(c(kSettings)->x() - 10 - c(kGuide)->width(), 2);
    } else {
        for (int id : {kExit, kMax, kMin, kSettings})
            c(id)->hide();
        c(kLiveEnd)->show();
        c(kOnAir)->show();
        c(kLiveEnd)->move(W - c(kLiveEnd)->width(), 0);
        c(kOnAir)->move(c(kLiveEnd)->x() - 2 - c(kOnAir)->width(), 1);
        c(kGuide)->move(c(kOnAir)->x() - 2 - c(kGuide)->width(), 2);
    }
    left = c(kGuide)->x();
    for (int id : {kCalendar, kCloseSearch, kOChart, kFeatured, kPlayer}) {
        c(id)->move(left - 10 - c(id)->width(), 2);
        left = c(id)->x();
    }
    c(kScrollLeft)->move(W - 38, 33);
    c(kScrollRight)->move(W - 38 + c(kScrollLeft)->width() + 2, 33);
    const int roundX[] = {556, 580, 604};
    for (int i = 0; i < 3; ++i)
        c(kFavorite + i)->setGeometry(roundX[i], 32, 21, 19);
    c(kRemote)->move(W - 110, H - 23);
    c(kInquiry)->move(W - c(kInquiry)->width() - 115, H - 23);
    for (int id : {kConsentOff, kConsentOn})
        c(id)->move(W - c(id)->width() - c(kInquiry)->width() - 120, H - 23);
    // The consent box shows only while the service offers the broadcast.
    if (app_.liveDisabled != u"N") {
        c(kConsentOff)->hide();
        c(kConsentOn)->hide();
    } else {
        const bool agreed = app_.liveAgree == u"Y" && app_.liveDisagree == u"N";
        c(kConsentOn)->setVisible(agreed);
        c(kConsentOff)->setVisible(!agreed);
    }
    for (auto& [id, w] : controls_)
        w->raise();
}

bool CChildView::OnWindowCommand(int id)
{
    QWidget* frame = window();
    const bool live = app_.liveRunning == 1;
    switch (id) {
    case kExit:
        if (app_.MainFrame())
            ovp::SendMessage(app_.MainFrame()->handle(), ovp::WM_CLOSE);
        return true;
    case kMax:
        if (auto* max = dynamic_cast<ov::CBitButton*>(Control(kMax)); max && max->toggleState)
            frame->showMaximized();
        else
            frame->showNormal();
        return true;
    case kMin:
        if (!live)
            frame->showMinimized();
        return true;
    default:
        break;
    }
    return OpenWebPage(id);
}

bool CChildView::OpenWebPage(int id)
{
    for (const auto& page : kPages)
        if (page.id == id) {
            popups_.OpenServicePage(page.key, page.fallback, page.title);
            return true;
        }
    return false;
}

}  // namespace ovui
