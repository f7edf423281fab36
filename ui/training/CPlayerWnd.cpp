#include "ui/training/CPlayerWnd.h"

#include <cstdlib>

#include <QLinearGradient>
#include <QPainter>

#include "common/link/WindowMessages.h"
#include "common/numbers/NumberText.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CMySplitter.h"
#include "common/ui/CommaText.h"
#include "common/ui/CommonResources.h"
#include "common/ui/MarketColors.h"
#include "common/ui/picker/CPickerOwner.h"
#include "common/ui/picker/CStkWnd.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/log/Log.h"
#include "platform/text/QtText.h"
#include "platform/window/TypedMessage.h"
#include "ui/charts/COVChartWnd.h"
#include "ui/charts/ChartGeometry.h"
#include "ui/training/CHoga20.h"
#include "ui/training/CPlayCtrl.h"
#include "ui/training/CPlayLoadWnd.h"
#include "ui/training/ReplayCharts.h"
#include "ui/training/ReplayMessages.h"

namespace ovui::training {

namespace {

constexpr int kHeader = 30, kBookWidth = 580, kRightX = 582, kCtrlHeight = 136;
constexpr int kSplitterThickness = 5;
constexpr ovp::log::Source kPlayerLog{"OV2"};

}  // namespace

CPlayerWnd::CPlayerWnd(PlayerHost& host, QWidget* parent) : WidgetWindow({}, {}, parent), host_(host)
{
    setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    setAttribute(Qt::WA_OpaquePaintEvent);
    pickerOwner_ = std::make_unique<ov::picker::CPickerOwner>(
        this, "CPlayPickers", [this](const ov::picker::StockPtr& stock) { PickStock(*stock); });
    codePicker_ = new ov::picker::CStkWnd(pickerOwner_->handle(), host_.MainWindow(), this, ov::IDB_PICKER_SEARCH,
                                          ov::IDB_PICKER_DROP, &ov::CommonResources());
    codePicker_->codeMode = 1;
    codePicker_->setGeometry(QRect(QPoint(3, 5), QPoint(92, 22)));
    codePicker_->stockList = host_.StocksByName();
    codePicker_->recentList = host_.RecentStocks();
    namePicker_ = new ov::picker::CStkWnd(pickerOwner_->handle(), host_.MainWindow(), this);
    namePicker_->setGeometry(QRect(QPoint(96, 5), QPoint(185, 22)));
    namePicker_->stockList = host_.StocksByName();
    for (auto* picker : {codePicker_, namePicker_}) {
        picker->setFont(font());
        picker->show();
    }
    bookWnd_ = new CHoga20(book_, this);
    dayChart_ = new charts::COVChartWnd(host_, kDayChartId, this);
    dayChart_->SetPeriod("D");
    minuteChart_ = new charts::COVChartWnd(host_, kMinuteChartId, this);
    minuteChart_->SetPeriod("m1");
    splitter_ = new ov::CMySplitter;
    splitter_->Create(this, handle(), false, this, 0, kSplitterThickness, QColor(82, 82, 82), QColor(50, 50, 50));
    ctrl_ = new CPlayCtrl(clock_, this);
    ctrl_->SetTradingDays(host_.TradingDays());
    ctrl_->onSeek = [this](int hhmmss) { Seek(hhmmss); };
    ctrl_->onDayChanged = [this] { SelectDay(); };
    loader_ = new CPlayLoadWnd(this);
    loader_->SetServer(host_.ReplayServer());
    loader_->onDayData = [this](std::uint64_t tag, std::u16string page) { OnDayData(tag, std::move(page)); };
    const ovp::Hwnd self = handle();
    clock_.SetHeaderListener([self] { ovp::Post<replaymsg::HeaderChanged>(self, 0, 0); });
    headerFrame_.setSingleShot(true);
    headerFrame_.setInterval(100);
    connect(&headerFrame_, &QTimer::timeout, this, [this] {
        clock_.HeaderShown();
        update(QRect(190, 0, 300, kHeader));
        ShowCharts(false);
    });
    clock_.Start();
}

CPlayerWnd::~CPlayerWnd()
{
    clock_.Stop();
    std::lock_guard lock(parsersLock_);
    for (std::thread& t : parsers_)
        t.join();
}

ovp::LRESULT CPlayerWnd::WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l)
{
    return ovp::MessageRouter(msg, w, l)
        .On<replaymsg::SelectStock>([this](ovp::WPARAM, const ov::Packet& p) { SelectStock(p); })
        .On<replaymsg::Packet>([this](ovp::WPARAM kind, const ov::Packet& p) { OnPacket(int(kind), p); })
        .On<replaymsg::Seek>([this](ovp::WPARAM t, ovp::LPARAM) { Seek(int(t)); })
        .On<replaymsg::HeaderChanged>([this](ovp::WPARAM, ovp::LPARAM) {
            if (!headerFrame_.isActive())
                headerFrame_.start();
        })
        .OnValue(ov::link::UM_SPLITTER_MOVED,
                 [this](ovp::WPARAM, ovp::LPARAM) {
                     const QRect area = splitter_->area;
                     if (area.height() > 0)
                         splitRatio_ = double(splitter_->geometry().top() - area.top()) / area.height();
                     PlaceCharts();
                     return 0;
                 })
        .On<replaymsg::DayParsed>(
            [this](ovp::WPARAM tag, std::unique_ptr<replaymsg::ParsedDay> p) { OnParsed(tag, std::move(p->day)); })
        .Or([&] { return WidgetWindow::WindowProc(msg, w, l); });
}

