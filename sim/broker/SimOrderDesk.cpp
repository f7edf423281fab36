#include "sim/broker/SimOrderDesk.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "sim/base/PacketText.h"
#include "sim/market/MarketFeed.h"
#include "sim/market/MarketModel.h"
#include "sim/market/MarketWire.h"

namespace {

using Clock = std::chrono::steady_clock;

// A data block of blanks with fields written at their offsets.
class Block {
public:
    explicit Block(std::size_t size) : data_(size, ' ') {}
    Block& Put(std::size_t at, const std::string& text)
    {
        data_.replace(at, text.size(), text);
        return *this;
    }
    // Zero-padded digits, right-aligned in `width`; a negative number (a loss) with its '-' first.
    Block& Num(std::size_t at, std::size_t width, std::int64_t v)
    {
        const std::size_t digits = v < 0 ? width - 1 : width;
        std::string s = std::to_string(v < 0 ? -v : v);
        if (s.size() > digits)
            s = s.substr(s.size() - digits);
        return Put(at, (v < 0 ? "-" : "") + std::string(digits - s.size(), '0') + s);
    }
    std::string Take() { return std::move(data_); }

private:
    std::string data_;
};

std::string Trimmed(const std::string& s, std::size_t at, std::size_t n)
{
    if (at >= s.size())
        return {};
    std::string v = s.substr(at, n);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\0'))
        v.pop_back();
    std::size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '0'))
        ++i;
    return v.substr(i);
}

std::string Now(const char* format, bool millis)
{
    const auto now = std::chrono::system_clock::now();
    const std::tm tm = simpacket::KoreaTimeAt(std::chrono::system_clock::to_time_t(now));  // the broker's time
    char buf[32];
    std::strftime(buf, sizeof buf, format, &tm);
    std::string out = buf;
    if (millis) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        char m[8];
        std::snprintf(m, sizeof m, "%03d", int(ms));
        out += m;
    }
    return out;
}

// The fill's credit type: cash "00", a credit buy "03" (자기융자), a credit sell "33" (its repayment).
std::string FillCreditCode(const SimOrderDesk::Order& o)
{
    if (o.credit.find_first_not_of("0 ") == std::string::npos)
        return "00 ";
    return o.side == '1' ? "33 " : "03 ";
}

// A scripted quote as the market's trade at `hhmmss`: the quote's price, the open (the price unless
// given), one share traded at the ask.
MarketQuote TradeOf(const SimOrderDesk::Quote& q, int hhmmss)
{
    MarketQuote m;
    m.code = q.code;
    m.time = hhmmss;
    m.price = q.price;
    m.open = q.open > 0 ? q.open : q.price;
    m.high = std::max(m.price, m.open);
    m.low = std::min(m.price, m.open);
    m.sign = q.price > m.open ? 2 : q.price < m.open ? 5 : 3;
    m.change = std::abs(q.price - m.open);
    m.changeRate = (q.price - m.open) * 100.0 / m.open;
    m.tradeSide = '+';
    m.tradeVolume = 1;
    m.volume = 1;
    m.tradeValue = q.price;
    m.ask = q.ask > 0 ? q.ask : q.price;
    m.bid = q.bid > 0 ? q.bid : q.price;
    return m;
}

}  // namespace

SimOrderDesk::SimOrderDesk(SimBrokerScript& script, SimBrokerServer& server, int firstOrderNo)
    : script_(script), server_(server), book_(firstOrderNo)
{
    // The account follows the fills first; then the desk, which sends their records.
    book_.AddListener(account_);
    book_.AddListener(*this);
    script_.onNewOrder = [this](const SimTrRequest& req, std::string& message, std::string& data) {
        return OnNewOrder(req, message, data);
    };
    script_.onHoldings = [this](std::string& data) {
        {
            std::lock_guard lock(mu_);
            if (!account_.KeepsPositions())
                return false;
        }
        data = HoldingsData();
        return true;
    };
    // The account check answers from the desk once it keeps the account (else from its file).
    script_.AnswerTr("CSPAQ12200", 'D', [this](const SimTrRequest&, std::string&, std::string& data) {
        {
            std::lock_guard lock(mu_);
            if (!account_.KeepsPositions())
                return false;
        }
        data = AccountData();
        return true;
    });
    script_.onOrders = [this](const SimTrRequest& req, std::string& data) {
        // The request block: account, password, stock (blank: all), then the order filter at 34.
        data = OrdersData(req.body.size() > 34 ? req.body[34] : '1');
        return true;
    };
    script_.AnswerTr("CSPAT00700", 'B', [this](const SimTrRequest& req, std::string& message, std::string& data) {
        return OnChange(req, message, data, true);
    });
    script_.AnswerTr("CSPAT00800", 'B', [this](const SimTrRequest& req, std::string& message, std::string& data) {
        return OnChange(req, message, data, false);
    });
    script_.AnswerTr("t1101", 'A', [this](const SimTrRequest& req, std::string&, std::string& data) {
        return AnswerQuote(req, data);
    });
}

