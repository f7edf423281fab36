/*
 * Makes up one day of ticks for a stock from its daily bar and serves it as an encoded packet. A
 * request goes from the route's handler to DayText, which finds the bar and walks its minutes, and
 * the text is then encoded into the CDATA element. Handler and destructor share a locked State,
 * because the route stays with the web server after the page is gone. A refusal is a 404, which
 * lets the server try an older handler of the same path.
 */
#include "sim/web/TrainingTicks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "common/numbers/TickSize.h"
#include "sim/base/SimOptions.h"
#include "sim/market/MarketHistory.h"
#include "sim/market/MarketModel.h"
#include "stand-ins/OVCommDEC/DecCodec.h"

namespace {

constexpr int kTickMinutes = 390;  // 09:00 to 15:30

std::string DayTickRecord(int minute, int price, int ask, int bid, const char* type)
{
    // Minute 75 is minute 615 of the day, which gives 10 * 10000 + 15 * 100 = 101500.
    const int ofDay = 9 * 60 + minute;
    const int time = ofDay / 60 * 10000 + ofDay % 60 * 100;
    std::string fields[26];
    fields[0] = std::to_string(time);
    fields[4] = std::to_string(price);
    fields[21] = std::to_string(ask);
    fields[22] = std::to_string(bid);
    fields[23] = type;
    std::string line;
    // The '^' goes before each field, so a line starts with one, and unset fields still hold their
    // places.
    for (const std::string& f : fields)
        line += "^" + f;
    return line + "\r\n";
}

}  // namespace

struct TrainingTicks::State {
    std::mutex lock;
    const MarketModel* model = nullptr;  // null once the page has closed
};

TrainingTicks::TrainingTicks(WebServer& web, const MarketModel& model) : state_(std::make_shared<State>())
{
    state_->model = &model;
    web.AddRoute(kPath, [state = state_](const WebServer::Request& r) {
        // Held while the text is made, so the destructor waits for a running answer and the model
        // is not used after it returns.
        std::lock_guard l(state->lock);
        if (!state->model || r.Query("tp") != "c")
            return WebServer::Reply{404, "", "text/plain"};
        const std::string code = r.Query("shcode");
        const std::string text = DayText(*state->model, code, std::atoi(r.Query("ymd").c_str()), simtraining::Today());
        if (text.empty())
            return WebServer::Reply{404, "", "text/plain"};
        return WebServer::Reply{200,
                                "<PKT><GBN>0</GBN><SHCODE>" + code + "</SHCODE><YMD>" + r.Query("ymd") +
                                    "</YMD><CDATA>" + ovdec::Encode(text) + "</CDATA></PKT>",
                                "text/plain; charset=utf-8"};
    });
}

TrainingTicks::~TrainingTicks()
{
    std::lock_guard l(state_->lock);
    state_->model = nullptr;
}

std::string TrainingTicks::DayText(const MarketModel& model, const std::string& code, int ymd, int today)
{
    const int stock = model.Find(code);
    // A missing or non-numeric ymd comes out of atoi as 0 and ends here.
    if (stock < 0 || ymd <= 0)
        return {};
    const std::vector<simtraining::DayBar> days = simtraining::PastDays(model, code, today, 2000);
    const auto day = std::find_if(days.begin(), days.end(), [ymd](const auto& d) { return d.date == ymd; });
    if (day == days.end())
        return {};
    const MarketStock& s = model.Stocks()[std::size_t(stock)];
    // The seed is code and date, so a repeated request walks the same way; an added or dropped
    // draw shifts those after it.
    MarketRandom random(MarketRandom::Mix(std::uint64_t(std::atoll(code.c_str())), std::uint64_t(ymd), 6502));
    const bool highFirst = random.Below(2) == 0;
    const int first = highFirst ? day->high : day->low, second = highFirst ? day->low : day->high;
    // Open at minute 0, the extremes at a third and two thirds of the day, the close at the end.
    const int at[4] = {0, kTickMinutes / 3, 2 * kTickMinutes / 3, kTickMinutes};
    const int price[4] = {day->open, first, second, day->close};
    std::string text;
    for (int m = 0; m <= kTickMinutes; ++m) {
        // The legs start at 0, 130 and 260. Minute 65 is halfway through leg 0, so from 10000 to
        // 10400 it gives 10200. Minute 390 stays in leg 2 with f = 1, the close.
        int leg = m < at[1] ? 0 : m < at[2] ? 1 : 2;
        const double f = double(m - at[leg]) / double(at[leg + 1] - at[leg]);
        int p = int(price[leg] + (price[leg + 1] - price[leg]) * f);
        const int step = s.etf > 0 ? 5 : ov::GetTickSize(p, s.market);
        if (m != at[1] && m != at[2] && m != kTickMinutes && m != 0)
            p += (int(random.Below(3)) - 1) * step;  // a tick of noise, kept within the day's range
        p = std::clamp(ov::RoundToTick(p, s.market, s.etf), day->low, day->high);
        const int tick = s.etf > 0 ? 5 : ov::GetTickSize(p, s.market);
        // The draw stands first so that it is taken every minute. At the day's low the trade has
        // to be at the bid, as a bid one tick lower would leave the range.
        const bool atBid = random.Below(2) == 0 || p - tick < day->low;
        const int bid = atBid ? p : std::max(day->low, p - tick);
        const int ask = atBid ? p + tick : p;
        text += DayTickRecord(m, p, ask, bid, "00");
        if (m % 50 == 25)
            text += DayTickRecord(m, p, 0, 0, "01");
    }
    return text;
}

std::optional<WebFaults> TrainingTicks::FaultsFrom(SimOptions& options, std::string& error)
{
    const auto delay = options.Get("hoga-delay-ms");
    const auto fault = options.Get("hoga-fault");
    if (!delay && !fault)
        return std::nullopt;
    WebFaults f;
    f.pathPrefix = kPath;
    if (delay) {
        const int ms = std::atoi(delay->c_str());
        if (ms < 0 || delay->empty())
            error = "--hoga-delay-ms: a number of milliseconds";
        f.delay = std::chrono::milliseconds(ms);
    }
    if (fault) {
        if (*fault == "404")
            f.status = 404;
        else if (*fault == "short")
            f.truncatedBody = true;
        else
            error = "--hoga-fault takes 404 or short";
    }
    // A malformed value still returns faults, so the caller has to look at error first.
    return f;
}