void CPlayerWnd::SelectStock(const ov::Packet& stock)
{
    clock_.NewStock();
    code_ = stock.GetTag(ov::tag::SHCODE);
    book_.SetCode(code_);
    dayChart_->SetCode(code_);
    minuteChart_->SetCode(code_);
    // The stock before's bars are not this one's: empty until its days come.
    relayDays_.clear();
    chartDay_.reset();
    ShowCharts(true);
    for (auto [picker, text] : {std::pair{codePicker_, code_}, std::pair{namePicker_, stock.GetTag(ov::tag::HNAME)}}) {
        QLineEdit* edit = picker->Edit();
        const bool blocked = edit->blockSignals(true);  // showing is not typing: no drop list
        edit->setText(ovp::ToQString(text));
        edit->blockSignals(blocked);
    }
    // A choice in the name picker hides it (its own rule); in the header it stays.
    namePicker_->show();
    // The reference data of the stock before stays with it: a new stock starts from its own.
    info_ = ov::Packet(ov::kind::kPlain);
    info_.SetTag(ov::tag::SHCODE, code_);
    info_.SetTag(ov::tag::HNAME, stock.GetTag(ov::tag::HNAME));
    info_.SetTag(ov::tag::MARKET, stock.GetTag(ov::tag::MARKET));
    basePrice_ = 0;
    book_.SetInfo(info_);
    RequestDay(true);
}

void CPlayerWnd::PickStock(const ov::Packet& stock)
{
    // The code picker chooses again at the release of the key that completed the code (and of
    // any key while a whole code stands in it): the stock shown, or on its way, stays as it is.
    // After a failed download the same stock loads again.
    if (stock.GetTag(ov::tag::SHCODE) == code_ && (clock_.Ready() || loader_->CurrentState() != CPlayLoadWnd::kIdle))
        return;
    SelectStock(stock);
}

void CPlayerWnd::SelectDay()
{
    if (code_ == u"000000")
        return;
    clock_.NotReady();
    RequestDay(false);
}

void CPlayerWnd::RequestDay(bool withCharts)
{
    const int today = host_.TradingDate();
    const std::u16string ymd = ctrl_->DayText(today);
    requestedYmd_ = ovp::ToQString(ymd).toInt();
    ov::Packet request(ov::kind::kReplayDay);
    request.AddTag(ov::tag::SHCODE, code_);
    request.AddTag(ov::tag::MARKET, info_.GetTag(ov::tag::MARKET));
    request.AddTag(ov::tag::YMD, ymd);
    loader_->RequestDay(request);
    if (withCharts && ymd == QString::number(today).toStdU16String()) {
        if (auto master = host_.FindStock(code_)) {
            info_ = *master;
            basePrice_ = BasePriceOf(info_);
            book_.SetInfo(info_);
            clock_.ResetHeaderQuote(basePrice_);
            update();
        }
    }
    request.AddTag(ov::tag::SOC, u"1");
    request.AddTag(ov::tag::NODATA, u"1");
    host_.SendToRelay(request);
    if (!withCharts)
        return;
    // Only the days before the replayed one are the relay's; the replayed day's own bars, the
    // day's and the minutes', come from its download (the relay's minutes are the live today's).
    ov::Packet ask(ov::kind::kChartData);
    ask.AddTag(ov::tag::STKCD, code_);
    const std::string period = dayChart_->Period();
    ask.AddTag(ov::tag::TM, std::u16string(period.begin(), period.end()));
    ask.AddTagInt64(ov::tag::CHART_ID, kDayChartId);
    ask.AddTagInt64(ov::tag::CNT, period == "D" || period == "m1" ? 1200 : 400);
    host_.SendToRelay(ask);
}