SimOrderDesk::~SimOrderDesk()
{
    if (feed_)
        feed_->RemoveListener(feedListener_);
    script_.onNewOrder = {};
    script_.onHoldings = {};
    script_.onOrders = {};
    timer_.Stop();
}

// The converted new-order block as the broker receives it: the account from offset 5, the stock
// ("A" and six digits) from 33, the quantity from 45, the price from 61, the side at 74 and the
// price type from 75, the credit code from 83 and the loan date from 86.
bool SimOrderDesk::OnNewOrder(const SimTrRequest& req, std::string& message, std::string& data)
{
    Order o;
    const std::string& b = req.body;
    o.code = b.size() > 40 ? b.substr(34, 6) : std::string();
    o.qty = std::atoll(Trimmed(b, 45, 16).c_str());
    o.price = std::atoi(Trimmed(b, 61, 10).c_str());
    o.side = b.size() > 74 ? b[74] : '2';
    o.hocode = b.size() > 76 ? b.substr(75, 2) : "00";
    o.credit = b.size() > 85 ? b.substr(83, 3) : "000";
    o.loanDate = o.side == '1' ? std::atoi(Trimmed(b, 86, 8).c_str()) : 0;
    const int delay = fillDelayMs_;
    int orderNo = 0;
    {
        std::lock_guard lock(mu_);
        SeedBook(o.code);
        o.tradesFrom = Clock::now() + std::chrono::milliseconds(delay);
        orderNo = book_.Place(o);
        if (orderNo == 0) {
            message = SimBrokerScript::Utf8ToCp949(refused_);
            return true;  // refused: a message without an order number
        }
    }
    data = Block(203).Put(0, std::string(193, '0')).Num(193, 10, orderNo).Take();
    message = SimBrokerScript::Utf8ToCp949(o.side == '1' ? "00040 현물매도 주문이 완료되었습니다."
                                                         : "00039 현물매수 주문이 완료되었습니다.");
    // The acceptance follows the answer at once, as the exchange's; the fill comes later.
    timer_.After(std::chrono::milliseconds(20), [this, orderNo] {
        std::lock_guard records(recordsMu_);
        AcceptIfDue(orderNo);
    });
    if (delay > 0)
        timer_.At(o.tradesFrom, [this, code = o.code] { Match(code); });
    return true;
}

