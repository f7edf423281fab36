#pragma once
// What the training window's account and day zones show of the back-test's account: a copy the
// window takes from the back-test's snapshot on the GUI thread, so the zones never read the
// account while the back-test runs. Money in won; prices per share.
#include <cstdint>

namespace ovui::training {

struct TrainingAccountView {
    std::int64_t startMoney = 0;      // the money the training started with
    std::int64_t deposit = 0;         // cash now
    std::int64_t purchaseAmount = 0;  // what the open position cost
    std::int64_t quantity = 0;        // shares held
    std::int64_t averagePrice = 0;
    std::int64_t targetPrice = 0;
    int buyStep = 0;                // buys made in the open cycle
    std::int64_t nextBuyPrice = 0;  // the price of the next further buy
    std::int64_t stopPrice = 0;     // 0: no stop
};

}  // namespace ovui::training