void CPlayerWnd::TakeInfo(const ov::Packet& info)
{
    // The reference data need not repeat who the stock is: what it leaves out stays as it was
    // (a later day is asked with the stock's market).
    ov::Packet taken = info;
    for (const char* tag : {ov::tag::SHCODE, ov::tag::HNAME, ov::tag::MARKET, ov::tag::ETFGUBUN})
        if (taken.GetTagView(tag).empty() && !info_.GetTagView(tag).empty())
            taken.CopyTag(tag, &info_);
    info_ = std::move(taken);
    basePrice_ = BasePriceOf(info_);
    book_.SetInfo(info_);
    clock_.ResetHeaderQuote(basePrice_);
    update();
}

void CPlayerWnd::OnPacket(int kind, const ov::Packet& packet)
{
    if (ov::ToInt(packet.GetGBN()) != kind)
        return;
    // Replies about another stock (an earlier choice's) are not this stock's.
    const std::u16string code = packet.GetTag(ov::tag::SHCODE, code_);
    switch (kind) {
    case ov::ToInt(ov::kind::kReplayDay):
        if (code == code_)
            book_.SetMemo(packet.GetTag(ov::tag::SOC));
        break;
    case ov::ToInt(ov::kind::kReplayData):
        if (packet.GetTagView(ov::tag::SHCODE) == std::u16string_view(code_))
            TakeInfo(packet);
        break;
    case ov::ToInt(ov::kind::kChartData): {
        const std::int64_t id = packet.GetTagInt64(ov::tag::CHART_ID, 0);
        charts::COVChartWnd* chart = id == kDayChartId ? dayChart_ : id == kMinuteChartId ? minuteChart_ : nullptr;
        if (chart == nullptr || packet.GetTag(ov::tag::STKCD, code_) != code_)
            break;
        const std::string tm = ovp::ToQString(packet.GetTag(ov::tag::TM)).toStdString();
        if (chart == dayChart_ && tm == "D") {
            relayDays_ = host_.DecodeData(packet.GetTagView(ov::tag::DATA));
        } else if (!(chart == minuteChart_ && !tm.empty() && tm[0] == 'm')) {
            // A week or month the user asked for: the relay's, as it has them.
            chart->Model()->SetChartData(host_.DecodeData(packet.GetTagView(ov::tag::DATA)),
                                         packet.GetTag(ov::tag::CPKT), tm);
            break;
        }
        // Days and minutes are the replayed day's own (the relay's minutes are the live today's).
        ShowCharts(true);
        break;
    }
    default:
        break;
    }
}

bool CPlayerWnd::Seek(int hhmmss)
{
    const bool done = clock_.Seek(hhmmss);
    if (done) {
        ctrl_->FollowClock();
        ShowCharts(false);
        update();
    }
    return done;
}

void CPlayerWnd::OnDayData(std::uint64_t tag, std::u16string page)
{
    const ovp::Hwnd self = handle();
    PlayerHost* host = &host_;
    std::lock_guard lock(parsersLock_);
    // An earlier parse has posted its day or is about to (a day takes milliseconds).
    for (std::thread& t : parsers_)
        t.join();
    parsers_.clear();
    parsers_.emplace_back([self, host, tag, page = std::move(page)] {
        const ov::Packet packet(page);
        auto day = std::make_shared<const ReplayDay>(
            ParseDayData(packet, [host](std::u16string_view e) { return host->DecodeData(e); }));
        // The GUI thread takes the day; a closed player frees it unseen.
        ovp::Post<replaymsg::DayParsed>(self, tag, std::make_unique<replaymsg::ParsedDay>(replaymsg::ParsedDay{day}));
    });
}

void CPlayerWnd::OnParsed(std::uint64_t tag, std::shared_ptr<const ReplayDay> day)
{
    if (tag != loader_->CurrentTag())
        return;  // a newer stock or day is on its way
    kPlayerLog.info("replay day of %s: %zu ticks, %zu trades, %zu damaged lines left out",
                    ovp::ToQString(code_).toUtf8().constData(), day->ticks.size(), day->snapshots.size(), day->damaged);
    clock_.Load(day, ctrl_->PlayButtonPlays());
    ctrl_->SetDay(day);
    chartDay_ = day;
    chartYmd_ = requestedYmd_;
    ShowCharts(true);
    loader_->Done(tag);
    update();
}