// The converted modify / cancel block: the original order number at 5, the stock ("A" and six
// digits) from 43, the quantity from 55; a modification's price type at 71 and price (two
// decimals) from 74.
bool SimOrderDesk::OnChange(const SimTrRequest& req, std::string& message, std::string& data, bool modify)
{
    const std::string& b = req.body;
    const int originalNo = std::atoi(Trimmed(b, 5, 10).c_str());
    const std::int64_t qty = std::atoll(Trimmed(b, 55, 16).c_str());
    const bool held = refuseChanges_;
    SimOrderBook::Change c;
    {
        std::lock_guard lock(mu_);
        const Order* original = book_.Find(originalNo);
        std::string hocode;
        if (original) {
            SeedBook(original->code);
            hocode = original->hocode;
        }
        if (modify && b.size() > 72)
            hocode = b.substr(71, 2);
        const int price = modify ? std::atoi(Trimmed(b, 74, 10).c_str()) : 0;
        c = book_.ChangeOrder(originalNo, qty, modify, hocode, price,
                              Clock::now() + std::chrono::milliseconds(int(fillDelayMs_)), held);
    }
    if (!c.refusal.empty()) {
        message = SimBrokerScript::Utf8ToCp949(c.refusal);
        return true;  // refused: a message without an order number
    }
    const int at = modify ? 170 : 193;
    data = Block(at + 10).Put(0, std::string(at, '0')).Num(at, 10, c.change.orderNo).Take();
    message =
        SimBrokerScript::Utf8ToCp949(modify ? "00132 정정주문이 완료되었습니다." : "00156 취소주문이 완료되었습니다.");
    // The confirmation follows the answer, on the desk's thread.
    const Order original = c.original, change = c.change;
    timer_.After(std::chrono::milliseconds(20), [this, original, change, modify, held] {
        std::lock_guard records(recordsMu_);
        AcceptIfDue(original.orderNo);
        if (held)
            Send("SC4", "", RefusalRecord(original, change.qty, change.price));
        else if (modify)
            ConfirmIfDue(change.orderNo);
        else
            Send("SC3", "", ChangeRecord(original, change, false));
    });
    // The modified order trades as a new one does.
    if (modify && !held && fillDelayMs_ > 0)
        timer_.At(change.tradesFrom, [this, code = change.code] { Match(code); });
    return true;
}

void SimOrderDesk::OnAccept(const Order& o)
{
    unaccepted_[o.orderNo] = o;
}

void SimOrderDesk::OnRefuse(const Order&, const std::string& reason)
{
    refused_ = reason;
}

void SimOrderDesk::OnFill(const Order& o, std::int64_t qty, int price)
{
    traded_.push_back({o, qty, price});
}

void SimOrderDesk::OnCancel(const Order& original, const Order& change, bool modify)
{
    // A modification's confirmation waits like an acceptance: a fill of the new order that comes
    // sooner sends it first.
    if (modify)
        unconfirmed_[change.orderNo] = {original.orderNo, ChangeRecord(original, change, true)};
}

void SimOrderDesk::RefuseNewOrders(std::string message)
{
    std::lock_guard lock(mu_);
    book_.RefuseNewOrders(std::move(message));
}

bool SimOrderDesk::Send(const std::string& feed, const std::string& key, const std::string& data)
{
    if (!script_.Registered().count({feed, key}))
        return false;
    server_.SendFrame(1, 0x03, 0, 'D', SimBrokerScript::Records({{feed, key, data}}));
    return true;
}

bool SimOrderDesk::SendQuote(const Quote& q)
{
    MarketFeed* market = nullptr;
    std::string feedCode = q.feed;
    {
        std::lock_guard lock(mu_);
        market = feed_;
        if (const MarketStock* listing = book_.ListingOf(q.code))
            feedCode = marketwire::TradeFeedCode(*listing);
    }
    if (market && market->Model().Find(q.code) >= 0) {
        // One market: the scripted move is a trade of the market, which the relay, the broker's
        // feed and this desk all take from it.
        const auto qty = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, 0, 1'000'000'000)); };
        market->Place(q.code, q.price, q.ask, q.bid, qty(q.askQty), qty(q.bidQty));
        return script_.Registered().count({feedCode, q.code}) > 0;
    }
    const MarketQuote trade = TradeOf(q, std::atoi(Now("%H%M%S", false).c_str()));
    {
        std::lock_guard lock(mu_);
        book_.Trade(trade, Book{{{q.ask > 0 ? q.ask : q.price, q.askQty}}, {{q.bid > 0 ? q.bid : q.price, q.bidQty}}});
    }
    const bool sent = Send(q.feed, q.code, marketwire::TradeRecord(trade));
    Match(q.code);
    return sent;
}

void SimOrderDesk::Trade(MarketFeed& feed)
{
    {
        std::lock_guard lock(mu_);
        feed_ = &feed;
        for (const MarketStock& s : feed.Model().Stocks())
            book_.List(s);
    }
    feedListener_ = feed.AddListener([this](const MarketEvent& e) {
        if (e.kind == MarketEvent::Kind::Trade)
            OnMarketTrade(e.quote);
    });
}

