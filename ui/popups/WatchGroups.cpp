/*
 * Holds an ordered list of group packets, edits them by index and writes them out as text. Changes
 * to codes read the whole list with Codes, alter it and store it again with SetCodes, while new
 * names pass through NameRefusal. A group is known only by its position, so an index kept by a
 * caller may mean another group after Delete or Move.
 */
#include "ui/popups/WatchGroups.h"

#include "common/packet/PacketTags.h"

#include <algorithm>

namespace ovui {

WatchGroups::WatchGroups(const std::vector<ov::Packet>& groups)
{
    // Each a new packet of the group's text ('%' stored full-width, as every packet is).
    for (const ov::Packet& g : groups)
        groups_.emplace_back(g.GetText());
    EnsureDefault();
}

// Called after construction and after Delete, the two places where the list can be empty, so there
// is always at least one group.
void WatchGroups::EnsureDefault()
{
    if (!groups_.empty())
        return;
    ov::Packet g(ov::kind::kWatchGroup);
    g.AddTagInt64(ov::tag::SEQ, 0);
    g.AddTag(ov::tag::GRP, kDefaultName);
    g.AddTag(ov::tag::SHCODES, u"");
    groups_.push_back(std::move(g));
}

// Empty pieces are dropped and the last comma is optional: "A,,B," and "A,B" both give A and B.
std::vector<std::u16string> WatchGroups::Codes(int group) const
{
    std::vector<std::u16string> out;
    if (!Valid(group))
        return out;
    const std::u16string text = Group(group).GetTag(ov::tag::SHCODES);
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t comma = text.find(u',', from);
        if (comma == std::u16string::npos)
            comma = text.size();
        if (comma > from)
            out.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    return out;
}

// Does not check the index, so callers test Valid first. Each code gets a comma after it, the last
// one too: A and B become "A,B,".
void WatchGroups::SetCodes(int group, const std::vector<std::u16string>& codes)
{
    std::u16string text;
    for (const auto& c : codes)
        text += c + u",";
    groups_[static_cast<std::size_t>(group)].SetTag(ov::tag::SHCODES, text);
}

bool WatchGroups::Register(int group, const std::u16string& code)
{
    if (!Valid(group) || code.empty())
        return false;
    auto codes = Codes(group);
    if (std::find(codes.begin(), codes.end(), code) != codes.end())
        return false;
    codes.push_back(code);
    SetCodes(group, codes);
    return true;
}

bool WatchGroups::Remove(int group, const std::u16string& code)
{
    if (!Valid(group))
        return false;
    auto codes = Codes(group);
    // std::erase takes out every equal entry, so a code stored twice disappears in one call.
    if (std::erase(codes, code) == 0)
        return false;
    SetCodes(group, codes);
    return true;
}

bool WatchGroups::ValidName(std::u16string_view name)
{
    return NameRefusal(name).empty();
}

std::u16string WatchGroups::NameRefusal(std::u16string_view name)
{
    if (name.empty())
        return u"분류명을 입력해 주세요.";
    if (name.find_first_of(u"|\r\n<>") != std::u16string_view::npos)
        return u"분류명에는 | < > 와 줄바꿈을 쓸 수 없습니다.";
    // Counts UTF-16 units: 20 pass and 21 are refused, and a character outside the basic plane
    // counts as two.
    if (name.size() > std::size_t{kMaxNameLength})
        return u"분류명은 20자까지 쓸 수 있습니다.";
    return {};
}

bool WatchGroups::Add(const std::u16string& name)
{
    if (!ValidName(name))
        return false;
    ov::Packet g(ov::kind::kPlain);
    g.AddTagInt64(ov::tag::SEQ, 0);
    g.AddTag(ov::tag::GRP, ov::Packet::EscapePercent(name));
    g.AddTag(ov::tag::SHCODES, u"");
    groups_.push_back(std::move(g));
    return true;
}

bool WatchGroups::Rename(int group, const std::u16string& name)
{
    if (!Valid(group) || !ValidName(name))
        return false;
    groups_[static_cast<std::size_t>(group)].SetTag(ov::tag::GRP, ov::Packet::EscapePercent(name));
    return true;
}

bool WatchGroups::Delete(int group)
{
    if (!Valid(group))
        return false;
    groups_.erase(groups_.begin() + group);
    EnsureDefault();
    return true;
}

int WatchGroups::Move(int group, int delta)
{
    const int to = group + delta;
    if (!Valid(group) || !Valid(to))
        return -1;
    // A swap equals a move only for a single step: with delta 2, A B C would become C B A.
    std::swap(groups_[static_cast<std::size_t>(group)], groups_[static_cast<std::size_t>(to)]);
    return to;
}

std::u16string WatchGroups::Data() const
{
    std::u16string out;
    for (int i = 0; i < Count(); ++i) {
        const ov::Packet& g = Group(i);
        const std::string index = std::to_string(i);
        // The index is the position at the time of writing, while SEQ travels with its group. A
        // lone default group gives "0|0|관심종목|" and a line break.
        out += std::u16string(index.begin(), index.end()) + u"|" + g.GetTag(ov::tag::SEQ, u"0") + u"|" +
               g.GetTag(ov::tag::GRP) + u"|" + g.GetTag(ov::tag::SHCODES) + u"\n";
    }
    return out;
}

}  // namespace ovui
