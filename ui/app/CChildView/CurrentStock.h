#pragma once
// The main view's current stock: the record a snapshot makes (COVData) and the trades of that
// stock keep up to date, on the view's worker under the view's lock; and the header the band
// draws, a snapshot replaced whole that any thread reads.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/packet/Packet.h"

namespace ov {
class COVData;
class HubView;
}  // namespace ov
namespace ov::tiles {
struct TileData;
}

namespace ovui {

// What the band's header draws.
struct StockHeader {
    std::u16string code, name;
    int price = 0, sign = 3, change = 0;
    double rate = 0;
    std::int64_t volume = 0, prevVolume = 0;
};

class CurrentStock {
public:
    CurrentStock();
    ~CurrentStock();

    // --- the worker's side, under the view's lock ---
    // A snapshot of `code` makes it current: its record is made, or the record takes it.
    void TakeSnapshot(const ov::Packet& snapshot, const std::u16string& code, const ov::HubView& hub);
    bool IsCurrent(std::u16string_view code) const { return code == code_; }
    // A trade of the current stock on its record; false before the first snapshot.
    bool TakeTrade(const ov::Packet& trade, const ov::HubView& hub);
    // The header drawn from the record; null before the first snapshot.
    std::shared_ptr<StockHeader> MakeHeader() const;
    // What the chart pane's stock tile shows of the record; null before the first snapshot.
    std::shared_ptr<const ov::tiles::TileData> MakeTile() const;

    // --- any thread ---
    // Replaces the header the band draws (and the code it names).
    void Publish(std::shared_ptr<const StockHeader> header);
    std::shared_ptr<const StockHeader> Header() const;
    std::u16string Code() const;

private:
    std::unique_ptr<ov::COVData> record_;
    std::u16string code_;
    mutable std::mutex headerLock_;  // header_ and codeCopy_
    std::shared_ptr<const StockHeader> header_;
    std::u16string codeCopy_;
};

}  // namespace ovui