void SimOrderDesk::List(const MarketStock& stock)
{
    std::lock_guard lock(mu_);
    book_.List(stock);
}

namespace {

// The ten levels a side of the market's book, without the places past the day's limits.
SimOrderDesk::Book MarketBook(const MarketQuote& q)
{
    SimOrderDesk::Book b;
    for (std::size_t k = 0; k < q.askPrices.size(); ++k) {
        if (q.askPrices[k] > 0 && q.askQty[k] > 0)
            b.asks.push_back({q.askPrices[k], q.askQty[k]});
        if (q.bidPrices[k] > 0 && q.bidQty[k] > 0)
            b.bids.push_back({q.bidPrices[k], q.bidQty[k]});
    }
    return b;
}

}  // namespace

void SimOrderDesk::OnMarketTrade(const MarketQuote& q)
{
    bool waiting = false;
    {
        std::lock_guard lock(mu_);
        book_.Trade(q, MarketBook(q));
        for (const Order& o : book_.Orders())
            waiting = waiting || (o.code == q.code && o.Open() > 0);
    }
    if (waiting)
        Match(q.code);
}

bool SimOrderDesk::AnswerQuote(const SimTrRequest& req, std::string& data)
{
    const std::string code = req.body.substr(0, 6);
    std::lock_guard lock(mu_);
    MarketQuote q;
    if (const MarketQuote* last = book_.LastTrade(code))
        q = *last;
    else if (const int stock = feed_ ? feed_->Model().Find(code) : -1; stock >= 0)
        q = feed_->Model().Quote(stock);
    else
        return false;
    // The best levels as the fills since that trade left them.
    SeedBook(code);
    if (const Book* book = book_.BookOf(code)) {
        q.ask = book->asks.empty() ? 0 : book->asks.front().price;
        q.bid = book->bids.empty() ? 0 : book->bids.front().price;
    }
    const MarketStock* listing = book_.ListingOf(code);
    data = marketwire::QuoteReply(q, listing ? SimBrokerScript::Utf8ToCp949(listing->name) : std::string());
    return true;
}

void SimOrderDesk::SeedBook(const std::string& code)
{
    if (book_.HasBook(code) || !feed_)
        return;
    if (const int stock = feed_->Model().Find(code); stock >= 0)
        book_.Seed(code, MarketBook(feed_->Model().Quote(stock)));
}

std::string SimOrderDesk::PriceRefusal(const std::string& code, const std::string& hocode, int price) const
{
    std::lock_guard lock(mu_);
    return book_.PriceRefusal(code, hocode, price);
}

void SimOrderDesk::Match(const std::string& code)
{
    // The records of the trades go out in the order they happened, each after its acceptance.
    std::lock_guard records(recordsMu_);
    std::vector<Traded> traded;
    {
        std::lock_guard lock(mu_);
        if (fillDelayMs_ <= 0)
            return;
        SeedBook(code);
        book_.Match(code, Clock::now());
        traded.swap(traded_);
    }
    SendFills(traded);
}

void SimOrderDesk::SendFills(const std::vector<Traded>& traded)
{
    for (const Traded& t : traded) {
        AcceptIfDue(t.o.orderNo);
        ConfirmIfDue(t.o.orderNo);
        Send("SC1", "", FillRecord(t.o, t.qty, t.price, Now("%H%M%S", true)));
    }
}

// The account's records of one order keep the exchange's order: the acceptance that is still
// due goes first. Called with recordsMu_ held, so no other record of the order comes between.
void SimOrderDesk::AcceptIfDue(int orderNo)
{
    Order o;
    {
        std::lock_guard lock(mu_);
        const auto it = unaccepted_.find(orderNo);
        if (it == unaccepted_.end())
            return;
        o = it->second;
        unaccepted_.erase(it);
    }
    Send("SC0", "", AcceptRecord(o));
}

void SimOrderDesk::ConfirmIfDue(int orderNo)
{
    std::pair<int, std::string> due;
    {
        std::lock_guard lock(mu_);
        const auto it = unconfirmed_.find(orderNo);
        if (it == unconfirmed_.end())
            return;
        due = std::move(it->second);
        unconfirmed_.erase(it);
    }
    AcceptIfDue(due.first);
    Send("SC2", "", due.second);
}

