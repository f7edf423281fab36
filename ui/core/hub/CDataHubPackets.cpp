// The data hub's handling of relay packets, one kind per function. Runs on the dispatch thread
// under packetMutex_; collections change under data_, which is released before a window is told.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <unordered_map>

#include "common/numbers/DecimalParse.h"
#include "platform/text/Codepage.h"
#include "platform/text/TextCompare.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/records/RecordFields.h"

namespace ovui {
namespace {
using namespace std::chrono_literals;

// Calls `each` with every line of a line list (cut at "\n", a trailing "\r" dropped, empty lines
// skipped) as a view into `text`.
template <class Each>
void ForEachLine(std::u16string_view text, Each&& each)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        auto nl = text.find(u'\n', start);
        if (nl == std::u16string_view::npos)
            nl = text.size();
        auto line = text.substr(start, nl - start);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        if (!line.empty())
            each(line);
        start = nl + 1;
    }
}

// The lines of a line list, as copies: the lists are read straight from a packet's tag.
std::vector<std::u16string> Lines(std::u16string_view text)
{
    std::vector<std::u16string> out;
    ForEachLine(text, [&](std::u16string_view line) { out.emplace_back(line); });
    return out;
}

// A stock packet's code and name as views into its text: a master reads two tags of every one of
// its many lines.
std::u16string_view CodeOf(const ov::Packet& stock)
{
    return stock.GetTagView("SHCODE");
}

std::u16string_view NameOf(const ov::Packet& stock)
{
    return stock.GetTagView("HNAME");
}

// A line's fields; one leading '|' is skipped.
RecordFields Fields(std::u16string_view line)
{
    if (!line.empty() && line.front() == u'|')
        line.remove_prefix(1);
    return RecordFields(line);
}

// A name as the name order compares it: UTF-8 with ASCII letters folded to lower case, so that a
// plain byte comparison orders as the case-free comparison of the names does.
std::string NameKey(std::u16string_view name)
{
    std::string key = ovp::Utf16ToUtf8(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return key;
}

bool IsCategory(int kind)
{
    switch (kind) {
    case ov::category::kSurge:
    case ov::category::kBox:
    case ov::category::kMaterial:
    case ov::category::kCurrent:
    case ov::category::kNewListing:
    case ov::category::kFavorites:
    case ov::category::kAlarms:
    case ov::category::kPastTime:
    case ov::category::kClosePrices:
        return true;
    default:
        return false;
    }
}

}  // namespace

std::shared_ptr<const ov::Packet> CDataHub::HeldView::FindStock(std::u16string_view code) const
{
    auto it = hub_.stocks_.find(code);
    return it == hub_.stocks_.end() ? nullptr : it->second;
}

void CDataHub::ProcessPacket(const ov::Packet& p)
{
    std::lock_guard handling(packetMutex_);
    const ov::PacketKind kind = p.GetGBN();
    if (kind == ov::kind::kRelayLogin)
        OnLogin(p);
    else if (kind == ov::kind::kCategoryRequest)
        OnListEnd(p);
    else if (kind == ov::kind::kStockMaster)
        OnStockMaster(p);
    else if (IsCategory(ov::ToInt(kind))) {
        OnCategoryRecord(p, ov::ToInt(kind));
        if (kind == ov::kind::kWatchGroup)
            OnFavoriteUpdate(p);
        else if (kind == ov::kind::kAlarmPrice)
            OnAlarmUpdate(p);
    } else if (kind == ov::kind::kTradingDates)
        OnDates(p);
    else if (kind == ov::kind::kServerTime)
        OnServerEvent(p);
    else if (kind == ov::kind::kQuote)
        OnRealTime(p);
    else if (kind == ov::kind::kWatchGroups)
        OnFavoriteGroups(p);
    else if (kind == ov::kind::kCategoryRefresh)
        OnRefresh(p);
}

