/*
 * Collects each stock's recent trades and one book sample a minute, and builds the relay's
 * snapshot and side packets from them. OnTrade fills the days under the lock; RecentTrades and
 * SamplePacket read them under the same lock. Snapshot takes the market's packet text, puts the
 * collected trades into it and appends the side texts, which depend on the quote alone and which
 * SidePacket also sends singly.
 */
#include "sim/market/RelayBook.h"

#include <cmath>
#include <cstdio>

#include "sim/market/MarketWire.h"

void RelayBook::OnTrade(const MarketQuote& q)
{
    // Formatted before the lock is taken, as it needs no shared data.
    const std::string text = marketwire::QuoteText(q);
    std::lock_guard l(lock_);
    Day& d = days_[q.code];
    d.trades.push_front(text);
    if (d.trades.size() > kRecentTrades)
        d.trades.pop_back();
    const int minute = q.time / 100;
    // Dropping the seconds leaves HHMM, so 90059 and 90100 fall into minutes 900 and 901 and the
    // first trade of each is sampled. At the limit new samples are left out, whereas the trades
    // drop their oldest.
    if (minute != d.lastMinute && d.samples.size() < kSamples) {
        d.lastMinute = minute;
        d.samples.push_back(marketwire::Hms(q.time) + "|" + std::to_string(q.bidTotal) + "|" +
                            std::to_string(q.askTotal));
    }
}

std::string RelayBook::RecentTrades(const std::string& code) const
{
    std::lock_guard l(lock_);
    std::string out;
    if (auto it = days_.find(code); it != days_.end())
        for (const std::string& t : it->second.trades)
            out += t + "\n";
    return out;
}

std::string RelayBook::SamplePacket(const std::string& code, int today) const
{
    std::string lines;
    {
        std::lock_guard l(lock_);
        // find, unlike the operator[] in OnTrade, adds no entry for a stock that hasn't traded.
        if (auto it = days_.find(code); it != days_.end())
            for (const std::string& s : it->second.samples)
                lines += std::to_string(today) + s + "\n";
    }
    return "<PKT>" + marketwire::Element("GBN", "3015") + marketwire::Element("SHCODE", code) +
           marketwire::Element("DATA", lines) + "</PKT>";
}

std::string RelayBook::Snapshot(const MarketStock& s, const MarketQuote& q) const
{
    std::string text = marketwire::SnapshotPacket(s, q);
    const std::size_t open = text.find("<CMAP>"), close = text.find("</CMAP>");
    // RecentTrades locks for itself and the mutex isn't recursive, so Snapshot must not hold it
    // here. With no trade collected, CMAP ends up empty.
    if (open != std::string::npos && close != std::string::npos)
        text.replace(open + 6, close - open - 6, RecentTrades(q.code));
    const std::size_t end = text.rfind("</PKT>");
    text.insert(end, marketwire::Element("YK", ExpectedText(q)) + marketwire::Element("UHO", UhoText(q)) +
                         marketwire::Element("JHO", AfterHoursText(q)));
    return text;
}

std::string RelayBook::ExpectedText(const MarketQuote& q)
{
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.2f", q.changeRate);
    return marketwire::Hms(q.time) + "|" + std::to_string(q.price) + "|" + std::to_string(q.volume / 10) + "|" +
           std::to_string(q.sign) + "|" + std::to_string(q.change) + "|" + rate;
}

std::string RelayBook::AfterHoursText(const MarketQuote& q)
{
    // The market plays no after-hours session: a twentieth of the book's totals rests there, and
    // its change follows the last trade's side.
    const long long move = q.tradeSide == '-' ? -q.tradeVolume : q.tradeVolume;
    // The two changes mirror each other: a trade of 30 on the '-' side gives 30 for the asks and
    // -30 for the bids.
    return "|" + marketwire::Hms(q.time) + "|" + std::to_string(q.askTotal / 20) + "|" +
           std::to_string(q.bidTotal / 20) + "|" + std::to_string(-move) + "|" + std::to_string(move);
}

std::string RelayBook::UhoText(const MarketQuote& q)
{
    return marketwire::Hms(q.time) + "|" + std::to_string(q.askTotal) + "|" + std::to_string(q.bidTotal);
}

std::string RelayBook::SidePacket(const std::string& res, const MarketQuote& q)
{
    // Any name other than YK and JHO gets the UHO text, while RES repeats the name as passed.
    const std::string data = res == "YK" ? ExpectedText(q) : res == "JHO" ? AfterHoursText(q) : UhoText(q);
    return "<PKT>" + marketwire::Element("GBN", "2002") + marketwire::Element("RES", res) +
           marketwire::Element("STKCD", q.code) + marketwire::Element("DATA", data) + "</PKT>";
}
