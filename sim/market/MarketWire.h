// The simulated market's quotes, order books, indexes and stock master in the forms the relay
// server and the broker's real-time feed speak. Pure functions of their arguments.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/base/PacketText.h"
#include "sim/market/MarketModel.h"

namespace marketwire {

// "<tag>value</tag>" and "%06d" of a time: the pieces of every packet text.
using simpacket::Element;
std::string Hms(int t);

// The 26-field '|' quote list (the DATA of a relay quote, the CPKT of a snapshot); the last field
// is the code.
std::string QuoteText(const MarketQuote& q);
// Order-book level line: time, then ask, bid, ask quantity, bid quantity of ten levels, the totals
// of asks and bids and the market phase (3, the expected-auction phase, before 09:00 and from
// 15:20).
std::string LevelText(const MarketQuote& q);
// Index quote list: "|" code, value, sign, change, change rate, volume, traded value.
std::string IndexText(const MarketIndexValue& v);
// The snapshot's price map: every price of the stock's grid from the lower to the upper limit, one
// "time|price|bid quantity|ask quantity" line each, both quantities above 0; the book's levels
// carry the book's quantities.
std::string PriceMapText(const MarketStock& s, const MarketQuote& q);
// One stock-master line (a stock packet text) of the relay's stock master list.
std::string StockText(const MarketStock& s);

// Relay packets (UTF-8 texts, no NUL).
std::string QuotePacket(const MarketQuote& q);                            // 2002 RES CPRC
std::string LevelPacket(const MarketQuote& q);                            // 2002 RES HOGA
std::string IndexPacket(const MarketIndexValue& v);                       // 2002 RES JISU
std::string SnapshotPacket(const MarketStock& s, const MarketQuote& q);   // 3003
std::string MasterPacket(const std::vector<MarketStock>& stocks);         // 3002, DATA encoded
std::string BalanceQuotesPacket(const std::vector<MarketQuote>& quotes);  // 3025
// One stock of a category list (GBN = the category) with what its tile draws: the quote, the last
// 50 days (DAY50, as the snapshot has them), the strip (PXR_YMD) and, when above 0, the price at
// which the stock was caught in the list (PRC); and the list's end (3014; `dateTime` has 14 digits).
std::string CategoryPacket(int category, const MarketStock& s, const MarketQuote& q, int today, int caught);
std::string CategoryEndPacket(int count, const std::string& dateTime);

// One past trading day of the market's history.
struct PastDay {
    int date = 0;  // YYYYMMDD
    int open = 0, high = 0, low = 0, close = 0;
    std::int64_t volume = 0;
};
// The history of a stock: the trading days before `today`, newest first, at most `limit` of them,
// until `visit` returns false. A seeded walk that ends at the previous close, the same for the same
// stock and day.
void WalkHistory(const MarketStock& s, int today, int limit, const std::function<bool(const PastDay&)>& visit);
// The stock as day `ymd` (YYYYMMDD) starts: its base price (previous close) and previous volume
// those of the trading day before it in the history, its limits +-30 % of that base on its grid;
// for today and later the stock master's own.
MarketStock StockOn(const MarketStock& s, int ymd, int today);

// The chart answer (3011) for a chart request: CHART_ID and TM as asked, DATA the encoded day bars
// ("date|time|open|high|low|close|volume" a line, newest first: `count` trading days up to
// `today` YYYYMMDD, today's bar from the last trade) and CPKT the stock's quote. The past days
// are a seeded walk that ends at the previous close, the same for the same stock and day.
std::string ChartPacket(const MarketStock& s, const MarketQuote& q, const std::string& period, int chartId, int count,
                        int today);
// The same days as the snapshot's mini-chart text (DAY50): "date|open|high|low|close|volume" a
// line, newest first.
std::string DayCandles(const MarketStock& s, const MarketQuote& q, int count, int today);

// A stock's reverse-chart value of a day, 0..370: seeded, the same for the same stock and day.
int ReverseValue(const MarketStock& s, int date);
// The tile's strip (PXR_YMD): the reverse-chart values of the last ten trading days up to `today`,
// newest first, ','-separated.
std::string StripText(const MarketStock& s, const MarketQuote& q, int today);

// The broker's trade record (S3_ for KOSPI, K3_ for KOSDAQ) of the last trade, fixed width.
std::string TradeFeedCode(const MarketStock& s);
std::string TradeRecord(const MarketQuote& q);
constexpr std::size_t kTradeRecordSize = 222;
// The broker's answer to a quote query (t1101) as of the last trade, fixed width: `nameCp949` (the
// stock's name as the broker writes it), price and change, volume, best ask and bid, time, code,
// open, high and low.
std::string QuoteReply(const MarketQuote& q, const std::string& nameCp949);
constexpr std::size_t kQuoteReplySize = 950;

}  // namespace marketwire
