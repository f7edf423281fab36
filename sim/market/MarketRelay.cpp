#include "sim/market/MarketRelay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "sim/base/PacketText.h"
#include "sim/base/RelayHost.h"
#include "sim/market/MarketCharts.h"
#include "sim/market/MarketHistory.h"
#include "sim/market/MarketWire.h"
#include "sim/market/RelayBook.h"

namespace {

// Codes of a list, however it is separated ("a|b|", "a,b,").
std::set<std::string> CodeList(const std::string& text)
{
    std::set<std::string> out;
    std::string code;
    for (char c : text + "|") {
        if (c == '|' || c == ',' || c == ' ' || c == '\n') {
            if (!code.empty())
                out.insert(code);
            code.clear();
        } else {
            code.push_back(c);
        }
    }
    return out;
}

}  // namespace

struct MarketRelay::State {
    RelayHost* relay = nullptr;
    MarketFeed* feed = nullptr;
    mutable std::mutex lock;
    std::map<int, Interest> sessions;
    RelayBook book;  // the current stocks' trades, samples and side texts

    void OnPacket(int session, const std::string& text);
    void OnEvent(const MarketEvent& e);
    void Push(int session, const std::string& text)
    {
        if (!relay->PushTo(session, text)) {
            std::lock_guard l(lock);
            sessions.erase(session);
        }
    }
};

MarketRelay::MarketRelay(RelayHost& relay, MarketFeed& feed)
    : state_(std::make_shared<State>()), charts_(std::make_unique<MarketCharts>(relay, feed))
{
    state_->relay = &relay;
    state_->feed = &feed;
    std::weak_ptr<State> weak = state_;
    relay.SetPacketHook([weak](int session, const std::string& text) {
        if (auto s = weak.lock())
            s->OnPacket(session, text);
    });
    feed.AddListener([weak](const MarketEvent& e) {
        if (auto s = weak.lock())
            s->OnEvent(e);
    });
}

MarketCharts& MarketRelay::Charts()
{
    return *charts_;
}

MarketRelay::~MarketRelay()
{
    state_->relay->SetPacketHook({});
}

std::set<std::string> MarketRelay::Codes(int session) const
{
    std::lock_guard l(state_->lock);
    auto it = state_->sessions.find(session);
    if (it == state_->sessions.end())
        return {};
    std::set<std::string> all = it->second.balance;
    all.insert(it->second.group.begin(), it->second.group.end());
    all.insert(it->second.category.begin(), it->second.category.end());
    if (!it->second.current.empty())
        all.insert(it->second.current);
    return all;
}

std::vector<int> MarketRelay::CategoryStocks(const MarketModel& model, int category, int market, bool strong)
{
    const auto& stocks = model.Stocks();
    std::vector<int> out;
    if (category == 3008) {
        for (int i = int(stocks.size()) - 1; i >= 0 && int(out.size()) < kCategorySize; --i)
            if (!stocks[std::size_t(i)].etf && (market == 0 || stocks[std::size_t(i)].market == market))
                out.push_back(i);
        return out;
    }
    const std::vector<MarketQuote> quotes = model.Quotes();
    std::vector<const MarketQuote*> pool;
    for (const MarketQuote& q : quotes) {
        const MarketStock& s = stocks[std::size_t(q.stock)];
        if (q.step < 0 || (market != 0 && s.market != market) || (strong && q.buyVolume <= q.sellVolume))
            continue;
        const bool keep = category == 3005   ? std::fabs(q.changeRate) < 1.0
                          : category == 3006 ? true
                          : category == 3007 ? q.changeRate < 0
                                             : q.changeRate > 0;
        if (keep)
            pool.push_back(&q);
    }
    // Ties go to the master's order, so a list is the same for the same market.
    auto key = [category](const MarketQuote* q) -> double {
        switch (category) {
        case 3005:
            return double(q->volume);
        case 3006:
            return double(q->tradeValue);
        case 3007:
            return -q->changeRate;
        default:
            return q->changeRate;
        }
    };
    std::stable_sort(pool.begin(), pool.end(), [&](auto* a, auto* b) { return key(a) > key(b); });
    for (std::size_t i = 0; i < pool.size() && int(i) < kCategorySize; ++i)
        out.push_back(pool[i]->stock);
    return out;
}

