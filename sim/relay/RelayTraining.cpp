/*
 * Answers the relay's 6501 requests with one stock's name and day bars in a single packet text.
 * The handler passes each request to Answer, which settles the stock and dates, cuts the market's
 * past days to fit and formats them for the asking session alone. Relay and model are held by
 * reference and must outlive the object.
 */
#include "sim/relay/RelayTraining.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "sim/market/MarketModel.h"
#include "sim/market/MarketWire.h"
#include "sim/relay/RelayServer.h"
#include "stand-ins/OVCommDEC/DecCodec.h"

namespace simtraining {

// Names of their own: the simulator's files are compiled several to a unit.
constexpr int kHistoryBeforeStart = 120;
constexpr int kRandomTrainingDays = 60;
constexpr int kMostDays = 2000;

// An absent tag reads as empty, which atoi turns into 0, and Answer takes 0 as no date given.
static std::string TrainingTag(const std::string& text, const char* name)
{
    return RelayServer::Tag(text, name).value_or("");
}

}  // namespace simtraining

RelayTraining::RelayTraining(RelayServer& relay, const MarketModel& model) : relay_(relay), model_(model)
{
    handler_ = relay.AddKindHandler(6501, [this](int session, const std::string& text) {
        relay_.PushTo(session, Answer(text, simtraining::Today()));
    });
}

RelayTraining::~RelayTraining()
{
    relay_.RemoveKindHandler(handler_);
}

std::string RelayTraining::Answer(const std::string& request, int today)
{
    using namespace simtraining;
    std::string code = TrainingTag(request, "SHCODE");
    int st = std::atoi(TrainingTag(request, "ST").c_str());
    int ed = std::atoi(TrainingTag(request, "ED").c_str());
    if (TrainingTag(request, "TP") == "1") {
        // The running count goes into the mix beside the clock, so two requests on the same tick
        // still differ.
        const auto mix = MarketRandom::Mix(std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()),
                                           ++picks_, 6501);
        code = model_.Stocks()[mix % model_.Stocks().size()].code;
        st = 0;
        ed = 0;
    }
    // Today's bar is never sent. The value only bounds the comparison below, so it need not be a
    // trading day.
    if (ed <= 0 || ed >= today)
        ed = today - 1;
    std::string body;
    std::string name, market = "0", etf = "0";
    const int stock = model_.Find(code);
    if (stock >= 0) {
        const MarketStock& s = model_.Stocks()[std::size_t(stock)];
        name = s.name;
        market = std::to_string(s.market);
        etf = std::to_string(s.etf);
        std::vector<simtraining::DayBar> days = simtraining::PastDays(model_, code, today, kMostDays);
        // Trimmed before the default start is chosen, so its sixty days count back from ed.
        std::erase_if(days, [ed](const simtraining::DayBar& d) { return d.date > ed; });
        if (st <= 0 && days.size() > std::size_t(kRandomTrainingDays))
            st = days[days.size() - kRandomTrainingDays - 1].date;
        // The kHistoryBeforeStart days before the first training day, then that day and the rest.
        const auto first = std::find_if(days.begin(), days.end(), [st](const auto& d) { return d.date > st; });
        // With 200 days and no ST, st is the date at index 139, first is index 140 and from is 19:
        // 120 days of history, the ST day, then 60 days to train. Shorter history starts at index
        // 0.
        const std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, (first - days.begin()) - 1 - kHistoryBeforeStart);
        for (auto it = days.begin() + from; it != days.end(); ++it) {
            const double rate = it->prevClose > 0 ? (it->close - it->prevClose) * 100.0 / it->prevClose : 0.0;
            char line[160];
            std::snprintf(line, sizeof line, "|%d|0|%d|%d|%d|%d|%lld|%.2f\n", it->date, it->open, it->high, it->low,
                          it->close, static_cast<long long>(it->volume), rate);
            body += line;
        }
    }
    return "<PKT><GBN>6501</GBN><SHCODE>" + code + "</SHCODE><HNAME>" + name + "</HNAME><MARKET>" + market +
           "</MARKET><ETFGUBUN>" + etf + "</ETFGUBUN><ST>" + std::to_string(st) + "</ST><DATA>" + body +
           "</DATA></PKT>";
}
