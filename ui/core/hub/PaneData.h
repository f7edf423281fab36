#pragma once
// The data hub as the panes of the main view and the windows the program opens use it: the stock
// master by code and by name, the records of the category on screen, the watch lists, alarm
// prices, close-price stocks and memos they show, the server clock, the market status and the
// recently viewed stocks. Every read is a copy or a snapshot the reader
// co-owns; ForEachRecord lends the records for the length of one call under the hub's lock.
// GUI thread (the hub itself is safe from any thread).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet/Packet.h"
#include "common/packet/PacketKind.h"

namespace ov {
class COVData;
}

namespace ovui {

class PaneData {
public:
    using PacketPtr = std::shared_ptr<const ov::Packet>;

    // A copy of the stored alarm record of a code: its sequence number and two prices.
    struct AlarmView {
        int seq = 0;
        int prc = 0;
        int prc1 = 0;
    };

    // --- the stock master and the trading calendar ---
    virtual PacketPtr FindStock(std::u16string_view code) const = 0;
    // The master's stocks in the order of their names (the search lists).
    virtual std::vector<PacketPtr> StocksByName() const = 0;
    virtual int TradingDate() const = 0;
    virtual std::vector<std::u16string> Dates() const = 0;

    // --- the server clock and the market ---
    virtual int ServerDate() const = 0;
    virtual int ServerHour() const = 0;
    virtual int ServerTime() const = 0;
    // The last server date-time text (YYYYMMDDhhmmss) as received.
    virtual std::u16string ServerTimeText() const = 0;
    virtual std::u16string LastTime() const = 0;
    // HTIME of the last past-time request (YYYYMMDDhhmmss), kept by the time picker.
    virtual std::u16string HistoryTime() const = 0;
    virtual void SetHistoryTime(const std::u16string& time) = 0;
    // True when the market is closed.
    virtual bool CheckMarketStatus() const = 0;
    // The last status of each market the server told (market: status).
    virtual std::map<int, int> MarketStatus() const = 0;

    // --- the category on screen and its records ---
    virtual ov::Category Category() const = 0;
    // Drops every record of the old category and returns their codes, each followed by "|".
    virtual std::u16string ResetCategory(ov::Category category) = 0;
    virtual std::u16string GetCategoryCodes() const = 0;
    // Calls `f` with every record of the category on screen, in the records' order, under the
    // hub's lock: `f` copies what it needs and calls neither the hub nor a window.
    virtual void ForEachRecord(const std::function<void(ov::COVData&)>& f) = 0;
    virtual int ViewMode() const = 0;
    virtual void SetViewMode(int mode) = 0;
    // The stock whose context menu was opened last and its price then.
    virtual void SetContextStock(std::u16string_view code, int price) = 0;
    // The stock the main view shows.
    virtual std::u16string CurrentCode() const = 0;

    // --- watch lists, alarm prices, close-price stocks, memos ---
    virtual std::vector<ov::Packet> Favorites() const = 0;
    // The watch-list groups; when there is none, `group` becomes the first.
    virtual std::vector<ov::Packet> FavoritesOrDefault(const ov::Packet& group) = 0;
    virtual bool IsFavorite(std::u16string_view code) const = 0;
    virtual std::optional<AlarmView> AlarmPrice(std::u16string_view code) const = 0;
    virtual std::u16string GetAlarmCodes() const = 0;
    // Fills SEQ, PRC and PRC1 of an alarm request for SHCODE at the price VV.
    virtual void FillAlarmRequest(ov::Packet& request) = 0;
    virtual bool IsClosePriceStock(std::u16string_view code) const = 0;
    virtual std::u16string GetClosePriceCodes() const = 0;
    // Stores the member's memo on a stock; true when the category on screen holds the stock (its
    // list row must be redrawn).
    virtual bool SetMemo(std::u16string_view code, const std::u16string& memo) = 0;
    // The index's last quote packet text, or empty.
    virtual std::u16string IndexText(std::u16string_view upcode) const = 0;

    // --- the recently viewed stocks ---
    virtual void AddRecentStock(const ov::Packet& stock) = 0;
    virtual std::vector<PacketPtr> Recent() const = 0;
    // Removes the newest recent entry of the code (an older duplicate stays).
    virtual void RemoveRecentStock(std::u16string_view code) = 0;

protected:
    ~PaneData() = default;
};

}  // namespace ovui
