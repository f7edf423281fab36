/*
 * Answers a stock-information request (3001) with two packets built from a stock master: a memo
 * text and the reference figures. The constructor registers a handler that pushes both, in order,
 * to the session that asked. The static Answers functions build the text without a relay, and the
 * one without a day fills in the clock's.
 */
#include "sim/relay/RelayReplay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "sim/market/MarketHistory.h"
#include "sim/market/MarketWire.h"
#include "sim/relay/RelayServer.h"

namespace {

std::string ReplayRatio(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// 1234567 -> "1,234,567": the memo reads as the rest of the screen.
std::string ReplayCommas(long long v)
{
    std::string digits = std::to_string(v < 0 ? -v : v), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 gets one at i = 1
        // (six left) and at i = 4 (three left).
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return v < 0 ? "-" + out : out;
}

}  // namespace

// The master is complete before the handler is registered, since a request can arrive on a
// session's thread right after that.
RelayReplay::RelayReplay(RelayServer& relay, const MarketConfig& market)
    : relay_(relay), master_(MakeStockMaster(market.seed, market.stocks))
{
    handler_ = relay_.AddKindHandler(3001, [this](int session, const std::string& text) {
        for (const std::string& answer : Answers(text, master_))
            relay_.PushTo(session, answer);
    });
}

RelayReplay::~RelayReplay()
{
    relay_.RemoveKindHandler(handler_);
}

std::vector<std::string> RelayReplay::Answers(const std::string& request, const std::vector<MarketStock>& master)
{
    return Answers(request, master, simtraining::Today());
}

std::vector<std::string> RelayReplay::Answers(const std::string& request, const std::vector<MarketStock>& master,
                                              int today)
{
    const std::string code = RelayServer::Tag(request, "SHCODE").value_or("");
    const auto it = std::find_if(master.begin(), master.end(), [&](const MarketStock& s) { return s.code == code; });
    // An empty result makes the handler push nothing, so an unknown code gets no reply.
    if (code.empty() || it == master.end())
        return {};
    // The day asked for trades from its own base and within its own limits.
    const std::string ymd = RelayServer::Tag(request, "YMD").value_or("");
    // A missing or non-numeric YMD becomes 0 and today is used, while the reply still carries the
    // request's own YMD text.
    const int day = std::atoi(ymd.c_str());
    const MarketStock s = marketwire::StockOn(*it, day > 0 ? day : today, today);
    const std::string market = s.market == 1 ? "코스피" : "코스닥";
    const std::string soc = s.name + " (" + s.code + ") " + market + (s.etf > 0 ? " 상장지수펀드" : "") + "\n기준가 " +
                            ReplayCommas(s.prevClose) + "원, 전일거래량 " + ReplayCommas(s.prevVolume) + "주";
    // Ratios that stay the same for a stock: from its code and previous close.
    const int digits = std::atoi(s.code.c_str());
    // The remainder is taken before the division. Code 001234 gives PER 5 + 12.34 = 17.34, PBR 0.5
    // + 0.34 = 0.84 and ROE 1 + 12.34 = 13.34. PER stays within 5.00 to 29.99, PBR within 0.50 to
    // 3.49 and ROE within 1.00 to 20.99.
    const std::string per = ReplayRatio(5 + digits % 2500 / 100.0), pbr = ReplayRatio(0.5 + digits % 300 / 100.0),
                      roe = ReplayRatio(1 + digits % 2000 / 100.0);
    return {"<PKT>" + marketwire::Element("GBN", "3001") + marketwire::Element("SHCODE", s.code) +
                marketwire::Element("YMD", ymd) + marketwire::Element("SOC", soc) + "</PKT>",
            "<PKT>" + marketwire::Element("GBN", "3018") + marketwire::Element("SHCODE", s.code) +
                marketwire::Element("KPRC", std::to_string(s.prevClose)) +
                marketwire::Element("UPLMTPRICE", std::to_string(s.upperLimit)) +
                marketwire::Element("DNLMTPRICE", std::to_string(s.lowerLimit)) + marketwire::Element("PER", per) +
                marketwire::Element("PBR", pbr) + marketwire::Element("ROE", roe) +
                marketwire::Element("ETFGUBUN", std::to_string(s.etf)) +
                marketwire::Element("JNILVOL", std::to_string(s.prevVolume)) + "</PKT>"};
}