bool SimOrderDesk::FillOrder(int orderNo)
{
    // A fill asked for right after the order (by a test or a script) must not overtake the
    // acceptance waiting on the desk's thread.
    std::lock_guard records(recordsMu_);
    std::vector<Traded> traded;
    {
        std::lock_guard lock(mu_);
        if (const Order* o = book_.Find(orderNo))
            SeedBook(o->code);
        if (!book_.FillWhole(orderNo))
            return false;
        traded.swap(traded_);
    }
    SendFills(traded);
    return true;
}

int SimOrderDesk::FillAll()
{
    std::vector<int> open;
    {
        std::lock_guard lock(mu_);
        for (const auto& o : book_.Orders())
            if (o.Open() > 0)
                open.push_back(o.orderNo);
    }
    int n = 0;
    for (int no : open)
        n += FillOrder(no) ? 1 : 0;
    return n;
}

void SimOrderDesk::Hold(const std::string& code, std::int64_t qty, int base, int loanDate, std::string credit)
{
    std::lock_guard lock(mu_);
    account_.Hold(code, qty, base, loanDate, std::move(credit));
}

void SimOrderDesk::SetCash(std::int64_t cash)
{
    std::lock_guard lock(mu_);
    account_.SetCash(cash);
}

std::int64_t SimOrderDesk::Buyable() const
{
    std::lock_guard lock(mu_);
    return account_.Buyable(book_);
}

std::string SimOrderDesk::AccountData() const
{
    std::lock_guard lock(mu_);
    return Block(880)
        .Put(0, std::string(880, '0'))
        .Num(218, 16, account_.Assets(book_))
        .Num(352, 16, account_.Cash())
        .Num(448, 16, account_.Buyable(book_))
        .Num(528, 16, account_.SoldToday())
        .Take();
}

// One page of the holdings reply: the amounts, a blank continuation key, the row count at 137 and
// rows of 427 from 142 (code, credit code, quantity, sellable quantity (less open sells), base price, amount, loan
// date, current price); a stock's cash holding first, then its loans from the oldest.
std::string SimOrderDesk::HoldingsData() const
{
    std::lock_guard lock(mu_);
    std::vector<std::pair<std::pair<std::string, int>, SimAccount::Position>> held;
    for (const auto& [key, p] : account_.Held())
        if (p.qty > 0)
            held.emplace_back(key, p);
    Block b(142 + 427 * held.size());
    std::int64_t cost = 0;
    for (const auto& [key, p] : held)
        cost += p.cost;
    b.Num(0, 18, account_.Assets(book_))
        .Num(19, 18, account_.ProfitToday())
        .Num(38, 18, cost)
        .Num(57, 18, account_.Cash())
        .Num(137, 5, std::int64_t(held.size()));
    for (std::size_t i = 0; i < held.size(); ++i) {
        const std::size_t at = 142 + 427 * i;
        const auto& [key, p] = held[i];
        const auto& [code, loanDate] = key;
        // What open sells of this holding have not filled yet cannot be sold again.
        b.Put(at, code)
            .Put(at + 13, p.credit)
            .Num(at + 24, 18, p.qty)
            .Num(at + 43, 18, account_.Sellable(book_, key))
            .Num(at + 62, 18, p.Base())
            .Num(at + 81, 18, p.cost)
            .Num(at + 119, 8, 0)
            .Num(at + 291, 8, loanDate)
            .Num(at + 336, 8, book_.LastPrice(code, p.Base()));
    }
    return b.Take();
}

