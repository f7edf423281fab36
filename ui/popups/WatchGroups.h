#pragma once
// The watch-list editor's working set, without its window: copies of the groups (SEQ, GRP,
// SHCODES "code,code,"), edited and written as the DATA text the relay server stores, one line a
// group "index|SEQ|GRP|SHCODES\n". Codes are compared whole (split at the commas), so a code
// inside another is never taken for it. A group name that would break a DATA line or the packet
// ('|', CR, LF, '<', '>') is refused, and so is one longer than the group list shows (20
// characters). GUI thread only.
#include <string>
#include <string_view>
#include <vector>

#include "common/packet/Packet.h"

namespace ovui {

class WatchGroups {
public:
    static constexpr char16_t kDefaultName[] = u"관심종목";
    static constexpr int kMaxNameLength = 20;

    // Copies of the hub's groups, in its order; an empty set gets the default group.
    explicit WatchGroups(const std::vector<ov::Packet>& groups);

    const std::vector<ov::Packet>& Groups() const { return groups_; }
    int Count() const { return static_cast<int>(groups_.size()); }
    const ov::Packet& Group(int index) const { return groups_.at(static_cast<std::size_t>(index)); }
    // The group's codes in order.
    std::vector<std::u16string> Codes(int group) const;

    // Each false (nothing changed) for an index out of range or a refused or pointless change.
    bool Register(int group, const std::u16string& code);  // a code already there stays once
    bool Remove(int group, const std::u16string& code);
    bool Add(const std::u16string& name);  // at the end, SEQ 0
    bool Rename(int group, const std::u16string& name);
    bool Delete(int group);  // the last one gone, the default group comes back
    // Up (-1) or down (+1) one place; the group's new index, or -1 at an end.
    int Move(int group, int delta);

    std::u16string Data() const;
    static bool ValidName(std::u16string_view name);
    // Why a name is refused, in the user's words; empty for a name that may be used.
    static std::u16string NameRefusal(std::u16string_view name);

private:
    bool Valid(int group) const { return group >= 0 && group < Count(); }
    void SetCodes(int group, const std::vector<std::u16string>& codes);
    void EnsureDefault();

    std::vector<ov::Packet> groups_;
};

}  // namespace ovui
