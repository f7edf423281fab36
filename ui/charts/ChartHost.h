#pragma once
// What a chart window asks of the program: the hub's trading date, the relay clock's hour, whether
// the market is open, the stock master, the current stock, the relay socket and its decoder. The
// program implements it over its data hub and main frame; tests pass their own. Any thread (the
// hub guards its data).
#include <memory>
#include <string>
#include <string_view>

#include "common/packet/Packet.h"

namespace ovui::charts {

class ChartHost {
public:
    virtual ~ChartHost() = default;
    virtual int TradingDate() const = 0;  // YYYYMMDD
    virtual int ServerHour() const = 0;
    virtual bool MarketOpen() const = 0;
    virtual std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const = 0;
    // Sends on the relay socket; nothing when there is none.
    virtual void SendToRelay(const ov::Packet& packet) = 0;
    // The stock the main view shows.
    virtual std::u16string CurrentCode() const = 0;
    // The DATA of a chart answer as text (the relay encodes it).
    virtual std::u16string DecodeData(std::u16string_view encoded) const = 0;
    // A line for the program's log, which the user reads (level as the program's log takes it).
    virtual void Log(int /*level*/, std::u16string_view /*text*/) {}
};

}  // namespace ovui::charts
