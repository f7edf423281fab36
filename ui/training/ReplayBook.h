#pragma once
// The replay player's order book without its window: 20 ask and 20 bid levels rebuilt from each
// recorded tick, the day's quote from each snapshot, the stock's reference data, the totals and
// the latest 50 trades. The player's clock thread applies ticks and snapshots while the GUI
// thread resets the book and paints it, so every operation takes the book's lock; the window
// paints from Snapshot() and repaints what TakeDirty() names. The change listener is called (from
// the thread that changed the book, outside the lock) when the book turns dirty; it must only
// post to the window.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <QtGui/qrgb.h>

#include "common/packet/Packet.h"
#include "common/records/CPKT.h"
#include "common/records/HOGA.h"
#include "ui/training/ReplayDay.h"

namespace ovui::training {

inline constexpr int kReplayLevels = 20;
inline constexpr std::size_t kReplayTradeRows = 50;

struct ReplayTradeRow {
    std::u16string time;  // HH:MM:SS
    std::u16string price;
    std::u16string quantity;
    QRgb priceColour = 0;
    QRgb quantityColour = 0;
};

struct ReplayBookState {
    // Level k of a side at index k - 1; a bid row uses qty, an ask row qty2.
    std::array<ov::HOGA, kReplayLevels> bids, asks;
    std::array<ov::HOGA, kReplayLevels> prevBids, prevAsks;
    int scale = 1;            // the largest counted quantity of the last tick, at least 1
    ov::CPKT quote;           // the last snapshot's values; btot/stot the book's totals
    std::u16string timeText;  // "%06d" of the last tick's time
    std::u16string code;
    ov::Packet info;                    // the stock's reference data
    int basePrice = 0;                  // KPRC of the info
    std::deque<ReplayTradeRow> trades;  // newest first
    std::u16string memo;
};

// What changed since the window last asked: bit k - 1 for bid level k, bit 20 + k - 1 for ask
// level k.
struct ReplayBookDirty {
    std::uint64_t rows = 0;
    bool totals = false;
    bool panel = false;
    bool trades = false;
    bool memo = false;
    bool Any() const { return rows != 0 || totals || panel || trades || memo; }
};

class ReplayBook {
public:
    void SetChangeListener(std::function<void()> listener);

    void ApplyTick(const PLAYTICK& tick);
    void ApplySnapshot(const ov::CPKT& snapshot);
    void SetInfo(const ov::Packet& info);
    void SetCode(std::u16string code);
    void SetMemo(std::u16string memo);
    // An empty book: no level, no change, no totals, no quote (open, high, low) and no trade.
    void Reset();
    void ClearTrades();

    std::shared_ptr<const ReplayBookState> Snapshot() const;
    ReplayBookDirty TakeDirty();

private:
    // Runs `change` on the state under the lock, marks what it returns dirty and tells the
    // listener, outside the lock, when the book turned dirty.
    template <class F>
    void Change(F&& change);
    // Called with the lock held; returns true when the book turned dirty.
    bool Mark(const ReplayBookDirty& d);
    int TickAt(int price) const;

    mutable std::mutex mutex_;
    ReplayBookState state_;
    ReplayBookDirty dirty_;
    std::function<void()> listener_;
};

// KPRC of the stock's reference data when it is a price, else 0 (no base price).
int BasePriceOf(const ov::Packet& info);

// The colours of one level row.
struct ReplayLevelColours {
    QRgb column;  // the quantity and change column
    QRgb cell;    // the price cell
    QRgb bar;     // the quantity bar
    QRgb price;   // the price text
};
ReplayLevelColours ColoursForLevel(bool ask, int level, int price, const ov::CPKT& quote, int basePrice);
// Red when positive, blue when negative (the change is drawn without its sign).
QRgb ChangeColour(int change);
// What a row shows beside its quantity: the change, or when it is 0 the time stamp (grey).
std::u16string LevelSideText(const ov::HOGA& row, int level);
ReplayTradeRow MakeTradeRow(const ov::CPKT& snapshot);
// The price column's tip for a design-area y: the level's distance from the base price as
// "%.2f％"; empty off the book, for an empty level or without a base price.
std::u16string LevelTip(const ReplayBookState& state, int designY);

}  // namespace ovui::training
