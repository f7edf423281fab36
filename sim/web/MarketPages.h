// The service's market pages at the simulated web server, from the simulated market itself, so a
// page never shows prices that contradict the quotes the program receives:
//   "/market/quotes.json?sort=rate|fall|volume&n=N" the stocks that traded, ordered by their change
//     rate (highest first), their fall (lowest first) or their volume, at most N (1..100, default
//     20): [{"code","name","price","prevClose","change","rate","sign","volume"}];
//   "/market/calendar.json?year=Y&month=M" the trading days of that month (past days and today),
//     each with the three stocks of the largest change that day among the first stocks of the
//     master: [{"date":YYYYMMDD,"stocks":[{"code","name","rate"}]}].
// The pages that read them (closing/search.html, calendar/index.html, featured/index.html) are
// files of the web folder. Both answer 404 once the object is gone.
#pragma once

#include <memory>
#include <string>

#include "sim/web/WebServer.h"

class MarketModel;

class MarketPages {
public:
    static constexpr const char* kQuotesPath = "/market/quotes.json";
    static constexpr const char* kCalendarPath = "/market/calendar.json";
    // How many stocks of the master the calendar looks at each day.
    static constexpr int kCalendarStocks = 300;

    MarketPages(WebServer& web, const MarketModel& model);
    ~MarketPages();
    MarketPages(const MarketPages&) = delete;
    MarketPages& operator=(const MarketPages&) = delete;

    static std::string QuotesJson(const MarketModel& model, const std::string& sort, int count);
    static std::string CalendarJson(const MarketModel& model, int year, int month, int today);

private:
    struct State;
    std::shared_ptr<State> state_;
};
