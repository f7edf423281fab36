#pragma once
// One stock in one of the data hub's stock-category lists: its identity, the dates and price of its
// entry, its latest quote, its daily chart series and the two figures the tiles and grids sort by
// (deviation from the entry price, ask-to-bid ratio). No lock of its own: the hub decides which
// threads touch it. It owns its quote and its series.
#include <cstdint>
#include <memory>
#include <string>

#include "common/charts/CChartSeries.h"
#include "common/packet/Packet.h"
#include "common/records/CPKT.h"
#include "common/records/HubView.h"
#include "common/records/StockSnapshot.h"
#include "platform/window/Hwnd.h"

namespace ov {

class COVData {
public:
    // From the stock's packet of a category list; a name missing there comes from the master.
    COVData(const Packet& packet, const HubView& hub);
    COVData(const COVData&) = delete;
    COVData& operator=(const COVData&) = delete;
    ~COVData();

    // A later list entry of the same stock: dates, price, candles (DAY50) and quote (CPKT).
    // Does nothing unless the packet's text holds "CPKT".
    void Update(const Packet& packet, const HubView& hub);
    // A real-time quote packet (STKCD, DATA, BTOT, STOT): the quote and today's bar.
    void UpdateQuote(const Packet& packet, const HubView& hub);

    // 1 when the price lies within one percent of `prc`. `deviation` gets |price - prc| in percent
    // of prc; with prc 0 it is +infinity (sorts last, never "within"), never NaN.
    int CheckDeviation();
    // 1 when stot > 2 x btot. `ratio` gets stot / btot; with btot 0 it is +infinity when stot > 0
    // and 0 when both are 0, never NaN.
    int CheckRatio();
    // Runs the two checks (they store deviation and ratio here) and copies what windows show.
    StockSnapshot Snapshot();

    int valid = 0;
    std::u16string shcode;
    std::u16string hname;
    int market = 0;
    std::u16string dt;
    std::u16string regdt;
    std::u16string stYmd;
    std::u16string edYmd;
    std::u16string pxrYmd;
    int prc = 0;
    int prc1 = 0;
    std::unique_ptr<CPKT> quote;
    int priceChanged = 0;
    int lastPrice = 0;
    ovp::Hwnd tile;  // the stock tile showing the record, set by the tile
    std::unique_ptr<CChartSeries> series;
    double deviation = 0.0;
    double ratio = 0.0;
    std::uint8_t flag = 0;
    std::u16string memo;
    std::u16string soc;
    int order = 0;
};

}  // namespace ov
