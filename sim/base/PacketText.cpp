/*
 * Reads and builds tagged packet text by plain string search, and derives clock values from one
 * fixed nine-hour shift. Kind reads through Tag; Now and KoreaTradingDay both start from
 * KoreaTimeAt.
 */
#include "sim/base/PacketText.h"

#include <cstdlib>
#include <ctime>

namespace simpacket {

std::optional<std::string> Tag(const std::string& text, const std::string& tag)
{
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    const auto a = text.find(open);
    if (a == std::string::npos)
        return std::nullopt;
    // Searching from behind the opening tag skips any closing tag that stands before it.
    const auto b = text.find(close, a + open.size());
    if (b == std::string::npos)
        return std::nullopt;
    return text.substr(a + open.size(), b - a - open.size());
}

int Kind(const std::string& text)
{
    const auto gbn = Tag(text, "GBN");
    // A GBN that does not start with a number also gives 0.
    return gbn ? std::atoi(gbn->c_str()) : 0;
}

std::string Element(const std::string& tag, const std::string& value)
{
    return "<" + tag + ">" + value + "</" + tag + ">";
}

std::tm KoreaTimeAt(std::time_t t)
{
    const std::time_t korea = t + 9 * 3600;
    std::tm tm{};
    gmtime_r(&korea, &tm);
    return tm;
}

int KoreaTradingDay(std::time_t t)
{
    std::tm tm = KoreaTimeAt(t);
    const int back = tm.tm_wday == 6 ? 1 : tm.tm_wday == 0 ? 2 : 0;
    if (back > 0) {
        // The day may drop below 1: Sunday 1 March becomes day -1, which timegm turns into 27
        // February in a common year.
        tm.tm_mday -= back;
        tm.tm_hour = 12;
        ::timegm(&tm);  // normalises the day (no zone, no clock change)
    }
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

std::tm KoreaNow()
{
    return KoreaTimeAt(std::time(nullptr));
}

std::string Now()
{
    const std::tm tm = KoreaNow();
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return buf;
}

}  // namespace simpacket
