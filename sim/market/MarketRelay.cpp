#include "sim/market/MarketRelay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>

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

// The lists whose stocks the market catches as they enter them; the past-time list is the risers'.
constexpr int kCaughtLists[] = {3004, 3005, 3006, 3007};
int CatchList(int category)
{
    return category == 3016 ? 3004 : category;
}
bool Catches(int category)
{
    return std::find(std::begin(kCaughtLists), std::end(kCaughtLists), CatchList(category)) != std::end(kCaughtLists);
}

}  // namespace

struct MarketRelay::State {
    RelayHost* relay = nullptr;
    MarketFeed* feed = nullptr;
    mutable std::mutex lock;
    std::map<int, Interest> sessions;
    RelayBook book;  // the current stocks' trades, samples and side texts
    // The price at which each stock entered a list (by CatchList), kept for the day once caught,
    // and the lists looked at once: what a first look finds has been in the list since the day
    // began for it, so its price is the stock's open.
    std::map<int, std::map<int, int>> caught;
    std::set<int> looked;
    int scannedMinute = -1;  // the market minute of the last scan (feed thread only)

    void OnPacket(int session, const std::string& text);
    void OnEvent(const MarketEvent& e);
    // The price `q`'s stock was caught at in `category`, caught now when it was not yet (under lock).
    int Catch(int category, const MarketQuote& q);
    // Each new market minute, every list of every market (with and without the buyers' filter) is
    // looked at, so a stock is caught within a minute of entering a list, whoever asks for it.
    void Scan();
    // The PRC of a listed stock: the caught price; a new listing's is its open (none before its
    // first trade), the code lists' none (0).
    int ListPrice(int category, const MarketQuote& q);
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
    return CategoryStocks(model.Stocks(), model.Quotes(), category, market, strong);
}

std::vector<int> MarketRelay::CategoryStocks(const std::vector<MarketStock>& stocks,
                                             const std::vector<MarketQuote>& quotes, int category, int market,
                                             bool strong)
{
    std::vector<int> out;
    if (category == 3008) {
        for (int i = int(stocks.size()) - 1; i >= 0 && int(out.size()) < kCategorySize; --i)
            if (!stocks[std::size_t(i)].etf && (market == 0 || stocks[std::size_t(i)].market == market))
                out.push_back(i);
        return out;
    }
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
        for (int stock : stocks) {
            const MarketQuote q = model.Quote(stock);
            Push(session, marketwire::CategoryPacket(category, model.Stocks()[std::size_t(stock)], q, today,
                                                     ListPrice(category, q)));
        }
        if (Catches(category)) {
            std::lock_guard l(lock);
            looked.insert(CatchList(category));
        }
        // The list's time: today's date and the market clock.
        const std::tm tm = simpacket::KoreaNow();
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
            Push(session,
                 "<PKT>" + marketwire::Element("GBN", "3024") + marketwire::Element("DATA", strips) + "</PKT>");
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

int MarketRelay::State::Catch(int category, const MarketQuote& q)
{
    const int list = CatchList(category);
    const auto [at, fresh] = caught[list].try_emplace(q.stock, q.price);
    if (fresh && !looked.count(list) && q.open > 0)
        at->second = q.open;
    return at->second;
}

int MarketRelay::State::ListPrice(int category, const MarketQuote& q)
{
    if (category == 3008)
        return q.open;
    if (!Catches(category))
        return 0;
    std::lock_guard l(lock);
    return Catch(category, q);
}

void MarketRelay::State::Scan()
{
    const MarketModel& model = feed->Model();
    const std::vector<MarketQuote> quotes = model.Quotes();
    std::vector<std::pair<int, std::vector<int>>> lists;
    for (int category : kCaughtLists)
        for (int market : {0, 1, 2})
            for (bool strong : {false, true})
                lists.emplace_back(category, CategoryStocks(model.Stocks(), quotes, category, market, strong));
    std::lock_guard l(lock);
    for (const auto& [category, stocks] : lists)
        for (int stock : stocks)
            Catch(category, quotes[std::size_t(stock)]);
    for (int category : kCaughtLists)
        looked.insert(category);
}

void MarketRelay::State::OnEvent(const MarketEvent& e)
{
    if (e.kind == MarketEvent::Kind::Trade)
        book.OnTrade(e.quote);
    if (e.kind == MarketEvent::Kind::Index) {
        if (const int minute = feed->Model().Time() / 100; minute != scannedMinute) {
            scannedMinute = minute;
            Scan();
        }
    }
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
