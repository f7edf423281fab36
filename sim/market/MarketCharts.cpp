/*
 * Builds the answers to chart requests and spoils or delays them when a fault is set. Trades reach
 * State::OnTrade through a feed listener and become minute bars; a request goes through Answer to
 * AnswerText, which puts the encoded lines from Bars into a packet made by marketwire. Between
 * these steps bars are text lines, newest first. State holds what the threads share under one
 * lock: minute bars, fault settings and the delayed answers its sender thread works off.
 */
#include "sim/market/MarketCharts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "sim/base/PacketText.h"
#include "sim/base/RelayHost.h"
#include "sim/base/SimOptions.h"
#include "sim/market/MarketWire.h"
#include "stand-ins/OVCommDEC/DecCodec.h"

namespace {

// The fields stand in the order Line writes and ParseLines reads. The time field has other uses
// too: Group puts a week's first trading day there, and Bars the reverse value for PXR.
struct Bar {
    int date = 0, time = 0, open = 0, high = 0, low = 0, close = 0;
    std::int64_t volume = 0;
};

std::string Line(const Bar& b)
{
    return std::to_string(b.date) + "|" + std::to_string(b.time) + "|" + std::to_string(b.open) + "|" +
           std::to_string(b.high) + "|" + std::to_string(b.low) + "|" + std::to_string(b.close) + "|" +
           std::to_string(b.volume) + "\n";
}

// Missing fields stay 0, and a line whose date doesn't read as a positive number is dropped.
std::vector<Bar> ParseLines(const std::string& text)
{
    std::vector<Bar> bars;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        const std::string line = text.substr(at, nl - at);
        at = nl + 1;
        Bar b;
        long long f[7] = {};
        std::size_t p = 0;
        for (int i = 0; i < 7 && p <= line.size(); ++i) {
            const std::size_t bar = line.find('|', p);
            f[i] = std::atoll(line.substr(p, bar == std::string::npos ? std::string::npos : bar - p).c_str());
            // After the last field p passes line.size() and ends the loop; a line ending in a bar
            // gives p equal to the size, which still reads as an empty field, 0.
            p = bar == std::string::npos ? line.size() + 1 : bar + 1;
        }
        b = {int(f[0]), int(f[1]), int(f[2]), int(f[3]), int(f[4]), int(f[5]), f[6]};
        if (b.date > 0)
            bars.push_back(b);
    }
    return bars;
}

// Days since 1970-01-01 of YYYYMMDD.
long long Days(int ymd)
{
    int y = ymd / 10000;
    const int m = ymd / 100 % 100, d = ymd % 100;
    // Years are counted from March, so a leap day falls at the end of one. For 19700101 y becomes
    // 1969, era 4, yoe 369 and doy 306: 584388 + 134685 + 92 - 3 + 306 - 719468 = 0.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146097LL + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

// Day bars (newest first) added up into week (Monday-based) or month bars, newest first.
std::vector<Bar> Group(const std::vector<Bar>& days, bool weeks)
{
    std::vector<Bar> out;
    long long current = -1;
    for (const Bar& d : days) {
        // Day 0 was a Thursday, so adding 3 puts the break on Mondays: day 3, a Sunday, gives 6 /
        // 7 = 0 and day 4 gives 7 / 7 = 1. A month's key drops the day, 20240315 giving 202403.
        const long long key = weeks ? (Days(d.date) + 3) / 7 : d.date / 100;
        if (key != current) {
            current = key;
            out.push_back(d);  // the newest day of the group: its date and close
            if (weeks)
                out.back().time = d.date;  // a week of one day so far (a Monday's) starts on it
            continue;
        }
        Bar& g = out.back();
        g.open = d.open;  // older days come later: the oldest day's open stays
        g.high = std::max(g.high, d.high);
        g.low = std::min(g.low, d.low);
        g.volume += d.volume;
        if (weeks)
            g.time = d.date;  // the week's key: its first trading day
    }
    return out;
}

std::string Tag(const std::string& text, const char* name)
{
    return simpacket::Tag(text, name).value_or("");
}

}  // namespace

