#pragma once
// The past-time picker's and the recent-stock tab's rules without their windows: the minutes a
// trading date offers, the date the combo keeps selected across refills, the request for a
// category as it stood at a past minute, and the removal of a recent stock.
#include <memory>
#include <string>
#include <vector>

#include "common/packet/Packet.h"

namespace ov::tiles {

// The minutes of a date's trading day as "HH:MM", newest first, from 09:01 to at most 15:31
// without 15:20-15:30. For the trading date itself the list starts at the server's time (15:31
// once the server's date has passed the trading date); any other date starts at 15:31.
std::vector<std::u16string> MinuteList(int date, int tradingDate, int serverDate, int serverHhmm);

// The date the combo selects after a refill: the kept one while the list still has it, else the
// first date (empty for an empty list).
std::u16string KeptDate(const std::vector<std::u16string>& dates, const std::u16string& selected);

// The request for the category's stocks at date + "HHMM" (the minute text without ':'), "00"
// seconds: GBN 3014, P_SHCODES (the previous category's codes, each followed by '|'), IDX 3016,
// MARKET, CHK, HTIME.
Packet PastTimeRequest(const std::u16string& codes, int market, int check, const std::u16string& date,
                       const std::u16string& minute);

// Removes the last packet of the recent list with this code; false when there is none.
bool RemoveRecentStock(std::vector<std::shared_ptr<const Packet>>& recent, const std::u16string& code);

}  // namespace ov::tiles
