// The data hub's handling of relay packets, one kind per function. Runs on the dispatch thread
// under packetMutex_; collections change under data_, which is released before a window is told.
#include <chrono>

#include "common/numbers/DecimalParse.h"
#include "common/packet/PacketTags.h"
#include "platform/text/TextCompare.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/hub/HubText.h"
#include "ui/core/records/RecordFields.h"

namespace ovui {
namespace {
using namespace std::chrono_literals;

}  // namespace

// Reads the master without taking data_: the handlers build a HeldView while they already hold
// that lock, and pass it down for stock lookups during a record's update.
std::shared_ptr<const ov::Packet> CDataHub::HeldView::FindStock(std::u16string_view code) const
{
    return hub_.master_.Find(code);
}

// ProcessPacket scans this table from the top and runs the first entry whose kind matches; a
// packet of a kind with no entry is dropped without notice.
const CDataHub::Route CDataHub::kRoutes[] = {
    {ov::kind::kRelayLogin, &CDataHub::OnLogin},
    {ov::kind::kCategoryRequest, &CDataHub::OnListEnd},
    {ov::kind::kStockMaster, &CDataHub::OnStockMaster},
    {ov::CategoryKind(ov::category::kSurge), &CDataHub::OnRecordOf<ov::category::kSurge>},
    {ov::CategoryKind(ov::category::kBox), &CDataHub::OnRecordOf<ov::category::kBox>},
    {ov::CategoryKind(ov::category::kMaterial), &CDataHub::OnRecordOf<ov::category::kMaterial>},
    {ov::CategoryKind(ov::category::kCurrent), &CDataHub::OnRecordOf<ov::category::kCurrent>},
    {ov::CategoryKind(ov::category::kNewListing), &CDataHub::OnRecordOf<ov::category::kNewListing>},
    {ov::CategoryKind(ov::category::kFavorites), &CDataHub::OnRecordOf<ov::category::kFavorites>},
    {ov::CategoryKind(ov::category::kAlarms), &CDataHub::OnRecordOf<ov::category::kAlarms>},
    {ov::CategoryKind(ov::category::kPastTime), &CDataHub::OnRecordOf<ov::category::kPastTime>},
    {ov::CategoryKind(ov::category::kClosePrices), &CDataHub::OnRecordOf<ov::category::kClosePrices>},
    {ov::kind::kTradingDates, &CDataHub::OnDates},
    {ov::kind::kServerTime, &CDataHub::OnServerEvent},
    {ov::kind::kQuote, &CDataHub::OnRealTime},
    {ov::kind::kWatchGroups, &CDataHub::OnFavoriteGroups},
    {ov::kind::kCategoryRefresh, &CDataHub::OnRefresh},
};

void CDataHub::ProcessPacket(const ov::Packet& p)
{
    // Held until the handler returns, its window calls and pauses included, so packets are handled
    // one at a time and ReplaceStock waits for the whole of it.
    std::lock_guard handling(packetMutex_);
    const ov::PacketKind kind = p.GetGBN();
    for (const Route& route : kRoutes)
        if (route.kind == kind) {
            (this->*route.handle)(p);
            return;
        }
}

// One instance per category. The record on screen is handled first and the watch list or alarm
// second; each step takes and releases data_ itself, so readers on other threads can get in
// between.
template <ov::Category Kind>
void CDataHub::OnRecordOf(const ov::Packet& p)
{
    OnCategoryRecord(p, Kind);
    if constexpr (Kind == ov::category::kFavorites)
        OnFavoriteUpdate(p);
    else if constexpr (Kind == ov::category::kAlarms)
        OnAlarmUpdate(p);
}

void CDataHub::OnLogin(const ov::Packet& p)
{
    if (!ovp::EqualsNoCase(p.GetTag(ov::tag::RTN), u"OK")) {
        windows_.LoginRefused();
        return;
    }
    const auto memo = p.GetTag(ov::tag::MEMO);
    // Decoded before data_ is taken, as the windows interface is called with no hub lock held. An
    // empty memo skips the call.
    const std::u16string decodedMemo = memo.empty() ? std::u16string() : windows_.DecodeData(memo);
    int first;
    {
        std::unique_lock l(data_);
        userInfo_ = p.GetText();
        clock_.Set(p.GetTag(ov::tag::DT));
    }
    windows_.Log(4, u"오르반트레이더 로그인 성공");
    {
        std::unique_lock l(data_);
        for (const auto& line : Lines(p.GetTag(ov::tag::JIF))) {
            const auto f = Fields(line);
            SetMarketStatusLocked(f.Int(0), f.Int(1));
        }
        lists_.TakeLogin(p, decodedMemo);
        // The first accepted login clears the flag, so later ones pass 0; a refused login leaves
        // it as it was. OnStockMaster reads it too: while set, new stocks go to the end of the
        // name list, afterwards they are merged in by name.
        first = firstLogin_ ? 1 : 0;
        firstLogin_ = false;
        loggedIn_ = true;
    }
    windows_.LoginDone(first);
}

void CDataHub::OnServerEvent(const ov::Packet& p)
{
    if (p.GetTag(ov::tag::EVT) != u"MINUTE")
        return;
    std::unique_lock l(data_);
    clock_.SetLastTime(p.GetTag(ov::tag::DT));
    clock_.Set(p.GetTag(ov::tag::SVRTIME));
}

void CDataHub::OnRealTime(const ov::Packet& p)
{
    const auto res = p.GetTag(ov::tag::RES);
    if (res == u"JIF") {
        const auto data = p.GetTag(ov::tag::DATA);
        const auto f = Fields(data);
        std::unique_lock l(data_);
        SetMarketStatusLocked(f.Int(0), f.Int(1));
        return;
    }
    if (res == u"JISU") {
        const auto code = p.GetTag(ov::tag::UPCODE);
        std::unique_lock l(data_);
        // A held index takes new text even when the map is full; the cap stops only codes not yet
        // held.
        if (auto it = indexes_.find(code); it != indexes_.end())
            it->second = p.GetText();
        else if (indexes_.size() < kMaxIndexes)
            indexes_.emplace(code, p.GetText());
        return;
    }
    if (!ovp::EqualsNoCase(res, u"CPRC"))
        return;
    const auto code = p.GetTag(ov::tag::STKCD);
    bool quoted = false;
    std::unique_ptr<ov::Packet> notice;
    {
        // The record and the alarm are looked up independently, so a stock that is off screen can
        // still reach its alarm. CheckPrice runs under the lock because the alarm belongs to
        // lists_; its notice is moved out and sent after unlocking.
        std::unique_lock l(data_);
        if (ov::COVData* record = records_.Find(code)) {
            record->UpdateQuote(p, HeldView(*this));
            quoted = true;
        }
        if (ov::CAlmPrcData* alarm = lists_.Alarm(code))
            notice = alarm->CheckPrice(p);
    }
    // Windows are told the code; they read the record through the hub, under its lock.
    if (quoted)
        windows_.QuoteChanged(code);
    if (notice)
        windows_.AlarmReached(std::move(notice));
}

// The packet adds to the held master: Read starts from a copy, so stocks the lines don't name
// stay. It returns null when the lines hold no stock, and the current master is then kept.
void CDataHub::OnStockMaster(const ov::Packet& p)
{
    // Only this thread (under packetMutex_) writes the master, so it reads it without data_ and
    // builds the next one aside; readers wait only for the swap.
    auto next = master_.Read(windows_.DecodeData(p.GetTag(ov::tag::DATA)), firstLogin_);
    if (!next)
        return;
    {
        std::unique_lock l(data_);
        master_.Swap(*next);
    }
    // The old master is freed here, outside the lock.
}

void CDataHub::OnCategoryRecord(const ov::Packet& p, ov::Category kind)
{
    std::unique_lock l(data_);
    ov::COVData* record = records_.Take(p, kind, HeldView(*this));
    if (!record)
        return;
    // The alarm's own prices are copied over whatever Take left, but only in the alarms category;
    // the memo below is set in every category, on new and updated records alike.
    if (kind == ov::category::kAlarms)
        if (const ov::CAlmPrcData* alarm = lists_.Alarm(record->shcode)) {
            record->prc = alarm->prc;
            record->prc1 = alarm->prc1;
        }
    record->memo = lists_.Memo(record->shcode);
}

void CDataHub::OnFavoriteUpdate(const ov::Packet& p)
{
    if (!p.Has(ov::tag::SHCODES))
        return;
    bool shown;
    {
        std::unique_lock l(data_);
        shown = records_.Shows(ov::category::kFavorites);
        if (!lists_.TakeGroupUpdate(p))
            return;
    }
    // The pause comes after data_ is released, but packetMutex_ is still held, so the next packet
    // waits the 100 ms too.
    if (!shown)
        windows_.Pause(100ms);
    windows_.FavoritesChanged(shown);
}

void CDataHub::OnAlarmUpdate(const ov::Packet& p)
{
    if (p.GetTagInt64(ov::tag::SEQ, 0) <= 0)
        return;
    const auto code = p.GetTag(ov::tag::SHCODE);
    bool shown;
    {
        std::unique_lock l(data_);
        ov::CAlmPrcData* alarm = lists_.Alarm(code);
        if (!alarm)
            return;
        alarm->Update(p);
        shown = records_.Shows(ov::category::kAlarms);
        if (shown) {
            ov::COVData* record = records_.Find(code);
            if (!record)
                return;
            // OnCategoryRecord ran before this and copied the prices held before Update, so the
            // new ones are copied to the record again.
            record->prc = alarm->prc;
            record->prc1 = alarm->prc1;
        }
    }
    windows_.Pause(100ms);
    windows_.AlarmsChanged(shown);
}

void CDataHub::OnDates(const ov::Packet& p)
{
    std::unique_lock l(data_);
    dates_.clear();
    for (const auto& line : Lines(p.GetTag(ov::tag::DATA)))
        dates_.emplace_back(line.substr(0, 8));
    // An empty list clears the dates but leaves the last trading date standing, since there is no
    // front to read.
    if (!dates_.empty())
        clock_.SetTradingDate(ov::ParseDecimalInt32(dates_.front()));
}

void CDataHub::OnListEnd(const ov::Packet& p)
{
    {
        std::unique_lock l(data_);
        // Stored before the notice, so a window that asks for the last time on completion gets
        // this list's.
        clock_.SetLastTime(p.GetTag(ov::tag::DT));
    }
    windows_.CategoryComplete(static_cast<int>(p.GetTagInt64(ov::tag::END, 0)));
}

void CDataHub::OnFavoriteGroups(const ov::Packet& p)
{
    if (p.GetTagInt64(ov::tag::IDX, 0) != ov::ToInt(ov::category::kFavorites))
        return;
    {
        std::unique_lock l(data_);
        lists_.ReplaceGroups(p.GetTag(ov::tag::DATA));
    }
    windows_.FavoritesReloaded();
}

void CDataHub::OnRefresh(const ov::Packet& p)
{
    // Codes are gathered under data_ and told after it is released. A code listed twice is told
    // twice; one with no record on screen is skipped.
    std::vector<std::u16string> changed;
    {
        std::unique_lock l(data_);
        for (const auto& line : Lines(p.GetTag(ov::tag::DATA))) {
            const auto f = Fields(line);
            const auto code = f.Text(0);
            if (code.empty())
                continue;
            ov::COVData* record = records_.Find(code);
            if (!record)
                continue;
            record->pxrYmd = f.Text(1);
            // Tiles show snapshots and leave no mark on the record: every changed strip is told.
            changed.push_back(code);
        }
    }
    for (const auto& code : changed)
        windows_.PxrChanged(code);
}

}  // namespace ovui
