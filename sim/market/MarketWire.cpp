/*
 * Turns quotes, order books, index values and stocks of the market into separator-delimited texts,
 * tagged packets and fixed-width records. The text builders make the bodies and the packet
 * builders wrap them, so a quote reads the same in the quote, snapshot, chart and category
 * packets. Past days all come from WalkHistory: ChartPacket turns them into bars, DayCandles
 * decodes those bars again, and StripText takes its dates from DayCandles. Nothing is kept between
 * calls; made-up figures come from MarketRandom::Mix over fixed keys, so repeated calls agree.
 */
#include "sim/market/MarketWire.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>

#include "stand-ins/OVCommDEC/DecCodec.h"

namespace marketwire {

// Times are HHMMSS held as a number, so the padding restores the lost zero: 90000 becomes
// "090000".
std::string Hms(int t)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", t);
    return buf;
}

namespace {

std::string Fixed2(double v)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Writes `text` right-aligned and zero-padded in `width` characters at `at`.
void Digits(std::string& rec, std::size_t at, std::size_t width, long long value)
{
    char buf[32];
    // The minus sign is dropped, as the records carry the direction in a field of its own. A
    // number too long for its field keeps its last digits: 123456789 in width 8 is written as
    // "23456789".
    std::snprintf(buf, sizeof buf, "%0*lld", int(width), value < 0 ? -value : value);
    const std::size_t n = std::strlen(buf);
    rec.replace(at, width, buf + (n > width ? n - width : 0), width);
}

// Overwrites just as many characters as `text` has and pads nothing. The text must end inside the
// record, or the record grows and loses its fixed size.
void Text(std::string& rec, std::size_t at, const std::string& text)
{
    rec.replace(at, text.size(), text);
}

// A change rate in six places with its point, a '-' in front of a fall: "-01.25", "001.25".
std::string RateText(double rate)
{
    char text[16];
    if (rate < 0)
        std::snprintf(text, sizeof text, "-%05.2f", -rate);
    else
        std::snprintf(text, sizeof text, "%06.2f", rate);
    // The cut holds the field at six characters when the rate has three digits and a minus:
    // -123.45 becomes "-123.4".
    return std::string(text).substr(0, 6);
}

}  // namespace

std::string QuoteText(const MarketQuote& q)
{
    // Readers find a field by its position, so this order is the format. A missing value still
    // takes its place: with no open yet, the open time is empty and the open is 0.
    const std::string f[26] = {
        Hms(q.time),
        std::to_string(q.sign),
        std::to_string(q.change),
        Fixed2(q.changeRate),
        std::to_string(q.price),
        q.open ? Hms(q.openTime) : "",
        std::to_string(q.open),
        q.high ? Hms(q.highTime) : "",
        std::to_string(q.high),
        q.low ? Hms(q.lowTime) : "",
        std::to_string(q.low),
        std::string(1, q.tradeSide == ' ' ? '+' : q.tradeSide),
        std::to_string(q.tradeVolume),
        std::to_string(q.volume),
        std::to_string(q.tradeValue),
        std::to_string(q.sellVolume),
        std::to_string(q.sellCount),
        std::to_string(q.buyVolume),
        std::to_string(q.buyCount),
        Fixed2(q.Strength()),
        std::to_string(q.AveragePrice()),
        std::to_string(q.ask),
        std::to_string(q.bid),
        "00",
        std::to_string(q.prevVolume),
        q.code,
    };
    std::string out;
    for (int i = 0; i < 26; ++i)
        out += (i ? "|" : "") + f[i];
    return out;
}

std::string LevelText(const MarketQuote& q)
{
    std::string out = Hms(q.time);
    // With the time as field 0, level k starts at field 1 + 4k; the ten levels fill fields 1 to 40
    // and the totals and phase follow as 41 to 43.
    for (int k = 0; k < 10; ++k)
        out += "|" + std::to_string(q.askPrices[k]) + "|" + std::to_string(q.bidPrices[k]) + "|" +
               std::to_string(q.askQty[k]) + "|" + std::to_string(q.bidQty[k]);
    // Before the open and in the last ten minutes the exchange matches by single-price auction.
    const int phase = q.time < 90000 || q.time >= 152000 ? 3 : 1;
    out += "|" + std::to_string(q.askTotal) + "|" + std::to_string(q.bidTotal) + "|" + std::to_string(phase);
    return out;
}

