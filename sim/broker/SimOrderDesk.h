// ovsim's broker as an exchange's order desk: the wire around the exchange's book (SimOrderBook,
// which checks, keeps and trades the orders) and the account (SimAccount, which follows the book's
// fills). It turns the broker's requests into calls of the book and what the book reports into the
// broker's answers and real-time records. A new order (CSPAT00601) is read from its block and given to the book;
// a refused one is answered with the broker's message and no order number, a taken one with its
// number, and the desk sends its acceptance (SC0) at once and its fills (SC1) when they come
// (never before the acceptance), as the account's real-time records, and scripted quotes as trade
// records (S3_ for the KOSPI, K3_ for the KOSDAQ). Records go to the newest real-time connection,
// and only for feeds the client has registered.
//
// With a fill delay the desk plays the exchange: an order may trade that long after it was taken,
// against the stock's book as the market (Trade) or a scripted quote last left it. Without a fill
// delay orders fill only when asked (Fill, FillAll), a limit order at its price and a market order
// at the book's best price (never without one). Once given a position (Hold, or a script's "hold"
// line) the desk keeps the account's holdings and answers the holdings query (t0424) with them.
// A quote query (t1101) of a stock the desk has a trade of (its own quote or the market's) is
// answered with that trade and the book as it stands.
// A modification (CSPAT00700) or cancellation (CSPAT00800) of an open order takes its quantity
// off that order, answers with a new order number and confirms with SC2 / SC3 (SC4 while changes
// are refused); a modification becomes an open order of its own, checked like a new one. The
// orders query (t0425) answers from the desk.
// The desk keeps the clock: a thread of its own sends the records that follow an answer and trades
// the orders when they are due. Scripts are played through it by SimScriptPlayer. Every member may
// be called on any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sim/broker/SimAccount.h"
#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimOrderBook.h"
#include "sim/broker/SimTimer.h"
#include "sim/market/MarketModel.h"
#include "sim/market/MarketStock.h"

class MarketFeed;

class SimOrderDesk : private SimOrderBook::Listener {
public:
    struct Quote {
        std::string code;
        int price = 0;
        int open = 0;  // 0: the price
        int ask = 0;   // 0: the price
        int bid = 0;   // 0: the price
        std::int64_t askQty = 10000;
        std::int64_t bidQty = 10000;
        std::string feed = "S3_";
    };
    using Level = SimOrderBook::Level;
    using Book = SimOrderBook::Book;
    using Order = SimOrderBook::Order;
    using Fill = SimOrderBook::Fill;

    // Takes the new orders of `script`; records go out through `server`.
    SimOrderDesk(SimBrokerScript& script, SimBrokerServer& server, int firstOrderNo = 1001);
    ~SimOrderDesk();

    // Plays the exchange on `feed`'s market: its stocks' ticks and limits check the prices, its
    // trades leave the books the orders trade against. Call before orders come; the desk stops
    // listening when it ends.
    void Trade(MarketFeed& feed);
    // Lists one stock (its market, fund flag and limits) for the price checks, without a market.
    void List(const MarketStock& stock);

    // Refuses every new order with the broker's message `message` ("<5-digit code> <text>", UTF-8)
    // until called with an empty one; refused orders get no order number and are not kept.
    void RefuseNewOrders(std::string message);

    // Refuses modifications and cancellations (the refusal record SC4) while on.
    void RefuseChanges(bool refuse) { refuseChanges_ = refuse; }

    // 0: fills only when asked; otherwise the desk plays the exchange and an order trades from
    // this long after it was taken.
    void SetFillDelay(int ms) { fillDelayMs_ = ms; }

    // The account's cash (10,000,000 won unless set), which every fill changes.
    void SetCash(std::int64_t cash);
    // What the cash buys now: the cash less what the open buys hold back (a market buy at the
    // stock's last price).
    std::int64_t Buyable() const;
    // The account check's reply data (CSPAQ12200), computed from the desk's fills: estimated
    // assets at 218, deposit at 352, the buyable amount at 448, the day's sales at 528.
    std::string AccountData() const;