void CDataHub::OnLogin(const ov::Packet& p)
{
    if (!ovp::EqualsNoCase(p.GetTag("RTN"), u"OK")) {
        windows_.LoginRefused();
        return;
    }
    const auto memo = p.GetTag("MEMO");
    const std::u16string decodedMemo = memo.empty() ? std::u16string() : windows_.DecodeData(memo);
    int first;
    {
        std::unique_lock l(data_);
        userInfo_ = p.GetText();
        SetServerTimeLocked(p.GetTag("DT"));
    }
    windows_.Log(4, u"오르반트레이더 로그인 성공");
    {
        std::unique_lock l(data_);
        for (const auto& line : Lines(p.GetTag("JIF"))) {
            const auto f = Fields(line);
            SetMarketStatusLocked(f.Int(0), f.Int(1));
        }
        const auto mys = p.GetTag("MYS");
        if (mys.size() >= 6)
            favorites_.clear();
        for (const auto& line : Lines(mys)) {
            const auto f = Fields(line);
            ov::Packet g(ov::kind::kWatchGroup);
            g.AddTag("SEQ", f.Text(0));
            g.AddTagInt64("SRT", f.Int(1));
            g.AddTag("GRP", f.Text(2));
            g.AddTag("SHCODES", f.Text(3));
            favorites_.push_back(std::move(g));
        }
        for (const auto& line : Lines(p.GetTag("ALM"))) {
            auto rec = std::make_unique<ov::CAlmPrcData>();
            rec->ParseText(line);
            auto it = alarmPrices_.find(rec->shcode);
            if (it != alarmPrices_.end())
                it->second->ParseText(line);
            else
                alarmPrices_.emplace(rec->shcode, std::move(rec));
        }
        // The list comes whole with every login (and the user interface logs in again after each
        // reconnect): it replaces the one held, or the entries would pile up.
        const auto jonga = p.GetTag("JONGA", u"\x01");
        if (jonga != u"\x01")
            closePrices_.clear();
        for (const auto& line : Lines(jonga == u"\x01" ? u"" : jonga)) {
            const auto f = Fields(line);
            ov::Packet c(ov::kind::kClosePriceList);
            c.AddTag("SHCODE", f.Text(0));
            c.AddTagInt64("SRT", f.Int(1));
            c.AddTag("DT", f.Text(2));
            closePrices_.push_back(std::move(c));
        }
        std::u16string_view rest(decodedMemo);
        while (!rest.empty()) {
            auto cut = rest.find(u"$@$");
            auto piece = rest.substr(0, cut);
            if (!piece.empty())
                memos_[std::u16string(piece.substr(0, 6))] = std::u16string(piece.size() > 6 ? piece.substr(6) : u"");
            if (cut == std::u16string_view::npos)
                break;
            rest.remove_prefix(cut + 3);
        }
        first = firstLogin_ ? 1 : 0;
        firstLogin_ = false;
        loggedIn_ = true;
    }
    windows_.LoginDone(first);
}

void CDataHub::OnServerEvent(const ov::Packet& p)
{
    if (p.GetTag("EVT") != u"MINUTE")
        return;
    std::unique_lock l(data_);
    lastTime_ = p.GetTag("DT");
    SetServerTimeLocked(p.GetTag("SVRTIME"));
}

void CDataHub::OnRealTime(const ov::Packet& p)
{
    const auto res = p.GetTag("RES");
    if (res == u"JIF") {
        const auto data = p.GetTag("DATA");
        const auto f = Fields(data);
        std::unique_lock l(data_);
        SetMarketStatusLocked(f.Int(0), f.Int(1));
        return;
    }
    if (res == u"JISU") {
        const auto code = p.GetTag("UPCODE");
        std::unique_lock l(data_);
        if (auto it = indexes_.find(code); it != indexes_.end())
            it->second = p.GetText();
        else if (indexes_.size() < kMaxIndexes)
            indexes_.emplace(code, p.GetText());
        return;
    }
    if (!ovp::EqualsNoCase(res, u"CPRC"))
        return;
    const auto code = p.GetTag("STKCD");
    bool quoted = false;
    std::unique_ptr<ov::Packet> notice;
    {
        std::unique_lock l(data_);
        if (auto it = records_.find(code); it != records_.end()) {
            it->second->UpdateQuote(p, HeldView(*this));
            quoted = true;
        }
        if (auto it = alarmPrices_.find(code); it != alarmPrices_.end())
            notice = it->second->CheckPrice(p);
    }
    // Windows are told the code; they read the record through the hub, under its lock.
    if (quoted)
        windows_.QuoteChanged(code);
    if (notice)
        windows_.AlarmReached(std::move(notice));
}