void MarketRelay::State::OnPacket(int session, const std::string& text)
{
    const MarketModel& model = feed->Model();
    auto tag = [&](const char* name) { return simpacket::Tag(text, name).value_or(""); };
    switch (simpacket::Kind(text)) {
    case 1:
        Push(session, marketwire::MasterPacket(model.Stocks()));
        break;
    case 3003: {
        const std::string code = tag("SHCODE");
        const int stock = model.Find(code);
        {
            std::lock_guard l(lock);
            sessions[session].current = stock >= 0 ? code : std::string();
        }
        if (stock < 0)
            break;
        // The snapshot carries the stock's last 50 days for the tiles' mini chart.
        const MarketStock& s = model.Stocks()[std::size_t(stock)];
        const MarketQuote q = model.Quote(stock);
        std::string snapshot = book.Snapshot(s, q);
        snapshot.insert(snapshot.rfind("</PKT>"),
                        marketwire::Element("DAY50", marketwire::DayCandles(s, q, 50, simtraining::Today())));
        Push(session, snapshot);
        if (tag("PXR") == "1")
            Push(session, book.SamplePacket(code, simtraining::Today()));
        break;
    }
    case 3009: {
        std::lock_guard l(lock);
        sessions[session].group = CodeList(tag("SHCODES"));
        break;
    }
    case 3021: {
        const std::set<std::string> codes = CodeList(tag("UPCODES"));
        {
            std::lock_guard l(lock);
            sessions[session].indexes = codes;
        }
        for (const MarketIndexValue& v : model.Indexes())
            if (codes.count(v.upcode))
                Push(session, marketwire::IndexPacket(v));
        break;
    }
    case 3014: {
        // 3016 is the past-time list; the market has no past, so it lists the risers of now.
        const int category = std::atoi(tag("IDX").c_str());
        std::vector<int> stocks;
        if (category == 3009 || category == 3010 || category == 3020) {
            for (const std::string& code : CodeList(tag("SHCODES")))
                if (const int stock = model.Find(code); stock >= 0)
                    stocks.push_back(stock);
        } else if ((category >= 3004 && category <= 3008) || category == 3016) {
            stocks = CategoryStocks(model, category, std::atoi(tag("MARKET").c_str()), tag("CHK") == "1");
        }
        std::set<std::string> codes;
        for (int stock : stocks)
            codes.insert(model.Stocks()[std::size_t(stock)].code);
        {
            std::lock_guard l(lock);
            sessions[session].category = codes;
        }
        const int today = simtraining::Today();
        for (int stock : stocks)
            Push(session,
                 marketwire::CategoryPacket(category, model.Stocks()[std::size_t(stock)], model.Quote(stock), today));
        // The list's time: today's date and the market clock.
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        char when[32];
        std::snprintf(when, sizeof when, "%04d%02d%02d%06d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                      model.Time());
        Push(session, marketwire::CategoryEndPacket(int(stocks.size()), when));
        break;
    }
    case 3024: {
        // The list's refresh: its codes' quotes keep coming, and each tile's strip is sent again.
        const std::set<std::string> codes = CodeList(tag("SHCODES"));
        {
            std::lock_guard l(lock);
            sessions[session].category = codes;
        }
        std::string strips;
        const int today = simtraining::Today();
        for (const std::string& code : codes)
            if (const int stock = model.Find(code); stock >= 0)
                strips += code + "|" +
                          marketwire::StripText(model.Stocks()[std::size_t(stock)], model.Quote(stock), today) + "\n";
        if (!strips.empty())
            Push(session, "<PKT>" + marketwire::Element("GBN", "3024") + marketwire::Element("DATA", strips) + "</PKT>");
        break;
    }
    case 3025: {
        const std::set<std::string> codes = CodeList(tag("SHCODES"));
        {
            std::lock_guard l(lock);
            sessions[session].balance = codes;
        }
        std::vector<MarketQuote> quotes;
        for (const std::string& code : codes)
            if (const int stock = model.Find(code); stock >= 0)
                quotes.push_back(model.Quote(stock));
        if (!quotes.empty())
            Push(session, marketwire::BalanceQuotesPacket(quotes));
        break;
    }
    default:
        break;
    }
}

void MarketRelay::State::OnEvent(const MarketEvent& e)
{
    if (e.kind == MarketEvent::Kind::Trade)
        book.OnTrade(e.quote);
    std::vector<std::pair<int, std::string>> out;
    {
        std::lock_guard l(lock);
        for (const auto& [session, in] : sessions) {
            if (e.kind == MarketEvent::Kind::Index) {
                for (const MarketIndexValue& v : e.indexes)
                    if (in.indexes.count(v.upcode))
                        out.emplace_back(session, marketwire::IndexPacket(v));
                // Every market second the current stock's expected auction and side totals.
                if (const int stock = feed->Model().Find(in.current); stock >= 0) {
                    const MarketQuote q = feed->Model().Quote(stock);
                    for (const char* res : {"YK", "JHO", "UHO"})
                        out.emplace_back(session, RelayBook::SidePacket(res, q));
                }
                continue;
            }
            const std::string& code = e.quote.code;
            const bool current = in.current == code;
            if (current || in.balance.count(code) || in.group.count(code) || in.category.count(code))
                out.emplace_back(session, marketwire::QuotePacket(e.quote));
            if (current)
                out.emplace_back(session, marketwire::LevelPacket(e.quote));
        }
    }
    for (const auto& [session, text] : out)
        Push(session, text);
}
