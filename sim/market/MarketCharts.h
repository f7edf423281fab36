// The simulated market's chart answers (3011). Day bars come from the market's seeded history up
// to today's trade; week and month bars are those days added up; minute bars (m1 .. m60) are the
// trades it played today, gathered minute by minute as they happen; the reverse chart ("PXR")
// gives each day a seeded value 0..370. A request without CNT gets the period's default count.
// For tests of the clients a fault switch drops, delays or damages the answer, or answers with a
// chart id nobody asked for. Each new minute of the market clock goes to every session as the
// server's minute event (999 MINUTE). A part of the market at the relay (MarketRelay holds it); it
// answers from construction to destruction. Trades arrive on the feed's thread, requests on the
// relay's.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/market/MarketFeed.h"

class RelayHost;
class SimOptions;

struct MarketChartFaults {
    enum class Mode { None, Drop, Delay, Damage, UnknownId } mode = Mode::None;
    int delayMs = 2000;
    // --chart-fault drop|delay|damage|unknown-id, --chart-delay-ms N; nothing when absent, `error`
    // set when malformed.
    static std::optional<MarketChartFaults> From(SimOptions& options, std::string& error);
};

class MarketCharts {
public:
    static constexpr int kUnknownChartId = 99999;

    MarketCharts(RelayHost& relay, MarketFeed& feed);
    ~MarketCharts();
    MarketCharts(const MarketCharts&) = delete;
    MarketCharts& operator=(const MarketCharts&) = delete;

    void SetFaults(MarketChartFaults faults);

    // Answers a 3011 request through `send` (now, or later for a delay); nothing for an unknown
    // stock or a dropped answer. `today` is YYYYMMDD.
    void Answer(const std::string& request, int today, std::function<void(const std::string&)> send);
    // The answer's text as it would be sent without faults, empty for an unknown stock.
    std::string AnswerText(const std::string& request, int today) const;
    static int DefaultCount(const std::string& period);
    // The server's minute event (999 MINUTE) of today at HHMM00.
    static std::string MinuteEvent(int hhmm00);

private:
    struct Minute {
        int time = 0;  // HHMM00
        int open = 0, high = 0, low = 0, close = 0;
        std::int64_t volume = 0;
    };
    struct State;
    std::string Bars(const MarketStock& s, const MarketQuote& q, const std::string& period, int count, int today) const;

    MarketFeed& feed_;
    std::shared_ptr<State> state_;
    RelayHost& relay_;
    int handler_ = 0;
};
