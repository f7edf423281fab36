#pragma once
// The user interface's store of what the relay server sends, as a router: the dispatch thread
// takes relay packets one at a time and hands each, by its kind, to a handler
// (CDataHubPackets.cpp); the state lives in small owned parts, each plain data under the hub's
// one lock: the stock master (StockMaster), the records of the stock-list category on screen
// (CategoryRecords), the member's watch-list groups, alarm prices, close-price stocks and memos
// (WatchLists) and the server clock (ServerClock); with the market status, the recently viewed
// stocks and the two files ova.cfg and sch.dat. Panes see it through PaneData, the order book
// through OrderBookHub.
//
// Threads: the dispatch thread writes, the GUI thread reads and calls the operations. Every
// collection is behind one reader/writer lock, taken by every read and write, and never held while
// the hub tells a window anything (Windows is called with no lock held). Windows get identifiers
// (stock codes) or packets they own, never pointers into lists the hub replaces; the stock master
// and the recent list are handed out as snapshots the reader co-owns.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "common/packet/Packet.h"
#include "common/packet/PacketWorker.h"
#include "common/records/HubView.h"
#include "platform/files/RegularFile.h"
#include "ui/core/hub/CategoryRecords.h"
#include "ui/core/hub/HubWindows.h"
#include "ui/core/hub/OrderBookHub.h"
#include "ui/core/hub/PaneData.h"
#include "ui/core/hub/ServerClock.h"
#include "ui/core/hub/StockMaster.h"
#include "ui/core/hub/WatchLists.h"

namespace ovui {

class CDataHub final : public ov::HubView, public PaneData, public OrderBookHub {
public:
    using PacketPtr = std::shared_ptr<const ov::Packet>;
    using RecordView = CategoryRecords::RecordView;

    // What the hub tells the windows, and what it needs of the application (HubWindows.h).
    using Windows = HubWindows;

    static constexpr std::size_t kMaxRecent = 30;
    static constexpr std::size_t kMaxProcessed = ov::PacketWorker::kKept;
    // The most entries the relay's data may make in a map keyed by what it sends: codes beyond
    // these are dropped (the market has two markets of note, a few hundred indexes and a few
    // thousand stocks), codes held are still updated.
    static constexpr std::size_t kMaxMarkets = 64;
    static constexpr std::size_t kMaxIndexes = 1024;
    static constexpr std::size_t kMaxRecords = CategoryRecords::kMaxRecords;

    // Reads ova.cfg and sch.dat from `programFolder`; `today` is YYYYMMDD of the local date.
    CDataHub(std::filesystem::path programFolder, Windows& windows, int today);
    // Stops the dispatch thread and writes both files.
    ~CDataHub() override;

    // --- dispatch ---
    void StartThread();
    void StopThread();
    // Relay packets routed here (any thread).
    void Push(std::unique_ptr<ov::Packet> packet);
    void ClearIncoming();
    // Handles one packet on the calling thread (the dispatch thread, or a test).
    void ProcessPacket(const ov::Packet& packet);

    // --- HubView ---
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const override;
    int TradingDate() const override;
    int ServerHour() const override;

    // --- operations of the GUI thread ---
    // Drops every record of the old category and returns their codes, each followed by "|".
    // Packets already queued are kept: only records of the old category are dropped, as they
    // arrive (they no longer match the current category).
    std::u16string ResetCategory(ov::Category category) override;
    std::u16string GetCategoryCodes() const override;
    void SetServerTime(const std::u16string& text);
    void AddRecentStock(const ov::Packet& stock) override;
    std::vector<PacketPtr> Recent() const override;
    void RemoveRecentStock(std::u16string_view code) override;
    std::vector<PacketPtr> StocksByName() const override;
    bool CheckMarketStatus() const override;
    bool IsFavorite(std::u16string_view code) const override;
    bool HasAlarmPrice(std::u16string_view code) const;
    std::optional<AlarmView> AlarmPrice(std::u16string_view code) const override;
    std::u16string ServerTimeText() const override;
    bool IsClosePriceStock(std::u16string_view code) const override;
    void FillAlarmRequest(ov::Packet& request) override;
    std::u16string GetAlarmCodes() const override;
    std::u16string GetClosePriceCodes() const override;
    void RemoveClosePriceStock(std::u16string_view code);
    // The member's lists changed by the main view's commands before the server answers, each
    // under the hub's lock (the dispatch thread replaces the same lists): the selected group's
    // codes edited (the group's new packet; none when `edit` declined; the category's records
    // are then numbered from the first again), a close-price entry
    // appended (none when listed), an alarm record dropped (false when there was none).
    std::optional<ov::Packet> ChangeGroupCodes(const ov::Packet& selected,
                                               const std::function<bool(std::u16string& codes)>& edit);
    std::optional<ov::Packet> AppendClosePrice(std::u16string_view code);
    bool RemoveAlarm(std::u16string_view code);
    void SetMarketStatus(int market, int status);
    void SetViewMode(int mode) override;
    int ViewMode() const override;
    bool SetMemo(std::u16string_view code, const std::u16string& memo) override;

    // The order book's base check stored: `entry` (the book's copy of `held` with the base price
    // and the day's limits) takes the place of the stock's master entry, as long as the master
    // still holds `held` (a newer master list wins). Readers keep the entry they hold. False when
    // nothing changed.
    bool ReplaceStock(std::u16string_view code, const PacketPtr& held, PacketPtr entry);

