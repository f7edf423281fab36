/*
 * Plays back a trading day that is computed, not stored. Install registers a route that owns one
 * shared ReplayPages; a replay query reaches Answer, which checks the digits and has DayOf walk
 * the price from that day's base, minute by minute, into two texts: order books in data, trades in
 * cdata. Both go out encoded in one packet. The walk is seeded from the market's seed, the code
 * and the date, so the same query for a past day gives the same day again.
 */
#include "sim/web/ReplayPages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "sim/market/MarketHistory.h"
#include "sim/market/MarketWire.h"
#include "stand-ins/OVCommDEC/DecCodec.h"

namespace {

constexpr int kReplayPageLevels = 10;

std::string ReplayPageTime(int seconds)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

// Checked before atoi: eight digits fit an int, and text that is no number would turn into a wrong
// day.
bool ReplayPageDigits(const std::string& s, std::size_t size)
{
    return s.size() == size && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ReplayPages::ReplayPages(std::uint64_t seed, int stocks) : seed_(seed), master_(MakeStockMaster(seed, stocks)) {}

ReplayPages::Day ReplayPages::DayOf(const std::string& code, int ymd, int today) const
{
    const auto it = std::find_if(master_.begin(), master_.end(), [&](const MarketStock& s) { return s.code == code; });
    if (it == master_.end())
        return {};
    const MarketStock s = marketwire::StockOn(*it, ymd, today);
    // The draws below come from this one sequence, so adding, dropping or reordering one changes
    // the rest of the day.
    MarketRandom random(seed_ ^ (std::uint64_t(std::atoi(code.c_str())) << 24) ^ std::uint64_t(ymd));
    Day day;
    int price = s.prevClose, open = 0, high = 0, low = 0;
    int highTime = 0, lowTime = 0, openTime = 0;
    std::int64_t volume = 0, value = 0, buyVolume = 0, sellVolume = 0;
    int buyCount = 0, sellCount = 0, seq = 0;
    // The book before the opening from 08:30, then a trade a minute until the close.
    for (int t = 8 * 3600 + 30 * 60; t <= 15 * 3600 + 30 * 60; t += 60) {
        // Of the 421 minutes, 30 lie before nine and write a book alone; the other 391 write a
        // book and a trade.
        const bool trading = t >= 9 * 3600;
        const std::string time = ReplayPageTime(t);
        if (trading) {
            // Moves by up to two ticks either way. The steps are taken singly because the tick
            // depends on the price, and each is held at the day's limits.
            const int move = int(random.Below(5)) - 2;
            for (int i = 0; i < std::abs(move); ++i)
                price = move > 0 ? std::min(s.upperLimit, price + s.TickUp(price))
                                 : std::max(s.lowerLimit, price - s.TickDown(price));
        }
        // While trading, the last price is the bid and the ask lies a tick above, up to the limit;
        // before the opening it is the ask. At 72,000 with a tick of 100 that is 72,100 and
        // 72,000, then 72,000 and 71,900.
        const int ask = trading ? std::min(s.upperLimit, price + s.TickUp(price)) : price;
        const int bid = trading ? price : std::max(s.lowerLimit, price - s.TickDown(price));
        std::string levels;
        std::int64_t askTotal = 0, bidTotal = 0;
        int a = ask, b = bid;
        for (int k = 0; k < kReplayPageLevels; ++k) {
            // Both quantities are drawn even when a level lies outside the limits and is left out,
            // so a book uses up the same number of draws near a limit as elsewhere.
            const int aq = 100 + int(random.Below(4000)), bq = 100 + int(random.Below(4000));
            // The farthest ask rests from the day before: shown by the book, not counted.
            const std::string stamp = k == kReplayPageLevels - 1 ? std::to_string(ymd - 1) + "153000" : time;
            if (a > 0 && a <= s.upperLimit) {
                levels += stamp + "|" + std::to_string(a) + "|" + std::to_string(aq) + "|0,";
                askTotal += aq;
            }
            if (b >= s.lowerLimit && b > 0) {
                levels += time + "|" + std::to_string(b) + "|0|" + std::to_string(bq) + ",";
                bidTotal += bq;
            }
            a += s.TickUp(a);
            b -= s.TickDown(b);
        }
        day.data += std::to_string(++seq) + "^" + time + "^0^" + (trading ? "2" : "1") + "^" + std::to_string(ask) +
                    "^" + std::to_string(askTotal) + "^" + std::to_string(bid) + "^" + std::to_string(bidTotal) + "^" +
                    levels + "\n";
        ++day.ticks;
        if (!trading)
            continue;
        const int qty = 1 + int(random.Below(500));
        const bool bought = random.Below(2) == 0;
        if (open == 0) {
            open = high = low = price;
            openTime = highTime = lowTime = t;
        }
        if (price > high) {
            high = price;
            highTime = t;
        }
        if (price < low) {
            low = price;
            lowTime = t;
        }
        volume += qty;
        // Widened before multiplying, so a large price times a quantity of up to 500 cannot
        // overflow an int.
        value += std::int64_t(qty) * price;
        (bought ? buyVolume : sellVolume) += qty;
        ++(bought ? buyCount : sellCount);
        const int change = price - s.prevClose;
        const int sign = price >= s.upperLimit ? 1 : price <= s.lowerLimit ? 4 : change > 0 ? 2 : change < 0 ? 5 : 3;
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.2f", change * 100.0 / s.prevClose);
        char strength[32];
        // Bought volume as a percentage of sold: 300 against 200 gives 150.00, and 0.00 stands
        // until something has been sold.
        std::snprintf(strength, sizeof strength, "%.2f", sellVolume ? buyVolume * 100.0 / sellVolume : 0.0);
        // Readers pick these fields by position, so their order is part of the format. The average
        // price divides by a volume of at least 1, since this trade's qty was added above.
        const std::string fields[] = {time,
                                      std::to_string(sign),
                                      std::to_string(std::abs(change)),
                                      rate,
                                      std::to_string(price),
                                      ReplayPageTime(openTime),
                                      std::to_string(open),
                                      ReplayPageTime(highTime),
                                      std::to_string(high),
                                      ReplayPageTime(lowTime),
                                      std::to_string(low),
                                      bought ? "+" : "-",
                                      std::to_string(qty),
                                      std::to_string(volume),
                                      std::to_string(value),
                                      std::to_string(sellVolume),
                                      std::to_string(sellCount),
                                      std::to_string(buyVolume),
                                      std::to_string(buyCount),
                                      strength,
                                      std::to_string(value / volume),
                                      std::to_string(ask),
                                      std::to_string(bid),
                                      "2",
                                      std::to_string(s.prevVolume),
                                      s.code};
        std::string line;
        // Puts a '^' before each field, the first included, so a reader has to skip the line's
        // first character.
        for (const std::string& f : fields)
            line += "^" + f;
        day.cdata += line + "\n";
    }
    return day;
}

// Looks at whether the two names are present, not at their values; Answer checks the digits of
// ymd.
bool ReplayPages::IsReplayQuery(const WebServer::Request& request)
{
    return request.query.count("market") != 0 && request.query.count("ymd") != 0;
}

WebServer::Reply ReplayPages::Answer(const WebServer::Request& request) const
{
    const std::string code = request.Query("shcode"), ymd = request.Query("ymd");
    if (!ReplayPageDigits(code, 6) || !ReplayPageDigits(ymd, 8))
        return {404, "no such day", "text/plain"};
    const Day day = DayOf(code, std::atoi(ymd.c_str()), simtraining::Today());
    if (day.ticks == 0)
        return {404, "no such stock", "text/plain"};
    return {200,
            "<PKT><DATA>" + ovdec::Encode(day.data) + "</DATA><CDATA>" + ovdec::Encode(day.cdata) + "</CDATA></PKT>",
            "text/html; charset=utf-8"};
}

void ReplayPages::Install(WebServer& web, const MarketConfig& market)
{
    auto pages = std::make_shared<const ReplayPages>(market.seed, market.stocks);
    web.AddRoute(kPath, [pages](const WebServer::Request& r) {
        if (!IsReplayQuery(r))
            return WebServer::Reply{404, "not a replay request", "text/plain"};
        return pages->Answer(r);
    });
}
