#include "ui/core/hub/WatchLists.h"

#include "common/packet/PacketKind.h"
#include "common/packet/PacketTags.h"
#include "ui/core/hub/HubText.h"

namespace ovui {

void WatchLists::TakeLogin(const ov::Packet& login, std::u16string_view memos)
{
    const auto mys = login.GetTag(ov::tag::MYS);
    if (mys.size() >= 6)
        groups_.clear();
    for (const auto& line : Lines(mys)) {
        const auto f = Fields(line);
        ov::Packet g(ov::kind::kWatchGroup);
        g.AddTag(ov::tag::SEQ, f.Text(0));
        g.AddTagInt64(ov::tag::SRT, f.Int(1));
        g.AddTag(ov::tag::GRP, f.Text(2));
        g.AddTag(ov::tag::SHCODES, f.Text(3));
        groups_.push_back(std::move(g));
    }
    for (const auto& line : Lines(login.GetTag(ov::tag::ALM))) {
        auto rec = std::make_unique<ov::CAlmPrcData>();
        rec->ParseText(line);
        auto it = alarms_.find(rec->shcode);
        if (it != alarms_.end())
            it->second->ParseText(line);
        else
            alarms_.emplace(rec->shcode, std::move(rec));
    }
    // The list comes whole with every login (and the user interface logs in again after each
    // reconnect): it replaces the one held, or the entries would pile up.
    const auto jonga = login.GetTag(ov::tag::JONGA, u"\x01");
    if (jonga != u"\x01")
        closePrices_.clear();
    for (const auto& line : Lines(jonga == u"\x01" ? u"" : jonga)) {
        const auto f = Fields(line);
        ov::Packet c(ov::kind::kClosePriceList);
        c.AddTag(ov::tag::SHCODE, f.Text(0));
        c.AddTagInt64(ov::tag::SRT, f.Int(1));
        c.AddTag(ov::tag::DT, f.Text(2));
        closePrices_.push_back(std::move(c));
    }
    std::u16string_view rest(memos);
    while (!rest.empty()) {
        auto cut = rest.find(u"$@$");
        auto piece = rest.substr(0, cut);
        if (!piece.empty())
            memos_[std::u16string(piece.substr(0, 6))] = std::u16string(piece.size() > 6 ? piece.substr(6) : u"");
        if (cut == std::u16string_view::npos)
            break;
        rest.remove_prefix(cut + 3);
    }
}

const std::vector<ov::Packet>& WatchLists::GroupsOrDefault(const ov::Packet& group)
{
    if (groups_.empty())
        groups_.push_back(group);
    return groups_;
}

bool WatchLists::TakeGroupUpdate(const ov::Packet& p)
{
    const auto seq = p.GetTagInt64(ov::tag::SEQ, 0);
    // The group the update names; a new group (SEQ 0 here) goes to the first group not yet
    // numbered, never to every one of them.
    for (auto& g : groups_) {
        const auto gseq = g.GetTagInt64(ov::tag::SEQ, 0);
        if (gseq == seq || (seq == 0 && gseq == 0)) {
            g.SetText(p.GetText());
            return true;
        }
    }
    if (seq == 0)
        return false;
    for (auto& g : groups_) {
        if (g.GetTagInt64(ov::tag::SEQ, 0) == 0) {
            g.SetText(p.GetText());
            return true;
        }
    }
    return false;
}

void WatchLists::ReplaceGroups(std::u16string_view lines)
{
    groups_.clear();
    for (const auto& line : Lines(lines)) {
        const auto f = Fields(line);
        ov::Packet g(ov::kind::kWatchGroup);
        g.AddTagInt64(ov::tag::SRT, f.Int(0));
        g.AddTag(ov::tag::SEQ, f.Text(1));
        g.AddTag(ov::tag::GRP, f.Text(2));
        g.AddTag(ov::tag::SHCODES, f.Text(3));
        groups_.push_back(std::move(g));
    }
}

bool WatchLists::IsFavorite(std::u16string_view code) const
{
    for (const auto& g : groups_)
        if (g.GetTag(ov::tag::SHCODES).find(code) != std::u16string::npos)
            return true;
    return false;
}

ov::CAlmPrcData* WatchLists::Alarm(std::u16string_view code)
{
    auto it = alarms_.find(code);
    return it == alarms_.end() ? nullptr : it->second.get();
}

const ov::CAlmPrcData* WatchLists::Alarm(std::u16string_view code) const
{
    auto it = alarms_.find(code);
    return it == alarms_.end() ? nullptr : it->second.get();
}

std::u16string WatchLists::AlarmCodes() const
{
    std::u16string codes;
    for (const auto& [code, rec] : alarms_)
        codes += code + u"|";
    return codes;
}

void WatchLists::FillAlarmRequest(ov::Packet& request)
{
    const auto code = request.GetTag(ov::tag::SHCODE);
    const auto vv = request.GetTagInt64(ov::tag::VV, 0);
    auto it = alarms_.find(code);
    if (it == alarms_.end()) {
        auto rec = std::make_unique<ov::CAlmPrcData>();
        rec->shcode = code;
        alarms_.emplace(code, std::move(rec));
        request.SetTagInt64(ov::tag::SEQ, 0);
        request.SetTagInt64(ov::tag::PRC, vv);
        return;
    }
    const auto& rec = *it->second;
    request.SetTagInt64(ov::tag::SEQ, rec.seq);
    if (rec.prc == 0) {
        request.SetTagInt64(ov::tag::PRC, vv);
    } else if (rec.prc1 == 0) {
        request.SetTagInt64(ov::tag::PRC, rec.prc);
        request.SetTagInt64(ov::tag::PRC1, vv);
    } else {
        request.SetTagInt64(ov::tag::PRC, rec.prc);
        request.SetTagInt64(ov::tag::PRC1, rec.prc1);
        if (rec.prc >= vv)
            request.SetTagInt64(ov::tag::PRC1, vv);
        else
            request.SetTagInt64(ov::tag::PRC, vv);
    }
}

bool WatchLists::IsClosePrice(std::u16string_view code) const
{
    for (const auto& p : closePrices_)
        if (p.GetTag(ov::tag::SHCODE) == code)
            return true;
    return false;
}

std::u16string WatchLists::ClosePriceCodes() const
{
    std::u16string codes;
    for (const auto& p : closePrices_)
        codes += p.GetTag(ov::tag::SHCODE) + u"|";
    return codes;
}

void WatchLists::RemoveClosePrice(std::u16string_view code)
{
    std::erase_if(closePrices_, [&](const ov::Packet& p) { return p.GetTag(ov::tag::SHCODE) == code; });
}

void WatchLists::SetMemo(std::u16string_view code, const std::u16string& memo)
{
    memos_[std::u16string(code)] = memo;
}

std::u16string WatchLists::Memo(std::u16string_view code) const
{
    auto m = memos_.find(code);
    return m == memos_.end() ? std::u16string() : m->second;
}

std::optional<ov::Packet> WatchLists::ChangeGroupCodes(const ov::Packet& selected,
                                                       const std::function<bool(std::u16string& codes)>& edit)
{
    const auto seq = selected.GetTagInt64(ov::tag::SEQ, 0);
    const auto name = selected.GetTagView(ov::tag::GRP);
    ov::Packet* held = nullptr;
    for (auto& g : groups_)
        if (g.GetTagInt64(ov::tag::SEQ, 0) == seq && g.GetTagView(ov::tag::GRP) == name) {
            held = &g;
            break;
        }
    // The held group is edited in place (a group of 500 codes is a few thousand characters, and
    // this runs under the hub's lock while quotes wait); the caller gets one copy to send.
    ov::Packet unheld;
    ov::Packet& group = held ? *held : (unheld = selected);
    std::u16string codes = group.GetTag(ov::tag::SHCODES);
    if (!edit(codes))
        return std::nullopt;
    group.SetTag(ov::tag::SHCODES, codes);
    return group;
}

bool WatchLists::RemoveAlarm(std::u16string_view code)
{
    auto it = alarms_.find(code);
    if (it == alarms_.end())
        return false;
    alarms_.erase(it);
    return true;
}

std::optional<ov::Packet> WatchLists::AppendClosePrice(std::u16string_view code)
{
    if (IsClosePrice(code))
        return std::nullopt;
    ov::Packet entry(ov::kind::kClosePriceList);
    entry.AddTag(ov::tag::SHCODE, code);
    entry.AddTagInt64(ov::tag::SRT, static_cast<std::int64_t>(closePrices_.size()));
    closePrices_.push_back(entry);
    return entry;
}

}  // namespace ovui
