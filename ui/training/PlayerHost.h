#pragma once
// What the replay player asks of the program besides what its charts ask: the data hub's trading
// days, the stock lists its pickers offer, the main window they report their drop lists to and
// the replay-data server's address. The program implements it over its hub, main view and
// settings (ui/app/AppPlayer.h); tests pass their own. GUI thread, except DecodeData (the parse
// thread) and SendToRelay (any thread).
#include <memory>
#include <vector>

#include <QString>

#include "common/packet/Packet.h"
#include "platform/window/Hwnd.h"
#include "ui/charts/ChartHost.h"

namespace ovui::training {

class PlayerHost : public charts::ChartHost {
public:
    using StockList = std::vector<std::shared_ptr<const ov::Packet>>;

    // YYYYMMDD, newest first.
    virtual std::vector<int> TradingDays() const = 0;
    // "http://host:port" of the replay-data server.
    virtual QString ReplayServer() const = 0;
    // The stock master in name order (both pickers) and the recent stocks (the code picker).
    virtual StockList StocksByName() const { return {}; }
    virtual StockList RecentStocks() const { return {}; }
    // The window the pickers tell when their drop lists open and close (none: nobody).
    virtual ovp::Hwnd MainWindow() const { return {}; }
};

}  // namespace ovui::training
