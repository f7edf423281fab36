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

static std::string TrainingTag(const std::string& text, const char* name)
{
    return RelayServer::Tag(text, name).value_or("");
}

int Today()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

std::vector<DayBar> PastDays(const MarketModel& model, const std::string& code, int today, int count)
{
    std::vector<DayBar> days;
    const int stock = model.Find(code);
    if (stock < 0 || count <= 0)
        return days;
    const MarketStock& s = model.Stocks()[std::size_t(stock)];
    // One day more than asked (today's bar is left out) and one for the oldest day's previous close.
    const std::string packet = marketwire::ChartPacket(s, model.Quote(stock), "D", 0, count + 2, today);
    const std::size_t open = packet.find("<DATA>"), close = packet.find("</DATA>");
    if (open == std::string::npos || close == std::string::npos)
        return days;
    const std::string text = ovdec::Decode(packet.substr(open + 6, close - open - 6)).value_or("");
    for (std::size_t at = 0, nl; at < text.size(); at = nl + 1) {
        nl = std::min(text.find('\n', at), text.size());
        DayBar d;
        int time = 0;
        long long volume = 0;
        if (std::sscanf(text.c_str() + at, "%d|%d|%d|%d|%d|%d|%lld", &d.date, &time, &d.open, &d.high, &d.low, &d.close,
                        &volume) == 7 &&
            d.date > 0 && d.date < today) {
            d.volume = volume;
            days.push_back(d);
        }
    }
    std::reverse(days.begin(), days.end());  // the answer is newest first
    for (std::size_t i = 1; i < days.size(); ++i)
        days[i].prevClose = days[i - 1].close;
    if (!days.empty())
        days.front().prevClose = days.front().open;
    if (int(days.size()) > count)
        days.erase(days.begin(), days.end() - count);
    return days;
}

std::string LivelyStock(const MarketModel& model, int today, int count)
{
    std::string best;
    int bestScore = -1;
    for (const MarketStock& s : model.Stocks()) {
        const std::vector<DayBar> days = PastDays(model, s.code, today, count);
        int score = 0;
        for (std::size_t i = 1; i < days.size(); ++i)
            score += days[i].high >= days[i - 1].close;
        if (score > bestScore) {
            bestScore = score;
            best = s.code;
        }
    }
    return best;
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
        const auto mix = MarketRandom::Mix(std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()),
                                           ++picks_, 6501);
        code = model_.Stocks()[mix % model_.Stocks().size()].code;
        st = 0;
        ed = 0;
    }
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
        std::erase_if(days, [ed](const simtraining::DayBar& d) { return d.date > ed; });
        if (st <= 0 && days.size() > std::size_t(kRandomTrainingDays))
            st = days[days.size() - kRandomTrainingDays - 1].date;
        // The kHistoryBeforeStart days before the first training day, then that day and the rest.
        const auto first = std::find_if(days.begin(), days.end(), [st](const auto& d) { return d.date > st; });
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