    // Holds `qty` shares of `code` bought at `base`: cash, or with a loan date a credit holding of
    // credit code `credit`.
    void Hold(const std::string& code, std::int64_t qty, int base, int loanDate = 0, std::string credit = {});
    // The holdings query's reply data: one page, every position with shares, after the account's
    // amounts (estimated assets, the day's realised profit, the holdings' cost, the deposit).
    std::string HoldingsData() const;
    // The orders query's reply data: every order of the day ('1'), or the orders not filled
    // whole ('2', the order filter of the request).
    std::string OrdersData(char filter) const;

    // Sends one trade record now (when its feed and code are registered), keeps the price and the
    // book the quote leaves, and lets the resting orders trade against it.
    bool SendQuote(const Quote& q);
    // Fills what is left of an order at its price (a market order at the book's best price);
    // false when the order is unknown or filled, or a market order has no price to fill at.
    bool FillOrder(int orderNo);
    // Fills every order not yet filled; the number filled.
    int FillAll();

    std::vector<Order> Orders() const;
    std::vector<Fill> Fills() const;
    // The stock's last traded price (scripted or the market's), 0 when none is known.
    int LastPrice(const std::string& code) const;
    // The market the desk trades on (Trade), null without one.
    MarketFeed* Market() const;
    // The refusal of a limit price as the broker words it (UTF-8), empty when the exchange takes
    // it (or the stock is not listed with the desk).
    std::string PriceRefusal(const std::string& code, const std::string& hocode, int price) const;

    // The record data blocks as the feeds carry them.
    static std::string AcceptRecord(const Order& o);
    static std::string FillRecord(const Order& o, std::int64_t qty, int price, const std::string& hhmmssmmm);
    static std::string TradeRecord(const Quote& q, const std::string& hhmmss);
    // The confirmation of a modification (SC2) or cancellation (SC3) of `original` by the order
    // `change` (its new number, quantity and price), and the refusal of either (SC4).
    static std::string ChangeRecord(const Order& original, const Order& change, bool modify);
    static std::string RefusalRecord(const Order& original, std::int64_t qty, int price);

private:
    // The book's reports, under mu_: the records they call for wait for the caller to send them.
    void OnAccept(const Order& o) override;
    void OnRefuse(const Order& o, const std::string& reason) override;
    void OnFill(const Order& o, std::int64_t qty, int price) override;
    void OnCancel(const Order& original, const Order& change, bool modify) override;

    bool OnNewOrder(const SimTrRequest& req, std::string& message, std::string& data);
    bool OnChange(const SimTrRequest& req, std::string& message, std::string& data, bool modify);
    bool Send(const std::string& feed, const std::string& key, const std::string& data);
    void AcceptIfDue(int orderNo);
    // The modification confirmation (SC2) of the order `orderNo` when it is still due, after the
    // acceptance of the order it modified. Called with recordsMu_ held.
    void ConfirmIfDue(int orderNo);
    // Trades the open orders of `code` against its book; records sent in the exchange's order.
    void Match(const std::string& code);
    // The fill records of what the book traded, sent in its order. Called with recordsMu_ held.
    struct Traded {
        Order o;
        std::int64_t qty;
        int price;
    };
    void SendFills(const std::vector<Traded>& traded);
    // Under mu_: the book gets the market's book of the stock now when it has none yet.
    void SeedBook(const std::string& code);
    void OnMarketTrade(const MarketQuote& q);
    // The quote query's reply data for the stock of the request; false when the desk knows no trade.
    bool AnswerQuote(const SimTrRequest& req, std::string& data);

    SimBrokerScript& script_;
    SimBrokerServer& server_;
    mutable std::mutex mu_;
    // Held while an order's records are checked and sent (before mu_, never under it).
    std::mutex recordsMu_;
    std::atomic<int> fillDelayMs_{0};
    std::atomic<bool> refuseChanges_{false};
    SimOrderBook book_;
    SimAccount account_;
    std::string refused_;              // the book's last refusal (UTF-8)
    std::vector<Traded> traded_;       // the book's fills not sent yet
    std::map<int, Order> unaccepted_;  // taken, their acceptance not sent yet
    // Modifications whose confirmation is not sent yet: new order -> (original order, SC2 data).
    std::map<int, std::pair<int, std::string>> unconfirmed_;
    MarketFeed* feed_ = nullptr;
    int feedListener_ = 0;
    // The records that follow the answers, and the trades when they are due. Last: it stops first,
    // while what its work uses is still there.
    SimTimer timer_;
};