std::string IndexText(const MarketIndexValue& v)
{
    const double change = std::fabs(v.value - v.prevClose);
    // Change and rate go out without a sign and Sign() tells the direction: from 2500 to 2475 they
    // are 25.00 and 1.00. A base of 0 gives rate 0 instead of a division by zero.
    const double rate = v.prevClose > 0 ? (v.value - v.prevClose) * 100.0 / v.prevClose : 0;
    return "|" + v.upcode + "|" + Fixed2(v.value) + "|" + std::to_string(v.Sign()) + "|" + Fixed2(change) + "|" +
           Fixed2(std::fabs(rate)) + "|" + std::to_string(v.volume) + "|" + std::to_string(v.tradeValue);
}

std::string PriceMapText(const MarketStock& s, const MarketQuote& q)
{
    // Every price on the stock's grid within the day's limits, with a quantity on both sides: the
    // ladder continues its ten levels from this map wherever the price goes during the day. The
    // book's levels carry their own quantities; elsewhere they are made up from the trade, the
    // same for the same trade.
    std::map<int, std::pair<std::int64_t, std::int64_t>> book;  // price -> (bid, ask)
    for (std::size_t k = 0; k < q.askPrices.size(); ++k) {
        if (q.askPrices[k] > 0)
            book[q.askPrices[k]].second = q.askQty[k];
        if (q.bidPrices[k] > 0)
            book[q.bidPrices[k]].first = q.bidQty[k];
    }
    std::string out;
    const std::string time = Hms(q.time);
    // The step is asked again at each price because the tick size can change along the way. The
    // lower limit must lie on the grid, since every later price is reached from it; a lower limit
    // of 0 gives an empty map.
    for (int p = s.lowerLimit, k = 0; p > 0 && p <= s.upperLimit; p += s.TickUp(p), ++k) {
        const std::uint64_t mix =
            MarketRandom::Mix(std::uint64_t(q.step + 1), std::uint64_t(q.stock), std::uint64_t(k));
        // The two sides draw on different bits of one mix, and the added 1 keeps both within 1 to
        // 5000, never 0.
        std::int64_t bid = std::int64_t(1 + mix % 5000), ask = std::int64_t(1 + (mix >> 32) % 5000);
        if (const auto it = book.find(p); it != book.end()) {
            // Each side is decided alone: a price that is only an ask level keeps the book's ask
            // quantity and a made-up bid.
            bid = it->second.first > 0 ? it->second.first : bid;
            ask = it->second.second > 0 ? it->second.second : ask;
        }
        out += time + "|" + std::to_string(p) + "|" + std::to_string(bid) + "|" + std::to_string(ask) + "\n";
    }
    return out;
}

std::string StockText(const MarketStock& s)
{
    return "<PKT>" + Element("SHCODE", s.code) + Element("HNAME", s.name) +
           Element("MARKET", std::to_string(s.market)) + Element("ETFGUBUN", std::to_string(s.etf)) +
           Element("KPRC", std::to_string(s.prevClose)) + Element("UPLMTPRICE", std::to_string(s.upperLimit)) +
           Element("DNLMTPRICE", std::to_string(s.lowerLimit)) + Element("ET_SJKRATE", std::to_string(s.marginRate)) +
           "</PKT>";
}

std::string QuotePacket(const MarketQuote& q)
{
    // The quote list has no book totals, so BTOT and STOT carry them beside it.
    return "<PKT>" + Element("GBN", "2002") + Element("RES", "CPRC") + Element("STKCD", q.code) +
           Element("DATA", QuoteText(q)) + Element("BTOT", std::to_string(q.bidTotal)) +
           Element("STOT", std::to_string(q.askTotal)) + "</PKT>";
}

