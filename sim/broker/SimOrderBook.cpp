/*
 * Holds simulated orders and each stock's latest quotes, and trades one against the other. Place
 * and ChangeOrder check an order and number it, but trade nothing; fills come from Match, which
 * uses up the book's quantities, or from FillWhole, which fills one order outright. Trade and Seed
 * supply the books, and a new book has no effect on orders until Match runs. Listeners hear of
 * each acceptance, refusal, change and fill after the order's state has been updated. Side '1'
 * sells into the bids; the other side buys from the asks.
 */
#include "sim/broker/SimOrderBook.h"

#include <algorithm>

const MarketStock* SimOrderBook::ListingOf(const std::string& code) const
{
    const auto it = listings_.find(code);
    return it == listings_.end() ? nullptr : &it->second;
}

// Returns the refusal text, or an empty string when the price will do. The tick is tested first,
// so a price both off the tick and above the limit gives 02705; prices equal to a limit pass.
std::string SimOrderBook::PriceRefusal(const std::string& code, const std::string& hocode, int price) const
{
    const MarketStock* s = ListingOf(code);
    // Without a listing there are no limits to test against, so an unlisted code passes at any
    // price.
    if (!s || hocode == "03")
        return {};
    if (!s->OnTick(price))
        return "02705 주문가격이 호가단위에 맞지 않습니다.";
    if (price > s->upperLimit)
        return "02706 주문가격이 상한가를 초과하였습니다.";
    if (price < s->lowerLimit)
        return "02707 주문가격이 하한가 미만입니다.";
    return {};
}

// Besides refusing, this writes o.price for kinds "06" and "07", which is why the order is not
// const.
std::string SimOrderBook::PriceByKind(Order& o) const
{
    // The exchange takes these only in their sessions, which this market does not hold.
    if (o.hocode == "61")
        return "02721 장개시전시간외종가 주문 가능 시간(08:30~08:40)이 아닙니다.";
    if (o.hocode == "81")
        return "02722 시간외종가 주문 가능 시간(15:40~16:00)이 아닙니다.";
    if (o.hocode == "82")
        return "02723 시간외단일가 주문 가능 시간(16:00~18:00)이 아닙니다.";
    const bool best = o.hocode == "06", first = o.hocode == "07";
    if (!best && !first)
        return {};
    // 최유리: the best price of the other side (a buy at the best ask); 최우선: the best of its own
    // side (a buy at the best bid). From then on it is a limit order at that price.
    const bool asks = (o.side == '1') != best;
    // `asks` works out as follows: a buy of kind "06" gives false != true, so the asks; a sell of
    // kind "06" gives true != true, so the bids. Kind "07" turns both round.
    const Book* book = BookOf(o.code);
    const std::vector<Level>* side = book ? (asks ? &book->asks : &book->bids) : nullptr;
    // Match lowers quantities in place, so a used-up level stays in the book with quantity 0 and
    // has to be passed over.
    const auto at =
        side ? std::find_if(side->begin(), side->end(), [](const Level& l) { return l.price > 0 && l.qty > 0; })
             : std::vector<Level>::const_iterator{};
    if (!side || at == side->end())
        return best ? "02724 최유리지정가 주문의 상대호가가 없습니다."
                    : "02725 최우선지정가 주문의 우선호가가 없습니다.";
    o.price = at->price;
    return {};
}

std::string SimOrderBook::Refusal(Order& o) const
{
    // Must come first: it may set the price that PriceRefusal then tests.
    if (std::string refused = PriceByKind(o); !refused.empty())
        return refused;
    return PriceRefusal(o.code, o.hocode, o.price);
}

// Returns the new order number, or 0 when refused; a refused order uses up no number. The order is
// taken by value because Refusal may set its price.
int SimOrderBook::Place(Order o)
{
    std::string refused;
    if (o.code.size() != 6 || o.qty <= 0)
        refused = "02701 주문 내용을 확인해 주세요.";
    else if (!refuseNew_.empty())
        refused = refuseNew_;
    else
        refused = Refusal(o);
    if (!refused.empty()) {
        Tell([&](Listener& l) { l.OnRefuse(o, refused); });
        return 0;
    }
    o.orderNo = nextOrderNo_++;
    orders_.push_back(o);
    Tell([&](Listener& l) { l.OnAccept(o); });
    return o.orderNo;
}

