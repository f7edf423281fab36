/*
 * Plays a stock's day list one day at a time. A reply goes through ProcessReply to LoadDays on the
 * worker and back to OnLoaded; NextDay then adds a day, and when the rules want its ticks the path
 * runs RequestDayTicks, OnDayTicks, ReplayDay on the worker, OnReplayed. Rules and workers leave
 * their output in pending_ under mutex_, and Flush moves it to the GUI's own copies. busy_ and
 * loading_ hold back steps and new lists meanwhile, and the steps follow each other through
 * one-shot timers rather than direct calls.
 */
#include "ui/training/CTrainingWnd.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QUrlQuery>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketTags.h"
#include "common/ui/MarketColors.h"
#include "platform/net/HttpClient.h"
#include "platform/text/QtText.h"
#include "platform/window/Messages.h"
#include "platform/window/TypedMessage.h"
#include "ui/popups/UiHelpers.h"
#include "ui/training/CPopTrainingSTG.h"
#include "ui/training/TrainingDayList.h"

namespace ovui::training {
namespace {

using namespace std::chrono_literals;

// Posted by the workers: wParam the load's generation where it matters.
using FlushPending = ovp::ValueMessage<ovp::WM_APP + 0x3D0>;
using DaysLoaded = ovp::ValueMessage<ovp::WM_APP + 0x3D1>;
using DayReplayed = ovp::ValueMessage<ovp::WM_APP + 0x3D2>;
using ZoneButton = ovp::ValueMessage<ovzone::UM_ZONE_BUTTON>;

constexpr ColorRef kGrey = Rgb(128, 128, 128);
constexpr ColorRef kFail = ToColorRef(ov::colors::kRiseRgb);

QColor FromRef(ColorRef c)
{
    // Red is the low byte and blue the third: 0x0000FF gives QColor(255, 0, 0).
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

ColorRef ToRef(const QColor& c)
{
    return Rgb(c.red(), c.green(), c.blue());
}

TrainingAccountView ViewOf(const TRAINACCT& a)
{
    TrainingAccountView v;
    v.startMoney = a.initialDeposit;
    v.deposit = a.deposit;
    // Shown only while shares are held; with held at 0 the box gets 0, whatever bought still
    // contains.
    v.purchaseAmount = a.held > 0 ? a.bought : 0;
    v.quantity = a.held;
    v.averagePrice = a.average;
    v.targetPrice = a.target;
    v.buyStep = a.step;
    v.nextBuyPrice = a.trigger;
    v.stopPrice = a.stop;
    return v;
}

// The strategy's tags and the settings they start from.
struct StrategyKey {
    // The key in the host's saved settings; tag is the same value's key in the strategy packet,
    // def the text used when it is absent.
    std::string setting;
    std::string tag;
    std::u16string def;
};

// Used in both directions: the constructor copies setting to tag, RunStrategyPopup copies tag back
// to setting. A key added here is therefore both loaded and saved.
const std::vector<StrategyKey>& StrategyKeys()
{
    static const std::vector<StrategyKey> keys = [] {
        std::vector<StrategyKey> k = {{ov::tag::TR_LIMIT, ov::tag::LIMIT, u"4"},
                                      {ov::tag::TR_MULTI, ov::tag::MULTI, u"4"},
                                      {ov::tag::TR_RECURSIVE, ov::tag::RECURSIVE, u"0"},
                                      {"TR_TARGET1", "TARGET1", u"5"}};
        // The first target starts at 5, those from the second up to kMaxBuys at 2.5.
        for (int i = 2; i <= kMaxBuys; ++i)
            k.push_back({ov::tag::TR_TARGET + std::to_string(i), ov::tag::TARGET + std::to_string(i), u"2.5"});
        k.push_back({ov::tag::TR_SCNT, ov::tag::SCNT, u"10"});
        k.push_back({ov::tag::TR_SSEC, ov::tag::SSEC, u"30"});
        k.push_back({ov::tag::TR_CUT, ov::tag::CUT, u"0"});
        k.push_back({ov::tag::TR_SEED, ov::tag::SEED, u"100000000"});
        return k;
    }();
    return keys;
}

}  // namespace

// The rules' outputs, gathered for the GUI; always called with the window's mutex held.
class CTrainingWnd::Sink final : public TrainingSink {
public:
    explicit Sink(CTrainingWnd& w) : w_(w) {}
    void AddLog(int ymd, int hms, std::u16string text, ColorRef colour) override
    {
        w_.QueueLog(ymd, hms, std::move(text), colour);
    }
    void ReplaceLadderLines(std::span<const ChartLine> lines) override
    {
        // Replaces a list not yet flushed, so only the newest is shown. An empty span still fills
        // the optional: Flush then hands over an empty list, whereas an unset optional leaves the
        // chart's lines alone.
        w_.pending_.lines.emplace(lines.begin(), lines.end());
        w_.RequestFlush();
    }
    void ArmNextDay() override
    {
        // Only a flag, because the rules may be running on the worker while the timer belongs to
        // the GUI thread; Flush turns it into kTimerNextDay.
        w_.pending_.nextDay = true;
        w_.RequestFlush();
    }

private:
    CTrainingWnd& w_;
};

// The initialisers lean on the member order in the header: sink_ before rules_, candle_ and
// volume_ before tools_. self_ keeps the handle so that a worker can post without calling into the
// widget.
CTrainingWnd::CTrainingWnd(QWidget* parent, TrainingHost& link)
    : CBaseWnd(parent), link_(link), self_(handle()), sink_(std::make_unique<Sink>(*this)), rules_(*sink_),
      http_(new ovp::HttpClient(this)), tools_(candle_, volume_)
{
    const ov::Packet settings = link_.Settings();
    for (const StrategyKey& k : StrategyKeys())
        strategy_.SetTag(k.tag, settings.GetTag(k.setting, k.def));
    ApplyStrategy();
    scroll_ = new QScrollBar(Qt::Horizontal, this);
    slider_ = new QSlider(Qt::Horizontal, this);
    scroll_->hide();
    slider_->hide();
    slider_->setRange(1, 100);
    slider_->setTickInterval(10);
    slider_->setSingleStep(1);
    slider_->setPageStep(10);
    // Set before valueChanged is connected below, so the starting value does not run OnHScroll.
    slider_->setValue(30);
    // Qt has moved the thumb already when it reports an action: its position is the new one.
    connect(scroll_, &QScrollBar::actionTriggered, this,
            [this](int) { OnHScroll(ovzone::SB_THUMBPOSITION, scroll_->sliderPosition(), false); });
    connect(slider_, &QSlider::valueChanged, this, [this](int v) { OnHScroll(ovzone::SB_THUMBPOSITION, v, true); });
    strategyPopup = [](ov::Packet& strategy, QWidget* parent) {
        CPopTrainingSTG popup([](QWidget* owner, std::u16string_view message, std::u16string_view title) {
            ShowMessagePopup(owner, message, title, 1);
        });
        return popup.DoModalPacket(strategy, parent, false);
    };
    // The first shot lays the window out and sends the start request, so SetRelaySender has to be
    // called before it fires.
    SetTimer(kTimerLayout, 100);
    SetTimer(kTimerTooltip, 1000);
}

CTrainingWnd::~CTrainingWnd()
{
    // Set before the join: ReplayTicks is given this flag as its stop test, so a long replay can
    // end early. The join itself is needed because the job uses this window's members.
    closing_ = true;
    if (worker_.joinable())
        worker_.join();
    zones.clear();
}

QUrl CTrainingWnd::DayTicksUrl(const QString& origin, std::u16string_view code, int ymd)
{
    QUrl url(origin + QStringLiteral("/hoga_data.aspx"));
    // Each value encoded on its own: a code from the relay cannot add or change a key.
    const auto enc = [](const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    // Both values go into one arg call on purpose. A code "A&B" is encoded as "A%26B", and a
    // second, chained arg would take the "%2" in it for the date's placeholder.
    url.setQuery(QStringLiteral("shcode=%1&tp=c&ymd=%2").arg(enc(ovp::ToQString(code)), enc(QString::number(ymd))),
                 QUrl::StrictMode);
    return url;
}

ovp::LRESULT CTrainingWnd::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .OnValue(ovp::WM_TIMER, [this](ovp::WPARAM id, ovp::LPARAM) { OnTimer(static_cast<int>(id)); })
        .On<ZoneButton>([this](ovp::WPARAM id, ovp::LPARAM) { OnZoneButton(static_cast<int>(id)); })
        .On<FlushPending>([this](ovp::WPARAM, ovp::LPARAM) { Flush(); })
        .On<DaysLoaded>([this](ovp::WPARAM generation, ovp::LPARAM) {
            // DayReplayed needs no such test: busy_ stays set until OnReplayed, and no new load
            // starts before that.
            if (generation == generation_)
                OnLoaded();
        })
        .On<DayReplayed>([this](ovp::WPARAM, ovp::LPARAM) { OnReplayed(); })
        .Or([&] { return CBaseWnd::WindowProc(msg, wParam, lParam); });
}

// The timers repeat, so the one-shot ones are killed first. The kill must come before the handler,
// which may arm the same timer again: NextDay calls Flush, and Flush can set kTimerNextDay. The
// tooltip timer keeps running.
void CTrainingWnd::OnTimer(int id)
{
    switch (id) {
    case kTimerLayout:
        KillTimer(kTimerLayout);
        Layout();
        SendStartRequest();
        return;
    case kTimerAutoStep:
        KillTimer(kTimerAutoStep);
        AutoStep();
        return;
    case kTimerNextDay:
        KillTimer(kTimerNextDay);
        NextDay();
        return;
    case kTimerScroll: {
        // Runs only while a scroll change waits: applied once, then stopped.
        KillTimer(kTimerScroll);
        int width = 0;
        {
            std::scoped_lock hold(series_);
            width = series_.viewEnd - series_.viewStart;
        }
        if (const auto view = scrollApply_.OnTimer(scroll_->maximum(), width))
            ApplyView(view->end, view->start);
        return;
    }
    case kTimerTooltip:
        OnTooltipTimer();
        return;
    default:
        return;
    }
}

// Without a sender nothing goes out, and the timer that called this is already stopped, so there
// is no second try from here.
void CTrainingWnd::SendStartRequest()
{
    ov::Packet p(ov::kind::kTraining);
    p.AddTagInt64(ov::tag::TP, 1);
    if (send_)
        send_(p);
}

bool CTrainingWnd::IsBusy() const
{
    return busy_ || loading_;
}

// Assigning to a thread that is still joinable would terminate the program. The old job's last act
// is its post, so the join is normally short; call this without mutex_ held, since the old job may
// still need it.
void CTrainingWnd::StartWorker(std::function<void()> job)
{
    if (worker_.joinable())
        worker_.join();
    worker_ = std::thread(std::move(job));
}

void CTrainingWnd::OnDayListReply(std::u16string_view replyText)
{
    // A reply during a replay or a load would reset the account and the series under it: it waits.
    if (IsBusy()) {
        // One slot: a newer reply overwrites one that is still waiting.
        deferredReply_ = std::u16string(replyText);
        return;
    }
    ProcessReply(std::u16string(replyText));
}

void CTrainingWnd::TakeDeferredReply()
{
    if (!deferredReply_ || IsBusy())
        return;
    std::u16string text = std::move(*deferredReply_);
    // A moved-from optional still counts as filled; without the reset the next call would process
    // an emptied text.
    deferredReply_.reset();
    ProcessReply(std::move(text));
}

// Closes the old stock before opening the new one. The liquidation and the summary row need the
// old stock_, days and account, so they come before stock_ is replaced; the worker clears the rest
// later.
void CTrainingWnd::ProcessReply(std::u16string text)
{
    std::optional<ov::Packet> summaryRow;
    {
        std::scoped_lock hold(mutex_);
        if (rules_.Account().held > 0)
            rules_.LiquidateAtClose(DayAt(1), false);
        // A stock that was never stepped leaves no row. Profit is the deposit less the initial
        // one: 101,500,000 - 100,000,000 = 1,500,000.
        if (daysPlayed_ > 0) {
            const TRAINACCT& a = rules_.Account();
            ov::Packet row(ov::kind::kPlain);
            row.AddTag(ov::tag::HNAME, stock_.GetTag(ov::tag::HNAME));
            row.AddTagInt64(ov::tag::PROFIT, a.deposit - a.initialDeposit);
            row.AddTagInt64(ov::tag::DAYS, daysPlayed_);
            summaryRow = std::move(row);
        }
        stock_ = ov::Packet(text);  // every '%' as '％'
    }
    if (summaryRow) {
        // Flush may have added this stock's row already; it is then overwritten, not entered
        // twice.
        if (liveSummaryRow_)
            summaryRows_.back() = std::move(*summaryRow);
        else
            summaryRows_.push_back(std::move(*summaryRow));
        summary_.InvalidateObj();
    }
    liveSummaryRow_ = false;
    if (autoRun_) {
        autoRun_ = false;
        SetAutoRunCaption();
    }
    // A step still waiting would otherwise play on in the new list.
    KillTimer(kTimerAutoStep);
    KillTimer(kTimerNextDay);
    const std::uint64_t generation = ++generation_;
    // Must precede Flush. daysPlayed_ still holds the old count until LoadDays clears it, and with
    // liveSummaryRow_ now false Flush would add a row with the new stock's name and the old
    // profit.
    loading_ = true;
    Flush();
    // strategy_ belongs to the GUI thread, so the job carries its own copy.
    StartWorker([this, generation, strategy = strategy_] {
        {
            std::scoped_lock hold(mutex_);
            rules_.SetStrategy(TrainingStrategy::FromPacket(strategy));
        }
        LoadDays(generation);
    });
}

void CTrainingWnd::LoadDays(std::uint64_t generation)
{
    {
        std::scoped_lock hold(mutex_);
        // Rows not yet shown belong to the old stock and are dropped; resetLog makes the next
        // Flush clear those already shown.
        pending_.resetLog = true;
        pending_.rows.clear();
        pending_.lines.reset();
        rules_.ResetForLoad();
        // The lock order is mutex_, then series_, here and in NextDay. Taking them the other way
        // round elsewhere could deadlock.
        std::scoped_lock bars(series_);
        series_.RemoveAll();
    }
    std::this_thread::sleep_for(10ms);
    {
        std::scoped_lock hold(mutex_);
        const int st = static_cast<int>(stock_.GetTagInt64(ov::tag::ST, 0));
        TrainingDays loaded = LoadTrainingDays(stock_.GetTagView(ov::tag::DATA), st);
        // The loader may settle on another start date than the one asked for; it is written back
        // so that stock_ and the rules agree.
        if (loaded.st != st)
            stock_.SetTagInt64(ov::tag::ST, loaded.st);
        days_ = std::move(loaded.days);
        current_ = loaded.current;
        daysPlayed_ = 0;
        TrainingStock stock;
        stock.market = static_cast<int>(stock_.GetTagInt64(ov::tag::MARKET, 0));
        stock.etf = static_cast<int>(stock_.GetTagInt64(ov::tag::ETFGUBUN, 0));
        stock.shcode = stock_.GetTag(ov::tag::SHCODE);
        stock.hname = stock_.GetTag(ov::tag::HNAME);
        stock.st = loaded.st;
        rules_.SetStock(stock);
        // A negative current_ means no current day: the date is 0 and the loop below adds no bar.
        rules_.SetCurrentDate(current_ >= 0 ? days_[std::size_t(current_)].date : 0);
        std::scoped_lock bars(series_);
        series_.code = stock.shcode;
        series_.market = stock.market;
        series_.etfGubun = stock.etf;
        // Oldest first, so the last one added is series index 0. With current_ at 2, days 0, 1 and
        // 2 go in and day 2 is the newest; later days stay hidden until NextDay reaches them.
        for (int i = 0; i <= current_; ++i)
            series_.AddNewestTick(std::make_unique<ov::TICK>(days_[std::size_t(i)]));
    }
    ovp::Post<DaysLoaded>(self_, static_cast<ovp::WPARAM>(generation), 0);
}

void CTrainingWnd::OnLoaded()
{
    // Cleared first: Flush skips the live summary row and TakeDeferredReply does nothing while it
    // is set.
    loading_ = false;
    candle_.chartLines.clear();
    const int count = series_.GetTickCount();
    link_.Trace("training days loaded: " + QString::fromStdU16String(series_.code).toStdString() + " " +
                std::to_string(count) + " to " + std::to_string(CurrentDate()));
    // The slider gives the number of days in view, capped by what exists: 30 on the slider with 12
    // days loaded shows 12, ending at the newest.
    if (count > 0)
        ApplyView(std::min(slider_->value(), count), 0);
    SyncBars();
    Flush();
    EnableCloseBuy(true);
    InvalidateAll();
    TakeDeferredReply();
}

// Counts back from the current day: with current_ at 5, index 0 is days_[5], index 1 is days_[4],
// and index 6 gives null. Past the end of the list current_ equals the size, so it is clamped to
// the last day. The pointer leads into days_ and is good only while the mutex is held.
const ov::TICK* CTrainingWnd::DayAt(int seriesIndex) const
{
    if (days_.empty() || current_ < 0)
        return nullptr;
    const int newest = std::min<int>(current_, static_cast<int>(days_.size()) - 1);
    const int at = newest - seriesIndex;
    return at >= 0 ? &days_[std::size_t(at)] : nullptr;
}

void CTrainingWnd::NextDay()
{
    if (IsBusy())
        return;
    // Decisions are noted under the mutex and carried out after it is released, because Flush and
    // RequestDayTicks lock the same non-recursive mutex.
    std::optional<int> request;
    bool enable = false, step = false, added = false, ended = false;
    {
        std::scoped_lock hold(mutex_);
        if (current_ + 1 >= static_cast<int>(days_.size())) {
            // The end of the list: the days played stay as they were.
            current_ = static_cast<int>(days_.size());
            // QueueLog and not AddLog, which would lock mutex_ a second time.
            QueueLog(0, 0, u"마지막 데이타 입니다.", kGrey);
            enable = true;
            ended = true;
        } else {
            ++current_;
            ++daysPlayed_;
            const ov::TICK& day = days_[std::size_t(current_)];
            {
                std::scoped_lock bars(series_);
                series_.AddNewestTick(std::make_unique<ov::TICK>(day));
            }
            added = true;
            rules_.SetCurrentDate(day.date);
            const ov::TICK* previous = current_ > 0 ? &days_[std::size_t(current_ - 1)] : nullptr;
            // Liquidated and Skipped finish the day without ticks, so the buy button returns and
            // an auto-run goes on. Replay needs the day's ticks, and OnReplayed does the same
            // after them. NoCycle changes neither.
            switch (rules_.TakeNextDay(day, previous)) {
            case TrainingRules::NextDayOutcome::Liquidated:
            case TrainingRules::NextDayOutcome::Skipped:
                enable = true;
                step = autoRun_;
                break;
            case TrainingRules::NextDayOutcome::Replay:
                request = day.date;
                break;
            case TrainingRules::NextDayOutcome::NoCycle:
                break;
            }
        }
    }
    if (added) {
        const int count = series_.GetTickCount();
        // Below 20 days the whole series is shown; from there the old view end is kept, capped by
        // the count. With viewEnd_ at 270, 12 days give 12, 50 give 50 and 300 give 270.
        ApplyView(count < 20 ? count : std::min(viewEnd_, count), 0);
        SyncBars();
    }
    Flush();
    if (enable)
        EnableCloseBuy(true);
    // Nothing is left to play: an auto-run ends here, and its button offers the run again.
    if (ended && autoRun_) {
        autoRun_ = false;
        SetAutoRunCaption();
    }
    if (step)
        SetTimer(kTimerAutoStep, 10);
    if (request)
        RequestDayTicks(*request);
}

void CTrainingWnd::AutoStep()
{
    if (IsBusy())
        return;
    bool next = false;
    {
        std::scoped_lock hold(mutex_);
        // With nothing held a cycle is opened at the day's close, and no timer is set here: the
        // step to the next day then depends on the rules calling ArmNextDay. With shares held the
        // next day is armed directly.
        if (rules_.Account().held <= 0) {
            const ov::TICK* day = DayAt(0);
            rules_.StartCycle(day ? day->close : 0, true);
        } else {
            next = true;
        }
    }
    Flush();
    if (next)
        SetTimer(kTimerNextDay, 10);
}

void CTrainingWnd::RequestDayTicks(int ymd)
{
    std::u16string code;
    {
        std::scoped_lock hold(mutex_);
        code = stock_.GetTag(ov::tag::SHCODE);
    }
    // The generation changes with each day list, the tag with each request; OnDayTicks accepts a
    // completion only if both still match.
    const std::uint64_t tag = ++downloadTag_;
    const std::uint64_t generation = generation_;
    // Busy from the request on: a step or a buy while the day's ticks are on their way would
    // replay them against another day.
    busy_ = true;
    // Held to the day's cap and time-outs: a server that never answers, or answers without end,
    // ends as a failed day, and the training goes on.
    http_->get(
        DayTicksUrl(link_.TrainingServer(), code, ymd), QString(),
        [this, generation, tag](ovp::HttpResponse r) {
            // The whole announced body, or all of it when none was announced, and 200.
            const bool whole = r.ok && (r.contentLength < 0 || r.received == r.contentLength);
            if (!whole || r.status != 200)
                link_.Trace("training day ticks not loaded: " +
                            (r.ok ? "status " + std::to_string(r.status) : r.error.toStdString()));
            OnDayTicks(generation, tag, whole && r.status == 200, r.body);
        },
        {}, ovp::LimitsFor(ovp::DownloadKind::TrainingDay));
}

void CTrainingWnd::OnDayTicks(std::uint64_t generation, std::uint64_t tag, bool ok, const QByteArray& body)
{
    // busy_ is left alone here, as it now belongs to the newer request or load.
    if (generation != generation_ || tag != downloadTag_) {
        ++staleDownloads_;  // made for an earlier day list
        return;
    }
    if (!ok) {
        // Cleared before the timer is set, since AutoStep returns while busy. The step is armed
        // with or without auto-run, so one failed day does not stop the training.
        busy_ = false;
        AddLog(0, 0, QStringLiteral("데이타로딩 실패 다음 단계로..."), FromRef(kFail));
        SetTimer(kTimerAutoStep, 100);
        return;
    }
    {
        std::scoped_lock hold(mutex_);
        data_ = ov::Packet(QString::fromUtf8(body).toStdU16String()).GetText();
    }
    // busy_ stays set through this delay, so no other job can slip in. With the window as context,
    // the shot is dropped if the window is destroyed first.
    QTimer::singleShot(100, this, [this, generation] { StartWorker([this, generation] { ReplayDay(generation); }); });
}

// Decoding and parsing run without the mutex, so the GUI can keep flushing; only the copies in and
// the replay itself hold it.
void CTrainingWnd::ReplayDay(std::uint64_t generation)
{
    std::u16string encoded;
    {
        std::scoped_lock hold(mutex_);
        encoded = ov::Packet(data_).GetTag(ov::tag::CDATA);
    }
    const std::u16string text = encoded.empty() ? std::u16string() : link_.DecodeData(encoded);
    int close = 0;
    {
        std::scoped_lock hold(mutex_);
        if (const ov::TICK* day = DayAt(0))
            close = day->close;
    }
    const DayTicks parsed = ParseDayTicks(text, close);
    const std::vector<DayTick>& ticks = parsed.ticks;
    // A unique_lock, because the pause callback below has to release and retake it.
    std::unique_lock hold(mutex_);
    // The ticks that change nothing go by without a look at closing_: stopping before them or
    // after them leaves the same account.
    rules_.ReplayTicks(
        ticks,
        [&hold] {
            // The pause after a new cycle, without keeping the GUI from the rows.
            hold.unlock();
            std::this_thread::sleep_for(10ms);
            hold.lock();
        },
        [this] { return closing_.load(); });
    const ov::TICK* day = DayAt(0);
    // Damaged records are never traded on; the user is told how many the day had.
    if (parsed.damaged > 0)
        QueueLog(day ? day->date : 0, 0,
                 u"손상된 틱 데이타 " + ov::FormatNumberWithCommas(std::int64_t(parsed.damaged), true) +
                     u"건을 제외했습니다.",
                 kGrey);
    QueueLog(day ? day->date : 0, 0, u"==========장종료==============", kGrey);
    hold.unlock();
    // Posted last and with the mutex free: the GUI may answer at once by flushing and joining this
    // thread.
    ovp::Post<DayReplayed>(self_, static_cast<ovp::WPARAM>(generation), 0);
}

void CTrainingWnd::OnReplayed()
{
    Flush();
    EnableCloseBuy(true);
    jan_.InvalidateObj();
    // Cleared before TakeDeferredReply, which does nothing while busy. If a list is waiting,
    // ProcessReply also ends the auto-run and kills the step just armed.
    busy_ = false;
    if (autoRun_)
        SetTimer(kTimerAutoStep, 10);
    TakeDeferredReply();
}

// The caller holds mutex_. Rows pile up in pending_ until the GUI thread takes them.
void CTrainingWnd::QueueLog(int ymd, int hms, std::u16string text, ColorRef colour)
{
    ov::Packet row(ov::kind::kLogLine);
    row.AddTag(ov::tag::LOG, ov::Packet::FreeText(text));
    row.AddTag(ov::tag::YMD, LogDateText(ymd));
    row.AddTag(ov::tag::HMS, LogTimeText(hms));
    row.AddTagInt64(ov::tag::RGB, colour);
    pending_.rows.push_back(std::move(row));
    link_.Trace("training log: " + QString::fromStdU16String(text).toStdString());
    RequestFlush();
}

void CTrainingWnd::AddLog(int ymd, int hms, const QString& text, const QColor& color)
{
    {
        std::scoped_lock hold(mutex_);
        QueueLog(ymd, hms, text.toStdU16String(), ToRef(color));
    }
    Flush();
}

void CTrainingWnd::RequestFlush()
{
    // A burst of 100 rows posts a single message: only the call that turns the flag from false to
    // true posts.
    if (!flushPosted_.exchange(true))
        ovp::Post<FlushPending>(self_, 0, 0);
}

void CTrainingWnd::Flush()
{
    // Cleared before pending_ is taken. Cleared afterwards, a row queued in between would find the
    // flag set, post nothing and stay unseen until some later flush.
    flushPosted_ = false;
    Pending taken;
    TRAINACCT account;
    int days = 0;
    std::u16string name;
    {
        std::scoped_lock hold(mutex_);
        taken = std::move(pending_);
        // Needed after the move, which only copies the bools and leaves the optional filled;
        // nextDay would otherwise arm a new day on each flush.
        pending_ = Pending();
        account = rules_.Account();
        days = daysPlayed_;
        name = stock_.GetTag(ov::tag::HNAME);
    }
    // The stock under training has its summary row from its first played day, so a round trip's
    // profit shows in the rows and the total at once (during a load the figures are the old stock's).
    if (!loading_ && days > 0) {
        if (!liveSummaryRow_) {
            summaryRows_.emplace_back(ov::kind::kPlain);
            liveSummaryRow_ = true;
        }
        ov::Packet& row = summaryRows_.back();
        row.SetTag(ov::tag::HNAME, name);
        row.SetTagInt64(ov::tag::PROFIT, account.deposit - account.initialDeposit);
        row.SetTagInt64(ov::tag::DAYS, days);
    }
    // Clear first, then append: LoadDays emptied the pending rows when it set resetLog, so the
    // rows taken here are newer than the reset.
    if (taken.resetLog)
        logRows_.clear();
    for (ov::Packet& row : taken.rows)
        logRows_.push_back(std::move(row));
    if (laidOut_ && (taken.resetLog || !taken.rows.empty()))
        log_.ScrollEnd();
    if (taken.lines)
        candle_.ReplaceStrategyLines(*taken.lines);
    accountView_ = ViewOf(account);
    jan_.days = days;
    tickView_.limit = limit_;
    if (taken.nextDay)
        SetTimer(kTimerNextDay, 10);
    InvalidateAll();
}

TRAINACCT CTrainingWnd::Account() const
{
    std::scoped_lock hold(mutex_);
    return rules_.Account();
}

int CTrainingWnd::CurrentDate() const
{
    std::scoped_lock hold(mutex_);
    const ov::TICK* day = DayAt(0);
    return day ? day->date : 0;
}

int CTrainingWnd::DaysPlayed() const
{
    std::scoped_lock hold(mutex_);
    return daysPlayed_;
}

void CTrainingWnd::OnZoneButton(int id)
{
    switch (id) {
    case kCloseBuy: {
        if (IsBusy())
            return;
        // Stays disabled until a later NextDay, replay or load enables it again.
        EnableCloseBuy(false);
        bool priced = true;
        {
            std::scoped_lock hold(mutex_);
            const ov::TICK* day = DayAt(0);
            priced = day && day->close > 0;
            rules_.StartCycle(day ? day->close : 0, true);
        }
        if (!priced)
            EnableCloseBuy(true);  // no next day follows a refused buy to enable it again
        Flush();
        return;
    }
    case kPass:
        if (!IsBusy())
            SetTimer(kTimerNextDay, 10);
        return;
    case kCloseSell:
        if (IsBusy())
            return;
        {
            std::scoped_lock hold(mutex_);
            rules_.LiquidateAtClose(DayAt(0), true);
        }
        Flush();
        return;
    case kStrategy:
        RunStrategyPopup();
        return;
    case kAutoRun:
        // Switching off kills no timer: a running replay goes to its end, and OnReplayed then arms
        // no further step. Switched on during a replay, AutoStep returns as busy and OnReplayed
        // picks the run up.
        autoRun_ = !autoRun_;
        SetAutoRunCaption();
        if (autoRun_)
            SetTimer(kTimerAutoStep, 10);
        return;
    default:
        return;
    }
}

void CTrainingWnd::ApplyStrategy()
{
    const TrainingStrategy strategy = TrainingStrategy::FromPacket(strategy_);
    // The GUI's own copy of the limit, which lets the day view be fed without the mutex.
    limit_ = strategy.limit;
    std::scoped_lock hold(mutex_);
    rules_.SetStrategy(strategy);
}

void CTrainingWnd::RunStrategyPopup()
{
    strategy_.SetTag(ov::tag::TIT, u"배수 매매 전략설정");
    strategy_.SetTag(ov::tag::HH, u"540");
    if (!strategyPopup || strategyPopup(strategy_, this) != 1)
        return;
    // Saved under the settings' names, not the strategy's tags, so that the constructor finds the
    // values at the next start. A popup result other than 1 saves nothing and leaves the rules as
    // they were.
    ov::Packet values(ov::kind::kPlain);
    for (const StrategyKey& k : StrategyKeys())
        values.SetTag(k.setting, strategy_.GetTag(k.tag, k.def));
    link_.SaveTrainingSettings(values);
    ApplyStrategy();
    tickView_.limit = limit_;
    Flush();
}

}  // namespace ovui::training