// The lock guards the bars, volumes, lastMinute, faults, stopping and due; relay is set before the
// listener is added and just read after that.
struct MarketCharts::State {
    std::mutex lock;
    std::map<int, std::vector<Minute>> minutes;  // per stock, oldest first
    std::map<int, std::int64_t> lastVolume;      // per stock: the day's volume at its last trade
    int lastMinute = -1;
    RelayHost* relay = nullptr;
    MarketChartFaults faults;
    // Delayed answers, sent by one thread that ends with this object.
    std::condition_variable wake;
    bool stopping = false;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::function<void()>>> due;
    std::thread sender;

    // Adds a trade to its stock's bar for that minute, 93015 belonging to 93000. The first trade
    // of a new minute, of whichever stock, also sends the minute event, after the lock is
    // released.
    void OnTrade(const MarketQuote& q)
    {
        bool newMinute = false;
        const int minute = q.time / 100 * 100;
        {
            std::lock_guard l(lock);
            std::vector<Minute>& bars = minutes[q.stock];
            // A quote's volume is the day's running total, so the bar gets the difference from the
            // last total seen. The map starts at 0, so a stock's first trade here brings in the
            // day's volume up to then.
            const std::int64_t traded = q.volume - lastVolume[q.stock];
            lastVolume[q.stock] = q.volume;
            if (bars.empty() || bars.back().time != minute)
                bars.push_back({minute, q.price, q.price, q.price, q.price, 0});
            Minute& m = bars.back();
            m.high = std::max(m.high, q.price);
            m.low = std::min(m.low, q.price);
            m.close = q.price;
            m.volume += std::max<std::int64_t>(traded, 0);
            if (minute != lastMinute && !stopping) {
                lastMinute = minute;
                newMinute = true;
            }
        }
        if (newMinute)
            relay->Push(0, MinuteEvent(minute), RelayHost::Audience::UserInterfaces);
    }

    // Sleeps until the earliest entry is due, sends it and starts over; a wake before that time
    // means another look at the list. Entries left when the loop ends are dropped unsent.
    void RunSender()
    {
        std::unique_lock l(lock);
        while (!stopping) {
            if (due.empty()) {
                wake.wait(l);
                continue;
            }
            auto next = std::min_element(due.begin(), due.end(), [](auto& a, auto& b) { return a.first < b.first; });
            if (wake.wait_until(l, next->first) == std::cv_status::timeout) {
                // The lock was free during the wait and the list may have grown, so the earliest
                // entry is looked up again.
                auto it = std::min_element(due.begin(), due.end(), [](auto& a, auto& b) { return a.first < b.first; });
                if (it == due.end() || it->first > std::chrono::steady_clock::now())
                    continue;
                auto send = std::move(it->second);
                // Taken off the list before unlocking, because an Answer that adds an entry
                // meanwhile can make the iterator invalid.
                due.erase(it);
                l.unlock();
                send();
                l.lock();
            }
        }
    }
};

std::optional<MarketChartFaults> MarketChartFaults::From(SimOptions& options, std::string& error)
{
    const auto mode = options.Get("chart-fault");
    const auto delay = options.Get("chart-delay-ms");
    if (!mode && !delay)
        return std::nullopt;
    MarketChartFaults f;
    const std::string m = mode.value_or("delay");
    if (m == "drop")
        f.mode = Mode::Drop;
    else if (m == "delay")
        f.mode = Mode::Delay;
    else if (m == "damage")
        f.mode = Mode::Damage;
    else if (m == "unknown-id")
        f.mode = Mode::UnknownId;
    else
        error = "--chart-fault: drop, delay, damage or unknown-id";
    if (delay)
        f.delayMs = std::atoi(delay->c_str());
    if (f.delayMs < 0)
        error = "--chart-delay-ms: a number of milliseconds";
    // The settings are returned after an error too, so the caller has to test error and not just
    // the optional.
    return f;
}

