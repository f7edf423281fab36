#include "sim/market/MarketRelay.h"

#include "sim/market/MarketWire.h"
#include "sim/relay/RelayServer.h"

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
    RelayServer* relay = nullptr;
    MarketFeed* feed = nullptr;
    mutable std::mutex lock;
    std::map<int, Interest> sessions;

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

MarketRelay::MarketRelay(RelayServer& relay, MarketFeed& feed) : state_(std::make_shared<State>())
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

void MarketRelay::State::OnPacket(int session, const std::string& text)
{
    const MarketModel& model = feed->Model();
    auto tag = [&](const char* name) { return RelayServer::Tag(text, name).value_or(""); };
    switch (RelayServer::Kind(text)) {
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
        if (stock >= 0)
            Push(session, marketwire::SnapshotPacket(model.Stocks()[std::size_t(stock)], model.Quote(stock)));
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
    case 3024: {
        std::lock_guard l(lock);
        sessions[session].category = CodeList(tag("SHCODES"));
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
    std::vector<std::pair<int, std::string>> out;
    {
        std::lock_guard l(lock);
        for (const auto& [session, in] : sessions) {
            if (e.kind == MarketEvent::Kind::Index) {
                for (const MarketIndexValue& v : e.indexes)
                    if (in.indexes.count(v.upcode))
                        out.emplace_back(session, marketwire::IndexPacket(v));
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