void CDataHub::OnStockMaster(const ov::Packet& p)
{
    // Only this thread (under packetMutex_) writes the master, so it reads it without data_ and
    // builds the new map and name order aside; readers wait only for the swap. Each name is
    // converted once, and the new stocks go in by one sort and one merge, which leaves the same
    // order as inserting them one by one after the equal names already there.
    const auto data = windows_.DecodeData(p.GetTag("DATA"));
    struct Added {
        std::string key;
        PacketPtr stock;
    };
    std::vector<Added> added;
    std::unordered_map<const ov::Packet*, PacketPtr> replaced;  // held packet -> its new text
    auto stocks = stocks_;
    ForEachLine(data, [&](std::u16string_view line) {
        auto stock = std::make_shared<const ov::Packet>(line);
        const auto code = CodeOf(*stock);
        if (auto it = stocks.find(code); it != stocks.end()) {
            // The new text takes the old one's place in the name order; readers keep their snapshot.
            if (auto held = stocks_.find(code); held != stocks_.end()) {
                replaced[held->second.get()] = stock;
            } else {
                // Sent twice in one master (rare): the first copy's entry takes the new text.
                for (auto& a : added)
                    if (a.stock == it->second)
                        a.stock = stock;
            }
            it->second = std::move(stock);
            return;
        }
        // Masters come in code order: the end is the usual place (a wrong hint costs an ordinary insert).
        stocks.emplace_hint(stocks.end(), std::u16string(code), stock);
        added.push_back({NameKey(NameOf(*stock)), std::move(stock)});
    });
    if (added.empty() && replaced.empty())
        return;

    std::vector<PacketPtr> byName;
    std::vector<std::string> keys;
    byName.reserve(stocksByName_.size() + added.size());
    keys.reserve(stocksByName_.size() + added.size());
    auto keepHeld = [&](std::size_t i) {
        const auto r = replaced.find(stocksByName_[i].get());
        if (r == replaced.end()) {
            byName.push_back(stocksByName_[i]);
            keys.push_back(nameKeys_[i]);
        } else {
            byName.push_back(r->second);
            keys.push_back(NameKey(NameOf(*r->second)));
        }
    };
    auto addNew = [&](Added& a) {
        byName.push_back(std::move(a.stock));
        keys.push_back(std::move(a.key));
    };
    std::size_t i = 0;
    if (!firstLogin_) {
        // Positions are sorted rather than the entries, which are costly to move; equal names keep
        // the master's order.
        std::vector<std::uint32_t> order(added.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int c = added[a].key.compare(added[b].key);
            return c < 0 || (c == 0 && a < b);
        });
        for (const auto n : order) {
            auto& a = added[n];
            while (i < stocksByName_.size() && !(a.key < nameKeys_[i]))
                keepHeld(i++);
            addNew(a);
        }
    }
    while (i < stocksByName_.size())
        keepHeld(i++);
    if (firstLogin_)
        for (auto& a : added)  // during the first load the stocks are only appended
            addNew(a);
    {
        std::unique_lock l(data_);
        stocks_.swap(stocks);
        stocksByName_.swap(byName);
    }
    nameKeys_.swap(keys);
    // The old map and order are freed here, outside the lock.
}

void CDataHub::OnCategoryRecord(const ov::Packet& p, int kind)
{
    std::unique_lock l(data_);
    if (kind != category_)
        return;
    if (records_.empty())
        arrival_ = 0;
    const auto code = p.GetTag("SHCODE");
    if (p.GetText().find(u"CPKT") == std::u16string::npos || code.empty())
        return;
    auto it = records_.find(code);
    if (it != records_.end()) {
        it->second->Update(p, HeldView(*this));
    } else {
        if (records_.size() >= kMaxRecords)
            return;
        const HeldView view(*this);
        it = records_.emplace(code, std::make_unique<ov::COVData>(p, view)).first;
    }
    auto& rec = *it->second;
    rec.order = arrival_++;
    if (kind == ov::category::kAlarms)
        if (auto a = alarmPrices_.find(code); a != alarmPrices_.end()) {
            rec.prc = a->second->prc;
            rec.prc1 = a->second->prc1;
        }
    auto m = memos_.find(code);
    rec.memo = m == memos_.end() ? std::u16string() : m->second;
}