std::string LevelPacket(const MarketQuote& q)
{
    return "<PKT>" + Element("GBN", "2002") + Element("RES", "HOGA") + Element("STKCD", q.code) +
           Element("DATA", LevelText(q)) + "</PKT>";
}

std::string IndexPacket(const MarketIndexValue& v)
{
    return "<PKT>" + Element("GBN", "2002") + Element("RES", "JISU") + Element("UPCODE", v.upcode) +
           Element("DATA", IndexText(v)) + "</PKT>";
}

std::string SnapshotPacket(const MarketStock& s, const MarketQuote& q)
{
    // CMAP holds the latest quote as the single trade, or nothing before the first step. The
    // element must be there even when empty, because RelayBook::Snapshot finds it by its tags and
    // replaces its content.
    return "<PKT>" + Element("GBN", "3003") + Element("SHCODE", s.code) + Element("HNAME", s.name) +
           Element("MARKET", std::to_string(s.market)) + Element("ETFGUBUN", std::to_string(s.etf)) +
           Element("CPKT", QuoteText(q)) + Element("HMAP", PriceMapText(s, q)) + Element("HPKT", LevelText(q)) +
           Element("CMAP", q.step >= 0 ? QuoteText(q) : "") + "</PKT>";
}

std::string MasterPacket(const std::vector<MarketStock>& stocks)
{
    std::string lines;
    for (const MarketStock& s : stocks)
        lines += StockText(s) + "\n";
    // Each line is a complete packet text of its own; the list is joined first and encoded as one
    // block.
    return "<PKT>" + Element("GBN", "3002") + Element("DATA", ovdec::Encode(lines)) + "</PKT>";
}

std::string BalanceQuotesPacket(const std::vector<MarketQuote>& quotes)
{
    std::string lines;
    for (const MarketQuote& q : quotes)
        lines += QuoteText(q) + "\n";
    return "<PKT>" + Element("GBN", "3025") + Element("DATA", lines) + "</PKT>";
}

std::string CategoryPacket(int category, const MarketStock& s, const MarketQuote& q, int today, int caught)
{
    return "<PKT>" + Element("GBN", std::to_string(category)) + Element("SHCODE", s.code) + Element("HNAME", s.name) +
           Element("MARKET", std::to_string(s.market)) + Element("ETFGUBUN", std::to_string(s.etf)) +
           (caught > 0 ? Element("PRC", std::to_string(caught)) : std::string()) +
           Element("PXR_YMD", StripText(s, q, today)) + Element("DAY50", DayCandles(s, q, 50, today)) +
           Element("CPKT", QuoteText(q)) + "</PKT>";
}

std::string CategoryEndPacket(int count, const std::string& dateTime)
{
    return "<PKT>" + Element("GBN", "3014") + Element("END", std::to_string(count)) + Element("DT", dateTime) +
           "</PKT>";
}

namespace {
// The weekday before a YYYYMMDD date.
int PreviousTradingDay(int date)
{
    std::tm t{};
    t.tm_year = date / 10000 - 1900;
    t.tm_mon = date / 100 % 100 - 1;
    t.tm_mday = date % 100;
    t.tm_hour = 12;
    do {
        // mktime turns day 0 into the last day of the month before and fills in the weekday the
        // loop tests. From a Monday the loop passes Sunday and Saturday and stops at Friday. Noon
        // keeps an hour's clock change from moving the date.
        --t.tm_mday;
        std::mktime(&t);
    } while (t.tm_wday == 0 || t.tm_wday == 6);
    return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}
}  // namespace

