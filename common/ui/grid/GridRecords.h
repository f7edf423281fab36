#pragma once
// What a grid row holds, and the narrow interface through which a grid reaches the data hub.
//
// A row never points into a list that the hub's worker owns and may replace: it holds a
// co-owned, immutable snapshot of its record (RowPtr). The hub (or whoever fills the grid) makes
// the snapshots under its own lock and hands the grid a whole new row list; a row list that the
// grid still paints, sorts or clicks stays alive through its shared pointers until the grid lets
// go of it. Messages that the grid posts carry the same shared pointers (GridMessage), never a
// raw address, and never the hub's own master packet: a grid that must change a master packet
// (the price tag of strategy rows) posts a changed copy.
//
// Record forms by grid kind:
//   kind 0             StockRow   (a stock of a category list)
//   kind 1, 101/114    AccountRow (a holding: the holdings line's fields)
//   kind 1, 103/104/111 AccountRow (a fill or an open order)
//   kind 1, 102/105/110 AccountRow (an automatic-trading or close-price entry, a trade-log line)
//   kind 1, 3022; 6    LogRow     (TM and MSG of a log packet)
//   kind 2             CPKT       (one fill of the order book)
//   kind 3             TextRow    (plain item texts)
//   kind 5             AccountRow (a practice registration)
// A row whose record has another form than its grid expects is painted empty, sorts with the
// rows that have no key (below all others) and is never clicked.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/packet/Packet.h"
#include "common/packet/PacketSubCodes.h"
#include "common/records/CPKT.h"
#include "common/records/StockSnapshot.h"

namespace ov {
class COVData;
}

namespace ov::grid {

// Grid kinds.
inline constexpr int kKindStock = 0;
inline constexpr int kKindAccount = 1;
inline constexpr int kKindFill = 2;
inline constexpr int kKindText = 3;
inline constexpr int kKindPractice = 5;
inline constexpr int kKindLog = 6;

// Sub-types with their own column sets (every other value is a stock list of that category): the
// list kinds, and the log lines' kind.
inline constexpr int kSubBalance = ToInt(lists::kBalance);
inline constexpr int kSubAutoTrade = ToInt(lists::kAutoTrading);
inline constexpr int kSubFills = ToInt(lists::kExecuted);
inline constexpr int kSubOpenOrders = ToInt(lists::kOpenOrders);
inline constexpr int kSubCloseTrade = ToInt(lists::kCloseTrading);
inline constexpr int kSubTradeLog = ToInt(lists::kOrderLog);
inline constexpr int kSubModifyOrders = ToInt(lists::kModifyOrders);
inline constexpr int kSubBalance2 = ToInt(lists::kBalance2);
inline constexpr int kSubLog = ToInt(kind::kLogLine);
inline constexpr int kSubPractice = 4;

// A stock of a category list, as the hub's record stood when the snapshot was taken.
struct StockRow : StockSnapshot {
    // Under the hub's lock.
    static StockRow From(COVData& record);
};

// An account record (holding, fill or open order, strategy or trade-log entry, practice
// registration): its '|' line as fields, the stock name from the stock master, its quote.
struct AccountRow {
    std::vector<std::u16string> fields;
    std::u16string stockName;
    CPKT quote;

    // Splits the record's line at '|' (a line that starts with '|' has an empty field 0).
    static AccountRow FromLine(std::u16string_view line, std::u16string stockName = {}, const CPKT* quote = nullptr);

    // Field i's text, empty beyond the last field.
    std::u16string_view Text(std::size_t i) const;
    // Field i read as a decimal (commas dropped; 0 when not a number or missing).
    std::int64_t Int64(std::size_t i) const;
    int Int(std::size_t i) const;
    double Double(std::size_t i) const;
};

// A log line: the time and message texts of a log packet (TM, MSG).
struct LogRow {
    std::u16string tm;
    std::u16string msg;
    static LogRow From(const Packet& packet);
};

// Plain item texts, one per column.
struct TextRow {
    std::vector<std::u16string> cells;
};

using GridRecord = std::variant<StockRow, AccountRow, LogRow, CPKT, TextRow>;
using RowPtr = std::shared_ptr<const GridRecord>;

template <class T>
RowPtr MakeRow(T record)
{
    return std::make_shared<const GridRecord>(std::move(record));
}

// The data hub as a grid and a stock picker see it. Called on the user-interface thread; the hub
// answers from its own state under its own lock and returns co-owned packets.
class GridHub {
public:
    virtual ~GridHub() = default;
    // The stock's master packet, or null when the code is not in the stock master.
    virtual std::shared_ptr<const Packet> FindStock(std::u16string_view code) const = 0;
    // True when the code occurs in any watch-list group.
    virtual bool IsFavorite(std::u16string_view code) const = 0;
    // True when the close-price list has the code.
    virtual bool IsClosePriceStock(std::u16string_view code) const = 0;
    // The stock and price that the stock-list menu commands of the main view act on.
    virtual void SetContextStock(std::u16string_view code, int price) = 0;
};

// A hub that knows no stock: for grids whose rows name none (the log's) and for a grid shown
// without the program around it.
class NoStocksHub final : public GridHub {
public:
    std::shared_ptr<const Packet> FindStock(std::u16string_view) const override { return nullptr; }
    bool IsFavorite(std::u16string_view) const override { return false; }
    bool IsClosePriceStock(std::u16string_view) const override { return false; }
    void SetContextStock(std::u16string_view, int) override {}
};

// The stock code of a row's record (empty for log, fill and text rows).
std::u16string RowCode(const GridRecord& record, int kind);

}  // namespace ov::grid