MarketCharts::MarketCharts(RelayHost& relay, MarketFeed& feed)
    : feed_(feed), state_(std::make_shared<State>()), relay_(relay)
{
    state_->relay = &relay;
    // The listener stays registered after this object is gone; the weak pointer then no longer
    // locks and the trade is ignored.
    std::weak_ptr<State> weak = state_;
    feed.AddListener([weak](const MarketEvent& e) {
        if (e.kind != MarketEvent::Kind::Trade || e.quote.step < 0)
            return;
        if (auto s = weak.lock())
            s->OnTrade(e.quote);
    });
    state_->sender = std::thread([s = state_.get()] { s->RunSender(); });
    handler_ = relay.AddKindHandler(3011, [this, &relay](int session, const std::string& text) {
        const int today = simpacket::KoreaTradingDay(std::time(nullptr));  // the server's day
        Answer(text, today, [&relay, session](const std::string& answer) { relay.PushTo(session, answer); });
    });
}

// The handler goes first so that requests stop before the sender does. The flag is set under the
// lock so the sender can't miss it between its test and its wait, and the join keeps State alive
// until the thread has ended.
MarketCharts::~MarketCharts()
{
    relay_.RemoveKindHandler(handler_);
    {
        std::lock_guard l(state_->lock);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    state_->sender.join();
}

void MarketCharts::SetFaults(MarketChartFaults faults)
{
    std::lock_guard l(state_->lock);
    state_->faults = faults;
}

std::string MarketCharts::MinuteEvent(int hhmm00)
{
    const std::tm tm = simpacket::KoreaNow();  // the server's day
    char when[32];
    // The padding restores a morning's leading zero: 93000 becomes 093000.
    std::snprintf(when, sizeof when, "%04d%02d%02d%06d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, hhmm00);
    return std::string("<PKT><GBN>999</GBN><EVT>MINUTE</EVT><DT>") + when + "</DT><SVRTIME>" + when +
           "</SVRTIME></PKT>";
}

int MarketCharts::DefaultCount(const std::string& period)
{
    if (period == "PXR")
        return 60;
    if (period == "J")
        return 100;
    if (period == "M")
        return 60;
    return 400;
}

std::string MarketCharts::Bars(const MarketStock& s, const MarketQuote& q, const std::string& period, int count,
                               int today) const
{
    auto daysOf = [&](int n) {
        // The cap matters for long month charts: 2000 months ask for 2000 * 22 + 22 = 44022 days,
        // so such an answer can hold fewer bars than requested.
        const std::string packet = marketwire::ChartPacket(s, q, "D", 0, std::min(n, 20000), today);
        return ParseLines(ovdec::Decode(Tag(packet, "DATA")).value_or(""));
    };
    std::vector<Bar> bars;
    if (period == "PXR") {
        for (const Bar& d : daysOf(count)) {
            // The day's own prices ride along: the reverse tab draws its candles from this answer.
            bars.push_back({d.date, marketwire::ReverseValue(s, d.date), d.open, d.high, d.low, d.close, d.volume});
        }
    } else if (period == "J" || period == "M") {
        // One group's worth of extra days allows for a newest group that has just begun: 60 months
        // ask for 1342 days. The resize below drops surplus groups, the oldest of which may be
        // incomplete.
        bars = Group(daysOf(period == "J" ? count * 5 + 5 : count * 22 + 22), period == "J");
    } else if (!period.empty() && period[0] == 'm') {
        // A missing or unreadable number gives 0 and is raised to 1, since span is a divisor
        // below.
        const int span = std::max(1, std::atoi(period.c_str() + 1));
        std::vector<Minute> minutes;
        {
            std::lock_guard l(state_->lock);
            if (auto it = state_->minutes.find(q.stock); it != state_->minutes.end())
                minutes = it->second;
        }
        // Newest first, each bar the minutes of its slot (slots counted from midnight).
        for (auto it = minutes.rbegin(); it != minutes.rend(); ++it) {
            const int ofDay = it->time / 10000 * 60 + it->time / 100 % 100;
            // With m5, 93700 is minute 577, its slot starts at 575 and the bar's time is 93500.
            const int slot = ofDay / span * span;
            const int time = slot / 60 * 10000 + slot % 60 * 100;
            if (bars.empty() || bars.back().time != time) {
                bars.push_back({today, time, it->open, it->high, it->low, it->close, it->volume});
                continue;
            }
            Bar& b = bars.back();
            // The loop goes back in time, so the close stays from the newest minute and the open
            // ends as the oldest one's.
            b.open = it->open;
            b.high = std::max(b.high, it->high);
            b.low = std::min(b.low, it->low);
            b.volume += it->volume;
        }
    } else {
        bars = daysOf(count);
    }
    if (int(bars.size()) > count)
        bars.resize(std::size_t(count));
    std::string text;
    for (const Bar& b : bars)
        text += Line(b);
    return text;
}

std::string MarketCharts::AnswerText(const std::string& request, int today) const
{
    const MarketModel& model = feed_.Model();
    const int stock = model.Find(Tag(request, "STKCD"));
    if (stock < 0)
        return {};
    const std::string period = Tag(request, "TM");
    const std::string cnt = Tag(request, "CNT");
    // A CNT that isn't a number reads as 0 and gives an answer without bars.
    const int count = std::clamp(cnt.empty() ? DefaultCount(period) : std::atoi(cnt.c_str()), 0, 2000);
    const MarketStock& s = model.Stocks()[std::size_t(stock)];
    const MarketQuote q = model.Quote(stock);
    // The answer's form (GBN, CHART_ID, TM, STKCD, CPKT) is the day answer's, with these bars.
    std::string packet = marketwire::ChartPacket(s, q, period, std::atoi(Tag(request, "CHART_ID").c_str()), 0, today);
    const std::size_t open = packet.find("<DATA>"), close = packet.find("</DATA>");
    if (open == std::string::npos || close == std::string::npos)
        return packet;
    return packet.substr(0, open + 6) + ovdec::Encode(Bars(s, q, period, count, today)) + packet.substr(close);
}

void MarketCharts::Answer(const std::string& request, int today, std::function<void(const std::string&)> send)
{
    std::string text = AnswerText(request, today);
    if (text.empty())
        return;
    MarketChartFaults faults;
    {
        // Copied out in a block of its own, since the delay case takes the same non-recursive lock
        // again.
        std::lock_guard l(state_->lock);
        faults = state_->faults;
    }
    switch (faults.mode) {
    case MarketChartFaults::Mode::Drop:
        return;
    case MarketChartFaults::Mode::Damage: {
        // Half the bars, the last one cut short, and a line of garbage.
        const std::size_t open = text.find("<DATA>") + 6, close = text.find("</DATA>");
        std::string plain = ovdec::Decode(text.substr(open, close - open)).value_or("");
        // Cut by characters and encoded anew, so the packet stays readable and the damage lies in
        // the bar lines.
        plain = plain.substr(0, plain.size() / 2) + "\n2024xx|garbage|||||||||\n|||\n";
        text = text.substr(0, open) + ovdec::Encode(plain) + text.substr(close);
        break;
    }
    case MarketChartFaults::Mode::UnknownId: {
        const std::size_t open = text.find("<CHART_ID>") + 10, close = text.find("</CHART_ID>");
        text = text.substr(0, open) + std::to_string(kUnknownChartId) + text.substr(close);
        break;
    }
    case MarketChartFaults::Mode::Delay: {
        std::lock_guard l(state_->lock);
        state_->due.emplace_back(std::chrono::steady_clock::now() + std::chrono::milliseconds(faults.delayMs),
                                 [send = std::move(send), text] { send(text); });
        // The new entry may be due before the one the sender sleeps for, or be the first, so it
        // has to look again.
        state_->wake.notify_all();
        return;
    }
    case MarketChartFaults::Mode::None:
        break;
    }
    send(text);
}
