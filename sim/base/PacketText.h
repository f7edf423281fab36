// The relay packets' text as ovsim reads and writes it: "<PKT><GBN>kind</GBN><TAG>value</TAG>...</PKT>".
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace simpacket {

// The text between the first "<tag>" and the following "</tag>"; none when absent.
std::optional<std::string> Tag(const std::string& text, const std::string& tag);
// The packet's kind (GBN); 0 without one.
int Kind(const std::string& text);
// "<tag>value</tag>".
std::string Element(const std::string& tag, const std::string& value);
// The servers' clock: Korea's time (UTC+9; Korea keeps no daylight-saving time), whatever the
// machine's zone, as a calendar reading of now or of an instant.
std::tm KoreaNow();
std::tm KoreaTimeAt(std::time_t t);
// The market's day at an instant, YYYYMMDD: Korea's date, or on a weekend the Friday before. The
// market plays on at the weekend; what it trades then belongs to its last trading day, the first
// of the relay's trading dates, so its bars and its dates tell one story.
int KoreaTradingDay(std::time_t t);
// Korea's time now as the packets carry it, YYYYMMDDHHMMSS.
std::string Now();

}  // namespace simpacket
