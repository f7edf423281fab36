/*
 * Answers two JSON routes, a ranking of quotes and a monthly calendar of movers, straight from the
 * live market model. The routes can outlive the object that registers them, so both sides share a
 * State: a handler locks it, checks that the model is still there and builds its page under the
 * lock, and the destructor clears the pointer under the same lock. The model therefore has to live
 * until the MarketPages object is destroyed. The builders are static and take no lock themselves.
 */
#include "sim/web/MarketPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "sim/market/MarketHistory.h"
#include "sim/market/MarketModel.h"

namespace {

// Quotes and backslashes get a backslash, and control characters are dropped. The cast matters for
// Korean names: their UTF-8 bytes are negative where char is signed and would count as control
// characters without it.
std::string JsonText(const std::string& s)
{
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20)
            continue;
        out += c;
    }
    return out + "\"";
}

std::string Rate(double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", rate);
    return text;
}

constexpr const char* kJson = "application/json; charset=utf-8";

}  // namespace

struct MarketPages::State {
    std::mutex lock;
    const MarketModel* model = nullptr;  // null once the pages have closed
};

MarketPages::MarketPages(WebServer& web, const MarketModel& model) : state_(std::make_shared<State>())
{
    state_->model = &model;
    web.AddRoute(kQuotesPath, [state = state_](const WebServer::Request& r) {
        std::lock_guard l(state->lock);
        if (!state->model)
            return WebServer::Reply{404, "", "text/plain"};
        const std::string n = r.Query("n");
        // No n gives 20, text that is no number reads as 0 and becomes 1, and 500 becomes 100.
        const int count = std::clamp(n.empty() ? 20 : std::atoi(n.c_str()), 1, 100);
        return WebServer::Reply{200, QuotesJson(*state->model, r.Query("sort"), count), kJson};
    });
    web.AddRoute(kCalendarPath, [state = state_](const WebServer::Request& r) {
        std::lock_guard l(state->lock);
        const int year = std::atoi(r.Query("year").c_str()), month = std::atoi(r.Query("month").c_str());
        if (!state->model || year < 1900 || year > 9999 || month < 1 || month > 12)
            return WebServer::Reply{404, "", "text/plain"};
        return WebServer::Reply{200, CalendarJson(*state->model, year, month, simtraining::Today()), kJson};
    });
}

MarketPages::~MarketPages()
{
    // Waits for a page being built to finish reading the model.
    std::lock_guard l(state_->lock);
    state_->model = nullptr;
}

std::string MarketPages::QuotesJson(const MarketModel& model, const std::string& sort, int count)
{
    std::vector<MarketQuote> quotes;
    for (MarketQuote& q : model.Quotes())
        if (q.step >= 0 && q.price > 0)
            quotes.push_back(std::move(q));
    // Anything other than volume or fall, an empty sort included, ranks by rate from the top.
    auto order = [&sort](const MarketQuote& a, const MarketQuote& b) {
        if (sort == "volume")
            return a.volume > b.volume;
        if (sort == "fall")
            return a.changeRate < b.changeRate;
        return a.changeRate > b.changeRate;
    };
    // partial_sort needs its middle within the list, so the count is cut to the quotes there are.
    const std::size_t shown = std::min(quotes.size(), std::size_t(count));
    std::partial_sort(quotes.begin(), quotes.begin() + std::ptrdiff_t(shown), quotes.end(), order);
    std::string json = "[";
    for (std::size_t i = 0; i < shown; ++i) {
        const MarketQuote& q = quotes[i];
        const MarketStock& s = model.Stocks()[std::size_t(q.stock)];
        json += std::string(i ? "," : "") + "{\"code\":" + JsonText(q.code) + ",\"name\":" + JsonText(s.name) +
                ",\"price\":" + std::to_string(q.price) + ",\"prevClose\":" + std::to_string(s.prevClose) +
                ",\"change\":" + std::to_string(q.change) + ",\"rate\":" + Rate(q.changeRate) +
                ",\"sign\":" + std::to_string(q.sign) + ",\"volume\":" + std::to_string(q.volume) + "}";
    }
    return json + "]";
}

std::string MarketPages::CalendarJson(const MarketModel& model, int year, int month, int today)
{
    struct Mover {
        int stock;
        double rate;
    };
    std::map<int, std::vector<Mover>> days;  // YYYYMMDD, oldest first
    // Bounds wide enough for a day number: December 2026 gives 20261200 and 20261299.
    const int first = year * 10000 + month * 100, last = first + 99;
    const int stocks = std::min<int>(kCalendarStocks, int(model.Stocks().size()));
    // Enough past trading days to reach back to the month asked (about 21 a month), at most a year.
    const int monthsBack = (today / 10000 - year) * 12 + (today / 100 % 100 - month);
    // A month ahead of today or more than twelve back gives an empty list.
    if (monthsBack < 0 || monthsBack > 12)
        return "[]";
    // No month has more than 23 weekdays, so this reaches back to the month's first day: for
    // November asked on 20261215, monthsBack is 1 and 46 bars are requested.
    const int count = (monthsBack + 1) * 23;
    for (int i = 0; i < stocks; ++i) {
        for (const simtraining::DayBar& d :
             simtraining::PastDays(model, model.Stocks()[std::size_t(i)].code, today, count))
            if (d.date > first && d.date <= last && d.prevClose > 0)
                days[d.date].push_back({i, (d.close - d.prevClose) * 100.0 / d.prevClose});
    }
    // Today, while the market trades, from its quotes.
    if (today > first && today <= last)
        for (int i = 0; i < stocks; ++i)
            if (const MarketQuote q = model.Quote(i); q.step >= 0)
                days[today].push_back({i, q.changeRate});
    std::string json = "[";
    for (auto& [date, movers] : days) {
        const std::size_t shown = std::min<std::size_t>(3, movers.size());
        // Ranked by the size of the move, so a fall of 8 % comes before a rise of 5 %.
        std::partial_sort(movers.begin(), movers.begin() + std::ptrdiff_t(shown), movers.end(),
                          [](const Mover& a, const Mover& b) { return std::fabs(a.rate) > std::fabs(b.rate); });
        // While json holds just the opening bracket no comma is due.
        json += std::string(json.size() > 1 ? "," : "") + "{\"date\":" + std::to_string(date) + ",\"stocks\":[";
        for (std::size_t k = 0; k < shown; ++k) {
            const MarketStock& s = model.Stocks()[std::size_t(movers[k].stock)];
            json += std::string(k ? "," : "") + "{\"code\":" + JsonText(s.code) + ",\"name\":" + JsonText(s.name) +
                    ",\"rate\":" + Rate(movers[k].rate) + "}";
        }
        json += "]}";
    }
    return json + "]";
}