// Cancels or modifies up to `qty` of an order. A modification closes that quantity on the original
// and enters it as a new order under its own number. The result carries the original as it stood
// before, the change, and the refusal if there was one.
SimOrderBook::Change SimOrderBook::ChangeOrder(int originalNo, std::int64_t qty, bool modify, const std::string& hocode,
                                               int price, TimePoint tradesFrom, bool held)
{
    Change c;
    const auto it =
        std::find_if(orders_.begin(), orders_.end(), [&](const Order& o) { return o.orderNo == originalNo; });
    if (it != orders_.end())
        c.original = *it;
    // Nothing open and nothing cancelled means it was filled whole. An order with a cancelled part
    // and nothing open falls to the next branch, as if there were no order.
    if (it != orders_.end() && it->Open() <= 0 && it->cancelled == 0) {
        // Filled whole before the change came: the exchange says so, the order stands filled.
        c.refusal = modify ? "02711 이미 체결된 주문이라 정정할 수 없습니다."
                           : "02712 이미 체결된 주문이라 취소할 수 없습니다.";
    } else if (it == orders_.end() || it->Open() <= 0 || qty <= 0) {
        c.refusal = modify ? "02703 정정할 주문이 없습니다." : "02704 취소할 주문이 없습니다.";
    } else {
        c.change = *it;
        // Asking for 100 when 40 are open changes 40.
        c.change.qty = std::min(qty, it->Open());
        c.change.filled = 0;
        c.change.cancelled = 0;
        // The new order has not stood in the book yet, so its first Match gives it the book's
        // prices, not its own.
        c.change.resting = false;
        c.change.orderNo = nextOrderNo_++;  // a modification refused for its price has used it
        if (modify) {
            c.change.hocode = hocode;
            c.change.price = price;
            c.change.tradesFrom = tradesFrom;
            c.refusal = Refusal(c.change);
        }
    }
    if (!c.refusal.empty()) {
        Tell([&](Listener& l) { l.OnRefuse(c.original, c.refusal); });
        return c;
    }
    // A held change has passed the checks and used its number, but the orders stay untouched and
    // no listener is told.
    if (held)
        return c;
    // Has to come before the push_back, which may invalidate `it`.
    it->cancelled += c.change.qty;
    if (modify)
        orders_.push_back(c.change);
    Tell([&](Listener& l) { l.OnCancel(c.original, c.change, modify); });
    return c;
}

void SimOrderBook::Trade(const MarketQuote& trade, Book book)
{
    lastTrade_[trade.code] = trade;
    books_[trade.code] = std::move(book);
}

void SimOrderBook::Seed(const std::string& code, Book book)
{
    // emplace leaves an existing book alone, so a seed never overwrites quotes that Trade has
    // brought.
    books_.emplace(code, std::move(book));
}

const SimOrderBook::Book* SimOrderBook::BookOf(const std::string& code) const
{
    const auto it = books_.find(code);
    return it == books_.end() ? nullptr : &it->second;
}

// Finds closed orders too, unlike FindOpen. Don't keep the pointer across Place or a modification,
// as both append to orders_.
const SimOrderBook::Order* SimOrderBook::Find(int orderNo) const
{
    const auto it = std::find_if(orders_.begin(), orders_.end(), [&](const Order& o) { return o.orderNo == orderNo; });
    return it == orders_.end() ? nullptr : &*it;
}

SimOrderBook::Order* SimOrderBook::FindOpen(int orderNo)
{
    const auto it = std::find_if(orders_.begin(), orders_.end(), [&](const Order& o) { return o.orderNo == orderNo; });
    return it == orders_.end() || it->Open() <= 0 ? nullptr : &*it;
}

const MarketQuote* SimOrderBook::LastTrade(const std::string& code) const
{
    const auto it = lastTrade_.find(code);
    return it == lastTrade_.end() ? nullptr : &it->second;
}

int SimOrderBook::LastPrice(const std::string& code, int otherwise) const
{
    const MarketQuote* last = LastTrade(code);
    return last ? last->price : otherwise;
}

// The common path of both ways to fill. It does not touch the book; Match takes the quantity off
// the level itself.
void SimOrderBook::Filled(Order& o, std::int64_t qty, int price)
{
    o.filled += qty;
    fills_.push_back({o.orderNo, qty, price});
    Tell([&](Listener& l) { l.OnFill(o, qty, price); });
}

// Goes through the orders in the sequence they were entered, so an earlier order takes quantity
// first, whatever its price. OnFill is called inside this loop, so a listener must not add orders
// from there.
void SimOrderBook::Match(const std::string& code, TimePoint now)
{
    const auto b = books_.find(code);
    if (b == books_.end())
        return;
    Book& book = b->second;
    for (Order& o : orders_) {
        if (o.code != code || o.Open() <= 0 || o.tradesFrom > now)
            continue;
        for (Level& l : o.side == '1' ? book.bids : book.asks) {
            if (o.Open() <= 0)
                break;
            if (l.price <= 0 || l.qty <= 0)
                continue;
            // Levels come best first: past the order's price none trades with it.
            if (!o.Market() && (o.side == '1' ? l.price < o.price : l.price > o.price))
                break;
            // An order arriving takes the book's prices; a resting order that the market comes
            // through trades at its own price, as it stood first in line there.
            const int at = o.resting ? o.price : l.price;
            // The level is shared: with 50 offered and two buys of 30, the first gets 30 and the
            // second 20.
            const std::int64_t q = std::min(o.Open(), l.qty);
            l.qty -= q;
            Filled(o, q, at);
        }
        // What is left of a limit order rests after its first pass. A buy of 10 at 1000 takes 4
        // offered at 990 for 990; if 980 is offered later, the remaining 6 trade at 1000.
        if (!o.Market() && o.Open() > 0)
            o.resting = true;
    }
}

// Fills all that is open at one price, without looking at the book's quantities or tradesFrom, and
// leaves the book as it was. False means no open order or no usable price.
bool SimOrderBook::FillWhole(int orderNo)
{
    Order* o = FindOpen(orderNo);
    if (!o)
        return false;
    int price = o->price;
    if (o->Market()) {
        // A market order takes the book's best price; without a book nothing trades.
        price = 0;
        if (const Book* book = BookOf(o->code)) {
            const std::vector<Level>& best = o->side == '1' ? book->bids : book->asks;
            price = best.empty() ? 0 : best.front().price;
        }
    }
    if (price <= 0)
        return false;
    Filled(*o, o->Open(), price);
    return true;
}
