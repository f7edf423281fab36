// ovsim's broker as an order desk over a small scripted market: a new order (CSPAT00601) gets the
// next order number in its reply and is kept; the desk then sends the order's acceptance (SC0) at
// once and its fill (SC1) when it fills (never before the acceptance, however soon the fill is
// asked for), as the account's real-time records, and scripted quotes as trade records
// (S3_ for the KOSPI, K3_ for the KOSDAQ). A market order fills at the stock's last scripted
// price, a limit order at its own price. Records go to the newest real-time connection, and only
// for feeds the client has registered.
//
// Fills come when asked (Fill, FillAll) or, with a fill delay, that long after the order on the
// desk's own thread. Once given a position (Hold, or a script's "hold" line) the desk keeps the
// account's holdings, changed by every fill, and answers the holdings query (t0424) with them.
// A credit holding is kept apart from the cash one of the same stock, by its loan date, with its
// credit code; a sell with a loan date repays that loan, a credit buy opens a loan dated today.
// A modification (CSPAT00700) or cancellation (CSPAT00800) of an open order takes its quantity
// off that order, answers with a new order number and confirms with SC2 / SC3 (SC4 while changes
// are refused); a modification becomes an open order of its own. The orders query (t0425)
// answers from the desk.
// A script plays a day from a file:
//   hold <code> <qty> <base price> [loan=YYYYMMDD] [credit=CC]  (at once, on the first pass only;
//        a loan date makes it a credit holding, of credit code "03" unless given)
//   <ms after start> quote <code> <price> [open=N] [ask=N] [bid=N] [feed=S3_|K3_]
//   <ms after start> fill          (every order not yet filled)
//   <ms after start> repeat        (the whole file again, from then on)
// Lines starting with '#' are comments. Every member may be called on any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/broker/SimBrokerScript.h"

class SimOrderDesk {
public:
    struct Quote {
        std::string code;
        int price = 0;
        int open = 0;  // 0: the price
        int ask = 0;   // 0: the price
        int bid = 0;   // 0: the price
        std::string feed = "S3_";
    };
    struct Order {
        int orderNo = 0;
        std::string code;  // six digits
        char side = '2';   // '1' sell, '2' buy
        std::int64_t qty = 0;
        int price = 0;       // 0 for a market order
        std::string hocode;  // "00" limit, "03" market
        std::string credit;  // "000" cash; "003" and others a credit buy; a sell's repayment type
        int loanDate = 0;    // the loan a credit sell repays (YYYYMMDD), 0 for cash
        std::int64_t filled = 0;
        std::int64_t cancelled = 0;  // taken off by modifications and cancellations
        std::int64_t Open() const { return qty - filled - cancelled; }
    };
    struct Fill {
        int orderNo = 0;
        std::int64_t qty = 0;
        int price = 0;
    };

    // Takes the new orders of `script`; records go out through `server`.
    SimOrderDesk(SimBrokerScript& script, SimBrokerServer& server, int firstOrderNo = 1001);
    ~SimOrderDesk();

    // Refuses every new order with the broker's message `message` ("<5-digit code> <text>", UTF-8)
    // until called with an empty one; refused orders get no order number and are not kept.
    void RefuseNewOrders(std::string message);

    // Refuses modifications and cancellations (the refusal record SC4) while on.
    void RefuseChanges(bool refuse) { refuseChanges_ = refuse; }

    // 0: fills only when asked; otherwise each order fills this long after it was taken.
    void SetFillDelay(int ms) { fillDelayMs_ = ms; }

    // Holds `qty` shares of `code` bought at `base`: cash, or with a loan date a credit holding of
    // credit code `credit`.
    void Hold(const std::string& code, std::int64_t qty, int base, int loanDate = 0, std::string credit = {});
    // The holdings query's reply data: one page, every position with shares.
    std::string HoldingsData() const;
    // The orders query's reply data: every order of the day ('1'), or the orders not filled
    // whole ('2', the order filter of the request).
    std::string OrdersData(char filter) const;

    // Sends one trade record now (when its feed and code are registered) and keeps the price.
    bool SendQuote(const Quote& q);
    // Fills what is left of an order at its price; false when the order is unknown or filled.
    bool FillOrder(int orderNo);
    // Fills every order not yet filled; the number filled.
    int FillAll();
    // Plays a script file on the desk's thread; false when it cannot be read. A repeat plays it
    // again without its "hold" lines: the positions carry on.
    bool Play(const std::filesystem::path& script, bool withPositions = true);
    // True once a played script has run its last line.
    bool Played() const { return played_; }

    std::vector<Order> Orders() const;
    std::vector<Fill> Fills() const;
    int LastPrice(const std::string& code) const;

    // The record data blocks as the feeds carry them.
    static std::string AcceptRecord(const Order& o);
    static std::string FillRecord(const Order& o, std::int64_t qty, int price, const std::string& hhmmssmmm);
    static std::string TradeRecord(const Quote& q, const std::string& hhmmss);
    // The confirmation of a modification (SC2) or cancellation (SC3) of `original` by the order
    // `change` (its new number, quantity and price), and the refusal of either (SC4).
    static std::string ChangeRecord(const Order& original, const Order& change, bool modify);
    static std::string RefusalRecord(const Order& original, std::int64_t qty, int price);
    // One script line into a quote; false when it is not a quote line.
    static bool ParseQuote(const std::string& line, Quote& q, int& atMs);

private:
    bool OnNewOrder(const SimTrRequest& req, std::string& message, std::string& data);
    bool OnChange(const SimTrRequest& req, std::string& message, std::string& data, bool modify);
    bool Send(const std::string& feed, const std::string& key, const std::string& data);
    void AcceptIfDue(int orderNo);
    void Run();

    SimBrokerScript& script_;
    SimBrokerServer& server_;
    mutable std::mutex mu_;
    // Held while an order's records are checked and sent (before mu_, never under it).
    std::mutex recordsMu_;
    std::condition_variable wake_;
    int nextOrderNo_;
    std::atomic<int> fillDelayMs_{0};
    std::atomic<bool> refuseChanges_{false};
    std::string refusal_;  // CP949; empty: orders are taken
    std::vector<Order> orders_;
    std::map<int, Order> unaccepted_;  // taken, their acceptance not sent yet
    std::vector<Fill> fills_;
    std::map<std::string, int> lastPrice_;
    struct Position {
        std::int64_t qty = 0;
        int base = 0;
        std::string credit;  // "00" cash, "03" a credit holding
    };
    // Keyed by stock and loan date (0: cash).
    std::map<std::pair<std::string, int>, Position> positions_;
    bool keepsPositions_ = false;
    // Work for the desk's thread: (due time, action).
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> due_;
    std::atomic<bool> played_{false};
    bool stop_ = false;
    std::thread worker_;
};
