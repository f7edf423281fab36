/*
 * Splits the server's date-time text into numbers by position and works out the date two days on.
 * Until Set accepts a text, the server date is the constructor's day and the time is 0.
 */
#include "ui/core/hub/ServerClock.h"

#include <ctime>
#include <string_view>

#include "common/numbers/DecimalParse.h"

namespace ovui {
namespace {

// YYYYMMDD two days after the given date.
int DatePlusDays(int year, int month, int day, int hour, int minute, int second, int days)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    // May run past the month's end: 31 December gives day 33, which timegm turns into 2 January of
    // the next year.
    tm.tm_mday = day + days;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    ::timegm(&tm);  // normalises the day; the zone is irrelevant to a date sum
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

}  // namespace

ServerClock::ServerClock(int today)
    : tradeDate_(today), datePlus2_(DatePlusDays(today / 10000, today / 100 % 100, today % 100, 0, 0, 0, 2)),
      serverDate_(today)
{}

void ServerClock::Set(const std::u16string& text)
{
    if (text.size() <= 13)
        return;
    text_ = text;
    auto num = [&](std::size_t at, std::size_t n) {
        return ov::ParseDecimalInt32(std::u16string_view(text).substr(at, n));
    };
    serverDate_ = num(0, 8);
    // Leading zeros go: "090503" becomes 90503, and Hour() divides by 10000 to get 9.
    serverTime_ = num(8, 6);
    datePlus2_ = DatePlusDays(num(0, 4), num(4, 2), num(6, 2), num(8, 2), num(10, 2), num(12, 2), 2);
}

}  // namespace ovui
