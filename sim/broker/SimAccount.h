// The account of ovsim's broker: its cash (10,000,000 won unless set) and, once given a position,
// its holdings, each changed by every fill the exchange's book reports. A credit holding is kept
// apart from the cash one of the same stock, by its loan date, with its credit code; a sell with a
// loan date repays that loan, a credit buy opens a loan dated today. No lock: its owner's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "sim/broker/SimOrderBook.h"

class SimAccount : public SimOrderBook::Listener {
public:
    struct Position {
        std::int64_t qty = 0;
        std::int64_t cost = 0;  // exactly what the shares held cost; rounded only when shown
        std::string credit;     // "00" cash, "03" a credit holding
        // The price a share was bought at on average, to the nearest won.
        int Base() const { return qty > 0 ? int((2 * cost + qty) / (2 * qty)) : 0; }
    };
    // Keyed by stock and loan date (0: cash).
    using Positions = std::map<std::pair<std::string, int>, Position>;

    void OnFill(const SimOrderBook::Order& o, std::int64_t qty, int price) override;

    // Holds `qty` shares of `code` bought at `base`: cash, or with a loan date a credit holding of
    // credit code `credit` ("03" unless given). The account keeps its holdings from then on.
    void Hold(const std::string& code, std::int64_t qty, int base, int loanDate = 0, std::string credit = {});
    void SetCash(std::int64_t cash) { cash_ = cash; }

    // What the cash buys now: the cash less what the book's open buys hold back (a market buy at
    // its stock's last price).
    std::int64_t Buyable(const SimOrderBook& book) const;
    // The cash and the holdings at their stocks' last prices (a stock without a trade at its base).
    std::int64_t Assets(const SimOrderBook& book) const;
    // The shares of the holding `key` that no open sell of the book holds.
    std::int64_t Sellable(const SimOrderBook& book, const Positions::key_type& key) const;

    bool KeepsPositions() const { return keepsPositions_; }
    const Positions& Held() const { return positions_; }
    std::int64_t Cash() const { return cash_; }
    std::int64_t SoldToday() const { return soldToday_; }      // won the day's sells brought
    std::int64_t ProfitToday() const { return profitToday_; }  // each sell's price less its base

private:
    Positions positions_;
    bool keepsPositions_ = false;
    std::int64_t cash_ = 10'000'000;
    std::int64_t soldToday_ = 0;
    std::int64_t profitToday_ = 0;
};