void WalkHistory(const MarketStock& s, int today, int limit, const std::function<bool(const PastDay&)>& visit)
{
    // Backwards from the previous close: each day's open is drawn around its close, and the day
    // before closes where that open lies.
    PastDay d;
    d.close = s.prevClose;
    d.date = today;
    for (int i = 0; i < limit && d.close > 0; ++i) {
        d.date = PreviousTradingDay(d.date);
        // The key is the code and the date, so a larger limit continues the same walk. The 7 keeps
        // these draws apart from those of ReverseValue, which uses 11. stoll throws on a code that
        // doesn't start with a number.
        const std::uint64_t mix = MarketRandom::Mix(std::uint64_t(std::stoll(s.code)), std::uint64_t(d.date), 7);
        const int swing = std::max(1, d.close / 40);
        // The open falls within a fortieth of the close on either side: for a close of 10000 the
        // swing is 250 and the open lies between 9750 and 10250.
        int open = d.close + int(mix % std::uint64_t(2 * swing + 1)) - swing;
        // Both loops move the open towards the close until it is on a tick. They can't pass the
        // close as long as it is on a tick itself, which holds for each later day because its
        // close is this open.
        while (open > d.close && !s.OnTick(open))
            --open;
        while (open <= d.close && !s.OnTick(open))
            ++open;
        d.open = std::max(open, 1);
        // The day's extremes lie on the grid too, around the open and the close.
        d.high = s.CeilTick(std::max(d.open, d.close) + int((mix >> 20) % std::uint64_t(swing / 2 + 1)));
        d.low = s.FloorTick(std::min(d.open, d.close) - int((mix >> 40) % std::uint64_t(swing / 2 + 1)));
        if (d.low <= 0)
            d.low = std::min(d.open, d.close);
        // Gives about half to one and a half times the previous volume: 500 to 1500 for 1000. The
        // added 1 avoids a modulo by zero for a stock without volume.
        d.volume = std::int64_t(s.prevVolume / 2 + (mix >> 8) % std::uint64_t(s.prevVolume + 1));
        if (!visit(d))
            return;
        d.close = d.open;
    }
}

MarketStock StockOn(const MarketStock& s, int ymd, int today)
{
    MarketStock on = s;
    if (ymd >= today)
        return on;
    // A past day's base is the close of the trading day before it; ten years back at most.
    WalkHistory(s, today, 2600, [&](const PastDay& d) {
        // Each visited day overwrites the base, and the walk stops at the first day before `ymd`.
        // Asked on a Friday for Wednesday, it visits Thursday and Wednesday and ends with
        // Tuesday's close.
        on.prevClose = d.close;
        on.prevVolume = d.volume;
        return d.date >= ymd;
    });
    // The copy still has the limits of today's base, so they are worked out again from the new
    // one.
    on.upperLimit = MarketStock::UpperLimit(on.prevClose, on.market, on.etf);
    on.lowerLimit = MarketStock::LowerLimit(on.prevClose, on.market, on.etf);
    return on;
}

std::string ChartPacket(const MarketStock& s, const MarketQuote& q, const std::string& period, int chartId, int count,
                        int today)
{
    std::string lines;
    auto bar = [&](int date, int time, int open, int high, int low, int close, std::int64_t volume) {
        lines += std::to_string(date) + "|" + Hms(time) + "|" + std::to_string(open) + "|" + std::to_string(high) +
                 "|" + std::to_string(low) + "|" + std::to_string(close) + "|" + std::to_string(volume) + "\n";
    };
    if (count > 0 && q.step >= 0)
        bar(today, q.time, q.open, q.high, q.low, q.price, q.volume);
    // Today's bar counts towards `count`: of 50 bars, 49 come from the walk once a trade has been
    // played, else all 50. A limit of -1 visits no day.
    WalkHistory(s, today, q.step >= 0 ? count - 1 : count, [&](const PastDay& d) {
        bar(d.date, 153000, d.open, d.high, d.low, d.close, d.volume);
        return true;
    });
    return "<PKT>" + Element("GBN", "3011") + Element("CHART_ID", std::to_string(chartId)) + Element("TM", period) +
           Element("STKCD", s.code) + Element("DATA", ovdec::Encode(lines)) + Element("CPKT", QuoteText(q)) + "</PKT>";
}

