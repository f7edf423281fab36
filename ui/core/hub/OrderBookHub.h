#pragma once
// The data hub as the order book reads it: the stock master (its entry of the shown stock, and the
// rows of its trades list through the grid's own calls), today's trading date and whether the
// market is closed. The book only reads; the base price it derives from a snapshot is stored in
// the master by whoever owns the hub. Any thread: the hub answers under its own lock.
#include "common/ui/grid/GridRecords.h"

namespace ovui {

class OrderBookHub : public ov::grid::GridHub {
public:
    // YYYYMMDD of today's trading date.
    virtual int TradingDate() const = 0;
    // True when the market is closed (the after-hours totals read 0 then).
    virtual bool CheckMarketStatus() const = 0;
};

}  // namespace ovui
