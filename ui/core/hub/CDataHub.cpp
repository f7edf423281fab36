#include "ui/core/hub/CDataHub.h"

#include <chrono>
#include <ctime>
#include <utility>

#include "common/numbers/DecimalParse.h"
#include "platform/files/RegularFile.h"
#include "platform/text/Codepage.h"
#include "platform/text/TextFile.h"

namespace ovui {
namespace {

// YYYYMMDD two days after the given date.
int DatePlusDays(int year, int month, int day, int hour, int minute, int second, int days)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day + days;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    ::timegm(&tm);  // normalises the day; the zone is irrelevant to a date sum
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

std::vector<ov::Packet> ReadPacketLines(const std::filesystem::path& file, bool needClose, ovp::FileRead& result)
{
    std::vector<ov::Packet> out;
    const auto text = ovp::TextFile::Read(file, nullptr, &result);
    if (!text)
        return out;
    for (const auto& line : ovp::TextFile::SplitLines(*text)) {
        if (needClose && line.find(u"</PKT>") == std::u16string::npos)
            continue;
        out.emplace_back(line);  // '%' becomes the full-width sign
    }
    return out;
}

bool Unreadable(ovp::FileRead result)
{
    return result != ovp::FileRead::Ok && result != ovp::FileRead::Missing;
}

template <class List, class Text>
void WritePacketLines(const std::filesystem::path& file, const List& list, Text text)
{
    std::u16string all;
    for (const auto& p : list) {
        all += text(p);
        all += u"\r\n";
    }
    ovp::TextFile::Write(file, all, ovp::TextEncoding::Utf16LeBom);
}

}  // namespace

CDataHub::CDataHub(std::filesystem::path programFolder, Windows& windows, int today)
    : folder_(std::move(programFolder)), windows_(windows), tradeDate_(today), serverDate_(today)
{
    datePlus2_ = DatePlusDays(today / 10000, today / 100 % 100, today % 100, 0, 0, 0, 2);
    LoadOvaCfg();
    LoadRecent();
}

CDataHub::~CDataHub()
{
    StopThread();
    SaveOvaCfg();
    SaveRecent();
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
    std::shared_lock l(data_);
    auto it = stocks_.find(code);
    return it == stocks_.end() ? nullptr : it->second;
}

int CDataHub::TradingDate() const
{
    std::shared_lock l(data_);
    return tradeDate_;
}

int CDataHub::ServerHour() const
{
    std::shared_lock l(data_);
    return serverTime_ / 10000;
}

// --- operations ---------------------------------------------------------------------------------

std::u16string CDataHub::ResetCategory(int category)
{
    std::unique_lock l(data_);
    std::u16string codes;
    for (const auto& [code, record] : records_)
        codes += code + u"|";
    records_.clear();
    category_ = category;
    return codes;
}

std::u16string CDataHub::GetCategoryCodes() const
{
    std::shared_lock l(data_);
    std::u16string codes;
    for (const auto& [code, record] : records_)
        codes += code + u"|";
    return codes;
}

void CDataHub::SetServerTime(const std::u16string& text)
{
    std::unique_lock l(data_);
    SetServerTimeLocked(text);
}

void CDataHub::SetServerTimeLocked(const std::u16string& text)
{
    if (text.size() <= 13)
        return;
    serverTimeText_ = text;
    auto num = [&](std::size_t at, std::size_t n) {
        return ov::ParseDecimalInt32(std::u16string_view(text).substr(at, n));
    };
    serverDate_ = num(0, 8);
    serverTime_ = num(8, 6);
    datePlus2_ = DatePlusDays(num(0, 4), num(4, 2), num(6, 2), num(8, 2), num(10, 2), num(12, 2), 2);
}

void CDataHub::AddRecentStock(const ov::Packet& stock)
{
    std::unique_ptr<ov::Packet> retired;
    {
        std::unique_lock l(data_);
        const auto code = stock.GetTag("SHCODE");
        bool found = false;
        for (auto it = recent_.rbegin(); it != recent_.rend(); ++it) {
            if ((*it)->GetTag("SHCODE") == code) {
                PacketPtr entry = *it;
                recent_.erase(std::next(it).base());
                recent_.push_back(std::move(entry));
                found = true;
                break;
            }
        }
        if (!found) {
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
    for (auto it = recent_.rbegin(); it != recent_.rend(); ++it)
        if ((*it)->GetTag("SHCODE") == code) {
            recent_.erase(std::next(it).base());
            return;
        }
}

std::vector<CDataHub::PacketPtr> CDataHub::Recent() const
{
    std::shared_lock l(data_);
    return recent_;
}

std::vector<CDataHub::PacketPtr> CDataHub::StocksByName() const
{
    std::shared_lock l(data_);
    return stocksByName_;
}

bool CDataHub::CheckMarketStatus() const
{
    std::shared_lock l(data_);
    auto it = marketStatus_.find(1);
    if (it == marketStatus_.end())
        return false;
    const int s = it->second;
    return s == 21 || s == 42 || s == 43 || s == 44 || s > 60;
}

bool CDataHub::IsFavorite(std::u16string_view code) const
{
    std::shared_lock l(data_);
    for (const auto& g : favorites_)
        if (g.GetTag("SHCODES").find(code) != std::u16string::npos)
            return true;
    return false;
}

bool CDataHub::HasAlarmPrice(std::u16string_view code) const
{
    std::shared_lock l(data_);
    return alarmPrices_.count(code) != 0;
}

bool CDataHub::IsClosePriceStock(std::u16string_view code) const
{
    std::shared_lock l(data_);
    for (const auto& p : closePrices_)
        if (p.GetTag("SHCODE") == code)
            return true;
    return false;
}

void CDataHub::FillAlarmRequest(ov::Packet& request) const
{
    const auto code = request.GetTag("SHCODE");
    const auto vv = request.GetTagInt64("VV", 0);
    std::unique_lock l(data_);
    auto& hub = const_cast<CDataHub&>(*this);
    auto it = hub.alarmPrices_.find(code);
    if (it == hub.alarmPrices_.end()) {
        auto rec = std::make_unique<ov::CAlmPrcData>();
        rec->shcode = code;
        hub.alarmPrices_.emplace(code, std::move(rec));
        request.SetTagInt64("SEQ", 0);
        request.SetTagInt64("PRC", vv);
        return;
    }
    const auto& rec = *it->second;
    request.SetTagInt64("SEQ", rec.seq);
    if (rec.prc == 0) {
        request.SetTagInt64("PRC", vv);
    } else if (rec.prc1 == 0) {
        request.SetTagInt64("PRC", rec.prc);
        request.SetTagInt64("PRC1", vv);
    } else {
        request.SetTagInt64("PRC", rec.prc);
        request.SetTagInt64("PRC1", rec.prc1);
        if (rec.prc >= vv)
            request.SetTagInt64("PRC1", vv);
        else
            request.SetTagInt64("PRC", vv);
    }
}

std::u16string CDataHub::GetAlarmCodes() const
{
    std::shared_lock l(data_);
    std::u16string codes;
    for (const auto& [code, rec] : alarmPrices_)
        codes += code + u"|";
    return codes;
}

std::u16string CDataHub::GetClosePriceCodes() const
{
    std::shared_lock l(data_);
    std::u16string codes;
    for (const auto& p : closePrices_)
        codes += p.GetTag("SHCODE") + u"|";
    return codes;
}

void CDataHub::RemoveClosePriceStock(std::u16string_view code)
{
    std::unique_lock l(data_);
    std::erase_if(closePrices_, [&](const ov::Packet& p) { return p.GetTag("SHCODE") == code; });
}

void CDataHub::SetMarketStatus(int market, int status)
{
    std::unique_lock l(data_);
    SetMarketStatusLocked(market, status);
}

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

int CDataHub::Category() const
{
    std::shared_lock l(data_);
    return category_;
}
bool CDataHub::LoggedIn() const
{
    std::shared_lock l(data_);
    return loggedIn_;
}
int CDataHub::ServerDate() const
{
    std::shared_lock l(data_);
    return serverDate_;
}
int CDataHub::ServerTime() const
{
    std::shared_lock l(data_);
    return serverTime_;
}
int CDataHub::DatePlus2() const
{
    std::shared_lock l(data_);
    return datePlus2_;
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
    return lastTime_;
}
std::u16string CDataHub::UserInfo() const
{
    std::shared_lock l(data_);
    return userInfo_;
}
std::vector<ov::Packet> CDataHub::Favorites() const
{
    std::shared_lock l(data_);
    return favorites_;
}

std::vector<ov::Packet> CDataHub::FavoritesOrDefault(const ov::Packet& group)
{
    std::unique_lock l(data_);
    if (favorites_.empty())
        favorites_.push_back(group);
    return favorites_;
}
std::vector<ov::Packet> CDataHub::ClosePrices() const
{
    std::shared_lock l(data_);
    return closePrices_;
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

void CDataHub::ForEachRecord(const std::function<void(ov::COVData&)>& f)
{
    std::unique_lock l(data_);
    for (auto& [code, record] : records_)
        f(*record);
}

std::optional<CDataHub::AlarmView> CDataHub::AlarmPrice(std::u16string_view code) const
{
    std::shared_lock l(data_);
    auto it = alarmPrices_.find(code);
    if (it == alarmPrices_.end())
        return std::nullopt;
    return AlarmView{it->second->seq, it->second->prc, it->second->prc1};
}

std::u16string CDataHub::ServerTimeText() const
{
    std::shared_lock l(data_);
    return serverTimeText_;
}

int CDataHub::ViewMode() const
{
    std::shared_lock l(data_);
    return viewMode_;
}

bool CDataHub::SetMemo(std::u16string_view code, const std::u16string& memo)
{
    std::unique_lock l(data_);
    memos_[std::u16string(code)] = memo;
    auto r = records_.find(code);
    if (r == records_.end())
        return false;
    r->second->memo = memo;
    return true;
}

std::map<std::u16string, std::u16string> CDataHub::Memos() const
{
    std::shared_lock l(data_);
    return {memos_.begin(), memos_.end()};
}

std::u16string CDataHub::IndexText(std::u16string_view upcode) const
{
    std::shared_lock l(data_);
    auto it = indexes_.find(upcode);
    return it == indexes_.end() ? std::u16string() : it->second;
}

std::vector<CDataHub::RecordView> CDataHub::Records() const
{
    std::shared_lock l(data_);
    std::vector<RecordView> out;
    for (const auto& [code, r] : records_)
        out.push_back({code, r->quote ? r->quote->price : 0, r->prc, r->prc1, r->order, r->memo, r->pxrYmd});
    return out;
}

// --- files --------------------------------------------------------------------------------------

bool CDataHub::KeepUnreadable(const char* name, const char16_t* what, ovp::FileRead result)
{
    if (!Unreadable(result))
        return true;
    const std::filesystem::path file = folder_ / name;
    const std::u16string shown = ovp::Utf8ToUtf16(name);
    std::u16string notice = std::u16string(what) + u" 파일(" + shown + u")을 읽을 수 없습니다.\n";
    const auto aside = ovp::KeepFileAside(file);
    if (aside)
        notice += u"읽지 못한 파일은 " + ovp::Utf8ToUtf16(aside->filename().string()) + u" 으로 보관했습니다.";
    else
        notice += u"이 파일은 종료할 때 저장하지 않습니다.";
    std::lock_guard l(noticeLock_);
    fileNotices_.push_back(std::move(notice));
    return aside.has_value();
}

std::vector<std::u16string> CDataHub::TakeFileNotices()
{
    std::lock_guard l(noticeLock_);
    return std::exchange(fileNotices_, {});
}

void CDataHub::LoadOvaCfg()
{
    ovp::FileRead result = ovp::FileRead::Ok;
    auto list = ReadPacketLines(folder_ / "ova.cfg", false, result);
    saveOva_ = KeepUnreadable("ova.cfg", u"종목 목록", result);
    std::unique_lock l(data_);
    ovaList_ = std::move(list);
}

void CDataHub::LoadRecent()
{
    ovp::FileRead result = ovp::FileRead::Ok;
    std::vector<PacketPtr> list;
    for (auto& p : ReadPacketLines(folder_ / "sch.dat", true, result))
        list.push_back(std::make_shared<const ov::Packet>(std::move(p)));
    saveRecent_ = KeepUnreadable("sch.dat", u"최근 종목", result);
    std::unique_lock l(data_);
    recent_ = std::move(list);
}

void CDataHub::SaveOvaCfg() const
{
    if (!saveOva_)
        return;
    std::shared_lock l(data_);
    WritePacketLines(folder_ / "ova.cfg", ovaList_, [](const ov::Packet& p) { return p.GetText(); });
}

void CDataHub::SaveRecent() const
{
    if (!saveRecent_)
        return;
    std::shared_lock l(data_);
    WritePacketLines(folder_ / "sch.dat", recent_, [](const PacketPtr& p) { return p->GetText(); });
}

}  // namespace ovui
