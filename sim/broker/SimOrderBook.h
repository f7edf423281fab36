// The exchange behind ovsim's broker as a book of one day's orders. It checks a new order as the
// exchange checks it (a limit price on the stock's tick and within the day's limits; 최유리지정가
// priced at the best price of the other side of the stock's book, 최우선지정가 at the best of its
// own side; the after-hours kinds refused, as the market has no such session), numbers and keeps
// it, and trades the open orders against each stock's book: a buy at the asks at or under its
// price, a sell at the bids at or over it, a market order at the best levels, each level at its own
// price and for no more than it holds; what does not trade rests until a later book reaches it and
// then trades at its own price, first in line there. It modifies and cancels open orders.
//
// It knows no socket, thread or clock: the caller gives each order the time it may trade from and
// each match the time it happens, and the book tells its listeners what happened, in the order it
// happened (accepted, refused, filled, cancelled or modified). One caller at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/market/MarketModel.h"
#include "sim/market/MarketStock.h"

class SimOrderBook {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // One price of a book and the shares offered there.
    struct Level {
        int price = 0;
        std::int64_t qty = 0;
    };
    struct Book {
        std::vector<Level> asks, bids;  // best first
    };
    struct Order {
        int orderNo = 0;
        std::string code{};  // six digits
        char side = '2';     // '1' sell, '2' buy
        std::int64_t qty = 0;
        int price = 0;  // 0 for a market order
        // "00" limit, "03" market, "05" conditional, "06" / "07" priced by the book
        std::string hocode{};
        std::string credit{};  // "000" cash; "003" and others a credit buy; a sell's repayment type
        int loanDate = 0;      // the loan a credit sell repays (YYYYMMDD), 0 for cash
        std::int64_t filled = 0;
        std::int64_t cancelled = 0;  // taken off by modifications and cancellations
        std::int64_t Open() const { return qty - filled - cancelled; }
        bool Market() const { return hocode == "03" || price <= 0; }
        // An exchange's order trades from then on (its latency).
        TimePoint tradesFrom{};
        // A limit order that met the book and was left open rests: it trades at its own price.
        bool resting = false;
    };
    struct Fill {
        int orderNo = 0;
        std::int64_t qty = 0;
        int price = 0;
    };
    // What a modification or cancellation came to: the order changed as it was before, the change
    // (its new number, quantity, price type and price) and the exchange's refusal (empty when
    // taken).
    struct Change {
        Order original;
        Order change;
        std::string refusal;
    };

    // What the book reports, each call as it happens.
    class Listener {
    public:
        virtual void OnAccept(const Order&) {}
        // An order, or a change of one, the exchange does not take; `reason` is its message (UTF-8).
        virtual void OnRefuse(const Order&, const std::string& reason) {}
        // `qty` shares of the order traded at `price`; the order is already counted filled.
        virtual void OnFill(const Order&, std::int64_t qty, int price) {}
        // A modification (the new open order `change`) or a cancellation (`change` carries the
        // quantity taken off) of `original`.
        virtual void OnCancel(const Order& original, const Order& change, bool modify) {}

    protected:
        ~Listener() = default;
    };

    explicit SimOrderBook(int firstOrderNo = 1001) : nextOrderNo_(firstOrderNo) {}

    // Listeners are told in the order they were added.
    void AddListener(Listener& l) { listeners_.push_back(&l); }

    // Lists one stock (its market, fund flag and limits) for the price checks.
    void List(const MarketStock& stock) { listings_[stock.code] = stock; }
    const MarketStock* ListingOf(const std::string& code) const;
    // The refusal of a limit price as the broker words it (UTF-8), empty when the exchange takes
    // it (or the stock is not listed).
    std::string PriceRefusal(const std::string& code, const std::string& hocode, int price) const;

    // The broker's switch: refuses every new order of a good form with `reason` (its message,
    // UTF-8) until called with an empty one. Modifications and cancellations go on.
    void RefuseNewOrders(std::string reason) { refuseNew_ = std::move(reason); }

    // Takes a new order (its number is the book's): checked (six digits of a stock and at least
    // one share, the broker's switch, then the exchange's checks), numbered and kept, else
    // refused. The order number, 0 when refused.
    int Place(Order o);
    // A modification (price type `hocode`, `price`) or cancellation of `qty` shares of the open
    // order `originalNo`, checked as a new order is. Unless `held` (the broker holds the change
    // back: it gets its number and nothing changes), the quantity is taken off the original and a
    // modification becomes an open order of its own, trading from `tradesFrom`.
    Change ChangeOrder(int originalNo, std::int64_t qty, bool modify, const std::string& hocode, int price,
                       TimePoint tradesFrom, bool held);

    // A trade of the market or a script: the stock's last trade and the book it leaves (the
    // market's levels, or a quote's one a side). Orders trade against it when matched.
    void Trade(const MarketQuote& trade, Book book);
    // A book of the stock when it has none yet (the market's now), with no trade.
    void Seed(const std::string& code, Book book);
    bool HasBook(const std::string& code) const { return books_.count(code) > 0; }
    const Book* BookOf(const std::string& code) const;

    // Trades the open orders of `code` that may trade at `now` against its book.
    void Match(const std::string& code, TimePoint now);
    // Fills what is left of an order at its price (a market order at the book's best price, which
    // the book keeps); false when the order is unknown or filled, or a market order has no price.
    bool FillWhole(int orderNo);

    const std::vector<Order>& Orders() const { return orders_; }
    const Order* Find(int orderNo) const;
    const std::vector<Fill>& Fills() const { return fills_; }
    // The stock's last trade, null when none came.
    const MarketQuote* LastTrade(const std::string& code) const;
    // The price of the stock's last trade, else `otherwise`.
    int LastPrice(const std::string& code, int otherwise = 0) const;

private:
    Order* FindOpen(int orderNo);
    // The price an order the exchange prices itself takes from the book, or the refusal of an order
    // the market takes at no time.
    std::string PriceByKind(Order& o) const;
    std::string Refusal(Order& o) const;
    void Filled(Order& o, std::int64_t qty, int price);
    template <class F>
    void Tell(F&& f)
    {
        for (Listener* l : listeners_)
            f(*l);
    }

    int nextOrderNo_;
    std::string refuseNew_;
    std::vector<Listener*> listeners_;
    std::vector<Order> orders_;
    std::vector<Fill> fills_;
    std::map<std::string, MarketQuote> lastTrade_;
    std::map<std::string, Book> books_;
    std::map<std::string, MarketStock> listings_;
};
