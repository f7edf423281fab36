#pragma once
// The member's own lists the relay keeps: the watch-list groups, the alarm prices, the close-price
// stocks and the memos on stocks. Plain data: the hub's lock guards it.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet/Packet.h"
#include "common/records/CAlmPrcData.h"

namespace ovui {

class WatchLists {
public:
    // The lists of a login reply: groups (MYS), alarm prices (ALM), close-price stocks (JONGA,
    // which comes whole and replaces the list held) and the memos, already decoded.
    void TakeLogin(const ov::Packet& login, std::u16string_view memos);

    // --- watch-list groups ---
    const std::vector<ov::Packet>& Groups() const { return groups_; }
    // When there is no group, `group` becomes the first.
    const std::vector<ov::Packet>& GroupsOrDefault(const ov::Packet& group);
    // A group's new text: to the group of its SEQ or, for a new group, to the first one not yet
    // numbered. False when no group took it.
    bool TakeGroupUpdate(const ov::Packet& p);
    // The groups' lines of a group list (3023).
    void ReplaceGroups(std::u16string_view lines);
    bool IsFavorite(std::u16string_view code) const;
    // The SHCODES of the group `selected` names (its SEQ and GRP) changed by `edit`; a group no
    // longer held is changed in `selected` alone. The group's new packet; none when `edit` declined.
    std::optional<ov::Packet> ChangeGroupCodes(const ov::Packet& selected,
                                               const std::function<bool(std::u16string& codes)>& edit);

    // --- alarm prices ---
    ov::CAlmPrcData* Alarm(std::u16string_view code);
    const ov::CAlmPrcData* Alarm(std::u16string_view code) const;
    std::u16string AlarmCodes() const;
    // Fills SEQ, PRC and PRC1 of an alarm request for SHCODE at the price VV; a code without an
    // alarm record gets an empty one.
    void FillAlarmRequest(ov::Packet& request);
    // Drops the stock's alarm record; false when there was none.
    bool RemoveAlarm(std::u16string_view code);

    // --- close-price stocks ---
    const std::vector<ov::Packet>& ClosePrices() const { return closePrices_; }
    bool IsClosePrice(std::u16string_view code) const;
    std::u16string ClosePriceCodes() const;
    void RemoveClosePrice(std::u16string_view code);
    // Appends the stock at the list's end (SRT the count before); none when it is listed.
    std::optional<ov::Packet> AppendClosePrice(std::u16string_view code);

    // --- memos ---
    void SetMemo(std::u16string_view code, const std::u16string& memo);
    // The memo on a stock, or empty.
    std::u16string Memo(std::u16string_view code) const;
    const std::map<std::u16string, std::u16string, std::less<>>& Memos() const { return memos_; }

private:
    std::vector<ov::Packet> groups_;
    std::map<std::u16string, std::unique_ptr<ov::CAlmPrcData>, std::less<>> alarms_;
    std::vector<ov::Packet> closePrices_;
    std::map<std::u16string, std::u16string, std::less<>> memos_;
};

}  // namespace ovui