    // --- reads for windows and tests (copies) ---
    ov::Category Category() const override;
    bool LoggedIn() const;
    int ServerDate() const override;
    int ServerTime() const override;
    int DatePlus2() const;
    std::u16string LastTime() const override;
    std::u16string HistoryTime() const override;
    void SetHistoryTime(const std::u16string& time) override;
    // The stock the main view shows (its snapshot made it current); the chart pane, the news
    // window and the order entry read it. Any thread.
    std::u16string CurrentCode() const override;
    void SetCurrentCode(const std::u16string& code);
    // The stock whose context menu was opened last (tiles and grids write it) and its price then;
    // the main view's menu commands act on it. Any thread.
    void SetContextStock(std::u16string_view code, int price) override;
    std::u16string ContextCode() const;
    int ContextPrice() const;
    std::u16string UserInfo() const;
    std::vector<ov::Packet> Favorites() const override;
    // The server's first group update lands in the default group.
    std::vector<ov::Packet> FavoritesOrDefault(const ov::Packet& group) override;
    std::vector<ov::Packet> ClosePrices() const;
    std::map<std::u16string, std::u16string> Memos() const;
    std::vector<std::u16string> Dates() const override;
    std::map<int, int> MarketStatus() const override;
    std::u16string IndexText(std::u16string_view upcode) const override;
    std::vector<RecordView> Records() const;
    void ForEachRecord(const std::function<void(ov::COVData&)>& f) override;
    std::vector<ov::Packet> OvaList() const;

    // A file that was there but could not be read, or held lines that are not whole packets, is
    // moved aside at construction ("<name>.unreadable-<time>") and never written over; the
    // packets that could be read are kept. When it cannot be moved the hub does not save that
    // file. What the user must be told of it, once, and of a failed save (any thread).
    std::vector<std::u16string> TakeFileNotices();

    // Each false when the file could not be written (the old one then stays).
    bool SaveOvaCfg() const;
    bool SaveRecent() const;
    // Both files, a failed write noted for TakeFileNotices; the destructor saves them when this
    // did not run.
    void SaveFiles();

private:
    // Packet handlers (CDataHubPackets.cpp), one per kind, found in the hub's table of kinds.
    using Handler = void (CDataHub::*)(const ov::Packet& p);
    struct Route {
        ov::PacketKind kind;
        Handler handle;
    };
    static const Route kRoutes[];
    void OnLogin(const ov::Packet& p);
    void OnServerEvent(const ov::Packet& p);
    void OnRealTime(const ov::Packet& p);
    void OnStockMaster(const ov::Packet& p);
    // A record of a stock-list category (the kind is the category).
    template <ov::Category Kind>
    void OnRecordOf(const ov::Packet& p);
    void OnCategoryRecord(const ov::Packet& p, ov::Category kind);
    void OnFavoriteUpdate(const ov::Packet& p);
    void OnAlarmUpdate(const ov::Packet& p);
    void OnDates(const ov::Packet& p);
    void OnListEnd(const ov::Packet& p);
    void OnFavoriteGroups(const ov::Packet& p);
    void OnRefresh(const ov::Packet& p);

    // The hub as records read it while the caller already holds data_.
    class HeldView final : public ov::HubView {
    public:
        explicit HeldView(const CDataHub& hub) : hub_(hub) {}
        std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const override;
        int TradingDate() const override { return hub_.clock_.TradingDate(); }
        int ServerHour() const override { return hub_.clock_.Hour(); }

    private:
        const CDataHub& hub_;
    };

    void SetMarketStatusLocked(int market, int status);
    void LoadOvaCfg();
    void LoadRecent();
    // After a read that failed for another reason than a missing file: the file is kept aside and
    // the user's notice noted; false when it could not be kept (the file must not be saved).
    bool KeepUnreadable(const char* name, const char16_t* what, ovp::FileRead result, std::size_t damaged,
                        std::size_t kept);
    void PushNotice(std::u16string notice);

    const std::filesystem::path folder_;
    Windows& windows_;

    std::mutex packetMutex_;  // one packet handled at a time; before data_
    mutable std::shared_mutex data_;
    // The parts, each guarded by data_.
    StockMaster master_;  // written by the dispatch thread only, which reads it without data_
    CategoryRecords records_;
    WatchLists lists_;
    ServerClock clock_;
    // The rest of the session: small enough to stay here.
    int viewMode_ = 0;
    std::u16string historyTime_;
    std::u16string currentCode_;
    std::u16string contextCode_;
    int contextPrice_ = 0;
    bool firstLogin_ = true;
    bool loggedIn_ = false;
    std::u16string userInfo_ = u"<PKT><GBN>0</GBN></PKT>";
    std::map<std::u16string, std::u16string, std::less<>> indexes_;
    std::vector<std::u16string> dates_;
    std::vector<PacketPtr> recent_;
    std::map<int, int> marketStatus_;
    std::vector<ov::Packet> ovaList_;
    bool saveOva_ = true;     // false: ova.cfg could not be read nor kept aside
    bool saveRecent_ = true;  // the same for sch.dat
    bool filesSaved_ = false;
    std::mutex noticeLock_;
    std::vector<std::u16string> fileNotices_;

    // Last: it stops before the state its handler reaches goes.
    ov::PacketWorker worker_{[this](const ov::Packet& p) { ProcessPacket(p); }};
};

}  // namespace ovui
