#include "common/ui/tiles/PastTimeModel.h"

#include <algorithm>
#include <cstdio>

namespace ov::tiles {

std::vector<std::u16string> MinuteList(int date, int tradingDate, int serverDate, int serverHhmm)
{
    int start = 1531;
    if (date == tradingDate && serverDate <= tradingDate)
        start = serverHhmm;
    std::vector<std::u16string> out;
    int h = start / 100;
    int m = start % 100;
    while (h >= 9) {
        const int hhmm = h * 100 + m;
        if (hhmm >= 901 && hhmm <= 1531 && !(hhmm >= 1520 && hhmm <= 1530)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%02d:%02d", h, m);
            out.emplace_back(buf, buf + 5);
        }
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
    p.AddTag("P_SHCODES", codes);
    p.AddTagInt64("IDX", ToInt(category::kPastTime));
    p.AddTagInt64("MARKET", market);
    p.AddTagInt64("CHK", check);
    p.AddTag("HTIME", date + minute + u"00");
    return p;
}

bool RemoveRecentStock(std::vector<std::shared_ptr<const Packet>>& recent, const std::u16string& code)
{
    for (auto it = recent.rbegin(); it != recent.rend(); ++it)
        if (*it && (*it)->GetTag("SHCODE") == code) {
            recent.erase(std::next(it).base());
            return true;
        }
    return false;
}

}  // namespace ov::tiles
