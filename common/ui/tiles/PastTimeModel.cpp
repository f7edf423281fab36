/*
 * Turns a trading date and the server clock into pickable minutes, and a picked minute into a
 * request packet. COVTime calls KeptDate on a refill, MinuteList when the date changes and
 * PastTimeRequest when a minute is chosen. The functions keep no state: the caller holds the
 * selected date and the codes.
 */
#include "common/ui/tiles/PastTimeModel.h"

#include "common/packet/PacketTags.h"

#include <algorithm>

namespace ov::tiles {

std::vector<std::u16string> MinuteList(int date, int tradingDate, int serverDate, int serverHhmm)
{
    // The list starts at 15:31 at the latest: a later server time lists the same minutes, and
    // a time far out of range would only spin through hours that list nothing.
    int start = 1531;
    // A server time before 09:01 leaves the list empty.
    if (date == tradingDate && serverDate <= tradingDate)
        start = std::min(serverHhmm, 1531);
    std::vector<std::u16string> out;
    int h = start / 100;
    int m = start % 100;
    auto digit = [](int d) { return static_cast<char16_t>(u'0' + d); };
    while (h >= 9) {
        const int hhmm = h * 100 + m;
        // Going down, 15:31 is followed directly by 15:19.
        if (hhmm >= 901 && hhmm <= 1531 && !(hhmm >= 1520 && hhmm <= 1530))
            out.push_back({digit(h / 10), digit(h % 10), u':', digit(m / 10), digit(m % 10)});
        // Borrows from the hour: after 10:00 comes 9:59.
        if (--m < 0) {
            m = 59;
            --h;
        }
    }
    return out;
}

std::u16string KeptDate(const std::vector<std::u16string>& dates, const std::u16string& selected)
{
    if (!selected.empty() && std::find(dates.begin(), dates.end(), selected) != dates.end())
        return selected;
    return dates.empty() ? std::u16string() : dates.front();
}

Packet PastTimeRequest(const std::u16string& codes, int market, int check, const std::u16string& date,
                       const std::u16string& minute)
{
    Packet p(kind::kCategoryRequest);  // GBN first
    p.AddTag(ov::tag::P_SHCODES, codes);
    p.AddTagInt64(ov::tag::IDX, ToInt(category::kPastTime));
    p.AddTagInt64(ov::tag::MARKET, market);
    p.AddTagInt64(ov::tag::CHK, check);
    // The caller has already stripped the colon, so 09:31 arrives as 0931 and ends as 093100.
    p.AddTag(ov::tag::HTIME, date + minute + u"00");
    return p;
}

bool RemoveRecentStock(std::vector<std::shared_ptr<const Packet>>& recent, const std::u16string& code)
{
    for (auto it = recent.rbegin(); it != recent.rend(); ++it)
        if (*it && (*it)->GetTag(ov::tag::SHCODE) == code) {
            // A reverse iterator's base() is one element further on, so next(it).base() is the
            // match itself; erasing invalidates it, hence the immediate return.
            recent.erase(std::next(it).base());
            return true;
        }
    return false;
}

}  // namespace ov::tiles