// The orders reply: the row count at 163 and rows of 196 from 168 (order number, stock, side,
// order quantity and price, filled quantity and price, the rest, the price type).
std::string SimOrderDesk::OrdersData(char filter) const
{
    std::lock_guard lock(mu_);
    std::vector<const Order*> rows;
    // '1' the executed orders (filled at least in part), '2' the unexecuted (something open).
    for (const auto& o : book_.Orders())
        if (filter == '1' ? o.filled > 0 : filter != '2' || o.Open() > 0)
            rows.push_back(&o);
    Block b(168 + 196 * rows.size());
    b.Num(163, 5, std::int64_t(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t at = 168 + 196 * i;
        const Order& o = *rows[i];
        // The executed price is the average of the order's fills, to the nearest won.
        std::int64_t value = 0;
        for (const Fill& f : book_.Fills())
            if (f.orderNo == o.orderNo)
                value += std::int64_t(f.price) * f.qty;
        const std::int64_t averagePrice = o.filled > 0 ? (2 * value + o.filled) / (2 * o.filled) : 0;
        b.Num(at, 10, o.orderNo)
            .Put(at + 11, o.code)
            .Put(at + 24, SimBrokerScript::Utf8ToCp949(o.side == '1' ? "매도" : "매수"))
            .Num(at + 35, 9, o.qty)
            .Num(at + 45, 9, o.price)
            .Num(at + 55, 9, o.filled)
            .Num(at + 65, 9, averagePrice)
            .Num(at + 75, 9, o.Open())
            .Num(at + 106, 10, 0)
            .Put(at + 169, o.hocode)
            .Num(at + 172, 8, book_.LastPrice(o.code));
    }
    return b.Take();
}

std::vector<SimOrderDesk::Order> SimOrderDesk::Orders() const
{
    std::lock_guard lock(mu_);
    return book_.Orders();
}

std::vector<SimOrderDesk::Fill> SimOrderDesk::Fills() const
{
    std::lock_guard lock(mu_);
    return book_.Fills();
}

int SimOrderDesk::LastPrice(const std::string& code) const
{
    std::lock_guard lock(mu_);
    if (const MarketQuote* last = book_.LastTrade(code))
        return last->price;
    const int stock = feed_ ? feed_->Model().Find(code) : -1;
    return stock >= 0 ? feed_->Model().Quote(stock).price : 0;
}

MarketFeed* SimOrderDesk::Market() const
{
    std::lock_guard lock(mu_);
    return feed_;
}

std::string SimOrderDesk::AcceptRecord(const Order& o)
{
    return Block(640)
        .Put(68, "HT")
        .Put(245, "01")
        .Num(247, 10, o.orderNo)
        .Put(297, "A" + o.code + "  ")
        .Num(346, 16, o.qty)
        .Num(362, 13, o.price)
        .Put(376, o.hocode)
        .Num(385, 8, 0)
        .Put(634, std::string(1, o.side))
        .Take();
}

std::string SimOrderDesk::FillRecord(const Order& o, std::int64_t qty, int price, const std::string& time)
{
    return Block(1044)
        .Put(68, "HT")
        .Num(362, 10, o.orderNo)
        .Num(372, 10, 0)
        .Num(392, 16, o.qty)
        .Num(408, 13, o.price)
        .Num(421, 16, qty)
        .Num(437, 13, price)
        .Put(529, o.hocode)
        .Put(547, "A" + o.code + "  ")
        .Num(569, 16, o.Open())
        .Put(686, std::string(1, o.side))
        .Put(689, FillCreditCode(o))
        .Num(696, 8, o.loanDate)
        .Put(1035, time.substr(0, 9))
        .Take();
}

std::string SimOrderDesk::ChangeRecord(const Order& original, const Order& change, bool modify)
{
    Block b(1044);
    b.Put(68, "HT").Num(362, 10, change.orderNo).Num(372, 10, original.orderNo);
    if (modify)
        b.Num(450, 16, change.qty).Num(466, 16, change.price);
    else
        b.Num(482, 16, change.qty).Num(408, 13, original.price);
    return b.Put(529, change.hocode)
        .Put(547, "A" + original.code + "  ")
        .Put(686, std::string(1, original.side))
        .Take();
}

std::string SimOrderDesk::RefusalRecord(const Order& original, std::int64_t qty, int price)
{
    return Block(1044)
        .Put(68, "HT")
        .Num(372, 10, original.orderNo)
        .Num(408, 13, price)
        .Num(498, 16, qty)
        .Put(547, "A" + original.code + "  ")
        .Put(686, std::string(1, original.side))
        .Take();
}

std::string SimOrderDesk::TradeRecord(const Quote& q, const std::string& hhmmss)
{
    return marketwire::TradeRecord(TradeOf(q, std::atoi(hhmmss.c_str())));
}
