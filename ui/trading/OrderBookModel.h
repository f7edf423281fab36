#pragma once
// The order book's data apart from its window: one stock's ladder of 20 asks over 20 bids, built
// from the relay's ten levels a side and continued from the snapshot's price map, the quote, the
// latest trades, the expected-auction and after-hours texts, and the user's holding of the stock.
//
// Threads: OnPacket runs on the main view's worker, SetHolding and SetClickedPrice on the GUI
// thread; each takes the model's lock for its whole run and ends by publishing an immutable copy.
// Readers (painting, the main view's commands) take the latest copy with Snapshot() and never
// wait for a packet. The hooks are called on the thread that changed the book, with no lock held.
// The book only reads the hub: the base price a snapshot implies goes into the book's own copy of
// the stock's master entry, which masterChanged hands to the hub's owner to store.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/packet/Packet.h"
#include "common/records/CPKT.h"
#include "common/records/HOGA.h"
#include "common/ui/grid/GridRecords.h"
#include "ui/core/hub/OrderBookHub.h"
#include "ui/core/records/CJanData.h"
#include "ui/core/slots/PaneSlots.h"

namespace ovui {

// One published state of the book. Ask row i (0 = best, lowest) and bid row i (0 = best,
// highest); a row with price 0 is empty.
struct BookSnapshot {
    static constexpr int kRows = 20;
    static constexpr std::size_t kMaxFills = 50;

    std::u16string code;
    std::u16string name;  // the master's HNAME
    std::array<ov::HOGA, kRows> asks{}, bids{};
    int maxQty = 0;
    int askCount = 0;
    int bidCount = 0;
    int basePrice = 0;
    std::u16string todayText;  // YYYYMMDD
    std::int64_t bidTotalChange = 0;
    std::int64_t askTotalChange = 0;
    int phase = 1;  // 3: the expected-auction phase
    int ahBidQty = 0, ahAskQty = 0, ahBidChange = 0, ahAskChange = 0;
    ov::CPKT quote;
    std::u16string timeText;  // HHMMSS shown in the footer; the YK time in the expected phase
    std::shared_ptr<const ov::Packet> master;
    // The latest trades, newest first, at most kMaxFills, as the fills list's rows.
    std::shared_ptr<const std::vector<ov::grid::RowPtr>> fills;
    std::u16string ykText, jhoText, uhoText;
    std::optional<CJanData> holding;
    int clickedPrice = 0;
    std::uint64_t serial = 0;  // grows with every published copy

    // The expected-auction phase with an expected price: rows from index 3 on are drawn faded.
    bool Expecting() const { return phase == 3 && !ykText.empty(); }
    // The master's tag as a number, 0 when there is no master.
    std::int64_t MasterInt(const char* tag) const;
    std::u16string MasterText(const char* tag) const;
};

// An expected-auction text (YK): time, expected price, volume, sign code, change, rate.
struct ExpectedAuction {
    std::u16string time;
    int price = 0;
    std::int64_t volume = 0;
    int sign = 3;
    int change = 0;
    double rate = 0;
};
// The YK fields; a price of 0 is the base price, a change of 0 the distance from it.
ExpectedAuction ParseExpectedAuction(std::u16string_view text, int basePrice);

class OrderBookModel {
public:
    using PacketPtr = std::shared_ptr<const ov::Packet>;

    explicit OrderBookModel(const OrderBookHub& hub);

    // A relay packet of the shown stock's feed: 3003 snapshot, 2002 HOGA / CPRC / JHO / UHO / YK
    // of the shown code, 3015 mini-chart data; anything else changes nothing.
    void OnPacket(const ov::Packet& packet);
    // The holding record of the shown stock, a copy (none: no holding).
    void SetHolding(std::optional<CJanData> holding);
    void SetClickedPrice(int price);

    std::shared_ptr<const BookSnapshot> Snapshot() const;
    // What the main view's commands read of it, published with every copy.
    std::shared_ptr<const OrderBookState> State() const;

    // After every published change.
    std::function<void()> changed;
    // After every level update: time HHMMSS, total ask and total bid quantity (the mini chart).
    std::function<void(int time, std::int64_t ask, std::int64_t bid)> sample;
    // A 3015 packet of mini-chart data.
    std::function<void(const ov::Packet&)> pxrData;
    // A snapshot's base price and limits (KPRC, UPLMTPRICE, DNLMTPRICE) in `entry`, the book's
    // copy of the master entry `held` of `code`: the hub's owner stores it in the master before
    // OnPacket returns.
    std::function<void(const std::u16string& code, const PacketPtr& held, const PacketPtr& entry)> masterChanged;

    // The snapshot's HNAME replaced by the master's, as free text (a name cannot add a tag).
    static void ApplyMasterName(ov::Packet& snapshot, const ov::Packet* master);

private:
    void OnSnapshot(const ov::Packet& p);
    void OnLevels(std::u16string_view line);
    void Continue(bool snapshot);
    void ContinueSide(std::array<ov::HOGA, BookSnapshot::kRows>& rows, int count, int start, bool bids, bool snapshot);
    void OnTrade(const ov::Packet& p);
    void OnAfterHours(std::u16string_view text);
    void FollowExpectedTime();
    int StepUp(int price) const;
    int StepDown(int price) const;
    void Publish();

    const OrderBookHub& hub_;
    mutable std::mutex lock_;  // the book, held by every change
    BookSnapshot book_;
    std::unordered_map<int, ov::HOGA> levelMap_;
    std::vector<ov::grid::RowPtr> fills_;
    bool pendingSample_ = false;
    // The master entry a snapshot replaced and its replacement, until masterChanged has them.
    PacketPtr heldMaster_, newMaster_;

    mutable std::mutex publishedLock_;  // only around the pointer's copy
    std::shared_ptr<const BookSnapshot> published_;
    std::shared_ptr<const OrderBookState> state_;
};

}  // namespace ovui
