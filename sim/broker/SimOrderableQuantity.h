// ovsim's broker answers the orderable-quantity queries from the account's cash: CSPBQ00200 (a
// cash order) and CSPAQ00600 (a credit buy) get the whole shares the cash buys at the asked price
// (a price of 0, a market order, takes the stock's last price; none known: 0 shares). The answers
// go through the broker script's table of TR answers. Every member may be called on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "sim/broker/SimBrokerScript.h"

class SimOrderableQuantity {
public:
    // The account check's fixture holds 10,000,000 won orderable; the queries agree with it.
    static constexpr std::int64_t kDefaultCash = 10'000'000;

    // Answers the two queries of `script` (before clients connect). `lastPrice` gives the last
    // price of a stock code (six digits), 0 when unknown; may be empty.
    SimOrderableQuantity(SimBrokerScript& script, std::function<int(const std::string&)> lastPrice = {},
                         std::int64_t cash = kDefaultCash);
    // The script keeps its table entries: after this the queries are answered with 0 shares.
    ~SimOrderableQuantity();

    void SetCash(std::int64_t cash);
    // The cash comes from `cash` from now on (the order desk's account after its fills); empty:
    // the cash set.
    void FollowCash(std::function<std::int64_t()> cash);

    // The query's stock and price as the request block carries them; false for another TR or a
    // block too short to hold them.
    static bool ParseRequest(const std::string& code, const std::string& block, std::string& stock, double& price);
    // The reply data of the query `code` with the orderable quantity where the engine reads it.
    static std::string ReplyData(const std::string& code, std::int64_t quantity);
    // Whole shares `cash` buys at `price`; 0 when the price is 0 or less.
    static std::int64_t Quantity(std::int64_t cash, double price);

private:
    // What the script's table entries share with this object; they may outlive it.
    struct Account {
        std::mutex mu;
        std::function<int(const std::string&)> lastPrice;
        std::function<std::int64_t()> cashSource;
        std::int64_t cash = 0;
    };
    static bool Answer(Account& account, const SimTrRequest& req, std::string& message, std::string& data);

    std::shared_ptr<Account> account_ = std::make_shared<Account>();
};
