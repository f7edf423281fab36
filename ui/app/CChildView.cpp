#include "ui/app/CChildView.h"
#include "ui/app/PaneSlots.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <functional>

#include "common/numbers/NumberText.h"
#include "common/ui/CBitButton.h"
#include "common/ui/CMySplitter.h"
#include "common/ui/MarketColors.h"
#include "ui/app/AppCharts.h"
#include "ui/app/AppPlayer.h"
#include "ui/app/AppPracticeLink.h"
#include "ui/app/AppResources.h"
#include "ui/app/AppTrainingLink.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/PaneFrame.h"
#include "platform/shell/MessageBoxCodes.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/training/COV3Frame.h"
#include "ui/training/CPlayFrame.h"
#include "ui/training/CTrainingFrame.h"

namespace ovui {
namespace {
constexpr QColor kDark(64, 64, 64);
constexpr QColor kStatusGrey(226, 226, 226);
constexpr QColor kFlat = ov::colors::kEven;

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

// Keeps a frame's link as long as the frame: a child object goes with its parent.
template <class Link>
class LinkKeeper final : public QObject {
public:
    LinkKeeper(std::unique_ptr<Link> link, QObject* frame) : QObject(frame), link_(std::move(link)) {}

private:
    std::unique_ptr<Link> link_;
};

// A frame made with its link, which lives as long as the frame.
template <class Frame, class Link, class AppLink>
ovp::WidgetWindow* WithLink(std::unique_ptr<AppLink> link)
{
    Frame* frame = Frame::Open(*link);
    new LinkKeeper<Link>(std::move(link), frame);
    return frame;
}
}  // namespace

CChildView::CChildView(COV2App& app, QWidget* parent)
    : ovp::WidgetWindow({}, "OV2View", parent),
      app_(app),
      popouts_([&app](PopoutList& list, int chartId) {
          OpenChartPopout(app, list, chartId, app.Hub().FindStock(app.Hub().CurrentCode()));
      }),
      windows_({
          .newPlayer = [this]() -> ovp::WidgetWindow* { return NewPlayFrame(app_, *this); },
          .newTraining =
              [this] {
                  return WithLink<training::CTrainingFrame, training::TrainingLink>(
                      std::make_unique<AppTrainingLink>(app_, handle()));
              },
          .newPractice =
              [this] {
                  return WithLink<training::COV3Frame, training::PracticeLink>(
                      std::make_unique<AppPracticeLink>(app_, handle()));
              },
          .bookStock = [this] { return app_.Hub().FindStock(BookCode()); },
          .view = [this] { return handle(); },
          .error = [](const std::u16string& text) { AppMessageBox(text, ovp::MB_OK); },
      }),
      live_({
          .consent = [&app] { return LiveCommands::Consent{app.liveAgree, app.liveDisagree, app.liveDisabled}; },
          .showConsentPage = [this] { ShowConsentPage(); },
          .relayout = [this] { MoveChildWindows(); },
          .stopBroadcast =
              [&app] {
                  if (CMainFrame* frame = app.MainFrame())
                      frame->StopBroadcast();
              },
          .restartLiveProgram =
              [&app] {
                  if (CMainFrame* frame = app.MainFrame())
                      frame->RestartLiveProgramIfGone();
              },
      })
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
    for (std::size_t i = 0; i < panes_.size(); ++i) {
        auto* pane =
            new PaneFrame(QString::fromStdU16String(kPanes[i].name), kPanes[i].className, this, kPanes[i].slim);
        if (static_cast<Pane>(i) == Pane::LogStrip)
            pane->SetServerSink({});  // the frame sets itself once it exists
        panes_[i] = pane;
        pane->show();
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

std::shared_ptr<const CChildView::Header> CChildView::HeaderSnapshot() const
{
    return current_.Header();
}

std::u16string CChildView::CurrentCode() const
{
    return current_.Code();
}

void CChildView::paintEvent(QPaintEvent*)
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
        p.drawText(QRect(x, H - 25, 240, 25), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QStringLiteral("고객센터 1588-0000"));
    }
    p.drawPixmap(ToQRect(layout_.sizeGrip), grip_);
    p.drawPixmap(ToQRect(layout_.band), band_);
    for (int x : {633, W - 48}) {
        p.setPen(QColor(186, 157, 89));
        p.drawLine(x, 29, x, 56);
        p.setPen(QColor(243, 226, 188));
        p.drawLine(x + 1, 29, x + 1, 56);
    }
    DrawStockHeader(p, false);
    if (!painted_) {
        painted_ = true;
        app_.Trace("first paint");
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
    p.setClipRect(QRect(0, 25, kHeaderClipRight, 34));
    QFont big = app_.fontGulim9;
    big.setPixelSize(17);
    big.setWeight(QFont::Bold);
    QFont small = app_.fontGulim9;
    small.setPixelSize(12);
    small.setWeight(QFont::Bold);
    const QColor signColour = ov::colors::SignColor(ov::colors::MoveOfSign(header->sign));
    int x = 10;
    const int base = 33 + QFontMetrics(big).ascent();
    p.setFont(big);
    p.setPen(kFlat);
    const QString title = QString::fromStdU16String(header->name) + ' ' + QString::fromStdU16String(header->code);
    p.drawText(x, base, title);
    x += QFontMetrics(big).horizontalAdvance(title) + 16;
    const QString price = QString::fromStdU16String(ov::FormatNumberWithCommas(header->price, false));
    p.setPen(signColour);
    p.drawText(x, base, price);
    x += QFontMetrics(big).horizontalAdvance(price) + 10;
    p.setFont(small);
    static const char16_t* kSymbols[] = {u" ", u"↑", u"▲", u" ", u"↓", u"▼"};
    const QString symbol =
        QString::fromStdU16String(header->sign >= 1 && header->sign <= 5 ? kSymbols[header->sign] : u" ");
    const QString change = symbol + QString::fromStdU16String(ov::FormatNumberWithCommas(header->change, true));
    p.drawText(x, base, change);
    x += QFontMetrics(small).horizontalAdvance(change) + 12;
    const QString rate = (header->rate > 0 ? QStringLiteral("+") : QString()) +
                         QString::fromStdU16String(ov::FormatFixed2(header->rate, false)) + '%';
    p.drawText(x, base, rate);
    x += QFontMetrics(small).horizontalAdvance(rate) + 12;
    p.setPen(kFlat);
    const QString volume = QString::fromStdU16String(ov::FormatNumberWithCommas(header->volume, false));
    p.drawText(x, base, volume);
    x += QFontMetrics(small).horizontalAdvance(volume) + 12;
    if (header->prevVolume > 0) {
        p.setPen(QColor(128, 128, 128));
        p.drawText(x, base, QString::number(header->volume * 100.0 / header->prevVolume, 'f', 2) + QChar(0xFF05));
    }
    p.restore();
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

}  // namespace ovui
