#pragma once
// What the per-stock records read of the user interface's data hub: the stock master, the trading
// date and the hour of the relay server's clock. The hub implements it; tests pass a fake. Called
// on whichever thread updates the records (the hub's own dispatch thread).
#include <memory>
#include <string_view>

#include "common/packet/Packet.h"

namespace ov {

class HubView {
public:
    virtual ~HubView() = default;
    // The stock's master packet (HNAME, MARKET, KPRC ...), or null for a code that is not there.
    virtual std::shared_ptr<const Packet> FindStock(std::u16string_view code) const = 0;
    // The current trading day, YYYYMMDD.
    virtual int TradingDate() const = 0;
    // The hour (0-23) of the relay server's clock as last reported.
    virtual int ServerHour() const = 0;
};

}  // namespace ov