std::string DayCandles(const MarketStock& s, const MarketQuote& q, int count, int today)
{
    // Going through the chart packet keeps the candles identical to the chart's bars. The period
    // and chart id passed here are lost with the rest of the packet; a failed decode gives an
    // empty text.
    const std::string packet = ChartPacket(s, q, "D", 0, count, today);
    const std::size_t open = packet.find("<DATA>") + 6, close = packet.find("</DATA>");
    const std::string lines = ovdec::Decode(packet.substr(open, close - open)).value_or("");
    std::string out;
    for (std::size_t at = 0, nl; (nl = lines.find('\n', at)) != std::string::npos; at = nl + 1) {
        const std::string line = lines.substr(at, nl - at);
        const std::size_t date = line.find('|'), time = line.find('|', date + 1);
        // Drops the time, the second field: the part before the first bar is joined to the rest
        // from the second bar on.
        if (date != std::string::npos && time != std::string::npos)
            out += line.substr(0, date) + line.substr(time) + "\n";
    }
    return out;
}

int ReverseValue(const MarketStock& s, int date)
{
    // Unlike stoll in WalkHistory, atoll gives 0 for a code that isn't a number and doesn't throw.
    return int(MarketRandom::Mix(std::uint64_t(std::atoll(s.code.c_str())), std::uint64_t(date), 11) % 371);
}

std::string StripText(const MarketStock& s, const MarketQuote& q, int today)
{
    // Taking the dates from the candles keeps the strip in step with them: it starts with today
    // only once a trade has been played. atoi reads the date at the start of each line and stops
    // at the bar.
    const std::string days = DayCandles(s, q, 10, today);
    std::string out;
    for (std::size_t at = 0, nl; (nl = days.find('\n', at)) != std::string::npos; at = nl + 1)
        out += (out.empty() ? "" : ",") + std::to_string(ReverseValue(s, std::atoi(days.c_str() + at)));
    return out;
}

std::string TradeFeedCode(const MarketStock& s)
{
    return s.market == 2 ? "K3_" : "S3_";
}

std::string TradeRecord(const MarketQuote& q)
{
    // The record starts as blanks and each field is written at its fixed offset, so the positions
    // between fields stay blank, such as the eight before the open, the high and the low.
    std::string rec(kTradeRecordSize, ' ');
    Text(rec, 0, Hms(q.time));
    Digits(rec, 7, 1, q.sign);
    Digits(rec, 9, 8, q.change);
    Text(rec, 18, RateText(q.changeRate));
    Digits(rec, 25, 8, q.price);
    Digits(rec, 41, 8, q.open);
    Digits(rec, 57, 8, q.high);
    Digits(rec, 73, 8, q.low);
    rec[82] = q.tradeSide == ' ' ? '+' : q.tradeSide;
    Digits(rec, 84, 8, q.tradeVolume);
    Digits(rec, 93, 12, q.volume);
    Digits(rec, 106, 12, q.tradeValue);
    Digits(rec, 182, 8, q.ask);
    Digits(rec, 191, 8, q.bid);
    Text(rec, 200, "00");
    // The code ends the record: 216 + 6 is kTradeRecordSize. The cut to six keeps a longer code
    // from lengthening it.
    Text(rec, 216, q.code.substr(0, 6));
    return rec;
}

std::string QuoteReply(const MarketQuote& q, const std::string& nameCp949)
{
    std::string rec(kQuoteReplySize, ' ');
    // The limit of 20 counts bytes, and a Hangul syllable takes two in CP949, so ten syllables
    // fit.
    Text(rec, 0, nameCp949.substr(0, 20));
    Digits(rec, 21, 8, q.price);
    Digits(rec, 30, 1, q.sign);
    Digits(rec, 32, 8, q.change);
    Text(rec, 41, RateText(q.changeRate));
    Digits(rec, 48, 12, q.volume);
    Digits(rec, 70, 8, q.ask);
    Digits(rec, 79, 8, q.bid);
    // The time has eight digits here, not the six of the trade record: 09:00:00 is "00090000".
    Digits(rec, 822, 8, q.time);
    Text(rec, 899, q.code.substr(0, 6));
    Digits(rec, 924, 8, q.open);
    Digits(rec, 933, 8, q.high);
    Digits(rec, 942, 8, q.low);
    return rec;
}

}  // namespace marketwire
