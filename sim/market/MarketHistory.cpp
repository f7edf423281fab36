/*
 * Reads past trading days out of the market's day chart packet instead of generating them a second
 * time. PastDays decodes the packet, puts its lines in oldest-first order and links the bars to
 * the close before them. LivelyStock runs it for each stock and keeps the one with the best score.
 */
#include "sim/market/MarketHistory.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "sim/base/PacketText.h"
#include "sim/market/MarketModel.h"
#include "sim/market/MarketWire.h"
#include "stand-ins/OVCommDEC/DecCodec.h"

namespace simtraining {

int Today()
{
    return simpacket::KoreaTradingDay(std::time(nullptr));  // the server's day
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
        // All seven fields must read, so a broken line is skipped; the date test leaves out
        // today's bar.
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
    // The oldest bar has no day before it, so its own open stands in.
    if (!days.empty())
        days.front().prevClose = days.front().open;
    // Cut after the closes are linked: for count 5 a long enough history gives 6 past days, and
    // dropping the oldest leaves 5 with real previous closes.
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
        // A tie keeps the earlier stock, and starting from -1 lets a stock with score 0 be chosen.
        if (score > bestScore) {
            bestScore = score;
            best = s.code;
        }
    }
    return best;
}

}  // namespace simtraining