void CPlayerWnd::ShowCharts(bool changed)
{
    const std::size_t shown = chartDay_ ? clock_.NextSnapshot() : 0;
    if (!changed && shown == chartsShown_)
        return;
    chartsShown_ = shown;
    static const ReplayDay kNoDay;
    // A chart the user turned to weeks or months keeps the relay's bars it asked for.
    const std::string minutePeriod = minuteChart_->Period();
    const bool minutes = !minutePeriod.empty() && minutePeriod[0] == 'm';
    const ReplayChartRows rows =
        ReplayChartsAt(chartDay_ ? *chartDay_ : kNoDay, shown, chartDay_ ? chartYmd_ : requestedYmd_, relayDays_,
                       minutes ? std::atoi(minutePeriod.c_str() + 1) : 1);
    if (dayChart_->Period() == "D")
        dayChart_->Model()->ShowRows(rows.days);
    if (minutes)
        minuteChart_->Model()->ShowRows(rows.minutes);
}

void CPlayerWnd::resizeEvent(QResizeEvent*)
{
    if (window()->isMinimized())
        return;  // laid out again when restored
    const int h = height() - kHeader;
    bookWnd_->setGeometry(0, kHeader, kBookWidth, h);
    const int rightWidth = std::max(0, width() - kRightX);
    ctrl_->setGeometry(kRightX, height() - kCtrlHeight, rightWidth, kCtrlHeight);
    const QRect area(kRightX, kHeader, rightWidth, std::max(0, height() - kCtrlHeight - kHeader));
    splitter_->area = area;
    const int bar = area.top() + int(area.height() * splitRatio_) - kSplitterThickness / 2;
    splitter_->setGeometry(area.left(),
                           std::clamp(bar, area.top(), std::max(area.top(), area.bottom() - kSplitterThickness)),
                           area.width(), kSplitterThickness);
    PlaceCharts();
    loader_->move((width() - loader_->width()) / 2, (height() - loader_->height()) / 2);
}

void CPlayerWnd::PlaceCharts()
{
    dayChart_->setGeometry(splitter_->GetFirstPaneRect());
    minuteChart_->setGeometry(splitter_->GetSecondPaneRect());
}

void CPlayerWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), kHeader), QColor(64, 64, 64));
    // The strip's light face (the system's header bitmap) over the dark ground.
    QLinearGradient face(0, 1, 0, kHeader - 2);
    face.setColorAt(0, QColor(238, 238, 238));
    face.setColorAt(1, QColor(208, 208, 208));
    p.fillRect(QRect(0, 1, width(), kHeader - 2), face);
    p.fillRect(QRect(kBookWidth, kHeader, 2, height()), QColor(50, 50, 50));
    p.setPen(QColor(50, 50, 50));
    p.drawLine(0, 29, width(), 29);
    p.drawLine(581, 29, 581, height());
    p.setPen(QColor(120, 120, 120));
    p.drawRect(QRect(2, 4, 92, 20));
    p.drawRect(QRect(95, 4, 92, 20));

    // The header quote: price, sign and change, rate, volume and the share of yesterday's volume.
    const ov::CPKT q = clock_.HeaderQuote();
    p.setClipRect(QRect(190, 0, 300, kHeader));
    const QColor signColour =
        q.sign >= 1 && q.sign <= 5 ? ov::colors::SignColor(ov::colors::MoveOfSign(q.sign)) : ov::colors::kEven;
    QFont big = ovp::MakeFont(QStringLiteral("굴림"), 14, QFont::Bold);
    big.setPixelSize(18);
    p.setFont(big);
    p.setPen(signColour);
    const QString price = ov::Commas(q.price);
    p.drawText(QPoint(200, 22), price);
    int x = 200 + p.fontMetrics().horizontalAdvance(price) + 10;
    QFont small = ovp::MakeFont(QStringLiteral("굴림"), 9);
    small.setPixelSize(12);
    p.setFont(small);
    const char* symbol = q.sign == 1 ? "↑" : q.sign == 2 ? "▲" : q.sign == 4 ? "↓" : q.sign == 5 ? "▼" : " ";
    auto text = [&](const QString& t, const QColor& c, int gap) {
        p.setPen(c);
        p.drawText(QPoint(x, 21), t);
        x += p.fontMetrics().horizontalAdvance(t) + gap;
    };
    text(QString::fromUtf8(symbol) + ov::Commas(q.change), signColour, 10);
    const QString rate = charts::Fixed(q.changeRate, 2);
    text((q.changeRate > 0 ? QStringLiteral("+") : QString()) + rate + QStringLiteral("%"), signColour, 12);
    text(ov::Commas(q.volume), ov::colors::kEven, 12);
    const std::int64_t previous = info_.GetTagInt64(ov::tag::JNILVOL, 0);
    if (previous > 0)
        text(ovp::ToQString(ov::FormatFixed2(q.volume * 100.0 / previous, false)) + QStringLiteral("％"),
             QColor(128, 128, 128), 0);
}

}  // namespace ovui::training