void CDataHub::OnFavoriteUpdate(const ov::Packet& p)
{
    if (p.GetText().find(u"SHCODES") == std::u16string::npos)
        return;
    const auto seq = p.GetTagInt64("SEQ", 0);
    int hits = 0;
    bool shown;
    {
        std::unique_lock l(data_);
        shown = category_ == ov::category::kFavorites;
        // The group the update names; a new group (SEQ 0 here) goes to the first group not yet
        // numbered, never to every one of them.
        for (auto& g : favorites_) {
            const auto gseq = g.GetTagInt64("SEQ", 0);
            if (gseq == seq || (seq == 0 && gseq == 0)) {
                g.SetText(p.GetText());
                ++hits;
                break;
            }
        }
        if (hits == 0 && seq != 0) {
            for (auto& g : favorites_) {
                if (g.GetTagInt64("SEQ", 0) == 0) {
                    g.SetText(p.GetText());
                    ++hits;
                    break;
                }
            }
        }
    }
    if (hits == 0)
        return;
    if (!shown)
        windows_.Pause(100ms);
    windows_.FavoritesChanged(shown);
}

void CDataHub::OnAlarmUpdate(const ov::Packet& p)
{
    if (p.GetTagInt64("SEQ", 0) <= 0)
        return;
    const auto code = p.GetTag("SHCODE");
    bool shown;
    {
        std::unique_lock l(data_);
        auto a = alarmPrices_.find(code);
        if (a == alarmPrices_.end())
            return;
        a->second->Update(p);
        shown = category_ == ov::category::kAlarms;
        if (shown) {
            auto r = records_.find(code);
            if (r == records_.end())
                return;
            r->second->prc = a->second->prc;
            r->second->prc1 = a->second->prc1;
        }
    }
    windows_.Pause(100ms);
    windows_.AlarmsChanged(shown);
}

void CDataHub::OnDates(const ov::Packet& p)
{
    std::unique_lock l(data_);
    dates_.clear();
    for (const auto& line : Lines(p.GetTag("DATA")))
        dates_.emplace_back(line.substr(0, 8));
    if (!dates_.empty())
        tradeDate_ = ov::ParseDecimalInt32(dates_.front());
}

void CDataHub::OnListEnd(const ov::Packet& p)
{
    {
        std::unique_lock l(data_);
        lastTime_ = p.GetTag("DT");
    }
    windows_.CategoryComplete(static_cast<int>(p.GetTagInt64("END", 0)));
}

void CDataHub::OnFavoriteGroups(const ov::Packet& p)
{
    if (p.GetTagInt64("IDX", 0) != ov::category::kFavorites)
        return;
    {
        std::unique_lock l(data_);
        favorites_.clear();
        for (const auto& line : Lines(p.GetTag("DATA"))) {
            const auto f = Fields(line);
            ov::Packet g(ov::kind::kWatchGroup);
            g.AddTagInt64("SRT", f.Int(0));
            g.AddTag("SEQ", f.Text(1));
            g.AddTag("GRP", f.Text(2));
            g.AddTag("SHCODES", f.Text(3));
            favorites_.push_back(std::move(g));
        }
    }
    windows_.FavoritesReloaded();
}

void CDataHub::OnRefresh(const ov::Packet& p)
{
    std::vector<std::u16string> changed;
    {
        std::unique_lock l(data_);
        for (const auto& line : Lines(p.GetTag("DATA"))) {
            const auto f = Fields(line);
            const auto code = f.Text(0);
            if (code.empty())
                continue;
            auto r = records_.find(code);
            if (r == records_.end())
                continue;
            r->second->pxrYmd = f.Text(1);
            // Tiles show snapshots and leave no mark on the record: every changed strip is told.
            changed.push_back(code);
        }
    }
    for (const auto& code : changed)
        windows_.PxrChanged(code);
}

}  // namespace ovui
