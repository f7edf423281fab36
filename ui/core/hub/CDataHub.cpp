/*
 * Holds the session's shared state behind data_: reads take the lock shared and return copies or
 * co-owned packets, operations that change state take it exclusively. Construction loads the two
 * packet-list files, and only a later StartThread sets the worker going on the packets given to
 * Push. On the way out the worker stops first, then the destructor writes the files unless
 * SaveFiles has already run. Messages for the user about those files gather in a separate list
 * under a lock of its own until TakeFileNotices empties it.
 */
#include "ui/core/hub/CDataHub.h"

#include <chrono>
#include <utility>

#include "common/packet/PacketTags.h"
#include "platform/files/RegularFile.h"
#include "platform/text/Codepage.h"
#include "platform/text/TextFile.h"

namespace ovui {
namespace {

// The lines of a packet-list file that hold a whole packet; `damaged` counts the other lines that
// are not empty (cut, junk), which are left out.
std::vector<ov::Packet> ReadPacketLines(const std::filesystem::path& file, ovp::FileRead& result, std::size_t& damaged)
{
    std::vector<ov::Packet> out;
    damaged = 0;
    // A missing file and an unreadable one both give an empty list here; `result` is what tells
    // the caller which it was.
    const auto text = ovp::TextFile::Read(file, nullptr, &result);
    if (!text)
        return out;
    for (const auto& line : ovp::TextFile::SplitLines(*text)) {
        // The closing tag is looked for from the opening one onward, so a line with the two in
        // reverse order counts as damaged.
        const std::size_t open = line.find(u"<PKT>");
        if (open == std::u16string::npos || line.find(u"</PKT>", open) == std::u16string::npos) {
            // The comparison adds 1 for a line with any character other than space, tab or
            // carriage return, and 0 for a blank one.
            damaged += line.find_first_not_of(u" \t\r") != std::u16string::npos;
            continue;
        }
        out.emplace_back(line);  // '%' becomes the full-width sign
    }
    return out;
}

// Missing is not counted as a failure: there is nothing on disk to preserve, so a later save may
// create the file.
bool Unreadable(ovp::FileRead result)
{
    return result != ovp::FileRead::Ok && result != ovp::FileRead::Missing;
}

// `text` turns a list element into its line, which lets one writer serve a list of packets and a
// list of pointers to packets. An empty list is written too, as an empty text, so entries removed
// since the last save do not come back.
template <class List, class Text>
bool WritePacketLines(const std::filesystem::path& file, const List& list, Text text)
{
    std::u16string all;
    for (const auto& p : list) {
        all += text(p);
        all += u"\r\n";
    }
    return ovp::TextFile::Write(file, all, ovp::TextEncoding::Utf16LeBom);
}

}  // namespace

CDataHub::CDataHub(std::filesystem::path programFolder, Windows& windows, int today)
    : folder_(std::move(programFolder)), windows_(windows), clock_(today)
{
    LoadOvaCfg();
    LoadRecent();
}

CDataHub::~CDataHub()
{
    // Stopping first lets the files take the state left by the last handled packet, with no
    // handler running beside the save.
    StopThread();
    if (!filesSaved_)
        SaveFiles();
}

// --- dispatch -----------------------------------------------------------------------------------

void CDataHub::StartThread()
{
    worker_.Start();
}

void CDataHub::StopThread()
{
    // The handler never waits for the GUI thread (it only posts), so the stop is bounded by one
    // packet's handling.
    worker_.Stop();
}

void CDataHub::Push(std::unique_ptr<ov::Packet> packet)
{
    worker_.Push(std::move(packet));
}

void CDataHub::ClearIncoming()
{
    worker_.ClearWaiting();
}

// --- HubView ------------------------------------------------------------------------------------

std::shared_ptr<const ov::Packet> CDataHub::FindStock(std::u16string_view code) const
{
    // The returned pointer co-owns the packet, so it stays valid after the lock is released even
    // if the master drops that entry.
    std::shared_lock l(data_);
    return master_.Find(code);
}

int CDataHub::TradingDate() const
{
    std::shared_lock l(data_);
    return clock_.TradingDate();
}

int CDataHub::ServerHour() const
{
    std::shared_lock l(data_);
    return clock_.Hour();
}

// --- operations ---------------------------------------------------------------------------------

std::u16string CDataHub::ResetCategory(ov::Category category)
{
    std::unique_lock l(data_);
    return records_.Reset(category);
}

std::u16string CDataHub::GetCategoryCodes() const
{
    std::shared_lock l(data_);
    return records_.Codes();
}

void CDataHub::SetServerTime(const std::u16string& text)
{
    std::unique_lock l(data_);
    clock_.Set(text);
}

// Keeps the list ordered from the oldest view to the newest: a listed stock moves to the back with
// the packet it already has, a new one is appended. LoadRecent does not apply the limit, so
// trimming is a loop: with 32 entries loaded, one new stock makes 33 and the three at the front
// go.
void CDataHub::AddRecentStock(const ov::Packet& stock)
{
    std::unique_ptr<ov::Packet> retired;
    {
        std::unique_lock l(data_);
        const auto code = stock.GetTag(ov::tag::SHCODE);
        bool found = false;
        for (auto it = recent_.rbegin(); it != recent_.rend(); ++it) {
            if ((*it)->GetTag(ov::tag::SHCODE) == code) {
                // Copied out before the erase, which would otherwise release the list's own
                // reference to the packet.
                PacketPtr entry = *it;
                // A reverse iterator's base is one element further on, so next(it).base() is the
                // forward iterator to the very element found. The erase invalidates `it`, which is
                // why the loop is left right after.
                recent_.erase(std::next(it).base());
                recent_.push_back(std::move(entry));
                found = true;
                break;
            }
        }
        if (!found) {
            // A new entry is a fresh packet with only these five tags, not a copy of `stock`;
            // these are also what SaveRecent writes for it.
            auto p = std::make_shared<ov::Packet>(ov::kind::kPlain);
            for (const char* tag : {"SHCODE", "HNAME", "MARKET", "ETFGUBUN", "ET_SJKRATE"})
                p->AddTag(tag, stock.GetTag(tag));
            recent_.push_back(std::move(p));
        }
        // Readers hold their own snapshot of the list, so the oldest entry can simply go.
        while (recent_.size() > kMaxRecent)
            recent_.erase(recent_.begin());
    }
}

void CDataHub::RemoveRecentStock(std::u16string_view code)
{
    std::unique_lock l(data_);
    // At most one entry is removed, the match nearest the back; an unknown code changes nothing.
    for (auto it = recent_.rbegin(); it != recent_.rend(); ++it)
        if ((*it)->GetTag(ov::tag::SHCODE) == code) {
            recent_.erase(std::next(it).base());
            return;
        }
}

std::vector<CDataHub::PacketPtr> CDataHub::Recent() const
{
    std::shared_lock l(data_);
    // Copies the pointers, not the packets, so the caller's list stays intact while this one is
    // reordered or trimmed.
    return recent_;
}

std::vector<CDataHub::PacketPtr> CDataHub::StocksByName() const
{
    std::shared_lock l(data_);
    return master_.ByName();
}

bool CDataHub::CheckMarketStatus() const
{
    std::shared_lock l(data_);
    // Only the market with key 1 decides; until a status for it has been stored the answer is
    // false.
    auto it = marketStatus_.find(1);
    if (it == marketStatus_.end())
        return false;
    const int s = it->second;
    // Beyond the four listed values the bound is exclusive: 61 passes, 60 does not.
    return s == 21 || s == 42 || s == 43 || s == 44 || s > 60;
}

bool CDataHub::IsFavorite(std::u16string_view code) const
{
    std::shared_lock l(data_);
    return lists_.IsFavorite(code);
}

bool CDataHub::HasAlarmPrice(std::u16string_view code) const
{
    std::shared_lock l(data_);
    return lists_.Alarm(code) != nullptr;
}

bool CDataHub::IsClosePriceStock(std::u16string_view code) const
{
    std::shared_lock l(data_);
    return lists_.IsClosePrice(code);
}

void CDataHub::FillAlarmRequest(ov::Packet& request)
{
    std::unique_lock l(data_);
    lists_.FillAlarmRequest(request);
}

std::u16string CDataHub::GetAlarmCodes() const
{
    std::shared_lock l(data_);
    return lists_.AlarmCodes();
}

std::u16string CDataHub::GetClosePriceCodes() const
{
    std::shared_lock l(data_);
    return lists_.ClosePriceCodes();
}

void CDataHub::RemoveClosePriceStock(std::u16string_view code)
{
    std::unique_lock l(data_);
    lists_.RemoveClosePrice(code);
}

std::optional<ov::Packet> CDataHub::ChangeGroupCodes(const ov::Packet& selected,
                                                     const std::function<bool(std::u16string& codes)>& edit)
{
    // `edit` is passed on with data_ held exclusively, so it must not call a hub method that locks
    // data_: the mutex is not recursive and the thread would block on itself. The same lock covers
    // the restart of the numbering, so no record can be handled between the two.
    std::unique_lock l(data_);
    auto group = lists_.ChangeGroupCodes(selected, edit);
    // The group's list is sent again: its records arrive numbered from the first.
    if (group)
        records_.RestartArrival();
    return group;
}

std::optional<ov::Packet> CDataHub::AppendClosePrice(std::u16string_view code)
{
    std::unique_lock l(data_);
    return lists_.AppendClosePrice(code);
}

bool CDataHub::RemoveAlarm(std::u16string_view code)
{
    std::unique_lock l(data_);
    return lists_.RemoveAlarm(code);
}

void CDataHub::SetMarketStatus(int market, int status)
{
    std::unique_lock l(data_);
    SetMarketStatusLocked(market, status);
}

// The caller must already hold data_ exclusively. The size limit applies to new keys only: with 64
// markets held, a 65th is ignored while the 64 still change.
void CDataHub::SetMarketStatusLocked(int market, int status)
{
    if (auto it = marketStatus_.find(market); it != marketStatus_.end())
        it->second = status;
    else if (marketStatus_.size() < kMaxMarkets)
        marketStatus_.emplace(market, status);
}

void CDataHub::SetViewMode(int mode)
{
    std::unique_lock l(data_);
    viewMode_ = mode;
}

// --- reads --------------------------------------------------------------------------------------

ov::Category CDataHub::Category() const
{
    std::shared_lock l(data_);
    return records_.Category();
}
bool CDataHub::LoggedIn() const
{
    std::shared_lock l(data_);
    return loggedIn_;
}
int CDataHub::ServerDate() const
{
    std::shared_lock l(data_);
    return clock_.Date();
}
int CDataHub::ServerTime() const
{
    std::shared_lock l(data_);
    return clock_.Time();
}
int CDataHub::DatePlus2() const
{
    std::shared_lock l(data_);
    return clock_.DatePlus2();
}
std::u16string CDataHub::HistoryTime() const
{
    std::shared_lock l(data_);
    return historyTime_;
}

void CDataHub::SetHistoryTime(const std::u16string& time)
{
    std::unique_lock l(data_);
    historyTime_ = time;
}

std::u16string CDataHub::CurrentCode() const
{
    std::shared_lock l(data_);
    return currentCode_;
}

void CDataHub::SetCurrentCode(const std::u16string& code)
{
    std::unique_lock l(data_);
    currentCode_ = code;
}

void CDataHub::SetContextStock(std::u16string_view code, int price)
{
    std::unique_lock l(data_);
    contextCode_ = code;
    contextPrice_ = price;
}

std::u16string CDataHub::ContextCode() const
{
    std::shared_lock l(data_);
    return contextCode_;
}

int CDataHub::ContextPrice() const
{
    std::shared_lock l(data_);
    return contextPrice_;
}

std::u16string CDataHub::LastTime() const
{
    std::shared_lock l(data_);
    return clock_.LastTime();
}
std::u16string CDataHub::UserInfo() const
{
    std::shared_lock l(data_);
    return userInfo_;
}
std::vector<ov::Packet> CDataHub::Favorites() const
{
    std::shared_lock l(data_);
    return lists_.Groups();
}

std::vector<ov::Packet> CDataHub::FavoritesOrDefault(const ov::Packet& group)
{
    std::unique_lock l(data_);
    return lists_.GroupsOrDefault(group);
}
std::vector<ov::Packet> CDataHub::ClosePrices() const
{
    std::shared_lock l(data_);
    return lists_.ClosePrices();
}
std::vector<std::u16string> CDataHub::Dates() const
{
    std::shared_lock l(data_);
    return dates_;
}
std::map<int, int> CDataHub::MarketStatus() const
{
    std::shared_lock l(data_);
    return marketStatus_;
}
std::vector<ov::Packet> CDataHub::OvaList() const
{
    std::shared_lock l(data_);
    return ovaList_;
}

// Takes the lock exclusively because `f` gets records it may change. It runs under that lock, so
// it must not call hub methods that take data_, nor keep the reference afterwards, since a
// category reset drops the records.
void CDataHub::ForEachRecord(const std::function<void(ov::COVData&)>& f)
{
    std::unique_lock l(data_);
    records_.ForEach(f);
}

std::optional<CDataHub::AlarmView> CDataHub::AlarmPrice(std::u16string_view code) const
{
    std::shared_lock l(data_);
    // The pointer leads into the guarded lists, so its fields are copied into the view before the
    // lock goes.
    const ov::CAlmPrcData* alarm = lists_.Alarm(code);
    if (!alarm)
        return std::nullopt;
    return AlarmView{alarm->seq, alarm->prc, alarm->prc1};
}

std::u16string CDataHub::ServerTimeText() const
{
    std::shared_lock l(data_);
    return clock_.Text();
}

int CDataHub::ViewMode() const
{
    std::shared_lock l(data_);
    return viewMode_;
}

// The memo is stored by code even when the current category has no such record. The result says
// only whether a record was found and updated as well, so false does not mean the memo was lost.
bool CDataHub::SetMemo(std::u16string_view code, const std::u16string& memo)
{
    std::unique_lock l(data_);
    lists_.SetMemo(code, memo);
    ov::COVData* record = records_.Find(code);
    if (!record)
        return false;
    record->memo = memo;
    return true;
}

std::map<std::u16string, std::u16string> CDataHub::Memos() const
{
    std::shared_lock l(data_);
    return {lists_.Memos().begin(), lists_.Memos().end()};
}

std::u16string CDataHub::IndexText(std::u16string_view upcode) const
{
    std::shared_lock l(data_);
    // The map's transparent comparator allows the lookup by view without building a string; an
    // unknown code gives empty text.
    auto it = indexes_.find(upcode);
    return it == indexes_.end() ? std::u16string() : it->second;
}

std::vector<CDataHub::RecordView> CDataHub::Records() const
{
    std::shared_lock l(data_);
    return records_.Views();
}

// --- files --------------------------------------------------------------------------------------

bool CDataHub::KeepUnreadable(const char* name, const char16_t* what, ovp::FileRead result, std::size_t damaged,
                              std::size_t kept)
{
    // A missing file, or one read with no damaged line, needs no notice and may be saved.
    if (!Unreadable(result) && damaged == 0)
        return true;
    const std::filesystem::path file = folder_ / name;
    const std::u16string shown = ovp::Utf8ToUtf16(name);
    std::u16string notice;
    if (Unreadable(result))
        notice = std::u16string(what) + u" 파일(" + shown + u")을 읽을 수 없습니다.\n";
    else
        notice = std::u16string(what) + u" 파일(" + shown + u")의 " + ovp::Utf8ToUtf16(std::to_string(damaged)) +
                 u"줄이 손상되어 읽지 못했습니다. 읽은 " + ovp::Utf8ToUtf16(std::to_string(kept)) +
                 u"개는 그대로 씁니다.\n";
    // The damaged file goes aside whole: what could not be read is still there for whoever
    // mends it, and the save at exit writes only what was read.
    const auto aside = ovp::KeepFileAside(file);
    if (aside)
        notice += u"원래 파일은 " + ovp::Utf8ToUtf16(aside->filename().string()) + u" 으로 보관했습니다.";
    else
        notice += u"이 파일은 종료할 때 저장하지 않습니다.";
    PushNotice(std::move(notice));
    // This becomes the file's save flag: a file that could not be moved is still in its place, and
    // a save would overwrite it.
    return aside.has_value();
}

void CDataHub::PushNotice(std::u16string notice)
{
    // A lock apart from data_, so noting or taking a message does not wait for the session state.
    std::lock_guard l(noticeLock_);
    fileNotices_.push_back(std::move(notice));
}

std::vector<std::u16string> CDataHub::TakeFileNotices()
{
    std::lock_guard l(noticeLock_);
    // The exchange leaves an empty list behind, so each message is handed out once.
    return std::exchange(fileNotices_, {});
}

void CDataHub::LoadOvaCfg()
{
    ovp::FileRead result = ovp::FileRead::Ok;
    std::size_t damaged = 0;
    auto list = ReadPacketLines(folder_ / "ova.cfg", result, damaged);
    // Must come before the save below: it moves the damaged file out of the way and decides
    // whether saving is allowed. A file that could not be read at all reports no damaged lines, so
    // it is set aside but nothing is written in its place yet.
    saveOva_ = KeepUnreadable("ova.cfg", u"종목 목록", result, damaged, list.size());
    {
        // Reading is done outside the lock, which covers only the swap. The block must end before
        // SaveOvaCfg, which takes data_ itself.
        std::unique_lock l(data_);
        ovaList_ = std::move(list);
    }
    // The damaged file went aside: what was read is written at once, so a program that ends
    // without its save at exit still finds it.
    if (damaged && saveOva_ && !SaveOvaCfg())
        PushNotice(u"종목 목록 파일(ova.cfg)을 저장할 수 없습니다.");
}

void CDataHub::LoadRecent()
{
    ovp::FileRead result = ovp::FileRead::Ok;
    std::size_t damaged = 0;
    std::vector<PacketPtr> list;
    // Wrapped one by one as shared const packets, so the snapshots given out by Recent can co-own
    // them. File order is kept, oldest first.
    for (auto& p : ReadPacketLines(folder_ / "sch.dat", result, damaged))
        list.push_back(std::make_shared<const ov::Packet>(std::move(p)));
    saveRecent_ = KeepUnreadable("sch.dat", u"최근 종목", result, damaged, list.size());
    {
        std::unique_lock l(data_);
        recent_ = std::move(list);
    }
    if (damaged && saveRecent_ && !SaveRecent())
        PushNotice(u"최근 종목 파일(sch.dat)을 저장할 수 없습니다.");
}

bool CDataHub::SaveOvaCfg() const
{
    // With saving switched off this reports success, because the user was told at load and a
    // second message would call it a failed write.
    if (!saveOva_)
        return true;
    // Held shared through the whole write: other readers carry on, while changes to the session
    // state wait for the file.
    std::shared_lock l(data_);
    return WritePacketLines(folder_ / "ova.cfg", ovaList_, [](const ov::Packet& p) { return p.GetText(); });
}

bool CDataHub::SaveRecent() const
{
    if (!saveRecent_)
        return true;
    std::shared_lock l(data_);
    return WritePacketLines(folder_ / "sch.dat", recent_, [](const PacketPtr& p) { return p->GetText(); });
}

// The flag is set before the writes and stays set if one fails, so the destructor does not try
// again. The two saves are independent: a failure of the first does not skip the second.
void CDataHub::SaveFiles()
{
    filesSaved_ = true;
    if (!SaveOvaCfg())
        PushNotice(u"종목 목록 파일(ova.cfg)을 저장할 수 없습니다.");
    if (!SaveRecent())
        PushNotice(u"최근 종목 파일(sch.dat)을 저장할 수 없습니다.");
}

}  // namespace ovui
